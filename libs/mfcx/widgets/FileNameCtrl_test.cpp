/*
 * Exercises the file path edit against real files in a temporary folder: verdicts and messages by
 * mode, consent before overwriting, creating a missing folder, the directory map, the notices sent
 * to the dialog and a file system that does not answer. The fixture lays out the files and swaps
 * in a hand-driven clock and timer; Make attaches a control in a shown dialog, and Save runs a
 * checked exchange. Box answers are queued before the call that needs them, and the boxes shown
 * are counted afterwards.
 */
#include "mfcx/widgets/FileNameCtrl.h"

#include "file/DirectoryMap.h"
#include "mfcx/widgets/DataExchange.h"
#include "mfcx/widgets/NameCtrlTesting.h"
#include "mfcx/widgets/WindowFacts.h"
#include "pmx/ProfileKeys.h"
#include "testing/TemporaryRegistry.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace mfcx;
using namespace zvtest::namectrl;

namespace
{
const QString kNoticesFilter = u"Notices File (*.xml)|*.xml|All Files (*.*)|*.*||"_s;

// Owns the dialog and the control separately although the control is also the dialog's Qt child.
// The control therefore has to go first, which takes it off the parent's list; the other way round
// the dialog would delete it and the unique_ptr would delete it again.
class FileNameCtrlTest : public zvtest::WidgetTest
{
protected:
    // Keeps the profile names, timer driver and clock it replaces, so that TearDown can put them
    // back. A test that needs a tick adds to g_now and fires the driver itself.
    void SetUp() override
    {
        ASSERT_TRUE(m_registry.IsValid());
        m_company = pmx::GetProfileCompanyName();
        m_product = pmx::GetProfileProductName();
        pmx::SetApplicationProfile(u"Pellmark"_s, u"Zelvane"_s);
        g_now = 1000;
        m_previousDriver = winx::SetTickerTimerDriver(&m_driver);
        m_previousClock = winx::SetTickerClock(FakeClock);
        ASSERT_TRUE(QDir().mkpath(Path(u"data"_s)));
        for (const QString& name : {u"data/plain.xml"_s, u"data/locked.xml"_s, u"data/.profile"_s})
        {
            QFile file(Path(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("keep");
        }
        ASSERT_TRUE(QFile::setPermissions(Path(u"data/locked.xml"_s), QFile::ReadOwner));
        // A pipe exists yet is neither a regular file nor a directory, and both modes are expected
        // to report it as not found. Opening one can block until the other end is opened too, so a
        // check that opened the path could hang here.
        ASSERT_EQ(::mkfifo(QFile::encodeName(Path(u"data/pipe"_s)).constData(), 0600), 0);
    }
    void TearDown() override
    {
        m_control.reset();
        m_dialog.reset();
        winx::SetTickerClock(m_previousClock);
        winx::SetTickerTimerDriver(m_previousDriver);
        pmx::SetApplicationProfile(m_company, m_product);
        zvtest::WidgetTest::TearDown();
    }

    QString Path(const QString& below) const { return m_registry.Path(below); }
    // Builds a fresh dialog and control, destroying the pair from an earlier call, so a reference
    // returned before is dead afterwards. The text is set before the control is attached, and
    // attaching already checks it: tests read IsValid and GetPath straight from the result.
    CFileNameCtrl& Make(int mode, const QString& text, bool allowEmpty = false, int kind = 6,
                        bool useDirectoryMap = false)
    {
        m_control.reset();
        m_dialog = std::make_unique<CDialog>();
        m_dialog->resize(400, 60);
        m_control = std::make_unique<CFileNameCtrl>(mode, useDirectoryMap, PathDetailsProvider(), QString(),
                                                    u"Choose a notices file"_s, kNoticesFilter, kind, kStatus,
                                                    kChanged, allowEmpty, m_dialog.get());
        m_control->setGeometry(10, 10, 300, 26);
        SetDlgCtrlID(m_control.get(), 1002);
        m_control->setText(text);
        m_dialog->show();
        CDataExchange dx(m_dialog.get(), false);
        DDX_FileNameControl(dx, 1002, *m_control);
        return *m_control;
    }
    // Saves through the exchange; false when it failed.
    bool Save(QString& path, bool interactive)
    {
        // True selects the saving direction, in which the path is checked before it reaches the
        // caller's string; a refusal arrives as CDataExchangeFailure.
        CDataExchange dx(m_dialog.get(), true);
        try
        {
            DDX_FileName(dx, 1002, path, interactive);
            return true;
        }
        catch (const CDataExchangeFailure&)
        {
            return false;
        }
    }

    zvtest::TemporaryRegistry m_registry;
    zvtest::CScriptedInteraction m_interaction;
    CManualDriver m_driver;
    winx::ITickerTimerDriver* m_previousDriver = nullptr;
    winx::TickerClock m_previousClock = nullptr;
    std::unique_ptr<CDialog> m_dialog;
    std::unique_ptr<CFileNameCtrl> m_control;
    QString m_company;
    QString m_product;
};

// Runs one table of paths through both modes. The expected texts keep their placeholders because
// ValidatePath returns the message unfilled; an empty string means the path is accepted.
TEST_F(FileNameCtrlTest, ValidationByMode)
{
    const QString notFound = u"%1\nFile not found.\nPlease verify that the path and filename are correct."_s;
    const QString base = Path(u"data/"_s);
    struct SCase
    {
        QString text;
        QString open;  // mode 0
        QString save;  // mode 1
    };
    // The last rows mark the edges. The padding brings the whole path to 259 characters, still
    // accepted for saving, and to 260, too long in both modes: with a base of 40 characters that
    // is 219 or 220 letters. A single blank is treated as a file that is not found, not as an
    // empty field.
    const SCase cases[] = {
        {base + u"plain.xml"_s, QString(), QString()},
        {base + u".profile"_s, QString(), QString()},
        {base + u"new.xml"_s, notFound, QString()},
        {base + u"pipe"_s, notFound, notFound},
        {base + u"locked.xml"_s, QString(),
         u"%1\nThis file exists with read only attributes.\nPlease choose a writable file."_s},
        {base, u"%1\nThere is no filename.\nPlease enter a filename after the drive and directory."_s,
         u"%1\nThere is no filename.\nPlease enter a filename after the drive and directory."_s},
        {Path(u"data"_s),
         u"%1\nThis path already exists but it is a directory, not a file.\nPlease enter a path that is not a directory."_s,
         u"%1\nThis path already exists but it is a directory, not a file.\nPlease enter a path that is not a directory."_s},
        {base + u"gone/new.xml"_s, notFound, u"%2%3\nThe directory does not exist."_s},
        {base + u"a*.xml"_s, u"%1\nThis file path is not allowed.\nDo not use * or ? in file or directory names."_s,
         u"%1\nThis file path is not allowed.\nDo not use * or ? in file or directory names."_s},
        {base + QString(259 - base.size(), u'n'), notFound, QString()},
        {base + QString(260 - base.size(), u'n'), u"%1\nThis file path is too long.\nUse a shorter name."_s,
         u"%1\nThis file path is too long.\nUse a shorter name."_s},
        {u" "_s, notFound, notFound},
    };
    CFileNameCtrl& open = Make(CFileNameCtrl::kOpen, base + u"plain.xml"_s);
    for (const SCase& c : cases)
        EXPECT_EQ(open.ValidatePath(c.text, false), c.open) << c.text.toStdString();
    CFileNameCtrl& save = Make(CFileNameCtrl::kSave, base + u"plain.xml"_s);
    for (const SCase& c : cases)
        EXPECT_EQ(save.ValidatePath(c.text, false), c.save) << c.text.toStdString();
    // Nothing was created or changed on the way.
    EXPECT_FALSE(QFileInfo::exists(base + u"new.xml"_s));
    EXPECT_EQ(QFileInfo(base + u"plain.xml"_s).size(), 4);
    EXPECT_TRUE(m_interaction.boxes.isEmpty());
    // An empty field may be allowed.
    EXPECT_EQ(Make(CFileNameCtrl::kOpen, QString(), true).ValidatePath(QString(), false), QString());
}

TEST_F(FileNameCtrlTest, DefaultsFollowTheMode)
{
    CFileNameCtrl open(CFileNameCtrl::kOpen, false, {}, {}, {}, kNoticesFilter, -1, 0, 0, false);
    EXPECT_EQ(open.GetTitle(), u"Open File"_s);
    EXPECT_EQ(open.GetFlags(), OFN_HIDEREADONLY | OFN_FILEMUSTEXIST);
    CFileNameCtrl save(CFileNameCtrl::kSaveAskOverwrite, false, {}, {}, {}, kNoticesFilter, -1, 0, 0, false);
    EXPECT_EQ(save.GetTitle(), u"Save File"_s);
    EXPECT_EQ(save.GetFlags(),
              OFN_HIDEREADONLY | OFN_NOREADONLYRETURN | OFN_NOTESTFILECREATE | OFN_OVERWRITEPROMPT);
    EXPECT_EQ(save.DefaultExtensionFromFilter(), u".xml"_s);
}

TEST_F(FileNameCtrlTest, OverwriteNeedsConsent)
{
    CFileNameCtrl& control = Make(CFileNameCtrl::kSaveAskOverwrite, Path(u"data/plain.xml"_s));
    EXPECT_TRUE(control.IsValid()); // not asked yet
    QString path;
    m_interaction.Answer(IDNO);
    // Refusing the question is the whole exchange: one box is shown, with no second one to report
    // the refusal.
    EXPECT_FALSE(Save(path, true));
    ASSERT_EQ(m_interaction.boxes.size(), 1);
    EXPECT_EQ(m_interaction.boxes[0].text,
              Path(u"data/plain.xml"_s) + u"\n\nThis file already exists. Are you sure you want to overwrite it?"_s);
    EXPECT_FALSE(control.IsValid());
    // Asked again at the next interactive check; yes makes it valid.
    m_interaction.Answer(IDYES);
    EXPECT_TRUE(Save(path, true));
    EXPECT_EQ(m_interaction.boxes.size(), 2);
    EXPECT_EQ(path, Path(u"data/plain.xml"_s));
    // A new file is not asked about; the old one is untouched.
    control.setText(Path(u"data/other.xml"_s));
    EXPECT_TRUE(Save(path, true));
    EXPECT_EQ(m_interaction.boxes.size(), 2);
    EXPECT_EQ(QFileInfo(Path(u"data/plain.xml"_s)).size(), 4);
    EXPECT_FALSE(QFileInfo::exists(Path(u"data/other.xml"_s)));

    // A path that turns invalid drops the question that was waiting: a read-only file only gets its
    // warning.
    control.setText(Path(u"data/plain.xml"_s));
    control.setText(Path(u"data/locked.xml"_s));
    m_interaction.boxes.clear();
    EXPECT_FALSE(Save(path, true));
    ASSERT_EQ(m_interaction.boxes.size(), 1);
    EXPECT_EQ(m_interaction.boxes[0].text.section(u'\n', 1, 1),
              u"This file exists with read only attributes."_s);
}

TEST_F(FileNameCtrlTest, DirectoryMapFillsAnEmptyFieldAndLearnsTheCheckedFile)
{
    file::CDirectoryMap& map = file::GetDirectoryMap();
    // Kind 0 is the lowest valid kind and starts with first.txt, so finding locked.xml there later
    // can only come from the check.
    map.Register(0, u"txt"_s, u"Text"_s, u"Text"_s, QString(), Path(u"data/first.txt"_s), 1);
    map.Register(6, u"xml"_s, u"Notices"_s, u"Notices"_s, QString(), Path(u"data/plain.xml"_s), 1);
    // Empty is filled with the kind's file unless empty is allowed.
    EXPECT_EQ(Make(CFileNameCtrl::kOpen, QString()).GetPath(), Path(u"data/plain.xml"_s));
    // Make leaves useDirectoryMap off in both calls, so the fill depends on the kind and on
    // allowEmpty, not on that flag.
    EXPECT_EQ(Make(CFileNameCtrl::kOpen, QString(), true).GetPath(), QString());
    // Every kind from 0 remembers the file checked.
    Make(CFileNameCtrl::kOpen, Path(u"data/locked.xml"_s), false, 0, true);
    EXPECT_EQ(map.GetFile(0), Path(u"data/locked.xml"_s));
}

TEST_F(FileNameCtrlTest, MissingFolderOnSave)
{
    CFileNameCtrl& control = Make(CFileNameCtrl::kSave, Path(u"data/a/b/new.xml"_s));
    EXPECT_FALSE(control.IsValid());
    // The status is the message with its placeholders left empty and the blank first line trimmed:
    // "%2%3\nThe directory does not exist." becomes its second line alone.
    EXPECT_EQ(control.GetLastMessage(), u"The directory does not exist."_s);
    // Not interactive: refused with the folder in the message.
    QString path;
    EXPECT_FALSE(Save(path, false));
    // Interactive: offered, and the whole chain made.
    m_interaction.Answer(IDYES);
    // One yes covers both a and b; a second question would change the count below.
    EXPECT_TRUE(Save(path, true));
    ASSERT_EQ(m_interaction.boxes.size(), 1);
    EXPECT_EQ(m_interaction.boxes[0].text,
              Path(u"data/a/b/"_s) + u"\nThe directory does not exist.\nDo you want to create it ?"_s);
    EXPECT_TRUE(QFileInfo(Path(u"data/a/b"_s)).isDir());
    EXPECT_FALSE(QFileInfo::exists(Path(u"data/a/b/new.xml"_s)));

    // Refused: the reason names the folder.
    control.setText(Path(u"data/c/new.xml"_s));
    m_interaction.boxes.clear();
    m_interaction.Answer(IDNO);
    m_interaction.Answer(IDOK);
    EXPECT_FALSE(Save(path, true));
    ASSERT_EQ(m_interaction.boxes.size(), 2);
    EXPECT_EQ(m_interaction.boxes[1].text.section(u'\n', 1, 1), u"File not found."_s);
}

TEST_F(FileNameCtrlTest, BurstGivesOneNoticeWithTheMessage)
{
    CFileNameCtrl& control = Make(CFileNameCtrl::kOpen, Path(u"data/plain.xml"_s));
    // Gets the work left from Make out of the way: time moves on, the timer fires, and the loop
    // waits at most 5 seconds for the running job.
    g_now += 110;
    m_driver.Fire();
    // The first job's volume text must not arrive among the burst's messages.
    QElapsedTimer timer;
    timer.start();
    while (control.GetCurrentJob() && timer.elapsed() < 5000)
        QTest::qWait(5);
    m_dialog->Take();
    // Both texts name missing files and no tick falls between them, so the one tick afterwards has
    // to report them as a single notice.
    control.SetTextFromCode(Path(u"data/plain.x"_s));
    control.SetTextFromCode(Path(u"data/plain.xm"_s));
    g_now += 110;
    m_driver.Fire();
    const auto messages = m_dialog->Take();
    // Set from code: the status only.
    EXPECT_EQ(Count(messages, kChanged), 0);
    ASSERT_EQ(Count(messages, kStatus, 0), 1);
    EXPECT_EQ(messages[0].text, u"File not found.\nPlease verify that the path and filename are correct."_s);
}
TEST_F(FileNameCtrlTest, HangingFileSystemGivesAnInvalidStateNotABlockedWindow)
{
    CFileNameCtrl& control = Make(CFileNameCtrl::kOpen, Path(u"data/plain.xml"_s));
    ASSERT_TRUE(control.IsValid());
    {
        // While this object lives the probes get no answer; its scope has to end before the
        // recovery below is tried.
        CHangingFileSystem hanging;
        // The file does exist; a probe without an answer is reported just like a missing file.
        EXPECT_EQ(control.ValidatePath(Path(u"data/plain.xml"_s), false),
                  u"%1\nFile not found.\nPlease verify that the path and filename are correct."_s);
        // The trailing blank makes this a different text, so it is checked anew instead of keeping
        // the earlier verdict.
        control.setText(Path(u"data/plain.xml "_s));
        EXPECT_FALSE(control.IsValid());
    }
    control.setText(Path(u"data/plain.xml"_s));
    EXPECT_TRUE(control.IsValid());
}
} // namespace
