/*
 * Runs the reason dialog, the support message dialog and the text printer with real widgets, and
 * compares what comes out of them: result ids, mail arguments, saved bytes, PDF text, clipboard
 * text and page breaks. The dialog tests hand a step to RunWith, which runs it inside the modal
 * loop. That step has to end the dialog, because DoModal does not return before then. Mail and
 * printer settings are put in place by scoped objects made before the dialog, since the dialog
 * picks its first choice while it is constructed. Message boxes are not answered by hand but
 * collected in the fixture's `interaction`, where the tests read them afterwards.
 */
#include "pmxui/SupportMessageDlg.h"
#include "pmxui/WhySupportDlg.h"

#include "pmxui/MailStubTesting.h"

#include "env/ErrorText.h"
#include "mfcx/ApplicationInformation.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/FileDialog.h"
#include "mfcx/widgets/WindowFacts.h"
#include "testing/ScopedEnv.h"
#include "testing/ScopedProfile.h"
#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/PdfPrinting.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"
#include "winx/widgets/Clipboard.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace pmxui;
using namespace Qt::StringLiterals;

namespace
{
// Fixed texts, so that the tests can spell out what they expect: the description returns in the
// subject "Zelvane Support Message", and the report is what follows the message in the body.
class CFakeInformation : public mfcx::CApplicationInformation
{
public:
    QString GetFileDescription() const override { return u"Zelvane"_s; }
    QString GetReport() const override
    {
        // Calls made by a test itself count too, so a check of the counter has to come before the
        // test asks for the report. The counter is mutable because GetReport is const.
        ++reports;
        return u"Zelvane\n/opt/zelvane/bin/zelvane\n6.10.0.2\n"_s;
    }
    mutable int reports = 0;
};

// Relies on the radio buttons having consecutive ids from IDC_SUPPORT_MAIL on, in the order of the
// dialog's choices. A missing control or one of another class gives null, which the callers use
// without a check.
QRadioButton* Radio(const QWidget& dialog, int choice)
{
    return qobject_cast<QRadioButton*>(mfcx::GetDlgItem(&dialog, IDC_SUPPORT_MAIL + choice));
}

QPushButton* DlgButton(const QWidget& dialog, int id)
{
    return qobject_cast<QPushButton*>(mfcx::GetDlgItem(&dialog, id));
}

// Runs the dialog and does `step` once it shows; answers what DoModal returned.
template <class D, class F> int RunWith(D& dialog, F step)
{
    // A zero timer fires once events are handled, which is first inside DoModal, so the step finds
    // a running dialog. The dialog may be captured by reference because this function does not
    // return until the modal loop has ended; as the timer's context it also drops the call if it
    // is destroyed.
    QTimer::singleShot(0, &dialog, [&dialog, step] { step(dialog); });
    return dialog.DoModal();
}

// Answers the save dialog that opens next: a file name in a folder, or a cancel for an empty name. Looks
// until the dialog is up: the click that opens it handles events between press and release, so a
// one-shot answer could run before the dialog exists and leave it open for ever.
void AnswerSaveDialog(const QString& folder, const QString& name)
{
    // Has to outlive this function, which returns before the dialog opens. The application owns it
    // until the callback deletes it.
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout,
                     [timer, folder, name, tries = 0]() mutable
                     {
                         auto* save = dynamic_cast<mfcx::CFileSaveDialog*>(QApplication::activeModalWidget());
                         // Ticks are counted only while no save dialog is up. At 5 ms a tick, the
                         // 1000th comes after about 5 seconds and goes on with null, so the wait
                         // ends in a failed assertion below instead of going on without end.
                         if (save == nullptr && ++tries < 1000)
                             return;
                         // Stopped before the dialog is answered, so that no further tick can come
                         // while accept() or reject() is at work. The deletion is deferred because
                         // the timer's own signal is still being handled, and this lambda belongs
                         // to that connection.
                         timer->stop();
                         timer->deleteLater();
                         ASSERT_NE(save, nullptr);
                         if (name.isEmpty())
                         {
                             save->reject();
                             return;
                         }
                         save->setDirectory(folder);
                         // This is the object name of the line edit inside Qt's own file dialog,
                         // so the lookup needs that dialog and not a native one of the platform.
                         // The folder is set first, and the bare name is then taken relative to
                         // it.
                         save->findChild<QLineEdit*>(u"fileNameEdit"_s)->setText(name);
                         save->accept();
                     });
    timer->start();
}

// Ends with a line feed, so the report that is appended to it starts on a line of its own.
const QString kMessage = u"Reason: Program displayed an error\n\nProblem: F.cpp(1): Bad\nContext:\n"_s;

// GoogleTest constructs a new fixture for each test, so the recorded boxes and the report counter
// start empty and the temporary folder is not shared between tests.
class SupportMessageDlgTest : public zvtest::WidgetTest
{
protected:
    zvtest::CScopedProfile profile;
    zvtest::CScriptedInteraction interaction;
    CFakeInformation information;
    QTemporaryDir temp;
};
} // namespace

TEST_F(SupportMessageDlgTest, ReasonDialogEnablesOkByTheReasonAndTheText)
{
    struct SCase
    {
        const char* name;
        bool fromError;
        int select; // -1: leave as it is
        QString typed;
        bool ok;
        // Compared only for the cases that end with OK; the others leave it empty.
        QString supportText;
    };
    const SCase cases[] = {
        {"from an error: first reason, fixed", true, -1, QString(), true,
         u"Reason: Program displayed an error\n\n"_s},
        {"nothing chosen", false, -1, QString(), false, QString()},
        {"helpdesk", false, 1, QString(), true, u"Reason: Support Helpdesk requested it\n\n"_s},
        {"other reason without text", false, 2, QString(), false, QString()},
        {"other reason with text", false, 2, u"slow"_s, true,
         u"Reason: Other reason\nAdditional information: slow\n\n"_s},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CWhySupportDlg dialog(c.fromError);
        const int result =
            RunWith(dialog,
                    [&c](CWhySupportDlg& d)
                    {
                        auto* combo = qobject_cast<QComboBox*>(mfcx::GetDlgItem(&d, IDC_WHY_SUPPORT_REASON));
                        auto* edit =
                            qobject_cast<QPlainTextEdit*>(mfcx::GetDlgItem(&d, IDC_WHY_SUPPORT_INFORMATION));
                        EXPECT_EQ(combo->isEnabled(), !c.fromError);
                        EXPECT_EQ(combo->count(), 3);
                        if (c.select >= 0)
                            combo->setCurrentIndex(c.select);
                        // Choosing the third reason must put the cursor into the text field, since
                        // that reason needs a text before OK is enabled.
                        if (c.select == 2)
                        {
                            EXPECT_EQ(d.focusWidget(), edit);
                        }
                        // Set after the reason on purpose: the change of text has to update the OK
                        // button again. For "other reason with text" the button is disabled after
                        // the choice and enabled by "slow".
                        edit->setPlainText(c.typed);
                        QPushButton* ok = DlgButton(d, mfcx::IDOK);
                        EXPECT_EQ(ok->isEnabled(), c.ok);
                        // A click on a disabled OK button would do nothing and leave the modal
                        // loop running, so those cases leave through Cancel.
                        if (c.ok)
                            QTest::mouseClick(ok, Qt::LeftButton);
                        else
                            QTest::mouseClick(DlgButton(d, mfcx::IDCANCEL), Qt::LeftButton);
                    });
        EXPECT_EQ(result, c.ok ? mfcx::IDOK : mfcx::IDCANCEL);
        if (c.ok)
        {
            EXPECT_EQ(dialog.GetSupportText(), c.supportText);
        }
    }
    // A dialog that was never accepted has taken over neither reason nor information, so only the
    // closing line feed is left.
    EXPECT_EQ(CWhySupportDlg(false).GetSupportText(), u"\n"_s);
}

TEST_F(SupportMessageDlgTest, ConstructionTrimsTheAddressAndChoosesMailOnlyWhenItIsAvailable)
{
    {
        // Lives in its own block so that it is gone before the second mail path is set up below;
        // the two must not overlap.
        zvtest::CMailPath mail(true);
        CSupportMessageDlg dialog(u"  support@example.org \t"_s, kMessage, &information, nullptr);
        EXPECT_EQ(dialog.GetAddress(), u"support@example.org"_s);
        EXPECT_EQ(dialog.GetChoice(), CSupportMessageDlg::eMail);
        EXPECT_EQ(dialog.GetSubject(), u"Zelvane Support Message"_s);
    }
    zvtest::CMailPath none(false);
    CSupportMessageDlg dialog(u"a@b.c"_s, kMessage, &information, nullptr);
    EXPECT_EQ(dialog.GetChoice(), CSupportMessageDlg::eFile);
    EXPECT_EQ(information.reports, 0); // the report is made for an action, not before
}

TEST_F(SupportMessageDlgTest, MailHandsTheMessageOverAndReportsAFailure)
{
    zvtest::CMailPath mail(true);
    {
        CSupportMessageDlg dialog(u"support@example.org"_s, kMessage, &information, nullptr);
        const int result = RunWith(dialog, [](CSupportMessageDlg& d)
                                   { QTest::mouseClick(DlgButton(d, mfcx::IDOK), Qt::LeftButton); });
        EXPECT_EQ(result, mfcx::IDOK);
        // The body is the message followed directly by the report, with its line ends normalized
        // before it is handed over. The address is the last argument, after the options.
        const QString body = winx::NormalizeLineEnds(kMessage + information.GetReport());
        EXPECT_EQ(mail.Arguments(), (QStringList{u"--utf8"_s, u"--subject"_s, u"Zelvane Support Message"_s,
                                                 u"--body"_s, body, u"support@example.org"_s}));
        EXPECT_TRUE(interaction.boxes.isEmpty());
        // A depth of 0 shows that each wait cursor that was set has been taken back, and the count
        // below shows that there was at least one.
        EXPECT_EQ(interaction.waitDepth, 0);
        EXPECT_GE(interaction.waitCursors, 1);
    }
    // Makes the mail program's stub fail. The user is expected to see the MAPI text for code 2 and
    // not the exit status 3, and the dialog still ends with IDOK: a failed mail does not keep it
    // open.
    zvtest::CScopedEnv failing("STUB_EXIT", "3");
    CSupportMessageDlg dialog(u"support@example.org"_s, kMessage, &information, nullptr);
    EXPECT_EQ(RunWith(dialog, [](CSupportMessageDlg& d) { d.OnOK(); }), mfcx::IDOK);
    // An assertion and not an expectation, because the next check reads the first box and must not
    // run on an empty list.
    ASSERT_EQ(interaction.boxes.size(), 1);
    EXPECT_EQ(interaction.boxes[0].text,
              u"Failed to send support message. The following problem was reported:\n\n"_s +
                  env::GetMapiErrorText(2));
}

TEST_F(SupportMessageDlgTest, MailChosenWithoutAMailProgramSaysMailUnavailable)
{
    zvtest::CMailPath none(false);
    CSupportMessageDlg dialog(u"a@b.c"_s, kMessage, &information, nullptr);
    const int result = RunWith(dialog,
                               [](CSupportMessageDlg& d)
                               {
                                   // The mail choice stays available without a mail program. Its
                                   // absence is reported only when the message is sent, and again
                                   // the dialog closes with IDOK.
                                   EXPECT_TRUE(Radio(d, CSupportMessageDlg::eMail)->isEnabled());
                                   Radio(d, CSupportMessageDlg::eMail)->setChecked(true);
                                   d.OnOK();
                               });
    EXPECT_EQ(result, mfcx::IDOK);
    ASSERT_EQ(interaction.boxes.size(), 1);
    EXPECT_TRUE(interaction.boxes[0].text.endsWith(u"Mail unavailable."_s));
}

TEST_F(SupportMessageDlgTest, SavedMessageIsUtf8WithoutByteOrderMarkWithCrLfLineEnds)
{
    zvtest::CMailPath none(false);
    CSupportMessageDlg dialog(u"a@b.c"_s, u"Grund: æøå\n"_s, &information, nullptr);
    const QString folder = temp.path();
    const int result = RunWith(dialog,
                               [folder](CSupportMessageDlg& d)
                               {
                                   // Must be set up before the click, because the click does not
                                   // return until the save dialog has been answered. The name has
                                   // no extension; the file is expected as message.txt.
                                   AnswerSaveDialog(folder, u"message"_s);
                                   QTest::mouseClick(DlgButton(d, mfcx::IDOK), Qt::LeftButton);
                               });
    EXPECT_EQ(result, mfcx::IDOK);
    QFile saved(temp.filePath(u"message.txt"_s));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    // Checked byte for byte: each line feed of message and report has become CR LF, and the three
    // Danish letters take two bytes each in UTF-8.
    EXPECT_EQ(bytes, u"Grund: æøå\r\nZelvane\r\n/opt/zelvane/bin/zelvane\r\n6.10.0.2\r\n"_s.toUtf8());
    EXPECT_TRUE(interaction.boxes.isEmpty());
}

TEST_F(SupportMessageDlgTest, CancelledOrFailedSaveKeepsTheDialogOpen)
{
    zvtest::CMailPath none(false);
    const QString folder = temp.path();
    // A folder nobody can write in, whatever their rights, holding only folders: listing it reads no file
    // (the dialog reads a file's first bytes for its type, and /proc/kmsg never answers).
    const QString locked = u"/sys"_s;
    CSupportMessageDlg dialog(u"a@b.c"_s, kMessage, &information, nullptr);
    const int result = RunWith(dialog,
                               [folder, locked](CSupportMessageDlg& d)
                               {
                                   // The empty name makes the helper cancel. Cancelling must bring
                                   // the user back to the support dialog with the file choice
                                   // kept, so that another attempt is possible.
                                   AnswerSaveDialog(folder, QString());
                                   d.OnOK();
                                   EXPECT_TRUE(d.isVisible());
                                   EXPECT_EQ(d.GetChoice(), CSupportMessageDlg::eFile);

                                   AnswerSaveDialog(locked, u"message.txt"_s);
                                   d.OnOK();
                                   EXPECT_TRUE(d.isVisible());
                                   // Neither attempt has closed the dialog, so the step has to do
                                   // it; this is where the IDCANCEL below comes from.
                                   d.reject();
                               });
    EXPECT_EQ(result, mfcx::IDCANCEL);
    // Two attempts but one box: the cancelled save is silent, and only the failed write is
    // reported.
    ASSERT_EQ(interaction.boxes.size(), 1);
    EXPECT_TRUE(interaction.boxes[0].text.startsWith(u"Failed to write support message\n"_s));
    // Something must follow the fixed first line, namely a reason for the failure.
    EXPECT_GT(interaction.boxes[0].text.size(), u"Failed to write support message\n"_s.size());
    EXPECT_FALSE(QFile::exists(locked + u"/message.txt"_s));
}

TEST_F(SupportMessageDlgTest, PrintedMessageHoldsEveryLine)
{
    if (!zvtest::HasPoppler())
        GTEST_SKIP() << "poppler-utils are not installed";
    const QString pdf = temp.filePath(u"support.pdf"_s);
    zvtest::CScopedPdfPrinter printer(pdf);
    QString text = u"Reason: Other reason\n\n"_s;
    // Enough lines for more than one page in the device's own font.
    for (int i = 0; i < 1500; ++i)
        text += u"Context line %1 of the report\n"_s.arg(i);
    CSupportMessageDlg dialog(u"a@b.c"_s, text, &information, nullptr);
    const int result = RunWith(dialog,
                               [](CSupportMessageDlg& d)
                               {
                                   ASSERT_TRUE(Radio(d, CSupportMessageDlg::ePrinter)->isEnabled());
                                   // Selects by the choice itself, as a click on the printer's
                                   // icon would, and must check the matching radio button before
                                   // OnOK reads the choice.
                                   d.OnIconClicked(CSupportMessageDlg::ePrinter);
                                   EXPECT_TRUE(Radio(d, CSupportMessageDlg::ePrinter)->isChecked());
                                   d.OnOK();
                               });
    EXPECT_EQ(result, mfcx::IDOK);
    EXPECT_TRUE(interaction.boxes.isEmpty());
    EXPECT_GE(zvtest::PdfPageCount(pdf), 2);
    const QString printed = zvtest::PdfText(pdf);
    for (const QString& line : (text + information.GetReport()).split(u'\n', Qt::SkipEmptyParts))
        EXPECT_TRUE(printed.contains(line)) << line.toStdString();
}

TEST_F(SupportMessageDlgTest, PrinterChoiceIsDisabledWithoutPrinterSettingsAndClipboardGetsTheBody)
{
    zvtest::CMailPath none(false);
    zvtest::CScopedPdfPrinter noPrinter{QString()};
    CSupportMessageDlg dialog(u"a@b.c"_s, kMessage, &information, nullptr);
    const int result = RunWith(dialog,
                               [](CSupportMessageDlg& d)
                               {
                                   // The setup without a PDF path must leave the printer choice
                                   // disabled, in contrast to mail, which can be chosen even when
                                   // it is unavailable.
                                   EXPECT_FALSE(Radio(d, CSupportMessageDlg::ePrinter)->isEnabled());
                                   Radio(d, CSupportMessageDlg::eClipboard)->setChecked(true);
                                   QTest::mouseClick(DlgButton(d, mfcx::IDOK), Qt::LeftButton);
                               });
    EXPECT_EQ(result, mfcx::IDOK);
    winx::CClipboard clipboard(true);
    QString text;
    ASSERT_TRUE(clipboard.GetText(text));
    // Read back through CClipboard, the text has plain line feeds, unlike the saved file with its
    // CR LF.
    EXPECT_EQ(text, kMessage + information.GetReport());
}

TEST_F(SupportMessageDlgTest, ClickingAnIconChoosesItsRoad)
{
    zvtest::CMailPath none(false);
    CSupportMessageDlg dialog(u"a@b.c"_s, kMessage, &information, nullptr);
    RunWith(dialog,
            [](CSupportMessageDlg& d)
            {
                QWidget* icon = mfcx::GetDlgItem(&d, IDC_SUPPORT_MAIL_ICON + CSupportMessageDlg::eClipboard);
                // The click is sent to the dialog at the icon's centre and not to the icon widget,
                // because the dialog is to find out which icon was hit. The icon's geometry is in
                // its parent's coordinates, so this needs the icon to be a direct child of the
                // dialog.
                QTest::mouseClick(&d, Qt::LeftButton, {}, icon->geometry().center());
                EXPECT_TRUE(Radio(d, CSupportMessageDlg::eClipboard)->isChecked());
                // Carries the state of the controls into the dialog's members, as in MFC;
                // GetChoice is read only after that.
                d.UpdateData(true);
                EXPECT_EQ(d.GetChoice(), CSupportMessageDlg::eClipboard);
                d.reject();
            });
}

TEST_F(SupportMessageDlgTest, GoldenImageOfTheSupportDialog)
{
    // Mail and printer are both set up here, so the picture does not depend on what the machine
    // offers. Nothing is printed to the PDF path.
    zvtest::CMailPath mail(true);
    zvtest::CScopedPdfPrinter printer(temp.filePath(u"unused.pdf"_s));
    CSupportMessageDlg dialog(u"a@b.c"_s, kMessage, &information, nullptr);
    RunWith(dialog,
            [](CSupportMessageDlg& d)
            {
                EXPECT_TRUE(
                    zvtest::MatchesGolden(d.grab().toImage(), u"libs/pmxui/golden/SupportMessageDlg.png"_s));
                d.reject();
            });
}

TEST(TextPrinter, KeepsNonEmptyLinesAndBreaksWideOnesIntoPiecesThatFit)
{
    // This test has no widget fixture, and fonts and painting need a running application object.
    zvtest::EnsureApplication();
    struct SCase
    {
        const char* name;
        QString text;
        QStringList lines;
    };
    const SCase cases[] = {
        {"empty line between two", u"one\n\ntwo\n"_s, {u"one"_s, u"two"_s}},
        {"no closing line feed", u"only line"_s, {u"only line"_s}},
        {"nothing", QString(), {}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CTextPrinter(c.text).GetLines(), c.lines);
    }

    // A page of 5 lines' height and 20 characters' width, in a fixed-pitch font.
    QImage page(400, 400, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter dc(&page);
    QFont font(u"DejaVu Sans Mono"_s);
    font.setPixelSize(10);
    dc.setFont(font);
    // Measured with the painter's own font and device, so that the widths and heights match what
    // DrawPage sees.
    const QFontMetrics metrics(dc.font(), dc.device());
    // The extra pixel leaves a little room at the bottom, yet a sixth line does not fit. At 20
    // characters a line, 50 w give pieces of 20, 20 and 10, and 90 v give four of 20 and one of
    // 10, which is exactly a full page.
    const QRect rect(0, 0, metrics.horizontalAdvance(QString(20, u'x')), metrics.height() * 5 + 1);
    // Line 2 needs 3 pieces: it does not fit below line 1 on the second page... walk through it.
    CTextPrinter printer(u"a\nb\nc\n"_s + QString(50, u'w') + u"\n"_s + QString(90, u'v') + u"\nend"_s);
    printer.BeginPrinting({});
    // Page 1: a, b, c, then the 3 pieces of the w line would end at 6 lines: moved on.
    EXPECT_TRUE(printer.DrawPage(dc, rect, true));
    EXPECT_TRUE(printer.HasMorePages());
    // Page 2: the w line in 3 pieces; the v line (5 pieces) does not fit below: moved on.
    EXPECT_TRUE(printer.DrawPage(dc, rect, true));
    // Page 3: the v line, first on its page, takes the whole page.
    EXPECT_TRUE(printer.DrawPage(dc, rect, true));
    // Page 4: the last line.
    EXPECT_TRUE(printer.HasMorePages());
    EXPECT_TRUE(printer.DrawPage(dc, rect, true));
    EXPECT_FALSE(printer.HasMorePages());
    // Starting again must go back to the first line, so that the same printer object can print
    // more than once.
    printer.BeginPrinting({});
    EXPECT_TRUE(printer.HasMorePages());
}
