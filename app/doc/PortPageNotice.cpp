/*
 * Turns a port's station name into a key for the notices and shows what is found there in two
 * places, a link line with the issue date and a browser with the text. The constructor only builds
 * and places the controls; OnInitPage creates the browser and then registers for changes and
 * publications, and the destructor undoes both. A change refreshes the link line alone, while a
 * publication refreshes line and text. Menu choices travel as the command number stored in each
 * action, from CreateContextMenu through TrackPopupMenu to OnMenuCommand.
 */
#include "doc/PortPageNotice.h"

#include "core/ApplicationValueFormats.h"
#include "doc/Doc.h"
#include "doc/Feature_Point.h"
#include "doc/Notices.h"
#include "doc/Predictor.h"
#include "mfcx/widgets/CmdTarget.h"
#include "mfcx/widgets/DlgPositioner.h"
#include "mfcx/widgets/DynamicDialog.h"
#include "mfcx/widgets/HyperLinkCtrl.h"
#include "mfcx/widgets/WindowFacts.h"
#include "pmx/DisplayPalette.h"
#include "pvcui/DateTimeFormatterDB.h"

#include <QLabel>
#include <QMenu>
#include <QTextBrowser>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
// In dialog units, like the rectangles passed to Place. The browser's placeholder ends at 4 + 293
// = 297 across and 18 + 117 = 135 down, which leaves margins of 4 and 3 units.
constexpr QSize kTemplateSize(301, 138);
constexpr mfcx::SLayoutItem kLayout[] = {{CPortPageNotice::kIssueLinkId, 1, 0},
                                         {CPortPageNotice::kBrowserId, 1, 1}};

// Converts with the page's own font, so the control scales with it. The id must be the one that
// kLayout and CreateFromDlgItem use for the same control.
void Place(QWidget* page, QWidget* control, int id, const QRect& du)
{
    mfcx::SetDlgCtrlID(control, id);
    const QFont font = page->font();
    control->setGeometry(
        QRect(mfcx::DialogUnitsToPixels(font, du.topLeft()), mfcx::DialogUnitsToPixels(font, du.size())));
}
} // namespace

// The notices may be null: each use of them is guarded, and the page then reads "No notice". The
// link's colour is worked out at every call, so it follows the current display palette.
CPortPageNotice::CPortPageNotice(CPredictor* predictor, CNotices* notices)
    : CPredictorPage(predictor, u"Notice"_s), m_browser(new CBrowser(this, true, this)),
      m_issueLink(new mfcx::CHyperLinkCtrl(
          [this](const QString&) { return OnIssueLinkClick(); },
          [](bool visited)
          { return pmx::GetDisplayPaletteSubject().AdjustColour(mfcx::GetDefaultLinkColour(visited)); },
          this)),
      m_notices(notices)
{
    for (const mfcx::SLayoutItem& item : kLayout)
        GetLayout().AddItem(item);
    // The placeholder the browser takes the place of when the page is initialised.
    Place(this, new QLabel(u"Static"_s, this), kBrowserId, {4, 18, 293, 117});
    Place(this, m_issueLink, kIssueLinkId, {4, 5, 156, 8});
    m_issueLink->setReadOnly(true);
    m_browser->hide();
    // OnInitPage compares the page with this same size to tell whether a sheet has resized it in
    // the meantime.
    resize(mfcx::DialogUnitsToPixels(font(), kTemplateSize));
}

CPortPageNotice::~CPortPageNotice()
{
    // Safe while the notices are publishing.
    if (m_subscribed && m_notices)
        m_notices->Unsubscribe(this);
    GetMonitor().RemoveListener(this);
}

void CPortPageNotice::OnInitPage()
{
    CPredictorPage::OnInitPage();
    m_browser->CreateFromDlgItem(kBrowserId, this);
    // The controls stand where the template put them; a page first shown in a sheet that is already
    // larger moves them by their anchors before the layout takes them as they are.
    const QSize templateSize = mfcx::DialogUnitsToPixels(font(), kTemplateSize);
    if (size() != templateSize && width() > 0 && height() > 0)
    {
        // The template size is the baseline and Resize then gives the real one, so the anchors act
        // on the difference between the two. Attaching at the current size would leave no
        // difference to act on.
        GetLayout().Attach(this, templateSize.width(), templateSize.height());
        GetLayout().Resize(width(), height());
    }
    GetMonitor().AddListener(this);
    if (m_notices && !m_subscribed)
    {
        // Comes last, after the browser is created, because OnPublished updates the browser
        // without asking whether the page is initialised.
        m_notices->Subscribe(this);
        m_subscribed = true;
    }
}

// Empty without a predictor or a feature; callers take an empty name as a port without a notice.
QString CPortPageNotice::GetPortName() const
{
    const CFeature_Point* station = GetPredictor() ? GetPredictor()->GetFeature() : nullptr;
    return station ? station->GetStationName() : QString();
}

void CPortPageNotice::UpdateIssueLine()
{
    const QString name = GetPortName();
    QString line = u"No notice"_s;
    if (m_notices && !name.isEmpty() && m_notices->HasNotice(name))
    {
        QString date;
        const auto db = GetApplicationDateTimes();
        // Without a formatter the date stays empty and the line ends after "issued on".
        if (const auto formatter = db->Get(1, 0, db->GetTimeZone(), db->GetLocale(), db->GetDstMode()))
            formatter->Format(date, m_notices->GetIssueDate());
        line = u"Notice issued on "_s + date;
    }
    m_issueLink->setText(line);
}

// A port without a notice still navigates, with an empty string, so the text of an earlier notice
// does not stay on view.
void CPortPageNotice::Update()
{
    UpdateIssueLine();
    const QString name = GetPortName();
    const bool has = m_notices && !name.isEmpty() && m_notices->HasNotice(name);
    // The notice goes to the browser as content only: it is never a location to load.
    m_browser->Navigate(has ? m_notices->GetNotice(name) : QString());
}

// Answers true even when the main window is missing or is no command target.
bool CPortPageNotice::OnIssueLinkClick()
{
    auto* target = dynamic_cast<mfcx::CCmdTarget*>(mfcx::CDlgMonitor::GetMainWindow());
    if (target)
        target->OnCmdMsg(kNoticesCommand, mfcx::ECmdCode::command, nullptr);
    return true;
}

std::unique_ptr<QMenu> CPortPageNotice::CreateContextMenu() const
{
    auto menu = std::make_unique<QMenu>();
    QAction* copy = menu->addAction(u"&Copy"_s);
    copy->setData(kCopyCommand);
    // The browser host can always copy (the whole page without a selection); the menu offers the selection.
    copy->setEnabled(m_browser->CanCopy() && m_browser->GetControl()->textCursor().hasSelection());
    menu->addAction(u"&Scroll List and Chart"_s)->setData(kScrollListAndChartCommand);
    return menu;
}

bool CPortPageNotice::OnBrowserContextMenu(mfcx::BrowserIndex<1>, int x, int y, const QString&,
                                           const QString&)
{
    const std::unique_ptr<QMenu> menu = CreateContextMenu();
    if (const int command = TrackPopupMenu(*menu, QPoint(x, y)))
        OnMenuCommand(command);
    // Handled whatever was chosen: the control's own menu never shows.
    return true;
}

// Blocks until the menu closes. A dismissed menu gives a null action and so 0, which the caller
// takes as nothing to do.
int CPortPageNotice::TrackPopupMenu(QMenu& menu, const QPoint& screenPoint)
{
    const QAction* chosen = menu.exec(screenPoint);
    return chosen ? chosen->data().toInt() : 0;
}

void CPortPageNotice::OnMenuCommand(int command)
{
    if (command == kCopyCommand)
    {
        // Checked again because this method is public and can be called without the menu, whose
        // disabled item would otherwise prevent a copy of the whole page.
        if (m_browser->GetControl()->textCursor().hasSelection())
            m_browser->CopyToClipboard();
    }
    else if (command == kScrollListAndChartCommand)
    {
        if (CFeature_Point* station = GetPredictor() ? GetPredictor()->GetFeature() : nullptr)
        {
            CDoc::SelectAndScrollChart(station);
            CDoc::SelectFeature(station);
        }
    }
}

// The date is formatted by time zone, locale and daylight saving mode, so a change can alter the
// line but not the notice text.
void CPortPageNotice::OnChanged(void*)
{
    if (IsInitialised())
        UpdateIssueLine();
}

void CPortPageNotice::OnPublished(CNotices&)
{
    Update();
}
} // namespace hv
