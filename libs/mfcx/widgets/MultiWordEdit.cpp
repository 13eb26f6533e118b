/*
 * Joins the multi-part edit logic of CMultiWordEditCore to a Qt plain text widget. Keys, clicks,
 * focus changes and element messages come in as Qt events and are passed to the core, which reads
 * and changes the text through the CSurface adapter. The adapter keeps the text with "\r\n" and
 * converts positions both ways. The border, spin and drop-down are separate widgets laid out
 * beside the edit in its parent's coordinates, so moving, showing, hiding and deleting them is
 * done here by hand. Attach needs a parent, and from then on the edit's geometry excludes the
 * buttons' width.
 */
#include "mfcx/widgets/MultiWordEdit.h"

#include "env/ContextScope.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/CommandManager.h"
#include "mfcx/widgets/Interaction.h"
#include "mfcx/widgets/LogFont.h"
#include "mfcx/widgets/Message.h"
#include "mfcx/widgets/WindowFacts.h"
#include "winx/widgets/Clipboard.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPalette>
#include <QScrollBar>
#include <QTextBlock>

#include <cstdlib>

namespace mfcx
{
namespace
{
// Pixels between the border and the text at the top and bottom.
constexpr int kTextInset = 2;
} // namespace

// The widget counts a line break as one position where the logic counts "\r\n" as two.
class CMultiWordEdit::CSurface : public IMultiWordEditSurface
{
public:
    explicit CSurface(CMultiWordEdit& edit) : m_edit(edit) {}

    // Answers from the stored copy, since the widget holds only "\n" and could not give the "\r\n"
    // back.
    QString GetText() const override { return m_text; }
    void SetText(const QString& text) override
    {
        m_text = text;
        QString shown = text;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // Keeps the edit from announcing a change that the logic made itself.
        const QSignalBlocker blocker(&m_edit);
        // The first visible line stays where it was.
        QScrollBar* lines = m_edit.verticalScrollBar();
        const int first = lines->value();
        m_edit.setPlainText(shown);
        lines->setValue(first);
    }
    void GetSel(int& start, int& end) const override
    {
        const QTextCursor cursor = m_edit.textCursor();
        // The cursor gives its selection in ascending order, so start is never greater than end,
        // whichever end the caret is at.
        start = ToModel(cursor.selectionStart());
        end = ToModel(cursor.selectionEnd());
    }
    void SetSel(int start, int end) override
    {
        QTextCursor cursor = m_edit.textCursor();
        // characterCount includes the document's closing paragraph mark, which is no caret
        // position; an empty text gives 0.
        const int length = int(m_edit.document()->characterCount()) - 1;
        cursor.setPosition(std::clamp(ToWidget(start), 0, length));
        // The start becomes the anchor and the end the caret.
        cursor.setPosition(std::clamp(ToWidget(end), 0, length), QTextCursor::KeepAnchor);
        m_edit.setTextCursor(cursor);
    }
    // The argument is not needed: the font is chosen by asking the core whether the value is
    // valid.
    void SetUnderlined(bool /*underlined*/) override { m_edit.ApplyValidityFont(); }
    void ScrollCaret() override { m_edit.ensureCursorVisible(); }
    // Through the interaction service, so that tests script the box instead of waiting on it.
    void Beep() override { GetInteraction().Beep(); }
    void ShowWarning(const QString& message) override
    {
        GetInteraction().MessageBox(&m_edit, message, m_edit.window()->windowTitle(), MB_OK | MB_ICONWARNING);
    }
    void SetFocus() override { m_edit.TakeFocus(); }
    bool IsReadOnly() const override { return m_edit.isReadOnly(); }
    void PostToOwner(UINT message, int wParam) override
    {
        // Without a target of its own the notification goes to the parent, and with neither it is
        // dropped.
        QObject* target = m_edit.m_target ? m_edit.m_target.data() : m_edit.parent();
        if (target)
            PostMessage(target, message, WPARAM(wParam));
    }
    void EnableElements(bool spin, bool dropDown) override
    {
        if (m_edit.m_spin)
            m_edit.m_spin->setEnabled(spin);
        if (m_edit.m_dropDown)
            m_edit.m_dropDown->setEnabled(dropDown);
    }
    bool IsSpinEnabled() const override { return m_edit.m_spin && m_edit.m_spin->isEnabled(); }
    bool HasRoomForTwoLines() const override
    {
        QRect outer;
        m_edit.GetOuterWindowRect(outer);
        return outer.height() >= 2 * kElementSize;
    }
    void EnsureCaretLineVisible() override { m_edit.EnsureCaretLine(); }

private:
    // Takes off one for each "\n" before the position. In "ab\r\ncd" the c is at 4 for the logic
    // and at 3 in the widget. This relies on each "\n" being the second half of a "\r\n".
    int ToWidget(int position) const
    {
        position = std::clamp(position, 0, int(m_text.size()));
        return position - int(QStringView(m_text).left(position).count(u'\n'));
    }
    // Walks the stored text one widget position at a time, stepping over "\r\n" as a pair. In
    // "ab\r\ncd" widget position 3 takes steps of 1, 1 and 2 and gives 4. Positions past the end
    // stop at the text's length.
    int ToModel(int position) const
    {
        int model = 0;
        for (int widget = 0; widget < position && model < m_text.size(); ++widget)
            model +=
                m_text[model] == u'\r' && model + 1 < m_text.size() && m_text[model + 1] == u'\n' ? 2 : 1;
        return model;
    }

    CMultiWordEdit& m_edit;
    QString m_text;
};

namespace
{
// An edit shows its selection only while it has the focus, so one field of a dialog looks focused: the
// selection of a field without it is drawn in the field's own colours. Kept up as palettes change.
void HideSelectionWithoutFocus(QWidget* edit)
{
    QPalette palette = edit->palette();
    const QBrush base = palette.brush(QPalette::Inactive, QPalette::Base);
    const QBrush text = palette.brush(QPalette::Inactive, QPalette::Text);
    // setPalette raises another palette change, which leads back here through event(); this
    // comparison ends the round.
    if (palette.brush(QPalette::Inactive, QPalette::Highlight) == base &&
        palette.brush(QPalette::Inactive, QPalette::HighlightedText) == text)
        return;
    palette.setBrush(QPalette::Inactive, QPalette::Highlight, base);
    palette.setBrush(QPalette::Inactive, QPalette::HighlightedText, text);
    edit->setPalette(palette);
}
} // namespace

CMultiWordEdit::CMultiWordEdit(QWidget* parent)
    : QPlainTextEdit(parent), m_surfaceImpl(std::make_unique<CSurface>(*this))
{
    // With no wrapping a text block is exactly one line, which EnsureCaretLine relies on when it
    // uses a block number as a scroll position.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The core sets the whole text anew through the surface, so the widget keeps no undo history
    // of its own.
    setUndoRedoEnabled(false);
    setTabChangesFocus(true);
    document()->setDocumentMargin(0);
    CenterTextVertically();
    SetSurface(m_surfaceImpl.get());
    HideSelectionWithoutFocus(this);
}

CMultiWordEdit::~CMultiWordEdit()
{
    // The surface is a member and is destroyed before the base classes, so the core has to let go
    // of it first.
    SetSurface(nullptr);
    // The elements are not children of the edit, so they do not go with it; deleting one that was
    // never created does nothing.
    delete m_dropDown.data();
    delete m_spin.data();
    delete m_border.data();
}

void CMultiWordEdit::SetNotifyMessages(UINT changeMessage, UINT validityMessage, QObject* target)
{
    CMultiWordEditCore::SetNotifyMessages(changeMessage, validityMessage);
    m_target = target;
}

void CMultiWordEdit::SetReadOnly(bool readOnly)
{
    setReadOnly(readOnly);
    UpdateElements();
}

bool CMultiWordEdit::CreateEditWindow(QWidget* parent, const QRect& rectangle, int id, QWidget* insertAfter)
{
    // Creation fails without a parent, whose font and coordinates are used below.
    if (!parent)
        return false;
    setParent(parent);
    setGeometry(rectangle);
    SetDlgCtrlID(this, id);
    // Right after it in the dialog's order: behind it, and next to it in the tab chain.
    if (insertAfter && insertAfter->parentWidget() == parent)
    {
        stackUnder(insertAfter);
        setTabOrder(insertAfter, this);
    }
    SetLogFont(CLogFont(&parent->font()).m_logFont);
    show(); // a child added to a shown window stays hidden otherwise
    return true;
}

// Turns the edit into a composite: its frame is replaced by a separate border and the wanted
// buttons are added. Each part is created only if it is not there yet, so a second call can add a
// button without doubling the others. Returns false without a parent to place the parts in.
bool CMultiWordEdit::Attach(bool withSpin, bool withDropDown)
{
    QWidget* parent = parentWidget();
    if (!parent)
        return false;
    setLayoutDirection(Qt::LeftToRight);
    if (frameShape() != QFrame::NoFrame && !m_border)
    {
        // Taken before the frame is removed, with the width of buttons already laid out added
        // back.
        const QRect outer = geometry().adjusted(0, 0, m_buttonsWidth, 0);
        setFrameShape(QFrame::NoFrame);
        m_border = new CBorderWnd;
        // QRect's right and bottom are the last pixels inside, so one is added to get the edges
        // beyond them: x 10 and width 100 give right() 109 and an edge of 110.
        m_border->CreateBorder(outer.left(), outer.top(), outer.right() + 1, outer.bottom() + 1, parent);
        m_border->stackUnder(this);
    }
    QRect inner = geometry();
    if (m_border)
    {
        // The border spans the buttons too, so its inside is the whole area to be shared out
        // again.
        const int edge = m_border->EdgeWidth();
        inner = m_border->geometry().adjusted(edge, edge, -edge, -edge);
    }
    // Only a starting size; MoveWindowWithButtons sets the final place.
    const QRect square(0, 0, kElementSize, kElementSize);
    if (withDropDown && !m_dropDown)
    {
        m_dropDown = new CButtonElement;
        m_dropDown->CreateDropDown(square, kDropDownId, this, kDropDownMessage);
        // The buttons start disabled, as the edit need not have the focus yet.
        m_dropDown->setEnabled(false);
    }
    if (withSpin && !m_spin)
    {
        m_spin = new CSpinElement;
        m_spin->CreateSpin(square, kSpinId, this, kSpinMessage);
        m_spin->setEnabled(false);
    }
    MoveWindowWithButtons(inner);
    SetLogFont(CLogFont(&parent->font()).m_logFont);
    return true;
}

// Shares r, the area inside the border, between the edit on the left and the buttons on the right.
// Taking an element size of 10 and r 100 wide with both buttons: at height 20 they are stacked,
// the spin 11 high above the drop-down 9 high, and the edit is 90 wide. At height 19 they stand
// side by side, the drop-down at x 90 and the spin at x 80, and the edit is 80 wide.
void CMultiWordEdit::MoveWindowWithButtons(const QRect& r)
{
    // The setGeometry call below raises move and resize events, and FollowGeometry would lay
    // everything out again from within them. The old value is put back at the end, so nested calls
    // keep the guard.
    const bool wasLaying = std::exchange(m_laying, true);
    if (m_border)
    {
        QRect outer = r;
        m_border->InflateByEdge(outer);
        m_border->setGeometry(outer);
    }
    const int s = kElementSize;
    const int h = r.height();
    int buttons = 0;
    const bool stacked = h >= 2 * s && m_dropDown && m_spin;
    if (m_dropDown)
    {
        // When stacked, the drop-down adds no width of its own, since the spin above it stands in
        // the same column and counts it.
        if (stacked)
            m_dropDown->setGeometry(r.x() + r.width() - s, r.y() + h / 2 + 1, s, h - h / 2 - 1);
        else
        {
            m_dropDown->setGeometry(r.x() + r.width() - s, r.y(), s, h);
            buttons += s;
        }
    }
    if (m_spin)
    {
        m_spin->setGeometry(r.x() + r.width() - buttons - s, r.y(), s, stacked ? h / 2 + 1 : h);
        buttons += s;
    }
    // Stored before the edit is resized; FollowGeometry and GetOuterWindowRect add it to the
    // edit's width to get the whole again.
    m_buttonsWidth = buttons;
    setGeometry(r.x(), r.y(), r.width() - buttons, h);
    CenterTextVertically();
    m_visibleLines = CountVisibleLines();
    m_laying = wasLaying;
}

// Gives the whole control, border and buttons included, in screen coordinates. Without a border it
// is the edit widened by the buttons, and without a parent the edit's own geometry already is on
// the screen.
void CMultiWordEdit::GetOuterWindowRect(QRect& out) const
{
    if (m_border)
    {
        out = QRect(m_border->mapToGlobal(QPoint(0, 0)), m_border->size());
        return;
    }
    const QWidget* parent = parentWidget();
    const QRect own = geometry().adjusted(0, 0, m_buttonsWidth, 0);
    out = parent ? QRect(parent->mapToGlobal(own.topLeft()), own.size()) : own;
}

// Prepares two fonts that differ only in the underline, so a change of validity just switches
// between them. The height is kept for counting the lines that fit.
void CMultiWordEdit::SetLogFont(const LOGFONTW& font)
{
    m_plainFont.Release();
    m_underlinedFont.Release();
    LOGFONTW variant = font;
    variant.lfUnderline = 0;
    m_plainFont.CreateFontIndirect(variant);
    variant.lfUnderline = 1;
    m_underlinedFont.CreateFontIndirect(variant);
    m_fontHeight = font.lfHeight;
    m_haveFont = true;
    ApplyValidityFont();
    m_visibleLines = CountVisibleLines();
}

void CMultiWordEdit::ApplyValidityFont()
{
    // A valid value is shown underlined, an invalid one plain.
    const bool valid = IsValueValid();
    if (m_haveFont)
    {
        const QFont* shown = (valid ? m_underlinedFont : m_plainFont).GetFont();
        if (shown)
            setFont(*shown);
    }
    else
    {
        // Until SetLogFont has been called, only the underline of the widget's own font is
        // changed.
        QFont own = font();
        own.setUnderline(valid);
        setFont(own);
    }
    CenterTextVertically();
}

void CMultiWordEdit::CenterTextVertically()
{
    // The text area is the client area less a small inset at the top and the bottom.
    const QMargins wanted(kTextInset, kTextInset, 0, kTextInset);
    // This runs on every layout, show and font change, so margins that are already right are left
    // alone to spare another layout.
    if (viewportMargins() != wanted)
        setViewportMargins(wanted);
}

int CMultiWordEdit::CountVisibleLines() const
{
    // A description without a height (0) asks for the face's default size: count one line.
    if (!m_haveFont || m_fontHeight == 0)
        return 1;
    // The text area as laid out from the geometry, which a hidden window has too.
    const QMargins margins = viewportMargins();
    // The height may be negative in a font description, so its size alone counts. With -13, a text
    // area of 25 pixels gives 1 line and one of 30 gives 2; larger areas still count as 2.
    const int lines = (contentsRect().height() - margins.top() - margins.bottom()) / std::abs(m_fontHeight);
    return lines < 2 ? 1 : 2;
}

void CMultiWordEdit::EnsureCaretLine()
{
    const int line = textCursor().block().blockNumber();
    QScrollBar* lines = verticalScrollBar();
    const int first = lines->value();
    if (line > first + m_visibleLines - 1)
        lines->setValue(first + line - (first + m_visibleLines - 1));
    else if (line < first)
        lines->setValue(line);
}

void CMultiWordEdit::TakeFocus()
{
    // Lets focusInEvent, which can run inside setFocus, see that the control gave itself the
    // focus. A counter rather than a flag, so that nested calls do not end it early.
    ++m_focusCount;
    setFocus(Qt::OtherFocusReason);
    --m_focusCount;
}

// Brings the border and buttons along when the edit is moved or resized from outside. A geometry
// set from outside is that of the edit alone, and the buttons are added to it.
void CMultiWordEdit::FollowGeometry()
{
    // Nothing to do in the middle of our own layout, or for a plain edit without elements.
    if (m_laying || (!m_border && !m_spin && !m_dropDown))
        return;
    QRect r = geometry();
    const QWidget* parent = parentWidget();
    if (parent && parent->layoutDirection() == Qt::RightToLeft)
        r.setLeft(r.left() - m_buttonsWidth);
    else
        r.setRight(r.right() + m_buttonsWidth);
    MoveWindowWithButtons(r);
    for (QWidget* element :
         {static_cast<QWidget*>(m_border), static_cast<QWidget*>(m_spin), static_cast<QWidget*>(m_dropDown)})
        if (element)
            element->update();
}

bool CMultiWordEdit::event(QEvent* event)
{
    // The buttons report through the message numbers given to them in Attach; other messages go on
    // to the base class.
    if (event->type() == CMessageEvent::EventType())
    {
        auto* message = static_cast<CMessageEvent*>(event);
        if (message->m_message == kDropDownMessage)
        {
            OnDropDown();
            return true;
        }
        if (message->m_message == kSpinMessage)
        {
            OnSpin(int(message->m_wParam));
            return true;
        }
    }
    const bool handled = QPlainTextEdit::event(event);
    // A new palette or style can bring back a visible selection colour, so it is hidden again once
    // the base class has taken the change.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        HideSelectionWithoutFocus(this);
    return handled;
}

void CMultiWordEdit::moveEvent(QMoveEvent* event)
{
    QPlainTextEdit::moveEvent(event);
    FollowGeometry();
}

void CMultiWordEdit::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    FollowGeometry();
    // Counted here as well, because FollowGeometry returns early for an edit without elements.
    m_visibleLines = CountVisibleLines();
}

void CMultiWordEdit::showEvent(QShowEvent* event)
{
    QPlainTextEdit::showEvent(event);
    CenterTextVertically();
    // The elements are siblings of the edit and would stay hidden when it is shown on its own.
    for (QWidget* element :
         {static_cast<QWidget*>(m_border), static_cast<QWidget*>(m_spin), static_cast<QWidget*>(m_dropDown)})
        if (element)
            element->show();
}

void CMultiWordEdit::hideEvent(QHideEvent* event)
{
    QPlainTextEdit::hideEvent(event);
    if (!isHidden())
        return; // the parent was hidden, which hides the elements too
    for (QWidget* element :
         {static_cast<QWidget*>(m_border), static_cast<QWidget*>(m_spin), static_cast<QWidget*>(m_dropDown)})
        if (element)
            element->hide();
}

void CMultiWordEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
    {
        // Ignored keys go on to the parent, so a dialog can still act on Enter and Escape.
        event->ignore();
        return;
    }
    if (event->modifiers() & Qt::ControlModifier)
    {
        if (key == Qt::Key_C || key == Qt::Key_Insert)
            OnEditCommand(ID_EDIT_COPY);
        else if (key == Qt::Key_V)
            OnEditCommand(ID_EDIT_PASTE);
        else if (key == Qt::Key_X)
            OnEditCommand(ID_EDIT_CUT);
        else if (key == Qt::Key_A)
            OnEditCommand(ID_EDIT_SELECT_ALL);
        // Other Ctrl combinations end here and do not reach the widget's own editing shortcuts.
        return;
    }
    switch (key)
    {
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
    {
        const Key k = key == Qt::Key_Home   ? Key::Home
                      : key == Qt::Key_End  ? Key::End
                      : key == Qt::Key_Left ? Key::Left
                                            : Key::Right;
        // The widget moves the caret itself, and the core is asked before and after the move so
        // that it can act on both positions.
        OnKeyBeforeDefault(k);
        QPlainTextEdit::keyPressEvent(event);
        OnKeyAfterDefault(k);
        return;
    }
    case Qt::Key_Up:
        // The widget's own line movement is left out for Up and Down; the core alone decides what
        // they do.
        OnKeyAfterDefault(Key::Up);
        return;
    case Qt::Key_Down:
        OnKeyAfterDefault(Key::Down);
        return;
    case Qt::Key_Delete:
        OnForwardDelete();
        return;
    case Qt::Key_Backspace:
        // Backspace goes to the core as character code 8, on the same path as typed text.
        OnChar(8);
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        event->ignore();
        return;
    default:
        break;
    }
    const QString text = event->text();
    if (text.isEmpty())
    {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // Typed characters go to the core one UTF-16 unit at a time and not to the widget, so the core
    // decides whether and how the text changes.
    for (const QChar c : text)
        OnChar(c.unicode());
}

void CMultiWordEdit::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    // A click places the caret itself; focus back from our own pop-up, or given by the control itself,
    // keeps the part.
    OnFocusIn(m_focusCount > 0 || event->reason() == Qt::MouseFocusReason ||
              event->reason() == Qt::PopupFocusReason);
}

void CMultiWordEdit::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    // Our own menu takes the focus only for a while, so the buttons stay enabled and the core is
    // not told that the focus has left.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    // The elements never take the focus, so it went elsewhere; they wake with the focus.
    m_surfaceImpl->EnableElements(false, false);
    OnFocusOut();
}

void CMultiWordEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class finishes with the caret and selection first, so the core sees where the click
    // left them.
    QPlainTextEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        OnClick();
}

void CMultiWordEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    QPlainTextEdit::mouseDoubleClickEvent(event);
    OnDoubleClick();
}

void CMultiWordEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // Built before the focus is taken, so the items' states follow the selection as it was at that
    // moment. popup() returns at once, and the menu deletes itself when closed.
    QMenu* menu = CreateContextMenu();
    TakeFocus();
    // From the keyboard Qt gives the caret's place.
    menu->popup(event->globalPos());
}

QMenu* CMultiWordEdit::CreateContextMenu()
{
    const auto tr = [](const char16_t* text)
    { return QString::fromUtf16(env::TranslateText(text, __FILE__, __LINE__)); };
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QMenu* convertTo = menu->addMenu(tr(u"Convert to"));
    AppendConversionMenu(convertTo);
    // Shown but disabled when the core has no conversion to offer.
    convertTo->menuAction()->setEnabled(!convertTo->isEmpty());
    menu->addSeparator();
    const auto add = [this, menu](const QString& text, int id)
    {
        QAction* item = menu->addAction(text);
        CCommandManager::SetCommandId(item, id);
        // The state is worked out once, while the menu is built, and is not refreshed while it is
        // open.
        UpdateEditCommand(item, id);
        connect(item, &QAction::triggered, this, [this, id] { OnEditCommand(id); });
    };
    // The part after the tab is shown as the shortcut but binds no key; keyPressEvent handles the
    // keys themselves.
    add(tr(u"Cu&t\tCtrl+X"), ID_EDIT_CUT);
    add(tr(u"&Copy\tCtrl+C"), ID_EDIT_COPY);
    add(tr(u"&Paste\tCtrl+V"), ID_EDIT_PASTE);
    add(tr(u"&Delete\tDEL"), ID_EDIT_CLEAR);
    menu->addSeparator();
    add(tr(u"Select &All\tCtrl+A"), ID_EDIT_SELECT_ALL);
    add(tr(u"C&lear All\t"), ID_EDIT_CLEAR_ALL);
    return menu;
}

// Enables a menu item by the selection, the text, the read-only state and, for pasting, the
// clipboard. An id not listed here is disabled.
void CMultiWordEdit::UpdateEditCommand(QAction* item, int id) const
{
    int s = 0, e = 0;
    m_surfaceImpl->GetSel(s, e);
    const bool readOnly = isReadOnly();
    bool enabled = false;
    switch (id)
    {
    case ID_EDIT_CUT:
    case ID_EDIT_CLEAR:
        enabled = !readOnly && s != e;
        break;
    case ID_EDIT_COPY:
        enabled = s != e;
        break;
    case ID_EDIT_CLEAR_ALL:
        enabled = !readOnly;
        break;
    case ID_EDIT_PASTE:
        if (!readOnly)
        {
            const winx::CClipboard clipboard(true);
            QString text;
            // Pasting is offered only when the clipboard can be opened and holds text that is not
            // empty.
            enabled = clipboard.IsOpen() && clipboard.GetText(text) && !text.isEmpty();
        }
        break;
    case ID_EDIT_SELECT_ALL:
        enabled = !m_surfaceImpl->GetText().isEmpty();
        break;
    default:
        break;
    }
    item->setEnabled(enabled);
}

// The common end of menu items and Ctrl keys. Returns true for each id it knows, even when a
// read-only field leaves nothing to do, and false for others.
bool CMultiWordEdit::OnEditCommand(int id)
{
    switch (id)
    {
    case ID_EDIT_CLEAR:
        OnClear();
        return true;
    case ID_EDIT_CLEAR_ALL:
        // Surface positions count "\r\n" as two, so the size of the stored text is the right end.
        m_surfaceImpl->SetSel(0, int(m_surfaceImpl->GetText().size()));
        OnClear();
        return true;
    case ID_EDIT_COPY:
        Copy();
        return true;
    case ID_EDIT_CUT:
        if (!isReadOnly())
        {
            // Copied first, since clearing removes the selected text.
            Copy();
            OnClear();
        }
        return true;
    case ID_EDIT_PASTE:
        Paste();
        return true;
    // Does the same as the Delete key.
    case ID_EDIT_REPLACE:
        OnForwardDelete();
        return true;
    case ID_EDIT_SELECT_ALL:
        m_surfaceImpl->SetSel(0, int(m_surfaceImpl->GetText().size()));
        return true;
    default:
        return false;
    }
}

void CMultiWordEdit::Copy()
{
    winx::CClipboard clipboard;
    if (clipboard.IsOpen())
        clipboard.SetText(GetCopyText());
}

// Gives an empty string when the clipboard cannot be opened or read, so callers need no separate
// error case.
QString CMultiWordEdit::GetClipboardText()
{
    QString text;
    const winx::CClipboard clipboard(true);
    if (!clipboard.IsOpen() || !clipboard.GetText(text))
        text.clear();
    return text;
}

void CMultiWordEdit::Paste()
{
    // Checked before the clipboard is opened, so a read-only field does not touch it.
    if (isReadOnly())
        return;
    OnPaste(GetClipboardText());
}
} // namespace mfcx
