/*
 * Turns a line edit into a path field with a border and a browse button beside it, and tells the
 * parent about its value. Text changes, loss of focus and a periodic recheck lead to CheckPath;
 * FinishCheck records an outcome and, for a changed value, starts the short kick ticker. When that
 * fires, the parent gets its messages and a background job starts, whose texts are passed on only
 * while it is still the current job. Attach has to come first, once the control has its parent and
 * its full geometry.
 */
#include "mfcx/widgets/PathNameCtrl.h"

#include "env/ErrorText.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/Interaction.h"
#include "mfcx/widgets/WindowFacts.h"

#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QStyle>

namespace mfcx
{
namespace pathname
{
// Only the ends are trimmed: a break inside the text stays, and HasRefusedCharacter finds it.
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
    // Empty text stays empty; with a slash added it would name the root folder.
    if (!path.isEmpty() && !path.endsWith(u'/'))
        path += u'/';
    return path;
}

// "~/a" becomes the home folder plus "/a", while "~name" is taken as an ordinary relative name.
// Relative text is resolved against the process's current folder, and "." and ".." are removed
// from the text alone, without looking at links.
QString FullPath(const QString& text)
{
    QString path = text;
    if (path == u"~" || path.startsWith(u"~/"))
        path = QDir::homePath() + path.mid(1);
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

QString Fill(const QString& message, const QString& s1, const QString& s2, const QString& s3, const QString& s4,
             const QString& s5)
{
    const auto utf16 = [](const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); };
    QString text;
    env::FormatString5(text, utf16(message), utf16(s1), utf16(s2), utf16(s3), utf16(s4), utf16(s5));
    return text;
}

bool HasRefusedCharacter(const QString& path)
{
    for (const QChar c : {u'?', u'*', u'\n', u'\t', u'\r'})
    {
        if (path.contains(c))
            return true;
    }
    return false;
}
} // namespace pathname

namespace
{
constexpr double kKick = 0.1;
constexpr double kRecheck = 10;
constexpr double kHiddenRecheck = 1;
constexpr double kMountsPoll = 1;
constexpr int kWizardBack = 0x3023;
} // namespace

CPathNameCtrl::CPathNameCtrl(bool useDirectoryMap, PathDetailsProvider detailsProvider, const QString& title,
                             int kind, UINT statusMessage, UINT changedMessage, QWidget* parent)
    : CXEdit(parent), m_kick(this), m_recheck(this), m_mounts(this), m_title(title),
      m_changedMessage(changedMessage), m_statusMessage(statusMessage), m_kind(kind),
      m_useDirectoryMap(useDirectoryMap), m_detailsProvider(std::move(detailsProvider))
{
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (m_attached)
            CheckPath(false);
    });
}

CPathNameCtrl::~CPathNameCtrl()
{
    // A running worker is not waited for: it has its own share of the job and can finish after the
    // control is gone.
    CancelJob();
    m_kick.Stop();
    m_recheck.Stop();
    m_mounts.Stop();
    delete m_border.data();
    delete m_button.data();
}

bool CPathNameCtrl::Attach()
{
    QWidget* parent = parentWidget();
    if (!parent || m_attached)
        return false;
    // From here on a change of the text runs a check; text set earlier is covered by the explicit
    // check at the end.
    m_attached = true;
    const QRect r = geometry();
    setFrame(false);
    m_border = new CBorderWnd;
    m_button = new CButtonElement;
    m_border->CreateBorder(r.left(), r.top(), r.right() + 1, r.bottom() + 1, parent);
    m_border->stackUnder(this);

    const int scroll = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int half = (r.width() - 4) / 2;
    // The button is two scroll bars wide, but at most half the inner width and at least one scroll
    // bar. With a scroll bar of 16, a 300 wide control gives 32, one of 60 gives 28 and one of 30
    // gives 16.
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
    // The edit shrinks to make room inside the border: from 300 by 26 at (10, 10) with a 32 wide
    // button to 264 by 22 at (12, 12), which ends where the button starts, at 276.
    setGeometry(r.left() + 2, r.top() + 2, r.width() - width - 4, r.height() - 4);
    UpdateButton();

    FillEmptyText();
    CheckPath(false);
    // Taken before polling starts, so the first poll does not mistake the present mounts for a
    // change.
    m_mountsFingerprint = GetMountsFingerprint();
    m_mounts.StartSeconds(kMountsPoll);
    m_recheck.StartSeconds(kRecheck);
    return true;
}

void CPathNameCtrl::SetTextFromCode(const QString& value)
{
    // textChanged runs its check inside setText, so FinishCheck sees the raised count and does not
    // mark the change as the user's: the parent gets a status but no changed message for it.
    ++m_nesting;
    setText(value);
    selectAll();
    --m_nesting;
}

void CPathNameCtrl::SetTextFromBrowser(const QString& value)
{
    // A choice in the browser counts as the user's change.
    const int nesting = std::exchange(m_nesting, 0);
    setText(value);
    m_nesting = nesting;
}

bool CPathNameCtrl::FinishCheck(const QString& value, const QString& status, bool valid, bool changed)
{
    m_lastText = value;
    m_lastMessage = status;
    if (valid != m_valid)
    {
        m_valid = valid;
        setFont(valid ? m_underlinedFont : m_plainFont);
    }
    if (changed)
    {
        // The mark is only set here, never cleared, so a change by code shortly after the user's
        // does not swallow the user's message. OnTik for the kick clears it.
        if (m_nesting == 0)
            m_changePending = true;
        m_kick.StartSeconds(kKick);
    }
    return valid;
}

void CPathNameCtrl::ShowRefusal(const QString& text)
{
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    selectAll();
    setFocus(Qt::OtherFocusReason);
}

void CPathNameCtrl::RestartKick()
{
    m_kick.StartSeconds(kKick);
}

// The kinds are 0 for the message of an invalid value, 1 for the valid value, 2 for the volume
// text and 3 for the details.
void CPathNameCtrl::PostStatus(winx::WPARAM kind, const QString& text)
{
    if (m_statusMessage && isVisible() && parentWidget())
        winx::PostMessage(parentWidget(), m_statusMessage, kind, 0, text);
}

void CPathNameCtrl::CancelJob()
{
    if (m_job)
        m_job->cancelled = true;
    // The flag only asks the worker to stop. Letting go of the job is what makes the handlers
    // ignore results already queued.
    m_job.reset();
}

void CPathNameCtrl::OnTik(winx::TickerNumber<0>)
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
        job->path = JobPath();
        job->wantFolder = JobWantsFolder();
        job->detailsProvider = m_detailsProvider;
        // The guarded pointer tells whether the control still exists; the plain interface pointer
        // beside it cannot.
        job->client = this;
        job->clientInterface = this;
        m_job = job;
        StartPathCheck(job);
        m_recheck.StartSeconds(kRecheck);
    }
    m_changePending = false;
}

void CPathNameCtrl::OnTik(winx::TickerNumber<1>)
{
    if (isVisible())
        CheckPath(false);
    else
        m_recheck.StartSeconds(kHiddenRecheck);
}

void CPathNameCtrl::OnTik(winx::TickerNumber<2>)
{
    const std::uint64_t fingerprint = GetMountsFingerprint();
    if (fingerprint != m_mountsFingerprint)
    {
        m_mountsFingerprint = fingerprint;
        // The kick is started without marking a change: the parent gets a fresh status and volume
        // text, but no changed message on this account.
        m_kick.StartSeconds(kKick);
    }
}

void CPathNameCtrl::OnVolumeText(const std::shared_ptr<SPathCheckJob>& job)
{
    if (job == m_job)
        PostStatus(2, job->volumeText.left(260));
}

void CPathNameCtrl::OnDetailsText(const std::shared_ptr<SPathCheckJob>& job)
{
    if (job == m_job)
        PostStatus(3, job->detailsText.left(26000));
}

void CPathNameCtrl::OnJobFinished(const std::shared_ptr<SPathCheckJob>& job)
{
    // An older job that ends late must not clear the newer one.
    if (job == m_job)
        m_job.reset();
}

bool CPathNameCtrl::event(QEvent* event)
{
    if (event->type() == winx::CMessageEvent::EventType() &&
        static_cast<winx::CMessageEvent*>(event)->m_message == kBrowseMessage)
    {
        Browse();
        return true;
    }
    return CXEdit::event(event);
}

void CPathNameCtrl::focusOutEvent(QFocusEvent* event)
{
    CXEdit::focusOutEvent(event);
    if (!m_attached)
        return;
    const QWidget* next = QApplication::focusWidget();
    // Moving to Cancel, the wizard's back button, the browse button or another window gives a
    // check that is not interactive, and so does text the user was already prompted about.
    const bool interactive = next && next->window() == window() && GetDlgCtrlID(next) != IDCANCEL &&
                             GetDlgCtrlID(next) != kWizardBack && next != m_button &&
                             CurrentText() != m_lastPromptedText;
    CheckPath(interactive);
}

void CPathNameCtrl::PlaceElements()
{
    if (!m_attached || !m_border || !m_button)
        return;
    const QRect client = geometry();
    // The border has to enclose edit and button together, so the button's width is added before
    // the edge. The button is only moved, never resized.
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

void CPathNameCtrl::resizeEvent(QResizeEvent* event)
{
    CXEdit::resizeEvent(event);
    PlaceElements();
}

void CPathNameCtrl::moveEvent(QMoveEvent* event)
{
    CXEdit::moveEvent(event);
    PlaceElements();
}

void CPathNameCtrl::UpdateButton()
{
    // Browsing would change the text, so the button follows the edit's enabled and read-only
    // state.
    if (m_button)
        m_button->setEnabled(isEnabled() && !isReadOnly());
}

void CPathNameCtrl::changeEvent(QEvent* event)
{
    CXEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::ReadOnlyChange)
        UpdateButton();
}
} // namespace mfcx
