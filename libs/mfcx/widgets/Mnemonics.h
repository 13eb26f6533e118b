#pragma once
// Mnemonics of static texts. A dialog's static text "A&vailable Columns:" shows an underlined v, and
// Alt+V moves the focus to the control that follows it; a Qt label does so only with a buddy, and without
// one shows the ampersand itself.

#include <QString>

class QWidget;

namespace mfcx
{
// The text without its mnemonic marks: "A&b" gives "Ab", "&&" gives "&".
QString StripMnemonic(const QString& text);
// True when the plain text has a mnemonic: an ampersand before a letter or a digit.
bool HasMnemonic(const QString& text);
// Every plain-text label under root whose text has a mnemonic and that has no buddy gets as its buddy
// the next control that takes the focus by tab, in creation order as a dialog's tab order is; a label
// with no such control loses the marks instead.
void BindLabelMnemonics(QWidget& root);
} // namespace mfcx
