/*
 * Shows the loaded notices in two browser panes and keeps them current. The constructor only lays
 * out the controls; OnInitDialog registers the dialog with its two sources of change and then
 * calls Refresh, which rebuilds the label and both pages from the notices. A click in the lower
 * pane comes back through the header's hooks to OnPortLinkClicked, and a right click in either
 * pane goes to RunCopyMenu. Accepting, rejecting and closing all end in OnOK, which hides the
 * dialog and leaves it subscribed, so its pages stay up to date while it is out of sight.
 */
#include "shell/widgets/NoticesDlg.h"

#include "doc/Doc.h"
#include "doc/Notices.h"
#include "mfcx/widgets/HyperLinkCtrl.h"
#include "mfcx/widgets/WindowFacts.h"
#include "shell/DownloadNotices.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace
{
// Names the pane's context menu for the whole page.
const QString kMenuMark = u"<a name=\"ctx:%1\"></a>"_s.arg(CNoticesDlg::IDR_NOTICES_MENU);

// The body goes in as it is, so callers must escape any notice text first. With the menu id 300
// the mark at the head of the page is named "ctx:300".
QString WrapPage(const QString& body)
{
    return u"<html><body>"_s + kMenuMark + u"<basefont size=3>"_s + body + u"</basefont></body></html>"_s;
}
} // namespace

CNoticesDlg::CNoticesDlg(CNotices* notices, QWidget* parent, UpdateHook update, ShowPortHook showPort)
    : mfcx::CXDialog(parent), m_notices(notices), m_update(std::move(update)), m_showPort(std::move(showPort))
{
    // An empty hook is replaced here, once, so a caller that passes none still gets the document's
    // property window.
    if (!m_showPort)
        m_showPort = [](const QString& name) { hv::CDoc::ShowPropertyWindowByName(name); };
    setWindowTitle(u"General Notices"_s);
    setModal(false);
    resize(646, 468);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_issued = new QLabel(u"Notices issued on dd/mm/yyyy"_s, this);
    mfcx::SetDlgCtrlID(m_issued, IDC_ISSUED);
    top->addWidget(m_issued, 1);
    m_updateLink = new mfcx::CHyperLinkCtrl(
        [this](const QString&)
        {
            OnUpdateLinkClicked();
            return true;
        },
        &mfcx::GetDefaultLinkColour, this);
    mfcx::SetDlgCtrlID(m_updateLink, IDC_UPDATE);
    m_updateLink->setText(u"Update notices..."_s);
    // The width is measured from the text set just above, plus 12 pixels, so a later change of
    // text would need a new width.
    m_updateLink->setFixedWidth(m_updateLink->fontMetrics().horizontalAdvance(m_updateLink->text()) + 12);
    top->addWidget(m_updateLink);
    layout->addLayout(top);

    // The splitter stands for the etched line between the panes: dragging it gives one pane what the
    // other loses.
    m_splitter = new QSplitter(Qt::Vertical, this);
    mfcx::SetDlgCtrlID(m_splitter, IDC_SPLITTER);
    // The index 0 or 1 selects the BrowserIndex overload of each OnBrowser hook, so it must match
    // the pane's role.
    m_general = new mfcx::CBrowserWithCustomEvents<0, CNoticesDlg>(this, true, m_splitter);
    mfcx::SetDlgCtrlID(m_general, IDC_GENERAL);
    m_ports = new mfcx::CBrowserWithCustomEvents<1, CNoticesDlg>(this, true, m_splitter);
    mfcx::SetDlgCtrlID(m_ports, IDC_PORTS);
    m_splitter->addWidget(m_general);
    m_splitter->addWidget(m_ports);
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 1);
    layout->addWidget(m_splitter, 1);
}

CNoticesDlg::~CNoticesDlg()
{
    // The flag is set only in OnInitDialog, so a dialog that was never initialised does not
    // unsubscribe. The notices must still exist at this point.
    if (m_subscribed)
        m_notices->Unsubscribe(this);
    GetMonitor().RemoveListener(this);
}

bool CNoticesDlg::OnInitDialog()
{
    mfcx::CXDialog::OnInitDialog();
    GetMonitor().AddListener(this);
    m_notices->Subscribe(this);
    m_subscribed = true;
    // Fills the controls for the first time; until here the label holds its dd/mm/yyyy
    // placeholder.
    Refresh();
    SetIcons(148);
    return true;
}

mfcx::CBrowserX* CNoticesDlg::GetGeneralPane() const
{
    return m_general;
}

mfcx::CBrowserX* CNoticesDlg::GetPortPane() const
{
    return m_ports;
}

void CNoticesDlg::Refresh()
{
    UpdateIssuedLabel();
    if (m_notices->IsLoaded())
    {
        m_general->Navigate(BuildGeneralHtml(*m_notices));
        m_ports->Navigate(BuildPortListHtml(*m_notices));
    }
    else
    {
        // Empty pages replace the old ones, so nothing stays on show once the notices are no
        // longer loaded.
        m_general->Navigate(QString());
        m_ports->Navigate(QString());
    }
}

void CNoticesDlg::UpdateIssuedLabel()
{
    m_issued->setText(m_notices->IsLoaded()
                          ? u"Notices issued on "_s + FormatNoticesDate(m_notices->GetIssueDate())
                          : u"No notice"_s);
}

QString CNoticesDlg::BuildPortListHtml(const CNotices& notices)
{
    const CNotices::CNoticeMap& ports = notices.GetPortNotices();
    if (ports.empty())
        return WrapPage(u"No ports have notices"_s);
    QString list;
    std::size_t index = 0;
    for (const auto& [name, notice] : ports)
    {
        // The separator goes before every name but the first. With three names, index 1 gets a
        // comma and index 2 gets " and ", because 2 + 1 equals the size.
        if (index > 0)
            list += index + 1 == ports.size() ? u" and "_s : u", "_s;
        // The address carries the name percent-encoded, so no quote or markup can end it early.
        list += u"<a href=\"clickevent:"_s + QString::fromLatin1(QUrl::toPercentEncoding(name)) + u"\">"_s +
                name.toHtmlEscaped() + u"</a>"_s;
        ++index;
    }
    return WrapPage(u"The following ports have notices: "_s + list);
}

QString CNoticesDlg::BuildGeneralHtml(const CNotices& notices)
{
    QString text = notices.GetGeneralText();
    QString note;
    if (text.size() > kMaxGeneralTextChars)
    {
        note = u"<p><i>"_s +
               u"The general text is too long to show here: %1 of its %2 characters are left out."_s
                   .arg(text.size() - kMaxGeneralTextChars)
                   .arg(text.size()) +
               u"</i></p>"_s;
        // Never between the halves of a surrogate pair.
        qsizetype cut = kMaxGeneralTextChars;
        // The text is longer than the limit here, so cut - 1 is a valid index. A high half in that
        // place has its low half just past the cut, so both are dropped.
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        text.truncate(cut);
    }
    // Shown as the text it is: markup from the download is only characters here.
    return WrapPage(u"<p style=\"white-space:pre-wrap\">"_s + text.toHtmlEscaped() + u"</p>"_s + note);
}

void CNoticesDlg::OnPortLinkClicked(const QString& text)
{
    // The pane gives the address with spaces decoded; the rest of the encoding is undone here.
    const QString name = QUrl::fromPercentEncoding(text.toUtf8());
    if (m_showPort)
        m_showPort(name);
}

void CNoticesDlg::OnUpdateLinkClicked()
{
    if (m_update)
        m_update();
}

std::unique_ptr<QMenu> CNoticesDlg::MakeCopyMenu(mfcx::CBrowserX& pane) const
{
    auto menu = std::make_unique<QMenu>();
    QAction* copy = menu->addAction(u"Copy"_s);
    copy->setData(ID_NOTICES_COPY);
    // Decided once, when the menu is built; RunCopyMenu builds a new one for each request.
    copy->setEnabled(m_notices->IsLoaded() && pane.CanCopy());
    return menu;
}

QAction* CNoticesDlg::TrackMenu(QMenu& menu, QPoint screenPoint)
{
    return menu.exec(screenPoint);
}

bool CNoticesDlg::RunCopyMenu(mfcx::CBrowserX& pane, int x, int y)
{
    const std::unique_ptr<QMenu> menu = MakeCopyMenu(pane);
    const QAction* chosen = TrackMenu(*menu, QPoint(x, y));
    // TrackMenu can be overridden and may hand back a disabled action, so the state is checked
    // again before the clipboard is touched. The menu owns the action and must live until then.
    if (chosen && chosen->isEnabled() && chosen->data().toInt() == ID_NOTICES_COPY)
        pane.CopyToClipboard();
    // The pane's own menu is never shown.
    return true;
}

bool CNoticesDlg::OnPortListContextMenu(int x, int y)
{
    return RunCopyMenu(*m_ports, x, y);
}

bool CNoticesDlg::OnGeneralContextMenu(int x, int y)
{
    return RunCopyMenu(*m_general, x, y);
}

void CNoticesDlg::OnChanged(void*)
{
    // The page builders read only the notices, so a change of prediction time needs no new pages.
    UpdateIssuedLabel();
}

void CNoticesDlg::OnPublished(CNotices&)
{
    Refresh();
}

void CNoticesDlg::OnOK()
{
    hide();
}

// QDialog's accept and reject both arrive here. The base version is not called, so no result is
// stored and no finished signal is sent.
void CNoticesDlg::done(int)
{
    // OK, Escape and the close button all only hide it.
    OnOK();
}

void CNoticesDlg::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps Qt from carrying out the close itself; the dialog is hidden
    // instead.
    event->ignore();
    OnOK();
}
