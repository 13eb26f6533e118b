/*
 * Drives a two-step notices update whose work runs inside the event loop. The sheet routes Next,
 * Cancel and close requests to its pages before its own handling, and the working page reads the
 * choice and the path back through the sheet. Activating that page posts a message to itself, and
 * its arrival starts Run, which sets the busy and cancelled flags, calls the download or the file
 * install and turns exceptions into status text. Progress calls pump events, so Stop and close
 * requests re-enter the wizard while Run is on the stack; m_busy is what refuses them then.
 */
#include "shell/widgets/UpdateNoticesWizard.h"

#include "doc/Notices.h"
#include "env/Exception.h"
#include "file/DirectoryMap.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/FileNameCtrl.h"
#include "mfcx/widgets/Interaction.h"
#include "mfcx/widgets/Message.h"
#include "mfcx/widgets/WindowFacts.h"
#include "shell/DownloadNotices.h"
#include "shell/widgets/FailureReporting.h"
#include "winx/MessageEvent.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <exception>

using namespace Qt::StringLiterals;

namespace
{
// The file location of notices files in the directory map.
constexpr int kNoticesKind = 6;
constexpr UINT kChooserStatus = mfcx::WM_APP + 201;
constexpr UINT kChooserChanged = mfcx::WM_APP + 100;
constexpr UINT kStartMessage = mfcx::WM_APP;
constexpr UINT kErrorIcon = 415;
constexpr UINT kErrorHelp = 4695;
} // namespace

CUpdateNoticesOptionsPage::CUpdateNoticesOptionsPage(CUpdateNoticesWiz* wizard, CNotices* notices)
    : mfcx::CXPropPage({}, u"Update Notices"_s), m_wizard(wizard), m_notices(notices)
{
    auto* layout = new QVBoxLayout(this);
    m_issued = new QLabel(u"Current notices issued on dd/mm/yyyy"_s, this);
    mfcx::SetDlgCtrlID(m_issued, IDC_ISSUED);
    layout->addWidget(m_issued);
    m_download = new QRadioButton(u"Download and update from the internet"_s, this);
    mfcx::SetDlgCtrlID(m_download, IDC_DOWNLOAD);
    // Checked before the toggled signals are connected, so OnChoice does not run while m_file is
    // still null.
    m_download->setChecked(true);
    layout->addWidget(m_download);
    m_fromFile = new QRadioButton(u"Apply update from file"_s, this);
    mfcx::SetDlgCtrlID(m_fromFile, IDC_FROM_FILE);
    layout->addWidget(m_fromFile);
    layout->addWidget(new QLabel(u"Enter the path of the notices file to install"_s, this));
    // The chooser puts its border and button around its own rectangle: it gets a box of a fixed size.
    m_fileBox = new QWidget(this);
    m_fileBox->setFixedSize(400, 24);
    m_file = new mfcx::CFileNameCtrl(mfcx::CFileNameCtrl::kOpen, true, mfcx::PathDetailsProvider(), QString(),
                                     u"Choose a notices file"_s,
                                     u"Notices File (*.xml)|*.xml|All Files (*.*)|*.*||"_s, kNoticesKind,
                                     kChooserStatus, kChooserChanged, false, m_fileBox);
    mfcx::SetDlgCtrlID(m_file, IDC_FILE);
    m_file->setGeometry(0, 0, 400, 24);
    // Its messages go to its parent.
    m_fileBox->installEventFilter(this);
    layout->addWidget(m_fileBox);
    layout->addStretch(1);
    // Changing the choice toggles both buttons, so OnChoice runs twice; it recomputes its state
    // from the buttons and the chooser, so the repeat changes nothing.
    connect(m_download, &QRadioButton::toggled, this, [this] { OnChoice(); });
    connect(m_fromFile, &QRadioButton::toggled, this, [this] { OnChoice(); });
}

CUpdateNoticesOptionsPage::~CUpdateNoticesOptionsPage() = default;

bool CUpdateNoticesOptionsPage::OnInitDialog()
{
    if (m_file->GetPath().isEmpty())
        m_file->SetTextFromCode(file::GetDirectoryMap().GetFile(kNoticesKind));
    return mfcx::CXPropPage::OnInitDialog();
}

QString CUpdateNoticesOptionsPage::GetPath() const
{
    return m_file->GetPath();
}

bool CUpdateNoticesOptionsPage::HasValidFile() const
{
    return m_file->IsValid() && !m_file->GetPath().isEmpty();
}

void CUpdateNoticesOptionsPage::OnActivate()
{
    // Read anew on each activation, so going Back after an update shows the date the notices have
    // now.
    m_issued->setText(u"Current notices issued on "_s + FormatNoticesDate(m_notices->GetIssueDate()));
    OnChoice();
}

// The file choice with a missing file gives m_choice 1, complete false and flags 0, so Next is
// off; the download choice gives 0 and is complete whatever the path holds.
void CUpdateNoticesOptionsPage::OnChoice()
{
    m_choice = m_fromFile->isChecked() ? 1 : 0;
    m_file->setEnabled(m_choice == 1);
    const bool complete = IsDownload() || HasValidFile();
    // The chooser can report at a time when the working page is shown; the buttons must then stay
    // as that page set them.
    if (m_wizard->GetActivePage() == this)
        m_wizard->SetWizardButtonsEx(complete ? mfcx::PSWIZB_NEXT : 0, false);
}

bool CUpdateNoticesOptionsPage::OnWizardNext()
{
    if (IsDownload())
        return true;
    // Checked again because a Next command can arrive without the button, whose state is only as
    // fresh as the last OnChoice call.
    if (!HasValidFile())
    {
        mfcx::AfxMessageBox(u"File not found"_s, mfcx::MB_OK);
        return false;
    }
    file::GetDirectoryMap().SetFolderOfFile(kNoticesKind, GetPath());
    return true;
}

void CUpdateNoticesOptionsPage::DoDataExchange(mfcx::CDataExchange& dx)
{
    // Attaches the chooser on the first exchange and starts its checks.
    mfcx::DDX_FileNameControl(dx, IDC_FILE, *m_file);
}

bool CUpdateNoticesOptionsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_fileBox && event->type() == winx::CMessageEvent::EventType())
    {
        auto* message = static_cast<winx::CMessageEvent*>(event);
        // A status of 0 or 1 may change whether the chosen file is valid, so Next is worked out
        // again; other status values go on to the base.
        if (message->m_message == kChooserStatus && (message->m_wParam == 0 || message->m_wParam == 1))
        {
            OnChoice();
            return true;
        }
        if (message->m_message == kChooserChanged)
        {
            message->m_result = 0;
            return true;
        }
    }
    return mfcx::CXPropPage::eventFilter(watched, event);
}

CUpdateNoticesDoItPage::CUpdateNoticesDoItPage(CUpdateNoticesWiz* wizard, CNotices* notices)
    : mfcx::CXPropPage({}, u"Update Notices"_s), m_wizard(wizard), m_notices(notices)
{
    auto* layout = new QVBoxLayout(this);
    m_progress = new QProgressBar(this);
    mfcx::SetDlgCtrlID(m_progress, IDC_PROGRESS);
    layout->addWidget(m_progress);
    m_status = new QLabel(u"status"_s, this);
    mfcx::SetDlgCtrlID(m_status, IDC_STATUS);
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    layout->addStretch(1);
    m_report = [](const env::CExceptionBase& e, const env::CContextList& contexts)
    {
        hv::CTidesSupportAction action;
        hv::ShowExceptionDialog(e, contexts, kErrorIcon, &action, kErrorHelp, false);
    };
    m_download = [](CNotices& notices, pmx::CProgressMonitor& monitor)
    { return DownloadNotices(notices, monitor); };
}

CUpdateNoticesDoItPage::~CUpdateNoticesDoItPage()
{
    EnableClose(true);
}

bool CUpdateNoticesDoItPage::OnInitDialog()
{
    return mfcx::CXPropPage::OnInitDialog();
}

QString CUpdateNoticesDoItPage::GetStatus() const
{
    return m_status->text();
}

// Finish stays disabled until Run ends. Posting instead of calling lets the page switch return
// first; a direct call would run the whole update inside OnPageSetActive.
void CUpdateNoticesDoItPage::OnActivate()
{
    m_wizard->SetWizardButtonsEx(mfcx::PSWIZB_DISABLEDFINISH, false);
    // The work starts once the page shows.
    winx::PostMessage(this, kStartMessage);
}

bool CUpdateNoticesDoItPage::event(QEvent* event)
{
    if (event->type() == winx::CMessageEvent::EventType() &&
        static_cast<winx::CMessageEvent*>(event)->m_message == kStartMessage)
    {
        OnStart();
        return true;
    }
    return mfcx::CXPropPage::event(event);
}

void CUpdateNoticesDoItPage::OnStart()
{
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    Run();
}

void CUpdateNoticesDoItPage::Run()
{
    EnableClose(false);
    // Cleared for each run, or a Stop from an earlier run would make a later failure read as
    // cancelled.
    m_cancelled = false;
    m_busy = true;
    try
    {
        // Two levels give the outer handler a single type: a standard exception is wrapped here,
        // and what a handler throws goes past its sibling handlers to the outer catch. The first
        // handler passes the program's own exceptions on unwrapped.
        try
        {
            if (m_wizard->IsDownload())
                DownloadAndInstall();
            else
                InstallFromFile();
        }
        catch (const env::CExceptionBase&)
        {
            throw;
        }
        catch (const std::exception& e)
        {
            throw env::CExceptionSTL(e, QStringLiteral(__FILE__), __LINE__);
        }
    }
    catch (const env::CExceptionBase& e)
    {
        m_progress->hide();
        const env::CContextList contexts = env::GetThreadContexts().TakeAll();
        if (m_cancelled)
            m_status->setText(u"Download cancelled"_s);
        else
        {
            m_status->setText(e.GetDescription());
            if (m_report)
                m_report(e, contexts);
        }
    }
    m_wizard->SetWizardButtonsEx(mfcx::PSWIZB_BACK | mfcx::PSWIZB_FINISH, true);
    m_busy = false;
    EnableClose(true);
}

void CUpdateNoticesDoItPage::DownloadAndInstall()
{
    m_progress->show();
    m_status->setText(u"Downloading..."_s);
    Reset();
    const QString result = m_download(*m_notices, *this);
    m_status->setText(result);
    m_progress->hide();
}

void CUpdateNoticesDoItPage::InstallFromFile()
{
    m_progress->hide();
    m_status->setText(u"Loading notices..."_s);
    // Lets the label paint before the install, which holds this thread until it returns.
    PumpMessages();
    m_status->setText(InstallNoticesFile(*m_notices, m_wizard->GetPath()));
}

// Called in pairs around the work. A call that changes nothing returns at once, so the filter is
// installed once and removed once, and the destructor's call does nothing after a finished run.
void CUpdateNoticesDoItPage::EnableClose(bool enable)
{
    const bool disable = !enable;
    if (disable == m_closeDisabled)
        return;
    m_closeDisabled = disable;
    // The main window is kept open too: a close request while the work runs is dropped.
    if (disable)
    {
        // Without a parent there is no window to guard. The QPointer turns null if the window dies
        // meanwhile, and the removal below is then skipped.
        m_guardedWindow = m_wizard->parentWidget() ? m_wizard->parentWidget()->window() : nullptr;
        if (m_guardedWindow)
            m_guardedWindow->installEventFilter(this);
    }
    else if (m_guardedWindow)
    {
        m_guardedWindow->removeEventFilter(this);
        m_guardedWindow = nullptr;
    }
    if (auto* cancel = qobject_cast<QPushButton*>(mfcx::GetDlgItem(m_wizard, mfcx::IDCANCEL)))
    {
        cancel->setText(disable ? u"Stop"_s : u"Cancel"_s);
        if (!m_wizard->IsDownload())
            cancel->hide();
    }
}

bool CUpdateNoticesDoItPage::eventFilter(QObject* watched, QEvent* event)
{
    if (m_closeDisabled && event->type() == QEvent::Close && watched == m_guardedWindow)
    {
        // Both steps are needed: returning true keeps the event from the window's own handler, and
        // ignore() clears the accepted flag that would let the window close.
        event->ignore();
        return true;
    }
    return mfcx::CXPropPage::eventFilter(watched, event);
}

// Answers whether the wizard may close. The mark matters only if the work then throws: a run that
// still completes shows its result text.
bool CUpdateNoticesDoItPage::OnQueryCancel()
{
    if (!m_busy)
        return true;
    // The monitor's cancel ends a running transfer at once; a failure from now on reads "Download cancelled".
    m_cancelled = true;
    RequestCancel();
    return false;
}

void CUpdateNoticesDoItPage::PumpMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void CUpdateNoticesDoItPage::ReportException(const env::CExceptionBase& e, const env::CContextList&)
{
    m_status->setText(e.GetDescription());
}

void CUpdateNoticesDoItPage::ShowProgress(int taskPercent, int, const QString&)
{
    m_progress->setValue(taskPercent);
    PumpMessages();
}

CUpdateNoticesWiz::CUpdateNoticesWiz(CNotices* notices, QWidget* parent)
    : mfcx::CXPropSheet(parent, false, true, QString())
{
    // The pages are held here and added to the sheet. The order of adding gives the indices 0 and
    // 1 that OnPageSetActive tests.
    m_options = std::make_shared<CUpdateNoticesOptionsPage>(this, notices);
    m_doIt = std::make_shared<CUpdateNoticesDoItPage>(this, notices);
    AddSharedPage(m_options);
    AddSharedPage(m_doIt);
}

CUpdateNoticesWiz::~CUpdateNoticesWiz() = default;

void CUpdateNoticesWiz::OnPageSetActive(int index)
{
    mfcx::CXPropSheet::OnPageSetActive(index);
    if (index == 0)
        m_options->OnActivate();
    else if (index == 1)
        m_doIt->OnActivate();
}

void CUpdateNoticesWiz::OnCommand(int id)
{
    if (id == mfcx::ID_WIZNEXT && GetActivePage() == m_options.get() && !m_options->OnWizardNext())
        return;
    // Asked on either page: with no work running, OnQueryCancel allows it and the base handles the
    // command.
    if (id == mfcx::IDCANCEL && !m_doIt->OnQueryCancel())
        return;
    mfcx::CXPropSheet::OnCommand(id);
}

void CUpdateNoticesWiz::closeEvent(QCloseEvent* event)
{
    // The close button takes the same road as Cancel, so during a run it also requests the stop.
    if (!m_doIt->OnQueryCancel())
    {
        event->ignore();
        return;
    }
    mfcx::CXPropSheet::closeEvent(event);
}
