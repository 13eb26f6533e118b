/*
 * Carries the program from its command line to its exit code: InitInstance runs the checks and
 * builds everything in a fixed order, Run spins the Qt loop, and ExitInstance takes it apart
 * again. The document is made before the frame that shows it and released after it. While
 * m_starting is set, a file to open is only remembered; afterwards it is loaded at once.
 * Exceptions from start-up, loop and shutdown are fatal, but damaged notices or chart information
 * are reported and the program goes on. A ticker runs beside the loop and watches for changes of
 * locale and time zone.
 */
#include "zelvane/HavrunApp.h"

#include "core/ApplicationValueFormats.h"
#include "core/DarkModeState.h"
#include "doc/Doc.h"
#include "doc/Selection.h"
#include "doc/ServerAccess.h"
#include "doc/StationIcons.h"
#include "doc/widgets/PredictorPages.h"
#include "env/Boundary.h"
#include "env/ContextScope.h"
#include "env/Translator.h"
#include "file/DirectoryMap.h"
#include "file/StandardFolder.h"
#include "mfcx/CommandIds.h"
#include "mfcx/Icon2.h"
#include "mfcx/WndPlacement.h"
#include "mfcx/widgets/AppInit.h"
#include "mfcx/widgets/DlgPositioner.h"
#include "mfcx/widgets/PrinterSettings.h"
#include "mfcx/widgets/FileDialog.h"
#include "mfcx/widgets/FileDialogCore.h"
#include "mfcx/widgets/Interaction.h"
#include "mfcx/widgets/Resources.h"
#include "mfcx/widgets/Splash.h"
#include "pmx/DisplayPalette.h"
#include "pmx/ProfileKeys.h"
#include "pmx/ProfilePrivate.h"
#include "pmx/ProfileRegistryKey.h"
#include "pmx/ProfileWriteFailure.h"
#include "registry/Registry.h"
#include "shell/DownloadNotices.h"
#include "shell/Regions.h"
#include "shell/widgets/AboutDlg.h"
#include "shell/widgets/DarkMode.h"
#include "shell/widgets/FailureReporting.h"
#include "shell/widgets/MainFrameBase.h"
#include "shell/widgets/NoticesDlg.h"
#include "shell/widgets/SelectionContext_FeaturePoint.h"
#include "shell/widgets/ShellImages.h"
#include "shell/widgets/UpdateNoticesWizard.h"
#include "shell/widgets/ViewChart.h"
#include "winx/widgets/ApplicationMutex.h"
#include "zelvane/MakeMainFrame.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMimeData>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <unistd.h>

using namespace Qt::StringLiterals;

// Steps at debug level (QT_LOGGING_RULES="zelvane.*.debug=true" shows them); notes on the choices made and
// the input ignored at info level, shown only with the "Debug" setting "Log Technical" on: a normal start
// prints nothing.
Q_LOGGING_CATEGORY(lcStartup, "zelvane.startup", QtWarningMsg)

namespace
{
// Set by the constructor and cleared by the destructor only if it still points to that object, so
// a later instance is not forgotten when an earlier one goes.
CHavrunApp* g_instance = nullptr;

// The program's display palette, alive from static initialisation to exit: without it every window would
// talk to the do-nothing stand-in, and F7 or the Palette page would change nothing.
CInterestSubject_DisplayPalette g_displayPalette({[] { return GetDarkModeState().enabled; },
                                                  [](int type, bool enable)
                                                  { mfcx::CIcon2::SetPaletteDimming(type, enable); }});

// These two names form the path of the user's settings, so changing either one makes the program
// start without anything saved before.
const QString kCompany = u"Pellmark"_s;
const QString kProduct = u"Zelvane"_s;
const QString kStartupSection = u"Startup"_s;
const QString kLastDpiEntry = u"Last DPI"_s;
const QString kInstallationSection = u"Installation"_s;
const QString kLastRunEntry = u"Last Run"_s;
constexpr int kSplashBitmap = 177;
constexpr int kBuiltInRegions = 1012;
constexpr UINT kUserDefaultLocale = 1024;
// A resolution outside this range is not a screen's: the stored one is taken as unknown.
constexpr int kMinDpi = 24;
constexpr int kMaxDpi = 2400;

// Files dropped on the main window go where files named by the shell go.
class CDropFilter : public QObject
{
public:
    explicit CDropFilter(CHavrunApp* app) : m_app(app) {}

protected:
    // The drag must be accepted when it enters, or Qt delivers no drop. Drags without URLs pass on
    // to the normal handling.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::DragEnter)
        {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            if (drag->mimeData()->hasUrls())
            {
                drag->acceptProposedAction();
                return true;
            }
        }
        else if (event->type() == QEvent::Drop)
        {
            auto* drop = static_cast<QDropEvent*>(event);
            // Several files are opened one after the other, and URLs that are not local are
            // skipped. The drop counts as handled even if none was local.
            for (const QUrl& url : drop->mimeData()->urls())
                if (url.isLocalFile())
                    m_app->OpenDocumentFile(url.toLocalFile());
            drop->acceptProposedAction();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    CHavrunApp* m_app;
};

// The end of the session reaches the program as a quit, which Qt carries out by closing the windows in no set
// order and gives up at the first that stays open: a sheet, which only hides. The main window decides
// instead, as at its close button, and ends the loop when it closes.
class CQuitFilter : public QObject
{
public:
    explicit CQuitFilter(CHavrunApp* app) : m_app(app) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A filter on the application object sees the events of all objects, so the receiver is
        // checked as well as the type.
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit)
            if (QWidget* frame = m_app->GetMainFrame(); frame && frame->isVisible())
            {
                // Closing may be refused, for instance after a question to the user. The quit is
                // swallowed either way, so a refusal leaves the program running. Without a visible
                // frame Qt's own quit goes ahead.
                frame->close();
                return true;
            }
        return QObject::eventFilter(watched, event);
    }

private:
    CHavrunApp* m_app;
};

// The argument that names a file, if any; options are noted and ignored.
QString ParseCommandLine(const QStringList& arguments)
{
    QString file;
    // Starts at 1 because the first argument is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i)
    {
        const QString& argument = arguments[i];
        // A leading slash may mean an option or an absolute path, so the file system decides: "/p"
        // is an option when no such file exists, while "/data/a.zlvFilter" is a file when it does.
        // Other names are taken without checking that they exist.
        if (argument.startsWith(u'-') || (argument.startsWith(u'/') && !QFileInfo(argument).exists()))
            qCInfo(lcStartup, "Ignoring the option %s", qUtf8Printable(argument));
        else if (file.isEmpty())
            file = argument;
        else
            qCInfo(lcStartup, "Ignoring the further file %s", qUtf8Printable(argument));
    }
    return file;
}
} // namespace

// Connects the menu commands to their handlers. The handlers capture this object, so they are
// valid only as long as it lives; the heavy work waits for InitInstance.
CHavrunApp::CHavrunApp()
    : m_recentFiles(ID_FILE_MRU_FILE1, u"Recent File List"_s, u"File%d"_s, kRecentFileCount, 30),
      m_locale(QLocale::system()), m_clock([] { return pvc::CDateTime::Now(); })
{
    g_instance = this;
    OnCommand(ID_APP_ABOUT, [this](int) { OnAppAbout(); });
    // As the window's close button: the main window may still ask, and the loop ends when it closes.
    OnCommand(ID_APP_EXIT,
              [this](int)
              {
                  if (m_frame)
                      m_frame->close();
              });
    OnCommand(ID_FILE_PRINT_SETUP, [this](int) { OnFilePrintSetup(); });
    OnUpdateCommandUI(ID_FILE_PRINT_SETUP,
                      [](mfcx::CCmdUI& ui) { ui.Enable(mfcx::CPrinterSettings::Get().HasPrinterSettings()); });
    OnCommand(ID_NOTICES, [this](int) { OnNotices(); });
    OnUpdateCommandUI(ID_NOTICES, [this](mfcx::CCmdUI& ui) { OnUpdateNotices(ui); });
    OnCommand(ID_UPDATE_NOTICES, [this](int) { UpdateNotices(); });
    // One document, made at start-up; new and open have nothing further to do.
    OnCommand(ID_FILE_NEW, [](int) {});
    OnCommand(ID_FILE_OPEN, [](int) {});
    // The position in the list is the distance from the first id: ID_FILE_MRU_FILE1 + 2 opens
    // entry 2, counted from 0.
    OnCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE1 + kRecentFileCount - 1,
                   [this](int id) { OpenDocumentFile(m_recentFiles.GetPath(id - ID_FILE_MRU_FILE1)); });
    OnUpdateCommandUI(ID_FILE_MRU_FILE1, [this](mfcx::CCmdUI& ui) { m_recentFiles.UpdateMenu(ui); });
}

// Also has to work when start-up failed halfway or ExitInstance has already run, so each step
// copes with things that are absent. The ticker and the listener go first, since both call back
// into this object.
CHavrunApp::~CHavrunApp()
{
    m_ticker.Stop();
    if (m_listening)
        GetMonitor().RemoveListener(this);
    // Withdrawn only if the global pointer still refers to this object's formats; another owner's
    // are left alone.
    if (hv::GetApplicationValueFormats() == &m_formats)
        hv::SetApplicationValueFormats(nullptr);
    if (mfcx::CDlgMonitor::GetMainWindow() == m_frame.get())
        mfcx::CDlgMonitor::SetMainWindow(nullptr);
    // The frame was built on a reference to the document and must go before it.
    m_frame.reset();
    m_document.reset();
    m_translator.reset();
    m_mutex.reset();
    m_appInit.reset();
    if (g_instance == this)
        g_instance = nullptr;
}

CHavrunApp* CHavrunApp::GetInstance()
{
    return g_instance;
}

void CHavrunApp::OnStep(const QString& step)
{
    qCDebug(lcStartup, "%s", qUtf8Printable(step));
}

void CHavrunApp::InstallFailureReporters()
{
    hv::InstallFailureReporters();
    // Shown from the main loop, not inside the paint or tick whose station asked for the server.
    hv::SetServerFailureNotice(
        [](const QString& text)
        {
            // The text is captured by value because the reference is no longer valid by the time
            // the timer fires.
            QTimer::singleShot(0, qApp, [text] { mfcx::AfxMessageBox(text, mfcx::MB_OK | mfcx::MB_ICONWARNING); });
        });
    // The same for settings that cannot be saved; the first write to fail may be inside a paint.
    pmx::SetProfileWriteNotice(
        [](const QString& text)
        {
            QTimer::singleShot(0, qApp,
                               [text] { mfcx::AfxMessageBox(text, mfcx::MB_OK | mfcx::MB_ICONWARNING); });
        });
}

// Starting a phase ends the one before: restart returns the time elapsed and begins anew. If
// "formats" begins 120 ms after "checks", then "checks" is recorded with 120. The newest phase
// stays at 0 until the next call or until WriteReadyLine closes it.
void CHavrunApp::BeginPhase(const QString& name)
{
    if (!m_phases.empty())
        m_phases.back().milliseconds = m_phaseTimer.restart();
    else
        m_phaseTimer.start();
    m_phases.push_back({name, 0});
}

QString CHavrunApp::FormatReadyLine() const
{
    // Phases of 120 and 30 ms give "ready checks=120 formats=30 total=150" and a line break.
    QString line = u"ready"_s;
    qint64 total = 0;
    for (const SPhase& phase : m_phases)
    {
        line += u" %1=%2"_s.arg(phase.name).arg(phase.milliseconds);
        total += phase.milliseconds;
    }
    return line + u" total=%1\n"_s.arg(total);
}

// Without a frame the cast yields null as well, so both cases take the timer. On that path the
// callback runs from the event loop and not inside this call.
void CHavrunApp::WhenChartShown(std::function<void()> then)
{
    // The list is filled by now: the station data load before the loop runs. A frame without the chart
    // view has no frame to wait for.
    if (auto* chart = dynamic_cast<hv::CViewChart*>(m_frame ? m_frame->GetChartView() : nullptr))
        chart->NotifyCompleteFrame(std::move(then));
    else
        QTimer::singleShot(0, std::move(then));
}

void CHavrunApp::WriteReadyLine()
{
    // Closes the last phase, even when no descriptor was given and nothing is written.
    if (!m_phases.empty())
        m_phases.back().milliseconds = m_phaseTimer.restart();
    bool ok = false;
    // A variable that is unset or not a number leaves ok false, and the line is skipped without a
    // message.
    const int fd = qEnvironmentVariableIntValue("ZELVANE_READY_FD", &ok);
    if (!ok || fd < 0)
        return;
    const QByteArray line = FormatReadyLine().toUtf8();
    // A descriptor that is not open is the caller's mistake; the program runs on without the line.
    if (::write(fd, line.constData(), std::size_t(line.size())) != line.size())
        qCWarning(lcStartup, "Could not write the readiness line to descriptor %d", fd);
}

// ---- Start-up

bool CHavrunApp::InitInstance(const QStringList& arguments)
{
    BeginPhase(u"checks"_s);
    // Before anything can fail, every report goes to the error dialog.
    InstallFailureReporters();
    OnStep(u"Single-instance guard"_s);
    // The guard and the settings are named after the application, whatever the executable's name.
    QCoreApplication::setApplicationName(kProduct);
    m_mutex = std::make_unique<winx::CApplicationMutex>();
    // Must precede the first read of a setting, which follows right below, since it decides where
    // settings are found.
    pmx::SetApplicationProfile(kCompany, kProduct);
    if (pmx::CProfilePrivateDebug().GetBool(u"Log Technical"_s, false, false))
        QLoggingCategory::setFilterRules(u"zelvane.startup.info=true"_s);

    OnStep(u"Environment checks"_s);
    m_appInit = std::make_unique<mfcx::CAppInit>();
    // The checks run from left to right and the first failure ends the start; the later ones are
    // then not tried.
    if (!m_appInit->CheckWindowsVersion() || !m_appInit->CheckInternetExplorerVersion() ||
        !m_appInit->CheckModuleVersions(nullptr, 0) || !m_appInit->CheckDisplayMode() ||
        !m_appInit->InitCommonControls() || !m_appInit->InitGdiPlus(true))
        return false;
    OnStep(u"COM layer"_s);
    if (!m_appInit->InitOle() || !m_appInit->LoadRichEditLibraries())
        return false;
    // Opened before the steps that may throw and held until ExitInstance or the destructor lets it
    // go.
    m_translator = std::make_unique<env::CTranslatorScope>();

    try
    {
        const bool result = env::ConvertExceptions(__FILE__, __LINE__, [&] { return InitSteps(arguments); });
        // InitSteps can return false from its middle with the flag still set, so it is cleared
        // here for every normal return.
        m_starting = false;
        return result;
    }
    catch (const env::CExceptionWin32& e)
    {
        // This handler and the next end without a return value, which holds only as long as the
        // fatal reports do not come back.
        hv::ReportFatalWin32Exception(e);
    }
    catch (const env::CExceptionBase& e)
    {
        hv::ReportFatalException(e);
    }
}

// Returns false to end the program without an error: another instance is running, or the document,
// frame or named file is not available. What was built by then is left to ExitInstance and the
// destructor. Exceptions pass through to InitInstance.
bool CHavrunApp::InitSteps(const QStringList& arguments)
{
    OnStep(u"Another instance"_s);
    // The running instance takes the files named here; its directory may differ from ours.
    if (const QString file = ParseCommandLine(arguments); !file.isEmpty())
        m_mutex->SetHandOverFiles({QFileInfo(file).absoluteFilePath()});
    // The files to hand over are set before this call, because this is where the other instance is
    // contacted.
    if (m_mutex->IsRunning(true))
    {
        qCInfo(lcStartup, "Another instance runs; it was asked to come to the front");
        return false;
    }
    OnStep(u"Dark mode"_s);
    tide::RegisterShellImages();
    hv::InitDarkMode(ReadAllowDarkModePolicy());
    pmx::CProfilePrivate startup(kStartupSection);

    OnStep(u"Recent files"_s);
    m_recentFiles.ReadList();

    BeginPhase(u"formats"_s);
    OnStep(u"Formatter registries"_s);
    // The registries are created first, then made known to the rest of the program, then given
    // their settings. The global pointer refers to a member, so it has to be withdrawn before this
    // object goes.
    m_formats.registries = hv::CreateFormatterDBs();
    hv::SetApplicationValueFormats(&m_formats);
    {
        const env::CContextScope scope(u"Initializing ticker error handling", u"", __FILE__, __LINE__);
        // In place well before the application's ticker starts further down.
        winx::CTicker_Base::SetExceptionHandler(&CHavrunApp::OnTickerException);
        winx::CTicker_Base::SetWin32ExceptionHandler(&CHavrunApp::OnTickerWin32Exception);
    }
    CAccess_ValueFormats(m_formats).LoadSettings();
    mfcx::CDlgPositioner::SetDefaultMode(2);

    OnStep(u"First start after installation"_s);
    // Comes before the folders and the stored resolution are read, because it may wipe the user's
    // settings and those reads should see the emptied ones.
    RunFirstStartAfterInstall();

    m_starting = true;
    OnStep(u"Folders and regions"_s);
    RegisterFolders();
    hv::SetInstalledRegionsResource(kBuiltInRegions);
    // The layers above the document reach the notices, the pages and the selection's commands here.
    hv::InstallStationPages(&m_notices);
    // The notices are still empty here. That does no harm: the query looks them up when it is
    // called, and LoadNotices fills the same object later.
    hv::SetPortNoticeQuery([this](const QString& name) { return m_notices.HasNotice(name); });
    InstallFeatureContextMaker();

    bool reset = false;
    if (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier)
        reset = mfcx::AfxMessageBox(
                    u"Do you want to reset the size and position of Zelvane windows to the default?"_s,
                    mfcx::MB_YESNO | mfcx::MB_ICONQUESTION) == mfcx::IDYES;

    OnStep(u"Splash"_s);
    // Held by a local, so an early return takes the splash down too; on the normal path it goes
    // once the options windows exist.
    std::unique_ptr<mfcx::CSplashWindows> splash =
        std::make_unique<mfcx::CSplashWindows>(kSplashBitmap, -1, -1, 2, arguments, false, true);

    OnStep(u"Notices"_s);
    LoadNotices();

    BeginPhase(u"frame"_s);
    OnStep(u"Document, frame and view"_s);
    if (!CreateFrame())
        return false;
    const QString file = ParseCommandLine(arguments);
    if (!file.isEmpty())
    {
        // With m_starting set this only stores the path, which the check below then finds.
        OpenDocumentFile(file);
        if (m_startupFilePath.isEmpty())
            return false;
    }

    OnStep(u"Screen resolution"_s);
    const int dpi = GetScreenDpi();
    int lastDpi = startup.GetInt(kLastDpiEntry, 0, true);
    // Zero means nothing is stored and is let through; a stored 5000 is treated the same way, as
    // unknown.
    if (lastDpi != 0 && (lastDpi < kMinDpi || lastDpi > kMaxDpi))
    {
        qCInfo(lcStartup, "Ignoring the stored resolution %d", lastDpi);
        lastDpi = 0;
    }
    // An unknown resolution is 0 and differs from the real one, so a first start resets the
    // placement, as does a change from 96 to 144. The flag must be set before RestorePlacement
    // reads it.
    m_frame->SetResetFlag(reset || lastDpi != dpi);
    const unsigned show = m_frame->RestorePlacement();
    startup.SetInt(kLastDpiEntry, dpi);

    OnStep(u"Show the main window"_s);
    if (show == mfcx::SW_SHOWMAXIMIZED)
        m_frame->showMaximized();
    else
        m_frame->showNormal();
    // The handler is ready before the guard is taken, since from then on other instances may hand
    // files over.
    m_mutex->SetFileHandler([this](const QString& path) { OpenDocumentFile(path); });
    // A second check is needed because another instance may have started since IsRunning was
    // asked; the one that gets the lock stays.
    if (!m_mutex->Lock(m_frame.get(), true))
    {
        qCInfo(lcStartup, "Another instance took the guard first; it was asked to come to the front");
        return false;
    }
    m_frame->setAcceptDrops(true);
    m_dropFilter = std::make_unique<CDropFilter>(this);
    // The frame must accept drops for the filter to see any drag events. The filter is owned by
    // this object and not by the frame.
    m_frame->installEventFilter(m_dropFilter.get());
    m_ticker.StartSeconds(kTickSeconds);
    GetMonitor().AddListener(this);
    // Remembers that RemoveListener is due, so that ExitInstance and the destructor do not both
    // call it.
    m_listening = true;

    BeginPhase(u"chart"_s);
    OnStep(u"Chart information"_s);
    LoadChartInformation();
    OnStep(u"Options windows"_s);
    m_frame->CreateOptionsWindows();

    splash.reset();
    // Lets the window paint itself without the splash before the station load occupies the thread.
    PumpMessages();

    BeginPhase(u"stations"_s);
    OnStep(u"Station data"_s);
    LoadStationData();

    // Until the chart shows the sea, the land and the stations' symbols.
    BeginPhase(u"draw"_s);
    m_starting = false;
    return true;
}

// On failure the parts already made stay in their members and are released by the normal shutdown.
// m_doc is a plain pointer to the document that m_document owns.
bool CHavrunApp::CreateFrame()
{
    m_document = std::make_unique<hv::CDoc>();
    m_doc = m_document.get();
    if (!m_document->OnNewDocument())
        return false;
    m_frame = MakeMainFrame(*m_document, &m_notices);
    if (!m_frame)
        return false;
    // Lets commands the frame does not handle itself reach this object.
    m_frame->SetApplicationTarget(this);
    // The window that dialogs are placed beside and that views post their commands to.
    mfcx::CDlgMonitor::SetMainWindow(m_frame.get());
    return true;
}

void CHavrunApp::RegisterFolders()
{
    const QString documents = file::GetStandardFolder(5).AsString();
    const QString applicationData = file::GetStandardFolder(6).AsString();
    pmx::CProfilePrivate portStorage(u"Port Storage"_s);
    const QString location = portStorage.GetString(u"File Location"_s, applicationData + u"*.*"_s, false);
    const QString portFolder = QFileInfo(location).path() + u'/';
    const QString importFolder = file::GetStandardFolder(10).AsString();

    file::CDirectoryMap& map = file::GetDirectoryMap();
    // The first argument is the number under which a folder is looked up again, as with
    // GetFolderFor(2) below, so it has to stay the same for each purpose.
    map.RegisterFile(0, u"Filters"_s, u"Filters"_s, documents + u"Filter1.zlvFilter"_s, 1);
    map.Register(2, {}, u"Ports and Regions"_s, u"PortsAndRegions"_s, {}, portFolder, 1);
    map.Register(3, {}, u"Export Data"_s, u"ExportData"_s, {}, documents, 1);
    map.Register(4, {}, u"Import Data"_s, u"ImportData"_s, {}, importFolder, 1);
    map.RegisterFile(5, u"Analyse Data"_s, u"AnalyseData"_s, documents + u"Analysis.txt"_s, 1);
    map.RegisterFile(6, u"Notices"_s, u"Notices"_s, documents, 1);
    // The folder is made only while the ports are kept in the default place; a folder chosen by
    // the user is not created here. Failure is noted and start-up continues.
    if (map.GetFolderFor(2).compare(applicationData, Qt::CaseInsensitive) == 0 &&
        !QDir().mkpath(applicationData))
        qCInfo(lcStartup, "Could not make the folder %s", qUtf8Printable(applicationData));
}

void CHavrunApp::LoadNotices()
{
    const QString path = GetNoticesFilePath();
    // Having no notices file is a normal state and is not reported.
    if (!QFileInfo::exists(path))
        return;
    // A damaged file must not stop the program: it runs with empty notices.
    try
    {
        // Caught here because the same exception would end the program if it reached InitInstance.
        env::ConvertExceptions(__FILE__, __LINE__, [&] { m_notices.Load(path); });
    }
    catch (const env::CExceptionBase& e)
    {
        env::SProblem problem = env::MakeProblem(e);
        problem.iconId = int(hv::IDI_NOTICES_FAILURE);
        env::Report(problem);
    }
}

void CHavrunApp::LoadChartInformation()
{
    try
    {
        env::ConvertExceptions(__FILE__, __LINE__, [&] { m_doc->LoadChartInformation(true); });
    }
    catch (const env::CExceptionBase& e)
    {
        // Reported, not fatal: the program opens without the chart.
        env::SProblem problem = env::MakeProblem(e);
        problem.iconId = int(hv::IDI_AREA_DATA_FAILURE);
        problem.helpId = int(hv::IDS_HELP_AREA_DATA_FAILURE);
        env::Report(problem);
    }
}

namespace
{
// Takes the first home area that has a file and leaves its path and version in the arguments.
// Without any home areas the answer is false.
bool FindHomeAreaFile(const file::CFolderName& root, QString& path, std::uint32_t& version)
{
    for (hv::CAreaSet::CIterator it(hv::CAreaSet::HomeAreas()); it.Next();)
        if (hv::CDoc::FindAreaFile(root, it.GetArea().GetNumber(), path, version))
            return true;
    return false;
}
} // namespace

// Tries the sources in order of preference: the archive, a home area's own file, the sample beside
// the program. If none is found the mode stays at the archive, and the note says that there are no
// data. The note may be null.
int ChooseLoadMode(QString* note)
{
    const file::CFolderName root = hv::CDoc::GetAreasRoot();
    QString path;
    std::uint32_t version = 0;
    int mode = hv::CDoc::kModeArchive;
    QString why;
    if (hv::CDoc::FindAreaArchiveFile(root, path, version))
        why = u"the archive %1"_s.arg(path);
    else if (FindHomeAreaFile(root, path, version))
    {
        mode = hv::CDoc::kModeAreaFiles;
        why = u"the home area's file %1"_s.arg(path);
    }
    else if (hv::CDoc::FindAreaFile(file::GetStandardFolder(4), hv::CDoc::kSampleArea, path, version))
    {
        mode = hv::CDoc::kModeSampleArea;
        why = u"the sample %1"_s.arg(path);
    }
    else
        why = u"no area data under %1 nor beside the program"_s.arg(root.AsString());
    if (note)
        *note = why;
    return mode;
}

// Unlike the notices and the chart information, the load is not guarded here, so its exceptions
// travel up to InitInstance and are fatal.
void CHavrunApp::LoadStationData()
{
    QString note;
    m_loadMode = ChooseLoadMode(&note);
    qCInfo(lcStartup, "Station data in mode %d: %s", m_loadMode, qUtf8Printable(note));
    m_doc->LoadAreaData(m_loadMode, m_areas, true);
}

// Decides whether the program was installed after it last ran. With an installation on day 100 and
// a last run on day 90 the settings are cleared; with a last run on day 101 they are kept. The
// result tells whether the dialog was shown.
bool CHavrunApp::RunFirstStartAfterInstall()
{
    pvc::CDateTime installed;
    const pvc::CDateTime now = m_clock();
    // An installation date in the future does not count. Otherwise the last run written below
    // would still be earlier than it, and the settings would be cleared at each start until that
    // date had passed.
    const bool counts =
        ReadInstallationDate(pmx::GetProfileCompanyName(), pmx::GetProfileProductName(), installed) &&
        now > installed;
    bool shown = false;
    {
        pmx::CProfilePrivate record(kInstallationSection);
        if (counts)
        {
            pvc::CDateTime lastRun;
            record.SetEntry(kLastRunEntry);
            record >> lastRun;
            if (installed > lastRun)
            {
                ShowFirstStartDialog();
                shown = true;
            }
        }
    }
    // The wipe above took the section with it; the time of this run goes into a new one.
    pmx::CProfilePrivate record(kInstallationSection);
    record.SetEntry(kLastRunEntry);
    // The clock is read again, since the dialog may have held up the start for some seconds.
    record << m_clock();
    return shown;
}

// Clears the user's settings behind a notice that stays up for a minimum time. The dialog is not
// run modally; this method pumps the events itself.
void CHavrunApp::ShowFirstStartDialog()
{
    const pvc::CDateTime start = m_clock();
    QDialog dialog;
    dialog.setObjectName(u"FirstStartDialog"_s);
    dialog.setWindowTitle(u"Zelvane"_s);
    auto* icon = new QLabel(&dialog);
    icon->setPixmap(mfcx::CResourceRegistry::Instance().LoadIcon(100).pixmap(32, 32));
    auto* texts = new QVBoxLayout;
    for (const QString& text : {u"Running for the first time since installation"_s,
                                u"One moment while system settings are configured."_s, u"Working hard..."_s})
        texts->addWidget(new QLabel(text, &dialog));
    auto* layout = new QHBoxLayout(&dialog);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addLayout(texts);
    mfcx::CDlgPositioner(1).PositionWindow(&dialog, nullptr, true);
    // Gives the dialog a chance to paint before the deletion blocks the thread.
    PumpMessages();

    const QString key = u"Software\\"_s + pmx::GetProfileCompanyName() + u'\\' + pmx::GetProfileProductName();
    // Deletes the whole key of this product with everything below it. A key that does not exist
    // counts as cleared, and any other failure is only noted.
    const DWORD result = reg::RegDeleteTree(reg::HKEY_CURRENT_USER, key);
    if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND)
        qCInfo(lcStartup, "Could not clear the user's settings (%u)", unsigned(result));

    // Dates are counted in days, so the seconds are divided by 86400: 3 seconds would be about
    // 0.0000347. The time is measured from the start of the method, so the deletion counts towards
    // it, and a replaced clock must advance or the loop does not end.
    const double wait = kFirstStartSeconds / 86400.0;
    while (m_clock().GetValue() - start.GetValue() < wait)
        if (!PumpMessages())
            break;
}

bool CHavrunApp::PumpMessages()
{
    // Posted events are delivered first, then whatever the window system has waiting.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // The short sleep keeps a caller that waits in a loop from using a whole processor.
    QThread::msleep(1);
    return true;
}

// ---- Main loop

namespace
{
// Over the window as start-up left it, not inside one of its steps: a settings file found damaged, by this
// start or by scripts/run before it.
void TellOfSettingsReset()
{
    if (const QString text = TakeSettingsResetMessage(); !text.isEmpty())
        mfcx::AfxMessageBox(text, mfcx::MB_OK | mfcx::MB_ICONWARNING);
}
} // namespace

int CHavrunApp::Run()
{
    try
    {
        return env::ConvertExceptions(__FILE__, __LINE__,
                                      [this]
                                      {
                                          // Asked for before the loop starts; the line is written
                                          // from within it, once the chart has drawn or the
                                          // fallback timer fires.
                                          WhenChartShown([this] { WriteReadyLine(); });
                                          QTimer::singleShot(0, qApp, &TellOfSettingsReset);
                                          // Needed only while the loop runs, so it lives on this
                                          // stack frame and is removed as soon as exec returns.
                                          CQuitFilter quit(this);
                                          qApp->installEventFilter(&quit);
                                          const int result = QApplication::exec();
                                          qApp->removeEventFilter(&quit);
                                          return result;
                                      });
    }
    catch (const env::CExceptionWin32& e)
    {
        hv::ReportFatalWin32Exception(e);
    }
    catch (const env::CExceptionBase& e)
    {
        hv::ReportFatalException(e);
    }
}

// The application's own handlers come first, and what they leave goes to the selected station's
// commands. False means that neither took the command.
bool CHavrunApp::OnCmdMsg(int id, mfcx::ECmdCode code, mfcx::CCmdUI* ui)
{
    if (DispatchOwn(id, code, ui))
        return true;
    return CSelection::GetGlobal().OnCmdMsg(id, code, ui);
}

// The common entry for files from the command line, a drop, the recent files and another instance.
// The extension is compared without regard to case, so "A.ZLVFILTER" is accepted; other files are
// noted and ignored.
void CHavrunApp::OpenDocumentFile(const QString& path)
{
    if (m_starting)
    {
        m_startupFilePath = path;
        return;
    }
    if (!path.endsWith(u".zlvFilter"_s, Qt::CaseInsensitive))
    {
        qCInfo(lcStartup, "Ignoring the file %s", qUtf8Printable(path));
        return;
    }
    // LoadFilter is static, so the pointer serves only to ensure that a document exists.
    if (m_doc)
        hv::CDoc::LoadFilter(path);
}

void CHavrunApp::OnAppAbout()
{
    hv::CAboutDlg dialog(nullptr);
    dialog.DoModal();
}

void CHavrunApp::OnFilePrintSetup()
{
    mfcx::CPrinterSettings& settings = mfcx::CPrinterSettings::Get();
    const std::unique_ptr<QPrinter> printer = settings.CreatePrinter();
    if (!printer || !RunPrintSetupDialog(*printer))
        return;
    // The orientation is the one choice carried from the dialog into the settings; a cancelled
    // dialog or a missing printer changes nothing.
    settings.SetOrientation(printer->pageLayout().orientation());
}

bool CHavrunApp::RunPrintSetupDialog(QPrinter& printer)
{
    QPageSetupDialog dialog(&printer, m_frame.get());
    return dialog.exec() == QDialog::Accepted;
}

void CHavrunApp::OnNotices()
{
    // Made on first use and then kept, so a second command brings back the same window. The frame
    // is its parent, which is why shutdown just forgets the pointer.
    if (!m_noticesDlg)
        m_noticesDlg = new CNoticesDlg(&m_notices, m_frame.get(), [this] { UpdateNotices(); });
    mfcx::CDlgPositioner(1).PositionWindow(m_noticesDlg, nullptr, true);
}

void CHavrunApp::OnUpdateNotices(mfcx::CCmdUI& ui)
{
    // A closed dialog still exists, so it must also be visible for the menu item to be checked.
    ui.SetCheck(m_noticesDlg && m_noticesDlg->isVisible() ? 1 : 0);
}

void CHavrunApp::UpdateNotices()
{
    // With an address configured the wizard fetches the notices; otherwise the user picks a file.
    if (!GetNoticesUrl().isEmpty())
    {
        CUpdateNoticesWiz wizard(&m_notices, m_frame.get());
        wizard.DoModal();
    }
    else
        ChooseNoticesFile();
}

void CHavrunApp::ChooseNoticesFile()
{
    mfcx::CFileOpenDialog dialog(u"Update"_s, u"Update Notices"_s, u"Notices.xml"_s, mfcx::OFN_FILEMUSTEXIST,
                                 u"XML Files (*.xml)|*.xml|All Files (*.*)|*.*||"_s, 6, m_frame.get());
    if (dialog.DoModal() != mfcx::IDOK)
        return;
    const QString result = InstallNoticesFile(m_notices, dialog.GetSelectedPaths());
    mfcx::AfxMessageBox(result, mfcx::MB_ICONINFORMATION);
}

// Gathers the changes of one tick so that several at once lead to a single refresh. The registries
// are tested for null because ReleaseFormatters empties them.
void CHavrunApp::OnTik(winx::TickerNumber<0>)
{
    bool changed = false;
    if (m_formats.registries.dateTimes && m_formats.registries.dateTimes->IsLocaleChanged())
    {
        m_formats.registries.dateTimes->SetLocale(kUserDefaultLocale);
        changed = true;
    }
    // The desktop announces no change of zone or locale: both are compared with what was seen last.
    if (m_zoneWatcher.Poll())
        changed = true;
    if (QLocale::system() != m_locale)
    {
        m_locale = QLocale::system();
        changed = true;
    }
    if (m_formats.registries.dateTimeSpans && m_formats.registries.dateTimeSpans->IsLocaleChanged())
    {
        m_formats.registries.dateTimeSpans->SetLocale(kUserDefaultLocale);
        changed = true;
    }
    // The mode set is the one already in force: the call is made for its effect on what depends on
    // zone and locale.
    if (changed)
        hv::SetTimeZoneMode(hv::GetTimeZoneMode(), nullptr);
}

void CHavrunApp::OnTickerException(const env::CExceptionBase& e, winx::CTicker_Base& ticker)
{
    // Stopped before reporting: a report that shows a dialog keeps the loop running, and a live
    // ticker could fail again inside it.
    ticker.Stop();
    hv::ReportException(e);
}

void CHavrunApp::OnTickerWin32Exception(const env::CExceptionWin32& e, winx::CTicker_Base& ticker)
{
    ticker.Stop();
    hv::ReportFatalWin32Exception(e);
}

// ---- Shutdown

void CHavrunApp::ReleaseFormatters()
{
    hv::SFormatterDBs& r = m_formats.registries;
    r.heights.reset();
    r.heightDifferences.reset();
    r.meanSeaLevelHeights.reset();
    r.constituentAmplitudes.reset();
    r.depths.reset();
    r.distances.reset();
    r.portLatLons.reset();
    r.streamLatLons.reset();
    r.toolbarLatLons.reset();
    r.celestialAltitudes.reset();
    r.celestialAzimuths.reset();
    r.streamBearings.reset();
    r.streamSpeeds.reset();
    r.streamVelocities.reset();
    // Released at this point in the sequence, while the date, time span and unitless registries
    // still exist.
    m_formats.publisher.reset();
    r.dateTimes.reset();
    r.dateTimeSpans.reset();
    r.heightsNoUnits.reset();
    r.streamBearingsNoUnits.reset();
    r.streamSpeedsNoUnits.reset();
}

// Undoes the start in an order that keeps each part alive for as long as others use it. Parts that
// were never made are skipped, so it can follow a failed start.
int CHavrunApp::ExitInstance()
{
    try
    {
        env::ConvertExceptions(__FILE__, __LINE__,
                               [this]
                               {
                                   // The main window and its document went with the end of the loop.
                                   OnStep(u"Main window and document"_s);
                                   // The dialog is a child of the frame and is destroyed with it
                                   // just below, so the pointer is dropped first.
                                   m_noticesDlg = nullptr;
                                   if (mfcx::CDlgMonitor::GetMainWindow() == m_frame.get())
                                       mfcx::CDlgMonitor::SetMainWindow(nullptr);
                                   m_frame.reset();
                                   m_doc = nullptr;
                                   m_document.reset();
                                   OnStep(u"Application ticker"_s);
                                   // Must stop before the formatters are released, because each
                                   // tick uses them.
                                   m_ticker.Stop();
                                   OnStep(u"Time-zone listener"_s);
                                   if (m_listening)
                                       GetMonitor().RemoveListener(this);
                                   m_listening = false;
                                   OnStep(u"Formatter registries"_s);
                                   // Withdrawn before the registries are emptied, so nobody can
                                   // reach them through the global pointer meanwhile.
                                   hv::SetApplicationValueFormats(nullptr);
                                   ReleaseFormatters();
                                   OnStep(u"Translator"_s);
                                   m_translator.reset();
                                   OnStep(u"Environment checker"_s);
                                   if (m_appInit)
                                       m_appInit->Shutdown();
                                   m_appInit.reset();
                                   OnStep(u"Single-instance guard"_s);
                                   // Released last, so a new instance finds the guard free only
                                   // after this one has finished its cleaning up.
                                   m_mutex.reset();
                               });
    }
    catch (const env::CExceptionWin32& e)
    {
        hv::ReportFatalWin32Exception(e);
    }
    catch (const env::CExceptionBase& e)
    {
        hv::ReportFatalException(e);
    }
    return 0;
}

// ---- Start-up helpers

QString TakeSettingsResetMessage()
{
    // An empty list means that no damaged file was set aside; the empty text returned then tells
    // the caller to show nothing.
    const QStringList asides = reg::TakeSetAsideUserHives();
    if (asides.isEmpty())
        return {};
    QString text = u"Your settings file %1 was damaged and could not be read, so a new one was begun: every "
                   u"setting is back at its default."_s.arg(reg::HiveFile(reg::HKEY_CURRENT_USER));
    // A single file is named within the sentence; several are listed one to a line.
    if (asides.size() == 1)
        return text + u"\n\nThe damaged file was kept as %1."_s.arg(asides.first());
    return text + u"\n\nThe damaged files were kept as:\n"_s + asides.join(u'\n');
}

bool ReadAllowDarkModePolicy()
{
    pmx::CProfileLocalMachine settings(u"Settings"_s);
    // Read from the machine-wide settings, so it applies to every user; dark mode is allowed when
    // the entry is missing.
    return settings.GetBool(u"Allow Dark Mode"_s, true, true);
}

int GetScreenDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Rounded to a whole number so that it can be stored and compared exactly at the next start.
    // Without a screen 96 is assumed.
    return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
}

QString GetInstallationKeyPath(const QString& company, const QString& product)
{
    // Company "A" and product "B" give SOFTWARE\A\B\Installation; without a product it is
    // SOFTWARE\A\Installation.
    QString path = u"SOFTWARE\\"_s + company;
    if (!product.isEmpty())
        path += u'\\' + product;
    return path + u"\\Installation"_s;
}

bool ReadInstallationDate(const QString& company, const QString& product, pvc::CDateTime& date)
{
    pmx::CProfileRegistryKey key(reg::HKEY_LOCAL_MACHINE, GetInstallationKeyPath(company, product));
    key.SetEntry(u"Installed"_s);
    // Stays uninitialised when the entry cannot be read, which is what the result reports. The
    // caller's date is overwritten in both cases.
    pvc::CDateTime read;
    key >> read;
    date = read;
    return !read.IsUninitialised();
}
