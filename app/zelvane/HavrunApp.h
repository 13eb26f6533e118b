#pragma once
// The application object of Zelvane: start-up in its fixed order, the main loop inside the failure
// boundary, the application's own commands (About, Notices, Update Notices, the recent files, Exit), the
// files handed over while the program runs, the 2 s ticker that keeps the date formats in step with the
// system, and shutdown in its fixed order. It is the one place that wires the layers together.

#include "core/AccessValueFormats.h"
#include "core/AreaSet.h"
#include "doc/Interests.h"
#include "doc/Notices.h"
#include "doc/SystemZoneWatcher.h"
#include "mfcx/widgets/CmdTarget.h"
#include "mfcx/widgets/RecentFileList.h"
#include "pvc/DateTime.h"
#include "winx/Ticker.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace env
{
class CTranslatorScope;
}
namespace mfcx
{
class CAppInit;
class CCmdUI;
} // namespace mfcx
namespace winx
{
class CApplicationMutex;
}
class QPrinter;

namespace hv
{
class CDoc;
}
class CNoticesDlg;
namespace tide
{
class CMainFrameBase;
}

class CHavrunApp : public mfcx::CCmdTarget, public hv::CInterest_TimeZone
{
public:
    // The application's commands.
    static constexpr int ID_APP_ABOUT = 57664;
    static constexpr int ID_APP_EXIT = 57665;
    static constexpr int ID_NOTICES = 32981;
    static constexpr int ID_UPDATE_NOTICES = 32783;
    static constexpr int ID_FILE_NEW = 57600;
    static constexpr int ID_FILE_OPEN = 57601;
    static constexpr int ID_FILE_PRINT_SETUP = 57606;
    static constexpr int ID_FILE_MRU_FILE1 = 57616;
    static constexpr int kRecentFileCount = 6;
    // The dialog shown on the first start after an installation.
    static constexpr int IDD_FIRST_START = 4060;
    static constexpr double kTickSeconds = 2.0;
    static constexpr double kFirstStartSeconds = 5.0;

    // A phase of start-up and how long it took, for the readiness line.
    struct SPhase
    {
        QString name;
        qint64 milliseconds = 0;
    };

    CHavrunApp();
    ~CHavrunApp() override;
    CHavrunApp(const CHavrunApp&) = delete;
    CHavrunApp& operator=(const CHavrunApp&) = delete;

    // The one instance while it exists; null before and after.
    static CHavrunApp* GetInstance();

    // Start-up; false when the program must end at once (a failed check, another instance running, no
    // main window). The arguments are the program's, the program's name first.
    bool InitInstance(const QStringList& arguments);
    // The main loop inside the failure boundary; its exit code.
    int Run();
    // Shutdown; 0.
    int ExitInstance();

    // The application's own handlers first, then the global selection.
    bool OnCmdMsg(int id, mfcx::ECmdCode code, mfcx::CCmdUI* ui) override;
    // While start-up runs the path is only remembered; afterwards a ".zlvFilter" file (any case) is loaded
    // as the current document's filter and any other file is ignored. Never opens a document.
    void OpenDocumentFile(const QString& path);

    void OnAppAbout();
    // The paper and orientation of the application's printer settings, for every later print job.
    void OnFilePrintSetup();
    void OnNotices();
    void OnUpdateNotices(mfcx::CCmdUI& ui);
    void UpdateNotices();
    void ChooseNoticesFile();

    void OnTik(winx::TickerNumber<0>);
    static void OnTickerException(const env::CExceptionBase& e, winx::CTicker_Base& ticker);
    static void OnTickerWin32Exception(const env::CExceptionWin32& e, winx::CTicker_Base& ticker);

    // True when the first-start dialog was shown.
    bool RunFirstStartAfterInstall();
    void ShowFirstStartDialog();
    // Lets pending events run once; false when the loop was asked to quit.
    bool PumpMessages();

    hv::CDoc* GetDocument() const { return m_doc; }
    tide::CMainFrameBase* GetMainFrame() const { return m_frame.get(); }
    CNotices& GetNotices() { return m_notices; }
    CNoticesDlg* GetNoticesDlg() const { return m_noticesDlg; }
    mfcx::CRecentFileList& GetRecentFiles() { return m_recentFiles; }
    const QString& GetStartupFilePath() const { return m_startupFilePath; }
    bool IsStarting() const { return m_starting; }
    bool IsTickerActive() const { return m_ticker.IsActive(); }
    const hv::SValueFormats& GetValueFormats() const { return m_formats; }
    // The load mode chosen for the station data; 0 before start-up chose one.
    int GetLoadMode() const { return m_loadMode; }
    const std::vector<SPhase>& GetPhases() const { return m_phases; }
    // The readiness line: "ready" and each phase as name=milliseconds.
    QString FormatReadyLine() const;

    // The clock of the first-start check and its dialog (tests put in a fake one).
    using Clock = std::function<pvc::CDateTime()>;
    void SetClock(Clock clock) { m_clock = std::move(clock); }

protected:
    // Every start-up and shutdown step passes here with its name; the default writes it to the log.
    virtual void OnStep(const QString& step);
    // Points every failure report at the error dialog (tests record them instead).
    virtual void InstallFailureReporters();
    // The page set-up dialog on the printer; true when the user accepted it.
    virtual bool RunPrintSetupDialog(QPrinter& printer);
    // The time-zone listener base: the application itself shows no times.
    void OnChanged(void*) override {}

private:
    bool InitSteps(const QStringList& arguments);
    bool CreateFrame();
    void RegisterFolders();
    void LoadNotices();
    void LoadChartInformation();
    void LoadStationData();
    void ReleaseFormatters();
    void BeginPhase(const QString& name);
    // Runs then once the chart view has first shown a complete frame (at once without a chart view).
    void WhenChartShown(std::function<void()> then);
    void WriteReadyLine();

    // Members in the order the application keeps them.
    hv::CAreaSet m_areas;
    hv::CDoc* m_doc = nullptr;
    CNotices m_notices;
    QString m_startupFilePath;
    bool m_starting = false;
    std::unique_ptr<mfcx::CAppInit> m_appInit;
    std::unique_ptr<winx::CApplicationMutex> m_mutex;
    std::unique_ptr<env::CTranslatorScope> m_translator;
    hv::SValueFormats m_formats;
    winx::CTicker<0, CHavrunApp> m_ticker{this};
    CNoticesDlg* m_noticesDlg = nullptr;

    // What the document template and the framework keep elsewhere.
    std::unique_ptr<hv::CDoc> m_document;
    std::unique_ptr<tide::CMainFrameBase> m_frame;
    std::unique_ptr<QObject> m_dropFilter;
    mfcx::CRecentFileList m_recentFiles;
    hv::CSystemZoneWatcher m_zoneWatcher;
    QLocale m_locale;
    int m_loadMode = 0;
    bool m_listening = false;
    Clock m_clock;
    QElapsedTimer m_phaseTimer;
    std::vector<SPhase> m_phases;
};

// What the user is told once a damaged settings file was set aside (by the program, or by scripts/run
// before it): that every setting is back at its default, and where the damaged file was kept. Empty when
// none was set aside since the last call: each is told once.
QString TakeSettingsResetMessage();
// "Allow Dark Mode" of the machine-wide settings, true by default and written back.
bool ReadAllowDarkModePolicy();
// The screen's vertical logical resolution.
int GetScreenDpi();
// "SOFTWARE\company[\product]\Installation".
QString GetInstallationKeyPath(const QString& company, const QString& product);
// The machine-wide "Installed" time; false when absent or unreadable.
bool ReadInstallationDate(const QString& company, const QString& product, pvc::CDateTime& date);
// How the station data load: 1 when the areas root holds an archive, else 3 when it holds a home area's
// file, else 2 when the sample lies beside the program, else 1 (whose failure is then reported). The note
// says why.
int ChooseLoadMode(QString* note = nullptr);
