#pragma once
// Walks a chain of draw objects whose nodes lie scattered in memory, written long before the paint. The
// walk of links is one dependent load after another, so a lead pointer runs some links ahead of the
// paint: each node is asked for one step before the lead reads its link, and what the node points to
// some steps before its paint, so that these misses overlap the paint of the nodes before.

#include "s57/draw/Prefetch.h"

namespace s57
{
// Calls far(node) Far links before paint(node) and near(node) Near links before it (Near < Far): far
// can ask for what the node points to, near for what that points to in turn. Neither may change the
// chain; paint may change anything but the links still ahead.
template <int Far, int Near, class T, class FarStep, class NearStep, class Paint>
void WalkChainAhead(T* head, FarStep far, NearStep near, Paint paint)
{
    static_assert(0 < Near && Near < Far);
    T* lead = head;
    T* middle = head;
    for (int i = 0; i < Far && lead; ++i, lead = lead->next)
    {
        far(lead);
        if (i < Near)
        {
            near(middle);
            middle = middle->next;
        }
    }
    if (lead)
        PrefetchObject(lead);
    for (T* node = head; node; node = node->next)
    {
        if (lead)
        {
            far(lead);
            lead = lead->next;
            if (lead)
                PrefetchObject(lead);
        }
        if (middle)
        {
            near(middle);
            middle = middle->next;
        }
        paint(node);
    }
}
} // namespace s57
