/*
 * Exercises the text wrapping function and the failure dialog, mostly by running the real modal
 * loop. A test builds a dialog from plain texts or from a captured failure, and a step queued with
 * a zero timer then works the controls from inside DoModal and ends the loop. Panes and buttons
 * are looked up by control id, and what is checked is their text, visibility, geometry and the
 * returned result. Support actions are replaced by small recorders or throwers. State outside the
 * dialog, namely the thread's context list, the ticker suspension count and the main window
 * registration, is either compared with its earlier value or set up and cleared by the test.
 */
#include "pmxui/ExceptionDlg.h"

#include "env/Exception.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/CmdTarget.h"
#include "mfcx/widgets/DlgPositioner.h"
#include "mfcx/widgets/SystemMetrics.h"
#include "mfcx/widgets/WindowFacts.h"
#include "mfcx/widgets/XRichEditCtrl.h"
#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"
#include "winx/Ticker.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <set>
#include <stdexcept>

using namespace pmxui;
using namespace Qt::StringLiterals;

namespace
{
env::SContext Context(const QString& what, const QString& detail, const QString& file, int line)
{
    // Aggregate initialisation goes by position, so this order has to stay that of the record's
    // fields: what, detail, file, line.
    return {what, detail, file, line};
}

// Builds a captured failure on the calling thread without a real throw. The source position is
// fixed at src/Draw.cpp, 88, which is why the expected report of such a failure begins "Problem:
// src/Draw.cpp(88): ". Because it empties the thread's context list first, nothing an earlier test
// left there can leak into the record.
env::CInformationAboutException Failure(const QString& description, const QString& details,
                                        const env::CContextList& contexts)
{
    // The record takes the thread's context lines, so they are put there first.
    env::GetThreadContexts().TakeAll();
    // Appended in the list's own order, which the tests then expect unchanged in the report and in
    // the panes.
    for (const env::SContext& c : contexts)
        env::GetThreadContexts().Append(c);
    // The exception is a temporary, and the record is built from it on the spot; this has to come
    // after the appends above, or the record would carry no contexts.
    return env::CInformationAboutException(env::CExceptionUser(description, details, u"src/Draw.cpp"_s, 88));
}

// Keeps a copy of every report it is handed, so a test can check both the text and how many times
// the action ran.
class CRecordingAction : public CExceptionDlg::CSupportAction
{
public:
    void Run(const QString& report) override { reports.push_back(report); }
    std::vector<QString> reports;
};

// Fails on each run, with the program's own exception type or with a standard one, since the
// dialog has to turn both into a message box.
class CThrowingAction : public CExceptionDlg::CSupportAction
{
public:
    explicit CThrowingAction(bool ours) : m_ours(ours) {}
    void Run(const QString&) override
    {
        // Counted before the throw, so a failing run still shows up in the total.
        ++runs;
        if (m_ours)
            throw env::CExceptionUser(u"Mail is not set up"_s, u"no program"_s, u"x.cpp"_s, 1);
        throw std::runtime_error("disk full");
    }
    int runs = 0;

private:
    bool m_ours;
};

// Gives null when the id is missing or belongs to something other than a push button. Callers pass
// the result straight to a click, so they have to ask for a button that the dialog's mode really
// has.
QPushButton* Button(const QWidget& dialog, int id)
{
    return qobject_cast<QPushButton*>(mfcx::GetDlgItem(&dialog, id));
}

QString PaneText(const QWidget& dialog, int id)
{
    auto* pane = dynamic_cast<mfcx::CXRichEditCtrl*>(mfcx::GetDlgItem(&dialog, id));
    // A missing pane reads as empty text, so a comparison with the expected text fails instead of
    // crashing.
    return pane ? pane->toPlainText() : QString();
}

// The ids of the visible controls while the dialog runs.
std::set<int> VisibleIds(const QWidget& dialog)
{
    std::set<int> ids;
    // Id 2 is the Close/No button, mfcx::IDCANCEL; the others are the IDC_EXCEPTION_ constants. A
    // widget counts as visible only while its ancestors are shown, so this gives a useful answer
    // only from a step running inside the modal loop. A new control has to be added to this list,
    // or the mode table cannot notice it.
    for (const int id : {1001, 2, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009})
        if (QWidget* w = mfcx::GetDlgItem(&dialog, id); w && w->isVisible())
            ids.insert(id);
    return ids;
}

// Runs the dialog and does `step` once it shows; answers what DoModal returned.
template <class F> int RunWith(CExceptionDlg& dialog, F step)
{
    // The timer is armed before the loop starts and fires once the loop handles events. The dialog
    // is the timer's context object, so the step is dropped if the dialog dies first. The step
    // must end the dialog itself, by EndDialog, a click or a key, because DoModal does not return
    // before that.
    QTimer::singleShot(0, &dialog, [&dialog, step] { step(dialog); });
    return dialog.DoModal();
}

class ExceptionDlgTest : public zvtest::WidgetTest
{
protected:
    // Message boxes raised during a test are read back from its boxes list, text and type, so a
    // test can tell that a failure was shown, or that none was.
    zvtest::CScriptedInteraction interaction;
};
} // namespace

// A table of inputs with the exact lines expected. The limit is tested from both sides: with 60
// letters before a space the line is not yet too long and "x" stays on it, while with 61 letters
// the space ends the line and disappears. In the case with an indented later paragraph, the
// indentation space-tab is repeated on both continuation lines, because it belongs to the
// paragraph and not to the preceding line.
TEST(WrapText, BreaksAtTheFirstWhiteSpacePastSixtyColumnsAndKeepsTheParagraphIndent)
{
    const QString sixty(60, u'a');
    const QString seventy(70, u'b');
    struct SCase
    {
        const char* name;
        QString text;
        QStringList expected;
    };
    const SCase cases[] = {
        {"empty", u""_s, {}},
        {"one short line", u"disk full"_s, {u"disk full"_s}},
        {"carriage returns dropped, last empty line left out", u"one\r\ntwo\r\n"_s, {u"one"_s, u"two"_s}},
        {"inner empty lines stay", u"a\n\nb"_s, {u"a"_s, QString(), u"b"_s}},
        // Sixty characters are not yet longer than sixty: the space stays.
        {"exactly sixty then space", sixty + u" x"_s, {sixty + u" x"_s}},
        {"longer than sixty breaks, the space dropped", sixty + u"a bc"_s, {sixty + u"a"_s, u"bc"_s}},
        {"no white space is never broken", QString(200, u'z'), {QString(200, u'z')}},
        // Only the breaking space is dropped; the new line is short, so the next ones are kept.
        {"a run of spaces after the break", sixty + u"a    bc"_s, {sixty + u"a"_s, u"   bc"_s}},
        {"a tab breaks too", seventy + u"\tc"_s, {seventy, u"c"_s}},
        // No line feed before the first paragraph: no indentation there.
        {"first paragraph without indent", u"  "_s + seventy + u" c"_s, {u"  "_s + seventy, u"c"_s}},
        {"later paragraph keeps its indent",
         u"x\n \t"_s + seventy + u" c "_s + seventy + u" d"_s,
         {u"x"_s, u" \t"_s + seventy, u" \tc "_s + seventy, u" \td"_s}},
        {"a blank long line is not broken", QString(70, u' ') + u"\nx"_s, {QString(61, u' '), u"x"_s}},
    };
    for (const SCase& c : cases)
    {
        // Adds the case name to a failure message, as the expectation below is shared by the whole
        // table.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WrapText(c.text), c.expected);
    }
}

TEST(WrapText, HugeTextsStayBounded)
{
    // A megabyte of words: lines of just over sixty characters, nothing lost but the breaking spaces.
    QString words;
    // Each word takes six characters: four letters, the bell character and a space. Ten words give
    // 59 characters before their space, not yet over 60, so a line runs to eleven words, 65
    // characters without the dropped space. That fits under the limit of 66 tested below.
    while (words.size() < (1 << 20))
        words += u"word\u0007 "_s;
    const QStringList lines = WrapText(words);
    qsizetype bells = 0;
    for (const QString& line : lines)
    {
        EXPECT_LE(line.size(), 66);
        // The bell is not white space, so wrapping must never drop it. One per word makes the
        // total a count of words, and equal totals show that no word went missing at a break.
        bells += line.count(u'\u0007');
    }
    EXPECT_EQ(bells, words.count(u'\u0007'));
}

// Pins the exact layout of the report and of the pane texts for one failure with two contexts. The
// second context has no detail, so its lines must end without a dash.
TEST_F(ExceptionDlgTest, ReportOfACapturedFailureReadsAsTheSample)
{
    env::CContextList contexts;
    contexts.push_back(Context(u"Loading the chart"_s, u"cell GB5X01"_s, u"src/Doc.cpp"_s, 1203));
    contexts.push_back(Context(u"Drawing"_s, QString(), u"src/View.cpp"_s, 7));
    CExceptionDlg dialog(Failure(u"Out of memory"_s, u"1024 bytes"_s, contexts), 0, nullptr, 0, nullptr);
    EXPECT_EQ(dialog.GetTexts().report, u"Problem: src/Draw.cpp(88): Out of memory - 1024 bytes\n"
                                        u"Context:\n"
                                        u"    src/Doc.cpp(1203): Loading the chart - cell GB5X01\n"
                                        u"    src/View.cpp(7): Drawing\n"
                                        u"\n"_s);
    EXPECT_EQ(dialog.GetTexts().problem, u"Out of memory - 1024 bytes"_s);
    EXPECT_EQ(dialog.GetTexts().description, u"Out of memory"_s);
    EXPECT_EQ(dialog.GetTexts().contextWhats, (std::vector<QString>{u"Loading the chart"_s, u"Drawing"_s}));
    // The same line number appears in two forms: grouped as 1,203 in the lines for the technical
    // pane, but plain 1203 in the report checked above.
    EXPECT_EQ(dialog.GetTexts().contextLines,
              (std::vector<QString>{u"  src/Doc.cpp:1,203"_s, u"    Loading the chart - cell GB5X01"_s,
                                    u"  src/View.cpp:7"_s, u"    Drawing"_s}));
    EXPECT_FALSE(dialog.IsAsking());
    EXPECT_FALSE(dialog.IsFatal());
}

// Each list of contexts is checked twice, in the plain report and in the description pane of the
// running dialog. The report keeps a long record on one line and puts all records at four spaces.
// The pane wraps and steps in: in the last case the second record starts eight spaces in, and its
// wrapped "tail" is expected at the same eight.
TEST_F(ExceptionDlgTest, ReportAndPanesForATableOfContexts)
{
    const QString longWhat(200, u'w');
    const QString spaced = QString(61, u's') + u" tail"_s;
    struct SCase
    {
        const char* name;
        env::CContextList contexts;
        QString reportEnd;
        QStringList descriptionEnd;
    };
    env::CContextList none, one, unbroken, broken;
    one.push_back(Context(u"Saving"_s, u"a.txt"_s, u"F.cpp"_s, 3));
    unbroken.push_back(Context(longWhat, QString(), u"F.cpp"_s, 4));
    broken.push_back(Context(u"first"_s, QString(), u"F.cpp"_s, 5));
    broken.push_back(Context(spaced, QString(), u"G.cpp"_s, 6));
    const SCase cases[] = {
        {"none",
         none,
         u"Context:\n    << No context available >>\n\n"_s,
         {u"Context:"_s, u"    << No context available >>"_s}},
        {"one", one, u"Context:\n    F.cpp(3): Saving - a.txt\n\n"_s, {u"Context:"_s, u"    Saving"_s}},
        {"200 characters without spaces",
         unbroken,
         u"Context:\n    F.cpp(4): "_s + longWhat + u"\n\n"_s,
         {u"Context:"_s, u"    "_s + longWhat}},
        // Each further record is indented four more; the break continues without indent.
        {"break after 60",
         broken,
         u"Context:\n    F.cpp(5): first\n    G.cpp(6): "_s + spaced + u"\n\n"_s,
         {u"Context:"_s, u"    first"_s, u"        "_s + QString(61, u's'), u"        tail"_s}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // This constructor is given a finished problem line and must only add a line feed and the
        // context section to it, so the expected report is that line plus the case's ending.
        CExceptionDlg dialog(false, u"Bad"_s, u"Bad"_s, u"Problem: X(1): Bad"_s, c.contexts, 0, nullptr, 0,
                             nullptr, false);
        EXPECT_EQ(dialog.GetTexts().report, u"Problem: X(1): Bad\n"_s + c.reportEnd);
        RunWith(dialog,
                [&c](CExceptionDlg& d)
                {
                    QStringList lines = PaneText(d, IDC_EXCEPTION_DESCRIPTION).split(u'\n');
                    // A text that ends in a line feed leaves an empty last element after the
                    // split. It is removed so the comparison does not depend on it.
                    if (lines.last().isEmpty())
                        lines.removeLast();
                    // The empty line between the parts is an empty append, which adds nothing.
                    EXPECT_EQ(lines.mid(0, 2), (QStringList{u"There was a problem:"_s, u"    Bad"_s}));
                    EXPECT_EQ(lines.mid(2), c.descriptionEnd);
                    d.EndDialog(mfcx::IDNO);
                });
    }
}

// The callback runs during construction, after the contexts have been added: it already sees the
// complete report. What it writes into the texts is what GetTexts returns afterwards, while fields
// it leaves alone, such as the problem, keep the given value.
TEST_F(ExceptionDlgTest, TextConstructorTakesTheTextsAsGivenAndTheCallbackHasTheLastWord)
{
    env::CContextList contexts;
    contexts.push_back(Context(u"Step"_s, QString(), u"S.cpp"_s, 2));
    CExceptionDlg dialog(true, u"desc"_s, u"prob"_s, u"rep"_s, contexts, 0, nullptr, 0, nullptr, true,
                         [](CExceptionDlg::STexts& texts)
                         {
                             EXPECT_EQ(texts.report, u"rep\nContext:\n    S.cpp(2): Step\n\n"_s);
                             texts.description = u"changed"_s;
                         });
    EXPECT_EQ(dialog.GetTexts().description, u"changed"_s);
    EXPECT_EQ(dialog.GetTexts().problem, u"prob"_s);
    EXPECT_TRUE(dialog.IsAsking());
    EXPECT_TRUE(dialog.IsFatal());
}

// Ties each constructor argument to the controls it brings up. Close, More and the description
// appear in each case; asking adds Yes and the question (1001, 1007), an action adds 1003, a help
// id 1002, an icon id 1008 and the fatal flag 1009. The technical pane, 1006, is in none of the
// sets because a dialog opens in its short form.
TEST_F(ExceptionDlgTest, EveryModeShowsItsControlsAndAnswersItsResult)
{
    CRecordingAction action;
    struct SCase
    {
        const char* name;
        bool ask, fatal;
        bool withAction;
        UINT help;
        UINT icon;
        std::set<int> visible;
        int press; // button id, or 0 for Enter at once, -1 for Escape
        int result;
    };
    const SCase cases[] = {
        {"ordinary: only More in the column", false, false, false, 0, 0, {2, 1004, 1005}, 2, mfcx::IDNO},
        {"ordinary, Enter closes", false, false, false, 0, 0, {2, 1004, 1005}, 0, mfcx::IDNO},
        {"Escape answers No", false, false, false, 0, 0, {2, 1004, 1005}, -1, mfcx::IDNO},
        {"asking: Yes", true, false, true, 0, 0, {1001, 2, 1003, 1004, 1005, 1007}, 1001, mfcx::IDYES},
        {"asking: No", true, false, true, 0, 0, {1001, 2, 1003, 1004, 1005, 1007}, 2, mfcx::IDNO},
        {"asking: Enter at once answers Yes",
         true,
         false,
         false,
         0,
         0,
         {1001, 2, 1004, 1005, 1007},
         0,
         mfcx::IDYES},
        {"fatal with icon and help",
         false,
         true,
         true,
         77,
         100,
         {2, 1002, 1003, 1004, 1005, 1008, 1009},
         2,
         mfcx::IDNO},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CExceptionDlg dialog(c.ask, u"Failed"_s, u"Failed - why"_s, u"Problem: F(1): Failed - why"_s, {},
                             c.icon, c.withAction ? &action : nullptr, c.help, nullptr, c.fatal);
        const int result =
            RunWith(dialog,
                    [&c](CExceptionDlg& d)
                    {
                        // Sets are compared as a whole, so a control that should be hidden fails
                        // the case just as a missing one does.
                        EXPECT_EQ(VisibleIds(d), c.visible);
                        if (c.press > 0)
                            QTest::mouseClick(Button(d, c.press), Qt::LeftButton);
                        else
                        {
                            // The key goes to whatever has the focus when the dialog opens, so the
                            // Enter cases also check the initial focus. IDNO for the ordinary
                            // dialog and IDYES for the asking one mean that a push button took the
                            // key; without one, the result would be IDOK.
                            ASSERT_NE(d.focusWidget(), nullptr);
                            QTest::keyClick(d.focusWidget(), c.press == 0 ? Qt::Key_Return : Qt::Key_Escape);
                        }
                    });
        EXPECT_EQ(result, c.result);
    }
}

// The counterpart of the Enter cases above: with the focus moved from the button to a text pane,
// Enter no longer presses Close and the result is IDOK instead of IDNO.
TEST_F(ExceptionDlgTest, EnterInAPaneEndsWithIdOk)
{
    CExceptionDlg dialog(false, u"Failed"_s, u"Failed"_s, u"r"_s, {}, 0, nullptr, 0, nullptr, false);
    const int result = RunWith(dialog,
                               [](CExceptionDlg& d)
                               {
                                   QWidget* pane = mfcx::GetDlgItem(&d, IDC_EXCEPTION_DESCRIPTION);
                                   pane->setFocus();
                                   QTest::keyClick(pane, Qt::Key_Return);
                               });
    EXPECT_EQ(result, mfcx::IDOK);
}

// Opens and closes the technical pane with the same button, whose caption changes each way. The
// height is noted before the first click, so the last check shows that the dialog returns to
// exactly its earlier size.
TEST_F(ExceptionDlgTest, MoreShowsTheTechnicalPaneBelowTheColumnAndLessHidesItAgain)
{
    env::CContextList contexts;
    contexts.push_back(Context(u"Reading"_s, u"port 12"_s, u"src/Port.cpp"_s, 42));
    CRecordingAction action;
    CExceptionDlg dialog(false, u"Failed"_s, u"Failed - why"_s, u"r"_s, contexts, 0, &action, 0, nullptr,
                         false);
    RunWith(dialog,
            [](CExceptionDlg& d)
            {
                QPushButton* more = Button(d, IDC_EXCEPTION_MORE);
                QWidget* technical = mfcx::GetDlgItem(&d, IDC_EXCEPTION_TECHNICAL);
                const int lessHeight = d.height();
                EXPECT_EQ(more->text(), u"More >>"_s);
                QTest::mouseClick(more, Qt::LeftButton);
                EXPECT_TRUE(d.IsMore());
                EXPECT_EQ(more->text(), u"Less <<"_s);
                EXPECT_TRUE(technical->isVisible());
                // The support button is the lowest one this test looks at; the technical pane has
                // to start no higher than its bottom edge, or the two would overlap.
                EXPECT_GE(technical->y(), Button(d, IDC_EXCEPTION_SUPPORT)->geometry().bottom());
                EXPECT_GT(d.height(), lessHeight);
                EXPECT_EQ(
                    PaneText(d, IDC_EXCEPTION_TECHNICAL),
                    u"Problem:\n    Failed - why\nContext:\n  src/Port.cpp:42\n    Reading - port 12\n"_s);
                QTest::mouseClick(more, Qt::LeftButton);
                EXPECT_FALSE(technical->isVisible());
                EXPECT_EQ(d.height(), lessHeight);
                d.EndDialog(mfcx::IDNO);
            });
}

TEST_F(ExceptionDlgTest, TechnicalPaneStopsAtFourHundredPixelsAndIsThenAScrollBarWider)
{
    env::CContextList contexts;
    // Eighty records at two lines each give 160 context lines, far more than fit in 400 pixels, so
    // the pane has to stop at its limit and scroll.
    for (int i = 0; i < 80; ++i)
        contexts.push_back(Context(u"Step %1"_s.arg(i), QString(), u"S.cpp"_s, i));
    CExceptionDlg dialog(false, u"Failed"_s, u"Failed"_s, u"r"_s, contexts, 0, nullptr, 0, nullptr, false);
    RunWith(dialog,
            [](CExceptionDlg& d)
            {
                d.OnMoreLess();
                const QRect technical = mfcx::GetDlgItem(&d, IDC_EXCEPTION_TECHNICAL)->geometry();
                // QRect's bottom and right are the last pixel inside the rectangle, hence the + 1
                // to get the edge. The limit applies to where the pane ends in the dialog, not to
                // its own height.
                EXPECT_EQ(technical.bottom() + 1, 400);
                const QPoint margin = mfcx::DialogUnitsToPixels(d.font(), QPoint(7, 7));
                EXPECT_EQ(technical.right() + 1, d.width() - margin.x());
                // Eighty records in the description: it scrolls, and leaves the technical pane its room.
                EXPECT_LE(mfcx::GetDlgItem(&d, IDC_EXCEPTION_DESCRIPTION)->height(),
                          200 + mfcx::GetSystemMetrics(mfcx::SM_CYHSCROLL));
                EXPECT_GT(technical.height(), 100);
                d.EndDialog(mfcx::IDNO);
            });
}

// Feeds a megabyte-long description and context, control characters, an embedded null, an empty
// file name and a wholly empty record. The report must still hold the long text in full, while the
// pane shows fewer than 10000 characters and the dialog stays within 400 horizontal dialog units.
TEST_F(ExceptionDlgTest, HugeAndControlTextsAreShownBounded)
{
    const QString huge(1 << 20, u'x');
    env::CContextList contexts;
    contexts.push_back(Context(huge, u"\u0001\u0007\t"_s, QString(), 0));
    contexts.push_back(Context(QString(), QString(), QString(), 0));
    CExceptionDlg dialog(true, huge, u"\u0000\u001b"_s, QString(), contexts, 0, nullptr, 0, nullptr, true);
    EXPECT_TRUE(dialog.GetTexts().report.contains(huge));
    RunWith(dialog,
            [](CExceptionDlg& d)
            {
                d.OnMoreLess();
                EXPECT_LT(PaneText(d, IDC_EXCEPTION_DESCRIPTION).size(), 10000);
                EXPECT_LE(d.width(), mfcx::DialogUnitsToPixels(d.font(), QPoint(400, 0)).x());
                d.EndDialog(mfcx::IDYES);
            });
}

// Follows the suspension count through an outer dialog, its loop, and a second dialog opened from
// within that loop. Running or ending a loop must not change the count; only constructing and
// destroying a dialog may.
TEST_F(ExceptionDlgTest, TicksStaySuspendedFromConstructionToDestructionAndNest)
{
    // The count is shared by the whole program, so the checks are relative to its value at the
    // start and do not assume zero.
    const int before = winx::CTickerTimer::GetSuspendCount();
    {
        CExceptionDlg outer(false, u"a"_s, u"a"_s, u"a"_s, {}, 0, nullptr, 0, nullptr, false);
        EXPECT_EQ(winx::CTickerTimer::GetSuspendCount(), before + 1);
        RunWith(outer,
                [before](CExceptionDlg& d)
                {
                    {
                        // Lives in its own block, so that it is destroyed, and its suspension
                        // released, before the outer dialog's count is checked again.
                        CExceptionDlg inner(Failure(u"b"_s, {}, {}), 0, nullptr, 0, &d);
                        EXPECT_EQ(winx::CTickerTimer::GetSuspendCount(), before + 2);
                        RunWith(inner, [](CExceptionDlg& i) { i.EndDialog(mfcx::IDNO); });
                        EXPECT_EQ(winx::CTickerTimer::GetSuspendCount(), before + 2);
                    }
                    EXPECT_EQ(winx::CTickerTimer::GetSuspendCount(), before + 1);
                    d.EndDialog(mfcx::IDNO);
                });
        EXPECT_EQ(winx::CTickerTimer::GetSuspendCount(), before + 1);
    }
    EXPECT_EQ(winx::CTickerTimer::GetSuspendCount(), before);
}

// A support action that succeeds and one that throws must both leave the dialog running. The first
// part checks that the action received exactly the dialog's own report and that no box appeared;
// the second repeats the click after a failure to show that the button still works.
TEST_F(ExceptionDlgTest, SupportActionGetsTheReportAndAFailingOneLeavesTheDialogOpen)
{
    CRecordingAction recording;
    CExceptionDlg ok(Failure(u"Bad"_s, {}, {}), 0, &recording, 0, nullptr);
    RunWith(ok,
            [](CExceptionDlg& d)
            {
                QTest::mouseClick(Button(d, IDC_EXCEPTION_SUPPORT), Qt::LeftButton);
                EXPECT_TRUE(d.isVisible());
                d.EndDialog(mfcx::IDNO);
            });
    EXPECT_EQ(recording.reports, std::vector<QString>{ok.GetTexts().report});
    EXPECT_TRUE(interaction.boxes.isEmpty());

    for (const bool ours : {true, false})
    {
        SCOPED_TRACE(ours ? "our exception" : "a standard exception");
        // Both passes share the fixture's list, so the boxes of the first pass would otherwise be
        // counted in the second.
        interaction.boxes.clear();
        CThrowingAction throwing(ours);
        CExceptionDlg dialog(Failure(u"Bad"_s, {}, {}), 0, &throwing, 0, nullptr);
        const int result = RunWith(dialog,
                                   [](CExceptionDlg& d)
                                   {
                                       QTest::mouseClick(Button(d, IDC_EXCEPTION_SUPPORT), Qt::LeftButton);
                                       EXPECT_TRUE(d.isVisible());
                                       QTest::mouseClick(Button(d, IDC_EXCEPTION_SUPPORT), Qt::LeftButton);
                                       QTest::mouseClick(Button(d, mfcx::IDCANCEL), Qt::LeftButton);
                                   });
        EXPECT_EQ(result, mfcx::IDNO);
        EXPECT_EQ(throwing.runs, 2);
        ASSERT_EQ(interaction.boxes.size(), 2);
        // For the program's own exception the box joins the description and the details with a
        // line feed; for a standard one it shows what() alone.
        EXPECT_EQ(interaction.boxes[0].text, ours ? u"Mail is not set up\nno program"_s : u"disk full"_s);
        EXPECT_EQ(interaction.boxes[0].type, mfcx::MB_OK | mfcx::MB_ICONERROR);
    }
}

namespace
{
// Stands in as the program's main window: a widget that can carry the help prompt property and
// also a command target that counts the help commands reaching it.
class CMainWindow : public QWidget, public mfcx::CCmdTarget
{
public:
    CMainWindow()
    {
        OnCommand(mfcx::ID_HELP, [this](int) { ++helps; });
    }
    int helps = 0;
};
} // namespace

// Starts the property at 5 to show that it is put back after the loop and not merely cleared.
// Inside the loop it must be the help id plus 0x30000, so 0x44 gives 0x30044.
TEST_F(ExceptionDlgTest, HelpPromptIsSetForTheLoopAndHelpGoesToTheMainWindow)
{
    CMainWindow main;
    main.setProperty(CExceptionDlg::kHelpPromptProperty, 5u);
    mfcx::CDlgMonitor::SetMainWindow(&main);
    {
        CExceptionDlg dialog(false, u"a"_s, u"a"_s, u"a"_s, {}, 0, nullptr, 0x44, nullptr, false);
        RunWith(dialog,
                [&main](CExceptionDlg& d)
                {
                    EXPECT_EQ(main.property(CExceptionDlg::kHelpPromptProperty).toUInt(), 0x30044u);
                    QTest::mouseClick(Button(d, IDC_EXCEPTION_HELP), Qt::LeftButton);
                    // The help command is sent later and not during the click, so pending events
                    // have to be handled before the counter can be read.
                    QCoreApplication::processEvents();
                    EXPECT_EQ(main.helps, 1);
                    EXPECT_TRUE(d.isVisible());
                    d.EndDialog(mfcx::IDNO);
                });
    }
    EXPECT_EQ(main.property(CExceptionDlg::kHelpPromptProperty).toUInt(), 5u);
    // The registered window is a local variable, so it has to be unregistered before it goes out
    // of scope, or later tests would find a dangling pointer.
    mfcx::CDlgMonitor::SetMainWindow(nullptr);
}

TEST_F(ExceptionDlgTest, RunExceptionDlgShowsACapturedFailure)
{
    const int result = [&]
    {
        QTimer::singleShot(0,
                           []
                           {
                               // The function constructs its dialog internally, so no reference is
                               // available here; the step finds it as the active modal widget once
                               // the loop runs.
                               auto* d = dynamic_cast<CExceptionDlg*>(QApplication::activeModalWidget());
                               ASSERT_NE(d, nullptr);
                               EXPECT_TRUE(PaneText(*d, IDC_EXCEPTION_DESCRIPTION).contains(u"    Lost"_s));
                               d->EndDialog(mfcx::IDNO);
                           });
        return RunExceptionDlg(Failure(u"Lost"_s, {}, {}), 0, nullptr, 0, nullptr);
    }();
    EXPECT_EQ(result, mfcx::IDNO);
}

// Compares a picture of the whole dialog with a stored image for each mode. The action and the
// help id are passed in all four cases, so the support and help buttons belong to each picture.
TEST_F(ExceptionDlgTest, GoldenImagesOfTheFourModes)
{
    env::CContextList contexts;
    contexts.push_back(Context(u"Loading the area data"_s, u"Area 3"_s, u"app/doc/Doc.cpp"_s, 210));
    contexts.push_back(Context(u"Reading the station record"_s, QString(), u"libs/s57/Cell.cpp"_s, 77));
    CRecordingAction action;
    struct SCase
    {
        const char* golden;
        bool ask, fatal, more;
    };
    const SCase cases[] = {
        {"ExceptionDlg_ordinary.png", false, false, false},
        {"ExceptionDlg_ask.png", true, false, false},
        {"ExceptionDlg_fatal.png", false, true, false},
        {"ExceptionDlg_more.png", false, false, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.golden);
        CExceptionDlg dialog(c.ask, u"The station file could not be read"_s,
                             u"The station file could not be read - unexpected end of record"_s, u"r"_s,
                             contexts, 0, &action, 12, nullptr, c.fatal);
        RunWith(dialog,
                [&c](CExceptionDlg& d)
                {
                    // There is no constructor argument for the long form, so it is switched on
                    // here, before the picture is taken.
                    if (c.more)
                        d.OnMoreLess();
                    EXPECT_TRUE(zvtest::MatchesGolden(d.grab().toImage(), u"libs/pmxui/golden/"_s +
                                                                              QString::fromLatin1(c.golden)));
                    d.EndDialog(mfcx::IDNO);
                });
    }
}

namespace
{
// The path is 60 characters long and has no white space, so with the words before it the line
// passes 60 and can break only after the path. The pane has to grow wide enough for that line,
// without either scroll bar having a range, and the larger dialog must still end up centred.
TEST_F(ExceptionDlgTest, ALongMessageShowsWhollyCentredOnItsOwnerOrTheScreen)
{
    env::CContextList contexts;
    contexts.push_back(Context(u"Loading /home/user/.local/share/Pellmark/Zelvane/areas/0003_UK.tides"_s,
                               QString(), u"app/doc/Doc.cpp"_s, 210));
    const QString description =
        u"The station data file /home/user/.local/share/Pellmark/Zelvane/areas/0003_UK.tides is damaged or "
        "cannot be read. Reinstall the program's station data, or check \"Areas Root\" in the settings."_s;
    QWidget owner;
    owner.setGeometry(QRect(QPoint(40, 60), QSize(900, 640)));
    // Shown before the dialog opens, so that the owner has a real frame on screen for the dialog
    // to be centred on.
    owner.show();
    for (QWidget* parent : {&owner, static_cast<QWidget*>(nullptr)})
    {
        SCOPED_TRACE(parent ? "owned" : "without an owner");
        CExceptionDlg dialog(false, description, description, u"r"_s, contexts, 0, nullptr, 0, parent, false);
        RunWith(dialog,
                [&](CExceptionDlg& d)
                {
                    auto* pane = dynamic_cast<mfcx::CXRichEditCtrl*>(mfcx::GetDlgItem(&d, 1005));
                    ASSERT_NE(pane, nullptr);
                    // Every line whole: nothing to scroll to.
                    EXPECT_EQ(pane->horizontalScrollBar()->maximum(), 0) << pane->toPlainText().toStdString();
                    EXPECT_EQ(pane->verticalScrollBar()->maximum(), 0);
                    EXPECT_TRUE(pane->toPlainText().contains(u"0003_UK.tides"_s));
                    const QRect around = parent ? owner.frameGeometry()
                                                : mfcx::CDlgMonitor().GetScreen()->availableGeometry();
                    // Centres are taken from the outer frames, title bar included; the two pixels
                    // allowed below leave room for rounding halves.
                    const QPoint offset = d.frameGeometry().center() - around.center();
                    EXPECT_LE(std::abs(offset.x()), 2) << offset.x();
                    EXPECT_LE(std::abs(offset.y()), 2) << offset.y();
                    d.EndDialog(mfcx::IDNO);
                });
    }
}
} // namespace
