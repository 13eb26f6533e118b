// A text job of 100 pages, 60 lines a page with a header and the page line, printed to a PDF file
// through the simple print job. Target: under 0.5 s.
#include "mfcx/widgets/SimplePrint.h"

#include "mfcx/widgets/LogFont.h"
#include "mfcx/widgets/PrinterSettings.h"
#include "testing/ScopedProfile.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
// Supplies numbered text lines and draws as many on a page as fit. The position in m_next carries
// over from page to page, and BeginPrinting puts it back, so one client serves every iteration.
class CLines : public mfcx::CSimplePrinter
{
public:
    explicit CLines(int lines)
    {
        for (int i = 1; i <= lines; ++i)
            m_lines << QStringLiteral("%1  12:34  3.45 m  High water at the harbour entrance").arg(i);
    }
    bool DrawPage(QPainter& dc, const QRect& rect, bool) override
    {
        dc.setFont(mfcx::MakeQFont(*GetFont(dc)));
        const QFontMetrics metrics(dc.font(), dc.device());
        ++pages;
        const int start = m_next;
        // QRect::bottom() is the last row inside, so the + 1 lets a line fit that ends exactly at
        // the edge.
        for (int y = rect.top(); m_next < m_lines.size() && y + metrics.height() <= rect.bottom() + 1;
             y += metrics.height())
            dc.drawText(rect.left(), y + metrics.ascent(), m_lines[m_next++]);
        return m_next > start;
    }
    const LOGFONTW* GetFont(QPainter& dc) override
    {
        // Filled anew on each call, because the height depends on the device: 10 points at 1200
        // dpi give -166, where the minus sign asks for character height instead of cell height.
        // The pointer returned leads to the member and is good until the next call changes it.
        std::memset(&m_font, 0, sizeof m_font);
        m_font.lfHeight = -dc.device()->logicalDpiY() * 10 / 72;
        mfcx::SetFaceName(m_font, QStringLiteral("DejaVu Sans"));
        return &m_font;
    }
    void BeginPrinting(const SPrintInfo&) override
    {
        m_next = 0;
        pages = 0;
    }
    bool HasMorePages() override { return m_next < m_lines.size(); }

    int pages = 0;

private:
    QStringList m_lines;
    int m_next = 0;
    LOGFONTW m_font;
};

void BM_HundredPageTextJobToPdf(benchmark::State& state)
{
    zvtest::EnsureApplication();
    zvtest::CScopedProfile profile;
    zvtest::CScriptedInteraction interaction;
    QTemporaryDir temp;
    mfcx::CPrinterSettings::Get().SelectPdfFile(temp.filePath(QStringLiteral("job.pdf")));
    // 10-point lines of DejaVu Sans fill 64 lines of A4 less the default margins and the decoration.
    CLines client(6400);
    for (auto _ : state)
    {
        mfcx::CSimplePrint job(&client, QStringLiteral("Bench"), false);
        job.SetHeader(QStringLiteral("Heights table"));
        job.Print();
    }
    // BeginPrinting zeroes the count, so this is the last job's number of pages, not the sum over
    // the iterations.
    state.counters["pages"] = client.pages;
    // The settings are shared through Get(), so the choice of the PDF file is undone for whatever
    // runs next.
    mfcx::CPrinterSettings::Get().Reset();
}
BENCHMARK(BM_HundredPageTextJobToPdf)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace
