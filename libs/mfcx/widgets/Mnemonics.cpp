/*
 * Reads ampersand marks in label texts and gives labels the buddy that makes their mnemonics work.
 * Binding goes over the labels under a root, skips those with a buddy, rich text or no mark, and
 * then searches the focus chain; without a target the marks are stripped.
 */
#include "mfcx/widgets/Mnemonics.h"

#include <QLabel>
#include <QTextDocument>
#include <QWidget>

namespace mfcx
{
QString StripMnemonic(const QString& text)
{
    QString stripped;
    stripped.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        // Skips the mark and keeps the character after it, so "&&" leaves one ampersand; a
        // trailing one has nothing to mark and stays.
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        stripped += text[i];
    }
    return stripped;
}

bool HasMnemonic(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i] == u'&')
        {
            if (text[i + 1].isLetterOrNumber())
                return true;
            ++i; // "&&" and "& " mark nothing
        }
    return false;
}

namespace
{
bool IsPlainText(const QLabel& label)
{
    switch (label.textFormat())
    {
    case Qt::PlainText:
        return true;
    case Qt::AutoText:
        return !Qt::mightBeRichText(label.text());
    default:
        return false;
    }
}

// Stops on coming back to the label, so a last label can get the first control; labels are passed
// over even when they take the focus.
QWidget* NextTabControl(QWidget& root, QWidget* label)
{
    // The focus chain is the creation order of the window's widgets, wrapping round to the start.
    for (QWidget* w = label->nextInFocusChain(); w && w != label; w = w->nextInFocusChain())
        if (root.isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !qobject_cast<QLabel*>(w))
            return w;
    return nullptr;
}
} // namespace

void BindLabelMnemonics(QWidget& root)
{
    for (QLabel* label : root.findChildren<QLabel*>())
    {
        if (label->buddy() || !IsPlainText(*label) || !HasMnemonic(label->text()))
            continue;
        if (QWidget* next = NextTabControl(root, label))
            label->setBuddy(next);
        else
            label->setText(StripMnemonic(label->text()));
    }
}
} // namespace mfcx
