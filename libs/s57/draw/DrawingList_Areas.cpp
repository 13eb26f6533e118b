// Area fills: pixel areas projected once per cell, their label points, and painting the fills.
#include "pmx/FloatSegment.h"
#include "s57/Feature.h"
#include "s57/PresentationLibrary.h"
#include "s57/draw/ChainAhead.h"
#include "s57/draw/DrawContext.h"
#include "s57/draw/DrawingList.h"
#include "vc/GeoPixAdaptors.h"
#include "vc/draw/SpanFill.h"

#include <QPainter>

#include <cmath>
#include <optional>
#include <vector>

namespace s57
{
namespace
{
// Turns a feature's areas into pixel rings, finds a point in them for a label, and stages and
// paints their fills. GetPixelArea projects a set of areas on its first request and keeps the
// result in a map, so colour fills, patterns and label queries on the same areas share one
// CPixelArea. The Add methods append fills that merely point at such an area to m_Current, and
// RenderAreaFills walks a chain of them, so an area has to outlive the painting of its fills.
// UpdatePatternOffsets must come before AddAreaPattern, which takes the phase at staging time.
const CVector_Areas* AreasOf(const CFeature* feature)
{
    if (!feature || feature->GetPrimitive() != ePrimitiveArea)
        return nullptr;
    return &static_cast<const CFeature_Area*>(feature)->GetAreas();
}

struct SPartRecord
{
    // Index of the ring's first point, valid both in the polygons' points and in the POINT copy
    // made for the centroid helper.
    int first = 0;
    int count = 0;
    // Signed by the ring's orientation, so two equal rings of opposite orientation sum to zero.
    double area = 0;
    geo::SPixelF centroid;
};
} // namespace

// Even-odd test: sends a ray down from p and counts the edges it meets; an odd count means inside.
// The ray starts at p itself, so in a square from (0, 0) to (10, 10) the point (5, 10) on the
// lower edge meets one edge and is inside, while (5, 0) meets the upper and the lower edge and is
// outside.
bool IsPointInPixelPolygon(const vc::CPixelPolygons::SPoint* points, int count, const geo::SPixelF& p)
{
    if (!points || count < 1)
        return false;
    const pmx::CFloatSegment ray(p.x, p.y, p.x + 1.0f, CDrawingList::CPixelArea::kUnset);
    int crossings = 0;
    // Starting from the last point makes the first edge the closing one, so rings need not repeat
    // their first point.
    const vc::CPixelPolygons::SPoint* previous = &points[count - 1];
    for (int i = 0; i < count; ++i)
    {
        const vc::CPixelPolygons::SPoint& q = points[i];
        if (ray.Intersect(static_cast<float>(previous->x), static_cast<float>(previous->y), static_cast<float>(q.x),
                          static_cast<float>(q.y), nullptr))
            ++crossings;
        previous = &q;
    }
    return (crossings & 1) != 0;
}

void CDrawingList::CPixelArea::Clear()
{
    polygons.Clear();
    // Both coordinates at kUnset mean "not computed yet"; GetLabelPoint tells this apart from a
    // failed search by y.
    labelPoint = {kUnset, kUnset};
    labelArea = 0;
    // The cached answers hold only for the old rings and label point, so they have to go with
    // them.
    offsetCache.clear();
}

// Succeeds if at least one face yields rings; a face that fails is skipped without losing the
// others.
bool CDrawingList::CPixelArea::Project(const geo::CGeoPix& projection, const CVector_Areas& areas)
{
    Clear();
    // Most areas have one face: it goes straight into the rings, whose storage a pooled area keeps from
    // pass to pass; only further faces go through the scratch rings.
    thread_local vc::CPixelPolygons ring;
    for (const CVector_Area* face : areas.GetAreas())
    {
        if (!face)
            continue;
        vc::CGeoPix_Face_Area adaptor(*face);
        if (polygons.IsEmpty())
        {
            // A failed projection may leave something behind; clearing it also lets the next face
            // take this direct path.
            if (!projection.ProjectChartArea(polygons, adaptor))
                polygons.Clear();
            continue;
        }
        if (!projection.ProjectChartArea(ring, adaptor))
            continue;
        // Points and counts are appended together and in the same order, because a ring's start is
        // found only by summing the counts before it.
        polygons.points.insert(polygons.points.end(), ring.points.begin(), ring.points.end());
        polygons.counts.insert(polygons.counts.end(), ring.counts.begin(), ring.counts.end());
    }
    return !polygons.IsEmpty();
}

// Tries three candidates in turn: the area-weighted centre of all rings, the centroid of the ring
// nearest to that centre, then centroids of parts of that ring. The label members are written only
// on success, which GetLabelPoint relies on to record a failure.
bool CDrawingList::CPixelArea::ComputeLabelPoint(const geo::RECT& clamp)
{
    if (polygons.IsEmpty())
        return false;
    // The centroid helper takes the window's own point type.
    std::vector<geo::POINT> points(polygons.points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] = {polygons.points[i].x, polygons.points[i].y};
    std::vector<SPartRecord> parts;
    parts.reserve(polygons.counts.size());
    double total = 0;
    double sx = 0;
    double sy = 0;
    int first = 0;
    for (const std::int32_t count : polygons.counts)
    {
        SPartRecord part;
        part.first = first;
        part.count = count;
        // The clamp pulls the centroid into the visible part: with a window from 0 to 1000, a
        // rectangle from x = -1000 to 100 gives x = 50, not -450.
        ComputeClampedCentroid(part.centroid, part.area, &points[std::size_t(first)], count, clamp);
        total += part.area;
        sx += static_cast<double>(part.centroid.x) * part.area;
        sy += static_cast<double>(part.centroid.y) * part.area;
        parts.push_back(part);
        first += count;
    }
    // Guards the division below; besides empty rings, rings whose signed areas cancel end here.
    if (total == 0)
        return false;
    const geo::SPixelF c{static_cast<float>(sx / total), static_cast<float>(sy / total)};
    const auto ringOf = [&](const SPartRecord& part) { return &polygons.points[std::size_t(part.first)]; };
    // Rings are tested one at a time, not as a combined shape, so a centre that lies within a
    // hole's ring is still accepted through the outer ring.
    for (const SPartRecord& part : parts)
        if (IsPointInPixelPolygon(ringOf(part), part.count, c))
        {
            labelPoint = c;
            labelArea = static_cast<float>(part.area);
            return true;
        }
    const SPartRecord* nearest = nullptr;
    double best = 1e30;
    for (const SPartRecord& part : parts)
    {
        const double dx = static_cast<double>(part.centroid.x) - c.x;
        const double dy = static_cast<double>(part.centroid.y) - c.y;
        // The strict comparison lets the first ring win a tie: equal triangles with centroids (10,
        // 10) and (310, 10) have their centre at (160, 10), 150 from both, and the first is taken.
        if (dx * dx + dy * dy < best)
        {
            best = dx * dx + dy * dy;
            nearest = &part;
        }
    }
    if (!nearest)
        return false;
    const vc::CPixelPolygons::SPoint* ring = ringOf(*nearest);
    // A triangle is convex, so its centroid needs no test.
    if (nearest->count == 3 || IsPointInPixelPolygon(ring, nearest->count, nearest->centroid))
    {
        labelPoint = nearest->centroid;
        labelArea = static_cast<float>(nearest->area);
        return true;
    }
    // Centroids of ever shorter runs of the ring, until one lies inside it.
    const int n = nearest->count;
    // Neighbouring runs share one point, and s + o stays below n, so no run reads past the ring.
    // With n = 14, o is 8 with s = 0, then 4 with s = 0, 3, 6 and 9; the next value, 2, ends the
    // search. A run of three points is accepted untested.
    for (int o = n / 2 + 1; o >= 3; o /= 2)
        for (int s = 0; s < n - o; s += o - 1)
        {
            geo::SPixelF centroid;
            double area = 0;
            ComputeClampedCentroid(centroid, area, &points[std::size_t(nearest->first + s)], o, clamp);
            if (o == 3 || IsPointInPixelPolygon(ring, n, centroid))
            {
                labelPoint = centroid;
                // The label gets the area of the whole ring, not that of the short run.
                labelArea = static_cast<float>(nearest->area);
                return true;
            }
        }
    return false;
}

// Computes the label point on the first call only, so the clip of later calls has no effect until
// Clear. The point returned is the one without the offset; the result says whether the moved point
// still lies in a ring. Point and area are filled in even when that test fails.
bool CDrawingList::CPixelArea::GetLabelPoint(geo::SPixelF& point, double& area, const geo::SPixelF& offset,
                                             const geo::RECT& clip)
{
    if (labelPoint.x == kUnset)
    {
        if (labelPoint.y != kUnset)
            return false;
        if (!ComputeLabelPoint(clip))
        {
            // x stays kUnset while y becomes 0, which marks the search as failed, so later calls
            // return at once.
            labelPoint.y = 0;
            return false;
        }
    }
    point = labelPoint;
    area = labelArea;
    if (offset.x == 0 && offset.y == 0)
        return true;
    for (const SOffsetTest& test : offsetCache)
        if (test.x == offset.x && test.y == offset.y)
            return test.inside;
    const geo::SPixelF moved{labelPoint.x + offset.x, labelPoint.y + offset.y};
    int first = 0;
    for (const std::int32_t count : polygons.counts)
    {
        if (IsPointInPixelPolygon(&polygons.points[std::size_t(first)], count, moved))
        {
            offsetCache.push_back({offset.x, offset.y, true});
            return true;
        }
        first += count;
    }
    offsetCache.push_back({offset.x, offset.y, false});
    return false;
}

// Returns null if the areas have no pixel rings. The key is the address of the areas, so they must
// stay in place while the map holds them.
CDrawingList::CPixelArea* CDrawingList::GetPixelArea(const CVector_Areas& areas)
{
    CPixelArea*& known = m_PixelAreas[&areas];
    if (known)
        return known->polygons.IsEmpty() ? nullptr : known;
    CPixelArea* area = NewPixelArea();
    m_PassPixelAreas.PushFront(area);
    // This writes through the reference into the map, and does so before projecting, so that the
    // failure paths below leave an entry too.
    known = area;
    // A failure stays in the map, so the cell never projects these areas again. Project clears the
    // area itself.
    if (!m_Projection)
    {
        area->Clear();
        return nullptr;
    }
    if (!area->Project(*m_Projection, areas))
        return nullptr;
    return area;
}

bool CDrawingList::GetAreaLabelPoint(geo::SPixelF& point, double& area, const CFeature* feature,
                                     const geo::SPixelF& offset)
{
    const CVector_Areas* areas = AreasOf(feature);
    if (!areas || !m_Projection)
        return false;
    CPixelArea* pixels = GetPixelArea(*areas);
    if (!pixels)
        return false;
    const geo::SIZE window = m_Projection->GetWindowSize();
    return pixels->GetLabelPoint(point, area, offset, geo::RECT{0, 0, window.cx, window.cy});
}

void CDrawingList::AddAreaColour(const CFeature* feature, int colour, int transparency)
{
    if (!IsViewingGroupShown(static_cast<unsigned>(m_ViewingGroup)) || colour == 20)
        return;
    const CVector_Areas* areas = AreasOf(feature);
    CPixelArea* area = areas ? GetPixelArea(*areas) : nullptr;
    if (area)
        StageColourFill(area, colour, transparency);
}

void CDrawingList::AddAreaPattern(const CFeature* feature, int pattern)
{
    if (!IsViewingGroupShown(static_cast<unsigned>(m_ViewingGroup)))
        return;
    const CVector_Areas* areas = AreasOf(feature);
    CPixelArea* area = areas ? GetPixelArea(*areas) : nullptr;
    if (!area)
        return;
    CPresentationLibrary* const library = GetPresentationLibrary();
    CAreaFillObject* fill = NewAreaFillObject();
    fill->kind = 1;
    // May be null; RenderAreaFills then skips the fill.
    fill->pattern = library ? library->GetAreaPatterns().GetSymbol(pattern) : nullptr;
    fill->patternPhase = GetPatternOffset(pattern);
    fill->patternCentre = m_CentrePixel;
    fill->resolution = m_PassSymbolDpi;
    fill->area = area;
    m_Current.areaFills.PushBack(fill);
}

void CDrawingList::AddRectangleFill(const geo::RECT& rect, int colour, int transparency)
{
    if (!IsViewingGroupShown(static_cast<unsigned>(m_ViewingGroup)) || colour == 20)
        return;
    CPixelArea* area = NewPixelArea();
    area->Clear();
    if (rect.right <= rect.left || rect.bottom <= rect.top)
    {
        // No fill refers to this area, so it can go straight back to the free list instead of the
        // list of the pass.
        m_FreeLists.pixelAreas.PushFront(area);
        return;
    }
    area->polygons.AddRect(rect);
    m_PassPixelAreas.PushFront(area);
    StageColourFill(area, colour, transparency);
}

void CDrawingList::StageColourFill(CPixelArea* area, int colour, int transparency)
{
    CAreaFillObject* fill = NewAreaFillObject();
    fill->kind = 0;
    fill->pattern = nullptr;
    fill->colour = colour;
    fill->transparency = transparency;
    fill->area = area;
    m_Current.areaFills.PushBack(fill);
}

// Rounds halves away from zero, so a phase of (2.5, -2.5) gives (3, -3). An index outside the
// table gives (0, 0).
geo::POINT CDrawingList::GetPatternOffset(int pattern) const
{
    if (pattern < 0 || static_cast<std::size_t>(pattern) >= m_PatternOffsets.size())
        return {0, 0};
    const geo::SPixelF& p = m_PatternOffsets[static_cast<std::size_t>(pattern)];
    return {static_cast<std::int32_t>(std::round(p.x)), static_cast<std::int32_t>(std::round(p.y))};
}

void CDrawingList::UpdatePatternOffsets(const geo::SPixelF& offset, int resolution)
{
    CPresentationLibrary* const library = GetPresentationLibrary();
    // Returning here leaves the previous offsets in force.
    if (!library || resolution <= 0)
        return;
    library->GetAreaPatterns().ComputePatternOrigins(m_PatternOffsets, [&](const CSymbol& pattern, geo::SPixelF& phase) {
        pattern.GetPatternPhase(phase, resolution, offset);
    });
}

void CDrawingList::RenderAreaFills(const SChain<CAreaFillObject>& fills, CDrawContext& dc) const
{
    QPainter& painter = dc.Painter();
    // Colour fills that go to the painter share one saved painter state per run and set the brush only
    // when the colour changes; a pattern sees the painter as the bucket left it, as a fill alone would.
    bool saved = false;
    std::uint32_t brush = 0;
    bool brushSet = false;
    // Ends a run of colour fills. The brush has to count as unset afterwards, since the painter's
    // restore also brings back the old brush.
    const auto restore = [&] {
        if (saved)
            painter.restore();
        saved = false;
        brushSet = false;
    };
    // A plain buffer that only grows: a ring is a handful of points, so a polygon's resizing costs as much as
    // the copy.
    std::vector<QPoint> part;
    // Where the painter's state allows, the rings go straight into the image, with the painter's pixels.
    std::optional<vc::CSpanCanvas> canvas;
    // A fill's rings were written during the pass, long before: the area object, which holds the ring
    // counts, is asked for some fills ahead, and the ring points once it is there.
    const auto area = [](const CAreaFillObject* fill) {
        if (fill->area)
            PrefetchObject(fill->area);
    };
    const auto rings = [](const CAreaFillObject* fill) {
        if (fill->area)
            __builtin_prefetch(fill->area->polygons.points.data());
    };
    WalkChainAhead<8, 4>(fills.head, area, rings, [&](const CAreaFillObject* fill) {
        if (!fill->area || fill->area->polygons.IsEmpty())
            return;
        if (fill->kind != 0)
        {
            if (fill->pattern)
            {
                restore();
                fill->pattern->FillPattern(dc, fill->area->polygons, fill->patternPhase, fill->resolution,
                                           fill->patternCentre);
            }
            return;
        }
        // Built at the first colour fill, so a chain of patterns alone never needs it.
        if (!canvas)
            canvas.emplace(painter, vc::CSpanCanvas::eAliased);
        // Steps 1, 2 and 3 give alpha 192, 128 and 64; any other value is opaque.
        const int alpha = fill->transparency == 1 ? 192 : fill->transparency == 2 ? 128 : fill->transparency == 3 ? 64 : 255;
        const std::uint32_t colour = dc.GetColour(alpha, CDrawContext::PaletteColour(fill->colour));
        const vc::CPixelPolygons& polygons = fill->area->polygons;
        std::size_t first = 0;
        for (const std::int32_t count : polygons.counts)
        {
            if (count > 0 && part.size() < static_cast<std::size_t>(count))
                part.resize(static_cast<std::size_t>(count));
            QPoint* points = part.data();
            for (int i = 0; i < count; ++i)
                points[i] = QPoint(polygons.points[first + std::size_t(i)].x, polygons.points[first + std::size_t(i)].y);
            first += std::size_t(count);
            // Decided ring by ring: a ring the canvas does not take falls through to the painter,
            // and the next one tries the canvas again.
            if (canvas->IsUsable() && canvas->FillPolygon(points, count, colour))
                continue;
            if (!saved)
            {
                painter.save();
                painter.setRenderHint(QPainter::Antialiasing, false);
                painter.setPen(Qt::NoPen);
                saved = true;
            }
            if (!brushSet || colour != brush)
            {
                painter.setBrush(QColor::fromRgba(colour));
                brush = colour;
                brushSet = true;
            }
            painter.drawPolygon(points, count, Qt::OddEvenFill);
        }
    });
    // The chain may end within a run of colour fills, whose saved state must not reach the caller.
    restore();
}
} // namespace s57
