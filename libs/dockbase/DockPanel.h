#pragma once
// A dockable, floatable, closable panel hosting one view of the document. Docked, it paints its own
// caption (a gradient with the title, vertical when docked at the top or bottom); floating, its caption
// is a CXMiniDockFrameWnd's. As it floats and docks its view moves between the document's view list and the
// floating list, and the panel that the person works in is the registry's active panel.

#include "dockbase/DockMessages.h"

#include <QDockWidget>
#include <QPointer>
#include <QRect>

#include <functional>

namespace mfcx
{
class CView;
}

namespace dockbase
{
class CDockDocBase;
class CDockMainFrameBase;
class CPanelRegistry;
class CXMiniDockFrameWnd;
class CPanelCaption;

// Fills the rectangle with at most maxBands bands from one colour to the other: left to right, or
// (vertical) from the bottom up; the last band ends at the far edge.
void FillGradient(QPainter& painter, const QRect& rect, int maxBands, const QColor& from, const QColor& to,
                  bool horizontal);

class CDockPanel : public QDockWidget
{
public:
    // Makes the view with the panel as its parent; the view's widget belongs to the panel.
    using ViewFactory = std::function<mfcx::CView*(QWidget* parent)>;

    CDockPanel(CDockMainFrameBase* frame, CPanelRegistry* registry, const QString& title, unsigned id,
               bool persistent);
    ~CDockPanel() override;

    // Makes the view now, or (post) when the event loop next runs.
    void CreateView(ViewFactory factory, int kind, bool post);

    mfcx::CView* GetView() const;
    CDockDocBase* GetDocument() const { return m_document; }
    void SetDocument(CDockDocBase* document) { m_document = document; }
    CDockMainFrameBase* GetFrame() const { return m_frame; }
    int GetKind() const { return m_kind; }
    unsigned GetId() const { return m_id; }
    bool IsPersistent() const { return m_persistent; }
    bool IsViewFloating() const { return m_viewFloating; }

    // The sides it may dock at (CBRS_ALIGN_ bits; 0: it stays floating).
    int GetDockStyle() const { return m_dockStyle; }
    void EnableDocking(int dockStyle);
    // The allow-docking toggle: off while floating keeps the panel floating.
    void ToggleDocking();

    // The frame around the panel while it floats; null while docked.
    CXMiniDockFrameWnd* GetMiniFrame() const;
    CPanelCaption* GetCaption() const { return m_caption; }

    bool IsActivePanel() const;
    void RefreshCaption();

    // A command of the panel (allow docking, close) or, for any other id, its view's.
    bool OnPanelCommand(int id);
    void OnCloseCommand();
    // After the person showed or hid the panel (its toggle action): a hidden panel is no longer active
    // and the frame's commands go to the document's first view; a shown one becomes active.
    void DelayShow(bool show);

    // Print preview shows in the main frame: a floating panel docks and hides until it is over, then
    // floats again where it was, maximised and with docking allowed as before, scrolled back.
    void PrepareForPreview();
    void RestoreAfterPreview();

    // Nothing is recorded while the section is empty.
    void SetSettingsSection(const QString& section) { m_section = section; }
    void SaveFloatingPosition();

    // The caption as the person sees it.
    QRect GetCaptionRect() const;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    LRESULT OnCreateView(const ViewFactory& factory);
    LRESULT OnActivatePanel(WPARAM mode, LPARAM argument);
    LRESULT OnClosePanel();
    void OnTopLevelChanged(bool floating);
    void OnDocked();
    void OnFloated();
    void ReturnViewToDocument();
    void UpdateCaptionOrientation();

    CDockMainFrameBase* m_frame;
    CPanelRegistry* m_registry;
    QPointer<QWidget> m_viewWidget;
    mfcx::CView* m_view = nullptr;
    CDockDocBase* m_document = nullptr;
    int m_kind = 0;
    unsigned m_id;
    bool m_persistent;
    bool m_viewFloating = false;
    bool m_restorePending = false;
    bool m_wasMaximised = false;
    bool m_dockingWasDisabled = false;
    bool m_activating = false;
    int m_dockStyle = CBRS_ALIGN_ANY;
    QPoint m_savedScroll;
    QRect m_previewRect;
    QString m_section;
    CPanelCaption* m_caption;
    CXMiniDockFrameWnd* m_miniFrame;
    mfcx::CMessageTable m_messages;
};
} // namespace dockbase
