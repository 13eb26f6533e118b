#include "zelvane/HavrunApp.h"

#include "core/ApplicationValueFormats.h"
#include "doc/Doc.h"
#include "doc/Feature_Point.h"
#include "doc/Interests.h"
#include "doc/PropSheet.h"
#include "env/Exception.h"
#include "shell/widgets/FailureReporting.h"
#include "shell/widgets/MainFrame.h"
#include "shell/widgets/MainFrameBase.h"
#include "shell/widgets/OptionsPages.h"
#include "shell/widgets/NoticesDlg.h"
#include "shell/widgets/ViewChart.h"
#include "shell/widgets/ViewList.h"
#include "shell/widgets/ViewTree.h"
#include "mfcx/widgets/PrinterSettings.h"
#include "pvcui/widgets/DistanceEntryTesting.h"
#include "winx/widgets/ApplicationMutex.h"
#include "pmx/DisplayPalette.h"
#include "shell/widgets/DialogTesting.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "zelvane/StartupTesting.h"
#include "zelvane/ZelvaneApplication.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QWindow>
#include <QApplication>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using zvtest::CRecordingApp;

namespace
{
// The stations of data/stations.csv less the sample area's, each held by several areas counted once.
constexpr int kBundledStations = 855;

class Startup : public zvtest::StartupFixture
{
protected:
    hv::CViewList* List() const
    {
        return m_app && m_app->GetDocument()
                   ? dynamic_cast<hv::CViewList*>(m_app->GetDocument()->GetListView())
                   : nullptr;
    }
    int ListRows() const { return List() ? List()->GetItemCount() : -1; }

    // The user closes the window, then the application shuts down.
    int CloseAndExit()
    {
        if (tide::CMainFrameBase* frame = m_app->GetMainFrame())
            frame->close();
        return m_app->ExitInstance();
    }

    static bool HasProblemWithIcon(const CRecordingApp& app, UINT icon)
    {
        return std::any_of(app.problems.begin(), app.problems.end(),
                           [icon](const env::SProblem& p) { return p.iconId == int(icon); });
    }
};

TEST_F(Startup, OpensOnTheBundledArchiveWithTitlePanelsAndEveryStationListed)
{
    CRecordingApp& app = Start();
    ASSERT_TRUE(m_started);
    EXPECT_TRUE(app.problems.empty())
        << (app.problems.empty() ? "" : qPrintable(app.problems[0].description));
    tide::CMainFrameBase* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->windowTitle(), u"Zelvane 2025"_s);
    ASSERT_NE(app.GetDocument(), nullptr);
    EXPECT_NE(dynamic_cast<hv::CViewTree*>(app.GetDocument()->GetTreeView()), nullptr);
    EXPECT_EQ(ListRows(), kBundledStations);
    EXPECT_EQ(app.GetLoadMode(), hv::CDoc::kModeArchive);
    EXPECT_FALSE(app.IsStarting());
    EXPECT_TRUE(app.IsTickerActive());
    ASSERT_NE(hv::GetApplicationValueFormats(), nullptr);
    EXPECT_NE(hv::GetApplicationValueFormats()->registries.heights, nullptr);
    // The program predicts for now, to the minute, and follows the clock. A start that took seconds (the
    // sanitizers' build on a loaded machine) may have set the minute before the one that has now begun.
    EXPECT_NEAR(hv::GetPredictionTime().GetValue(), pvc::CDateTime::Now().GetValue(), 2.0 / (24 * 60));
    EXPECT_TRUE(frame->IsFollowingClock());

    // The steps in their order, the single-instance test before the formats and the lock after the show.
    const std::vector<QString> order = {
        u"Another instance"_s,  u"Formatter registries"_s,     u"First start after installation"_s,
        u"Notices"_s,           u"Document, frame and view"_s, u"Show the main window"_s,
        u"Chart information"_s, u"Options windows"_s,          u"Station data"_s};
    auto at = app.steps.begin();
    for (const QString& step : order)
    {
        SCOPED_TRACE(step.toStdString());
        at = std::find(at, app.steps.end(), step);
        ASSERT_NE(at, app.steps.end());
    }
}

// Views post their commands to the program's main window, as the menus do: a double-click on a row opens the
// station's sheet.
TEST_F(Startup, DoubleClickOnAListRowOpensTheStationsSheet)
{
    Start();
    ASSERT_TRUE(m_started);
    hv::CViewList* list = List();
    ASSERT_NE(list, nullptr);
    const auto sheets = []
    {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += dynamic_cast<hv::CPropSheet*>(w) && w->isVisible() ? 1 : 0;
        return n;
    };
    ASSERT_EQ(sheets(), 0);
    const QRect row = list->visualRect(list->model()->index(2, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheets() == 1; }, 3000));
}

TEST_F(Startup, ShutdownRunsInOrderWritesTheSettingsAndFreesTheGuard)
{
    CRecordingApp& app = Start();
    ASSERT_TRUE(m_started);
    app.steps.clear();
    EXPECT_EQ(CloseAndExit(), 0);

    EXPECT_EQ(app.steps,
              (std::vector<QString>{u"Main window and document"_s, u"Application ticker"_s,
                                    u"Time-zone listener"_s, u"Formatter registries"_s, u"Translator"_s,
                                    u"Environment checker"_s, u"Single-instance guard"_s}));
    EXPECT_FALSE(app.IsTickerActive());
    EXPECT_EQ(hv::GetApplicationValueFormats(), nullptr);
    EXPECT_EQ(app.GetValueFormats().registries.heights, nullptr);
    EXPECT_EQ(app.GetValueFormats().publisher, nullptr);
    EXPECT_EQ(app.GetMainFrame(), nullptr);

    pmx::CProfilePrivate startup(u"Startup"_s);
    EXPECT_EQ(startup.GetInt(u"Last DPI"_s, -1, false), GetScreenDpi());
    pmx::CProfilePrivate frame(u"Main frame"_s);
    EXPECT_FALSE(frame.GetString(u"Position"_s, {}, false).isEmpty());
    pmx::CProfilePrivate installation(u"Installation"_s);
    EXPECT_FALSE(installation.GetString(u"Last Run"_s, {}, false).isEmpty());

    // The next start may take the guard.
    winx::CApplicationMutex next;
    QWidget window;
    EXPECT_TRUE(next.Lock(&window, false));
}

// A killed or crashed run writes nothing at its end: the next start still shows the tree and the list.
TEST_F(Startup, AfterARunThatNeverClosedItsWindowTheTreeAndListShowAgain)
{
    Start();
    ASSERT_TRUE(m_started);
    m_app.reset(); // neither closed nor shut down
    CRecordingApp& app = Start();
    ASSERT_TRUE(m_started);
    ASSERT_NE(app.GetDocument(), nullptr);
    for (mfcx::CView* view : {app.GetDocument()->GetTreeView(), app.GetDocument()->GetListView()})
    {
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->GetViewWidget()->isVisible());
    }
    EXPECT_EQ(CloseAndExit(), 0);
}

// File > Exit does what the window's close button does: the layout is saved, the loop ends, and the
// program with 0.
TEST_F(Startup, FileExitClosesTheWindowSavesTheLayoutAndEndsTheLoopWithZero)
{
    CRecordingApp& app = Start();
    ASSERT_TRUE(m_started);
    tide::CMainFrameBase* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->OnCmdMsg(CHavrunApp::ID_APP_EXIT, mfcx::ECmdCode::probe, nullptr)); // not greyed
    bool exited = false;
    QTimer::singleShot(
        0, [&] { exited = frame->OnCmdMsg(CHavrunApp::ID_APP_EXIT, mfcx::ECmdCode::command, nullptr); });
    // Only a loop that never ends meets this.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(5000);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(exited);
    EXPECT_FALSE(frame->isVisible());
    pmx::CProfilePrivate mainFrame(u"Main frame"_s);
    EXPECT_EQ(mainFrame.GetString(u"Restore bars"_s, {}, false), u"0"_s);
    EXPECT_EQ(app.ExitInstance(), 0);
}

// However the program is told to end, the user's Yes ends its loop with 0 and shuts it down, whatever else
// is open: the stations' sheets (shown or minimised; a minimised one stands alone), the hidden options sheet
// and the notices dialog, none of which closes for good on a close. A No keeps everything.
TEST_F(Startup, ExitEndsTheLoopWithZeroWhateverSheetsAndDialogsAreOpen)
{
    const auto yes = [](QDialog& dialog)
    {
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == u"&Yes"_s)
                button->click();
    };
    const auto no = [](QDialog& dialog) { dialog.reject(); };
    const struct
    {
        const char* name;
        std::function<void(tide::CMainFrameBase&)> exit;
    } routes[] = {
        {"File > Exit", [](tide::CMainFrameBase& frame)
         { frame.OnCmdMsg(CHavrunApp::ID_APP_EXIT, mfcx::ECmdCode::command, nullptr); }},
        {"close button", [](tide::CMainFrameBase& frame) { frame.windowHandle()->close(); }},
        {"end of session", [](tide::CMainFrameBase&) { QCoreApplication::quit(); }},
    };
    for (const auto& route : routes)
    {
        SCOPED_TRACE(route.name);
        CRecordingApp& app = Start();
        ASSERT_TRUE(m_started);
        ASSERT_GE(ListRows(), 3);
        pmx::CProfilePrivate(u"Options"_s).SetBool(u"Confirm Close Dialog"_s, true);
        std::vector<QPointer<QWidget>> sheets;
        for (int row = 0; row < 3; ++row)
        {
            hv::CFeature_Point* station = List()->GetStation(row);
            ASSERT_NE(station, nullptr);
            station->ShowPropertySheet(nullptr, false);
            ASSERT_NE(station->GetPropertySheetWindow(), nullptr);
            sheets.emplace_back(station->GetPropertySheetWindow());
        }
        sheets[1]->showMinimized();
        EXPECT_TRUE(app.OnCmdMsg(CHavrunApp::ID_NOTICES, mfcx::ECmdCode::command, nullptr));
        QTest::qWait(50);

        tide::CMainFrameBase* frame = app.GetMainFrame();
        zvtest::CModalScript script({no, yes});
        bool keptAfterNo = false;
        QTimer::singleShot(0,
                           [&]
                           {
                               route.exit(*frame);
                               keptAfterNo =
                                   frame->isVisible() && std::all_of(sheets.begin(), sheets.end(),
                                                                     [](const QPointer<QWidget>& sheet)
                                                                     { return sheet && sheet->isVisible(); });
                               QTimer::singleShot(0, [&] { route.exit(*frame); });
                           });
        // Only a loop that never ends meets this.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(5000);
        EXPECT_EQ(app.Run(), 0);
        EXPECT_TRUE(keptAfterNo);
        EXPECT_EQ(script.Answered(), 2);
        EXPECT_EQ(script.Unexpected(), 0);
        EXPECT_FALSE(frame->isVisible());
        EXPECT_EQ(app.ExitInstance(), 0);
        EXPECT_EQ(app.GetMainFrame(), nullptr);
        for (const QPointer<QWidget>& sheet : sheets)
            EXPECT_TRUE(sheet.isNull());
        pmx::CProfilePrivate mainFrame(u"Main frame"_s);
        EXPECT_FALSE(mainFrame.GetString(u"Position"_s, {}, false).isEmpty());
    }
}

// The options left open, a vessel value changed and another emptied, the emptied field still holding
// the focus: File > Exit still ends the loop with 0, the options going with the frame.
TEST_F(Startup, FileExitEndsTheLoopWhileAnOptionsFieldIsEmptied)
{
    zvtest::CScriptedInteraction interaction;
    CRecordingApp& app = Start();
    ASSERT_TRUE(m_started);
    auto* frame = dynamic_cast<hv::CMainFrame*>(app.GetMainFrame());
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->ShowOptionsPage(hv::CMainFrame::PageVessel));
    mfcx::CXPropSheet* options = frame->GetOptionsWindow();
    auto* page = dynamic_cast<hv::COptionsPage_Clearance*>(options->GetActivePage());
    ASSERT_NE(page, nullptr);
    zvtest::EnterOverAll(page->GetEntry(0), u"30"_s, false);
    zvtest::EnterOverAll(page->GetEntry(1), QString(), false);
    QCoreApplication::processEvents();
    ASSERT_FALSE(page->GetEntry(1).IsValueValid());
    ASSERT_TRUE(page->IsModified());
    bool exited = false;
    QTimer::singleShot(
        0, [&] { exited = frame->OnCmdMsg(CHavrunApp::ID_APP_EXIT, mfcx::ECmdCode::command, nullptr); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(5000);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(exited);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(options->isVisible());
    EXPECT_TRUE(interaction.boxes.isEmpty());
    EXPECT_EQ(app.ExitInstance(), 0);
}

// Missing or damaged data never stop the program: it reports and opens.
TEST_F(Startup, MissingAreasOrDamagedNoticesAreReportedAndTheProgramOpens)
{
    const struct
    {
        const char* name;
        bool emptyAreasRoot;
        QByteArray notices;
        UINT icon;
        int rows;
    } cases[] = {
        {"no area files", true, {}, hv::IDI_AREA_DATA_FAILURE, 0},
        {"damaged notices", false, "<notices><date>2025-", hv::IDI_NOTICES_FAILURE, kBundledStations},
        {"notices without a date", false, "<?xml version=\"1.0\"?><notices/>", hv::IDI_NOTICES_FAILURE,
         kBundledStations},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        QTemporaryDir empty;
        SetAreasRoot(c.emptyAreasRoot ? empty.path() : zvtest::SourceFile(u"data/areas"_s));
        QFile::remove(NoticesFolder() + u"/Notices.xml"_s);
        if (!c.notices.isEmpty())
        {
            ASSERT_TRUE(QDir().mkpath(NoticesFolder()));
            QFile file(NoticesFolder() + u"/Notices.xml"_s);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.notices);
        }
        CRecordingApp& app = Start();
        EXPECT_TRUE(m_started);
        EXPECT_TRUE(HasProblemWithIcon(app, c.icon));
        EXPECT_FALSE(app.GetNotices().IsLoaded());
        EXPECT_EQ(ListRows(), c.rows);
        EXPECT_EQ(CloseAndExit(), 0);
        m_app.reset();
    }
}

// A filter handed over while the program runs loads, whichever way it comes; the same file named at
// start is only remembered, and a file of another kind is ignored.
TEST_F(Startup, FiltersHandedOverWhileRunningLoadAndOneNamedAtStartIsOnlyRemembered)
{
    QTemporaryDir folder;
    // An empty filter includes no station.
    const QString filter = folder.filePath(u"Harbours.ZLVFILTER"_s);
    const QString other = folder.filePath(u"Harbours.txt"_s);
    for (const QString& path : {filter, other})
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const auto direct = [](CHavrunApp& app, const QString& path) { app.OpenDocumentFile(path); };
    const auto recent = [](CHavrunApp& app, const QString& path)
    {
        app.GetRecentFiles().Add(path);
        app.OnCmdMsg(CHavrunApp::ID_FILE_MRU_FILE1, mfcx::ECmdCode::command, nullptr);
    };
    const auto drop = [](CHavrunApp& app, const QString& path)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QWidget* frame = app.GetMainFrame();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame, &dropped);
    };
    const struct
    {
        const char* name;
        std::function<void(CHavrunApp&, const QString&)> handOver;
    } routes[] = {{"opened", direct}, {"recent list", recent}, {"dropped", drop}};
    for (const auto& route : routes)
    {
        SCOPED_TRACE(route.name);
        CRecordingApp& app = Start({u"Zelvane"_s, u"--unknown-option"_s, filter, u"/nowhere/else.bin"_s});
        ASSERT_TRUE(m_started);
        EXPECT_EQ(app.GetStartupFilePath(), filter);
        EXPECT_EQ(ListRows(), kBundledStations);

        route.handOver(app, other);
        EXPECT_EQ(ListRows(), kBundledStations);
        route.handOver(app, filter);
        EXPECT_EQ(ListRows(), 0);
        EXPECT_TRUE(app.problems.empty());
        EXPECT_EQ(CloseAndExit(), 0);
    }
}

// Print Setup is greyed without printer settings; the orientation the user chose holds for later jobs, and a
// cancelled dialog changes nothing.
TEST_F(Startup, PrintSetupSetsTheOrientationOfLaterJobs)
{
    CRecordingApp& app = Start();
    ASSERT_TRUE(m_started);
    mfcx::CPrinterSettings& settings = mfcx::CPrinterSettings::Get();
    struct CEnable : mfcx::CCmdUI
    {
        using mfcx::CCmdUI::CCmdUI;
        void Enable(bool on) override { enabled = on; }
        bool enabled = true;
    };
    settings.SelectNone();
    CEnable greyed(CHavrunApp::ID_FILE_PRINT_SETUP);
    app.OnCmdMsg(CHavrunApp::ID_FILE_PRINT_SETUP, mfcx::ECmdCode::update, &greyed);
    EXPECT_FALSE(greyed.enabled);

    QTemporaryDir folder;
    settings.SelectPdfFolder(folder.path());
    settings.SetOrientation(QPageLayout::Portrait);
    CEnable enabled(CHavrunApp::ID_FILE_PRINT_SETUP);
    app.OnCmdMsg(CHavrunApp::ID_FILE_PRINT_SETUP, mfcx::ECmdCode::update, &enabled);
    EXPECT_TRUE(enabled.enabled);
    app.printSetup = [](QPrinter& printer)
    {
        printer.setPageOrientation(QPageLayout::Landscape);
        return false;
    };
    app.OnCmdMsg(CHavrunApp::ID_FILE_PRINT_SETUP, mfcx::ECmdCode::command, nullptr);
    EXPECT_EQ(settings.GetOrientation(), QPageLayout::Portrait);
    app.printSetup = [](QPrinter& printer)
    {
        printer.setPageOrientation(QPageLayout::Landscape);
        return true;
    };
    app.OnCmdMsg(CHavrunApp::ID_FILE_PRINT_SETUP, mfcx::ECmdCode::command, nullptr);
    EXPECT_EQ(settings.GetOrientation(), QPageLayout::Landscape);
    EXPECT_EQ(settings.CreatePrinter()->pageLayout().orientation(), QPageLayout::Landscape);
    settings.Reset();
}

TEST_F(Startup, NoticesCommandShowsOneDialogAndUnknownCommandsStayUnhandled)
{
    CRecordingApp& app = Start();
    ASSERT_TRUE(m_started);
    EXPECT_TRUE(app.OnCmdMsg(CHavrunApp::ID_NOTICES, mfcx::ECmdCode::command, nullptr));
    CNoticesDlg* dialog = app.GetNoticesDlg();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    app.OnCmdMsg(CHavrunApp::ID_NOTICES, mfcx::ECmdCode::command, nullptr);
    EXPECT_EQ(app.GetNoticesDlg(), dialog);

    struct CCheck : mfcx::CCmdUI
    {
        using mfcx::CCmdUI::CCmdUI;
        void SetCheck(int check) override { checked = check; }
        int checked = -1;
    };
    CCheck shown(CHavrunApp::ID_NOTICES);
    app.OnCmdMsg(CHavrunApp::ID_NOTICES, mfcx::ECmdCode::update, &shown);
    EXPECT_EQ(shown.checked, 1);
    dialog->hide();
    CCheck hidden(CHavrunApp::ID_NOTICES);
    app.OnCmdMsg(CHavrunApp::ID_NOTICES, mfcx::ECmdCode::update, &hidden);
    EXPECT_EQ(hidden.checked, 0);

    // Below the selection's range nothing takes it; in the range the empty selection supports nothing.
    EXPECT_FALSE(app.OnCmdMsg(30000, mfcx::ECmdCode::command, nullptr));
    EXPECT_FALSE(app.OnCmdMsg(40000, mfcx::ECmdCode::command, nullptr));
}

// Settings of any value never stop the program; an absurd resolution resets the layout and is replaced.
TEST_F(Startup, AbsurdStoredSettingsFallBackToDefaults)
{
    {
        pmx::CProfilePrivate startup(u"Startup"_s);
        startup.SetInt(u"Last DPI"_s, -7000);
        pmx::CProfilePrivate installation(u"Installation"_s);
        installation.SetEntry(u"Last Run"_s);
        installation << u"x,y,\"z"_s;
        pmx::CProfilePrivate frame(u"Main frame"_s);
        frame.SetEntry(u"Position"_s);
        frame << u"-1,999999999,abc"_s;
        pmx::CProfileRegistryKey key(reg::HKEY_LOCAL_MACHINE,
                                     GetInstallationKeyPath(u"Pellmark"_s, u"Zelvane"_s));
        key.SetEntry(u"Installed"_s);
        key << u"99999,13,45,99,99,99,7"_s;
    }
    CRecordingApp& app = Start();
    ASSERT_TRUE(m_started);
    EXPECT_TRUE(app.problems.empty());
    EXPECT_EQ(ListRows(), kBundledStations);
    pmx::CProfilePrivate startup(u"Startup"_s);
    EXPECT_EQ(startup.GetInt(u"Last DPI"_s, -1, false), GetScreenDpi());
    EXPECT_EQ(CloseAndExit(), 0);
}

// A settings file found damaged before the start (as scripts/run finds it) is told once, in a box over the
// main window that says where the damaged file was kept; the next start says nothing.
TEST_F(Startup, ADamagedSettingsFileIsToldOnceWithWhereItWasKept)
{
    zvtest::CScriptedInteraction interaction;
    const QString hive = reg::HiveFile(reg::HKEY_CURRENT_USER);
    ASSERT_EQ(reg::RegFlushKey(reg::HKEY_CURRENT_USER), ERROR_SUCCESS);
    {
        QFile file(hive);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\r\n\"cut");
    }
    {
        // The access that meets the damage sets the file aside; the new one lacks the fixture's settings.
        pmx::CProfilePrivate options(u"Options"_s);
        options.SetBool(u"Confirm Close Dialog"_s, false);
    }
    const auto told = [&interaction]
    {
        QStringList texts;
        for (const zvtest::SShownBox& box : interaction.boxes)
            if (box.text.contains(u"settings file"_s))
                texts.append(box.text);
        return texts;
    };

    CRecordingApp& app = Start();
    ASSERT_TRUE(m_started);
    EXPECT_TRUE(told().isEmpty()) << "not inside start-up";
    // The main loop runs until the box shows, or 10 s.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, qApp,
                     [&]
                     {
                         if (!told().isEmpty())
                             QCoreApplication::exit(0);
                     });
    poll.start(5);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    guard.start(10000);
    EXPECT_EQ(app.Run(), 0) << "no box within 10 s";
    poll.stop();
    guard.stop();
    const QStringList asides =
        QDir(QFileInfo(hive).path()).entryList({QFileInfo(hive).fileName() + u".corrupt-*"_s});
    ASSERT_EQ(asides.size(), 1);
    ASSERT_EQ(told().size(), 1);
    EXPECT_TRUE(told().first().contains(hive)) << told().first().toStdString();
    EXPECT_TRUE(told().first().contains(QFileInfo(hive).absoluteDir().filePath(asides.first())))
        << told().first().toStdString();
    EXPECT_EQ(CloseAndExit(), 0);

    CRecordingApp& second = Start();
    ASSERT_TRUE(m_started);
    guard.start(500);
    EXPECT_EQ(second.Run(), 1);
    EXPECT_EQ(told().size(), 1);
    EXPECT_EQ(CloseAndExit(), 0);
}

TEST(InstallationKeyPath, NamesTheProductOnlyWhenGiven)
{
    EXPECT_EQ(GetInstallationKeyPath(u"Pellmark"_s, u"Zelvane"_s),
              u"SOFTWARE\\Pellmark\\Zelvane\\Installation"_s);
    EXPECT_EQ(GetInstallationKeyPath(u"Pellmark"_s, {}), u"SOFTWARE\\Pellmark\\Installation"_s);
}
} // namespace

class FirstStart : public zvtest::StartupFixture
{
protected:
    static constexpr double kSecond = 1.0 / 86400;
    // 2025-09-01 00:00 UTC as days of the OLE calendar.
    static constexpr double kNow = 45901.0;

    static void WriteDate(pmx::CProfileRegistry& record, const QString& entry, double days)
    {
        record.SetEntry(entry);
        record << pvc::CDateTime(days);
    }
};

// The first start after an installation wipes the user's settings (the dialog's five seconds pass on a
// clock that runs a second per look); any other start keeps them. "Last Run" is written every time.
TEST_F(FirstStart, WipesTheUsersSettingsOnlyAfterANewerInstallation)
{
    const struct
    {
        const char* name;
        std::optional<double> installed;
        std::optional<double> lastRun;
        bool wiped;
    } cases[] = {
        {"never installed", std::nullopt, std::nullopt, false},
        {"installed, never run", kNow - 1, std::nullopt, true},
        {"installed after the last run", kNow - 1, kNow - 2, true},
        {"run since the installation", kNow - 2, kNow - 1, false},
        {"installed in the future", kNow + 1, std::nullopt, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            pmx::CProfileRegistryKey key(reg::HKEY_LOCAL_MACHINE,
                                         GetInstallationKeyPath(u"Pellmark"_s, u"Zelvane"_s));
            if (c.installed)
                WriteDate(key, u"Installed"_s, *c.installed);
            else
                reg::RegDeleteValue(key.GetKey(), u"Installed"_s);
            pmx::CProfilePrivate installation(u"Installation"_s);
            if (c.lastRun)
                WriteDate(installation, u"Last Run"_s, *c.lastRun);
            pmx::CProfilePrivate options(u"Options"_s);
            options.SetInt(u"Height Units"_s, 1);
        }
        double clock = kNow;
        CRecordingApp app;
        app.SetClock([&clock] { return pvc::CDateTime(clock += kSecond); });

        EXPECT_EQ(app.RunFirstStartAfterInstall(), c.wiped);
        pmx::CProfilePrivate options(u"Options"_s);
        EXPECT_EQ(options.GetInt(u"Height Units"_s, 0, false), c.wiped ? 0 : 1);
        if (c.wiped)
        {
            EXPECT_GE(clock - kNow, 5 * kSecond);
        }
        pmx::CProfilePrivate installation(u"Installation"_s);
        installation.SetEntry(u"Last Run"_s);
        pvc::CDateTime lastRun;
        installation >> lastRun;
        EXPECT_NEAR(lastRun.GetValue(), clock, kSecond / 100);
        reg::RegDeleteTree(reg::HKEY_CURRENT_USER, u"Software\\Pellmark\\Zelvane"_s);
    }
}

// A second start hands over to the first: the first comes to the front and loads the filter the second
// was given, the second ends with 0 at once.
TEST_F(Startup, ASecondStartRaisesTheFirstHandsItsFileOverAndEndsWithZero)
{
    CRecordingApp& app = Start();
    ASSERT_TRUE(m_started);
    ASSERT_EQ(ListRows(), kBundledStations);
    tide::CMainFrameBase* frame = app.GetMainFrame();
    frame->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([frame] { return frame->isMinimized(); }, 2000));
    QTemporaryDir folder;
    {
        QFile empty(folder.filePath(u"None.zlvFilter"_s));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }

    QProcess second;
    // The second start's own output would only repeat the steps.
    second.setStandardOutputFile(QProcess::nullDevice());
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.setWorkingDirectory(folder.path());
    // Under the address sanitizer the second start's leak check would see glib's per-thread caches, which
    // the tests' own suppressions leave out; its exit code is what this test looks at.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"ASAN_OPTIONS"_s, environment.value(u"ASAN_OPTIONS"_s) + u":detect_leaks=0"_s);
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(ZELVANE_PATH), {u"None.zlvFilter"_s});
    ASSERT_TRUE(second.waitForStarted(10000));
    EXPECT_TRUE(QTest::qWaitFor([&second] { return second.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor([frame] { return !frame->isMinimized(); }, 5000));
    EXPECT_TRUE(frame->isVisible());
    // The file is loaded once the second start has its answer.
    EXPECT_TRUE(QTest::qWaitFor([this] { return ListRows() == 0; }, 5000));
    EXPECT_EQ(CloseAndExit(), 0);
}

// The readiness line names every phase of start-up with its milliseconds, written once the list is filled
// and the chart view has shown a complete frame, not at the first idle.
TEST_F(Startup, WritesTheReadinessLineOnceTheChartHasShownACompleteFrame)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
    const QByteArray fd = QByteArray::number(fds[1]);
    zvtest::CScopedEnv ready("ZELVANE_READY_FD", fd.constData());
    CRecordingApp& app = Start();
    ASSERT_TRUE(m_started);
    auto* chart = dynamic_cast<hv::CViewChart*>(app.GetMainFrame()->GetChartView());
    ASSERT_NE(chart, nullptr);

    // Start-up may already have painted the chart, before the stations were there.
    const unsigned framesBefore = chart->GetCompleteFramesShown();
    QByteArray line;
    int rowsAtLine = -1;
    unsigned framesAtLine = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, qApp,
                     [&]
                     {
                         char buffer[4096];
                         const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
                         if (n <= 0)
                             return;
                         line.append(buffer, n);
                         rowsAtLine = ListRows();
                         framesAtLine = chart->GetCompleteFramesShown();
                         QCoreApplication::exit(0);
                     });
    poll.start(5);
    QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(app.Run(), 0) << "no readiness line within 20 s";
    poll.stop();
    ::close(fds[1]);
    ::close(fds[0]);
    EXPECT_EQ(rowsAtLine, kBundledStations);
    // A frame drawn with the stations loaded was on the screen before the line.
    EXPECT_GT(framesAtLine, framesBefore);
    const QString text = QString::fromUtf8(line);
    static const QRegularExpression pattern(
        u"^ready checks=\\d+ formats=\\d+ frame=\\d+ chart=\\d+ stations=\\d+ draw=\\d+ total=(\\d+)\n$"_s);
    const QRegularExpressionMatch match = pattern.match(text);
    ASSERT_TRUE(match.hasMatch()) << text.toStdString();
    qint64 sum = 0;
    for (const CHavrunApp::SPhase& phase : app.GetPhases())
        sum += phase.milliseconds;
    EXPECT_EQ(match.captured(1).toLongLong(), sum);
    EXPECT_EQ(CloseAndExit(), 0);
}

// A ticker whose every tick fails.
class CFailingTicker
{
public:
    void OnTik(winx::TickerNumber<0>)
    {
        ++ticks;
        throw env::CExceptionUser(u"The tick failed"_s, QString(), QStringLiteral(__FILE__), __LINE__);
    }
    winx::CTicker<0, CFailingTicker> ticker{this};
    int ticks = 0;
};

// Once the program runs, a failing ticker is stopped and its failure reported; the program goes on.
TEST_F(Startup, AFailingTickerIsStoppedAndReportedAndTheProgramGoesOn)
{
    CRecordingApp& app = Start();
    ASSERT_TRUE(m_started);
    CFailingTicker failing;
    zvtest::CModalScript script({[](QDialog& dialog) { dialog.reject(); }});
    ASSERT_TRUE(failing.ticker.StartSeconds(0.1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return failing.ticks > 0 && script.Answered() == 1; }, 5000));
    EXPECT_FALSE(failing.ticker.IsActive());
    EXPECT_EQ(failing.ticks, 1);
    EXPECT_TRUE(app.IsTickerActive());
    EXPECT_EQ(CloseAndExit(), 0);
}

class CZoneListener : public hv::CInterest_TimeZone
{
public:
    CZoneListener() { GetMonitor().AddListener(this); }
    ~CZoneListener() override { GetMonitor().RemoveListener(this); }
    void OnChanged(void*) override { ++changes; }
    int changes = 0;
};

// Nothing announces a new system zone: the application's tick finds it and tells the listeners, so
// every window shows its times anew.
TEST_F(Startup, TheTickTellsTheTimeZoneListenersOfANewSystemZone)
{
    zvtest::CScopedEnv zone("TZ", "Europe/Amsterdam");
    CRecordingApp& app = Start();
    ASSERT_TRUE(m_started);
    CZoneListener listener;
    app.OnTik({});
    EXPECT_EQ(listener.changes, 0);
    {
        zvtest::CScopedEnv tokyo("TZ", "Asia/Tokyo");
        app.OnTik({});
        EXPECT_GE(listener.changes, 1);
        const int afterChange = listener.changes;
        app.OnTik({});
        EXPECT_EQ(listener.changes, afterChange);
    }
    EXPECT_EQ(CloseAndExit(), 0);
}

// The user switches the palette as the window tells them to: F7 with the chart or the list focused steps
// Daylight, Twilight, Night and back; Night on the options' Palette page and Apply sets it too. The chart's
// colours follow each switch.
TEST_F(Startup, F7AndThePalettePageSwitchTheProgramsPalette)
{
    CRecordingApp& app = Start();
    ASSERT_TRUE(m_started);
    tide::CMainFrameBase* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    auto& subject = pmx::GetDisplayPaletteSubject();
    const auto type = [&] { return subject.GetPaletteSettings().type; };
    ASSERT_EQ(type(), 0);
    // Colour 18 is white by day and black in the dimmed palettes.
    const COLORREF dayWhite = GetDisplayPaletteColour(18);

    QWidget* chart = dynamic_cast<QWidget*>(frame->GetChartView());
    QWidget* list = dynamic_cast<QWidget*>(List());
    ASSERT_NE(chart, nullptr);
    ASSERT_NE(list, nullptr);
    const struct
    {
        QWidget* focus;
        int expected;
    } presses[] = {{chart, 3}, {list, 4}, {chart, 0}};
    for (const auto& press : presses)
    {
        press.focus->setFocus();
        QTest::keyClick(press.focus, Qt::Key_F7);
        EXPECT_EQ(type(), press.expected) << (press.focus == chart ? "chart" : "list");
        EXPECT_EQ(GetDisplayPaletteColour(18) == dayWhite, press.expected == 0) << press.expected;
    }

    QTest::keyClick(chart, Qt::Key_F2);
    QWidget* options = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == u"Options"_s)
            options = w;
    ASSERT_NE(options, nullptr);
    // The same page as a click on its tab shows.
    QTabBar* tabs = options->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == u"Palette"_s)
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
    QRadioButton* night = nullptr;
    for (QRadioButton* radio : options->findChildren<QRadioButton*>())
        if (radio->text() == u"Night"_s && radio->isVisibleTo(options))
            night = radio;
    QPushButton* apply = nullptr;
    for (QPushButton* button : options->findChildren<QPushButton*>())
        if (button->text() == u"Apply"_s)
            apply = button;
    ASSERT_NE(night, nullptr);
    ASSERT_NE(apply, nullptr);
    // On its round mark: the button is wider than its label.
    QTest::mouseClick(night, Qt::LeftButton, {}, QPoint(night->height() / 2, night->height() / 2));
    ASSERT_TRUE(night->isChecked());
    ASSERT_TRUE(apply->isEnabled());
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_EQ(type(), 4);
    EXPECT_NE(GetDisplayPaletteColour(18), dayWhite);

    subject.SetPaletteSettings({}, false);
    options->close();
    EXPECT_EQ(CloseAndExit(), 0);
}

struct STerminated
{
};

// A failure that reaches the event loop is reported as fatal and ends the program.
TEST(EventBoundary, AFailureLeavingAnEventIsReportedAsFatal)
{
    zvtest::EnsureApplication();
    EXPECT_TRUE(DeliverAtBoundary([] { return true; }));
    const hv::Terminator previous = hv::SetTerminator([] { throw STerminated(); });
    {
        zvtest::CModalScript script({[](QDialog& dialog) { dialog.reject(); }});
        EXPECT_THROW(DeliverAtBoundary([]() -> bool { throw std::runtime_error("lost"); }), STerminated);
        EXPECT_EQ(script.Answered(), 1);
    }
    hv::SetTerminator(previous);
}
