// The views' hot paths:
// - a full 1920 x 1080 update through the shared back buffer against painting directly (target: the
//   buffer adds under 1 ms), and a 400 x 300 update box of that screen either way;
// - a 2 x 2-page A4 printout to PDF by each buffering method (wall time; peak resident memory as a
//   counter);
// - 1,000 bubble Show calls with changing text (target: under 0.5 ms each);
// - paging through a table of a year of hourly values (8,760 columns).
#include "mfcx/widgets/BubbleWnd.h"
#include "mfcx/widgets/DoubleBuffer.h"
#include "mfcx/widgets/VirtualWnd.h"
#include "pmx/ProfilePrivate.h"
#include "testing/ScopedProfile.h"
#include "testing/widgets/WidgetTest.h"
#include "winx/draw/DIBSection.h"

#include <QApplication>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QTest>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace
{
// A stand-alone drawing load: every OnDraw issues the same fill, 200 smoothed lines and 40 labels,
// however small the area asked for, so differences in time come from clipping and copying.
class ChartLikeView : public QWidget, public mfcx::CDoubleBuffer_View
{
protected:
    void OnDraw(QPainter& painter) override
    {
        // Larger than the 1920 x 1080 screen, so a full update writes every pixel.
        painter.fillRect(QRect(0, 0, 4000, 3000), QColor(230, 240, 250));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(20, 60, 120), 2));
        // Line i runs from (10i, 0) to (2000 - 10i, 1100), so all of them cross at (1000, 550).
        for (int i = 0; i < 200; ++i)
            painter.drawLine(i * 10, 0, 2000 - i * 10, 1100);
        for (int i = 0; i < 40; ++i)
            painter.drawText(QPoint(50 + i * 45, 500), QString::number(i));
    }
};

void BM_UpdateDirect(benchmark::State& state)
{
    // A QApplication has to exist before the first widget is made.
    zvtest::EnsureApplication();
    ChartLikeView view;
    QImage screen(1920, 1080, QImage::Format_RGB32);
    QImage warm(100, 100, QImage::Format_RGB32);
    QPainter(&warm).drawText(10, 10, u"0123456789"_s); // glyph caches
    for (auto _ : state)
    {
        // The painter is made inside the loop here and in the buffered runs, so its setup weighs
        // equally on both sides.
        QPainter painter(&screen);
        view.Render(&view, nullptr, painter, QRegion(screen.rect()), false);
    }
}
BENCHMARK(BM_UpdateDirect)->Unit(benchmark::kMillisecond);

void BM_UpdateThroughBuffer(benchmark::State& state)
{
    zvtest::EnsureApplication();
    ChartLikeView view;
    QImage screen(1920, 1080, QImage::Format_RGB32);
    winx::CDIBSection buffer;
    // Created once before the loop, so its allocation is not timed. It is 4 pixels larger than the
    // screen each way.
    buffer.Create(QSize(1924, 1084), 32);
    QImage warm(100, 100, QImage::Format_RGB32);
    QPainter(&warm).drawText(10, 10, u"0123456789"_s);
    for (auto _ : state)
    {
        QPainter painter(&screen);
        view.Render(&view, &buffer, painter, QRegion(screen.rect()), true);
    }
}
BENCHMARK(BM_UpdateThroughBuffer)->Unit(benchmark::kMillisecond);

// A small update on a full-screen view: direct painting is clipped to the box by the window system, the
// buffer needs to draw only the box too.
void BM_UpdateBox(benchmark::State& state)
{
    zvtest::EnsureApplication();
    const bool buffered = state.range(0) != 0;
    ChartLikeView view;
    QImage screen(1920, 1080, QImage::Format_RGB32);
    winx::CDIBSection buffer;
    buffer.Create(QSize(1924, 1084), 32);
    QImage warm(100, 100, QImage::Format_RGB32);
    QPainter(&warm).drawText(10, 10, u"0123456789"_s);
    // The box has 120,000 of the screen's 2,073,600 pixels, about 6%; a time near that of the full
    // update would mean the box is not limiting the work.
    const QRect box(700, 400, 400, 300);
    for (auto _ : state)
    {
        QPainter painter(&screen);
        if (!buffered)
            painter.setClipRect(box);
        // Both runs hand over the same buffer and region; the last argument selects the path.
        view.Render(&view, &buffer, painter, QRegion(box), buffered);
    }
    state.SetLabel(buffered ? "through the buffer" : "direct");
}
BENCHMARK(BM_UpdateBox)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PrintA4GridToPdf(benchmark::State& state)
{
    zvtest::EnsureApplication();
    zvtest::CScopedProfile profile;
    pmx::CProfilePrivate(u"Printing"_s).SetInt(u"Buffering method"_s, int(state.range(0)));
    // The setting is written before the reset, so that the printing below takes up this run's
    // method and not one cached earlier.
    mfcx::CDoubleBuffer_Base::ResetCachedSettings();
    ChartLikeView view;
    QTemporaryDir dir;
    winx::CDIBSection band;
    // The band takes 4 MiB at 4 bytes a pixel. An A4 page at 600 dpi is about 4,960 x 7,016
    // pixels, far too large to fit in it at once.
    band.Create(QSize(1024, 1024), 32);
    for (auto _ : state)
    {
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setResolution(600);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setFullPage(true);
        pdf.setOutputFileName(dir.filePath(u"out.pdf"_s));
        // Taken after resolution, page size and full-page mode are set, because the metrics depend
        // on them.
        const mfcx::SPrinterMetrics printer = mfcx::SPrinterMetrics::Of(pdf);
        mfcx::SPrintInfo info;
        // 0.1 mm per unit: 3,600 x 5,000 units on two A4 pages each way.
        view.PreparePrinting(info, {0.0001, pvc::CDistance::Metres}, QRect(0, 0, 3600, 5000), 1000, 1000,
                             1000, 1000, true, {}, &printer);
        info.drawRect = QRect(0, 0, printer.horzRes, printer.vertRes);
        // Beginning the painter starts the document, so the page setup must be complete by now.
        QPainter painter(&pdf);
        for (int page = 1; page <= info.maxPage; ++page)
        {
            // The painter has already opened page 1; a call for it would leave a blank sheet in
            // front.
            if (page > 1)
                pdf.newPage();
            info.currentPage = page;
            mfcx::CDoubleBufferInfo layout;
            view.GetPageLayout(layout, printer, info);
            view.PrintPage(&view, &band, painter, layout.destination, layout.source, false);
        }
    }
    // Linux gives ru_maxrss in KiB, hence the division to MiB. It is the peak of the whole process
    // and never falls, so a later method reports at least the peak of those run before it.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024;
    // Keeps this run's method from staying cached for the benchmarks that follow.
    mfcx::CDoubleBuffer_Base::ResetCachedSettings();
}
// The arguments are the three buffering methods; each prints the document just twice per run, as a
// printout is slow.
BENCHMARK(BM_PrintA4GridToPdf)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_BubbleShow1000(benchmark::State& state)
{
    zvtest::EnsureApplication();
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    owner.activateWindow();
    mfcx::CBubbleWnd bubble(0, 0, false);
    bubble.Create(&owner);
    const mfcx::CBubbleWnd::ImageTable images;
    for (auto _ : state)
    {
        // Every text within a round differs by its number, and x cycles through 100 to 149, so
        // both text and position change from call to call.
        for (int i = 0; i < 1000; ++i)
            bubble.Show(QPoint(100 + i % 50, 100), u"Height %1 m\nat 12:%2"_s.arg(i).arg(i % 60), images);
    }
    // The time shown is for 1,000 calls: 0.5 ms each corresponds to 500 ms an iteration.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_BubbleShow1000)->Unit(benchmark::kMillisecond);

// One unit is an hour drawn 6 pixels wide, so a width of 600 shows 100 of the 8,760 units.
class YearTable : public mfcx::CVirtualWnd
{
protected:
    void GetExtent(int& total, int& page, bool pageOnly) override
    {
        page = width() / 6;
        if (!pageOnly)
            total = 8760;
    }
    void DrawContent(QPainter& painter) override
    {
        for (int i = 0; i < width() / 6; ++i)
        {
            // Values run from 0 to 96 and fit the height of 120; using the scroll position makes
            // each page a different picture.
            const int value = (GetScrollPosition() + i) % 97;
            painter.fillRect(i * 6, height() - value, 5, value, Qt::darkBlue);
        }
    }
};

void BM_ScrollYearByPages(benchmark::State& state)
{
    zvtest::EnsureApplication();
    QScrollBar bar(Qt::Horizontal);
    YearTable table;
    table.resize(600, 120);
    table.SetScrollBar(&bar, true);
    table.show();
    if (!QTest::qWaitForWindowExposed(&table))
        state.SkipWithError("the table was never shown");
    // A layout still pending from the first paint is done here, outside the timing.
    table.repaint();
    int draws = 0;
    for (auto _ : state)
    {
        table.OnScrollCommand(mfcx::CVirtualWnd::SB_THUMBTRACK, 0);
        // Ends when a page-down no longer moves the table. With 100 units a page the positions run
        // 0, 100, ... 8600, 8660, which makes 88 repaints; the last one only copies the image, as
        // nothing has moved.
        for (int position = -1; position != table.GetScrollPosition();)
        {
            position = table.GetScrollPosition();
            table.OnScrollCommand(mfcx::CVirtualWnd::SB_PAGEDOWN, 0);
            table.repaint();
            ++draws;
        }
    }
    state.counters["pages"] = double(draws) / double(state.iterations());
}
BENCHMARK(BM_ScrollYearByPages)->Unit(benchmark::kMillisecond);
} // namespace
