#include "shell/widgets/MainFrame.h"

#include "core/AccessValueFormats.h"
#include "core/ApplicationValueFormats.h"
#include "dockbase/DockDocBase.h"
#include "doc/Doc.h"
#include "doc/PropSheet.h"
#include "doc/ShellHooks.h"
#include "doc/widgets/PointPropertiesSheet.h"
#include "doc/widgets/StationPages.h"
#include "mfcx/widgets/DlgPositioner.h"
#include "mfcx/widgets/DynamicDialog.h"
#include "mfcx/widgets/Interaction.h"
#include "mfcx/widgets/Resources.h"
#include "mfcx/widgets/XPropSheet.h"
#include "pmx/ProfileKeys.h"
#include "shell/widgets/ExportDlg.h"
#include "shell/widgets/HelpViewer.h"
#include "shell/widgets/NoticesDlg.h"
#include "shell/widgets/OptionsPages.h"
#include "shell/widgets/RegionsPage.h"
#include "shell/widgets/UpdateNoticesWizard.h"
#include "shell/widgets/ViewChart.h"
#include "shell/widgets/ViewDocks.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>

#include <type_traits>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
constexpr int kOptionsCaption = 129;
constexpr int kTitleYear = 2025;
// The largest of the options pages' templates, and the sun and moon page's, in dialog units.
constexpr QSize kOptionsPageUnits(301, 138);
constexpr QSize kPointPageUnits(278, 194);

// The page gets the room of its template and places its controls for it.
void SizePage(mfcx::CXPropPage& page, const QSize& dialogUnits)
{
    const QSize size = mfcx::DialogUnitsToPixels(page.font(), dialogUnits);
    page.resize(size);
    page.setMinimumSize(size);
}

// The sheets' keys: print, the help commands, options, find and the palette.
void EnsureSheetAccelerators()
{
    auto& registry = mfcx::CResourceRegistry::Instance();
    if (registry.FindAccelerators(CMainFrame::kSheetAccelerators))
        return;
    registry.SetAccelerators(CMainFrame::kSheetAccelerators, {{QKeySequence(Qt::CTRL | Qt::Key_P), 57607},
                                                              {QKeySequence(Qt::CTRL | Qt::Key_F1), 57670},
                                                              {QKeySequence(Qt::SHIFT | Qt::Key_F1), 57669},
                                                              {QKeySequence(Qt::Key_F2), 32773},
                                                              {QKeySequence(Qt::Key_F3), 32864},
                                                              {QKeySequence(Qt::CTRL | Qt::Key_F3), 32865},
                                                              {QKeySequence(Qt::Key_F7), 32861}});
}

// The value formats of the application, or the frame's own while there is no application (tests).
SValueFormats& ValueFormats()
{
    if (SValueFormats* formats = GetApplicationValueFormats())
        return *formats;
    static SValueFormats own{CreateFormatterDBs()};
    return own;
}

// The sun and moon page of a chart position: made without a station, and placed at the position where
// the page offers that.
template <class TPage> std::shared_ptr<TPage> MakePointPage()
{
    if constexpr (std::is_default_constructible_v<TPage>)
        return std::make_shared<TPage>();
    else
        return std::make_shared<TPage>(nullptr);
}

template <class TPage> void PlacePointPage(TPage& page, const pvc::CGeoPoint& position)
{
    if constexpr (requires { page.SetPosition(position); })
        page.SetPosition(position);
}

// Made modeless and hidden over the frame, with the sheets' keys and icon.
void PrepareSheet(mfcx::CXPropSheet& sheet)
{
    sheet.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    sheet.SetAcceleratorId(CMainFrame::kSheetAccelerators);
    sheet.SetIcons(CMainFrame::kSheetIcon);
    sheet.Create(false);
}

CNotices* s_notices = nullptr;

// The Regions page's way to the chart: the frame's chart view once it is set up, asked afresh each time.
IRegionsChartView* RegionsChart(CViewChart* view)
{
    struct SChart : IRegionsChartView
    {
        geo::SCylRect GetVisibleCylRect() override { return view->GetVisibleCylRect(); }
        void ZoomToRect(const geo::SCylRect& rect) override { view->ZoomToRect(rect); }
        CViewChart* view = nullptr;
    };
    static SChart chart;
    chart.view = view;
    return view && view->IsCreated() ? &chart : nullptr;
}
} // namespace

void CMainFrame::SetNotices(CNotices* notices)
{
    s_notices = notices;
}

CMainFrame::CMainFrame(QWidget* parent) : tide::CMainFrameBase(parent)
{
    EnsureSheetAccelerators();
    // What the chart asks of its frame: the sun and moon of a position, and help on a topic.
    CViewChart::SetNotices(s_notices);
    CViewChart::SetPointPropertiesHook([this](const pvc::CGeoPoint& position) { ShowPointProperties(position); });
    CViewChart::SetHelpHook([this](int topic) { HtmlHelp(std::uint32_t(topic), tide::HH_HELP_CONTEXT); });
    SetRegionsChartViewHook([this] { return RegionsChart(dynamic_cast<CViewChart*>(GetChartView())); });
    // The document hands the tree's and the list's part to another view of the panels' kinds.
    tide::CDocBase::SetViewKinds(GetTreeDockClass().isKindOf, GetListDockClass().isKindOf);
    OnUpdateFrameTitle(true);
}

CMainFrame::~CMainFrame()
{
    // The sheets go with the frame's children; the page they showed goes with this pointer.
    if (m_pointProperties)
        m_pointProperties->removeEventFilter(this);
    if (m_options)
        m_options->removeEventFilter(this);
    tide::CDocBase::SetViewKinds({}, {});
    if (m_options)
        SetShowOptionsPageHook({});
    SetRegionsChartViewHook({});
    CViewChart::SetPointPropertiesHook({});
    CViewChart::SetHelpHook({});
    CViewChart::SetNotices(nullptr);
}

bool CMainFrame::OnCreate()
{
    if (!tide::CMainFrameBase::OnCreate())
        return false;
    // The chart fills the middle, as the view of the first document.
    if (!GetChartView())
    {
        const tide::SViewClass chart = GetChartViewClass();
        if (mfcx::CView* view = chart.create ? chart.create(this) : nullptr)
        {
            setCentralWidget(view->GetViewWidget());
            if (dockbase::CDockDocBase* document = dockbase::GetFirstDocument())
                document->AddView(view);
            view->OnInitialUpdate();
        }
    }
    OnUpdateFrameTitle(true);
    return true;
}

// ---- Options and point properties

void CMainFrame::CreateOptionsWindows()
{
    if (m_options)
        return;
    const QString caption = mfcx::CResourceRegistry::Instance().LoadString(kOptionsCaption);
    m_options = new mfcx::CXPropSheet(this, false, false, caption.isEmpty() ? u"Options"_s : caption);
    SValueFormats& formats = ValueFormats();
    m_pages[PageVessel] = std::make_shared<COptionsPage_Clearance>(formats);
    m_pages[PagePalette] = std::make_shared<COptionsPage_Palette_Ostrel>();
    m_pages[PageTimeZone] = std::make_shared<COptionsPage_TimeZone>();
    m_pages[PageUnits] = std::make_shared<COptionsPage_Units>(formats);
    m_pages[PageRegions] =
        std::make_shared<COptionsPage_Regions>(CAccess_ValueFormats(formats).GetPortLatLonFormatterDB());
    m_pages[PageFiles] = std::make_shared<COptionsPage_Files>();
    for (const auto& page : m_pages)
    {
        SizePage(*page.second, kOptionsPageUnits);
        m_options->AddSharedPage(page.second);
    }
    m_options->SetActivePage(PageVessel);
    PrepareSheet(*m_options);
    m_options->installEventFilter(this);
    // The station pages open the options at a page of their choice.
    SetShowOptionsPageHook([this](int key) { ShowOptionsPage(key); });

    m_pointProperties = new CPointPropertiesSheet(this);
    m_pointPage = MakePointPage<CFeaturePageAstro>();
    SizePage(*m_pointPage, kPointPageUnits);
    m_pointProperties->AddSharedPage(m_pointPage);
    PrepareSheet(*m_pointProperties);
    m_pointProperties->installEventFilter(this);
}

void CMainFrame::ShowPointProperties(const pvc::CGeoPoint& position)
{
    if (!m_pointProperties || !m_pointPage)
        return;
    PlacePointPage(*m_pointPage, position);
    m_pointPage->RefreshFromModel();
    if (m_pointProperties->isVisible() && !mfcx::IsWindowObscured(m_pointProperties))
        return;
    mfcx::CDlgPositioner(1).PositionWindow(m_pointProperties, this, true);
}

// ---- The concrete frame's part

tide::SViewClass CMainFrame::GetTreeDockClass() const
{
    return {[](QWidget* parent) -> mfcx::CView* { return new CViewTreeDock(parent); },
            [](mfcx::CView* view) { return dynamic_cast<CViewTreeDock*>(view) != nullptr; }};
}

tide::SViewClass CMainFrame::GetListDockClass() const
{
    return {[](QWidget* parent) -> mfcx::CView*
            {
                auto* list = new CViewListDock(parent);
                list->SetNotices(s_notices);
                return list;
            },
            [](mfcx::CView* view) { return dynamic_cast<CViewListDock*>(view) != nullptr; }};
}

tide::SViewClass CMainFrame::GetChartViewClass() const
{
    return MakeChartViewClass();
}

void CMainFrame::SetSearchPattern(const QString& pattern)
{
    CDoc::SetSearchText(pattern);
}

void CMainFrame::ShowGeographicArea(const geo::SCylRect& area)
{
    CDoc::ShowRect(area);
    CDoc::ScrollList(area);
}

// ---- Help

void CMainFrame::HtmlHelp(std::uint32_t data, unsigned command)
{
    const mfcx::CWaitCursor wait;
    const QString folder = GetHelpFolder();
    if (!QFileInfo(folder).isDir())
    {
        mfcx::GetInteraction().MessageBox(this, u"Failed to find help file\n\n"_s + folder,
                                          QApplication::applicationDisplayName(), mfcx::MB_OK);
        return;
    }
    if (m_help && m_help->GetFolder() != folder)
        delete m_help;
    if (!m_help)
        m_help = new CHelpViewer(folder, this);
    if (!m_help->ShowTopic(data, command) && !m_help->ShowTopic(kDefaultHelpContext, command))
        return;
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

std::uint32_t CMainFrame::GetWindowHelpContext(const QWidget* window) const
{
    if (!window)
        return 0;
    if (window == m_options)
        return kOptionsHelpContext;
    if (window == m_pointProperties)
        return kPointPropertiesHelpContext;
    if (window == centralWidget())
        return kChartHelpContext;
    if (dynamic_cast<const CViewTreeDock*>(window))
        return kFilterHelpContext;
    if (dynamic_cast<const CViewListDock*>(window))
        return kListHelpContext;
    if (dynamic_cast<const CPropSheet*>(window))
        return kStationSheetHelpContext;
    if (dynamic_cast<const CNoticesDlg*>(window))
        return kNoticesHelpContext;
    if (dynamic_cast<const CUpdateNoticesWiz*>(window))
        return kUpdateNoticesHelpContext;
    if (dynamic_cast<const CExportDlg*>(window))
        return kExportHelpContext;
    return 0;
}

// ---- Title

QString CMainFrame::GetFrameTitle()
{
    return pmx::GetProfileProductName() + u" %1"_s.arg(kTitleYear);
}

void CMainFrame::OnUpdateFrameTitle(bool /*addToTitle*/)
{
    m_settingTitle = true;
    setWindowTitle(GetFrameTitle());
    m_settingTitle = false;
}

bool CMainFrame::event(QEvent* event)
{
    const bool handled = tide::CMainFrameBase::event(event);
    // Whoever names the window (a document that opens, a file dropped in), the title stays the product's.
    if (event->type() == QEvent::WindowTitleChange && !m_settingTitle && windowTitle() != GetFrameTitle())
        OnUpdateFrameTitle(true);
    return handled;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // F1 in the options or the sun and moon window asks for its help, as in the frame.
    if ((watched == m_options || watched == m_pointProperties) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier)
    {
        OnCmdMsg(tide::ID_HELP, mfcx::ECmdCode::command, nullptr);
        return true;
    }
    return tide::CMainFrameBase::eventFilter(watched, event);
}
} // namespace hv
