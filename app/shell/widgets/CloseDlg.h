#pragma once
// The question asked before the application closes, which the user may limit to closes made with Shift
// held. The choice lives in "Options", "Confirm Close Dialog" (true: always ask).

#include "mfcx/widgets/XDialog.h"

#include <QString>

class QCheckBox;
class QPushButton;

namespace hv
{
inline const QString kOptionsSection = QStringLiteral("Options");
inline const QString kConfirmCloseEntry = QStringLiteral("Confirm Close Dialog");

class CCloseAppDlg : public mfcx::CXDialog
{
public:
    static constexpr int kDialogId = 261;
    static constexpr int kDontAskCheckId = 1218;
    static constexpr int kIconId = 100;

    // Reads the setting (a missing or unreadable one reads as true and is written back).
    explicit CCloseAppDlg(QWidget* parent = nullptr);

    // True to close. Asks nothing when the user chose to be asked only with Shift and Shift is not held;
    // after asking, the check box's state is saved whatever the answer.
    bool ConfirmClose();
    bool ConfirmClose(bool shiftHeld);

    bool GetDontAsk() const { return m_dontAsk; }
    QCheckBox* GetDontAskCheck() const { return m_check; }
    QPushButton* GetNoButton() const { return m_no; }
    QPushButton* GetYesButton() const { return m_yes; }

private:
    bool m_dontAsk = false;
    QCheckBox* m_check;
    QPushButton* m_yes;
    QPushButton* m_no;
};
} // namespace hv
