#pragma once
// Asks why a support message is sent: a reason from a list and an optional free text. Reached from an
// error report (the first reason chosen and fixed) or from the about box (the user chooses).

#include "mfcx/widgets/XDialog.h"

#include <QPointer>
#include <QString>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace pmxui
{
inline constexpr int IDD_WHY_SUPPORT = 23425;
inline constexpr int IDC_WHY_SUPPORT_REASON = 23405;
inline constexpr int IDC_WHY_SUPPORT_INFORMATION = 23406;

// Registers the reason dialog's template unless the application gave the id its own.
void RegisterWhySupportTemplate();

class CWhySupportDlg : public mfcx::CXDialog
{
public:
    explicit CWhySupportDlg(bool fromError, QWidget* parent = nullptr);

    // "Reason: R\n" when there is a reason, "Additional information: I\n" when there is information, and a
    // closing "\n" always.
    QString GetSupportText() const;
    const QString& GetReason() const { return m_reason; }
    const QString& GetInformation() const { return m_information; }

    // Takes the texts and ends with IDOK.
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    // OK is enabled unless no reason is chosen, or "Other reason" is chosen without any information.
    void UpdateOk();

    QString m_reason;
    QString m_information;
    bool m_fromError;
    QPointer<QComboBox> m_reasons;
    QPointer<QPlainTextEdit> m_edit;
    QPointer<QPushButton> m_ok;
};
} // namespace pmxui
