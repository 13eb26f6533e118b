/*
 * Turns a polygon into a box and a list of edges, then answers point tests by counting crossings.
 * Assign has to come first and return true, SetRow then computes and sorts the crossings of one
 * line, and Contains only searches them, so many points on a row share that work. After a false
 * from Assign the members may be half filled and the caller has to ask the path itself.
 */
#include "s57/draw/OddEvenRows.h"

#include "vc/PixelAreaBuilder.h"

#include <QPainterPath>

#include <algorithm>

namespace s57
{
bool COddEvenRows::Assign(const QPainterPath& path)
{
    m_edges.clear();
    m_crossings.clear();
    if (path.fillRule() != Qt::OddEvenFill)
        return false;
    m_empty = path.isEmpty();
    const QRectF bounds = path.controlPointRect();
    m_left = bounds.left();
    m_top = bounds.top();
    m_right = bounds.right();
    m_bottom = bounds.bottom();
    // A rectangle of no width or height contains no point.
    m_empty |= m_left == m_right || m_top == m_bottom;
    const auto add = [this](QPointF a, QPointF b)
    {
        if (qFuzzyCompare(a.y(), b.y()))
            return;
        // Edges run towards larger y, which the half-open test in SetRow relies on.
        if (b.y() < a.y())
            std::swap(a, b);
        m_edges.push_back({a.x(), a.y(), b.x(), b.y()});
    };
    QPointF start, last;
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i)
    {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo())
        {
            // Every subpath is closed, also where it was not closed explicitly.
            if (i > 0)
                add(last, start);
            start = last = e;
        }
        else if (e.isLineTo())
        {
            add(last, e);
            last = e;
        }
        else
            return false;
    }
    if (count > 0)
        add(last, start);
    return true;
}

bool COddEvenRows::Assign(const vc::CPixelPolygons& rings)
{
    m_edges.clear();
    m_crossings.clear();
    m_empty = true;
    std::size_t first = 0;
    for (const std::int32_t count : rings.counts)
    {
        // The sum is checked before the ring's pointer is formed, so no read passes the end of the
        // points.
        if (count < 0 || first + std::size_t(count) > rings.points.size())
            break;
        if (count == 1)
            return false;
        const vc::CPixelPolygons::SPoint* ring = rings.points.data() + first;
        first += std::size_t(count);
        for (std::int32_t i = 0; i < count; ++i)
        {
            const vc::CPixelPolygons::SPoint& a = ring[i];
            const auto x = static_cast<double>(a.x);
            const auto y = static_cast<double>(a.y);
            if (m_empty)
            {
                m_left = m_right = x;
                m_top = m_bottom = y;
                m_empty = false;
            }
            m_left = std::min(m_left, x);
            m_right = std::max(m_right, x);
            m_top = std::min(m_top, y);
            m_bottom = std::max(m_bottom, y);
            // Whole coordinates that differ are never fuzzily the same, so the path's test is plain here.
            const vc::CPixelPolygons::SPoint& b = ring[i + 1 == count ? 0 : i + 1];
            if (a.y == b.y)
                continue;
            if (a.y < b.y)
                m_edges.push_back({x, y, static_cast<double>(b.x), static_cast<double>(b.y)});
            else
                m_edges.push_back({static_cast<double>(b.x), static_cast<double>(b.y), x, y});
        }
    }
    if (m_empty)
        m_left = m_top = m_right = m_bottom = 0;
    m_empty |= m_left == m_right || m_top == m_bottom;
    return true;
}

void COddEvenRows::SetRow(double y)
{
    m_y = y;
    m_crossings.clear();
    if (m_empty || y < m_top || y > m_bottom)
        return;
    // The upper end is excluded, so a vertex where one edge ends and the next goes on counts once.
    // At a peak such as (4,4) between (0,0) and (8,0), row 4 meets neither edge.
    for (const SEdge& e : m_edges)
        if (y >= e.y0 && y < e.y1)
            // Written as the painter path's own test computes it, so a point on an edge answers alike.
            m_crossings.push_back(e.x0 + ((e.x1 - e.x0) / (e.y1 - e.y0)) * (y - e.y0));
    std::sort(m_crossings.begin(), m_crossings.end());
}

bool COddEvenRows::Contains(double x) const
{
    if (m_empty || x < m_left || x > m_right || m_y < m_top || m_y > m_bottom)
        return false;
    // Counts the crossings at or left of x. With crossings 0 and 10, x = 0 gives 1 and is inside,
    // while x = 10 gives 2 and is outside.
    const auto crossed = std::upper_bound(m_crossings.begin(), m_crossings.end(), x) - m_crossings.begin();
    return crossed % 2 != 0;
}
} // namespace s57
