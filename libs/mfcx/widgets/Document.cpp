/*
 * Keeps two links in step, a document's list of views and each view's pointer back, and sends
 * updates and commands along them. AddView and RemoveView change both ends and then notify; the
 * entry-only methods touch just the list. Updates go from the document out to its views, commands
 * from a view up to its document.
 */
#include "mfcx/widgets/Document.h"

#include <QWidget>

#include <algorithm>

namespace mfcx
{
CDocument::~CDocument()
{
    for (CView* view : m_views)
        view->m_pDocument = nullptr;
}

void CDocument::AddView(CView* view)
{
    // A view already here is left alone, even when EraseViewEntry took it off the list;
    // InsertViewEntry brings it back.
    if (!view || view->m_pDocument == this)
        return;
    if (view->m_pDocument)
        view->m_pDocument->RemoveView(view);
    m_views.push_back(view);
    view->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* view)
{
    const auto it = std::find(m_views.begin(), m_views.end(), view);
    if (it == m_views.end())
        return;
    m_views.erase(it);
    view->m_pDocument = nullptr;
    OnChangedViewList();
}

void CDocument::InsertViewEntry(CView* view)
{
    if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void CDocument::EraseViewEntry(CView* view)
{
    std::erase(m_views, view);
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, const std::any& hintObject)
{
    // An update may add or remove views: walk a copy and skip the ones gone meanwhile.
    const std::vector<CView*> views = m_views;
    for (CView* view : views)
        if (view != sender && std::find(m_views.begin(), m_views.end(), view) != m_views.end())
            view->OnUpdate(sender, hint, hintObject);
}

CView::~CView()
{
    // The derived view is already destroyed here, so an OnChangedViewList override must not call
    // into it.
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, {});
}

void CView::OnUpdate(CView*, LPARAM, const std::any&)
{
    if (QWidget* widget = GetViewWidget())
        widget->update();
}

void CView::OnActivateView(bool activate, CView* activateView, CView*)
{
    if (activate && activateView == this)
        if (QWidget* widget = GetViewWidget())
            widget->setFocus(Qt::ActiveWindowFocusReason);
}

bool CView::OnCmdMsg(int id, ECmdCode code, CCmdUI* ui)
{
    if (DispatchOwn(id, code, ui))
        return true;
    return m_pDocument && m_pDocument->OnCmdMsg(id, code, ui);
}
} // namespace mfcx
