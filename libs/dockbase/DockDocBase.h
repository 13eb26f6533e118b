#pragma once
// The document of a frame with docking panels. A view whose panel floats is taken out of the document's
// view list (so the frame's routing and the ordinary updates pass it by) but still gets every update
// hint, as the message WM_DOCK_UPDATE sent to its widget.

#include "mfcx/widgets/Document.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace dockbase
{
class CDockDocBase : public mfcx::CDocument
{
public:
    CDockDocBase();
    ~CDockDocBase() override;

    // The view list alone; the view keeps this document.
    void AttachView(mfcx::CView* view);
    void DetachView(mfcx::CView* view);
    // Adds the view to the floating list, or removes its first entry there.
    void SetFloatingView(mfcx::CView* view, bool add);
    std::vector<mfcx::CView*> GetFloatingViews() const;

    // The ordinary update of the listed views (but the sender), then the hint to every floating view
    // whose widget still exists, the sender included.
    void UpdateAllViewsAndPanels(mfcx::CView* sender, mfcx::LPARAM hint, const std::any& hintObject = {});

    // Puts every floating view back into the view list, so whoever closes the document's views closes
    // them too.
    virtual void OnCloseDocument();

private:
    struct SFloating
    {
        mfcx::CView* view;
        QPointer<QWidget> widget;
    };
    std::vector<SFloating> m_floating;
};

// The first open docking document of the process, or null.
CDockDocBase* GetFirstDocument();
} // namespace dockbase
