#pragma once
// A single-line edit that checks its text as the user types: valid when not empty (unless empty texts
// are allowed), shown underlined while valid. It posts its change message to the parent when the user
// changed a valid text, and its validity message when validity flips.

#include "mfcx/widgets/XWnd.h"
#include "win/Types.h"

#include <QFont>
#include <QRect>

namespace mfcx
{
class CTextCtrl : public CXEdit
{
public:
    CTextCtrl();

    // Places the control in the parent with the id, behind insertAfter when given, and attaches it.
    bool Create(QWidget* parent, const QRect& rect, int id, QWidget* insertAfter = nullptr);
    // Takes the parent's font as the plain and underlined fonts.
    bool Attach();

    void SetNotifyMessages(UINT changeMessage, UINT validityMessage);
    void SetAllowEmpty(bool allow) { m_allowEmpty = allow; }
    bool IsValid() const { return m_valid; }

    // Text set by the program never posts the change message; the new text ends up selected.
    void SetText(const QString& text);
    QString GetText() const { return text(); }

    // Validates with the warning on an empty text.
    bool ValidateWithMessage() { return Validate(true); }
    virtual bool Validate(bool showMessage);

private:
    void ApplyFont();

    UINT m_changeMessage = 0;
    UINT m_validityMessage = 0;
    QFont m_underlinedFont;
    QFont m_plainFont;
    QString m_lastText;
    int m_suppressChanges = 0;
    bool m_valid = false;
    bool m_allowEmpty = true;
};
} // namespace mfcx
