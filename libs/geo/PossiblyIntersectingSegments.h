#pragma once
// The pairs of edges, one from each of two areas, whose rectangles meet and which therefore might cross:
// what the area clip tests with EdgeCrossings. Small searches try every pair or pairs of runs of
// consecutive edges; large ones index the smaller area's edges and query with the other's.

#include "geo/GeoAreaParametric.h"
#include "geo/SpatialIndex.h"

#include <memory>
#include <optional>
#include <vector>

namespace geo
{
// One edge in the index: pointers into an area's vertex list, which must outlive the search.
template <class V> struct SPossiblyIntersectingLineSegmentsIterator_LineSegment
{
    const V* start = nullptr;
    const V* end = nullptr;
    SCylRect rect;

    const SCylRect& GetCylRect() const noexcept { return rect; }
};

struct SPossiblyIntersectingLineSegmentsIterator
{
    using CArcPoint = CGeoArea_Parametric::CArcPoint;
    using Segment = SPossiblyIntersectingLineSegmentsIterator_LineSegment<CArcPoint>;

    enum Strategy : int
    {
        Automatic = 0,
        AllPairs = 1,
        Runs = 2,
        IndexB7 = 3,
        IndexB12 = 4,
        IndexA7 = 5,
        IndexA12 = 6
    };

    // Edge i of an area runs from vertex i to vertex i + 1, the last one to the closing vertex. The
    // vertex lists and closing vertices are held by reference and must outlive the search.
    SPossiblyIntersectingLineSegmentsIterator(const std::vector<CArcPoint>& a, const CArcPoint& aClosing,
                                              const std::vector<CArcPoint>& b, const CArcPoint& bClosing,
                                              int strategy = Automatic);
    ~SPossiblyIntersectingLineSegmentsIterator();
    SPossiblyIntersectingLineSegmentsIterator(const SPossiblyIntersectingLineSegmentsIterator&) = delete;
    SPossiblyIntersectingLineSegmentsIterator& operator=(const SPossiblyIntersectingLineSegmentsIterator&) = delete;

    // The strategy automatic choice gives for these edge counts.
    static int ChooseStrategy(std::size_t edgesA, std::size_t edgesB) noexcept;

    // True when a new pair is current.
    bool Next();

    int GetStrategy() const noexcept { return m_strategy; }
    int GetAIndex() const noexcept { return m_i; }
    int GetBIndex() const noexcept { return m_j; }
    const CArcPoint& GetAStart() const { return m_a[static_cast<std::size_t>(m_i)]; }
    const CArcPoint& GetAEnd() const { return EdgeEnd(m_a, m_aClosing, m_i); }
    const CArcPoint& GetBStart() const { return m_b[static_cast<std::size_t>(m_j)]; }
    const CArcPoint& GetBEnd() const { return EdgeEnd(m_b, m_bClosing, m_j); }

private:
    struct SRun
    {
        SCylRect rect;
        int first = 0;
        int end = 0;
    };
    using CIndex7 = CSpatialIndex<Segment, 7, 8>;
    using CIndex12 = CSpatialIndex<Segment, 12, 8>;

    static const CArcPoint& EdgeEnd(const std::vector<CArcPoint>& v, const CArcPoint& closing, int i)
    {
        return static_cast<std::size_t>(i) + 1 < v.size() ? v[static_cast<std::size_t>(i) + 1] : closing;
    }
    static SCylRect EdgeRect(const std::vector<CArcPoint>& v, const CArcPoint& closing, int i);
    static std::vector<SRun> MakeRuns(const std::vector<CArcPoint>& v, const CArcPoint& closing);
    bool NextAllPairs();
    bool NextRuns();
    bool NextIndexed();
    template <class Index> bool NextFrom(Index& index, std::optional<typename Index::CIterator>& query);

    const std::vector<CArcPoint>& m_a;
    const CArcPoint& m_aClosing;
    const std::vector<CArcPoint>& m_b;
    const CArcPoint& m_bClosing;
    int m_strategy = AllPairs;
    int m_i = -1;
    int m_j = -1;

    std::vector<SRun> m_runsA;
    std::vector<SRun> m_runsB;
    std::size_t m_runA = 0;
    std::size_t m_runB = 0;

    // The indexed area's edges, and the edge of the other area that queries them.
    std::vector<Segment> m_segments;
    std::unique_ptr<CIndex7> m_index7;
    std::unique_ptr<CIndex12> m_index12;
    std::optional<CIndex7::CIterator> m_query7;
    std::optional<CIndex12::CIterator> m_query12;
    int m_querying = -1;
};
} // namespace geo
