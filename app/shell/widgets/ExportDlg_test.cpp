/*
 * Works the export dialog through its controls and checks the getters, the stored profile entries
 * and the message boxes recorded by the scripted interaction. Show creates the dialog, shows it so
 * that its controls are filled, and points it at a temporary folder that can be written; the tests
 * then change single controls and call OnExport or click a button. Because the constructor writes
 * defaults back to the profile, "nothing stored" shows up as the default values and not as missing
 * entries.
 */
#include "shell/widgets/ExportDlg.h"

#include "doc/Feature_Point.h"
#include "doc/StationText.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/FolderNameCtrl.h"
#include "mfcx/widgets/WindowFacts.h"
#include "pmx/ProfilePrivate.h"
#include "testing/ScopedProfile.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace
{
class ExportDlgTest : public zvtest::WidgetTest
{
protected:
    void TearDown() override
    {
        // The dialog goes before the base class tears down and while the folder, the scripted
        // interaction and the profile it uses still exist.
        m_dialog.reset();
        WidgetTest::TearDown();
    }
    CExportDlg& Show(const std::vector<hv::CFeature_Point*>& stations = {})
    {
        m_dialog = std::make_unique<CExportDlg>(stations);
        m_dialog->show();
        // Set after show(), because the exchange made while the dialog initializes also passes
        // through the folder control. The trailing slash matches what GetFolder is expected to
        // return.
        Folder().SetFolderText(m_dir.path() + u'/');
        return *m_dialog;
    }
    mfcx::CFolderNameCtrl& Folder()
    {
        // Found by control id, so a dialog must exist; the cast relies on IDC_FOLDER belonging to
        // the folder control.
        return *static_cast<mfcx::CFolderNameCtrl*>(mfcx::GetDlgItem(m_dialog.get(), CExportDlg::IDC_FOLDER));
    }
    QLineEdit& Edit(int id) { return *static_cast<QLineEdit*>(mfcx::GetDlgItem(m_dialog.get(), id)); }
    static QString Stored(const QString& name)
    {
        // The false keeps this read from writing "(none)" into the profile, which would disturb
        // the very entry being checked.
        return pmx::CProfilePrivate(u"Export"_s).GetString(name, u"(none)"_s, false);
    }

    zvtest::CScopedProfile m_profile;
    zvtest::CScriptedInteraction m_interaction;
    QTemporaryDir m_dir;
    // Declared last, so it is destroyed first even if TearDown did not reset it.
    std::unique_ptr<CExportDlg> m_dialog;
};

// Missing, non-numeric and out-of-range stored values read as the defaults, which are written back.
TEST_F(ExportDlgTest, StoredChoicesOutOfRangeReadAsTheDefaults)
{
    struct Case
    {
        // An empty optional stands for an entry that is given no value.
        std::optional<QString> rate, days, include;
        int expectedRate, expectedDays;
        bool expectedInclude;
    };
    // The rows cover no entries, good values, both limits and the values just beyond them: 120 is
    // kept while 121 falls back to 1, and 8 days fall back to 7. For the check box "0" reads as
    // false, while "7" and "x" read as the default true.
    const Case cases[] = {
        {{}, {}, {}, 1, 7, true},
        {u"15"_s, u"3"_s, u"0"_s, 15, 3, false},
        {u"120"_s, u"1"_s, u"1"_s, 120, 1, true},
        {u"0"_s, u"0"_s, u"x"_s, 1, 7, true},
        {u"500"_s, u"9"_s, u"7"_s, 1, 7, true},
        {u"121"_s, u"8"_s, u""_s, 1, 7, true},
        {u"ten"_s, u"-3"_s, u"0"_s, 1, 7, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rate.value_or(u"(none)"_s).toStdString());
        {
            pmx::CProfilePrivate profile(u"Export"_s);
            for (const auto& [name, value] :
                 {std::pair{u"Sample Rate"_s, c.rate}, std::pair{u"Duration"_s, c.days},
                  std::pair{u"Include Heights"_s, c.include}})
            {
                profile.SetEntry(name);
                if (value)
                    profile << *value;
            }
        }
        // The dialog is not shown, as the constructor alone reads the settings and repairs them.
        const CExportDlg dialog({});
        EXPECT_EQ(dialog.GetSampleRate(), c.expectedRate);
        EXPECT_EQ(dialog.GetDuration(), c.expectedDays);
        EXPECT_EQ(dialog.GetIncludeHeights(), c.expectedInclude);
        // A stored "500" must now read back as "1", which shows that the default replaced the bad
        // entry.
        EXPECT_EQ(Stored(u"Sample Rate"_s), QString::number(c.expectedRate));
        EXPECT_EQ(Stored(u"Duration"_s), QString::number(c.expectedDays));
    }
}

// A period outside 1-120 or days outside 1-7 keep the dialog open with the framework's message and
// store nothing; good values are stored and end it with "Export".
TEST_F(ExportDlgTest, ExportValidatesThePeriodAndTheDaysBeforeStoring)
{
    struct Case
    {
        QString rate, days, message;
    };
    // Each row has a single bad value, because the first refusal ends the exchange and a second
    // bad value would go unreported.
    const Case refused[] = {
        {u"0"_s, u"3"_s, u"Please enter an integer between 1 and 120."_s},
        {u"121"_s, u"3"_s, u"Please enter an integer between 1 and 120."_s},
        {u""_s, u"3"_s, u"Please enter an integer."_s},
        {u"30"_s, u"0"_s, u"Please enter an integer between 1 and 7."_s},
        {u"30"_s, u"8"_s, u"Please enter an integer between 1 and 7."_s},
    };
    CExportDlg& dialog = Show();
    EXPECT_EQ(Edit(CExportDlg::IDC_SAMPLE_RATE).text(), u"1"_s);
    EXPECT_EQ(Edit(CExportDlg::IDC_DURATION).text(), u"7"_s);
    for (const Case& c : refused)
    {
        SCOPED_TRACE((c.rate + u' ' + c.days).toStdString());
        // Cleared for each row, so that the count below covers this row's boxes alone.
        m_interaction.boxes.clear();
        Edit(CExportDlg::IDC_SAMPLE_RATE).setText(c.rate);
        Edit(CExportDlg::IDC_DURATION).setText(c.days);
        dialog.OnExport();
        // Exactly one box: an empty period gives the "enter an integer" message and must not go on
        // to the range message.
        ASSERT_EQ(m_interaction.boxes.size(), 1);
        EXPECT_EQ(m_interaction.boxes[0].text, c.message);
        EXPECT_TRUE(dialog.isVisible());
        // The 7 is the default the constructor wrote back. The first three rows type 3 days, so a
        // store made despite the refusal would show up here.
        EXPECT_EQ(Stored(u"Duration"_s), u"7"_s);
    }
    m_interaction.boxes.clear();
    Edit(CExportDlg::IDC_SAMPLE_RATE).setText(u"30"_s);
    Edit(CExportDlg::IDC_DURATION).setText(u"3"_s);
    dialog.OnExport();
    EXPECT_TRUE(m_interaction.boxes.isEmpty());
    EXPECT_EQ(dialog.result(), mfcx::IDOK);
    EXPECT_EQ(dialog.GetSampleRate(), 30);
    EXPECT_EQ(dialog.GetDuration(), 3);
    EXPECT_EQ(dialog.GetFolder(), m_dir.path() + u'/');
    EXPECT_EQ(Stored(u"Sample Rate"_s), u"30"_s);
    EXPECT_EQ(Stored(u"Duration"_s), u"3"_s);
    EXPECT_EQ(Stored(u"Include Heights"_s), u"1"_s);
}

// Without heights the period cannot be edited, and the stored period keeps its value.
TEST_F(ExportDlgTest, ClearingHeightsDisablesThePeriodAndKeepsIt)
{
    CExportDlg& dialog = Show();
    // Typed before the box is cleared, so that the disabled edit holds something other than the
    // default 1.
    Edit(CExportDlg::IDC_SAMPLE_RATE).setText(u"45"_s);
    auto* check = static_cast<QCheckBox*>(mfcx::GetDlgItem(&dialog, CExportDlg::IDC_INCLUDE_HEIGHTS));
    ASSERT_TRUE(check->isChecked());
    // A real click is needed: setChecked would change the box without emitting clicked, and
    // OnIncludeHeights would not run.
    check->click();
    EXPECT_FALSE(Edit(CExportDlg::IDC_SAMPLE_RATE).isEnabled());
    EXPECT_FALSE(mfcx::GetDlgItem(&dialog, CExportDlg::IDC_SAMPLE_RATE_SPIN)->isEnabled());
    EXPECT_TRUE(Edit(CExportDlg::IDC_DURATION).isEnabled());
    dialog.OnExport();
    EXPECT_EQ(dialog.result(), mfcx::IDOK);
    EXPECT_FALSE(dialog.GetIncludeHeights());
    EXPECT_EQ(Stored(u"Include Heights"_s), u"0"_s);
    EXPECT_EQ(Stored(u"Sample Rate"_s), u"45"_s);
}

// A folder that does not exist, or cannot be written, is refused with a message and nothing is stored.
TEST_F(ExportDlgTest, MissingOrUnwritableFoldersAreRefused)
{
    CExportDlg& dialog = Show();
    const QString missing = m_dir.filePath(u"missing"_s);
    Folder().SetFolderText(missing + u'/');
    dialog.OnExport();
    // One box only, since the folder exchange refuses the missing folder before the dialog's own
    // write test is reached.
    ASSERT_EQ(m_interaction.boxes.size(), 1);
    EXPECT_EQ(m_interaction.boxes[0].text, missing + u"\nThe directory does not exist."_s);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Stored(u"Sample Rate"_s), u"1"_s);

    QString locked = m_dir.filePath(u"locked"_s);
    ASSERT_TRUE(QDir().mkpath(locked));
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Permissions do not stop every user; a process folder stops them all.
    if (QFileInfo(locked).isWritable())
        locked = u"/proc/1"_s;
    if (QFileInfo(locked).isWritable())
        GTEST_SKIP() << "no folder this user cannot write";
    m_interaction.boxes.clear();
    Folder().SetFolderText(locked + u'/');
    dialog.OnExport();
    ASSERT_EQ(m_interaction.boxes.size(), 1);
    // The line break directly after the path shows that the trailing slash was dropped from the
    // message.
    EXPECT_TRUE(m_interaction.boxes[0].text.startsWith(locked + u'\n'));
    EXPECT_TRUE(dialog.isVisible());
}

// The preview shows each name without the number before the comma, "1,Alpha" as Alpha, and with
// the ampersand escaped.
TEST_F(ExportDlgTest, PreviewListsTheStationsAndShowsNoMenu)
{
    // The dialog takes plain pointers, so this vector keeps the stations alive for it.
    std::vector<std::unique_ptr<hv::CFeature_Port_Harmonic>> owned;
    std::vector<hv::CFeature_Point*> stations;
    for (const QString& name : {u"1,Alpha"_s, u"2,Beta & Co"_s, u"3,Gamma"_s, u"4,Delta"_s, u"5,Epsilon"_s})
    {
        owned.push_back(std::make_unique<hv::CFeature_Port_Harmonic>());
        owned.back()->GetAttributes().Pack({{hv::AttributeObjectName, name}});
        stations.push_back(owned.back().get());
    }
    CExportDlg& dialog = Show(stations);
    EXPECT_EQ(dialog.GetPreviewHtml(),
              u"<html><body><basefont size=2>Alpha<br />Beta &amp; Co<br />Gamma<br />"
              "Delta<br />Epsilon<br /></basefont></body></html>"_s);
    EXPECT_TRUE(dialog.OnPreviewContextMenu(10, 10, u"BODY"_s, QString()));
    // The fixture's dialog would outlive the local stations and be left with dangling pointers, so
    // it is destroyed before they are.
    m_dialog.reset();
}

// The typed 60 is dropped: the stored period is still the 1 that the constructor wrote back.
TEST_F(ExportDlgTest, CancelStoresNothing)
{
    CExportDlg& dialog = Show();
    Edit(CExportDlg::IDC_SAMPLE_RATE).setText(u"60"_s);
    static_cast<QAbstractButton*>(mfcx::GetDlgItem(&dialog, mfcx::IDCANCEL))->click();
    EXPECT_EQ(dialog.result(), mfcx::IDCANCEL);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(Stored(u"Sample Rate"_s), u"1"_s);
}
} // namespace
