#pragma once
#include "s57/draw/OddEvenRows.h"
#include "vc/PixelAreaBuilder.h"

#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>

#include <algorithm>
#include <cstdint>

namespace s57
{
// The area a pattern fills: a painter path, or rings of whole points whose odd-even path is built only
// once a symbol is to be clipped to it, as the box and the rows of corners come from the rings alone.
class CPatternArea
{
public:
    explicit CPatternArea(const QPainterPath& path) : m_given(&path) {}
    explicit CPatternArea(const vc::CPixelPolygons& rings) : m_rings(&rings) {}

    // The path's bounding rectangle: for lines alone the box of its points.
    QRectF Bounds() const
    {
        if (m_given)
            return m_given->boundingRect();
        bool any = false;
        std::int32_t left = 0, top = 0, right = 0, bottom = 0;
        ForEachRing([&](const vc::CPixelPolygons::SPoint* ring, std::int32_t count) {
            for (std::int32_t i = 0; i < count; ++i)
            {
                const vc::CPixelPolygons::SPoint& p = ring[i];
                if (!any)
                {
                    left = right = p.x;
                    top = bottom = p.y;
                    any = true;
                }
                left = std::min(left, p.x);
                right = std::max(right, p.x);
                top = std::min(top, p.y);
                bottom = std::max(bottom, p.y);
            }
        });
        // A ring of one point may leave the path without it: the path itself answers then.
        if (m_single)
            return Path().boundingRect();
        return any ? QRectF(QPointF(left, top), QPointF(right, bottom)) : QRectF();
    }
    bool AssignRows(COddEvenRows& rows) const
    {
        if (m_rings && rows.Assign(*m_rings))
            return true;
        return rows.Assign(Path());
    }
    const QPainterPath& Path() const
    {
        if (m_given)
            return *m_given;
        if (!m_built)
        {
            m_path.setFillRule(Qt::OddEvenFill);
            ForEachRing([&](const vc::CPixelPolygons::SPoint* ring, std::int32_t count) {
                QPolygonF polygon(count);
                for (std::int32_t i = 0; i < count; ++i)
                    polygon[i] = QPointF(ring[i].x, ring[i].y);
                m_path.addPolygon(polygon);
                m_path.closeSubpath();
            });
            m_built = true;
        }
        return m_path;
    }

private:
    // The rings that make up the path: those before a part count that does not fit.
    template <class Visit>
    void ForEachRing(Visit&& visit) const
    {
        std::size_t first = 0;
        m_single = false;
        for (const std::int32_t count : m_rings->counts)
        {
            if (count < 0 || first + std::size_t(count) > m_rings->points.size())
                break;
            m_single |= count == 1;
            visit(m_rings->points.data() + first, count);
            first += std::size_t(count);
        }
    }

    const QPainterPath* m_given = nullptr;
    const vc::CPixelPolygons* m_rings = nullptr;
    mutable QPainterPath m_path;
    mutable bool m_built = false;
    mutable bool m_single = false;
};
} // namespace s57
