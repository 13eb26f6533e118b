/*
 * Keeps a plain-text pane whose caret decides whether new output is followed. SetText and
 * AppendText end non-empty text with a line break, so the caret they place rests on an empty last
 * line. Ctrl+click goes through LinkAt to the owner's callback, while Ctrl+V and the menu share
 * Paste. The palette subscription made in the constructor brings colour changes back to
 * ApplyBackground and ends in the destructor.
 */
#include "mfcx/widgets/XRichEditCtrl.h"

#include "env/ContextScope.h"
#include "mfcx/widgets/SystemMetrics.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>

namespace mfcx
{
CXRichEditCtrl::CXRichEditCtrl(LinkCallback onLink, QWidget* parent) : QTextEdit(parent), m_onLink(std::move(onLink))
{
    setAcceptRichText(false);
    pmx::GetDisplayPaletteSubject().Subscribe(this);
    // The layout reports fractional sizes; rounding up makes a height of 100.2 ask for 101 pixels.
    // The connection belongs to the current document's layout, so replacing the document would
    // need it made again.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this](const QSizeF& size) { m_requested = QRect(0, 0, qCeil(size.width()), qCeil(size.height())); });
}

CXRichEditCtrl::~CXRichEditCtrl()
{
    pmx::GetDisplayPaletteSubject().Unsubscribe(this);
}

void CXRichEditCtrl::SetText(const QString& text)
{
    setPlainText(text.isEmpty() ? text : text + QLatin1Char('\n'));
    moveCursor(QTextCursor::End);
}

void CXRichEditCtrl::AppendText(const QString& text)
{
    if (text.isEmpty())
        return;
    const QTextCursor kept = textCursor();
    QTextCursor probe(document());
    // The start of the selection counts, not the caret: a selection begun higher up means the
    // reader is elsewhere, even if it reaches the last line.
    probe.setPosition(kept.selectionStart());
    // A caret on the last line follows the end.
    const bool following = probe.block() == document()->lastBlock();
    // A separate cursor does the insertion, because inserting through the widget's own would
    // replace the reader's selection.
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(text + QLatin1Char('\n'));
    if (following)
    {
        moveCursor(QTextCursor::End);
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    }
    else
        setTextCursor(kept);
}

void CXRichEditCtrl::SetBackgroundSysColor(int index)
{
    m_backgroundIndex = index;
    ApplyBackground();
}

void CXRichEditCtrl::ApplyBackground()
{
    if (m_backgroundIndex < 0)
        return;
    const COLORREF c = GetSysColor(m_backgroundIndex);
    QPalette p = palette();
    // COLORREF holds red in the low byte: 0x00C0FF10 gives red 0x10, green 0xFF and blue 0xC0.
    p.setColor(QPalette::Base, QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    setPalette(p);
}

void CXRichEditCtrl::OnInterestChanged(void*)
{
    ApplyBackground();
}

QString CXRichEditCtrl::LinkAt(QPoint viewportPoint) const
{
    static const QRegularExpression address(QStringLiteral(R"((?:https?://|mailto:|www\.)[^\s<>"]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QTextCursor at = cursorForPosition(viewportPoint);
    const QTextBlock block = at.block();
    const int offset = at.position() - block.position();
    for (auto it = address.globalMatch(block.text()); it.hasNext();)
    {
        const auto match = it.next();
        if (offset >= match.capturedStart() && offset < match.capturedEnd())
            return match.captured();
    }
    return {};
}

void CXRichEditCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    QTextEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier) && m_onLink)
        if (const QString link = LinkAt(event->position().toPoint()); !link.isEmpty())
            m_onLink(link);
}

void CXRichEditCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_V)
    {
        // In a read-only pane the key is swallowed here and does not reach QTextEdit.
        if (!isReadOnly())
            Paste();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void CXRichEditCtrl::Paste()
{
    // Replaces the current selection, if there is one. The read-only check is left to the callers:
    // the key handler and the menu both make it first.
    const QString text = QApplication::clipboard()->text();
    if (!text.isEmpty())
        textCursor().insertText(text);
}

QMenu* CXRichEditCtrl::CreateEditMenu()
{
    const auto tr = [](const char16_t* t) { return QString::fromUtf16(env::TranslateText(t, __FILE__, __LINE__)); };
    const QTextCursor cursor = textCursor();
    const bool selection = cursor.hasSelection();
    // characterCount includes the final paragraph separator, which a selection cannot cover:
    // "alpha beta" with its line break counts 12, and selecting everything ends at 11.
    const int length = document()->characterCount() - 1;
    auto* menu = new QMenu(this);
    menu->addAction(tr(u"Copy\tctrl+C"), this, &QTextEdit::copy)->setEnabled(selection);
    menu->addAction(tr(u"Cut\tctrl+X"), this, &QTextEdit::cut)->setEnabled(selection && !isReadOnly());
    menu->addAction(tr(u"Paste\tctrl+V"), this, [this] { Paste(); })
        ->setEnabled(!isReadOnly() && !QApplication::clipboard()->text().isEmpty());
    const bool all = cursor.selectionStart() == 0 && cursor.selectionEnd() == length && length > 0;
    menu->addAction(tr(u"Select All"), this, &QTextEdit::selectAll)->setEnabled(!all);
    return menu;
}

void CXRichEditCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreateEditMenu();
    // popup returns at once, so the menu must outlive this call and delete itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
} // namespace mfcx
