#pragma once
// Document and view: a document holds the data that one or more views show; a change goes to every
// view but the one that made it, with a hint of what changed. A view routes commands to itself, then
// to its document. CView is a base beside the view's widget class (a list, a tree, a painted window),
// so each view keeps the Qt widget it needs.
//
// Neither owns the other: a document forgets a view when the view is destroyed, and views forget a
// document that is destroyed before them.

#include "mfcx/widgets/CmdTarget.h"
#include "mfcx/widgets/Message.h"

#include <any>
#include <vector>

class QWidget;

namespace mfcx
{
class CView;

class CDocument : public CCmdTarget
{
public:
    CDocument() = default;
    ~CDocument() override;

    // A view belongs to one document at a time; adding it here takes it from its previous one.
    void AddView(CView* view);
    void RemoveView(CView* view);
    const std::vector<CView*>& GetViews() const { return m_views; }

    // Calls OnUpdate of every view except the sender (null: all), in the order they were added. A view
    // removed by an earlier view's update is not called.
    void UpdateAllViews(CView* sender, LPARAM hint = 0, const std::any& hintObject = {});

protected:
    // After a view was added or removed.
    virtual void OnChangedViewList() {}

    // The list entry alone: the view keeps its document either way (a view that is shown elsewhere for a
    // while, out of the updates, and comes back).
    void InsertViewEntry(CView* view);
    void EraseViewEntry(CView* view);

private:
    std::vector<CView*> m_views;
};

class CView : public CCmdTarget
{
public:
    CView() = default;
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }

    // The widget that shows the view.
    virtual QWidget* GetViewWidget() = 0;

    // Once, after the view was added to its document and before it first shows; by default an update.
    virtual void OnInitialUpdate();
    // The document changed; by default the widget repaints.
    virtual void OnUpdate(CView* sender, LPARAM hint, const std::any& hintObject);
    // The frame's active view changes; by default the view that becomes active takes the focus.
    virtual void OnActivateView(bool activate, CView* activateView, CView* deactiveView);

    // Own handlers first, then the document's.
    bool OnCmdMsg(int id, ECmdCode code, CCmdUI* ui) override;

private:
    friend class CDocument;
    CDocument* m_pDocument = nullptr;
};
} // namespace mfcx
