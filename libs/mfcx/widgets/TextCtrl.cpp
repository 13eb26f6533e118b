/*
 * Every text change, typed or set by the program, runs through Validate, which compares the text
 * with the last one seen, switches the font and posts messages to the parent. Create or Attach has
 * to run before the fonts derive from the parent.
 */
#include "mfcx/widgets/TextCtrl.h"

#include "env/ContextScope.h"
#include "mfcx/widgets/Interaction.h"
#include "mfcx/widgets/Message.h"
#include "mfcx/widgets/WindowFacts.h"

#include <QMetaObject>

namespace mfcx
{
CTextCtrl::CTextCtrl()
{
    // This signal also fires for setText, unlike textEdited, hence the suppression counter in
    // SetText.
    connect(this, &QLineEdit::textChanged, this, [this] { Validate(false); });
}

bool CTextCtrl::Create(QWidget* parent, const QRect& rect, int id, QWidget* insertAfter)
{
    if (!parent)
        return false;
    setParent(parent);
    setGeometry(rect);
    SetDlgCtrlID(this, id);
    // Stacking works only among siblings, so another parent's widget is ignored.
    if (insertAfter && insertAfter->parentWidget() == parent)
        stackUnder(insertAfter);
    return Attach();
}

bool CTextCtrl::Attach()
{
    const QWidget* parent = parentWidget();
    m_plainFont = parent ? parent->font() : font();
    m_underlinedFont = m_plainFont;
    m_underlinedFont.setUnderline(true);
    ApplyFont();
    return true;
}

void CTextCtrl::SetNotifyMessages(UINT changeMessage, UINT validityMessage)
{
    m_changeMessage = changeMessage;
    m_validityMessage = validityMessage;
}

void CTextCtrl::ApplyFont()
{
    setFont(m_valid ? m_underlinedFont : m_plainFont);
}

void CTextCtrl::SetText(const QString& value)
{
    ++m_suppressChanges;
    setText(value);
    // Qt emits no signal when the text is unchanged, yet validity may differ after SetAllowEmpty.
    Validate(false);
    QMetaObject::invokeMethod(this, &QLineEdit::selectAll, Qt::QueuedConnection);
    --m_suppressChanges;
}

bool CTextCtrl::Validate(bool showMessage)
{
    const QString current = text();
    const bool changed = current != m_lastText;
    const bool valid = m_allowEmpty || !current.isEmpty();
    m_lastText = current;
    if (showMessage && !valid)
    {
        AfxMessageBox(QString::fromUtf16(env::TranslateText(u"Enter at least one character", "TextCtrl", 115)),
                      MB_OK | MB_ICONWARNING);
        selectAll();
        setFocus();
    }
    // Posted before the change message, so the parent learns of validity first.
    if (valid != m_valid)
    {
        m_valid = valid;
        ApplyFont();
        if (m_validityMessage != 0 && parentWidget())
            PostMessage(parentWidget(), m_validityMessage, valid ? 1 : 0, 0);
    }
    if (changed && valid && m_suppressChanges == 0 && m_changeMessage != 0 && parentWidget())
        PostMessage(parentWidget(), m_changeMessage, 1, 0);
    return valid;
}
} // namespace mfcx
