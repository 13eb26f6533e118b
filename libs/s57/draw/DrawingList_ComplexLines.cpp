// A complex line along an area's outline (the boundary of non-official data).
#include "s57/Feature.h"
#include "s57/draw/DrawingList.h"

namespace s57
{
// The outline is stroked along the area's own edges, so that a shared edge is drawn once by the
// highest-priority feature and a masked edge stays undrawn. Stroking the projected face outlines as
// well would lay the style a second time over the same boundary, masked edges included.
void CDrawingList::AddComplexLineOnAreaOutline(const CFeature* feature, int lineStyle)
{
    if (!feature || feature->GetPrimitive() != ePrimitiveArea || !m_Projection ||
        !IsViewingGroupShown(static_cast<unsigned>(m_ViewingGroup)))
        return;
    CFeature_Area::CEdgeIterator it(*static_cast<const CFeature_Area*>(feature), true, m_Projection->GetCylRect());
    while (it.Next())
        if (it.GetMask() != 1 && it.GetEdge())
            AddEdgeComplexLine(*it.GetEdge(), lineStyle, it.IsForward());
}
} // namespace s57
