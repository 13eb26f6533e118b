/*
 * Tracks the open documents and, for each one, the views that float outside its normal view list.
 * Documents enter the shared list when constructed and leave it when destroyed. Floating views are
 * updated by a message to their widgets, and go back into the view list before the document closes
 * or dies.
 */
#include "dockbase/DockDocBase.h"

#include "dockbase/DockMessages.h"

#include <algorithm>

namespace dockbase
{
namespace
{
std::vector<CDockDocBase*>& OpenDocuments()
{
    static std::vector<CDockDocBase*> documents;
    return documents;
}
} // namespace

CDockDocBase::CDockDocBase()
{
    OpenDocuments().push_back(this);
}

CDockDocBase::~CDockDocBase()
{
    std::erase(OpenDocuments(), this);
    // Back in the list, the base forgets them as it forgets every view.
    for (const SFloating& f : m_floating)
        if (f.widget)
            InsertViewEntry(f.view);
}

void CDockDocBase::AttachView(mfcx::CView* view)
{
    InsertViewEntry(view);
    OnChangedViewList();
}

void CDockDocBase::DetachView(mfcx::CView* view)
{
    EraseViewEntry(view);
    OnChangedViewList();
}

// Only records the floating state; the view list itself changes through AttachView and DetachView.
// Removing a view that isn't recorded does nothing.
void CDockDocBase::SetFloatingView(mfcx::CView* view, bool add)
{
    if (add)
    {
        m_floating.push_back({view, view ? view->GetViewWidget() : nullptr});
        return;
    }
    const auto it = std::find_if(m_floating.begin(), m_floating.end(),
                                 [view](const SFloating& f) { return f.view == view; });
    if (it != m_floating.end())
        m_floating.erase(it);
    if (m_floating.empty())
        m_floating.shrink_to_fit();
}

std::vector<mfcx::CView*> CDockDocBase::GetFloatingViews() const
{
    std::vector<mfcx::CView*> views;
    for (const SFloating& f : m_floating)
        views.push_back(f.view);
    return views;
}

void CDockDocBase::UpdateAllViewsAndPanels(mfcx::CView* sender, mfcx::LPARAM hint, const std::any& hintObject)
{
    // This reaches the views in the list; the floating ones get the same hint and object through
    // the message below.
    UpdateAllViews(sender, hint, hintObject);
    // An update may float or dock views: walk a copy.
    const std::vector<SFloating> floating = m_floating;
    for (const SFloating& f : floating)
        if (f.widget)
            mfcx::SendMessage(f.widget, WM_DOCK_UPDATE, WPARAM(hint), 0, hintObject);
}

void CDockDocBase::OnCloseDocument()
{
    for (const SFloating& f : m_floating)
        if (f.widget) // a view whose widget is gone is gone itself
            InsertViewEntry(f.view);
    // Emptied once the views are back in the list, so the destructor doesn't insert them a second
    // time.
    m_floating.clear();
    m_floating.shrink_to_fit();
    OnChangedViewList();
}

CDockDocBase* GetFirstDocument()
{
    const auto& documents = OpenDocuments();
    // The document constructed earliest among those still alive, or null when there is none.
    return documents.empty() ? nullptr : documents.front();
}
} // namespace dockbase
