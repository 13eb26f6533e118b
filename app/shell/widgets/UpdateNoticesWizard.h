#pragma once
// The "Update Notices" wizard: the first page chooses between the download from the notices address and
// a file on disk, the second does the work while it keeps the window alive (the download's transfer runs on
// a thread of its own, the installation on the user-interface thread), says what came of it, and guards
// against closing the wizard or the main window meanwhile; Stop ends a running transfer.

#include "mfcx/widgets/XPropPage.h"
#include "mfcx/widgets/XPropSheet.h"
#include "pmx/ProgressMonitor.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class CNotices;
class CUpdateNoticesWiz;
class QLabel;
class QProgressBar;
class QRadioButton;
namespace mfcx
{
class CFileNameCtrl;
}

class CUpdateNoticesOptionsPage : public mfcx::CXPropPage
{
public:
    static constexpr int IDD = 4075;
    static constexpr int IDC_ISSUED = 1272;
    static constexpr int IDC_DOWNLOAD = 1279;
    static constexpr int IDC_FROM_FILE = 1280;
    static constexpr int IDC_FILE = 4077;

    CUpdateNoticesOptionsPage(CUpdateNoticesWiz* wizard, CNotices* notices);
    ~CUpdateNoticesOptionsPage() override;

    bool IsDownload() const { return m_choice == 0; }
    QString GetPath() const;
    // The chooser holds a path it found valid.
    bool HasValidFile() const;

    void OnActivate();
    // Reads the choice, enables the chooser for the file choice and offers Next when the choice is complete.
    void OnChoice();
    // False keeps the page: a file choice without a valid file.
    bool OnWizardNext();

    mfcx::CFileNameCtrl* GetFileCtrl() const { return m_file; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(mfcx::CDataExchange& dx) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CUpdateNoticesWiz* m_wizard;
    CNotices* m_notices;
    int m_choice = 0;
    QLabel* m_issued = nullptr;
    QRadioButton* m_download = nullptr;
    QRadioButton* m_fromFile = nullptr;
    QWidget* m_fileBox = nullptr;
    mfcx::CFileNameCtrl* m_file = nullptr;
};

class CUpdateNoticesDoItPage : public mfcx::CXPropPage, public pmx::CProgressMonitor
{
public:
    static constexpr int IDD = 4076;
    static constexpr int IDC_PROGRESS = 1270;
    static constexpr int IDC_STATUS = 1277;

    // How a failure reaches the user; the default is the application's error dialog.
    using ReportHook = std::function<void(const env::CExceptionBase& e, const env::CContextList& contexts)>;
    // The download road; the default fetches from the notices address.
    using DownloadHook = std::function<QString(CNotices& notices, pmx::CProgressMonitor& monitor)>;

    CUpdateNoticesDoItPage(CUpdateNoticesWiz* wizard, CNotices* notices);
    ~CUpdateNoticesDoItPage() override;

    void SetReportHook(ReportHook hook) { m_report = std::move(hook); }
    void SetDownloadHook(DownloadHook hook) { m_download = std::move(hook); }

    void OnActivate();
    void OnStart();
    void Run();
    void DownloadAndInstall();
    void InstallFromFile();
    void EnableClose(bool enable);
    // While busy the request is remembered and refused.
    bool OnQueryCancel() override;
    void PumpMessages();

    void ReportException(const env::CExceptionBase& e, const env::CContextList& contexts) override;
    void ShowProgress(int taskPercent, int overallPercent, const QString& caption) override;

    bool IsBusy() const { return m_busy; }
    bool IsCancelledMark() const { return m_cancelled; }
    QString GetStatus() const;
    QProgressBar* GetProgressBar() const { return m_progress; }

protected:
    bool OnInitDialog() override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CUpdateNoticesWiz* m_wizard;
    CNotices* m_notices;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    bool m_cancelled = false;
    bool m_busy = false;
    bool m_closeDisabled = false;
    // The main window while its close requests are dropped.
    QPointer<QWidget> m_guardedWindow;
    ReportHook m_report;
    DownloadHook m_download;
};

class CUpdateNoticesWiz : public mfcx::CXPropSheet
{
public:
    // The notices are not owned and must outlive the wizard.
    CUpdateNoticesWiz(CNotices* notices, QWidget* parent = nullptr);
    ~CUpdateNoticesWiz() override;

    bool IsDownload() const { return m_options->IsDownload(); }
    QString GetPath() const { return m_options->GetPath(); }
    CUpdateNoticesOptionsPage& GetOptionsPage() const { return *m_options; }
    CUpdateNoticesDoItPage& GetDoItPage() const { return *m_doIt; }

    void OnPageSetActive(int index) override;
    // Next asks the options page first; Cancel and the close button ask the working page.
    void OnCommand(int id) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::shared_ptr<CUpdateNoticesOptionsPage> m_options;
    std::shared_ptr<CUpdateNoticesDoItPage> m_doIt;
};
