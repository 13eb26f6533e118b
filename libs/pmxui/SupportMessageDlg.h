#pragma once
// Passes a support message on: the message text given (the reason and any error report) followed by the
// technical report, sent through the desktop's mail program, saved as a UTF-8 text file (no byte-order
// mark, CR LF line ends), printed on the application's printer settings, or copied to the clipboard. The
// template is built in code; clicking an icon chooses its road.

#include "mfcx/widgets/DynamicDialog.h"
#include "mfcx/widgets/SimplePrintProcessor.h"
#include "pmxui/SimpleMapi.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>

class QRadioButton;

namespace mfcx
{
class CApplicationInformation;
class CIconWnd;
} // namespace mfcx

namespace pmxui
{
inline constexpr int IDC_SUPPORT_MAIL = 23388;
inline constexpr int IDC_SUPPORT_FILE = 23389;
inline constexpr int IDC_SUPPORT_PRINT = 23390;
inline constexpr int IDC_SUPPORT_CLIPBOARD = 23391;
inline constexpr int IDC_SUPPORT_MAIL_ICON = 23392; // and the next three, in the order above
inline constexpr int IDI_SUPPORT_MAIL = 23398;      // and the next three
inline constexpr int kSupportChoices = 4;

// Prints a plain text: one line per non-empty line of the text, a line too wide for the page broken into
// pieces that fit, and a line whose pieces do not fit below the page's last line moved whole to the next
// page (unless it is the page's first).
class CTextPrinter : public mfcx::CSimplePrinter
{
public:
    explicit CTextPrinter(const QString& text);

    bool DrawPage(QPainter& dc, const QRect& rect, bool paginate) override;
    void BeginPrinting(const SPrintInfo& info) override;
    bool HasMorePages() override { return m_next < m_lines.size(); }

    const QStringList& GetLines() const { return m_lines; }

private:
    QStringList m_lines;
    qsizetype m_next = 0;
};

class CSupportMessageDlg : public mfcx::CDynamicDialog
{
public:
    enum EChoice
    {
        eMail = 0,
        eFile = 1,
        ePrinter = 2,
        eClipboard = 3
    };

    // The information is borrowed; it gives the subject's program name and the technical report. The
    // choice starts at e-mail when the mail hand-off is available, else at the text file.
    CSupportMessageDlg(const QString& address, const QString& text,
                       mfcx::CApplicationInformation* information, QWidget* parent);
    CSupportMessageDlg(const CSupportMessageDlg&) = delete;
    CSupportMessageDlg& operator=(const CSupportMessageDlg&) = delete;

    int GetChoice() const { return m_choice; }
    const QString& GetAddress() const { return m_address; }
    // "%1 Support Message" with the program's file description.
    QString GetSubject() const;
    // The text, then a technical report made now.
    QString GetBody() const;

    // Carries out the checked choice. Every road but a cancelled or failed save ends the dialog with IDOK.
    void OnOK();
    void accept() override { OnOK(); }
    // The icon of a choice was clicked: that choice is checked.
    void OnIconClicked(int choice);

    // Radio buttons and the choice, either way.
    void UpdateData(bool save);

protected:
    bool OnInitDialog() override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    static mfcx::CDialogTemplate BuildTemplate();
    // False, with the dialog kept open, when the save was cancelled or failed.
    bool SaveToFile();
    void Print();

    int m_choice = eFile;
    QString m_address;
    QString m_text;
    mfcx::CApplicationInformation* m_information;
    CSimpleMapi m_mail;
    std::array<QPointer<QRadioButton>, kSupportChoices> m_radios;
    std::array<QPointer<mfcx::CIconWnd>, kSupportChoices> m_icons;
};
} // namespace pmxui
