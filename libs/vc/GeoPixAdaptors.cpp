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

const geo::CVectorChartLine::SResult* CGeoPix_Edge_Line::GetVertexEnumerator(const geo::SCylRect& clip)
{
    if (!m_edge.GetBoundingCylRect().Intersects(clip))
        return nullptr;
    m_enumerator.Reset(m_edge, m_forwards);
    m_result = SResult{&m_enumerator, m_edge.GetVertexCount()};
    return &m_result;
}

bool CGeoPix_Face_AreaVertexEnumerator::Next(geo::SCylPoint& out)
{
    if (iterator == nullptr || !iterator->Next())
        return false;
    out = iterator->GetPoint();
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
    m_iterator.emplace(m_face, true, clip);
    m_enumerator.iterator = &*m_iterator;
    m_result = SResult{&m_enumerator, m_iterator->GetVertexCount(), covers};
    return &m_result;
}
} // namespace vc
