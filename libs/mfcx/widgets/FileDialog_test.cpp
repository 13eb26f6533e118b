/*
 * Drives the open and save dialogs without a user: a test puts text into the name field, calls
 * accept or reject, then reads the result, the chosen paths and the message boxes the scripted
 * interaction recorded. Where a test does not go through DoModal it calls PrepareToRun itself
 * before looking at the start folder, the filters or the folder list. The start folders come from
 * the process's directory map, which SetUp fills with paths below the test's own registry folder,
 * so a test can also check what a dialog stored there.
 */
#include "mfcx/widgets/FileDialog.h"

#include "file/DirectoryMap.h"
#include "mfcx/CommandIds.h"
#include "pmx/ProfileKeys.h"
#include "testing/TemporaryRegistry.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace mfcx;

namespace
{
// Row 0 adds "xml" to a name typed without an extension, row 1 adds nothing; the tests pick
// between them by these indexes.
const QString kXmlFilter = u"XML Files (*.xml)|*.xml|All Files (*.*)|*.*||"_s;

// Folders a, b and c in a registry of the test's own; the process's directory map knows xml (kind 0,
// folder a) and txt and log (kinds 1 and 2, folder b).
class FileDialogs : public zvtest::WidgetTest
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test works on folders
        // outside a valid temporary registry.
        ASSERT_TRUE(m_registry.IsValid());
        // Both names have to be read before the profile is switched, because TearDown puts them
        // back.
        m_company = pmx::GetProfileCompanyName();
        m_product = pmx::GetProfileProductName();
        pmx::SetApplicationProfile(u"Pellmark"_s, u"Zelvane"_s);
        for (const char* name : {"a", "b", "c"})
            ASSERT_TRUE(QDir().mkpath(Path(QString::fromLatin1(name))));
        // The map belongs to the process and outlives the fixture, so the kinds are registered
        // again for each test with this test's paths.
        file::CDirectoryMap& map = file::GetDirectoryMap();
        map.Register(0, u"xml"_s, u"Notices"_s, u"Notices"_s, QString(), Path(u"a/Notices.xml"_s), 1);
        map.Register(1, u"txt"_s, u"Text"_s, u"Text"_s, QString(), Path(u"b/x.txt"_s), 1);
        map.Register(2, u"log"_s, u"Logs"_s, u"Logs"_s, QString(), Path(u"b/x.log"_s), 1);
    }
    void TearDown() override
    {
        pmx::SetApplicationProfile(m_company, m_product);
        zvtest::WidgetTest::TearDown();
    }

    QString Path(const QString& below) const { return m_registry.Path(below); }
    // "fileNameEdit" is the object name of the name field in Qt's own widget dialog. A native
    // platform dialog has no such child, and findChild would return null.
    static void Type(QFileDialog& dialog, const QString& text)
    {
        dialog.findChild<QLineEdit*>(u"fileNameEdit"_s)->setText(text);
    }
    // Leaves an empty file, which is enough for the existence checks. It has to return void
    // because ASSERT_TRUE leaves the function with a plain return.
    void Write(const QString& below)
    {
        QFile f(Path(below));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    zvtest::TemporaryRegistry m_registry;
    zvtest::CScriptedInteraction m_interaction;
    QString m_company;
    QString m_product;
};

TEST_F(FileDialogs, OpenAddsTheFilterExtensionAndChecksTheFile)
{
    CFileOpenDialog dialog(QString(), u"Notices"_s, Path(u"c/start.xml"_s), OFN_FILEMUSTEXIST, kXmlFilter,
                           kNoDefaultDirs);
    // Fills in the start folder and the filter selection without entering a modal loop, so the
    // checks can run between the steps.
    dialog.PrepareToRun();
    EXPECT_EQ(dialog.directory().absolutePath(), Path(u"c"_s));
    EXPECT_EQ(dialog.GetOtherFoldersList(), nullptr);
    // The type box follows the initial name.
    EXPECT_EQ(GetSelectedFilterIndex(dialog), 0);
    dialog.show();

    // Missing: the message, and the dialog stays open with the name.
    Type(dialog, u"notices"_s);
    dialog.accept();
    ASSERT_EQ(m_interaction.boxes.size(), 1);
    EXPECT_EQ(m_interaction.boxes[0].text,
              Path(u"c/notices.xml"_s) + u"\nFile not found.\nPlease verify that the path and filename are correct."_s);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.GetFileSpec(), u"notices"_s);

    Write(u"c/notices.xml"_s);
    // The trailing dot is not doubled: "notices." with "xml" becomes c/notices.xml, the file just
    // written.
    Type(dialog, u"notices."_s);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetSelectedPaths(), Path(u"c/notices.xml"_s));
}

TEST_F(FileDialogs, OpenTypedPathsFoldersAndMultipleNames)
{
    // Neither OFN_FILEMUSTEXIST nor OFN_NOTESTFILECREATE is set, so missing names are accepted
    // once a trial creation succeeds.
    CFileOpenDialog dialog(u"Load"_s, u"Load"_s, QString(), OFN_ALLOWMULTISELECT, kXmlFilter, kNoDefaultDirs);
    dialog.PrepareToRun();
    dialog.setDirectory(Path(u"c"_s));
    dialog.show();
    // The all-files filter adds nothing; a typed folder is entered, not chosen.
    SelectFilterIndex(dialog, 1);
    Type(dialog, Path(u"a"_s));
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.directory().absolutePath(), Path(u"a"_s));

    // Two quoted names and one unquoted path in a single text. The first two belong to the shown
    // folder a, while the third starts with "/" and so keeps its own folder b.
    Type(dialog, u"\"one\" \"two.txt\" "_s + Path(u"b/three"_s));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetChosenPaths(), (QStringList{Path(u"a/one"_s), Path(u"a/two.txt"_s), Path(u"b/three"_s)}));
    // With several files chosen there is no single path to return, so this stays empty while
    // GetChosenPaths holds all three.
    EXPECT_EQ(dialog.GetSelectedPaths(), QString());
    // The test creations left nothing behind.
    EXPECT_FALSE(QFileInfo::exists(Path(u"a/one"_s)));
    EXPECT_TRUE(m_interaction.boxes.isEmpty());
}

TEST_F(FileDialogs, OtherFoldersListFollowsChoiceAndBrowsing)
{
    const QString filters = u"XML Files (*.xml)|*.xml|Text Files (*.txt;*.log)|*.txt;*.log|All Files (*.*)|*.*||"_s;
    CFileOpenDialog dialog(QString(), u"Open"_s, QString(), 0, filters, kFoldersPerExtension);
    dialog.PrepareToRun();
    QComboBox* list = dialog.GetOtherFoldersList();
    ASSERT_NE(list, nullptr);
    // Three filters give two entries: xml has folder a to itself, txt and log share folder b and
    // become one entry, and the all-files row adds none.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0), u"Notices"_s);
    EXPECT_EQ(list->itemText(1), u"Text Files "_s);
    // Started in the first folder.
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(dialog.directory().absolutePath(), Path(u"a"_s));
    dialog.show();

    // Choosing the text folder moves there and picks the text filter.
    list->setCurrentIndex(1);
    emit list->activated(1);
    EXPECT_EQ(dialog.directory().absolutePath(), Path(u"b"_s));
    EXPECT_EQ(GetSelectedFilterIndex(dialog), 1);

    // Browsing by hand: into a listed folder selects it, elsewhere clears the selection.
    emit dialog.directoryEntered(Path(u"a"_s));
    EXPECT_EQ(list->currentIndex(), 0);
    emit dialog.directoryEntered(Path(u"c"_s));
    EXPECT_EQ(list->currentIndex(), -1);

    // A folder gone meanwhile: the message, no selection, the dialog stays where it was.
    dialog.setDirectory(Path(u"c"_s));
    ASSERT_TRUE(QDir(Path(u"b"_s)).removeRecursively());
    list->setCurrentIndex(1);
    emit list->activated(1);
    ASSERT_EQ(m_interaction.boxes.size(), 1);
    EXPECT_EQ(m_interaction.boxes[0].text,
              Path(u"b/"_s) + u"\nDirectory not found.\nPlease verify that the path is correct."_s);
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_EQ(dialog.directory().absolutePath(), Path(u"c"_s));

    // Accepting remembers the folder of the chosen file for its extension.
    SelectFilterIndex(dialog, 0);
    // Becomes c/new.xml through the xml filter; the extension then leads to kind 0, whose folder
    // changes from a to c.
    Type(dialog, u"new"_s);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(file::GetDirectoryMap().GetFolder(0).AsString(), Path(u"c/"_s));
    // ... and the next run starts there.
    CFileOpenDialog next(QString(), u"Open"_s, QString(), 0, filters, kFoldersPerExtension);
    next.PrepareToRun();
    EXPECT_EQ(next.directory().absolutePath(), Path(u"c"_s));
}

TEST_F(FileDialogs, OpenKindFolderAndMissingStart)
{
    // A kind's folder starts the dialog; an initial name in a missing folder starts in its nearest parent.
    CFileOpenDialog byKind(QString(), u"Open"_s, u"n.txt"_s, 0, QString(), 1);
    byKind.PrepareToRun();
    ASSERT_NE(byKind.GetOtherFoldersList(), nullptr);
    EXPECT_EQ(byKind.GetOtherFoldersList()->itemText(0), u"Text"_s);
    EXPECT_EQ(byKind.directory().absolutePath(), Path(u"b"_s));
    EXPECT_EQ(byKind.GetFileSpec(), u"n.txt"_s);
    EXPECT_EQ(byKind.GetFilters().size(), 1u); // all files

    // Neither "gone" nor "deeper" exists, so the search climbs two levels and stops at c.
    CFileOpenDialog missing(QString(), u"Open"_s, Path(u"c/gone/deeper/n.xml"_s), 0, kXmlFilter, kNoDefaultDirs);
    missing.PrepareToRun();
    EXPECT_EQ(missing.directory().absolutePath(), Path(u"c"_s));
}

TEST_F(FileDialogs, SaveAsksBeforeReplacing)
{
    Write(u"a/old.xml"_s);
    // The last argument turns the replace question on. The name has no folder, so kind 0 supplies
    // a, and the xml filter completes it to a/old.xml.
    CFileSaveDialog dialog(u"Save"_s, u"old"_s, kXmlFilter, 0, true);
    dialog.PrepareToRun();
    EXPECT_EQ(dialog.GetInitialFolder(), Path(u"a/"_s));
    dialog.show();
    EXPECT_EQ(dialog.GetPathWithExtension(), Path(u"a/old.xml"_s));
    EXPECT_EQ(dialog.GetTypedExtension(), QString());

    // The answer is queued before accept, which asks the question and consumes it. "No" must leave
    // the dialog open so that the same name can be accepted a second time.
    m_interaction.Answer(IDNO);
    dialog.accept();
    ASSERT_EQ(m_interaction.boxes.size(), 1);
    EXPECT_EQ(m_interaction.boxes[0].text,
              Path(u"a/old.xml"_s) + u" \nThis document already exists. \nReplace existing document ?"_s);
    EXPECT_EQ(m_interaction.boxes[0].type, MB_YESNO | MB_ICONWARNING);
    EXPECT_TRUE(dialog.isVisible());

    m_interaction.Answer(IDYES);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetPathWithExtension(), Path(u"a/old.xml"_s));

    // A typed extension stays; a name in a missing folder is refused.
    CFileSaveDialog other(u"Save"_s, QString(), kXmlFilter, kFoldersPerExtension, false);
    other.PrepareToRun();
    other.setDirectory(Path(u"c"_s));
    other.show();
    Type(other, u"report.txt"_s);
    EXPECT_EQ(other.GetTypedExtension(), u"txt"_s);
    EXPECT_EQ(other.GetPathWithExtension(), Path(u"c/report.txt"_s));
    Type(other, u"gone/report"_s);
    other.accept();
    EXPECT_TRUE(other.isVisible());
    // The box count runs on through the whole test: two replace questions from the first dialog,
    // then this refusal. The final accept must leave it at three.
    ASSERT_EQ(m_interaction.boxes.size(), 3);
    EXPECT_EQ(m_interaction.boxes[2].text.section(u'\n', 0, 0), Path(u"c/gone/report.xml"_s));
    // Without the question an existing file is taken silently.
    Type(other, Path(u"a/old.xml"_s));
    other.accept();
    EXPECT_EQ(other.result(), QDialog::Accepted);
    EXPECT_EQ(m_interaction.boxes.size(), 3);
}

TEST_F(FileDialogs, ModalRunsAnswerOkAndCancel)
{
    CFileSaveDialog dialog(u"Save"_s, u"report"_s, kXmlFilter, 0, false);
    // The timer fires only once DoModal runs its event loop; a direct accept before the call would
    // come too early, and one after it would never be reached.
    QTimer::singleShot(0, &dialog, [&] { dialog.accept(); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    dialog.RememberFolder();
    // The map now holds the file name as well as the folder: kind 0 was registered with
    // a/Notices.xml and reports a/report.xml after the run.
    EXPECT_EQ(file::GetDirectoryMap().GetFile(0), Path(u"a/report.xml"_s));

    CFileOpenDialog open(QString(), u"Open"_s, QString(), 0, kXmlFilter, kNoDefaultDirs);
    // Rejecting takes the same route through the modal loop but must leave no path behind.
    QTimer::singleShot(0, &open, [&] { open.reject(); });
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    EXPECT_EQ(open.GetSelectedPaths(), QString());
}
} // namespace
