/*
 * Drives the error reporters against real dialogs and checks the texts, icon, mode and contexts
 * that come up. The dialogs are modal, so a test first sets up a script whose steps copy what a
 * dialog shows into an SShownDialog and reject it; the report then returns and the copy is
 * compared. The fixture puts in a terminator that throws STerminated, so fatal reports can be
 * followed in the same process, while the death tests use terminators that really end a child
 * process. Icon pictures, reporter, prompt function and terminator are shared by the whole
 * process, so the fixture resets them after each test.
 */
#include "shell/widgets/FailureReporting.h"

#include "shell/widgets/DialogTesting.h"

#include "com/ComError.h"
#include "env/Boundary.h"
#include "env/Win32Exceptions.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/IconWnd.h"
#include "mfcx/widgets/Resources.h"
#include "mfcx/widgets/WindowFacts.h"
#include "pmx/ProgressMonitor.h"
#include "pmxui/SupportMessageDlg.h"
#include "pmxui/WhySupportDlg.h"
#include "testing/TemporaryRegistry.h"
#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"
#include "win/FrameworkException.h"

#include <QColor>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>

using namespace hv;
using namespace Qt::StringLiterals;

namespace
{
// What a test sees of the error dialog while it is open.
struct SShownDialog
{
    // Held by value, since the tests compare the texts after the dialog has closed.
    pmxui::CExceptionDlg::STexts texts;
    bool fatal = false;
    bool supportButton = false;
    bool helpButton = false;
    QColor icon; // the middle of the icon; invalid without one
};

// Has to run while the dialog is open: isVisible() is false for a child once its window is hidden.
SShownDialog Inspect(QDialog& dialog)
{
    // A cast to a reference throws std::bad_cast for another kind of dialog, so a wrong dialog
    // cannot be recorded as an error dialog.
    auto& error = dynamic_cast<pmxui::CExceptionDlg&>(dialog);
    SShownDialog shown;
    shown.texts = error.GetTexts();
    shown.fatal = error.IsFatal();
    // A button that does not exist and one that is hidden both leave the flag false.
    if (QWidget* support = mfcx::GetDlgItem(&error, pmxui::IDC_EXCEPTION_SUPPORT))
        shown.supportButton = support->isVisible();
    if (QWidget* help = mfcx::GetDlgItem(&error, pmxui::IDC_EXCEPTION_HELP))
        shown.helpButton = help->isVisible();
    // The registered test pictures are of one colour, so a single pixel from the middle is enough
    // to tell the icons apart.
    if (QWidget* icon = mfcx::GetDlgItem(&error, pmxui::IDC_EXCEPTION_ICON); icon && icon->isVisible())
        shown.icon = icon->grab().toImage().pixelColor(icon->width() / 2, icon->height() / 2);
    return shown;
}

// A step that records the error dialog and closes it.
zvtest::CModalScript::Step RecordAndClose(std::optional<SShownDialog>& into)
{
    // The optional is captured by reference and must outlive the script. It stays empty if no
    // dialog opened, which is why the tests check it before reading it.
    return [&into](QDialog& dialog)
    {
        // Recording comes before reject(), which hides the dialog and with it the buttons and the
        // icon.
        into = Inspect(dialog);
        dialog.reject();
    };
}

// The position in this array decides the colour in IconColour, and only the ids listed here get a
// picture, so an icon that a test compares must be in it.
constexpr UINT kIcons[] = {IDI_FAILED_COMMAND, IDI_FATAL_FAILURE, IDI_WORLD_CHART_FAILURE,
                           IDI_AREA_DATA_FAILURE, IDI_NOTICES_FAILURE};

// Each icon of the error dialog gets a picture of one colour of its own while a test runs; the colour
// then tells which icon a dialog shows. Afterwards the ids have no picture again.
QColor IconColour(UINT id)
{
    // Hues lie 60 degrees apart: index 0 gives 0 (red), index 1 gives 60 (yellow), index 4 gives
    // 240 (blue). An id not in the array gets index 5 and hue 300, which no listed icon has. The
    // conversion to RGB is needed because QColor's equality also compares the colour model, and a
    // grabbed pixel is RGB.
    return QColor::fromHsv(60 * int(std::find(std::begin(kIcons), std::end(kIcons), id) - std::begin(kIcons)),
                           255, 255)
        .toRgb();
}

void RegisterIconPictures(bool on)
{
    // Static, so that the files are written by the first test and found again by the later ones;
    // the folder goes away when the process ends.
    static QTemporaryDir folder;
    for (const UINT icon : kIcons)
    {
        const QString path = folder.filePath(QString::number(icon) + u".ico"_s);
        if (on && !QFile::exists(path))
        {
            QImage image(32, 32, QImage::Format_ARGB32);
            image.fill(IconColour(icon));
            image.save(path, "ICO");
        }
        mfcx::CResourceRegistry::Instance().SetImage(int(icon), on ? path : QString());
    }
}

// Thrown by the fixture's terminator. The fatal reporters do not return, and a terminator that
// returns is followed by an abort, so throwing is how control gets back into the test.
struct STerminated
{
};

class FailureReportingTest : public zvtest::WidgetTest
{
protected:
    void SetUp() override
    {
        // Context records belong to the thread, not to a test; one left over from an earlier test
        // would turn up in this test's first report.
        env::GetThreadContexts().TakeAll();
        RegisterIconPictures(true);
        // A fatal report ends in this exception instead of the process.
        previousTerminator = SetTerminator([] { throw STerminated(); });
    }
    void TearDown() override
    {
        // The saved value is empty if the default was in force, and SetTerminator takes an empty
        // one as the default, so that case needs no special treatment.
        SetTerminator(previousTerminator);
        RegisterIconPictures(false);
        // A test that calls InstallFailureReporters leaves both functions set; clearing them here
        // does no harm to the tests that did not.
        env::SetReporter({});
        pmx::CProgressMonitor::SetPromptFunction({});
        zvtest::WidgetTest::TearDown();
    }

    Terminator previousTerminator;
    // Gives the scripted answers to message boxes and keeps the text and type of each box for the
    // test to look at.
    zvtest::CScriptedInteraction interaction;
};

// Raises at the place "Boundary.cpp"(12) inside a context scope, as a boundary converts it.
template <class F> void RaiseThroughBoundary(F raise)
{
    // The scope has to surround the conversion: the exception unwinds through it on the way to the
    // test's handler, and that leaves the record "Areas.cpp(41): Loading the areas - area 3" that
    // the report must list.
    env::CContextScope scope(u"Loading the areas", u"area 3", "Areas.cpp", 41);
    // A foreign exception, such as a std::runtime_error, carries no place and gets
    // Boundary.cpp(12). One of the program's own keeps the place it was thrown with, such as
    // Doc.cpp(88).
    env::ConvertExceptions("Boundary.cpp", 12, raise);
}
} // namespace

// Each case is checked twice: the texts straight from FormatExceptionTexts, and the same texts as
// the open dialog holds them.
TEST_F(FailureReportingTest, EveryKindOfExceptionGivesHeadingMessageProblemAndContext)
{
    struct SCase
    {
        const char* name;
        // A function that throws, not a stored exception, so that each one reaches
        // ConvertExceptions with its own type.
        std::function<void()> raise;
        QString heading;
        QString message;
        QString problem;
    };
    const SCase cases[] = {
        {"ours, with details",
         []
         { throw env::CExceptionUser(u"Cannot open the area"_s, u"area 3 is missing"_s, u"Doc.cpp"_s, 88); },
         u"Cannot open the area"_s, u"Cannot open the area - area 3 is missing"_s,
         u"Problem: Doc.cpp(88): Cannot open the area - area 3 is missing"_s},
        {"ours, no details: no dash",
         [] { throw env::CExceptionUser(u"Cannot open the area"_s, QString(), u"Doc.cpp"_s, 88); },
         u"Cannot open the area"_s, u"Cannot open the area"_s,
         u"Problem: Doc.cpp(88): Cannot open the area"_s},
        // The problem line keeps its place even without a description.
        {"ours, nothing said", [] { throw env::CExceptionUser(QString(), QString(), u"Doc.cpp"_s, 5); },
         QString(), QString(), u"Problem: Doc.cpp(5): "_s},
        {"file",
         [] { throw win::CFileException(win::CFileException::fileNotFound, 2, u"/data/areas/3.zva"_s); },
         u"Unable to access a file correctly"_s,
         u"Unable to access a file correctly - /data/areas/3.zva was not found. The system cannot find the "
         u"file "
         u"specified."_s,
         u"Problem: Boundary.cpp(12): Unable to access a file correctly - /data/areas/3.zva was not found. "
         u"The "
         u"system cannot find the file specified."_s},
        {"archive",
         []
         {
             // The tab divides the text: the part before it becomes the description and the part
             // after it the details, so this gives the heading "Bad schema" and the message "Bad
             // schema - version 7".
             throw win::CArchiveException(win::CArchiveException::genericException, u"a.dat"_s,
                                          u"Bad schema\tversion 7"_s);
         },
         u"Bad schema"_s, u"Bad schema - version 7"_s,
         u"Problem: Boundary.cpp(12): Bad schema - version 7"_s},
        {"COM", [] { throw com::CComError(E_FAIL); }, u"A problem with COM occurred"_s,
         u"A problem with COM occurred - COM problem: HRESULT = 0x80004005 (Unspecified error), GUID = "
         u"{00000000-0000-0000-0000-000000000000}"_s,
         u"Problem: Boundary.cpp(12): A problem with COM occurred - COM problem: HRESULT = 0x80004005 "
         u"(Unspecified error), GUID = {00000000-0000-0000-0000-000000000000}"_s},
        {"standard library", [] { throw std::runtime_error("disk full"); }, u"disk full"_s,
         u"disk full - std::exception of type std::runtime_error"_s,
         u"Problem: Boundary.cpp(12): disk full - std::exception of type std::runtime_error"_s},
        {"structured", [] { throw env::CExceptionAccessViolation(nullptr); },
         u"Access violation (the computer tried to read restricted memory)"_s,
         u"Access violation (the computer tried to read restricted memory) - The instruction at "
         u"\"0x00000000\" "
         u"referenced memory \"0x00000000\". The memory could not be \"read\"."_s,
         u"Problem: Win32 exception (translated) << no source file >>(0): Access violation (the computer "
         u"tried "
         u"to read restricted memory) - The instruction at \"0x00000000\" referenced memory \"0x00000000\". "
         u"The memory could not be \"read\"."_s},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::optional<SShownDialog> shown;
        // Must exist before the dialog is shown, because the call that shows it does not return
        // until a step closes it.
        zvtest::CModalScript script({RecordAndClose(shown)});
        SExceptionTexts texts;
        try
        {
            RaiseThroughBoundary(c.raise);
            // FAIL() leaves the test, so the comparisons below do not run on empty texts.
            FAIL() << "nothing was raised";
        }
        catch (const env::CExceptionWin32& e)
        {
            // The overload is chosen by the type named in the handler, so a translated fault needs
            // a handler of its own to get its own formatting and dialog.
            texts = FormatExceptionTexts(e);
            CTidesSupportAction action;
            // TakeAll hands over the records and empties the thread's list, so the next case
            // starts without contexts.
            ShowWin32ExceptionDialog(e, env::GetThreadContexts().TakeAll(), IDI_FATAL_FAILURE, &action, 0,
                                     true);
        }
        catch (const env::CExceptionBase& e)
        {
            texts = FormatExceptionTexts(e);
            CTidesSupportAction action;
            ShowExceptionDialog(e, env::GetThreadContexts().TakeAll(), IDI_FAILED_COMMAND, &action, 0, false);
        }
        EXPECT_EQ(texts.heading, c.heading);
        EXPECT_EQ(texts.message, c.message);
        EXPECT_EQ(texts.problem, c.problem);

        ASSERT_TRUE(shown.has_value());
        // The names differ between the two structures: the dialog's description is the heading,
        // its problem is the message, and the problem line opens its report.
        EXPECT_EQ(shown->texts.description, c.heading);
        EXPECT_EQ(shown->texts.problem, c.message);
        // The report is the problem line, the heading "Context:", one line for each record,
        // indented by four spaces, and an empty line at the end.
        EXPECT_EQ(shown->texts.report,
                  c.problem + u"\nContext:\n    Areas.cpp(41): Loading the areas - area 3\n\n"_s);
        EXPECT_EQ(shown->texts.contextWhats, std::vector<QString>{u"Loading the areas"_s});
        EXPECT_TRUE(shown->supportButton);
    }
}

TEST_F(FailureReportingTest, ReportersChooseIconAndModeAndTakeOnlyTheirOwnContexts)
{
    std::optional<SShownDialog> first, second;
    {
        zvtest::CModalScript script({RecordAndClose(first), RecordAndClose(second)});
        for (const char16_t* what : {u"first", u"second"})
        {
            try
            {
                // Unwinding closes the scope before the handler runs, so its record is already in
                // the thread's list when ReportException takes it.
                env::CContextScope scope(what, nullptr, "Frame.cpp", 7);
                throw env::CExceptionUser(u"Bad"_s, QString(), u"F.cpp"_s, 1);
            }
            catch (const env::CExceptionBase& e)
            {
                ReportException(e);
            }
        }
    }
    // Both are dereferenced below, so the test has to stop here if either dialog did not appear.
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->fatal);
    EXPECT_EQ(first->icon, IconColour(IDI_FAILED_COMMAND));
    // Each report lists only what was recorded since the one before.
    EXPECT_EQ(first->texts.contextWhats, std::vector<QString>{u"first"_s});
    EXPECT_EQ(second->texts.contextWhats, std::vector<QString>{u"second"_s});
    EXPECT_TRUE(env::GetThreadContexts().empty());

    std::optional<SShownDialog> last;
    {
        zvtest::CModalScript script({RecordAndClose(last)});
        // The exception is only passed, not thrown through a scope, so no record exists and the
        // report must say "<< No context available >>". STerminated arriving here shows that the
        // terminator was reached after the dialog.
        EXPECT_THROW(ReportFatalException(env::CExceptionUser(u"Bad"_s, QString(), u"F.cpp"_s, 1)),
                     STerminated);
    }
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->fatal);
    EXPECT_EQ(last->icon, IconColour(IDI_FATAL_FAILURE));
    EXPECT_EQ(last->texts.report, u"Problem: F.cpp(1): Bad\nContext:\n    << No context available >>\n\n"_s);

    std::optional<SShownDialog> fault;
    {
        zvtest::CModalScript script({RecordAndClose(fault)});
        EXPECT_THROW(ReportFatalWin32Exception(env::CExceptionAccessViolation(nullptr)), STerminated);
    }
    ASSERT_TRUE(fault);
    EXPECT_TRUE(fault->fatal);
    EXPECT_EQ(fault->icon, IconColour(IDI_FATAL_FAILURE));
}

TEST_F(FailureReportingTest, CapturedFailureReturnsUnlessFatal)
{
    std::optional<SShownDialog> ordinary, fatal;
    // The steps are used up in the order in which the dialogs open, so the ordinary failure has to
    // be reported first.
    zvtest::CModalScript script({RecordAndClose(ordinary), RecordAndClose(fatal)});

    auto captured = std::make_shared<env::CInformationAboutException>(
        env::CExceptionUser(u"Chart failed"_s, u"cell 7"_s, u"Draw.cpp"_s, 3));
    // A rejected dialog comes back as IDNO, and that the call returns at all shows that the record
    // did not count as fatal.
    EXPECT_EQ(ReportInformationAboutException(captured), mfcx::IDNO);
    ASSERT_TRUE(ordinary);
    EXPECT_FALSE(ordinary->fatal);
    EXPECT_EQ(ordinary->icon, IconColour(IDI_FAILED_COMMAND));

    auto fault = std::make_shared<env::CInformationAboutException>(env::CExceptionAccessViolation(nullptr));
    // Nothing but the type of the captured exception makes this record fatal; the dialog still
    // opens before the terminator runs.
    EXPECT_THROW(ReportInformationAboutException(fault), STerminated);
    ASSERT_TRUE(fatal);
    EXPECT_EQ(fatal->icon, IconColour(IDI_FATAL_FAILURE));
}

// Once installed, no reporter is called directly here: failures enter through RunAtBoundary,
// env::Report and the progress monitor, as they do from the lower layers.
TEST_F(FailureReportingTest, OneCallSendsBoundariesToTheDialogAndQuestionsToMessageBoxes)
{
    InstallFailureReporters();

    // A failed command at a boundary: the dialog with the place's icon, and the boundary goes on.
    std::optional<SShownDialog> command;
    {
        zvtest::CModalScript script({RecordAndClose(command)});
        // The runtime_error has no place of its own, so the file and line given here are what the
        // report names: Frame.cpp(30).
        const env::EBoundaryResult result =
            env::RunAtBoundary("Frame.cpp", 30, [] { throw std::runtime_error("disk full"); });
        EXPECT_EQ(result, env::EBoundaryResult::reported);
    }
    ASSERT_TRUE(command);
    EXPECT_FALSE(command->fatal);
    EXPECT_EQ(command->icon, IconColour(IDI_FAILED_COMMAND));
    EXPECT_EQ(command->texts.report,
              u"Problem: Frame.cpp(30): disk full - std::exception of type std::runtime_error\nContext:\n"
              u"    << No context available >>\n\n"_s);

    // A problem that names its icon keeps it.
    std::optional<SShownDialog> notices;
    {
        zvtest::CModalScript script({RecordAndClose(notices)});
        // Built by hand, without a boundary, so that the icon and help text can be set before it
        // is reported.
        env::SProblem problem = env::MakeProblem(env::CExceptionUser(u"No file"_s, {}, u"N.cpp"_s, 2));
        problem.iconId = int(IDI_NOTICES_FAILURE);
        problem.helpId = int(IDS_HELP_AREA_DATA_FAILURE);
        env::Report(problem);
    }
    ASSERT_TRUE(notices);
    EXPECT_EQ(notices->icon, IconColour(IDI_NOTICES_FAILURE));
    // The help button depends on the problem's help id: this one names a help text, while the
    // boundary's problem above did not.
    EXPECT_TRUE(notices->helpButton);
    EXPECT_FALSE(command->helpButton);

    // A translated fault is fatal.
    std::optional<SShownDialog> fault;
    {
        zvtest::CModalScript script({RecordAndClose(fault)});
        env::RunAtBoundary("Frame.cpp", 31, [] { throw env::CExceptionAccessViolation(nullptr); });
    }
    ASSERT_TRUE(fault);
    EXPECT_TRUE(fault->fatal);
    EXPECT_EQ(fault->icon, IconColour(IDI_FATAL_FAILURE));

    // The progress monitor asks through the message boxes.
    struct SCase
    {
        const char* name;
        // Whether there is a choice to offer: true brings a Yes/No question, false an error box
        // with only OK.
        bool canContinue;
        int answer;
        UINT type;
        bool cancelled;
    };
    // Yes means cancel: IDYES leaves the monitor cancelled, IDNO lets it go on. With nothing left
    // to ask, OK is the only answer and the monitor is cancelled all the same.
    const SCase cases[] = {
        {"go on", true, mfcx::IDNO, mfcx::MB_YESNO | mfcx::MB_ICONQUESTION, false},
        {"cancel the rest", true, mfcx::IDYES, mfcx::MB_YESNO | mfcx::MB_ICONQUESTION, true},
        {"nothing left to ask", false, mfcx::IDOK, mfcx::MB_OK | mfcx::MB_ICONERROR, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without this, boxes[0] would still be the box of the case before, and the count of one
        // would fail.
        interaction.boxes.clear();
        // The answer must be ready beforehand, since the box is asked and answered inside
        // HandleException.
        interaction.Answer(c.answer);
        pmx::CProgressMonitor monitor;
        monitor.AddTasks(2);
        monitor.EnableContinuePrompt(true);
        monitor.HandleException(env::CExceptionUser(u"Area 3 failed"_s, {}, u"A.cpp"_s, 1), c.canContinue);
        ASSERT_EQ(interaction.boxes.size(), 1);
        EXPECT_TRUE(interaction.boxes[0].text.contains(u"Area 3 failed"_s))
            << interaction.boxes[0].text.toStdString();
        EXPECT_EQ(interaction.boxes[0].type, c.type);
        EXPECT_EQ(monitor.IsCancelled(), c.cancelled);
    }
}

TEST_F(FailureReportingTest, SupportActionOffersReasonProblemAndReport)
{
    zvtest::TemporaryRegistry registry(zvtest::TemporaryRegistry::Home::Own);
    const QString problem = u"Problem: F.cpp(1): Bad\nContext:\n    << No context available >>\n\n"_s;

    // The reason dialog cancelled: nothing further.
    {
        zvtest::CModalScript script({[](QDialog& why) { why.reject(); }});
        CTidesSupportAction().Run(problem);
        EXPECT_EQ(script.Answered(), 1);
        // The script has a single step, so a support message dialog opening after the cancelled
        // reason would be counted here.
        EXPECT_EQ(script.Unexpected(), 0);
    }

    QString address, body;
    zvtest::CModalScript script({[](QDialog& why)
                                 {
                                     // A failing ASSERT returns from this step only, not from the
                                     // test.
                                     ASSERT_NE(dynamic_cast<pmxui::CWhySupportDlg*>(&why), nullptr);
                                     // Accepted just as it opened, so the body must begin with the
                                     // preselected reason, "Program displayed an error".
                                     why.accept();
                                 },
                                 [&](QDialog& dialog)
                                 {
                                     auto& message = dynamic_cast<pmxui::CSupportMessageDlg&>(dialog);
                                     address = message.GetAddress();
                                     body = message.GetBody();
                                     // Closed without sending; the address and the body were
                                     // copied out first because the dialog does not outlive Run.
                                     message.reject();
                                 }});
    CTidesSupportAction().Run(problem);
    EXPECT_EQ(script.Unexpected(), 0);
    EXPECT_EQ(address, GetSupportAddress());
    // The reason, then the problem text directly, then the technical report of the program.
    EXPECT_TRUE(body.startsWith(u"Reason: Program displayed an error\n\n"_s + problem)) << body.toStdString();
    // Only two marks of the technical report are looked for, a library's dependency list and one
    // function name; if either is renamed in the program, it must change here too.
    EXPECT_TRUE(body.contains(u"Dependency list for libzvkesp.so"_s)) << body.toStdString();
    EXPECT_TRUE(body.contains(u"ZvkespLib::StreamNonHarmonic\n"_s)) << body.toStdString();
}

// The fatal path in a process of its own: the dialog closes, then the process ends.
class FailureReportingDeathTest : public FailureReportingTest
{
protected:
    void SetUp() override
    {
        FailureReportingTest::SetUp();
        // In this style each EXPECT_EXIT starts the test program anew and runs this test up to
        // that statement, instead of carrying on in a fork of a process that may have threads.
        // SetUp and the SetTerminator calls before the statement therefore run in the child as
        // well.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }

    // Closes the dialog that the fatal report shows, then reports.
    static void ReportFatally()
    {
        // The script is made here, not in the test body, because the dialog opens in the child
        // process.
        zvtest::CModalScript script({[](QDialog& dialog) { dialog.reject(); }});
        ReportFatalException(env::CExceptionUser(u"Start-up failed"_s, {}, u"Zelvane.cpp"_s, 9));
    }
};

TEST_F(FailureReportingDeathTest, FatalReportEndsTheProcessThroughTheTerminator)
{
    // Replaces the fixture's throwing terminator. The code 42 comes neither from a normal end nor
    // from an abort, so it proves that this function ended the process.
    SetTerminator([] { std::_Exit(42); });
    EXPECT_EXIT(ReportFatally(), testing::ExitedWithCode(42), "");
    // A terminator that returns is followed by the default, an abort.
    SetTerminator([] {});
    // The signal shows that a returning terminator does not let the report return to its caller.
    EXPECT_EXIT(ReportFatally(), testing::KilledBySignal(SIGABRT), "");
    SetTerminator({});
    EXPECT_EXIT(ReportFatally(), testing::KilledBySignal(SIGABRT), "");
}

TEST_F(FailureReportingTest, ErrorDialogOfAFailedCommandLooksAsBefore)
{
    zvtest::CModalScript script(
        {[](QDialog& dialog)
         {
             // The picture covers the layout, the texts and the red test icon, so changing any of
             // these, IconColour included, calls for a new golden image.
             EXPECT_TRUE(zvtest::MatchesGolden(dialog.grab().toImage(),
                                               u"app/shell/widgets/golden/FailedCommand.png"_s));
             dialog.reject();
         }});
    try
    {
        // Two nested scopes, one with details and one without, put both forms of a context line
        // into the picture.
        env::CContextScope area(u"Loading the area data", u"Area 3", "app/doc/Doc.cpp", 210);
        env::CContextScope record(u"Reading the station record", nullptr, "libs/s57/Cell.cpp", 77);
        throw env::CExceptionUser(u"The station file could not be read"_s, u"unexpected end of record"_s,
                                  u"libs/s57/Cell.cpp"_s, 80);
    }
    catch (const env::CExceptionBase& e)
    {
        ReportException(e);
    }
    // If no dialog opened, the comparison inside the step would not run and the test would pass
    // without checking anything; this count prevents that.
    EXPECT_EQ(script.Answered(), 1);
}
