#pragma once
// The base of every dialog of the program: window icons that follow the display palette, an anchored
// control layout with a sizing grip and size limits, tooltips for icon buttons, and a modal loop that
// answers the button id. Derived dialogs place their controls with absolute geometry and describe
// their anchors in the layout; OnInitDialog runs once, just before the dialog is first shown.

#include "mfcx/widgets/ControlLayout.h"
#include "mfcx/widgets/SizedIcon.h"
#include "mfcx/widgets/SizingGrip.h"
#include "pmx/DisplayPalette.h"

#include <QDialog>

#include <memory>
#include <set>
#include <span>

namespace mfcx
{
// Answers of the grip hit test.
inline constexpr int HTCLIENT = 1;
inline constexpr int HTBOTTOMLEFT = 16;
inline constexpr int HTBOTTOMRIGHT = 17;

// The control id of a dialog's sizing grip.
inline constexpr int kSizingGripId = 100;

class CXDialog : public QDialog,
                 public pmx::CInterestObserver<pmx::CInterestSubject_DisplayPaletteInterface>
{
public:
    explicit CXDialog(QWidget* parent = nullptr);
    // The items go into the layout at once, without rectangles (they are taken at OnInitDialog).
    CXDialog(std::span<const SLayoutItem> layout, QWidget* parent = nullptr);
    ~CXDialog() override;

    // The icon resource at 32x32 (big) and 16x16 (small); the window icon shows both.
    void SetIcons(int resourceId);
    void AddLayoutItem(const SLayoutItem& item);
    // Adds space to controls: grown ids widen by dx/dy, moved ids move by dx/dy (both: the whole
    // control moves).
    void OffsetControls(const std::set<int>& grow, const std::set<int>& move, int dx, int dy);

    // Runs the modal loop and returns the id the dialog ended with (IDOK, IDCANCEL or a button's id).
    virtual int DoModal();
    // Ends the modal loop with that answer.
    void EndDialog(int result) { done(result); }

    // The grip's corner when the screen point lies on the visible grip (bottom-left for a right-to-left
    // application), else HTCLIENT.
    int OnNcHitTest(QPoint screenPoint) const;
    // The tooltip of a control: the window text of an icon button (at most 79 characters); false for
    // any other control, a zero id or a missing one.
    bool OnToolTipNeedText(int controlId, QString* text) const;

    void OnInterestChanged(void* hint) override;

    CControlLayout& GetLayout() { return m_layout; }
    CSizingGrip* GetSizingGrip() const { return m_grip.get(); }
    QSize GetInitialSize() const { return m_initialSize; }
    bool IsLayoutReady() const { return m_layoutReady; }
    bool IsChild() const { return !isWindow(); }
    CSizedIcon& GetBigIcon() { return m_bigIcon; }
    CSizedIcon& GetSmallIcon() { return m_smallIcon; }

    void setVisible(bool visible) override;
    void accept() override { done(1); }
    void reject() override { done(2); }

protected:
    // Derived dialogs call these first from their own.
    virtual bool OnInitDialog();
    virtual void OnDestroy();

    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyIcons();
    void ApplySizeLimits();

    CSizedIcon m_bigIcon;
    CSizedIcon m_smallIcon;
    CControlLayout m_layout;
    std::unique_ptr<CSizingGrip> m_grip;
    QSize m_initialSize{0, 0};
    bool m_layoutReady = false;
    bool m_initialised = false;
    bool m_destroyed = false;
};
} // namespace mfcx
