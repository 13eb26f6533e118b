#include "vcx/ChartDrawBuffers.h"

#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <limits>
#include <cmath>
#include <utility>

namespace vcx
{
CChartDrawBuffers::~CChartDrawBuffers()
{
    m_runner.reset();
    m_back.reset();
    m_surroundings.reset();
    m_front.reset();
}

void CChartDrawBuffers::Create(std::size_t maxBytes, IDrawMessageTarget* view, unsigned message,
                               const std::vector<vc::CDrawingLayer*>& layers)
{
    // The old runner's thread must stop before the buffers it may be drawing into go.
    m_runner.reset();
    m_front = std::make_shared<SChartDrawBuffer>(maxBytes);
    m_surroundings = std::make_shared<SChartDrawBuffer>(maxBytes);
    m_back = std::make_shared<SChartDrawBuffer>(maxBytes);
    m_runner = std::make_shared<CChartDrawRunner>(view, message, &layers);
}

namespace
{
// The x-interval [left, right) of the convex quadrilateral on row y; empty when the row misses it.
std::pair<double, double> RowSpan(const std::vector<geo::POINT>& quad, double y)
{
    double left = std::numeric_limits<double>::infinity(), right = -left;
    for (std::size_t i = 0; i < quad.size(); ++i)
    {
        const geo::POINT& a = quad[i];
        const geo::POINT& b = quad[(i + 1) % quad.size()];
        if ((y < a.y && y < b.y) || (y > a.y && y > b.y))
            continue;
        const double x = a.y == b.y ? a.x : a.x + (b.x - a.x) * (y - a.y) / double(b.y - a.y);
        const double x2 = a.y == b.y ? b.x : x;
        left = std::min({left, x, x2});
        right = std::max({right, x, x2});
    }
    return {left, right};
}

// Whether the point lies inside or on the convex quadrilateral (either orientation).
bool InQuad(const std::vector<geo::POINT>& quad, double x, double y)
{
    int sign = 0;
    for (std::size_t i = 0; i < quad.size(); ++i)
    {
        const geo::POINT& a = quad[i];
        const geo::POINT& b = quad[(i + 1) % quad.size()];
        const double cross = double(b.x - a.x) * (y - a.y) - double(b.y - a.y) * (x - a.x);
        const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
        if (s != 0 && sign != 0 && s != sign)
            return false;
        if (s != 0)
            sign = s;
    }
    return true;
}
} // namespace

bool CChartDrawBuffers::CoversClient(const geo::CGeoPix& projection, const geo::RECT& client) const
{
    const int width = client.right - client.left, height = client.bottom - client.top;
    for (const auto* buffer : {m_surroundings.get(), m_front.get()})
    {
        if (!buffer || !buffer->corners.valid || !buffer->bitmap.IsSection())
            continue;
        const std::vector<geo::POINT> p = projection.CornerPositionsToPixels(buffer->corners);
        if (p.size() == 4 && InQuad(p, 0, 0) && InQuad(p, width, 0) && InQuad(p, width, height) &&
            InQuad(p, 0, height))
            return true;
    }
    return false;
}

void CChartDrawBuffers::DrawSurroundings(QPainter& painter, const std::shared_ptr<geo::CGeoPix>& projection,
                                         const geo::RECT& client)
{
    const std::vector<geo::POINT> p = m_front->corners.valid
                                          ? projection->CornerPositionsToPixels(m_front->corners)
                                          : std::vector<geo::POINT>();
    if (p.size() != 4)
    {
        DrawBuffer(painter, *m_surroundings, *projection, client.left, client.top);
        return;
    }
    // No pixel is drawn twice: the surroundings go around the front buffer.
    if (p[0].y == p[1].y && p[0].x == p[3].x)
    {
        QPolygon quad;
        for (const geo::POINT& point : p)
            quad << QPoint(point.x + client.left, point.y + client.top);
        painter.save();
        const QRegion whole =
            painter.hasClipping()
                ? painter.clipRegion()
                : QRegion(client.left, client.top, client.right - client.left, client.bottom - client.top);
        painter.setClipRegion(whole.subtracted(QRegion(quad)));
        DrawBuffer(painter, *m_surroundings, *projection, client.left, client.top);
        painter.restore();
        return;
    }
    // Turned: a clip around the turned quadrilateral would be one rectangle per row and cost the
    // rotated copy its fast path. In bands instead, each clipped to one rectangle left and one right of
    // what the front buffer covers on every row of the band; only a sliver along its edges is drawn twice.
    const int height = client.bottom - client.top;
    const int band = std::max(kSurroundingsBandRows, (height + 15) / 16);
    for (int top = 0; top < height; top += band)
    {
        const int bottom = std::min(top + band, height);
        const auto [l0, r0] = RowSpan(p, top);
        const auto [l1, r1] = RowSpan(p, bottom - 1);
        const double innerLeft = std::max(l0, l1), innerRight = std::min(r0, r1);
        const int width = client.right - client.left;
        QRect pieces[2];
        if (!(innerLeft < innerRight))
            pieces[0] = QRect(0, top, width, bottom - top);
        else
        {
            // One pixel into the front buffer's edge, which its rotated copy may leave uncovered.
            const int left = static_cast<int>(std::clamp(std::ceil(innerLeft) + 1, 0.0, double(width)));
            const int right = static_cast<int>(std::clamp(std::floor(innerRight) - 1, 0.0, double(width)));
            pieces[0] = QRect(0, top, left, bottom - top);
            pieces[1] = QRect(right, top, width - right, bottom - top);
        }
        for (const QRect& piece : pieces)
        {
            if (piece.isEmpty())
                continue;
            painter.save();
            painter.setClipRect(piece.translated(client.left, client.top), Qt::IntersectClip);
            DrawBuffer(painter, *m_surroundings, *projection, client.left, client.top);
            painter.restore();
        }
    }
}

void CChartDrawBuffers::Paint(QPainter& painter, const std::shared_ptr<geo::CGeoPix>& projection,
                              const geo::RECT& client, geo::POINT& scrolled, int dpi, bool layersNeedPrepare,
                              bool redrawPending)
{
    if (!projection || !m_front)
        return;
    if (m_surroundings->corners.valid)
        DrawSurroundings(painter, projection, client);
    DrawBuffer(painter, *m_front, *projection, client.left, client.top);

    if (!m_runner || !m_runner->IsIdle())
        return;
    bool full;
    if (layersNeedPrepare)
        full = !redrawPending;
    else if (m_front->time > m_surroundings->time)
        full = false;
    else
        return;
    m_back->full = full;
    m_runner->Start(m_back, *projection, client, scrolled, dpi);
    if (!m_runner->IsIdle())
        scrolled = {0, 0};
}

void CChartDrawBuffers::DrawBuffer(QPainter& painter, const SChartDrawBuffer& buffer,
                                   const geo::CGeoPix& projection, int offsetX, int offsetY)
{
    if (!buffer.corners.valid || !buffer.bitmap.IsSection())
        return;
    const std::vector<geo::POINT> p = projection.CornerPositionsToPixels(buffer.corners);
    if (p.size() != 4)
        return;
    const QImage& image = buffer.bitmap.GetImage();
    const qint64 width = image.width(), height = image.height();
    if (width <= 0 || height <= 0)
        return;
    const qint64 dx = qint64{p[1].x} - p[0].x, dy = qint64{p[3].y} - p[0].y;
    // Upright (not turned over by half a turn): copied or stretched.
    if (p[0].y == p[1].y && p[0].x == p[3].x && dx > 0 && dy > 0)
    {
        const qint64 x = qint64{offsetX} + p[0].x, y = qint64{offsetY} + p[0].y;
        if (dx == width && dy == height)
        {
            painter.drawImage(QPoint(static_cast<int>(x), static_cast<int>(y)), image);
        }
        else if (dx < kMaxStretch * width && dy < kMaxStretch * height)
        {
            // Far outside the window nothing shows; QRect holds ints only.
            if (x > INT_MAX / 2 || y > INT_MAX / 2 || x + dx < INT_MIN / 2 || y + dy < INT_MIN / 2)
                return;
            painter.drawImage(
                QRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(dx), static_cast<int>(dy)),
                image);
        }
        return;
    }
    // Rotated or sheared: the affine map that takes the bitmap's top-left, top-right and bottom-left
    // corners to p0, p1 and p3.
    const double ox = static_cast<double>(offsetX) + p[0].x, oy = static_cast<double>(offsetY) + p[0].y;
    const QTransform map(double(p[1].x - p[0].x) / width, double(p[1].y - p[0].y) / width,
                         double(p[3].x - p[0].x) / height, double(p[3].y - p[0].y) / height, ox, oy);
    // The same stretch limit as for scaled copies, measured along the mapped sides.
    const double sx = std::hypot(map.m11(), map.m12()), sy = std::hypot(map.m21(), map.m22());
    if (!(sx > 0 && sy > 0 && sx < kMaxStretch && sy < kMaxStretch))
        return;
    painter.save();
    painter.setTransform(map, true);
    painter.drawImage(QPoint(0, 0), image);
    painter.restore();
}

std::shared_ptr<env::CInformationAboutException> CChartDrawBuffers::GetFailure() const
{
    return m_runner ? m_runner->GetFailure() : nullptr;
}

void CChartDrawBuffers::TakeResult()
{
    if (!m_runner)
        return;
    std::shared_ptr<SChartDrawBuffer> result = m_runner->TakeResult();
    if (!result)
        return;
    std::shared_ptr<SChartDrawBuffer>& place = result->full ? m_front : m_surroundings;
    m_back = std::exchange(place, std::move(result));
}

void CChartDrawBuffers::DrawNow(QPainter& painter, const std::shared_ptr<geo::CGeoPix>& projection,
                                const geo::RECT& client, const geo::RECT& print, geo::POINT scrolled, int dpi)
{
    if (m_runner && projection)
        m_runner->DrawNow(painter, *projection, client, print, scrolled, dpi);
}

void CChartDrawBuffers::ReleaseRunner()
{
    m_runner.reset();
}
} // namespace vcx
