/*
 * Feeds the vertices of topology edges and faces to the chart projections, either one at a time
 * through an enumerator or all at once into a caller's vector. Both routes of an adaptor start
 * with the same bounding rectangle test and must give the same vertices in the same order. The
 * enumerators keep raw pointers into the edge's positions or the face's uses, so the topology must
 * not change between Reset and the last Next. A missing node is read as a default-constructed
 * position, which keeps the vertex numbering intact.
 */
#include "vc/GeoPixAdaptors.h"

namespace vc
{
void CGeoPix_Edge_LineVertexEnumerator::Reset(const CEdge& edge, bool forwards) noexcept
{
    // The unset pair for a missing node, as the edge's own vertex numbering gives.
    const CNode* const startNode = edge.GetStartNode();
    const CNode* const endNode = edge.GetEndNode();
    const geo::SCylPoint start = startNode ? startNode->GetPosition() : geo::SCylPoint{};
    const geo::SCylPoint end = endNode ? endNode->GetPosition() : geo::SCylPoint{};
    m_first = forwards ? start : end;
    m_last = forwards ? end : start;
    m_positions = edge.GetPositions().data();
    m_middle = edge.GetPositions().size();
    m_done = 0;
    m_forwards = forwards;
}

// Vertices are numbered in walking order, with the direction applied only to the middle ones, as
// Reset has already swapped the ends. With three middle positions walked backwards, k = 1, 2, 3
// read indices 2, 1, 0, k = 4 gives m_last, and k = 5 returns false without advancing, so further
// calls return false too.
bool CGeoPix_Edge_LineVertexEnumerator::Next(geo::SCylPoint& out)
{
    const std::size_t k = m_done;
    if (k == 0)
        out = m_first;
    else if (k <= m_middle)
        out = m_positions[m_forwards ? k - 1 : m_middle - k];
    else if (k == m_middle + 1)
        out = m_last;
    else
        return false;
    m_done = k + 1;
    return true;
}

bool CGeoPix_Edge_Line::GetVertices(const geo::SCylRect& clip, std::vector<geo::SCylPoint>& vertices) const
{
    if (!m_edge.GetBoundingCylRect().Intersects(clip))
    {
        vertices.clear();
        return false;
    }
    const CNode* const startNode = m_edge.GetStartNode();
    const CNode* const endNode = m_edge.GetEndNode();
    const geo::SCylPoint start = startNode ? startNode->GetPosition() : geo::SCylPoint{};
    const geo::SCylPoint end = endNode ? endNode->GetPosition() : geo::SCylPoint{};
    const std::vector<geo::SCylPoint>& middle = m_edge.GetPositions();
    const std::size_t n = middle.size();
    // Sized, not cleared: a buffer kept from edge to edge mostly has the size already.
    vertices.resize(n + 2);
    // Old contents survive the resize, so every one of the n + 2 slots has to be written below.
    geo::SCylPoint* const out = vertices.data();
    out[0] = m_forwards ? start : end;
    for (std::size_t i = 0; i < n; ++i)
        out[i + 1] = middle[m_forwards ? i : n - 1 - i];
    out[n + 1] = m_forwards ? end : start;
    return true;
}

const geo::CVectorChartLine::SResult* CGeoPix_Edge_Line::GetVertexEnumerator(const geo::SCylRect& clip)
{
    if (!m_edge.GetBoundingCylRect().Intersects(clip))
        return nullptr;
    m_enumerator.Reset(m_edge, m_forwards);
    // The result and its enumerator are members: another call on this adaptor restarts the walk
    // and overwrites what an earlier pointer shows.
    m_result = SResult{&m_enumerator, m_edge.GetVertexCount()};
    return &m_result;
}

void CGeoPix_Face_AreaVertexEnumerator::Reset(const CFace& face, const geo::SCylRect& clip) noexcept
{
    const auto& uses = face.GetEdgeUses();
    m_use = uses.data();
    m_end = uses.data() + uses.size();
    m_clip = clip;
    m_remaining = 0;
    m_pendingLast = false;
    m_positions = nullptr;
}

// Call only with m_remaining at 0 and m_pendingLast false, since the branch for an edge inside the
// clip leaves that flag alone. True means a use was entered, not that it has vertices to give,
// which is why both callers loop.
bool CGeoPix_Face_AreaVertexEnumerator::EnterNextUse() noexcept
{
    while (m_use != m_end)
    {
        const CFace::SEdgeUse& use = *m_use++;
        const CEdge* edge = use.edge;
        if (edge == nullptr)
            continue;
        const CNode* const startNode = edge->GetStartNode();
        const CNode* const endNode = edge->GetEndNode();
        m_first = startNode ? startNode->GetPosition() : geo::SCylPoint{};
        m_last = endNode ? endNode->GetPosition() : geo::SCylPoint{};
        m_positions = edge->GetPositions().data();
        m_count = edge->GetVertexCount();
        m_vertex = use.start;
        m_step = use.Forwards() ? 1 : -1;
        const bool valid = use.start < m_count;
        if (edge->GetBoundingCylRect().Intersects(m_clip))
            m_remaining = valid ? use.Magnitude() : 0;
        else
        {
            // The two end vertices keep the ring joined to the neighbouring uses while those
            // between are dropped. A forward use of 5 vertices from vertex 1 of an 8-vertex edge
            // gives 1, then 5. With a magnitude of 1 the last is the first, and must not be given
            // twice.
            m_remaining = valid ? 1 : 0;
            m_pendingLast = use.Magnitude() > 1;
            m_lastVertex = use.Last();
        }
        return true;
    }
    return false;
}

bool CGeoPix_Face_AreaVertexEnumerator::Next(geo::SCylPoint& out)
{
    while (m_remaining == 0)
    {
        if (m_pendingLast)
        {
            m_pendingLast = false;
            m_vertex = m_lastVertex;
            m_remaining = 1;
            break;
        }
        if (!EnterNextUse())
            return false;
    }
    const int k = m_vertex;
    if (k == 0)
        out = m_first;
    else if (k == m_count - 1)
        out = m_last;
    else
        out = m_positions[k - 1];
    // Cyclic: past the end node comes the start node again, and the other way round.
    int next = k + m_step;
    // On an edge of 4 vertices, a forward use of magnitude 4 from vertex 2 gives 2, 3, 0, 1.
    if (next == m_count)
        next = 0;
    else if (next < 0)
        next = m_count - 1;
    m_vertex = next;
    --m_remaining;
    return true;
}

// Carries on from wherever Next stopped and leaves the enumerator exhausted. The order of the
// steps mirrors Next, so a change to one belongs in the other.
void CGeoPix_Face_AreaVertexEnumerator::AppendRest(std::vector<geo::SCylPoint>& out)
{
    // Next in a loop, without a call per vertex.
    for (;;)
    {
        for (; m_remaining > 0; --m_remaining)
        {
            const int k = m_vertex;
            out.push_back(k == 0 ? m_first : k == m_count - 1 ? m_last : m_positions[k - 1]);
            const int next = k + m_step;
            m_vertex = next == m_count ? 0 : next < 0 ? m_count - 1 : next;
        }
        if (m_pendingLast)
        {
            m_pendingLast = false;
            m_vertex = m_lastVertex;
            m_remaining = 1;
            continue;
        }
        if (!EnterNextUse())
            return;
    }
}

bool CGeoPix_Face_Area::GetVertices(const geo::SCylRect& window, const geo::SCylRect& visibility,
                                    const geo::SCylRect& clip, std::vector<geo::SCylPoint>& vertices,
                                    bool& covers) const
{
    vertices.clear();
    const geo::SCylRect& rect = m_face.GetBoundingCylRect();
    if (!rect.Intersects(visibility))
        return false;
    // Judged by the bounding rectangle alone, so true does not prove that the boundary itself
    // encloses the window. When the function returns false, covers keeps the caller's value.
    covers = !window.IsEmpty() && rect.Contains(window);
    std::size_t bound = 0;
    for (const CFace::SEdgeUse& use : m_face.GetEdgeUses())
        bound += static_cast<std::size_t>(use.Magnitude());
    vertices.reserve(bound);
    CGeoPix_Face_AreaVertexEnumerator enumerator;
    enumerator.Reset(m_face, clip);
    enumerator.AppendRest(vertices);
    return true;
}

const geo::CVectorChartArea::SResult* CGeoPix_Face_Area::GetVertexEnumerator(const geo::SCylRect& window,
                                                                             const geo::SCylRect& visibility,
                                                                             const geo::SCylRect& clip)
{
    const geo::SCylRect& rect = m_face.GetBoundingCylRect();
    if (!rect.Intersects(visibility))
        return nullptr;
    const bool covers = !window.IsEmpty() && rect.Contains(window);
    m_enumerator.Reset(m_face, clip);
    // Summed before the clip thins anything out: a use of 10 vertices on an edge outside the clip
    // counts 10 here but yields 2. The end of the walk is Next returning false, not this count.
    int vertexCount = 0;
    for (const CFace::SEdgeUse& use : m_face.GetEdgeUses())
        vertexCount += use.Magnitude();
    m_result = SResult{&m_enumerator, vertexCount, covers};
    return &m_result;
}

} // namespace vc
