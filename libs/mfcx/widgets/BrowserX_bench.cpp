// A notices table of about 1 MB handed to the browser host: from the text to a laid-out document whose
// scroll range is known. Target: under 300 ms.
#include "mfcx/widgets/BrowserX.h"

#include "testing/widgets/WidgetTest.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBrowser>

#include <benchmark/benchmark.h>

namespace
{
QString NoticesTable()
{
    QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\"><tr><th>Port</th><th>Number</th>"
                                  "<th>Notice</th></tr>");
    for (int row = 0; html.size() < 1024 * 1024; ++row)
        html += QStringLiteral("<tr><td><a href=\"clickevent:Port%20%1\">Port %1</a></td><td>%2/26</td>"
                               "<td>Light characteristics changed; buoy moved 0.2 M to the north-east</td></tr>")
                    .arg(row % 500)
                    .arg(row);
    return html + QStringLiteral("</table>");
}

void BM_NavigateNoticesTable(benchmark::State& state)
{
    zvtest::EnsureApplication();
    const QString html = NoticesTable();
    mfcx::CBrowserX browser;
    browser.resize(800, 600);
    browser.show();
    for (auto _ : state)
    {
        browser.Navigate(html, 400);
        benchmark::DoNotOptimize(browser.GetControl()->verticalScrollBar()->maximum());
    }
    state.counters["bytes"] = double(html.toUtf8().size());
}
BENCHMARK(BM_NavigateNoticesTable)->Unit(benchmark::kMillisecond);
} // namespace
