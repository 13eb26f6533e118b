// Two graph windows side by side: a line graph of three series of 2,000 points with grid and captions,
// and a marker graph with tick marks and labels on all six sides. With --screenshot FILE it photographs
// the screen and quits; with --print FILE it prints the line graph on one page into a PDF file through
// the simple print job, with a header, and quits.
#include "graph/widgets/GraphLineWnd.h"
#include "mfcx/widgets/LogFont.h"
#include "mfcx/widgets/PrinterSettings.h"
#include "mfcx/widgets/SimplePrint.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
// Puts the same kind of made-up tide data behind two different graph windows. The template derives
// from the graph class it is given, builds three sine series in its constructor and answers the
// base class's questions about points, ticks, labels and captions from them. CGraphPage lets a
// print job draw an existing graph on paper. main shows and rescales both graphs, then prints and
// leaves, or photographs the screen, or just runs.
template <class Base> class CSynthetic : public Base
{
public:
    // Needs at least two points, since the spacing divides by points - 1.
    explicit CSynthetic(int points, bool allSides) : m_allSides(allSides)
    {
        const double periods[] = {12.42, 24.8, 6.1};
        for (int s = 0; s < 3; ++s)
        {
            std::vector<QPointF> series;
            for (int i = 0; i < points; ++i)
            {
                // Spreads the points evenly from -6 to 42 hours, both ends included; 80 points lie
                // 48 / 79, or about 0.61, hours apart.
                const double x = 48.0 * i / (points - 1) - 6;
                // Each series is smaller and lower than the one before: series 0 swings 2.5 about
                // 1.2, series 2 swings 0.5 about -0.8.
                series.emplace_back(x, (2.5 - s) * std::sin(2 * M_PI * x / periods[s]) + 1.2 - s);
            }
            m_series.push_back(std::move(series));
        }
    }
    int GetSeriesCount() override { return int(m_series.size()); }
    int GetPointCount(int s) override { return int(m_series[std::size_t(s)].size()); }
    // Axis 0 is x and any other number is y. The indices are not checked and must stay within the
    // counts reported above.
    double GetValue(int s, int i, int axis) override
    {
        const QPointF& p = m_series[std::size_t(s)][std::size_t(i)];
        return axis == 0 ? p.x() : p.y();
    }
    // One bit for each side: 0x3F sets all six, 0x39 sets four. The labels' 0x09 is a subset of
    // 0x39, so labelled sides also have tick marks.
    graph::CSideSet GetTickSides() override { return m_allSides ? 0x3F : 0x39; }
    graph::CSideSet GetLabelSides() override { return m_allSides ? 0x3F : 0x09; }
    graph::CSideSet GetAxisLines() override { return m_allSides ? 0x3F : 0x39; }
    bool ShowGrid(int, bool) override { return true; }
    QString GetTopCaption() override { return m_allSides ? QString() : QStringLiteral("Height of tide (m)"); }
    UINT GetTopCaptionAlign() override { return graph::TA_LEFT; }
    QString GetBottomCaption(int) override { return QStringLiteral("Hours from midnight"); }

private:
    std::vector<std::vector<QPointF>> m_series;
    bool m_allSides;
};

class CGraphPage : public mfcx::CSimplePrinter
{
public:
    explicit CGraphPage(graph::CGraphWnd& graph) : m_graph(graph) {}
    bool DrawPage(QPainter& dc, const QRect& rect, bool) override
    {
        // Draws in the upper half of the page: a rectangle 1000 high is cut to its first 500.
        m_graph.DrawInRect(dc, rect.adjusted(0, 0, 0, -rect.height() / 2), 1);
        return true;
    }

private:
    graph::CGraphWnd& m_graph;
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Graph windows"));
    auto* layout = new QHBoxLayout(&window);
    auto* lines = new CSynthetic<graph::CGraphLineWnd>(2000, false);
    auto* markers = new CSynthetic<graph::CGraphWnd>(80, true);
    // The stretch factors share the width 3 to 2, and the layout makes both graphs children of the
    // window, which deletes them.
    layout->addWidget(lines, 3);
    layout->addWidget(markers, 2);
    window.resize(1100, 420);
    window.show();
    // Done before either switch is looked at, so a printed or photographed graph is already scaled
    // to its data.
    lines->Rescale();
    markers->Rescale();

    const QStringList args = app.arguments();
    // Comes before the screenshot and returns without entering the event loop, so with both
    // switches given only the printing happens.
    if (const qsizetype at = args.indexOf(QStringLiteral("--print")); at >= 0 && at + 1 < args.size())
    {
        mfcx::CPrinterSettings::Get().SelectPdfFile(args[at + 1]);
        // Declared before the job, which keeps a pointer to it, so that the page outlives the job.
        CGraphPage page(*lines);
        mfcx::CSimplePrint job(&page, QStringLiteral("Graph"), true);
        job.SetHeader(QStringLiteral("Synthetic tide\nthree series of 2,000 points"));
        try
        {
            job.Print();
        }
        catch (const env::CExceptionBase& e)
        {
            std::fprintf(stderr, "%s\n", qPrintable(e.GetDescription()));
            return 1;
        }
        return 0;
    }
    if (const qsizetype at = args.indexOf(QStringLiteral("--screenshot")); at >= 0 && at + 1 < args.size())
    {
        const QString file = args[at + 1];
        // The name is copied into the lambda, because the local variable is gone by the time the
        // timer fires in the event loop.
        QTimer::singleShot(1000,
                           [file]
                           {
                               QGuiApplication::primaryScreen()->grabWindow(0).save(file);
                               QApplication::quit();
                           });
    }
    return app.exec();
}
