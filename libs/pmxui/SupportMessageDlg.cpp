/*
 * Lets the user send a support message by e-mail, save it, print it or copy it. The constructor
 * picks the starting choice, builds the controls and keeps guarded pointers to the radio buttons
 * and icons, which the later steps index by choice. OK reads the checked button into m_choice and
 * branches on it. Each branch asks GetBody for the text at that moment, so the technical report is
 * as fresh as the action. Printing goes through CTextPrinter, which remembers its place in the
 * text from page to page.
 */
#include "pmxui/SupportMessageDlg.h"

#include "env/Boundary.h"
#include "env/ContextScope.h"
#include "env/ErrorText.h"
#include "file/DirectorySaver.h"
#include "mfcx/ApplicationInformation.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/FileDialog.h"
#include "mfcx/widgets/IconWnd.h"
#include "mfcx/widgets/Interaction.h"
#include "mfcx/widgets/PrinterSettings.h"
#include "mfcx/widgets/SimplePrint.h"
#include "mfcx/widgets/WindowFacts.h"
#include "winx/widgets/Clipboard.h"

#include <QApplication>
#include <QComboBox> // the file dialog header holds a guarded pointer to one
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace pmxui
{
namespace
{
// The line comes from the caller, because __LINE__ in here would be the same number for every
// text.
QString SupportText(const char16_t* text, int line)
{
    return QString::fromUtf16(env::TranslateText(text, __FILE__, line));
}

// Takes the failing thread's context records out of its list: the failure is handled here.
void DropContexts()
{
    env::GetThreadContexts().TakeAll();
}
} // namespace

// Splitting at line feeds leaves the carriage return of a CR LF pair on its line, and DrawPage
// removes it. A line holding only a carriage return is therefore not empty here: "a\r\n\r\nb"
// gives three entries, the middle one printed blank, while "a\n\nb" gives two.
CTextPrinter::CTextPrinter(const QString& text)
{
    for (const QString& line : text.split(u'\n'))
        if (!line.isEmpty())
            m_lines.append(line);
}

void CTextPrinter::BeginPrinting(const SPrintInfo&)
{
    // Without this reset a second run with the same object would begin where the last one stopped.
    m_next = 0;
}

// Draws lines from m_next on until the page is full, and returns whether at least one was drawn.
// m_next is the only state carried over to the next page, and HasMorePages reads it. The last
// parameter is not used: each call draws and moves on.
bool CTextPrinter::DrawPage(QPainter& dc, const QRect& rect, bool)
{
    dc.save();
    dc.setPen(Qt::black);
    dc.setBackground(Qt::white);
    // Measured for the device being painted, since a printer's resolution differs from the
    // screen's and the widths must match what is drawn.
    const QFontMetrics metrics(dc.font(), dc.device());
    const int lineHeight = std::max(1, metrics.height());
    const int bottom = rect.top() + rect.height();
    const qsizetype first = m_next;
    int y = rect.top();
    while (m_next < m_lines.size() && y < bottom)
    {
        QString line = m_lines[m_next];
        line.remove(u'\r');
        // The pieces: each the longest run, at least one character, that fits the width.
        QStringList pieces;
        if (metrics.horizontalAdvance(line) <= rect.width())
            pieces.append(line);
        else
        {
            // With room for four characters of equal width, a line of ten becomes pieces of 4, 4
            // and 2. As end starts one past start, a width too small for a single character still
            // takes one, and the loop ends.
            qsizetype start = 0;
            while (start < line.size())
            {
                qsizetype end = start + 1;
                while (end < line.size() &&
                       metrics.horizontalAdvance(line.mid(start, end + 1 - start)) <= rect.width())
                    ++end;
                pieces.append(line.mid(start, end - start));
                start = end;
            }
        }
        // With top 0, bottom 100 and a line height of 20, a line at y = 60 is drawn if it has one
        // piece (it ends at 80) but waits for the next page if it has two (they reach 100). The
        // first line of a page is exempt: a line with more pieces than a page holds would
        // otherwise be put off again and again, and printing would never get past it.
        if (y + lineHeight * pieces.size() >= bottom && y != rect.top())
            break;
        for (const QString& piece : pieces)
        {
            dc.drawText(rect.left(), y + metrics.ascent(), piece);
            y += lineHeight;
        }
        ++m_next;
    }
    dc.restore();
    return m_next > first;
}

CSupportMessageDlg::CSupportMessageDlg(const QString& address, const QString& text,
                                       mfcx::CApplicationInformation* information, QWidget* parent)
    : CDynamicDialog(BuildTemplate(), parent), m_address(address.trimmed()), m_text(text),
      m_information(information)
{
    m_choice = m_mail.IsAvailable() ? eMail : eFile;
    // Set before the controls are created, so that the four icon ids get a CIconWnd. Null for
    // other ids means no special window is wanted.
    SetControlMaker(
        [](int id, const QString&, QWidget* dialog) -> QWidget*
        {
            if (id < IDC_SUPPORT_MAIL_ICON || id >= IDC_SUPPORT_MAIL_ICON + kSupportChoices)
                return nullptr;
            auto* icon = new mfcx::CIconWnd(dialog);
            return icon;
        });
    CreateControls();
    for (int i = 0; i < kSupportChoices; ++i)
    {
        // The ids run in the order of EChoice, so the choice is the offset: 23388 + 2 = 23390 is
        // the print button and 23392 + 2 = 23394 its icon. A missing control leaves a null
        // pointer, which the later uses test for.
        m_radios[i] = qobject_cast<QRadioButton*>(mfcx::GetDlgItem(this, IDC_SUPPORT_MAIL + i));
        m_icons[i] = dynamic_cast<mfcx::CIconWnd*>(mfcx::GetDlgItem(this, IDC_SUPPORT_MAIL_ICON + i));
    }
    // OK carries out the choice; the dynamic dialog's own connection would only end the dialog.
    if (auto* ok = qobject_cast<QAbstractButton*>(mfcx::GetDlgItem(this, mfcx::IDOK)))
    {
        ok->disconnect(this);
        connect(ok, &QAbstractButton::clicked, this, [this] { OnOK(); });
    }
}

mfcx::CDialogTemplate CSupportMessageDlg::BuildTemplate()
{
    using mfcx::WS_GROUP;
    using mfcx::WS_TABSTOP;
    constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
    constexpr DWORD SS_NOTIFY_BLACKFRAME = 0x107;
    constexpr DWORD SS_ETCHEDHORZ = 0x10, SS_SUNKEN = 0x1000;
    const QString button = u"Button"_s, staticClass = u"Static"_s;
    mfcx::CDialogTemplate t(0, 0, 256, 197);
    // Of the four radio buttons only this one has WS_GROUP, which in Win32 dialog terms starts the
    // group that the following ones join. Keep it first.
    t.AddControl(SupportText(u"Send the Support Message in an e-mail", __LINE__), IDC_SUPPORT_MAIL, button,
                 BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 56, 75, 148, 14, 0, 0);
    t.AddControl(SupportText(u"Save the Support Message in a text file", __LINE__), IDC_SUPPORT_FILE, button,
                 BS_AUTORADIOBUTTON | WS_TABSTOP, 56, 99, 148, 14, 0, 0);
    t.AddControl(SupportText(u"Print the Support Message directly", __LINE__), IDC_SUPPORT_PRINT, button,
                 BS_AUTORADIOBUTTON | WS_TABSTOP, 56, 123, 148, 14, 0, 0);
    t.AddControl(SupportText(u"Copy the Support Message to the clipboard", __LINE__), IDC_SUPPORT_CLIPBOARD, button,
                 BS_AUTORADIOBUTTON | WS_TABSTOP, 56, 148, 184, 14, 0, 0);
    t.AddDefPushButton(SupportText(u"OK", __LINE__), mfcx::IDOK, 70, 176, 50, 14, 0, 0, true);
    t.AddPushButton(SupportText(u"Cancel", __LINE__), mfcx::IDCANCEL, 136, 176, 50, 14, 0, 0);
    // Each icon sits three units above its radio button: 72 for the button at 75, 145 for the one
    // at 148. Move them together.
    const int iconY[kSupportChoices] = {72, 96, 120, 145};
    for (int i = 0; i < kSupportChoices; ++i)
        t.AddControl(QString(), IDC_SUPPORT_MAIL_ICON + i, staticClass, SS_NOTIFY_BLACKFRAME, 22, iconY[i],
                     21, 20, 0, 0);
    t.AddText(
        SupportText(u"Support Messages are always sent in plain text so that you can see exactly what information "
             u"they contain.",
             __LINE__),
        -1, 6, 26, 242, 16, 0, 0);
    t.AddText(
        SupportText(u"A Support Message contains information which can be useful in finding and solving problems.",
             __LINE__),
        -1, 6, 7, 242, 16, 0, 0);
    t.AddText(SupportText(u"There are several things that can be done with the Support Message:", __LINE__), -1, 6,
              56, 242, 8, 0, 0);
    t.AddControl(QString(), -1, staticClass, SS_ETCHEDHORZ | SS_SUNKEN, 26, 48, 162, 1, 0, 0);
    return t;
}

bool CSupportMessageDlg::OnInitDialog()
{
    CDynamicDialog::OnInitDialog();
    setWindowTitle(SupportText(u"Create a Support Message", __LINE__));
    for (QLabel* label : findChildren<QLabel*>())
    {
        label->setWordWrap(true);
        // The horizontal line: a sunken frame one unit high.
        if (label->height() <= 2 && label->text().isEmpty())
        {
            label->setFrameStyle(QFrame::HLine | QFrame::Sunken);
            label->setFixedHeight(2);
        }
    }
    // The icon resources follow the order of the choices as well, so a new choice needs its id at
    // the same offset in all three ranges.
    for (int i = 0; i < kSupportChoices; ++i)
        if (m_icons[i])
            m_icons[i]->SetIconResource(IDI_SUPPORT_MAIL + i, QSize(32, 32));
    if (m_radios[eMail])
        m_radios[eMail]->setEnabled(true);
    // Printing can be picked only when the application has printer settings, which are not asked
    // for without an application object.
    if (m_radios[ePrinter])
        m_radios[ePrinter]->setEnabled(QApplication::instance() &&
                                       mfcx::CPrinterSettings::Get().HasPrinterSettings());
    UpdateData(false);
    return true;
}

// With save false the choice goes to the buttons, with true it is read back from them. If no
// button is checked when reading, m_choice keeps its value.
void CSupportMessageDlg::UpdateData(bool save)
{
    if (!save)
    {
        if (m_choice >= 0 && m_choice < kSupportChoices && m_radios[m_choice])
            m_radios[m_choice]->setChecked(true);
        return;
    }
    for (int i = 0; i < kSupportChoices; ++i)
        if (m_radios[i] && m_radios[i]->isChecked())
            m_choice = i;
}

// A choice out of range is ignored, so m_choice stays a valid index into m_radios.
void CSupportMessageDlg::OnIconClicked(int choice)
{
    if (choice < 0 || choice >= kSupportChoices)
        return;
    m_choice = choice;
    UpdateData(false);
}

// An icon's geometry is relative to its parent, the dialog, so it can be compared directly with
// the event's position. A release outside the icons goes to the base class.
void CSupportMessageDlg::mouseReleaseEvent(QMouseEvent* event)
{
    // The icon windows let the mouse through to the dialog.
    for (int i = 0; i < kSupportChoices; ++i)
        if (m_icons[i] && m_icons[i]->isVisible() &&
            m_icons[i]->geometry().contains(event->position().toPoint()))
        {
            OnIconClicked(i);
            return;
        }
    CDynamicDialog::mouseReleaseEvent(event);
}

QString CSupportMessageDlg::GetSubject() const
{
    const QString description = m_information ? m_information->GetFileDescription() : QString();
    QString subject;
    // The pointer from utf16() leads into description, so that string must live until the call is
    // over. Without the information it is empty and only the rest of the pattern remains.
    env::FormatString1(subject, env::TranslateText(u"%1 Support Message", __FILE__, __LINE__),
                       reinterpret_cast<const char16_t*>(description.utf16()));
    return subject;
}

QString CSupportMessageDlg::GetBody() const
{
    return m_text + (m_information ? m_information->GetReport() : QString());
}

void CSupportMessageDlg::OnOK()
{
    // Read first, so that the switch acts on the button the user sees checked. Below, a break ends
    // the dialog and a return keeps it open.
    UpdateData(true);
    switch (m_choice)
    {
    case eMail:
    {
        ULONG result = 0;
        {
            // The inner block ends the wait cursor before a message box can appear.
            const mfcx::CWaitCursor wait;
            result = m_mail.SendMail(m_address, GetSubject(), GetBody());
        }
        if (result != CSimpleMapi::kSuccess && result != CSimpleMapi::kUserAbort)
            mfcx::GetInteraction().MessageBox(
                this,
                SupportText(u"Failed to send support message. The following problem was reported:\n\n", __LINE__) +
                    env::GetMapiErrorText(result),
                QApplication::applicationDisplayName(), mfcx::MB_OK);
        break;
    }
    case eFile:
        if (!SaveToFile())
            return;
        break;
    case ePrinter:
        Print();
        break;
    case eClipboard:
    {
        const mfcx::CWaitCursor wait;
        winx::CClipboard clipboard;
        clipboard.SetText(GetBody());
        break;
    }
    default:
        return;
    }
    EndDialog(mfcx::IDOK);
}

bool CSupportMessageDlg::SaveToFile()
{
    const file::CDirectorySaver keep;
    mfcx::CFileSaveDialog dialog(SupportText(u"Save the support information to a file", __LINE__), QString(),
                                 SupportText(u"Text Files (*.txt)|*.txt|All Files (*.*)|*.*||", __LINE__), -1, true,
                                 this);
    if (dialog.DoModal() != mfcx::IDOK)
        return false;
    const mfcx::CWaitCursor wait;
    // Written beside the target and put in its place whole, so a failed save leaves any old file as it was.
    QSaveFile out(dialog.GetPathWithExtension());
    // Encoded first, so that the count written is compared in bytes, not characters, and a short
    // write counts as a failure. If opening or writing fails, commit is not reached and QSaveFile
    // discards what it wrote.
    const QByteArray bytes = winx::NormalizeLineEnds(GetBody()).toUtf8();
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit())
        return true;
    mfcx::GetInteraction().MessageBox(
        this, SupportText(u"Failed to write support message", __LINE__) + u'\n' + out.errorString().left(255),
        QApplication::applicationDisplayName(), mfcx::MB_OK);
    return false;
}

// Failures are dealt with here and not passed on, so OnOK closes the dialog whether or not the
// printing succeeded. The wait cursor belongs to the try block and is gone by the time a handler
// shows its message.
void CSupportMessageDlg::Print()
{
    try
    {
        const mfcx::CWaitCursor wait;
        CTextPrinter printer(GetBody());
        env::ConvertExceptions(__FILE__, __LINE__,
                               [&]
                               {
                                   // The job is given a pointer to the printer, which is declared
                                   // outside the lambda and so outlives it.
                                   mfcx::CSimplePrint job(&printer, GetSubject(), false);
                                   job.Print();
                               });
    }
    catch (const mfcx::CSimplePrint::CExceptionCancelled&)
    {
        // Cancelling is the user's own decision, so no message is shown.
        DropContexts();
    }
    catch (const env::CExceptionBase& e)
    {
        DropContexts();
        mfcx::GetInteraction().MessageBox(this, e.GetDescription(), QApplication::applicationDisplayName(),
                                          mfcx::MB_OK | mfcx::MB_ICONERROR);
    }
    catch (const env::CExceptionWin32& e)
    {
        DropContexts();
        mfcx::GetInteraction().MessageBox(this, e.GetDescription(), QApplication::applicationDisplayName(),
                                          mfcx::MB_OK | mfcx::MB_ICONERROR);
    }
}
} // namespace pmxui
