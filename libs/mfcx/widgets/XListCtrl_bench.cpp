// A list of 5,000 rows of 8 columns of long texts: painting the window (the rows in view, each cell
// abbreviated to its width; target under 50 ms), and for scale every cell of every row drawn one by one
// and one abbreviation alone.
#include "mfcx/widgets/XListCtrl.h"

#include "testing/widgets/WidgetTest.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <vector>

#include <benchmark/benchmark.h>

namespace
{
constexpr int kRows = 5000;
constexpr int kColumns = 8;

void Fill(mfcx::CXListCtrl& list)
{
    for (int r = 0; r < kRows; ++r)
    {
        QList<QStandardItem*> row;
        for (int c = 0; c < kColumns; ++c)
            row.push_back(new QStandardItem(
                QStringLiteral("Station %1 of the long list, column %2, with a name too long for its cell").arg(r).arg(c)));
        list.Model().appendRow(row);
    }
}

void BM_PaintWindow(benchmark::State& state)
{
    zvtest::EnsureApplication();
    mfcx::CXListCtrl list;
    Fill(list);
    list.resize(1000, 700);
    std::vector<mfcx::SListColumn> columns(kColumns, {-1, QStringLiteral("Column"), mfcx::LVCFMT_LEFT, 1});
    list.SetColumns(columns);
    for (auto _ : state)
        benchmark::DoNotOptimize(list.grab());
}
BENCHMARK(BM_PaintWindow)->Unit(benchmark::kMillisecond);

void BM_PaintEveryCell(benchmark::State& state)
{
    zvtest::EnsureApplication();
    mfcx::CXListCtrl list;
    Fill(list);
    QImage canvas(8 * 90, 18, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
    {
        QPainter painter(&canvas);
        painter.setFont(list.font());
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c)
                list.DrawSubItem(painter, QRect(c * 90, 0, 90, 18), r, c, c % 3);
    }
}
BENCHMARK(BM_PaintEveryCell)->Unit(benchmark::kMillisecond);
} // namespace

namespace
{
void BM_Abbreviate(benchmark::State& state)
{
    zvtest::EnsureApplication();
    const QFontMetrics metrics(QApplication::font());
    const QString text = QStringLiteral("Station 123 of the long list, column 4, with a name too long for its cell");
    for (auto _ : state)
    {
        QString t = text;
        benchmark::DoNotOptimize(mfcx::AbbreviateToWidth(metrics, t, 86));
    }
}
BENCHMARK(BM_Abbreviate);
} // namespace
