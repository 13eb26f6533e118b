#pragma once
// The About box: the program's description and version, the end-user agreement shipped beside the
// program (read-only rich text), the legal notice, and "Support", which composes a support message with
// the technical report. The technical report is the program's own: the server library's dependencies and
// the registration of the server's classes.

#include "mfcx/ApplicationInformation.h"
#include "mfcx/widgets/XDialog.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

namespace mfcx
{
class CIconWnd;
class CXRichEditCtrl;
} // namespace mfcx

namespace hv
{
inline constexpr int IDD_ABOUTBOX = 131;
inline constexpr int IDC_ABOUT_TITLE = 1025;
inline constexpr int IDC_ABOUT_LEGAL = 1066;
inline constexpr int IDC_ABOUT_SUPPORT = 1067;
inline constexpr int IDC_ABOUT_ICON = 1098;
inline constexpr int IDC_ABOUT_AGREEMENT = 1210;
// The program's icon.
inline constexpr int IDR_MAINFRAME = 100;

// The server's shared library, whose dependencies the report lists.
inline constexpr const char16_t* kServerLibraryName = u"libZvkesp.so";
// The agreement file in the program's folder.
inline constexpr const char16_t* kAgreementFileName = u"eula.rtf";

class CApplicationInformation_Tides : public mfcx::CApplicationInformation
{
public:
    using mfcx::CApplicationInformation::CApplicationInformation;
    QString GetReport() const override;
};

// The agreement file's path: kAgreementFileName in the program's folder.
QString GetAgreementPath();
// The whole file; empty when it does not exist or cannot be read.
QByteArray ReadAgreementText(const QString& path);

class CAboutDlg : public mfcx::CXDialog
{
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;

    // Button "Support": the reason dialog, then the support message without a problem text.
    void OnSupport();

    const QString& GetTitleText() const { return m_title; }
    const QString& GetLegalText() const { return m_legal; }
    const QByteArray& GetAgreementText() const { return m_agreement; }

protected:
    bool OnInitDialog() override;
    // Texts to the controls (or back); on the way to the controls the agreement text is read into the
    // rich-text box again.
    void DoDataExchange(bool save);

private:
    QPointer<mfcx::CIconWnd> m_icon;
    QPointer<mfcx::CXRichEditCtrl> m_agreementBox;
    QString m_title;
    QString m_legal;
    QByteArray m_agreement;
};
} // namespace hv
