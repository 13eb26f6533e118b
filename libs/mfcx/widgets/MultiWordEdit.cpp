#include "mfcx/widgets/MultiWordEdit.h"

#include "mfcx/widgets/Message.h"
#include "winx/widgets/Clipboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTextBlock>

namespace mfcx
{
// The widget counts a line break as one position where the logic counts "\r\n" as two.
class CMultiWordEdit::CSurface : public IMultiWordEditSurface
{
public:
    explicit CSurface(CMultiWordEdit& edit) : m_edit(edit) {}

    QString GetText() const override { return m_text; }
    void SetText(const QString& text) override
    {
        m_text = text;
        QString shown = text;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const QSignalBlocker blocker(&m_edit);
        m_edit.setPlainText(shown);
    }
    void GetSel(int& start, int& end) const override
    {
        const QTextCursor cursor = m_edit.textCursor();
        start = ToModel(cursor.selectionStart());
        end = ToModel(cursor.selectionEnd());
    }
    void SetSel(int start, int end) override
    {
        QTextCursor cursor = m_edit.textCursor();
        const int length = int(m_edit.document()->characterCount()) - 1;
        cursor.setPosition(std::clamp(ToWidget(start), 0, length));
        cursor.setPosition(std::clamp(ToWidget(end), 0, length), QTextCursor::KeepAnchor);
        m_edit.setTextCursor(cursor);
    }
    void SetUnderlined(bool underlined) override
    {
        QFont font = m_edit.font();
        font.setUnderline(underlined);
        m_edit.setFont(font);
    }
    void ScrollCaret() override { m_edit.ensureCursorVisible(); }
    void Beep() override { QApplication::beep(); }
    void ShowWarning(const QString& message) override
    {
        QMessageBox::warning(&m_edit, m_edit.window()->windowTitle(), message);
    }
    void SetFocus() override { m_edit.setFocus(Qt::OtherFocusReason); }
    bool IsReadOnly() const override { return m_edit.isReadOnly(); }
    void PostToOwner(UINT message, int wParam) override
    {
        QObject* target = m_edit.m_target ? m_edit.m_target.data() : m_edit.parent();
        if (target)
            PostMessage(target, message, WPARAM(wParam));
    }
    void EnableElements(bool spin, bool dropDown) override
    {
        m_spin = spin;
        m_dropDown = dropDown;
    }
    bool IsSpinEnabled() const override { return m_spin; }
    bool HasRoomForTwoLines() const override { return m_edit.height() >= 2 * 16; }

private:
    int ToWidget(int position) const
    {
        position = std::clamp(position, 0, int(m_text.size()));
        return position - int(QStringView(m_text).left(position).count(u'\n'));
    }
    int ToModel(int position) const
    {
        int model = 0;
        for (int widget = 0; widget < position && model < m_text.size(); ++widget)
            model += m_text[model] == u'\r' && model + 1 < m_text.size() && m_text[model + 1] == u'\n' ? 2 : 1;
        return model;
    }

    CMultiWordEdit& m_edit;
    QString m_text;
    bool m_spin = false;
    bool m_dropDown = false;
};

CMultiWordEdit::CMultiWordEdit(QWidget* parent)
    : QPlainTextEdit(parent), m_surfaceImpl(std::make_unique<CSurface>(*this))
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUndoRedoEnabled(false);
    setTabChangesFocus(true);
    SetSurface(m_surfaceImpl.get());
}

CMultiWordEdit::~CMultiWordEdit() { SetSurface(nullptr); }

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

void CMultiWordEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
    {
        event->ignore();
        return;
    }
    if (event->modifiers() & Qt::ControlModifier)
    {
        if (key == Qt::Key_C || key == Qt::Key_Insert)
            Copy();
        else if (key == Qt::Key_V)
            Paste();
        else if (key == Qt::Key_X)
        {
            Copy();
            OnClear();
        }
        else if (key == Qt::Key_A)
            m_surfaceImpl->SetSel(0, int(GetText().size()));
        return;
    }
    switch (key)
    {
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
    {
        const Key k = key == Qt::Key_Home  ? Key::Home
                      : key == Qt::Key_End ? Key::End
                      : key == Qt::Key_Left ? Key::Left
                                            : Key::Right;
        OnKeyBeforeDefault(k);
        QPlainTextEdit::keyPressEvent(event);
        OnKeyAfterDefault(k);
        return;
    }
    case Qt::Key_Up:
        OnKeyAfterDefault(Key::Up);
        return;
    case Qt::Key_Down:
        OnKeyAfterDefault(Key::Down);
        return;
    case Qt::Key_Delete:
        OnForwardDelete();
        return;
    case Qt::Key_Backspace:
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
    for (const QChar c : text)
        OnChar(c.unicode());
}

void CMultiWordEdit::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    // A click places the caret itself; focus back from our own pop-up keeps the part.
    OnFocusIn(event->reason() == Qt::MouseFocusReason || event->reason() == Qt::PopupFocusReason);
}

void CMultiWordEdit::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason)
        OnFocusOut();
}

void CMultiWordEdit::mouseReleaseEvent(QMouseEvent* event)
{
    QPlainTextEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        OnClick();
}

void CMultiWordEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    QPlainTextEdit::mouseDoubleClickEvent(event);
    OnDoubleClick();
}

void CMultiWordEdit::contextMenuEvent(QContextMenuEvent* event) { event->ignore(); }

void CMultiWordEdit::Copy()
{
    winx::CClipboard clipboard;
    if (clipboard.IsOpen())
        clipboard.SetText(GetCopyText());
}

void CMultiWordEdit::Paste()
{
    if (isReadOnly())
        return;
    QString text;
    {
        winx::CClipboard clipboard(true);
        if (!clipboard.IsOpen() || !clipboard.GetText(text))
            text.clear();
    }
    OnPaste(text);
}
} // namespace mfcx
