#include "vc/GeoPixAdaptors.h"

namespace vc
{
bool CGeoPix_Edge_LineVertexEnumerator::Next(geo::SCylPoint& out)
{
    if (iterator == nullptr || !iterator->Next())
        return false;
    out = iterator->GetPoint();
    return true;
}

const geo::CVectorChartLine::SResult* CGeoPix_Edge_Line::GetVertexEnumerator(const geo::SCylRect& clip)
{
    if (!m_edge.GetBoundingCylRect().Intersects(clip))
        return nullptr;
    m_iterator = CEdgeVertexIterator(m_edge, m_forwards);
    m_enumerator.iterator = &m_iterator;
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
