#pragma once
// The edges of a line or area feature inside a view, as the line-style operations draw them.

#include "s57/Feature.h"

namespace s57
{
// Visits each edge with its direction in the feature; masked edges and an area's edges of usage 3 are left
// out. Each edge is asked for once, as the iterator's accessors are calls.
template <class Visit> void ForEachViewEdge(const CFeature* feature, const geo::SCylRect& view, Visit visit)
{
    if (feature->GetPrimitive() == ePrimitiveLine)
    {
        CFeature_Line::CEdgeIterator it(*static_cast<const CFeature_Line*>(feature), true, view);
        while (it.Next())
            if (it.GetMask() != 1)
                if (const CVector_Edge* edge = it.GetEdge())
                    visit(*edge, it.IsForward());
    }
    else if (feature->GetPrimitive() == ePrimitiveArea)
    {
        CFeature_Area::CEdgeIterator it(*static_cast<const CFeature_Area*>(feature), true, view);
        while (it.Next())
            if (it.GetMask() != 1 && it.GetUsage() != 3)
                if (const CVector_Edge* edge = it.GetEdge())
                    visit(*edge, it.IsForward());
    }
}
} // namespace s57
