/*
 * Turns zoom, rotation, scroll, resize and print requests into changes of one projection, and
 * paints the chart through buffers that are filled on a separate thread. Create has to run first,
 * because view changes, resizing and drawing are refused until it has set the initialised flag. A
 * change goes to the projection, Redraw marks the layers stale and invalidates the window, and the
 * following Draw hands projection, scroll total and layer state to the buffers. When a pass is
 * done, OnDrawFinished collects it and invalidates once more. One ticker postpones the full redraw
 * while the view is moving; the other scrolls while the mouse button is held near an edge.
 */
#include "vcx/ChartBase.h"

#include "vc/GeoPixCylindrical.h"
#include "vc/GeoPixState.h"

#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace vcx
{
namespace
{
constexpr double kRedrawDelaySeconds = 0.2;
// Period of a repeating ticker: a cursor kept in the margin scrolls about ten times a second.
constexpr double kAutoScrollSeconds = 0.1;
constexpr int kMaxPrintSide = 8000;

// The product is formed in 64 bits, so a large value cannot overflow before the division. The
// quotient is cut towards zero: 1023 * 4 / 5 gives 818. The denominator must not be zero.
int MulDiv(int value, int numerator, int denominator)
{
    return static_cast<int>(static_cast<long long>(value) * numerator / denominator);
}

// The projection takes a signed scale, the ladder an unsigned one: larger values are capped at
// INT32_MAX instead of turning negative.
std::int32_t ToScale(unsigned scale)
{
    return static_cast<std::int32_t>(std::min<unsigned>(scale, INT32_MAX));
}

bool InRect(const geo::RECT& r, geo::POINT p)
{
    // Both edges count: a rectangle widened to a point holds it.
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// Signed distance outside the range, zero inside it: for 34 to 766, 10 gives -24, 500 gives 0 and
// 800 gives 34.
int Beyond(int v, int low, int high)
{
    return v < low ? v - low : v > high ? v - high : 0;
}

// Rectangle edges are integers in ten-millionths of a degree: 545000000 is 54.5 degrees.
double ToDegrees(std::int32_t value)
{
    return value / 1e7;
}
} // namespace

CChartBase::CChartBase(IChartWindow* view) : m_view(view) {}

CChartBase::~CChartBase()
{
    // Both tickers call back into this object, so they stop before anything their ticks use is
    // torn down.
    m_autoScrollTicker.Stop();
    m_redrawTicker.Stop();
    // The thread draws the layers and the projection clone: it goes before anything else.
    m_buffers.reset();
}

void CChartBase::Create(unsigned scale, const pvc::CGeoPoint& centre, const geo::SCylRect& limits,
                        const pvc::CBrg& rotation, unsigned minScale, unsigned maxScale,
                        const std::vector<vc::CDrawingLayer*>& layers, unsigned drawMessage)
{
    // Only the pointers are copied and nothing here deletes the layers, so they must stay alive
    // for as long as the chart can draw or invalidate them.
    m_layers = layers;
    // The client rectangle first: the scroll bars' pages and steps are made from it.
    m_client = m_view->GetClientRect();
    UpdateScrollBar(SB_VERT);
    UpdateScrollBar(SB_HORZ);
    // A range given upside down (from the settings) is read the right way round.
    m_ladder = CScaleLadder(std::min(minScale, maxScale), std::max(minScale, maxScale));
    SetAutoScrollLimit(m_client);
    m_projection = std::make_shared<vc::CGeoPix_Cyl>(limits);
    m_option = 2;
    m_dpi = m_view->GetLogPixelsX();
    // The pixel size below divides by this value, so it has to be positive.
    if (m_dpi <= 0)
        m_dpi = 96;
    // Ties the scale to real lengths on the screen: at 96 pixels per inch a pixel is about 0.265
    // mm.
    m_projection->SetPixelSize(pvc::CDistance(1.0 / m_dpi, pvc::CDistance::Inches));
    const geo::SIZE screen = m_view->GetVirtualScreenSize();
    // Four bytes for each pixel of the virtual screen: 1920 by 1080 gives 8294400. Negative sides
    // become 0 before the cast, which would otherwise wrap them to huge sizes.
    const std::size_t bytes = static_cast<std::size_t>(std::max(screen.cx, 0)) *
                              static_cast<std::size_t>(std::max(screen.cy, 0)) * 32 / 8;
    m_buffers->Create(bytes, m_view, drawMessage, m_layers);

    const geo::POINT middle{(m_client.left + m_client.right) / 2, (m_client.top + m_client.bottom) / 2};
    m_projection->SetScaleMode(20);
    // The window size precedes scale, rotation and centre, because their anchors are positions
    // within that window.
    m_projection->SetWindowSize({m_client.right - m_client.left, m_client.bottom - m_client.top});
    m_projection->SetScale(ToScale(m_ladder.Clamp(scale)), middle);
    m_projection->SetRotation(rotation, middle);
    pvc::CGeoPoint position = centre;
    if (!position.IsValid() && !limits.IsEmpty())
        position = limits.GetCentreGeoPoint();
    // At the projection's own window centre, which is where GetCentreGeoPoint reads it and which a
    // resize keeps: a centre saved and given back comes back exactly, whatever the size's parity.
    m_projection->SetCentre(position, geo::NoAnchor);

    // Set before EndChange, so an override that queries or moves the chart already finds it
    // usable.
    m_initialised = true;
    EndChange();
    m_view->InvalidateAll();
}

// Gives 0 until Create has made the projection. A negative scale is also reported as 0, since the
// cast would turn it into a huge denominator.
unsigned CChartBase::GetScale() const
{
    return m_projection ? static_cast<unsigned>(std::max(m_projection->GetScale(), 0)) : 0;
}

pvc::CBrg CChartBase::GetRotation() const
{
    return m_projection ? m_projection->GetRotation() : pvc::CBrg();
}

geo::SCylRect CChartBase::GetVisibleCylRect() const
{
    return m_projection ? m_projection->GetCylRect() : geo::SCylRect();
}

pvc::CGeoPoint CChartBase::GetCentreGeoPoint() const
{
    return m_projection ? m_projection->GetCentre() : pvc::CGeoPoint();
}

bool CChartBase::SetDrawParameters(const vc::SDrawParameters& parameters)
{
    // Equal parameters end here, so setting the same ones again costs no repaint.
    if (parameters.IsSameAs(m_drawParameters))
        return false;
    m_drawParameters = parameters;
    for (vc::CDrawingLayer* layer : m_layers)
        layer->SetDrawParameters(parameters);
    m_view->InvalidateAll();
    return true;
}

// Yields a whole pixel, rounded down for odd sizes: a client 801 wide gives 400. NoAnchor passed
// straight to the projection means its own window centre instead, which can differ by that half
// pixel.
geo::POINT CChartBase::Anchor(geo::POINT pixel) const
{
    if (pixel == geo::NoAnchor)
        return {(m_client.left + m_client.right) / 2, (m_client.top + m_client.bottom) / 2};
    return pixel;
}

void CChartBase::StartRedrawTicker()
{
    m_redrawTicker.StartSeconds(kRedrawDelaySeconds);
}

// The scale ladder is not applied here, only the cap in ToScale; a caller that wants the ladder's
// range has to clamp first.
bool CChartBase::SetScaleAt(unsigned scale, geo::POINT pixel)
{
    if (!m_initialised)
        return false;
    pixel = Anchor(pixel);
    BeginChange();
    // Scales are denominators, so a growing number zooms out: going from 50000 to 100000 starts
    // the delay, going back does not. The comparison reads the projection again, so it uses the
    // scale actually in force.
    const unsigned old = GetScale();
    if (!m_projection->SetScale(ToScale(scale), pixel))
        return false;
    // Zooming in shows the sharper picture at once; zooming out first shows the surroundings.
    if (GetScale() > old)
        StartRedrawTicker();
    Redraw();
    EndChange();
    return true;
}

bool CChartBase::SetRotationAt(const pvc::CBrg& rotation, geo::POINT pixel)
{
    if (!m_initialised)
        return false;
    pixel = Anchor(pixel);
    BeginChange();
    if (!m_projection->SetRotation(rotation, pixel))
        return false;
    StartRedrawTicker();
    Redraw();
    EndChange();
    return true;
}

bool CChartBase::SetGeoPointAtPixel(const pvc::CGeoPoint& point, geo::POINT pixel)
{
    if (!m_initialised || !point.IsValid())
        return false;
    pixel = Anchor(pixel);
    BeginChange();
    geo::SPixelF before;
    // The old pixel has to be read before SetCentre moves the projection; afterwards it is lost.
    const bool wasOnScreen = m_projection->GeoPointToPixel(before, point, 1);
    if (!m_projection->SetCentre(point, pixel))
        return false;
    if (wasOnScreen)
    {
        // The layers may shift what they cached instead of building it again.
        geo::SPixelF after;
        m_projection->GeoPointToPixel(after, point, 0);
        // A point that moves from x 500 to x 400 adds 100, as a ScrollBy of 100 does. The sum is a
        // running total that the chart never sets back; a point that was off the screen adds
        // nothing.
        m_scrolled.x += static_cast<int>(std::lround(before.x - after.x));
        m_scrolled.y += static_cast<int>(std::lround(before.y - after.y));
    }
    Redraw();
    EndChange();
    return true;
}

bool CChartBase::ZoomToRect(const geo::SCylRect& rect)
{
    if (!m_initialised || rect.IsEmpty())
        return false;
    const pvc::CGeoPoint centre = rect.GetCentreGeoPoint();
    if (!centre.IsValid())
        return false;
    // A little more than half the diagonal, in metres: minutes of arc as nautical miles.
    const double dLat = (ToDegrees(rect.north) - ToDegrees(rect.south)) * 60 + 1;
    // Across the date line east is less than west: from 170 to -170 the difference is -340, and
    // adding 360 makes it the true 20 degrees.
    double dLonDegrees = ToDegrees(rect.east) - ToDegrees(rect.west);
    if (dLonDegrees < 0)
        dLonDegrees += 360;
    if (dLonDegrees > 180)
        dLonDegrees = 360 - dLonDegrees;
    const double dLon = dLonDegrees * 60;
    // A degree of longitude is longest near the equator, so the edge closest to it gives the
    // greatest width: 50 to 60 north uses 50. A rectangle that touches or spans the equator uses
    // 0.
    const double nearestEquator =
        rect.north >= 0 && rect.south <= 0
            ? 0.0
            : std::min(std::abs(ToDegrees(rect.north)), std::abs(ToDegrees(rect.south)));
    const double phi0 = nearestEquator * M_PI / 180;
    // One degree by one degree at the equator gives 61 and 60 minutes, a diagonal of about 85.6,
    // and so a radius of about 80800 metres.
    const double radius = 0.51 * 1852 * std::sqrt(dLat * dLat + std::pow(dLon * std::cos(phi0), 2));

    const double w = m_client.right - m_client.left;
    const double h = m_client.bottom - m_client.top;
    if (w <= 0 || h <= 0)
        return false;
    // Ground length over screen length gives the denominator. A window of 800 by 800 pixels at 96
    // per inch has a mean side of about 0.212 metres, so a radius of 80800 metres leads to a scale
    // near 534000.
    const double divisor = pvc::Metres(m_projection->GetPixelSize()) * std::sqrt(w * h);
    const double s = divisor > 0 ? radius * 1.4 / divisor : 0.0;
    // The estimate starts four times too close; the attempts below step out until the rectangle shows.
    const double rounded = std::min(s + 0.5, static_cast<double>(UINT_MAX));
    // Converting a double beyond the unsigned range is undefined, hence the cap before the cast.
    // The ladder then brings the quarter into its own range.
    const unsigned estimate = m_ladder.Clamp(static_cast<unsigned>(rounded) / 4);

    BeginChange();
    bool changed = false;
    // At most seven attempts. If the ladder runs out or the last attempt still does not hold the
    // rectangle, the scale tried last stays in force.
    for (int i = 0; i <= 6; ++i)
    {
        bool found = false;
        unsigned scale = 0;
        m_ladder.Step(found, scale, estimate, i, i);
        if (!found)
            break;
        // With |= both calls run on each attempt and earlier changes are remembered; a
        // short-circuiting || would skip the centring once something had changed.
        changed |= m_projection->SetScale(ToScale(scale), Anchor(geo::NoAnchor));
        changed |= m_projection->SetCentre(centre, Anchor(geo::NoAnchor));
        if (m_projection->GetCylRect().Contains(rect))
            break;
    }
    if (!changed)
        return false;
    StartRedrawTicker();
    Redraw();
    EndChange();
    return true;
}

void CChartBase::UpdateScrollBar(int bar)
{
    if (bar == SB_BOTH)
    {
        UpdateScrollBar(SB_VERT);
        UpdateScrollBar(SB_HORZ);
        return;
    }
    SScrollInfo info;
    // Without scroll information the method leaves here, and the page and line steps keep their
    // former values.
    if (!m_view->GetScrollInfo(bar, info))
        return;
    // With a range of 0 to 1000 and a page of 800, the thumb goes to (0 + 1000 - 800) / 2 = 100,
    // which leaves room to drag either way.
    const int page = bar == SB_HORZ ? m_client.right - m_client.left : m_client.bottom - m_client.top;
    // The thumb always returns to the middle: the chart has no end.
    const int pos = static_cast<int>((static_cast<long long>(info.nMin) + info.nMax - page) / 2);
    (bar == SB_HORZ ? m_scrollPos.x : m_scrollPos.y) = pos;
    m_view->SetScrollPageAndPos(bar, page, pos);
    // A page step keeps a fifth of the old view in sight: 1000 pixels give a page of 800 and a
    // line of 81. The added 1 keeps the line step above zero in a tiny window.
    m_pageStep = {MulDiv(m_client.right - m_client.left, 4, 5), MulDiv(m_client.bottom - m_client.top, 4, 5)};
    m_lineStep = {m_pageStep.x / 10 + 1, m_pageStep.y / 10 + 1};
}

bool CChartBase::OnScroll(unsigned scrollCodes, unsigned pos, bool doScroll)
{
    // The parameter stored refers to the member m_scrollPos, which UpdateScrollBar writes as well,
    // so the order inside the thumb cases matters.
    const auto axis = [&](unsigned code, int bar, int line, int page, int& stored) -> int
    {
        switch (code)
        {
        case SB_LINEUP:
            return -line;
        case SB_LINEDOWN:
            return line;
        case SB_PAGEUP:
            return -page;
        case SB_PAGEDOWN:
            return page;
        case SB_THUMBPOSITION:
        {
            // Taken before UpdateScrollBar, which overwrites stored with the middle position.
            const int d = static_cast<int>(pos) - stored;
            UpdateScrollBar(bar);
            return d;
        }
        case SB_THUMBTRACK:
        {
            const int d = static_cast<int>(pos) - stored;
            // Remembering the position makes the next message yield only its own step: from 100,
            // tracking to 130 gives 30, then to 150 gives 20.
            stored = static_cast<int>(pos);
            return d;
        }
        case SB_ENDSCROLL:
            UpdateScrollBar(bar);
            return 0;
        default:
            return 0;
        }
    };
    const int dx = axis(scrollCodes & 0xFF, SB_HORZ, m_lineStep.x, m_pageStep.x, m_scrollPos.x);
    const int dy = axis((scrollCodes >> 8) & 0xFF, SB_VERT, m_lineStep.y, m_pageStep.y, m_scrollPos.y);
    const bool scrolled = ScrollBy(dx, dy, true);
    if (scrolled && doScroll && !m_redrawTicker.IsActive())
        m_view->UpdateWindow();
    return scrolled;
}

bool CChartBase::ScrollBy(int dx, int dy, bool doScroll)
{
    if (dx == 0 && dy == 0)
        return false;
    if (!doScroll)
        return true;
    if (!m_initialised)
        return false;
    StartRedrawTicker();
    BeginChange();
    m_projection->ScrollBy({dx, dy});
    if (m_scrollPos.x != 0)
        m_view->SetScrollPos(SB_HORZ, m_scrollPos.x);
    if (m_scrollPos.y != 0)
        m_view->SetScrollPos(SB_VERT, m_scrollPos.y);
    // Kept in step with the projection, so that the buffers get a total matching what the view has
    // moved.
    m_scrolled.x += dx;
    m_scrolled.y += dy;
    Redraw();
    EndChange();
    return true;
}

void CChartBase::OnSize(bool grown, int cx, int cy)
{
    if (!m_initialised)
        return;
    if (grown)
        StartRedrawTicker();
    // Comes before the calls below, which derive pages, steps and margins from it. With the origin
    // at 0, right and bottom double as width and height.
    m_client = {0, 0, std::max(cx, 0), std::max(cy, 0)};
    UpdateScrollBar(SB_VERT);
    UpdateScrollBar(SB_HORZ);
    SetAutoScrollLimit(m_client);
    m_projection->SetWindowSize({m_client.right, m_client.bottom});
    Redraw();
    EndChange();
}

void CChartBase::SetAutoScrollLimit(const geo::RECT& client)
{
    const geo::SIZE bars = m_view->GetScrollBarSize();
    const int a = bars.cx, b = bars.cy;
    const int w = client.right - client.left, h = client.bottom - client.top;
    // The margin is two scroll bars wide, but a third of the side in a small window, so a middle
    // part always remains. With bars of 17, a width of 800 gives 34 a side and a width of 90 gives
    // 30. Both rules agree at six bars.
    const int dx = w < 6 * a ? w / 3 : 2 * a;
    const int dy = h < 6 * b ? h / 3 : 2 * b;
    m_autoScrollLimit = {client.left + dx, client.top + dy, client.right - dx, client.bottom - dy};
    m_autoScrollRect = m_autoScrollLimit;
}

void CChartBase::OnLButtonDown(int x, int y)
{
    // The auto-scroll tick ends itself when the window has no capture, so the capture has to be
    // held before the ticker runs.
    m_view->SetCapture();
    if (!m_autoScrollTicker.IsActive())
        m_autoScrollTicker.StartSeconds(kAutoScrollSeconds);
    // Starts from the limit again, dropping what an earlier press had widened. With a left limit
    // of 34, a press at 10 moves the edge to 10, and scrolling starts only further left.
    m_autoScrollRect = m_autoScrollLimit;
    // Pressing inside the margin must not scroll at once: the rectangle takes the point in.
    if (x < m_autoScrollRect.left)
        m_autoScrollRect.left = x;
    else if (x > m_autoScrollRect.right)
        m_autoScrollRect.right = x;
    if (y < m_autoScrollRect.top)
        m_autoScrollRect.top = y;
    else if (y > m_autoScrollRect.bottom)
        m_autoScrollRect.bottom = y;
}

void CChartBase::OnLButtonUp()
{
    m_view->ReleaseCapture();
    m_autoScrollTicker.Stop();
    // A postponed redraw is done at once on release. The ticker stops first, because Draw passes
    // its state to the buffers.
    if (m_redrawTicker.IsActive())
    {
        m_redrawTicker.Stop();
        Redraw();
    }
}

void CChartBase::OnTik(winx::TickerNumber<0>)
{
    if (!m_view->HasCapture())
    {
        m_autoScrollTicker.Stop();
        return;
    }
    const geo::POINT cursor = m_view->GetCursorPos();
    const bool shift = m_view->IsShiftDown();
    // Shift suspends the scrolling without ending it; the ticker runs on, and the rectangle does
    // not shrink meanwhile.
    if (InRect(m_autoScrollRect, cursor) || shift)
        return;
    // The widened rectangle shrinks back to the limit, one pixel a side per tick.
    if (m_autoScrollRect.left < m_autoScrollLimit.left)
        ++m_autoScrollRect.left;
    if (m_autoScrollRect.right > m_autoScrollLimit.right)
        --m_autoScrollRect.right;
    if (m_autoScrollRect.top < m_autoScrollLimit.top)
        ++m_autoScrollRect.top;
    if (m_autoScrollRect.bottom > m_autoScrollLimit.bottom)
        --m_autoScrollRect.bottom;
    // A cursor outside the window counts as being at its edge, which bounds the speed. The max
    // keeps the upper bound from falling below the lower one, which std::clamp does not allow.
    const geo::POINT p{std::clamp(cursor.x, 0, std::max(m_client.right, 0)),
                       std::clamp(cursor.y, 0, std::max(m_client.bottom, 0))};
    // With a limit of 34 and the cursor at 0, dx is -34 and the factor 34 / 16 + 1 = 3, so the
    // tick scrolls by -102. Less than 16 pixels outside, the factor is 1.
    const int dx = Beyond(p.x, m_autoScrollRect.left, m_autoScrollRect.right);
    const int dy = Beyond(p.y, m_autoScrollRect.top, m_autoScrollRect.bottom);
    // Faster the farther out.
    if (ScrollBy(dx * (std::abs(dx) / 16 + 1), dy * (std::abs(dy) / 16 + 1), true))
        m_view->SendMouseMove(m_view->IsLeftButtonDown(), shift, p);
}

void CChartBase::OnTik(winx::TickerNumber<1>)
{
    // Makes the ticker a single delay rather than a repeating one, and lets the coming paint see
    // that no redraw is pending.
    m_redrawTicker.Stop();
    Redraw();
}

void CChartBase::Draw(QPainter& painter, bool printing)
{
    if (!m_initialised)
        return;
    const QColor background = m_drawParameters.IsLight() ? Qt::white : Qt::black;
    if (printing)
    {
        painter.fillRect(QRect(m_printRect.left, m_printRect.top, m_printRect.right - m_printRect.left,
                               m_printRect.bottom - m_printRect.top),
                         background);
        // The print has its own view of the earth, so the screen's view never changes.
        std::shared_ptr<geo::CGeoPix> print(m_projection->Clone());
        // Right and bottom serve as width and height because SetPrintArea puts the rectangle's
        // origin at 0.
        print->SetWindowSize({m_printRect.right, m_printRect.bottom});
        pvc::CGeoPoint centre;
        centre.SetLatLon(m_printLatitude, m_printLongitude, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees,
                         false);
        print->SetCentre(centre, geo::NoAnchor);
        print->SetRotation(pvc::CBrg(0, pvc::CAngle::Degrees), geo::NoAnchor);
        m_buffers->DrawNow(painter, print, m_printRect, m_printRect, m_scrolled, m_dpi);
        // The layers have just drawn for the print's projection, so they are marked stale before
        // the screen uses them again.
        Redraw();
        return;
    }
    // Under buffers that cover everything the background would only be painted over.
    if (!m_buffers->CoversClient(*m_projection, m_client))
        painter.fillRect(QRect(m_client.left, m_client.top, m_client.right - m_client.left,
                               m_client.bottom - m_client.top),
                         background);
    // One layer that needs preparing is enough to ask for it for the whole pass.
    const bool needPrepare = std::any_of(m_layers.begin(), m_layers.end(),
                                         [](const vc::CDrawingLayer* l) { return l->NeedsPrepare(); });
    m_buffers->Paint(painter, m_projection, m_client, m_scrolled, m_dpi, needPrepare,
                     m_redrawTicker.IsActive());
}

void CChartBase::OnDrawFinished()
{
    if (!m_buffers)
        return;
    // A failed pass is reported first, but its result is still taken and the window still
    // repainted.
    if (const std::shared_ptr<env::CInformationAboutException> failure = m_buffers->GetFailure())
        OnDrawFailure(failure);
    m_buffers->TakeResult();
    m_view->InvalidateAll();
}

void CChartBase::Redraw()
{
    for (vc::CDrawingLayer* layer : m_layers)
        layer->Invalidate();
    m_view->InvalidateAll();
}

void CChartBase::StopDrawing()
{
    if (m_buffers)
        m_buffers->ReleaseRunner();
}

void CChartBase::FillClipBox(QPainter& painter) const
{
    // Without clipping the whole device is filled, and without a device nothing. The aligned
    // rectangle rounds outwards, so partly covered pixels are included.
    const QRect box = painter.hasClipping() ? painter.clipBoundingRect().toAlignedRect()
                      : painter.device() ? QRect(0, 0, painter.device()->width(), painter.device()->height())
                                         : QRect();
    painter.fillRect(box, QColor(128, 128, 128));
}

geo::SIZE CChartBase::ComputePrintSize(const geo::SCylRect& rect, bool clampToScreen) const
{
    if (!m_initialised || rect.IsEmpty())
        return {0, 0};
    // The method is const, yet it moves the shared projection for its measurement; the guard
    // restores the state on leaving the scope.
    vc::CGeoPixStateGuard guard(*m_projection);
    m_projection->SetCentre(rect.GetCentreGeoPoint(), geo::NoAnchor);
    m_projection->SetRotation(pvc::CBrg(0, pvc::CAngle::Degrees), geo::NoAnchor);
    pvc::CGeoPoint northWest, southEast;
    northWest.SetLatLon(ToDegrees(rect.north), ToDegrees(rect.west), pvc::CGeoPoint::Geodetic,
                        pvc::CAngle::Degrees, true);
    southEast.SetLatLon(ToDegrees(rect.south), ToDegrees(rect.east), pvc::CGeoPoint::Geodetic,
                        pvc::CAngle::Degrees, true);
    geo::SPixelF a, b;
    m_projection->GeoPointToPixel(a, northWest, 0);
    m_projection->GeoPointToPixel(b, southEast, 0);
    // In doubles first: a rectangle far larger than any paper must not overflow the ints.
    double w = std::round(double{b.x} - a.x + 1);
    // The added 1 counts both edge pixels: from 0 to 99 is 100.
    double h = std::round(double{b.y} - a.y + 1);
    // An infinite or undefined size becomes 1, and the upper bound keeps the casts to int at the
    // end within range.
    w = std::clamp(std::isfinite(w) ? w : 1.0, 1.0, 1e9);
    h = std::clamp(std::isfinite(h) ? h : 1.0, 1.0, 1e9);
    if (clampToScreen)
    {
        const geo::SIZE screen = m_view->GetVirtualScreenSize();
        // Areas are compared, not sides: on a 1920 by 1080 screen, 3000 by 500 stays as it is,
        // while 4000 by 1000 is cut to 1920 by 1000.
        if (w * h > static_cast<double>(screen.cx) * screen.cy)
        {
            w = std::min<double>(w, std::max(screen.cx, 1));
            h = std::min<double>(h, std::max(screen.cy, 1));
        }
    }
    else
    {
        w = std::min<double>(w, kMaxPrintSide);
        h = std::min<double>(h, kMaxPrintSide);
    }
    return {static_cast<int>(w), static_cast<int>(h)};
}

void CChartBase::SetPrintArea(const geo::SIZE& size, double latitude, double longitude)
{
    // Negative sides become 0, and the origin stays at 0, which Draw relies on.
    m_printRect = {0, 0, std::max(size.cx, 0), std::max(size.cy, 0)};
    m_printLatitude = latitude;
    m_printLongitude = longitude;
}
} // namespace vcx
