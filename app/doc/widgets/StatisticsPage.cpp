/*
 * Ties a read-only rich text to the commands that act on it. A command id is the common currency:
 * the menu's actions carry ids, the chosen id goes through OnCmdMsg, and the handlers registered
 * in the constructor do the work, so menu and keys end in the same code. Refreshing takes another
 * path, in which a message reaches event() and becomes a request to the base class. The page owns
 * the text control through Qt's parent relation.
 */
#include "doc/widgets/StatisticsPage.h"

#include "doc/Doc.h"
#include "doc/Interests.h"
#include "doc/Predictor.h"
#include "doc/widgets/SimplePrintText.h"
#include "env/Boundary.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/Message.h"
#include "mfcx/widgets/SystemMetrics.h"
#include "mfcx/widgets/WindowFacts.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace hv
{
// With Ctrl held the base class does not see the event, and accepting it keeps Qt from offering it
// to the parent widget.
bool CStatisticsTer::OnMouseWheel(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier)
    {
        event->accept();
        return true;
    }
    return CTerPrint::OnMouseWheel(event);
}

CStatisticsPage::CStatisticsPage(CPredictor* predictor, std::unique_ptr<CStatisticsTer> richText,
                                 const QString& caption)
    : CPredictorPage(predictor, caption,
                     listenTimeZone | listenPredictionTime | listenValueFormats | listenClearance |
                         listenPalette),
      m_richText(richText.release())
{
    // The control was released from its unique_ptr above; from here on the page, as its parent,
    // deletes it.
    m_richText->setParent(this);
    mfcx::SetDlgCtrlID(m_richText, kRichTextId);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_richText);
    m_richText->SetReadOnly(true);
    // Under this policy Qt leaves the request to the parent, so a right click on the text arrives
    // at contextMenuEvent of the page.
    m_richText->GetView()->setContextMenuPolicy(Qt::NoContextMenu);

    OnCommand(kCommandCopy, [this](int) { OnCopy(); });
    OnCommand(kCommandSelectAll, [this](int) { OnSelectAll(); });
    OnCommand(kCommandPrint, [this](int) { OnPrint(); });
    // The sheet's Print (Ctrl+P) as well.
    OnCommand(mfcx::ID_FILE_PRINT, [this](int) { OnPrint(); });
    OnCommand(kCommandScrollListAndChart, [this](int) { OnScrollListAndChart(); });
}

CStatisticsPage::~CStatisticsPage() = default;

// The items are made without their states, which OnInitMenuPopup sets afterwards. In the texts,
// the part after a tab is shown as the shortcut and a double ampersand as a single one.
std::unique_ptr<QMenu> CStatisticsPage::CreateContextMenu()
{
    auto menu = std::make_unique<QMenu>(u"TideHeight"_s);
    const auto add = [&menu](int id, const QString& text) { menu->addAction(text)->setData(id); };
    add(kCommandCopy, u"Copy\tCtrl+C"_s);
    menu->addSeparator()->setData(0);
    add(kCommandPrint, u"Print"_s);
    add(kCommandSelectAll, u"Select All\tCtrl+A"_s);
    menu->addSeparator()->setData(0);
    add(kCommandScrollListAndChart, u"Scroll List && Chart  "_s);
    return menu;
}

// Works by id, and what it does not know is disabled. Of the ids above 32810 only 32866 is
// enabled; 625 and 629 ask the text control; 32810 needs a default printer; a separator's 0
// matches nothing.
void CStatisticsPage::OnInitMenuPopup(QMenu* menu, int /*index*/, bool systemMenu)
{
    if (!menu || systemMenu)
        return;
    for (QAction* action : menu->actions())
    {
        const int id = action->data().toInt();
        bool enabled = false;
        if (id > kCommandPrint)
            enabled = id == kCommandScrollListAndChart;
        else if (id == kCommandSelectAll || id == kCommandCopy)
            enabled = m_richText->IsCommandEnabled(id);
        else if (id == kCommandPrint)
            enabled = !GetDefaultPrinterName().isEmpty();
        action->setEnabled(enabled);
    }
}

void CStatisticsPage::OnContextMenu(QWidget* /*window*/, const QPoint& screenPoint)
{
    // Both the rectangle and the point are in screen coordinates, hence the mapping of the
    // control's corner.
    const QRect area(m_richText->mapToGlobal(QPoint(0, 0)), m_richText->size());
    if (!area.contains(screenPoint))
        return;
    // Built anew for each request, so the states are those of this moment, and kept until
    // TrackPopupMenu returns.
    const std::unique_ptr<QMenu> menu = CreateContextMenu();
    OnInitMenuPopup(menu.get(), 0, false);
    TrackPopupMenu(*menu, screenPoint);
}

void CStatisticsPage::TrackPopupMenu(QMenu& menu, const QPoint& screenPoint)
{
    // exec() waits until the menu closes and gives null if nothing was chosen, in which case no
    // command is sent.
    if (QAction* chosen = menu.exec(screenPoint))
        OnCmdMsg(chosen->data().toInt(), mfcx::ECmdCode::command, nullptr);
}

void CStatisticsPage::contextMenuEvent(QContextMenuEvent* event)
{
    // The keyboard's menu key has no point: (-1, -1), outside every window.
    OnContextMenu(this, event->reason() == QContextMenuEvent::Keyboard ? QPoint(-1, -1) : event->globalPos());
    // Accepted even when no menu was shown, so that the request ends at this page.
    event->accept();
}

// A palette change is handled here and still passed to the base class, whereas the refresh message
// ends here, with its result stored in the message for the sender.
bool CStatisticsPage::event(QEvent* event)
{
    // The text's background is the page's face, which a sheet at night changes.
    if (event->type() == QEvent::PaletteChange && m_richText)
        m_richText->SetBackgroundColor(mfcx::GetSysColor(this, mfcx::COLOR_BTNFACE));
    if (event->type() == mfcx::CMessageEvent::EventType())
    {
        auto* message = static_cast<mfcx::CMessageEvent*>(event);
        if (message->m_message == kRefreshMessage)
        {
            message->m_result = OnRefreshRequest();
            return true;
        }
    }
    return CPredictorPage::event(event);
}

// Asks for a refresh rather than doing it: an active page is refreshed at once, a hidden one when
// it is next shown. The 0 is the message's result.
long CStatisticsPage::OnRefreshRequest()
{
    RequestRefresh();
    return 0;
}

void CStatisticsPage::OnCopy()
{
    m_richText->RunCommand(kCommandCopy);
}

void CStatisticsPage::OnSelectAll()
{
    m_richText->RunCommand(kCommandSelectAll);
}

void CStatisticsPage::OnPrint()
{
    env::RunAtBoundary(__FILE__, __LINE__,
                       [this]
                       {
                           // A named variable, because the text object is given its address.
                           const pvc::CDateTime time = GetPredictionTime();
                           CSimplePrintText text(GetPredictor(), &time);
                           const QString footer = CSimplePrintText::GetFooterText(GetPredictor());
                           const QString header = text.GetHeaderText();
                           m_richText->Print(GetDefaultPrinterName(), header, QString(), footer);
                       });
}

void CStatisticsPage::OnScrollListAndChart()
{
    // Without a predictor the feature is null, and both calls below receive that null.
    CFeature_Point* feature = GetPredictor() ? GetPredictor()->GetFeature() : nullptr;
    CDoc::SelectAndScrollChart(feature);
    CDoc::SelectFeature(feature);
}
} // namespace hv
