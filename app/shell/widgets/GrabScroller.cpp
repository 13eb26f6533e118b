/*
 * Scrolls a chart while the user drags it. Mouse moves only record the latest point, and a ticker
 * turns what has gathered into one scroll per tick. Inside the window the chart follows the
 * pointer; outside, it keeps scrolling by itself, faster the farther the pointer is from the
 * border. Gesture pans bypass the ticker and move the chart at once.
 */
#include "shell/widgets/GrabScroller.h"

#include "doc/Selection.h"
#include "geo/GeoPix.h"
#include "vcx/ChartBase.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hv
{
// Pixels per tick for a pointer d pixels beyond the border. The pieces meet without a jump, at 16
// for d = 16 and at 40 for d = 32; d = 20 gives 22, and the limit of 70 is reached at d = 47.
double GrabScrollSpeed(double d)
{
    if (d < 2)
        return 2;
    if (d < 16)
        return d;
    if (d < 32)
        return 16 + 1.5 * (d - 16);
    return std::min(70.0, 40 + 2 * (d - 32));
}

void CChartGrabView::OnScrollBy(int dx, int dy)
{
    m_chart->ScrollBy(dx, dy, true);
}

void CChartGrabView::StopAutoScroll()
{
    m_chart->StopAutoScroll();
}

void CChartGrabView::MoveGeoPointUnderPixel(QPoint from, QPoint to)
{
    const auto& projection = m_chart->GetProjection();
    pvc::CGeoPoint position;
    if (projection && projection->PixelToGeoPoint(position, geo::SPixelF{float(from.x()), float(from.y())}))
        m_chart->SetGeoPointAtPixel(position, geo::POINT{to.x(), to.y()});
}

// m_inside calls Client(), which reads m_view, so m_view must be declared before m_inside in the
// class.
CGrabScroll_NoDragger::CGrabScroll_NoDragger(IGrabScrollView* view, QPoint start, bool ctrlHeld)
    : m_view(view), m_start(start), m_current(start), m_lastInside(start), m_previous(start),
      m_inside(Client().contains(start)), m_ctrl(ctrlHeld)
{
    m_view->StopAutoScroll();
    if (QWidget* window = m_view->GetGrabWindow())
    {
        window->grabMouse(Qt::ClosedHandCursor);
    }
    m_ticker.StartSeconds(kTickSeconds);
}

CGrabScroll_NoDragger::~CGrabScroll_NoDragger()
{
    m_ticker.Stop();
}

QRect CGrabScroll_NoDragger::Client() const
{
    QWidget* window = m_view->GetGrabWindow();
    return window ? window->rect() : QRect();
}

void CGrabScroll_NoDragger::OnMouseMove(QPoint point)
{
    m_current = point;
    m_inside = Client().contains(point);
    if (m_inside)
        m_lastInside = point;
}

void CGrabScroll_NoDragger::Scroll(QPoint step)
{
    m_totalX += std::abs(step.x());
    m_totalY += std::abs(step.y());
    m_view->OnScrollBy(step.x(), step.y());
}

// Finds where the line from start to point leaves the client area; the smaller t wins at a corner.
// With a client 100 wide, start (50, 50) and point (150, 50), t is 0.5 and the result (100, 50).
QPoint CGrabScroll_NoDragger::BorderPoint(QPoint start, QPoint point, const QRect& client)
{
    // The client rectangle's far edges lie just outside its last pixels, as the window system has it.
    const double left = client.left(), top = client.top();
    const double right = client.left() + client.width(), bottom = client.top() + client.height();
    const double dx = point.x() - start.x(), dy = point.y() - start.y();
    double t = 1;
    if (point.x() < left && dx != 0)
        t = std::min(t, (left - start.x()) / dx);
    else if (point.x() >= right && dx != 0)
        t = std::min(t, (right - start.x()) / dx);
    if (point.y() < top && dy != 0)
        t = std::min(t, (top - start.y()) / dy);
    else if (point.y() >= bottom && dy != 0)
        t = std::min(t, (bottom - start.y()) / dy);
    // t is negative when start itself lies beyond the edge that point has crossed; the result is
    // then start.
    t = std::max(t, 0.0);
    return QPoint(int(std::lround(start.x() + t * dx)), int(std::lround(start.y() + t * dy)));
}

QPoint CGrabScroll_NoDragger::AutoScrollStep(QPoint start, QPoint current, const QRect& client)
{
    const QPoint border = BorderPoint(start, current, client);
    const double d = std::hypot(double(current.x() - border.x()), double(current.y() - border.y()));
    const double speed = GrabScrollSpeed(d);
    // The angle is measured clockwise from straight up. A pointer to the right of start gives 90
    // degrees and the step (-speed, 0), against the pointer's direction.
    const double angle = std::atan2(double(current.x() - start.x()), double(start.y() - current.y()));
    return QPoint(int(-std::sin(angle) * speed), int(std::cos(angle) * speed));
}

void CGrabScroll_NoDragger::OnTik(winx::TickerNumber<1>)
{
    if (m_inside)
    {
        if (m_lastInside == m_previous)
            return;
        Scroll(m_lastInside - m_previous);
        m_previous = m_lastInside;
        return;
    }
    Scroll(AutoScrollStep(m_start, m_current, Client()));
    // Both follow the pointer outside, so coming back in scrolls only by the movement since the
    // last tick.
    m_lastInside = m_current;
    m_previous = m_current;
}

void CGrabScroll_NoDragger::OnLButtonUp()
{
    m_ticker.Stop();
    if (QWidget* window = m_view->GetGrabWindow())
        window->releaseMouse();
    // The totals add up absolute steps, so dragging forth and back does not pass for a click.
    if (m_totalX < kClickPixels && m_totalY < kClickPixels && !m_ctrl)
        CSelection::GetGlobal().DeselectAllExcept(nullptr);
}

void CGrabScroll_NoDragger::OnGesturePan(QPoint previous, QPoint current)
{
    // With m_lastInside equal to m_previous, a tick inside the window finds nothing to scroll and
    // the pan is not applied twice.
    m_current = m_lastInside = m_previous = current;
    if (previous != current)
        m_view->MoveGeoPointUnderPixel(previous, current);
}
} // namespace hv
