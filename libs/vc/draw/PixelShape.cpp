/*
 * Collects outline rings into parts, each with its own cut-outs, and answers coverage and
 * intersection questions from them. Adding and uniting merge rings into the last part where this
 * keeps the filled area the same, and widen the bounds as they go. Whether a part has cut-outs
 * also selects its fill rule, and the region path and the scan cover path make that choice alike,
 * so they must be changed together.
 */
#include "vc/draw/PixelShape.h"

#include "vc/draw/ScanCover.h"

#include <QPolygon>

#include <algorithm>
#include <limits>

namespace vc
{
namespace
{
constexpr float kEpsilon = std::numeric_limits<float>::epsilon();

bool IsEmpty(const SRectF& r) noexcept
{
    // Zero and negative sizes count as empty too.
    return r.width <= kEpsilon || r.height <= kEpsilon;
}

SRectF BoundsOf(const CPixelPolygons& p) noexcept
{
    const SRect b = p.GetBounds();
    return {static_cast<float>(b.left), static_cast<float>(b.top), static_cast<float>(b.width),
            static_cast<float>(b.height)};
}

// One region of the rings under a fill rule; QRegion unites polygons, so the winding rule is kept by
// building each ring with it and the even-odd rule by xor-ing the rings.
QRegion RegionOf(const CPixelPolygons& p, Qt::FillRule rule)
{
    QRegion region;
    std::size_t first = 0;
    for (const std::int32_t count : p.counts)
    {
        QPolygon ring;
        ring.reserve(count);
        // The counts must add up to no more than the points held; they are used as indexes here
        // without a check.
        for (std::int32_t k = 0; k < count; ++k)
            ring.append(QPoint(p.points[first + static_cast<std::size_t>(k)].x,
                               p.points[first + static_cast<std::size_t>(k)].y));
        first += static_cast<std::size_t>(count);
        const QRegion one(ring, rule);
        // Each ring is a region of its own, so under the winding rule direction does not matter:
        // two equal rings stay filled even if they run opposite ways. Under even-odd they cancel
        // to nothing.
        region = rule == Qt::WindingFill ? region.united(one) : region.xored(one);
    }
    return region;
}

void Append(CPixelPolygons& to, const CPixelPolygons& from)
{
    to.points.insert(to.points.end(), from.points.begin(), from.points.end());
    to.counts.insert(to.counts.end(), from.counts.begin(), from.counts.end());
}
} // namespace

CPixelShape::CPixelShape(const CPixelPolygons& outline, const CPixelPolygons& cutOuts)
{
    // Without an outline there is nothing to cut from, so the cut-outs are dropped as well.
    if (outline.IsEmpty())
        return;
    m_parts.push_back({outline, cutOuts});
    // Cut-outs only take area away, so the outline alone gives the bounds.
    m_bounds = BoundsOf(outline);
}

void CPixelShape::UniteBounds(const SRectF& b) noexcept
{
    // Bounds without area are replaced, so that their position does not stretch the result.
    // Otherwise {0, 0, 10, 10} and {20, 5, 10, 10} give {0, 0, 30, 15}.
    if (IsEmpty(m_bounds))
    {
        m_bounds = b;
        return;
    }
    const float left = std::min(m_bounds.left, b.left);
    const float top = std::min(m_bounds.top, b.top);
    const float right = std::max(m_bounds.left + m_bounds.width, b.left + b.width);
    const float bottom = std::max(m_bounds.top + m_bounds.height, b.top + b.height);
    m_bounds = {left, top, right - left, bottom - top};
}

void CPixelShape::AddPolygons(const CPixelPolygons& polygons)
{
    if (polygons.IsEmpty())
        return;
    // Rings joined to a part with cut-outs would be cut by them and filled even-odd, so they start
    // a new part.
    if (m_parts.empty() || !m_parts.back().cutOuts.IsEmpty())
        m_parts.push_back({polygons, {}});
    else
        Append(m_parts.back().outline, polygons);
    UniteBounds(BoundsOf(polygons));
}

void CPixelShape::Unite(const CPixelShape& other)
{
    if (other.m_parts.empty())
        return;
    // Only a single part without cut-outs can be merged into the last one; in other cases the
    // parts are appended whole, each keeping its cut-outs to itself.
    if (m_parts.empty() || !m_parts.back().cutOuts.IsEmpty() || other.m_parts.size() > 1 ||
        !other.m_parts.back().cutOuts.IsEmpty())
        m_parts.insert(m_parts.end(), other.m_parts.begin(), other.m_parts.end());
    else
        Append(m_parts.back().outline, other.m_parts.back().outline);
    UniteBounds(other.m_bounds);
}

void CPixelShape::AddToRegion(QRegion& region) const
{
    for (const SPart& part : m_parts)
    {
        // Overlapping outline rings stay solid in a part without cut-outs, but their overlap
        // becomes a hole in a part with them.
        if (part.cutOuts.IsEmpty())
            region = region.united(RegionOf(part.outline, Qt::WindingFill));
        else
            region = region.united(
                RegionOf(part.outline, Qt::OddEvenFill).subtracted(RegionOf(part.cutOuts, Qt::OddEvenFill)));
    }
}

bool CPixelShape::IsRectCovered(const geo::RECT& r) const
{
    // This comes before the test for an empty rectangle, so a shape without parts covers nothing,
    // not even that.
    if (m_parts.empty())
        return false;
    // Nothing of an empty rectangle is left uncovered.
    if (r.right <= r.left || r.bottom <= r.top)
        return true;
    CScanCover cover(r);
    for (const SPart& part : m_parts)
    {
        if (part.cutOuts.IsEmpty())
            cover.AddWindingRings(part.outline);
        else
            cover.AddEvenOddPart(part.outline, part.cutOuts);
    }
    return cover.IsCovered();
}

std::shared_ptr<QRegion> CPixelShape::Intersect(const CPixelShape& other) const
{
    // Shapes that have parts but do not overlap give a pointer to an empty region, so callers must
    // tell that from the null pointer returned here.
    if (m_parts.empty() || other.m_parts.empty())
        return {};
    auto a = std::make_shared<QRegion>();
    AddToRegion(*a);
    QRegion b;
    other.AddToRegion(b);
    *a = a->intersected(b);
    return a;
}
} // namespace vc
