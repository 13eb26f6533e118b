// A window with the toolkit's self-drawn views: a double-buffered tide curve with a text link, a table
// of hourly heights paged by a scroll bar, and a tooltip bubble over the curve. With --screenshot FILE
// it hovers the curve, widens the window and hovers again, photographs the whole screen and quits; with
// --preview as well it shows the curve's print preview, all pages, instead of the tooltip.

#include "mfcx/widgets/DoubleBuffer.h"
#include "mfcx/widgets/PrintPreview.h"
#include "mfcx/widgets/TextLink.h"
#include "mfcx/widgets/ToolTipWnd.h"
#include "mfcx/widgets/VirtualWnd.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

using namespace mfcx;
using namespace Qt::StringLiterals;

namespace
{
// The result stays between 0.2 and 4.0, as the two cosines add at most 1.6 + 0.3 to 2.1 or take as
// much away. Their periods differ, so the same clock hour has another height on another day.
double Height(double hour)
{
    return 2.1 + 1.6 * std::cos((hour - 5.7) * 2 * M_PI / 12.42) + 0.3 * std::cos(hour * 2 * M_PI / 12.0);
}

// A paint event hands Paint a bitmap of the widget's size, and the drawing itself is in OnDraw.
// The print preview in main is built on this same view. Mouse events are passed on to the link.
class CurveView : public QWidget, public CDoubleBuffer_View
{
public:
    // The handler ignores its argument and reports true, so it opens nothing itself.
    CurveView() : m_link([](const QString&) { return true; })
    {
        // Without tracking, Qt sends move events only while a button is held, and the link could
        // not react to a pointer passing over it.
        setMouseTracking(true);
        setMinimumSize(420, 180);
    }

protected:
    void paintEvent(QPaintEvent* event) override { Paint(this, GetSharedScreenBitmap(size()), event); }
    void OnDraw(QPainter& painter) override
    {
        // Fills the whole view first, so that nothing drawn earlier shows through.
        painter.fillRect(rect(), QColor(245, 250, 255));
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath curve;
        for (int x = 0; x < width(); ++x)
        {
            // The width stands for 24 hours. Height 0 lies 30 pixels above the bottom and 4.2 lies
            // 20 below the top, so the curve, at most 4.0, keeps inside. In a view 180 high,
            // height 2.1 gives 150 - 2.1 * 130 / 4.2 = 85.
            const double y = height() - 30 - Height(x * 24.0 / width()) * (height() - 50) / 4.2;
            // The first point has to move: a path otherwise starts at 0, 0 and would draw a line
            // from there.
            x == 0 ? curve.moveTo(x, y) : curve.lineTo(x, y);
        }
        painter.setPen(QPen(QColor(20, 70, 140), 2));
        painter.drawPath(curve);
        painter.setPen(Qt::black);
        m_link.Draw(painter, width() / 2, height() - 22, u"Heights at Kestrel Quay: "_s, u"about the curve"_s,
                    u"."_s, TA_CENTER);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // The link learns the new position before it is asked for a cursor; if it sets none, the
        // one it may have set earlier is removed.
        m_link.OnMouseMove(event->position().toPoint());
        if (!m_link.OnSetCursor(this))
            unsetCursor();
    }
    void mousePressEvent(QMouseEvent* event) override { m_link.OnClick(event->position().toPoint(), this); }

private:
    CTextLink m_link;
};

// The scroll position is the hour shown in the first column, and one step is one column of 52
// pixels.
class HourTable : public CVirtualWnd
{
public:
    HourTable() { setMinimumSize(420, 60); }

protected:
    void GetExtent(int& total, int& page, bool pageOnly) override
    {
        // Whole columns only: 420 pixels give a page of 8, though DrawContent also draws the
        // ninth, cut off at the edge. That column is then the first one after paging down.
        page = width() / 52;
        // 365 days of 24 hours; the caller's total is left as it is when only the page is asked
        // for.
        if (!pageOnly)
            total = 8760;
    }
    void DrawContent(QPainter& painter) override
    {
        painter.fillRect(rect(), Qt::white);
        for (int i = 0; i * 52 < width(); ++i)
        {
            // The label wraps at 24, but the height is taken from the running hour, so each day
            // has its own heights.
            const int hour = GetScrollPosition() + i;
            const QRect cell(i * 52, 0, 52, height());
            painter.drawRect(cell.adjusted(0, 0, -1, -1));
            painter.drawText(cell.adjusted(0, 4, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                             u"%1h"_s.arg(hour % 24));
            painter.drawText(cell.adjusted(0, 0, 0, -6), Qt::AlignHCenter | Qt::AlignBottom,
                             QString::number(Height(hour), 'f', 2));
        }
    }
};

// Supplies text for a resting mouse and none for a moving one.
class CurveTips : public CToolTipWnd_Impl
{
public:
    CurveTips() : CToolTipWnd_Impl(1, 2, false, false) {}

protected:
    SToolTipContent GetMoveToolTip(int, int) override { return {}; }
    SToolTipContent GetHoverToolTip(int x, int) override
    {
        // The inverse of the scale in OnDraw, so the bubble agrees with the curve under the mouse.
        // At x = 149 of 420 the hour is 8.514, shown as 08:30; minutes are cut, not rounded, so
        // they never reach 60.
        const double hour = x * 24.0 / GetAttached()->width();
        return u"%1:%2\nHeight %3 m"_s.arg(int(hour), 2, 10, QChar(u'0'))
            .arg(int((hour - int(hour)) * 60), 2, 10, QChar(u'0'))
            .arg(Height(hour), 0, 'f', 2);
    }
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(u"Views"_s);
    auto* layout = new QVBoxLayout(&window);
    auto* curve = new CurveView;
    auto* table = new HourTable;
    auto* bar = new QScrollBar(Qt::Horizontal);
    // Only the curve has a stretch factor, so extra height goes to it.
    layout->addWidget(curve, 1);
    layout->addWidget(table);
    layout->addWidget(bar);
    table->SetScrollBar(bar, true);
    CurveTips tips;
    tips.Attach(curve);
    window.resize(460, 330);
    window.move(20, 20);
    window.show();
    window.activateWindow();

    const QStringList args = QApplication::arguments();
    // Declared after the window, so it is destroyed first: it refers to the curve, which the
    // window owns. It stays empty without --preview, and the timers test it for that.
    std::unique_ptr<CPrintPreviewWnd> preview;
    if (args.contains(u"--preview"_s))
    {
        // The curve at 0.6 mm per pixel with 10 mm margins: two upright A4 pages, or one turned.
        SPrintInfo info;
        // Comes after show(), when the layout has given the curve its size. A curve 440 pixels
        // wide is 264 mm: more than the 190 mm between the margins of an upright A4 page, less
        // than the 277 mm of a turned one.
        curve->PreparePrinting(info, {0.0006, pvc::CDistance::Metres}, curve->rect(), 1000, 1000, 1000, 1000,
                               true, {}, nullptr);
        preview = std::make_unique<CPrintPreviewWnd>(*curve, curve);
        preview->resize(600, 370);
        preview->move(500, 10); // beside the window, not over it
        preview->show();
        preview->GetAction(CPrintPreviewWnd::AllPages)->trigger();
    }
    const qsizetype at = args.indexOf(u"--screenshot"_s);
    if (at >= 0 && at + 1 < args.size())
    {
        const QString file = args[at + 1];
        // A third of the width is 08:00 on the curve. The hover message is sent directly, so the
        // bubble does not depend on how long the pointer has rested.
        const auto hover = [&]
        {
            const QPoint point(curve->width() / 3, curve->height() / 2);
            QCursor::setPos(curve->mapToGlobal(point));
            tips.WindowProc(CToolTipWnd_Impl::WM_MOUSEHOVER, 0, 0);
        };
        QTimer::singleShot(500,
                           [&]
                           {
                               // Done before the preview is tested, so the table is paged in both
                               // modes.
                               table->OnScrollCommand(CVirtualWnd::SB_PAGEDOWN, 0);
                               if (preview)
                               {
                                   preview->raise();
                                   preview->activateWindow();
                                   return;
                               }
                               hover();
                           });
        // Resized under the tooltip: it goes, and the next rest of the mouse shows what is there now.
        QTimer::singleShot(800,
                           [&]
                           {
                               // The preview's pages were laid out from the curve's present size,
                               // so the window keeps it in that mode.
                               if (!preview)
                                   window.resize(window.width() + 60, window.height());
                           });
        QTimer::singleShot(1100,
                           [&]
                           {
                               if (!preview)
                                   hover();
                           });
        // Comes 400 ms after the second hover, to leave time for the bubble to be painted.
        QTimer::singleShot(1500,
                           [file]
                           {
                               QGuiApplication::primaryScreen()->grabWindow(0).save(file);
                               QApplication::quit();
                           });
    }
    return app.exec();
}
