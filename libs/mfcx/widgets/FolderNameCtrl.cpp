#include "mfcx/widgets/FolderNameCtrl.h"

#include "env/ContextScope.h"
#include "env/ErrorText.h"
#include "file/DirectoryMap.h"
#include "file/FileName.h"
#include "file/FolderName.h"
#include "file/StandardFolder.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/DataExchange.h"
#include "mfcx/widgets/Interaction.h"
#include "mfcx/widgets/WindowFacts.h"
#include "win/FrameworkException.h"
#include "winx/MessageEvent.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFocusEvent>
#include <QStyle>

namespace mfcx
{
namespace
{
QString Translate(const char16_t* text, int line)
{
    return QString::fromUtf16(env::TranslateText(text, "FolderNameCtrl", line));
}

QString Fill(const QString& message, const QString& s1)
{
    QString text;
    env::FormatString1(text, reinterpret_cast<const char16_t*>(message.utf16()),
                       reinterpret_cast<const char16_t*>(s1.utf16()));
    return text;
}

QString TrimLineBreaks(QString text)
{
    while (!text.isEmpty() && (text.front() == u'\r' || text.front() == u'\n'))
        text.remove(0, 1);
    while (!text.isEmpty() && (text.back() == u'\r' || text.back() == u'\n'))
        text.chop(1);
    return text;
}

QString WithSeparator(QString path)
{
    if (!path.isEmpty() && !path.endsWith(u'/'))
        path += u'/';
    return path;
}

// The absolute form of a typed path; "~" is the home folder.
QString FullPath(const QString& text)
{
    QString path = text;
    if (path == u"~" || path.startsWith(u"~/"))
        path = QDir::homePath() + path.mid(1);
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

constexpr qsizetype kLongestPath = 250;
constexpr int kKickSeconds = 0;          // with the fraction below
constexpr double kKick = 0.1 + kKickSeconds;
constexpr double kRecheck = 10;
constexpr double kHiddenRecheck = 1;
constexpr double kMountsPoll = 1;
constexpr int kWizardBack = 0x3023;
} // namespace

CFolderNameCtrl::CFolderNameCtrl(bool createMissing, bool useDirectoryMap, PathDetailsProvider detailsProvider,
                                 const QString& title, int kind, UINT statusMessage, UINT changedMessage,
                                 QWidget* parent)
    : CXEdit(parent), m_kick(this), m_recheck(this), m_mounts(this), m_title(title), m_changedMessage(changedMessage), m_statusMessage(statusMessage),
      m_kind(kind), m_createMissing(createMissing), m_useDirectoryMap(useDirectoryMap),
      m_detailsProvider(std::move(detailsProvider))
{
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (m_attached)
            CheckPath(false);
    });
}

CFolderNameCtrl::~CFolderNameCtrl()
{
    CancelJob();
    m_kick.Stop();
    m_recheck.Stop();
    m_mounts.Stop();
    delete m_border.data();
    delete m_button.data();
}

bool CFolderNameCtrl::Attach()
{
    QWidget* parent = parentWidget();
    if (!parent || m_attached)
        return false;
    m_attached = true;
    const QRect r = geometry();
    setFrame(false);
    m_border = new CBorderWnd;
    m_button = new CButtonElement;
    m_border->CreateBorder(r.left(), r.top(), r.right() + 1, r.bottom() + 1, parent);
    m_border->stackUnder(this);

    const int scroll = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int half = (r.width() - 4) / 2;
    int width = 2 * scroll;
    if (width > half)
        width = std::max(scroll, half);
    m_button->CreateWithText(QRect(r.right() + 1 - 2 - width, r.top() + 2, width, r.height() - 4),
                            QStringLiteral("..."), kBrowseButtonId, this, kBrowseMessage);
    m_button->raise();

    m_plainFont = parent->font();
    m_underlinedFont = m_plainFont;
    m_underlinedFont.setUnderline(true);
    setFont(m_plainFont);
    m_button->setFont(m_plainFont);
    setGeometry(r.left() + 2, r.top() + 2, r.width() - width - 4, r.height() - 4);
    UpdateButton();

    if (text().isEmpty())
        SetDefaultFolder();
    CheckPath(false);
    m_mountsFingerprint = GetMountsFingerprint();
    m_mounts.StartSeconds(kMountsPoll);
    m_recheck.StartSeconds(kRecheck);
    return true;
}

QString CFolderNameCtrl::GetFolderText() const
{
    return WithSeparator(text());
}

void CFolderNameCtrl::SetFolderText(const QString& value)
{
    ++m_nesting;
    setText(value);
    selectAll();
    --m_nesting;
}

void CFolderNameCtrl::SetDefaultFolder()
{
    const file::CFolderName folder = m_kind >= 0 ? file::GetDirectoryMap().GetFolder(m_kind)
                                                 : file::GetStandardFolder(5);
    SetFolderText(folder.AsString());
}

QString CFolderNameCtrl::ValidatePath(const QString& value, bool interactive)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return Translate(u"No directory has been specified\nA directory path is required.", __LINE__);
    const QString full = FullPath(trimmed);
    if (full.size() >= kLongestPath)
        return Translate(u"%1\nThis directory path is too long.\nUse a shorter name.", __LINE__);
    for (const QChar c : {u'?', u'*', u'\n', u'\t', u'\r'})
    {
        if (full.contains(c))
            return Translate(u"%1\nThis directory path is not allowed.\nDo not use * or ? in directory names.",
                             __LINE__);
    }
    const QFileInfo info(full);
    if (info.exists() && !info.isDir())
        return Translate(u"%1\nThis path is a file, not a directory.\nPlease verify that the path is correct.",
                         __LINE__);
    if (info.isDir())
        return QString();
    if (!m_createMissing || !interactive)
        return Translate(u"%1\nThe directory does not exist.", __LINE__);
    const QString question = Fill(Translate(u"%1\nThe directory does not exist.\nDo you want to create it ?", __LINE__),
                                  full);
    if (AfxMessageBox(question, MB_YESNO) != IDYES)
        return Translate(u"%1\nDirectory not found.\nPlease verify that the path is correct.", __LINE__);
    try
    {
        file::CreateFolderPath(file::CFolderName(full));
    }
    catch (...)
    {
        return Translate(u"%1\nFailed to create directory.", __LINE__);
    }
    if (!QFileInfo(full).isDir())
        return Translate(u"%1\nFailed to create directory.", __LINE__);
    m_kick.StartSeconds(kKick);
    return QString();
}

bool CFolderNameCtrl::CheckPath(bool interactive)
{
    const QString value = GetFolderText();
    const QString message = ValidatePath(value, interactive);
    const bool valid = message.isEmpty();
    const QString status = TrimLineBreaks(Fill(message, QString()));

    if (!valid)
        m_stamp = SFolderStamp();
    else
    {
        const SFolderStamp stamp = TakeFolderStamp(FullPath(value));
        if (StampsDiffer(stamp, m_stamp))
        {
            m_stamp = stamp;
            m_lastText.clear();
        }
    }
    const bool changed = value != m_lastText || status != m_lastMessage;
    m_lastText = value;
    m_lastMessage = status;

    if (interactive)
    {
        if (!valid)
        {
            m_lastPromptedText = value;
            QString shown = value;
            if (shown.size() > 1 && shown.endsWith(u'/'))
                shown.chop(1);
            AfxMessageBox(Fill(message, shown), MB_OK | MB_ICONWARNING);
            selectAll();
            setFocus(Qt::OtherFocusReason);
        }
        else
            m_lastPromptedText.clear();
    }
    if (valid != m_valid)
    {
        m_valid = valid;
        setFont(valid ? m_underlinedFont : m_plainFont);
    }
    if (changed)
    {
        if (m_kind >= 0 && !value.isEmpty() && m_useDirectoryMap && valid)
            file::GetDirectoryMap().SetFolder(m_kind, FullPath(value));
        if (m_nesting == 0)
            m_changePending = true;
        m_kick.StartSeconds(kKick);
    }
    return valid;
}

void CFolderNameCtrl::PostStatus(winx::WPARAM kind, const QString& text)
{
    if (m_statusMessage && isVisible() && parentWidget())
        winx::PostMessage(parentWidget(), m_statusMessage, kind, 0, text);
}

void CFolderNameCtrl::CancelJob()
{
    if (m_job)
        m_job->cancelled = true;
    m_job.reset();
}

void CFolderNameCtrl::OnTik(winx::TickerNumber<0>)
{
    CancelJob();
    m_kick.Stop();
    if (m_changePending && m_changedMessage && parentWidget())
        winx::PostMessage(parentWidget(), m_changedMessage, 1, 0);
    if (m_valid)
        PostStatus(1, m_lastText.left(260));
    else
        PostStatus(0, m_lastMessage.left(260));
    if (isVisible())
    {
        auto job = std::make_shared<SPathCheckJob>();
        job->path = FullPath(m_lastText);
        job->wantFolder = true;
        job->detailsProvider = m_detailsProvider;
        job->client = this;
        job->clientInterface = this;
        m_job = job;
        StartPathCheck(job);
        m_recheck.StartSeconds(kRecheck);
    }
    m_changePending = false;
}

void CFolderNameCtrl::RestartKick()
{
    m_kick.StartSeconds(kKick);
}

void CFolderNameCtrl::OnTik(winx::TickerNumber<1>)
{
    if (isVisible())
        CheckPath(false);
    else
        m_recheck.StartSeconds(kHiddenRecheck);
}

void CFolderNameCtrl::OnTik(winx::TickerNumber<2>)
{
    const std::uint64_t fingerprint = GetMountsFingerprint();
    if (fingerprint != m_mountsFingerprint)
    {
        m_mountsFingerprint = fingerprint;
        m_kick.StartSeconds(kKick);
    }
}

void CFolderNameCtrl::OnVolumeText(const std::shared_ptr<SPathCheckJob>& job)
{
    if (job == m_job)
        PostStatus(2, job->volumeText.left(260));
}

void CFolderNameCtrl::OnDetailsText(const std::shared_ptr<SPathCheckJob>& job)
{
    if (job == m_job)
        PostStatus(3, job->detailsText.left(26000));
}

void CFolderNameCtrl::OnJobFinished(const std::shared_ptr<SPathCheckJob>& job)
{
    if (job == m_job)
        m_job.reset();
}

bool CFolderNameCtrl::event(QEvent* event)
{
    if (event->type() == winx::CMessageEvent::EventType() &&
        static_cast<winx::CMessageEvent*>(event)->m_message == kBrowseMessage)
    {
        Browse();
        return true;
    }
    return CXEdit::event(event);
}

void CFolderNameCtrl::Browse()
{
    QString start = text();
    if (start.isEmpty() && m_kind >= 0)
        start = file::GetDirectoryMap().GetFolder(m_kind).AsString();
    if (!start.isEmpty())
    {
        file::CFolderName folder(FullPath(start));
        while (folder.AsString().size() >= 3 && !folder.Exists())
        {
            const file::CFolderName parent = folder.GetParent();
            if (parent == folder)
                break;
            folder = parent;
        }
        start = folder.AsString().size() >= 3 && folder.Exists() ? folder.AsString() : QString();
    }
    if (start.isEmpty())
        start = file::GetStandardFolder(5).AsString();
    const QString title = m_title.isEmpty() ? Translate(u"Select directory", __LINE__) : m_title;
    --m_nesting;
    const QString chosen = QFileDialog::getExistingDirectory(
        nullptr, title, start, QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (!chosen.isEmpty())
        setText(WithSeparator(chosen));
    ++m_nesting;
}

void CFolderNameCtrl::focusOutEvent(QFocusEvent* event)
{
    CXEdit::focusOutEvent(event);
    if (!m_attached)
        return;
    const QWidget* next = QApplication::focusWidget();
    const bool interactive = next && next->window() == window() && GetDlgCtrlID(next) != IDCANCEL &&
                             GetDlgCtrlID(next) != kWizardBack && next != m_button &&
                             GetFolderText() != m_lastPromptedText;
    CheckPath(interactive);
}

void CFolderNameCtrl::PlaceElements()
{
    if (!m_attached || !m_border || !m_button)
        return;
    const QRect client = geometry();
    QRect all(client.left(), client.top(), client.width() + m_button->width(), client.height());
    if (m_border->InflateByEdge(all))
    {
        m_border->setGeometry(all);
        m_border->stackUnder(this);
    }
    m_button->move(client.right() + 1, client.top());
    m_border->update();
    m_button->update();
}

void CFolderNameCtrl::resizeEvent(QResizeEvent* event)
{
    CXEdit::resizeEvent(event);
    PlaceElements();
}

void CFolderNameCtrl::moveEvent(QMoveEvent* event)
{
    CXEdit::moveEvent(event);
    PlaceElements();
}

void CFolderNameCtrl::UpdateButton()
{
    if (m_button)
        m_button->setEnabled(isEnabled() && !isReadOnly());
}

void CFolderNameCtrl::changeEvent(QEvent* event)
{
    CXEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::ReadOnlyChange)
        UpdateButton();
}

void DDX_FolderNameControl(CDataExchange& dx, int id, CFolderNameCtrl& control)
{
    if (control.IsAttached())
        return;
    if (dx.PrepareCtrl(id) != &control || !control.Attach())
        throw win::CNotSupportedException();
    control.RestartKick();
}

void DDX_FolderName(CDataExchange& dx, int id, QString& folder, bool interactive)
{
    auto* control = dynamic_cast<CFolderNameCtrl*>(dx.PrepareEditCtrl(id));
    if (!control)
        throw win::CInvalidArgException(QStringLiteral("Control %1 is no folder-name control.").arg(id));
    if (!dx.m_bSaveAndValidate)
    {
        if (control->UsesDirectoryMap())
            control->SetDefaultFolder();
        else
            control->SetFolderText(folder);
        return;
    }
    if (!control->isEnabled() || control->isReadOnly())
        return;
    if (!control->CheckPath(interactive))
        dx.Fail();
    folder = file::CFolderName(FullPath(control->GetFolderText())).AsString();
}
} // namespace mfcx
