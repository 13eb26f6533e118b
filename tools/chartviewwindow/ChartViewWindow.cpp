// A window with the chart view over a sea drawn on the draw thread and an island with a graticule drawn on
// the user-interface thread. With --screenshot FILE it pans, rotates by 30 degrees, hovers for the tooltip,
// photographs the whole screen and quits; with --preview as well it shows the print preview instead and
// saves the preview window alone beside the screenshot (FILE.preview.png).

#include "vcx/ChartTesting.h"
#include "vcx/widgets/ChartView.h"

#include "mfcx/widgets/PrintPreview.h"
#include "mfcx/widgets/ToolTipWnd.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QMainWindow>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace vcxtest;

namespace
{
class CWindowChart : public vcx::CChartView
{
public:
    CWindowChart()
    {
        sea.m_delay = std::chrono::milliseconds(60);
        setWindowTitle(u"Chart view"_s);
        resize(640, 420);
    }
    void BeginChange() override {}
    void EndChange() override {}
    void OnDrawFailure(const std::shared_ptr<env::CInformationAboutException>& failure) override
    {
        env::Report(env::MakeProblem(*failure));
    }
    // The position under the pixel, for the tooltip.
    QString GetTooltipText(const QPoint& pixel) const
    {
        pvc::CGeoPoint p;
        if (!GetProjection() || !GetProjection()->PixelToGeoPoint(p, {float(pixel.x()), float(pixel.y())}))
            return {};
        return u"%1 N  %2 E"_s.arg(p.GetLatitude(pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees), 0, 'f', 4)
            .arg(p.GetLongitude(pvc::CAngle::Degrees), 0, 'f', 4);
    }

    CSeaLayer sea;
    CIslandLayer island;
    std::vector<vc::CDrawingLayer*> layers{&sea, &island};
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    CWindowChart chart;
    chart.show();
    chart.Create(2000000, Point(50, 0), {}, Degrees(0), 20000, 2500000, chart.layers, 10);
    mfcx::CToolTipWnd<QWidget, CWindowChart> tooltip(1, 2, false, false);
    tooltip.Create(chart.viewport(), &chart);

    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(u"--screenshot"_s);
    if (at >= 0 && at + 1 < args.size())
    {
        const QString file = args[at + 1];
        const bool preview = args.contains(u"--preview"_s);
        QTimer::singleShot(600, &chart, [&] { chart.ScrollBy(-90, -40, true); });
        QTimer::singleShot(1000, &chart, [&] { chart.SetRotationAt(Degrees(30), geo::NoAnchor); });
        QTimer::singleShot(1800, &chart,
                           [&]
                           {
                               if (preview)
                               {
                                   if (mfcx::CPrintPreviewWnd* window = chart.FilePrintPreview())
                                   {
                                       window->resize(560, 420);
                                       window->move(420, 260);
                                   }
                                   else
                                       qWarning("no preview: %s", qPrintable(chart.GetPrintError()));
                                   return;
                               }
                               const QPoint at(400, 150);
                               QCursor::setPos(chart.viewport()->mapToGlobal(at));
                               tooltip.WindowProc(mfcx::CToolTipWnd_Impl::WM_MOUSEHOVER, 0, 0);
                           });
        QTimer::singleShot(preview ? 6000 : 2600, &chart,
                           [&]
                           {
                               QGuiApplication::primaryScreen()->grabWindow(0).save(file);
                               // The preview window alone as well: a window of a window may not show on
                               // a bare X display's screenshot.
                               for (QWidget* w : QApplication::topLevelWidgets())
                                   if (auto* window = qobject_cast<QMainWindow*>(w))
                                       window->grab().save(file + u".preview.png"_s);
                               QApplication::quit();
                           });
    }
    return app.exec();
}
