// The end of a cell (edge lines and pending sets into buckets) and painting the buckets.
#include "s57/draw/ChainAhead.h"
#include "s57/draw/DrawContext.h"
#include "s57/draw/DrawingList.h"
#include "s57/draw/LineStroker.h"

#include <QPainter>

#include <algorithm>

namespace s57
{
namespace
{
// Reverses the points and the parts of a polyline set.
void Reverse(vc::CPixelPolylines& polylines)
{
    std::reverse(polylines.points.begin(), polylines.points.end());
    std::reverse(polylines.counts.begin(), polylines.counts.end());
}
} // namespace

bool CDrawingList::EndCell(std::uint16_t usage, std::uint8_t cellFlag, const geo::RECT& view, bool test)
{
    // Overlays of the band wait for the end of a cell of it, when they are drawn into its buckets.
    if ((usage >> 8) == 1)
    {
        const std::vector<const CFeature*> overlays = GetWaitingOverlayFeatures();
        if (!overlays.empty())
        {
            const auto band = static_cast<std::uint8_t>(usage & 0xFF);
            SetOverlayReplay(true, band);
            for (const CFeature* feature : overlays)
                AddFeature(feature);
            SetOverlayReplay(false, band);
        }
    }
    FlushCoverageCell();
    // The edge lines were written during the cell's features, long before, and lie scattered: each is asked
    // for some lines ahead of its move, so that the misses overlap instead of coming one after another. Only
    // the cache lines of the fields read below: the link lies beside the priority.
    const auto ask = [&](const CEdgeLineObject* edge)
    {
        __builtin_prefetch(&edge->complex, 1);
        __builtin_prefetch(&edge->colour1, 1);
        __builtin_prefetch(&edge->displayPriority, 1);
        if (m_RecordHits)
            __builtin_prefetch(&edge->hit);
    };
    constexpr int kAhead = 16;
    auto ahead = m_CellEdgeLines.begin();
    const auto last = m_CellEdgeLines.end();
    for (int i = 0; i < kAhead && ahead != last; ++i, ++ahead)
        ask(*ahead);
    for (CEdgeLineObject* edge : m_CellEdgeLines)
    {
        if (ahead != last)
        {
            ask(*ahead);
            ++ahead;
        }
        if (edge->complex == 0 && edge->colour1 == 20)
        {
            m_FreeLists.edgeLines.PushFront(edge);
            continue;
        }
        m_PendingByPriority
            .at(static_cast<std::size_t>(std::clamp(edge->displayPriority, 0, kPriorityCount - 1)))
            .edgeLines.PushBack(edge);
        if (!m_RecordHits)
            continue;
        // The edge's final priority is the one its feature is known by.
        const SDrawObjectInfo* info = HitRecordOf(*edge);
        if (!info)
            continue;
        if (SKeyedFeature* keyed = m_KeyedFeatures.Lookup(info->feature))
            if (keyed->stage == 4 || (keyed->stage == 0 && keyed->linePriority != edge->displayPriority))
            {
                keyed->linePriority = static_cast<std::uint8_t>(edge->displayPriority & 0xFF);
                keyed->stage = 0;
            }
    }
    m_CellEdgeLines.clear();
    std::shared_ptr<STextClip> clip;
    if (!m_TextClipRings.IsEmpty())
    {
        clip = std::make_shared<STextClip>();
        clip->shape.AddPolygons(m_TextClipRings);
        m_TextClipRings.Clear();
    }
    bool drewSomething = false;
    for (int p = kPriorityCount - 1; p >= 0; --p)
    {
        // Once every bucket is used, the last one takes the sets of every further cell and priority.
        if (m_BucketCount > kBucketCount - 1)
            m_BucketCount = kBucketCount - 1;
        SBucket& bucket = m_Buckets[static_cast<std::size_t>(m_BucketCount)];
        const bool fresh = bucket.lists.IsEmpty();
        bucket.lists.Append(m_PendingByPriority[static_cast<std::size_t>(p)]);
        bucket.usage = usage;
        bucket.priority = static_cast<std::uint8_t>(p);
        bucket.cellFlag = cellFlag;
        if (!bucket.lists.IsEmpty())
        {
            // The last bucket, shared by cells of other coverage, cuts no text rather than a wrong one.
            if (fresh)
                bucket.textClip = clip;
            else if (bucket.textClip != clip)
                bucket.textClip.reset();
            ++m_BucketCount;
            drewSomething = true;
        }
    }
    m_EdgeLines.clear();
    m_EdgeOtherLines.clear();
    m_PixelAreas.clear();
    return TestCoverage(test, drewSomething, usage, view);
}

void CDrawingList::Render(CDrawContext& dc)
{
    const QPaintDevice* device = dc.Painter().device();
    constexpr std::int32_t kFar = 1 << 30;
    PlaceTexts(device ? geo::RECT{0, 0, device->width(), device->height()}
                      : geo::RECT{-kFar, -kFar, kFar, kFar});
    // The overscale pattern lies over the buckets below priority 4 and under the others.
    const int count = m_BucketCount;
    int under = count - 1;
    for (int i = 0; i < count; ++i)
        if (m_Buckets[static_cast<std::size_t>(i)].priority < 4)
        {
            under = i - 1;
            break;
        }
    for (int i = count - 1; i >= 0; --i)
    {
        if (i == under)
            DrawOverscalePattern(dc);
        RenderBucket(m_Buckets[static_cast<std::size_t>(i)], dc);
    }
    if (count > 0 && under == -1)
        DrawOverscalePattern(dc);
    RenderCoverageFills(dc);
}

void CDrawingList::RenderBucket(SBucket& bucket, CDrawContext& dc)
{
    RenderAreaFills(bucket.lists.areaFills, dc);
    CLineStroker stroker(dc);
    // A line's points were written during the pass, long before; they are asked for some lines ahead.
    // Its part counts lie in the line object itself.
    const auto points = [](const CLineData* line) { __builtin_prefetch(line->polylines.points.data()); };
    const auto none = [](const CLineData*) {};
    WalkChainAhead<6, 3>(bucket.lists.edgeLines.head, points, none,
                         [&](CEdgeLineObject* line)
                         {
                             if (line->wantedDirection != line->storedDirection)
                             {
                                 Reverse(line->polylines);
                                 line->storedDirection = line->wantedDirection;
                             }
                             stroker.Stroke(*line);
                         });
    WalkChainAhead<6, 3>(bucket.lists.lines.head, points, none,
                         [&](const CLineObject* line) { stroker.Stroke(*line); });
    stroker.Finish();
    RenderSymbols(bucket.lists.symbols, dc);
    RenderSymbols(bucket.lists.upperSymbols, dc);
    RenderNumberLabels(bucket.lists.numbers, dc);
    RenderTexts(bucket.lists.texts, dc, bucket.textClip.get());
}
} // namespace s57
