/*
 * Walks candidate edge pairs one at a time, handing out vertex indices through m_i and m_j. The
 * constructor settles the strategy and builds what it needs: nothing for all pairs, bounding
 * rectangles of runs, or a spatial index over one area's edges. Each Next then resumes from the
 * position left in the members, so a search goes through its pairs once and cannot be rewound.
 */
#include "geo/PossiblyIntersectingSegments.h"

#include <cmath>

namespace geo
{
using Iterator = SPossiblyIntersectingLineSegmentsIterator;

SCylRect Iterator::EdgeRect(const std::vector<CArcPoint>& v, const CArcPoint& closing, int i)
{
    return CGeoArea_Parametric::GetEdgeRect(v[static_cast<std::size_t>(i)], EdgeEnd(v, closing, i));
}

std::vector<Iterator::SRun> Iterator::MakeRuns(const std::vector<CArcPoint>& v, const CArcPoint& closing)
{
    const int n = static_cast<int>(v.size());
    // Runs of about sqrt(n) edges balance the number of runs against their length: 10 edges give k
    // = 4 and the runs [0, 4), [4, 8) and [8, 10).
    const int k = static_cast<int>(std::floor(std::sqrt(static_cast<double>(n)) + 1));
    std::vector<SRun> runs;
    for (int first = 0; first < n; first += k)
    {
        SRun run{EdgeRect(v, closing, first), first, std::min(n, first + k)};
        for (int i = first + 1; i < run.end; ++i)
            run.rect = run.rect.Union(EdgeRect(v, closing, i));
        runs.push_back(run);
    }
    return runs;
}

int Iterator::ChooseStrategy(std::size_t edgesA, std::size_t edgesB) noexcept
{
    // Multiplied as doubles so that large edge counts cannot overflow.
    const double pairs = static_cast<double>(edgesA) * static_cast<double>(edgesB);
    if (pairs <= 16)
        return AllPairs;
    if (pairs <= 100000)
        return Runs;
    // Relies on the order of the enum values. 200 x 600 edges make 120000 pairs, so the result is
    // 3 + 0 + 2 = IndexA7: the smaller area is indexed. Equal counts index b.
    return IndexB7 + (std::min(edgesA, edgesB) > 1999 ? 1 : 0) + (edgesA < edgesB ? 2 : 0);
}

Iterator::SPossiblyIntersectingLineSegmentsIterator(const std::vector<CArcPoint>& a, const CArcPoint& aClosing,
                                                    const std::vector<CArcPoint>& b, const CArcPoint& bClosing,
                                                    int strategy)
    : m_a(a), m_aClosing(aClosing), m_b(b), m_bClosing(bClosing)
{
    // Automatic, like a value outside the enum, leaves the choice to the edge counts.
    m_strategy = strategy >= AllPairs && strategy <= IndexA12 ? strategy : ChooseStrategy(a.size(), b.size());
    if (m_strategy == Runs)
    {
        m_runsA = MakeRuns(a, aClosing);
        m_runsB = MakeRuns(b, bClosing);
        // With a single run on either side the run rectangles would filter little, so the search
        // changes to all pairs, and GetStrategy reports that.
        if (m_runsA.size() < 2 || m_runsB.size() < 2)
            m_strategy = AllPairs;
        return;
    }
    if (m_strategy == AllPairs)
        return;
    const bool indexA = m_strategy >= IndexA7;
    const std::vector<CArcPoint>& indexed = indexA ? a : b;
    const CArcPoint& closing = indexA ? aClosing : bClosing;
    m_segments.reserve(indexed.size());
    SCylRect extent;
    for (int i = 0; i < static_cast<int>(indexed.size()); ++i)
    {
        Segment s{&indexed[static_cast<std::size_t>(i)], &EdgeEnd(indexed, closing, i), EdgeRect(indexed, closing, i)};
        // The first rectangle replaces the empty extent rather than being united with it.
        extent = extent.IsEmpty() ? s.rect : extent.Union(s.rect);
        m_segments.push_back(s);
    }
    const bool deep = m_strategy == IndexB12 || m_strategy == IndexA12;
    if (deep)
        m_index12 = std::make_unique<CIndex12>(extent);
    else
        m_index7 = std::make_unique<CIndex7>(extent);
    // A second pass, because the index needs the full extent first and receives pointers into
    // m_segments, which must not grow or be reordered from here on.
    for (Segment& s : m_segments)
    {
        if (deep)
            m_index12->Insert(&s);
        else
            m_index7->Insert(&s);
    }
}

Iterator::~SPossiblyIntersectingLineSegmentsIterator() = default;

bool Iterator::Next()
{
    // NextAllPairs depends on this check: its first call reports pair (0, 0) without looking at
    // the sizes.
    if (m_a.empty() || m_b.empty())
        return false;
    switch (m_strategy)
    {
    case AllPairs:
        return NextAllPairs();
    case Runs:
        return NextRuns();
    default:
        return NextIndexed();
    }
}

bool Iterator::NextAllPairs()
{
    const int nA = static_cast<int>(m_a.size());
    const int nB = static_cast<int>(m_b.size());
    if (m_i >= nA)
        return false;
    if (m_i < 0)
    {
        m_i = 0;
        m_j = 0;
        return true;
    }
    if (++m_j < nB)
        return true;
    m_j = 0;
    return ++m_i < nA;
}

bool Iterator::NextRuns()
{
    while (m_runA < m_runsA.size())
    {
        const SRun& ra = m_runsA[m_runA];
        const SRun& rb = m_runsB[m_runB];
        // A negative m_i means the current run pair has not been entered yet. Otherwise the
        // conditions below advance j, then i, within the two runs.
        if (m_i < 0)
        {
            // Entering a run pair: take it only when the runs' rectangles meet.
            if (ra.rect.Intersects(rb.rect))
            {
                m_i = ra.first;
                m_j = rb.first;
                return true;
            }
        }
        else if (++m_j < rb.end)
        {
            return true;
        }
        else if (++m_i < ra.end)
        {
            m_j = rb.first;
            return true;
        }
        // This run pair is rejected or used up. Clearing the indices makes the next turn of the
        // loop test the rectangles of the following pair.
        m_i = m_j = -1;
        if (++m_runB == m_runsB.size())
        {
            m_runB = 0;
            ++m_runA;
        }
    }
    m_i = m_j = -1;
    return false;
}

template <class Index> bool Iterator::NextFrom(Index& index, std::optional<typename Index::CIterator>& query)
{
    const bool indexA = m_strategy >= IndexA7;
    const std::vector<CArcPoint>& querying = indexA ? m_b : m_a;
    const CArcPoint& closing = indexA ? m_bClosing : m_aClosing;
    while (true)
    {
        if (query && query->Next())
        {
            // Segments were stored in edge order, so the offset of the found pointer is the edge's
            // index.
            const int found = static_cast<int>(query->Get() - m_segments.data());
            if (indexA)
            {
                m_i = found;
                m_j = m_querying;
            }
            else
            {
                m_i = m_querying;
                m_j = found;
            }
            return true;
        }
        // Starts at -1, so the first call opens the query for edge 0. Later calls get here only
        // when the current query has run dry.
        if (++m_querying >= static_cast<int>(querying.size()))
        {
            query.reset();
            return false;
        }
        query.emplace(index, EdgeRect(querying, closing, m_querying));
    }
}

bool Iterator::NextIndexed()
{
    if (m_index12)
        return NextFrom(*m_index12, m_query12);
    return NextFrom(*m_index7, m_query7);
}
} // namespace geo
