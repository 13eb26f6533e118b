#include "vcx/ChartDrawBuffers.h"

#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <QTransform>

#include <climits>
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

void CChartDrawBuffers::Paint(QPainter& painter, const std::shared_ptr<geo::CGeoPix>& projection,
                              const geo::RECT& client, geo::POINT& scrolled, int dpi, bool layersNeedPrepare,
                              bool redrawPending)
{
    if (!projection || !m_front)
        return;
    bool clipped = false;
    if (m_surroundings->corners.valid && m_front->corners.valid)
    {
        const std::vector<geo::POINT> p = projection->CornerPositionsToPixels(m_front->corners);
        if (p.size() == 4)
        {
            // No pixel is drawn twice: the surroundings go around the front buffer.
            QPolygon quad;
            for (const geo::POINT& point : p)
                quad << QPoint(point.x + client.left, point.y + client.top);
            painter.save();
            clipped = true;
            const QRegion whole = painter.hasClipping()
                                      ? painter.clipRegion()
                                      : QRegion(client.left, client.top, client.right - client.left,
                                                client.bottom - client.top);
            painter.setClipRegion(whole.subtracted(QRegion(quad)));
        }
    }
    if (m_surroundings->corners.valid)
        DrawBuffer(painter, *m_surroundings, *projection, client.left, client.top);
    if (clipped)
        painter.restore();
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

void CChartDrawBuffers::DrawBuffer(QPainter& painter, const SChartDrawBuffer& buffer, const geo::CGeoPix& projection,
                                   int offsetX, int offsetY)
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
    if (p[0].y == p[1].y && p[0].x == p[3].x)
    {
        const qint64 x = qint64{offsetX} + p[0].x, y = qint64{offsetY} + p[0].y;
        if (dx == width && dy == height)
        {
            painter.drawImage(QPoint(static_cast<int>(x), static_cast<int>(y)), image);
        }
        else if (dx > 0 && dy > 0 && dx < kMaxStretch * width && dy < kMaxStretch * height)
        {
            // Far outside the window nothing shows; QRect holds ints only.
            if (x > INT_MAX / 2 || y > INT_MAX / 2 || x + dx < INT_MIN / 2 || y + dy < INT_MIN / 2)
                return;
            painter.drawImage(QRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(dx),
                                    static_cast<int>(dy)),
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
