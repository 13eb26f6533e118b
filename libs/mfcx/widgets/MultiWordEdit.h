#pragma once
// The multi-part value edit as a widget: the edit logic of mfcx/MultiWordEditCore.h over a plain-text
// edit without wrapping or scroll bars. Keys, paste and copy go to the logic; Enter and Escape pass on
// to the dialog; the change and validity messages are posted to the target (or the parent).
//
// Attached, it replaces its own frame by a border window around itself and its buttons (a spin and a
// drop-down button, siblings in the parent that post 0x8002 and 0x8001 to it) and follows its moves.
// A valid value shows in the underlined variant of its font, an incomplete one in the plain variant.

#include "mfcx/MultiWordEditCore.h"
#include "mfcx/widgets/ControlElements.h"
#include "mfcx/widgets/XFont.h"

#include <QPlainTextEdit>
#include <QPointer>

class QAction;
class QMenu;

#include <memory>

namespace mfcx
{
class CMultiWordEdit : public QPlainTextEdit, public CMultiWordEditCore
{
public:
    static constexpr int kSpinId = 101;
    static constexpr int kDropDownId = 102;
    static constexpr UINT kDropDownMessage = 0x8001;
    static constexpr UINT kSpinMessage = 0x8002;
    // Width of a button or the spin, in device-independent pixels.
    static constexpr int kElementSize = 16;

    explicit CMultiWordEdit(QWidget* parent = nullptr);
    ~CMultiWordEdit() override;

    // Puts the edit into the parent over the rectangle (parent coordinates), stacked just above
    // insertAfter when given, with the parent's font. False without a parent.
    bool CreateEditWindow(QWidget* parent, const QRect& rectangle, int id, QWidget* insertAfter = nullptr);
    // Places the border (when the edit is framed) and the asked-for elements, disabled, over the
    // edit's place, and takes the parent's font. False without a parent.
    bool Attach(bool withSpin, bool withDropDown);
    // Lays out border, elements and edit over the rectangle (parent coordinates).
    void MoveWindowWithButtons(const QRect& rectangle);
    // Screen coordinates: the border's rectangle, else the edit's widened by the buttons.
    void GetOuterWindowRect(QRect& out) const;
    // The plain and underlined variants of the font; the shown one follows validity.
    void SetLogFont(const LOGFONTW& font);

    // Ids of the conversions a derived control appends to "Convert to".
    static constexpr int kFirstConversionId = 40200;
    static constexpr int kLastConversionId = 40299;

    // The context menu: "Convert to" (filled by AppendConversionMenu, greyed when empty) and the edit
    // commands, each greyed as UpdateEditCommand says. Deleted when it closes.
    QMenu* CreateContextMenu();
    // Greys or enables the item of one edit command; any other id is greyed.
    void UpdateEditCommand(QAction* item, int id) const;
    // Runs an edit command (ID_EDIT_CLEAR ... ID_EDIT_SELECT_ALL); false for other ids.
    bool OnEditCommand(int id);
    // Derived controls append one item per conversion, ids from kFirstConversionId, and act on them.
    virtual void AppendConversionMenu(QMenu* /*convertTo*/) {}

    int GetVisibleLines() const noexcept { return m_visibleLines; }
    int GetButtonsWidth() const noexcept { return m_buttonsWidth; }
    CBorderWnd* GetBorder() const { return m_border; }
    CSpinElement* GetSpin() const { return m_spin; }
    CButtonElement* GetDropDown() const { return m_dropDown; }

    // Messages equal to 0 are never posted; a null target means the parent at the time of posting.
    void SetNotifyMessages(UINT changeMessage, UINT validityMessage, QObject* target);
    void SetReadOnly(bool readOnly);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The clipboard's text into the words; a control that reads whole values from text overrides it.
    virtual void Paste();
    // The clipboard's text; empty when there is none.
    static QString GetClipboardText();

private:
    class CSurface;
    friend class CSurface;

    void Copy();
    void FollowGeometry();
    void CenterTextVertically();
    int CountVisibleLines() const;
    void ApplyValidityFont();
    void EnsureCaretLine();
    // A focus change the control makes itself keeps the current part.
    void TakeFocus();

    std::unique_ptr<CSurface> m_surfaceImpl;
    QPointer<QObject> m_target;
    // Siblings in the parent, which owns them; deleted with the edit.
    QPointer<CBorderWnd> m_border;
    QPointer<CSpinElement> m_spin;
    QPointer<CButtonElement> m_dropDown;
    int m_buttonsWidth = 0;
    CXFont m_plainFont;
    CXFont m_underlinedFont;
    int m_fontHeight = 0; // of the description given to SetLogFont; 0 before
    bool m_haveFont = false;
    int m_focusCount = 0;
    int m_visibleLines = 1;
    bool m_laying = false;
};
} // namespace mfcx
