// The coverage state of a pass: where the cells drawn so far cover the view and at which compilation
// scale, the test that stops smaller-scale cells once the view is covered, the overlap and data-coverage
// tints, and the overscale hatch.
#include "s57/Feature.h"
#include "s57/PresentationLibrary.h"
#include "s57/Symbol.h"
#include "s57/SymbolLookup.h"
#include "s57/VectorAreas.h"
#include "s57/draw/DrawContext.h"
#include "s57/draw/DrawingList.h"
#include "vc/GeoPixAdaptors.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace s57
{
namespace
{
// Gathers the pixel areas that drawn cells cover, answers whether the view is full, and paints
// what follows from it. AddScaleCoverage collects a cell's rings, FlushCell files them in scaleMap
// under group number and scale, and TestCoverage reads that map, so a cell has to be flushed
// before the test that should count it. The first full test also splits the map into wellShown and
// overscale, from which DrawOverscalePattern builds its clip. Overlap regions and data coverage
// bypass the map and go to RenderCoverageFills. The map outlives a test, so earlier cells keep
// counting towards later ones.
constexpr int kM_COVR = 302;
constexpr std::uint32_t kCATCOV = 18;
constexpr int kDNGHL = 41;
constexpr int kCHYLW = 30;
// Indexes both the library's area patterns and m_PatternOffsets, so the two must keep the same
// numbering.
constexpr int kOverscalePattern = 17; // OVERSC01
// Gates the split in TestCoverage, not the drawing: with the group hidden both shapes stay empty
// and DrawOverscalePattern returns at once.
constexpr unsigned kOverscaleGroup = 21030;

// The faces of the areas, one after another, as pixel rings.
vc::CPixelPolygons ProjectFaces(const geo::CGeoPix& projection, const CVector_Areas& areas)
{
    vc::CPixelPolygons all;
    vc::CPixelPolygons ring;
    for (const CVector_Area* face : areas.GetAreas())
    {
        if (!face)
            continue;
        ring.Clear();
        vc::CGeoPix_Face_Area adaptor(*face);
        if (!projection.ProjectChartArea(ring, adaptor))
            continue;
        // Points and counts grow together, because a ring is found only by adding up the counts
        // before it; appending one without the other would shift the rings that follow.
        all.points.insert(all.points.end(), ring.points.begin(), ring.points.end());
        all.counts.insert(all.counts.end(), ring.counts.begin(), ring.counts.end());
    }
    return all;
}

void Append(vc::CPixelPolygons& to, const vc::CPixelPolygons& from)
{
    to.points.insert(to.points.end(), from.points.begin(), from.points.end());
    to.counts.insert(to.counts.end(), from.counts.begin(), from.counts.end());
}

bool UsageRegistryFlag(std::uint16_t usage)
{
    // The low byte is the usage and the high byte the product: 0x0105 is looked up as usage 5 of
    // product 1.
    return SUsage(static_cast<std::uint8_t>(usage & 0xFF), static_cast<std::uint8_t>(usage >> 8))
        .GetRegistryFlag();
}

bool IsEmptyBound(const vc::SRectF& r) noexcept
{
    constexpr float kEpsilon = 1.1920929e-7f;
    return r.width <= kEpsilon || r.height <= kEpsilon;
}
} // namespace

bool IsRegionNegligible(std::shared_ptr<QRegion> region)
{
    if (!region)
        return true;
    // Each rectangle of the region is measured alone, not the total area: two separate strips of
    // 50 by 2 pixels are negligible, a single 3 by 3 square is not.
    for (const QRect& r : *region)
        if (r.width() >= 3 && r.height() >= 3)
            return false;
    return true;
}

void CDrawingList::CCoverageState::Reset()
{
    *this = CCoverageState();
}

void CDrawingList::CCoverageState::FlushCell()
{
    // Scale 0 means that no coverage was given since the last flush. The group number is read
    // here, so flushing after TestCoverage has moved it would file the cell under the wrong group.
    // The rings are cleared in either case, so none leak into the next cell.
    if (coverageScale != 0)
    {
        const vc::CPixelShape shape(coverageOutlines, scaleOutlines);
        scaleMap[{groupNumber, static_cast<std::uint32_t>(coverageScale)}].Unite(shape);
    }
    coverageScale = 0;
    coverageOutlines.Clear();
    scaleOutlines.Clear();
}

void CDrawingList::CCoverageState::AddCellKey(const SCellDirectoryEntry* entry)
{
    // A null entry resets the band but leaves the keys readable; the next entry of product 1 finds
    // band 0 and clears them.
    if (!entry)
    {
        usageBand = 0;
        return;
    }
    if ((entry->usage >> 8) != 1)
        return;
    const auto band = static_cast<std::uint8_t>(entry->usage & 0xFF);
    if (usageBand == 0)
        cellKeys.clear();
    if (usageBand != band)
    {
        cellKeys.clear();
        usageBand = band;
    }
    if (entry->overlayFree == 0)
        cellKeys.push_back(entry->key);
}

std::vector<const CFeature*> CDrawingList::GetWaitingOverlayFeatures() const
{
    // A copy, so the caller's list stays whole when a covering test clears the waiting features.
    return m_Coverage.waitingOverlays;
}

void CDrawingList::SetOverlayReplay(bool replaying, std::uint8_t /*band*/)
{
    m_Coverage.replaying = replaying;
}

void CDrawingList::FlushCoverageCell()
{
    m_Coverage.FlushCell();
}

void CDrawingList::AddScaleCoverage(const CVector_Areas& areas, std::uint32_t scale, bool coverage)
{
    if ((m_Cell && !UsageRegistryFlag(m_Cell->usage)) || !m_Projection)
        return;
    CCoverageState& c = m_Coverage;
    // One scale is held per flush: a second call replaces it for the rings already gathered. It is
    // set before projecting, so a coverage whose faces all fail to project still leaves an entry
    // in scaleMap.
    if (coverage)
        c.coverageScale = static_cast<int>(scale);
    for (const CVector_Area* face : areas.GetAreas())
    {
        if (!face)
            continue;
        vc::CPixelPolygons ring;
        vc::CGeoPix_Face_Area adaptor(*face);
        if (!m_Projection->ProjectChartArea(ring, adaptor) || ring.IsEmpty())
            continue;
        if (coverage)
        {
            Append(c.coverageOutlines, ring);
            // Takes effect at once, without waiting for the flush. A cell's overlaps must
            // therefore be looked for before its own coverage is added, or it would overlap
            // itself.
            c.covered.AddPolygons(ring);
        }
        else
        {
            // Areas with a scale of their own go straight into the map under that scale; the copy
            // of the rings waits for FlushCell to build the cell's shape.
            c.scaleMap[{c.groupNumber, scale}].AddPolygons(ring);
            Append(c.scaleOutlines, ring);
        }
    }
}

void CDrawingList::AddTextClipArea(const CVector_Areas& areas)
{
    if (m_Projection)
        Append(m_TextClipRings, ProjectFaces(*m_Projection, areas));
}

void CDrawingList::AddDataCoverageArea(const CVector_Areas& areas)
{
    if ((m_Cell && !UsageRegistryFlag(m_Cell->usage)) || !m_Projection || !m_Settings ||
        !m_Settings->dataCoverage)
        return;
    for (const CVector_Area* face : areas.GetAreas())
    {
        if (!face)
            continue;
        vc::CPixelPolygons ring;
        vc::CGeoPix_Face_Area adaptor(*face);
        if (m_Projection->ProjectChartArea(ring, adaptor) && !ring.IsEmpty())
            m_Coverage.dataCoverage.AddPolygons(ring);
    }
}

bool CDrawingList::AddCoverageOverlaps(std::span<const CFeature* const> features)
{
    bool kept = false;
    // No early exit, since each qualifying feature must store its own region. AddCoverageOverlap
    // stands last in the condition because it has that side effect.
    for (const CFeature* feature : features)
    {
        int category = 0;
        if (feature && feature->GetObjectClass() == kM_COVR &&
            feature->GetAttributes().GetInt(category, kCATCOV) && category == 1 &&
            feature->GetPrimitive() == ePrimitiveArea && AddCoverageOverlap(feature))
        {
            m_Coverage.overlap = true;
            kept = true;
        }
    }
    return kept;
}

bool CDrawingList::AddCoverageOverlap(const CFeature* feature)
{
    if (!feature || feature->GetPrimitive() != ePrimitiveArea || !m_Projection)
        return false;
    const vc::CPixelPolygons rings =
        ProjectFaces(*m_Projection, static_cast<const CFeature_Area*>(feature)->GetAreas());
    vc::CPixelShape shape;
    if (!rings.IsEmpty())
        shape.AddPolygons(rings);
    // Compared with the cells added since the last test. With cover up to x = 300, an area
    // starting at 298 shares a two-pixel strip and is dropped, one starting at 290 is kept.
    std::shared_ptr<QRegion> region = m_Coverage.covered.Intersect(shape);
    if (!region || IsRegionNegligible(region))
        return false;
    m_Coverage.overlapRegions.push_back(std::move(region));
    return true;
}

bool CDrawingList::TestCoverage(bool test, bool drewSomething, std::uint16_t usage, const geo::RECT& view)
{
    CCoverageState& c = m_Coverage;
    if (!test)
    {
        // Without a test the following cells merely open the next group, so group numbers tell the
        // drawing order between two tests.
        ++c.groupNumber;
        return false;
    }
    if (!drewSomething || !UsageRegistryFlag(usage))
    {
        c.ClearCoverageAreas();
        c.groupNumber = 0;
        return false;
    }
    bool covered = false;
    std::uint32_t s = 1;
    {
        vc::CPixelShape united;
        // The walk stops at the entry that completes the view, so s is the largest scale needed up
        // to there and later entries do not raise it.
        for (const auto& [key, shape] : c.scaleMap)
        {
            s = std::max(s, key.second);
            united.Unite(shape);
            if (united.IsRectCovered(view))
            {
                covered = true;
                break;
            }
        }
    }
    // Runs once: an empty map or an early return above leaves it pending for the next test. It
    // does not depend on the view being covered.
    if (c.firstTestPending && !c.scaleMap.empty())
    {
        c.firstTestPending = false;
        c.largestScale = std::max(c.largestScale, s);
        const int product = m_Cell ? m_Cell->usage >> 8 : 1;
        if ((product == 1 || product == 10 || product == 20 || product == 200) &&
            IsViewingGroupShown(kOverscaleGroup))
        {
            // Unsigned, as the display scale is compared everywhere.
            const std::uint64_t twice = 2ull * static_cast<std::uint32_t>(m_DisplayScale);
            std::int32_t t = 0;
            // At display scale 50 000 twice is 100 000: a 99 999 cell is well shown, a 100 000
            // cell is not. t ends as the last group holding a well-shown cell.
            for (const auto& [key, shape] : c.scaleMap)
                if (key.second < twice)
                {
                    c.wellShown.Unite(shape);
                    t = std::max(t, key.first);
                }
            const bool later = m_Settings && m_Settings->laterGroups;
            // With laterGroups set, only groups before t count as overscaled. If t is 1, an
            // overscaled cell of group 0 is taken and one of group 2 is left out.
            for (const auto& [key, shape] : c.scaleMap)
                if (key.second >= twice && (!later || key.first < t))
                    c.overscale.Unite(shape);
            // A single entry does not set this, so one overscaled cell alone gets no hatch.
            c.noWellShownArea = c.wellShown.GetParts().empty() && c.scaleMap.size() > 1;
        }
    }
    if (covered)
        c.waitingOverlays.clear();
    c.ClearCoverageAreas();
    c.groupNumber = 0;
    return covered;
}

std::uint32_t CDrawingList::GetOverscaleScale() const noexcept
{
    const auto display = static_cast<std::uint32_t>(m_DisplayScale);
    return display < m_Coverage.largestScale ? m_Coverage.largestScale : 0;
}

void CDrawingList::DrawOverscalePattern(CDrawContext& dc)
{
    const CCoverageState& c = m_Coverage;
    if (c.wellShown.GetParts().empty() && !c.noWellShownArea)
        return;
    CPresentationLibrary* const library = GetPresentationLibrary();
    const CSymbol* pattern =
        library ? GetPatternSymbol(library->GetAreaPatterns(), kOverscalePattern) : nullptr;
    QPainter& painter = dc.Painter();
    painter.save();
    QRegion wellShown;
    c.wellShown.AddToRegion(wellShown);
    QRegion overscaled;
    c.overscale.AddToRegion(overscaled);
    // Where both kinds overlap the overscaled one wins, so those pixels leave the well-shown
    // region and are hatched.
    wellShown -= overscaled;
    QRegion all;
    vc::SRectF extent;
    bool hasExtent = false;
    for (const auto& [key, shape] : c.scaleMap)
    {
        shape.AddToRegion(all);
        const vc::SRectF& b = shape.GetBounds();
        if (IsEmptyBound(b))
            continue;
        if (!hasExtent)
        {
            extent = b;
            hasExtent = true;
            continue;
        }
        const float left = std::min(extent.left, b.left), top = std::min(extent.top, b.top);
        const float right = std::max(extent.left + extent.width, b.left + b.width);
        const float bottom = std::max(extent.top + extent.height, b.top + b.height);
        extent = {left, top, right - left, bottom - top};
    }
    // The current clip minus the well-shown areas, then only where some cell lies.
    const QRegion base = painter.hasClipping()
                             ? painter.clipRegion()
                             : QRegion(painter.viewport().isValid() ? painter.viewport() : QRect());
    // setClipRegion replaces the clip, so the old one has to be worked into the new. The pattern
    // below fills the whole extent rectangle, and only this clip keeps it off gaps between cells.
    painter.setClipRegion(base.subtracted(wellShown).intersected(all));
    if (pattern && hasExtent)
    {
        const geo::RECT r = ToPixelRect(extent);
        const geo::POINT corners[4] = {
            {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
        geo::POINT phase{0, 0};
        if (m_PatternOffsets.size() > static_cast<std::size_t>(kOverscalePattern))
        {
            const geo::SPixelF& p = m_PatternOffsets[kOverscalePattern];
            phase = {static_cast<std::int32_t>(std::round(p.x)), static_cast<std::int32_t>(std::round(p.y))};
        }
        pattern->FillPattern(dc, corners, 4, phase, m_PassSymbolDpi, m_CentrePixel);
    }
    painter.restore();
}

void CDrawingList::RenderCoverageFills(CDrawContext& dc)
{
    QPainter& painter = dc.Painter();
    // The setting is asked only when painting; the regions are gathered without it. Data coverage
    // below is the reverse, filtered while gathering and painted whenever present.
    if (m_Settings && m_Settings->overlap)
        for (const std::shared_ptr<QRegion>& region : m_Coverage.overlapRegions)
        {
            QPainterPath path;
            path.addRegion(*region);
            painter.fillPath(path, dc.GetQColor(128, CDrawContext::PaletteColour(kDNGHL)));
        }
    if (!m_Coverage.dataCoverage.GetParts().empty())
    {
        // The region already consists of whole pixels, so smoothing is switched off for the fill
        // and the painter's own hint put back afterwards.
        const bool smooth = painter.testRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::Antialiasing, false);
        QRegion region;
        m_Coverage.dataCoverage.AddToRegion(region);
        QPainterPath path;
        path.addRegion(region);
        painter.fillPath(path, dc.GetQColor(64, CDrawContext::PaletteColour(kCHYLW)));
        painter.setRenderHint(QPainter::Antialiasing, smooth);
    }
}
} // namespace s57
