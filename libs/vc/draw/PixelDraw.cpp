/*
 * Turns flat point arrays into painter geometry: both functions walk the counts, take that many
 * points per part from a running start index, and stop at the first count that does not fit,
 * keeping the parts before it.
 */
#include "vc/draw/PixelDraw.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QPolygonF>

namespace vc
{
void AddToPath(QPainterPath& path, const CPixelPolygons& polygons)
{
    if (polygons.counts.empty())
        return;
    path.setFillRule(Qt::OddEvenFill);
    std::size_t start = 0;
    for (const std::int32_t count : polygons.counts)
    {
        // Comparing with the points left avoids a sum that could overflow. With 5 points and
        // counts 3 and 4, the first ring is added, then 4 > 2 ends the loop.
        if (count < 0 || static_cast<std::size_t>(count) > polygons.points.size() - start)
            break;
        QPolygon ring;
        ring.reserve(count + 1);
        for (std::size_t i = start; i < start + static_cast<std::size_t>(count); ++i)
            ring.append(QPoint(polygons.points[i].x, polygons.points[i].y));
        if (!ring.isEmpty())
        {
            // addPolygon leaves a subpath open, so the first point is repeated to close it.
            ring.append(ring.front());
            path.addPolygon(QPolygonF(ring));
        }
        start += static_cast<std::size_t>(count);
    }
}

void Draw(QPainter& painter, const CPixelPolylines& polylines)
{
    std::size_t start = 0;
    for (const std::int32_t count : polylines.counts)
    {
        if (count < 0 || static_cast<std::size_t>(count) > polylines.points.size() - start)
            break;
        QPolygonF line;
        line.reserve(count);
        for (std::size_t i = start; i < start + static_cast<std::size_t>(count); ++i)
            line.append(QPointF(polylines.points[i].x, polylines.points[i].y));
        if (line.size() >= 2)
            painter.drawPolyline(line);
        start += static_cast<std::size_t>(count);
    }
}
} // namespace vc
