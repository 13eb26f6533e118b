/*
 * Exercises the folder-path edit inside a shown dialog, against real folders below a temporary
 * root. Make builds the dialog and the control; Advance steps the faked ticker time that paces the
 * checks, while the volume worker runs in real time and is awaited with WaitForJob. Messages
 * posted by the control collect in the dialog until Take fetches them, so a test takes and drops
 * the earlier ones before the step it measures. Questions go to a scripted interaction, whose
 * recorded boxes are checked afterwards.
 */
#include "mfcx/widgets/FolderNameCtrl.h"

#include "mfcx/widgets/NameCtrlTesting.h"

#include "mfcx/widgets/DataExchange.h"
#include "mfcx/widgets/WindowFacts.h"
#include "pmx/ProfileKeys.h"
#include "testing/TemporaryRegistry.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"
#include "winx/MessageEvent.h"
#include "winx/Ticker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/mount.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace mfcx;
using namespace zvtest::namectrl;

namespace
{
class FolderNameCtrlTest : public zvtest::WidgetTest
{
protected:
    // The profile names, the ticker driver and the ticker clock are process-wide, so the previous
    // values are kept here and put back by TearDown; otherwise later tests would inherit them.
    void SetUp() override
    {
        ASSERT_TRUE(m_registry.IsValid());
        m_company = pmx::GetProfileCompanyName();
        m_product = pmx::GetProfileProductName();
        pmx::SetApplicationProfile(u"Pellmark"_s, u"Zelvane"_s);
        // The fake time is reset for each test, so none depends on how far an earlier one advanced
        // it.
        g_now = 1000;
        m_previousDriver = winx::SetTickerTimerDriver(&m_driver);
        m_previousClock = winx::SetTickerClock(FakeClock);
        ASSERT_TRUE(QDir().mkpath(Path(u"data"_s)));
        // A plain file inside the valid folder, for the cases where a path names a file instead of
        // a directory.
        QFile file(Path(u"data/file.txt"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    void TearDown() override
    {
        // The control is both a child of the dialog and owned by m_control. Resetting the dialog
        // first would delete the control and leave m_control to delete it a second time. Both go
        // while the fake clock and driver are still installed.
        m_control.reset();
        m_dialog.reset();
        winx::SetTickerClock(m_previousClock);
        winx::SetTickerTimerDriver(m_previousDriver);
        pmx::SetApplicationProfile(m_company, m_product);
        zvtest::WidgetTest::TearDown();
    }

    QString Path(const QString& below) const { return m_registry.Path(below); }
    // Moves the time first and then fires the driver once. What a firing merely schedules needs a
    // further Advance, which is why a re-check and its kick are stepped separately below.
    void Advance(std::int64_t ms)
    {
        g_now += ms;
        m_driver.Fire();
    }
    // A second call in one test needs m_control to be empty: assigning m_dialog deletes the
    // previous dialog together with its children.
    CFolderNameCtrl& Make(const QString& text, bool createMissing = true)
    {
        m_dialog = std::make_unique<CDialog>();
        m_dialog->resize(400, 100);
        m_control = std::make_unique<CFolderNameCtrl>(createMissing, false, PathDetailsProvider(), u"Files"_s, -1,
                                                      kStatus, kChanged, m_dialog.get());
        m_control->setGeometry(10, 10, 300, 26);
        SetDlgCtrlID(m_control.get(), 1001);
        m_control->setText(text);
        m_dialog->show();
        CDataExchange dx(m_dialog.get(), false);
        DDX_FolderNameControl(dx, 1001, *m_control);
        return *m_control;
    }
    // Waits (really) for the worker's report of the current job.
    void WaitForJob()
    {
        // QElapsedTimer measures real time, unaffected by the fake clock. qWait keeps the event
        // loop turning so that the report can arrive; after five seconds the loop gives up quietly
        // and the caller's expectations show the failure.
        QElapsedTimer timer;
        timer.start();
        while (m_control->GetCurrentJob() && timer.elapsed() < 5000)
            QTest::qWait(5);
    }

    zvtest::TemporaryRegistry m_registry;
    zvtest::CScriptedInteraction m_interaction;
    CManualDriver m_driver;
    winx::ITickerTimerDriver* m_previousDriver = nullptr;
    winx::TickerClock m_previousClock = nullptr;
    std::unique_ptr<CDialog> m_dialog;
    // Declared after m_dialog, so it is also destroyed before it when TearDown has not emptied the
    // two.
    std::unique_ptr<CFolderNameCtrl> m_control;
    QString m_company;
    QString m_product;
};

// The third and fourth cases pin the length limit: the fill brings the whole path to 249
// characters, which gets as far as the existence check, and to 250, which is refused as too long.
// The messages come back with "%1" still in place, and since the calls are not interactive no box
// may appear.
TEST_F(FolderNameCtrlTest, ValidationTable)
{
    CFolderNameCtrl& control = Make(Path(u"data"_s));
    const QString base = Path(u"data/"_s);
    struct SCase
    {
        QString text;
        QString message; // "" valid
    };
    const SCase cases[] = {
        {u"  "_s, u"No directory has been specified\nA directory path is required."_s},
        {base, QString()},
        {base + QString(249 - base.size(), u'a'), u"%1\nThe directory does not exist."_s},
        {base + QString(250 - base.size(), u'a'), u"%1\nThis directory path is too long.\nUse a shorter name."_s},
        {base + u"a?b"_s, u"%1\nThis directory path is not allowed.\nDo not use * or ? in directory names."_s},
        {base + u"a\tb"_s, u"%1\nThis directory path is not allowed.\nDo not use * or ? in directory names."_s},
        {base + u"file.txt"_s,
         u"%1\nThis path is a file, not a directory.\nPlease verify that the path is correct."_s},
        {base + u"missing/deeper"_s, u"%1\nThe directory does not exist."_s},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(control.ValidatePath(c.text, false), c.message);
    }
    EXPECT_TRUE(m_interaction.boxes.isEmpty());
}

TEST_F(FolderNameCtrlTest, MissingFolderCreatedOnRequest)
{
    CFolderNameCtrl& control = Make(Path(u"data"_s));
    // The answer has to be scripted before the call that asks the question.
    m_interaction.Answer(IDNO);
    // Declining yields another text than the non-interactive check, which reports that the
    // directory does not exist.
    EXPECT_EQ(control.ValidatePath(Path(u"data/a/b"_s), true),
              u"%1\nDirectory not found.\nPlease verify that the path is correct."_s);
    // Not even the parent of the refused folder may be left behind.
    EXPECT_FALSE(QFileInfo::exists(Path(u"data/a"_s)));

    // Saving asks, creates the whole chain and succeeds.
    control.SetFolderText(Path(u"data/a/b"_s));
    // Validity is up to date straight after the text is set, without any Advance.
    EXPECT_FALSE(control.IsValid());
    // Drops the box of the declined question, so that the count below covers the save alone.
    m_interaction.boxes.clear();
    m_interaction.Answer(IDYES);
    QString folder;
    CDataExchange dx(m_dialog.get(), true);
    DDX_FolderName(dx, 1001, folder, true);
    ASSERT_EQ(m_interaction.boxes.size(), 1);
    EXPECT_EQ(m_interaction.boxes[0].text,
              Path(u"data/a/b"_s) + u"\nThe directory does not exist.\nDo you want to create it ?"_s);
    EXPECT_TRUE(QFileInfo(Path(u"data/a/b"_s)).isDir());
    // The saved value ends in "/" although the text was set without one.
    EXPECT_EQ(folder, Path(u"data/a/b/"_s));
    EXPECT_TRUE(control.IsValid());

    // A file in the way: the exchange fails after the message.
    control.SetFolderText(Path(u"data/file.txt"_s));
    m_interaction.boxes.clear();
    CDataExchange again(m_dialog.get(), true);
    EXPECT_THROW(DDX_FolderName(again, 1001, folder, true), CDataExchangeFailure);
    ASSERT_EQ(m_interaction.boxes.size(), 1);
    // Only the first two lines are compared: the path put in for "%1" and the reason.
    EXPECT_EQ(m_interaction.boxes[0].text.section(u'\n', 0, 1),
              Path(u"data/file.txt"_s) + u"\nThis path is a file, not a directory."_s);
}

TEST_F(FolderNameCtrlTest, TypingBurstGivesOneNoticeAndUnderlinesValidPaths)
{
    CFolderNameCtrl& control = Make(Path(u"data"_s));
    EXPECT_TRUE(control.IsValid());
    EXPECT_TRUE(control.font().underline());
    // 110 ms passes the 100 ms delay, so the messages caused by opening the dialog are posted and
    // can be discarded before typing starts.
    Advance(110);
    WaitForJob();
    m_dialog->Take();

    control.setFocus();
    control.end(false);
    for (const QChar c : u"/ne"_s)
    {
        QTest::keyClick(&control, c.toLatin1());
        // Three keys at 40 ms each take 120 ms in all, more than the delay, yet no message may
        // come: each key starts the wait anew.
        Advance(40); // within 0.1 s of the last key: no kick yet
    }
    // Validity and underline follow each key at once; only the messages wait for the pause.
    EXPECT_FALSE(control.IsValid());
    EXPECT_FALSE(control.font().underline());
    EXPECT_TRUE(m_dialog->Take().empty());
    // Now 150 ms have passed since the last key, and the whole burst gives a single changed
    // message.
    Advance(110);
    auto messages = m_dialog->Take();
    EXPECT_EQ(Count(messages, kChanged, 1), 1);
    ASSERT_EQ(Count(messages, kStatus, 0), 1);
    // Index 1 relies on the order of posting: the changed message comes first, the status after
    // it.
    EXPECT_EQ(messages[1].text, u"The directory does not exist."_s);

    // Back to a valid folder: the path as status, then the volume from the worker.
    QTest::keyClick(&control, Qt::Key_Backspace);
    QTest::keyClick(&control, Qt::Key_Backspace);
    QTest::keyClick(&control, Qt::Key_Backspace);
    EXPECT_TRUE(control.font().underline());
    Advance(110);
    WaitForJob();
    messages = m_dialog->Take();
    EXPECT_EQ(Count(messages, kChanged, 1), 1);
    ASSERT_EQ(Count(messages, kStatus, 1), 1);
    EXPECT_EQ(Count(messages, kStatus, 2), 1);
    for (const SMessage& m : messages)
    {
        // A status with wParam 1 carries the path with its trailing "/", one with wParam 2 the
        // worker's volume text, whose content depends on the machine and is only required not to
        // be empty.
        if (m.message == kStatus && m.wParam == 1)
        {
            EXPECT_EQ(m.text, Path(u"data/"_s));
        }
        if (m.message == kStatus && m.wParam == 2)
        {
            EXPECT_FALSE(m.text.isEmpty());
        }
    }

    // Text set from code: a status, but no changed message.
    control.SetFolderText(m_registry.Path());
    Advance(110);
    WaitForJob();
    messages = m_dialog->Take();
    EXPECT_EQ(Count(messages, kChanged), 0);
    EXPECT_EQ(Count(messages, kStatus, 1), 1);
}

TEST_F(FolderNameCtrlTest, SupersededJobsAreDropped)
{
    CFolderNameCtrl& control = Make(Path(u"data"_s));
    Advance(110);
    // The shared pointer keeps the first job alive after the control has moved on, so it can be
    // inspected and reported late.
    const std::shared_ptr<SPathCheckJob> old = control.GetCurrentJob();
    ASSERT_TRUE(old);
    control.RestartKick();
    Advance(110);
    EXPECT_TRUE(old->cancelled);
    EXPECT_NE(control.GetCurrentJob(), old);
    WaitForJob();
    m_dialog->Take();
    // A late report of the old job changes nothing.
    old->volumeText = u"stale"_s;
    // Calling the handler directly stands for a worker that finishes after its job was replaced.
    // The job is no longer the current one, so its text must not be posted.
    control.OnVolumeText(old);
    EXPECT_TRUE(m_dialog->Take().empty());
}

TEST_F(FolderNameCtrlTest, AddedEntryNoticedAtTheRecheck)
{
    Make(Path(u"data"_s));
    Advance(110);
    WaitForJob();
    m_dialog->Take();
    // With nothing altered, the time up to the re-check has to pass without a message.
    Advance(5000);
    EXPECT_TRUE(m_dialog->Take().empty());

    QFile added(Path(u"data/new.txt"_s));
    ASSERT_TRUE(added.open(QIODevice::WriteOnly));
    added.close();
    // Together with the 5000 ms above this makes 10010 ms since the first kick, just past the
    // ten-second re-check. The text is unchanged, so the changed message can only stem from the
    // new entry in the folder.
    Advance(5010); // the re-check
    Advance(110);  // its kick
    WaitForJob();
    const auto messages = m_dialog->Take();
    EXPECT_EQ(Count(messages, kChanged, 1), 1);
    EXPECT_EQ(Count(messages, kStatus, 1), 1);
}

TEST_F(FolderNameCtrlTest, DialogMayGoFirst)
{
    // The dialog deletes the border and the button with its other children, then the control.
    Make(Path(u"data"_s));
    // Gives up ownership, leaving the dialog to delete the control as its child. The test passes
    // when nothing is deleted twice or used after its deletion.
    m_control.release();
    m_dialog.reset();
}

TEST_F(FolderNameCtrlTest, ButtonFollowsEnabledAndReadOnly)
{
    CFolderNameCtrl& control = Make(Path(u"data"_s));
    EXPECT_TRUE(control.GetBrowseButton()->isEnabled());
    control.setReadOnly(true);
    EXPECT_FALSE(control.GetBrowseButton()->isEnabled());
    control.setReadOnly(false);
    control.setEnabled(false);
    EXPECT_FALSE(control.GetBrowseButton()->isEnabled());
    // A disabled control is not saved, whatever it holds.
    control.SetFolderText(QString());
    QString folder = u"kept"_s;
    CDataExchange dx(m_dialog.get(), true);
    // The empty text would fail a check, so an untouched value, no exception and no box show that
    // the control was skipped before any validation.
    DDX_FolderName(dx, 1001, folder, true);
    EXPECT_EQ(folder, u"kept"_s);
    EXPECT_TRUE(m_interaction.boxes.isEmpty());
}
// A tmpfs mounted under a path of the test's, replaced by a fresh one to stand for swapped media.
class CScratchMount
{
public:
    // Mounting needs privileges a test user may lack; IsMounted tells whether it worked, and the
    // test is skipped if not.
    explicit CScratchMount(const QString& path) : m_path(QFile::encodeName(path)) { m_mounted = Mount("size=1m"); }
    ~CScratchMount()
    {
        // MNT_DETACH takes the mount out of the tree even while something still has it open, where
        // a plain unmount would fail as busy.
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    // A copy would unmount the same path a second time.
    CScratchMount(const CScratchMount&) = delete;
    CScratchMount& operator=(const CScratchMount&) = delete;
    bool IsMounted() const { return m_mounted; }
    bool Swap()
    {
        // Another size, as other media would differ: an identical mount may reuse every number.
        m_mounted = ::umount2(m_path.constData(), MNT_DETACH) == 0 && Mount("size=2m");
        return m_mounted;
    }

private:
    bool Mount(const char* options) { return ::mount("zvtest", m_path.constData(), "tmpfs", 0, options) == 0; }
    QByteArray m_path;
    bool m_mounted = false;
};

TEST_F(FolderNameCtrlTest, SwappedMediaAreNoticed)
{
    ASSERT_TRUE(QDir().mkpath(Path(u"media"_s)));
    // As a local it is unmounted when the test body ends, before TearDown and before the temporary
    // tree around it goes.
    CScratchMount media(Path(u"media"_s));
    if (!media.IsMounted())
        GTEST_SKIP() << "this user may not mount a tmpfs";
    Make(Path(u"media"_s));
    Advance(110);
    WaitForJob();
    auto messages = m_dialog->Take();
    ASSERT_EQ(Count(messages, kStatus, 2), 1);
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const SMessage& m) {
        return m.wParam == 2 && m.text.contains(u"tmpfs"_s);
    }));

    ASSERT_TRUE(media.Swap());
    Advance(1010); // the mounts are looked at every second
    Advance(110);  // the kick: the status again and a new volume description
    WaitForJob();
    messages = m_dialog->Take();
    // The swap alone brings a new status and volume text; the changed message is expected only
    // after the re-check below.
    EXPECT_EQ(Count(messages, kStatus, 1), 1);
    EXPECT_EQ(Count(messages, kStatus, 2), 1);
    // The path is checked again at the re-check: a new volume is a new value.
    Advance(10010);
    Advance(110);
    WaitForJob();
    messages = m_dialog->Take();
    EXPECT_EQ(Count(messages, kChanged, 1), 1);
}
TEST_F(FolderNameCtrlTest, HangingFileSystemGivesAnInvalidStateNotABlockedWindow)
{
    CFolderNameCtrl& control = Make(Path(u"data"_s));
    ASSERT_TRUE(control.IsValid());
    const QString notFound = u"%1\nDirectory not found.\nPlease verify that the path is correct."_s;
    {
        CHangingFileSystem hanging;
        // The folder exists, but a probe that gets no answer counts as not found instead of
        // holding up the caller.
        EXPECT_EQ(control.ValidatePath(Path(u"data"_s), false), notFound);
        // Typing goes on while earlier probes are stuck; they do not pile up without bound.
        for (int i = 0; i < 12; ++i)
            control.setText(Path(u"data/%1"_s.arg(i)));
        EXPECT_FALSE(control.IsValid());
        // Twelve texts were set, each calling for a look at a path, yet at most eight probes may
        // be outstanding.
        EXPECT_LE(GetOutstandingProbes(), 8);
        QString folder;
        CDataExchange dx(m_dialog.get(), true);
        EXPECT_THROW(DDX_FolderName(dx, 1001, folder, true), CDataExchangeFailure);
        // One box only, the error itself: although this control creates missing folders, it must
        // not offer to create one it could not look at.
        ASSERT_EQ(m_interaction.boxes.size(), 1);
        EXPECT_TRUE(m_interaction.boxes.front().text.contains(u"Directory not found."_s));
        // The control may go while its probes are still stuck.
        m_control.reset();
        // The reset just before is what allows a second Make here. The new control starts while
        // the file system still hangs, so the check after this block proves that it recovers.
        Make(Path(u"data"_s));
    }
    // The next look at the path finds it again.
    EXPECT_TRUE(m_control->CheckPath(false));
}
} // namespace
