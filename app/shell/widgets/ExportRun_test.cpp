// The export command over selected stations, on the server's scripted stand-in: the dialog, the run
// under its progress dialog, a station that fails while the others are written, and every predictor use
// given back.

#include "shell/widgets/SelectionContext_FeaturePoint.h"

#include "com/Activation.h"
#include "doc/Doc.h"
#include "doc/Feature_Point.h"
#include "doc/StationCellTesting.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/FolderNameCtrl.h"
#include "mfcx/widgets/WindowFacts.h"
#include "pmx/LocaleProvider.h"
#include "pmx/ProfilePrivate.h"
#include "pmx/ProgressMonitor.h"
#include "shell/widgets/ExportDlg.h"
#include "testing/ScopedProfile.h"
#include "testing/fake_zvkesp/FakeZvkesp.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace Qt::StringLiterals;
namespace st = zvtest::stations;

namespace
{
// Builds a small cell holding the three stations that the tests look up as P2, P4 and D1. The text
// "P4,BLOCKED" is the source of the name "Blocked" expected in the failure prompt.
std::string Cell()
{
    std::string b = st::CellHeader();
    // The first arguments run from 3 to 7 and the last from 500001000 to 500005000, so no two
    // nodes are alike.
    for (std::uint32_t n = 1; n <= 5; ++n)
        b += st::Node(static_cast<std::uint16_t>(2 + n), n, 500000000 + static_cast<std::int32_t>(n) * 1000);
    b += st::Station(11, 140, 2, 2, "P2,STANDARD", "", "021 standard record");
    b += st::Station(12, 140, 4, 4, "P4,BLOCKED", "", "021 other record");
    b += st::Station(13, 137, 5, 5, "D1,", "", "07 diamond record");
    b += st::Link(20, 7, {2, 5});
    return b;
}

// Notes each window shown with the progress dialog's title.
class CShownWatcher : public QObject
{
public:
    int shown = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sits on the application and sees events for objects that are not widgets, so
        // isWidgetType has to be tested before the cast.
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->windowTitle() == u"Exporting Tide Data"_s)
            ++shown;
        // The event is only counted and goes on to its receiver.
        return false;
    }
};

// Sets up the scripted server, one loaded cell, a fixed prediction time and a recording prompt.
// Much of this is installed in globals that outlast a test, so what SetUp and the tests install
// there must be undone in TearDown.
class ExportRun : public zvtest::WidgetTest
{
protected:
    void SetUp() override
    {
        // Static, so the library is loaded once and stays loaded for the later tests. RTLD_LOCAL
        // keeps its symbols out of the global scope, hence the lookups by dlsym.
        static void* const library = dlopen(FAKE_ZVKESP_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        using PfnScript = zvtest::SFakeScript* (*)();
        using PfnRegister = HRESULT (*)();
        // The script belongs to the library, which stays loaded between tests, so it is
        // overwritten with a fresh one each time.
        m_script = reinterpret_cast<PfnScript>(dlsym(library, "FakeZvkesp_Script"))();
        *m_script = zvtest::SFakeScript();
        ASSERT_EQ(reinterpret_cast<PfnRegister>(dlsym(library, "DllRegisterServer"))(), S_OK);
        ASSERT_TRUE(SUCCEEDED(com::CoInitialize(nullptr)));
        st::Load(m_cell, Cell());
        // UTC, and a prediction time in the afternoon: the export starts at that day's midnight.
        pmx::CProfilePrivate(u"Options"_s).SetInt(u"TimeZone"_s, 0);
        // This day appears in the expected file names, such as P2_20250901.xml.
        hv::SetPredictionTime(pvc::CDateTime::FromLocalDateTime(2025, 9, 1, 15, 30, 0, 0,
                                                                pvc::CTimeZone::GetDefault(),
                                                                pvc::CDateTime::AutomaticDst),
                              nullptr);
        InstallFeatureContextMaker();
        // The lambda captures the fixture, so the earlier function is kept and put back before the
        // fixture is gone.
        m_previousPrompt = pmx::CProgressMonitor::SetPromptFunction(
            [this](const QString& text, pmx::CProgressMonitor::EPromptButtons)
            {
                prompts.push_back(text);
                // "Cancel remaining operations ?" No.
                return pmx::CProgressMonitor::EPromptAnswer::no;
            });
        qApp->installEventFilter(&m_watcher);
    }
    void TearDown() override
    {
        qApp->removeEventFilter(&m_watcher);
        // The selection is global while the stations belong to this fixture's cell; left selected,
        // they would dangle once the cell is destroyed.
        CSelection::GetGlobal().DeselectAllExcept(nullptr);
        // The runners set by the tests capture the fixture and must not be callable after it.
        SetExportDialogRunner(nullptr);
        hv::SetFeatureContextMaker(nullptr);
        pmx::CProgressMonitor::SetPromptFunction(m_previousPrompt);
        for (const char16_t* number : {u"D1", u"P2", u"P4"})
        {
            // Each use of the predictor taken by the run must have been given back. A leftover is
            // reported first and then released by the loop below, so that it does not stay behind.
            EXPECT_EQ(Station(number)->GetPredictorUses(), 0) << QString::fromUtf16(number).toStdString();
            while (Station(number)->GetPredictorUses() > 0)
                Station(number)->UsePredictor(false);
        }
        // Counted while the server is still initialized, after the leftover uses have been
        // released.
        EXPECT_EQ(m_script->liveObjects, 0);
        com::CoUninitialize();
        WidgetTest::TearDown();
    }

    hv::CFeature_Point* Station(const char16_t* number)
    {
        return st::ByNumber(m_cell, QString::fromUtf16(number));
    }
    void Select(std::initializer_list<const char16_t*> numbers)
    {
        // Each call adds to the selection, so all the named stations are exported together.
        for (const char16_t* number : numbers)
            CSelection::GetGlobal().SelectObject(Station(number), true);
    }
    // Answers the dialog as a user would: the folder, the days and the period, then "Export".
    void AnswerDialog(const QString& days, const QString& period)
    {
        // The runner is called later, when the command runs, so days and period are captured by
        // value.
        SetExportDialogRunner(
            [this, days, period](CExportDlg& dialog)
            {
                // Shown first, because initializing the dialog fills the edits from the stored
                // settings and would overwrite texts set earlier.
                dialog.show();
                static_cast<mfcx::CFolderNameCtrl*>(mfcx::GetDlgItem(&dialog, CExportDlg::IDC_FOLDER))
                    ->SetFolderText(m_dir.path() + u'/');
                static_cast<QLineEdit*>(mfcx::GetDlgItem(&dialog, CExportDlg::IDC_DURATION))->setText(days);
                static_cast<QLineEdit*>(mfcx::GetDlgItem(&dialog, CExportDlg::IDC_SAMPLE_RATE))
                    ->setText(period);
                dialog.OnExport();
                ++dialogs;
                // The result is IDOK only if OnExport accepted the values; a refusal leaves the
                // dialog without it.
                return dialog.result();
            });
    }
    // Directories are left out, so a folder standing in a file's place is not counted. Hidden
    // files are included, so a leftover with a leading dot would be noticed.
    QStringList Files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

    zvtest::CScopedProfile m_profile;
    zvtest::CScriptedInteraction m_interaction;
    pmx::CScopedLocaleProvider m_locale{pmx::CFixedLocaleProvider::EnglishUS()};
    hv::CDoc m_doc;
    zvtest::SFakeScript* m_script = nullptr;
    hv::CCell_AreaData m_cell{hv::CAreaNumber(5), 0x12345};
    QTemporaryDir m_dir;
    CShownWatcher m_watcher;
    pmx::CProgressMonitor::PromptFunction m_previousPrompt;
    QStringList prompts;
    int dialogs = 0;
};

TEST_F(ExportRun, AFailingStationIsReportedAndTheOthersAreWritten)
{
    // A folder stands where the second station's file would go.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(u"P4_20250901.xml"_s));
    // The failing station is in the middle, so D1's file shows that the run went on after the
    // failure.
    Select({u"P2", u"P4", u"D1"});
    AnswerDialog(u"2"_s, u"60"_s);
    CSelection::GetGlobal().RunCommand(CSelectionContext_FeaturePoint::CommandExport);

    EXPECT_EQ(dialogs, 1);
    // One progress dialog serves the whole run, not one per station.
    EXPECT_EQ(m_watcher.shown, 1);
    // The list comes back sorted by name, so D1 stands before P2 although P2 was selected first.
    EXPECT_EQ(Files(), (QStringList{u"D1_20250901.xml"_s, u"P2_20250901.xml"_s}));
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].contains(u"P4_20250901.xml"_s)) << prompts[0].toStdString();
    // The context names the station.
    EXPECT_TRUE(prompts[0].contains(u": Blocked"_s)) << prompts[0].toStdString();
    EXPECT_TRUE(prompts[0].contains(u"Cancel remaining operations ?"_s));
    for (const char16_t* number : {u"D1", u"P2", u"P4"})
        EXPECT_EQ(Station(number)->GetPredictorUses(), 0);
    // The run's choices are the ones remembered.
    EXPECT_EQ(pmx::CProfilePrivate(u"Export"_s).GetInt(u"Duration"_s, 0, false), 2);
}

// The user gives up after the first failure: the stations after it are not exported.
TEST_F(ExportRun, AnsweringYesToCancelStopsTheRun)
{
    // The station selected first is the one that fails, which leaves D1 as the one that must not
    // be written.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(u"P2_20250901.xml"_s));
    Select({u"P2", u"D1"});
    AnswerDialog(u"1"_s, u"30"_s);
    // Replaces the fixture's prompt, which answers no. TearDown still restores the function that
    // was there before SetUp.
    pmx::CProgressMonitor::SetPromptFunction(
        [this](const QString& text, pmx::CProgressMonitor::EPromptButtons)
        {
            prompts.push_back(text);
            return pmx::CProgressMonitor::EPromptAnswer::yes;
        });
    CSelection::GetGlobal().RunCommand(CSelectionContext_FeaturePoint::CommandExport);
    EXPECT_EQ(prompts.size(), 1);
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(ExportRun, CancellingTheDialogExportsNothingAndShowsNoProgress)
{
    Select({u"P2", u"D1"});
    // The dialog is neither shown nor exported from; the returned IDCANCEL alone has to stop the
    // command.
    SetExportDialogRunner(
        [this](CExportDlg&)
        {
            ++dialogs;
            return mfcx::IDCANCEL;
        });
    CSelection::GetGlobal().RunCommand(CSelectionContext_FeaturePoint::CommandExport);
    EXPECT_EQ(dialogs, 1);
    // The watcher would have counted a progress dialog even if it had been shown only briefly.
    EXPECT_EQ(m_watcher.shown, 0);
    EXPECT_TRUE(Files().isEmpty());
    EXPECT_TRUE(prompts.isEmpty());
}
} // namespace
