/*
 * Shows a document's stations as a two-level tree, with group branches on top and stations below,
 * and ties it to the global selection. Rebuild fills the model from the document and records each
 * station's item, so that the hints handled in OnUpdate can change single rows. A branch's state
 * is worked out from its children. Caret moves select the station, selection hints move the caret
 * back, and m_changingSelection stops the two from chasing each other. OnInitialUpdate has to run
 * before rows can show state images. Menu, keyboard and double-click commands go to the tree's own
 * handlers or are queued to the main window's command manager.
 */
#include "shell/widgets/ViewTree.h"

#include "dockbase/DockMainFrameBase.h"
#include "doc/Doc.h"
#include "doc/Feature_Point.h"
#include "geo/CylRect.h"
#include "mfcx/widgets/CmdTarget.h"
#include "mfcx/widgets/CommandManager.h"
#include "mfcx/widgets/DlgPositioner.h"
#include "mfcx/widgets/SystemMetrics.h"
#include "shell/widgets/DarkMode.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QStandardItemModel>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

namespace hv
{
namespace
{
constexpr int kDataRole = Qt::UserRole + 1;  // a branch's code, or a station's address
constexpr int kStateRole = Qt::UserRole + 2; // the state image
// Lowest area number whose stations get the short popups: 30 and above count, 29 does not.
constexpr int kCustomArea = 30;

const QString& PortsGroup()
{
    // The text is both the branch's label and the key looked up in m_groups. As a static it can be
    // returned by reference for the life of the program.
    static const QString text = QStringLiteral("Ports");
    return text;
}
const QString& StreamsGroup()
{
    static const QString text = QStringLiteral("Streams");
    return text;
}

// Used when the state images cannot be shown. A value that is neither excluded nor mixed comes out
// as checked.
Qt::CheckState CheckOf(int state)
{
    return state == CViewTree::StateExcluded ? Qt::Unchecked
           : state == CViewTree::StateMixed  ? Qt::PartiallyChecked
                                             : Qt::Checked;
}

void MakeOnlySelectedInTree(CFeature_Point* station)
{
    // The others are dropped first and the station is left out of that pass, so a station that is
    // already selected does not lose its selection on the way.
    CSelection::GetGlobal().DeselectAllExcept(station);
    CSelection::GetGlobal().SelectObject(station, true);
}

CFeature_Point* TreeSingleSelectedStation()
{
    CSelection& selection = CSelection::GetGlobal();
    // Gives null for an empty or multiple selection, and also when the one selected object is not
    // a CFeature_Point, so callers need a single null test.
    if (selection.GetCount() != 1)
        return nullptr;
    CSelection::CIterator it(selection);
    return it.Next() ? dynamic_cast<CFeature_Point*>(it.GetCurrent()) : nullptr;
}

QString MenuText(int id)
{
    switch (id)
    {
    case CViewTree::ID_INCLUDE:
        return QStringLiteral("Include");
    case CViewTree::ID_EXCLUDE:
        return QStringLiteral("Exclude");
    case CViewTree::ID_SCROLL_CHART_BRANCH:
    case CViewTree::ID_SCROLL_CHART:
        return QStringLiteral("Scroll Chart");
    case CViewTree::ID_SCROLL_LIST:
        return QStringLiteral("Scroll List");
    case CViewTree::ID_SCROLL_LIST_AND_CHART:
        // The doubled ampersand shows as one literal "&"; a single one would mark a keyboard
        // mnemonic, as it does in "&Properties".
        return QStringLiteral("Scroll List && Chart  ");
    case CViewTree::ID_PROPERTIES:
        return QStringLiteral("&Properties");
    case CViewTree::ID_COPY:
        // QMenu puts the text after the tab in its shortcut column. It is only a label and binds
        // no key.
        return QStringLiteral("&Copy\tCtrl+C");
    case CViewTree::ID_EXPORT:
        return QStringLiteral("Export...");
    default:
        return QString();
    }
}

// Items that are not selected take the theme's window-text colour.
class CTreeDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->state.testFlag(QStyle::State_Selected))
            return;
        // A COLORREF keeps red in the low byte, then green, then blue. For example 0x00C08040
        // gives red 64, green 128 and blue 192, so the value cannot be handed to QColor as one
        // number.
        const COLORREF c = GetDarkSysColor(mfcx::COLOR_WINDOWTEXT);
        option->palette.setColor(QPalette::Text,
                                 QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    }
};

mfcx::CCommandManager* TreeMainCommands()
{
    QWidget* main = mfcx::CDlgMonitor::GetMainWindow();
    if (!main)
        return nullptr;
    // Looks only at direct children of the main window and takes the first match. Callers must
    // cope with null, which also means that there is no main window.
    for (QObject* child : main->children())
        if (auto* commands = dynamic_cast<mfcx::CCommandManager*>(child))
            return commands;
    return nullptr;
}
} // namespace

CViewTree::CViewTree(QWidget* parent)
    : mfcx::CXTreeView(parent), m_model(std::make_unique<QStandardItemModel>())
{
    using C = CViewTree;
    // GetContextMenu returns positions in this list: 0 for a branch, 1 for a branch of custom
    // stations, 2 for a station, 3 for a custom station, 4 for an excluded item. A 0 inside a row
    // is a separator. GetPopupCommands edits these rows in place, so this is only their starting
    // content.
    m_popups = {
        {C::ID_INCLUDE, C::ID_EXCLUDE, 0, C::ID_SCROLL_CHART_BRANCH},
        {C::ID_SCROLL_CHART_BRANCH},
        {C::ID_INCLUDE, C::ID_EXCLUDE, 0, C::ID_SCROLL_CHART, C::ID_SCROLL_LIST, C::ID_SCROLL_LIST_AND_CHART,
         0, C::ID_PROPERTIES, C::ID_COPY, C::ID_EXPORT},
        {C::ID_SCROLL_LIST_AND_CHART},
        {C::ID_INCLUDE},
    };
    setModel(m_model.get());
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setExpandsOnDoubleClick(true);
    setItemDelegate(new CTreeDelegate(this));
    // Has to follow setModel, because the view gets a new selection model there and a connection
    // made earlier would stay with the old one.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { OnCurrentChanged(current); });

    OnCommand(ID_INCLUDE, [this](int) { OnInclude(true); });
    OnCommand(ID_EXCLUDE, [this](int) { OnInclude(false); });
    OnUpdateCommandUI(ID_EXCLUDE, [this](mfcx::CCmdUI& ui)
                      { ui.Enable(currentIndex().isValid() && GetState(currentIndex()) != StateExcluded); });
    OnCommand(ID_SCROLL_CHART_BRANCH, [this](int) { ScrollChartToBranch(); });
    OnUpdateCommandUI(ID_SCROLL_CHART_BRANCH,
                      [this](mfcx::CCmdUI& ui) { ui.Enable(IsBranch(currentIndex())); });
    OnCommand(ID_SCROLL_FILTER, [this](int) { ScrollFilterToSelection(); });
    OnUpdateCommandUI(ID_SCROLL_FILTER,
                      [](mfcx::CCmdUI& ui) { ui.Enable(CSelection::GetGlobal().GetCount() == 1); });
    OnCommand(ID_SCROLL_LIST_AND_CHART, [this](int) { ScrollListAndChart(); });
    OnUpdateCommandUI(ID_SCROLL_LIST_AND_CHART,
                      [this](mfcx::CCmdUI& ui)
                      {
                          auto* doc = dynamic_cast<tide::CDocBase*>(GetDocument());
                          ui.Enable(doc && doc->GetListView());
                      });
    // The tree is not printed.
    OnUpdateCommandUI(57607, [](mfcx::CCmdUI& ui) { ui.Enable(false); });
    OnUpdateCommandUI(57609, [](mfcx::CCmdUI& ui) { ui.Enable(false); });
    if (GetDarkMode().IsSupported())
        SubclassDarkTreeView(this);
}

// Undoes what OnInitialUpdate and focusInEvent set up. The document's pointer is cleared only if
// it still names this tree, since another tree may have taken the place.
CViewTree::~CViewTree()
{
    if (m_subscribed)
        if (auto* subject = pmx::CInterestSubject_DisplayPaletteInterface::GetCurrentSubject())
            subject->Unsubscribe(this);
    if (auto* doc = dynamic_cast<tide::CDocBase*>(GetDocument()); doc && doc->GetTreeView() == this)
        doc->SetTreeView(nullptr);
    // The model is a member and is destroyed before the base view, so the view lets go of it
    // first.
    setModel(nullptr);
}

// Can run more than once: the flag keeps image loading and the subscription to the first call,
// while the rows are rebuilt each time.
void CViewTree::OnInitialUpdate()
{
    RecreateToolTip();
    if (!m_subscribed)
    {
        m_subscribed = true;
        // Must come before Rebuild. SetItemState copies a pixmap into each row, and with no images
        // loaded the rows would fall back to check boxes.
        LoadStateImages();
        if (auto* subject = pmx::CInterestSubject_DisplayPaletteInterface::GetCurrentSubject())
            subject->Subscribe(this);
        // The program may start at night.
        DressItemsView(this, header());
    }
    // Takes the document's place only when it is free. Gaining focus later takes it regardless.
    if (auto* doc = dynamic_cast<tide::CDocBase*>(GetDocument()); doc && !doc->GetTreeView())
        doc->SetTreeView(this);
    Rebuild();
}

void CViewTree::RecreateToolTip()
{
    QToolTip::hideText();
    setAttribute(Qt::WA_AlwaysShowToolTips, true);
    viewport()->setAttribute(Qt::WA_AlwaysShowToolTips, true);
}

bool CViewTree::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return CXTreeView::viewportEvent(event);
    // The whole text of an item that its row cuts short.
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QRect rect = visualRect(index);
    const QRect state = GetStateImageRect(index);
    // Width left for the text after the state image, less a margin of 4 pixels. With a row from 20
    // to 119 and an image ending at 39, the room is 119 - 40 - 4 = 75, so a text 80 pixels wide
    // gets a tip.
    const int room = rect.right() - std::max(rect.left(), state.right() + 1) - 4;
    const QString text = GetText(index);
    if (index.isValid() && fontMetrics().horizontalAdvance(text) > room)
        QToolTip::showText(help->globalPos(), text, viewport(), rect);
    else
        QToolTip::hideText();
    return true;
}

// Called by the palette subject. Rows hold copies of the pixmaps, so reloading the images is not
// enough: each row's stored state is applied again to fetch the new picture.
void CViewTree::OnInterestChanged(void*)
{
    LoadStateImages();
    DressItemsView(this, header());
    // Every item takes the images of now; one repaint shows them all.
    const QSignalBlocker quiet(m_model.get());
    for (int row = 0; row < m_model->rowCount(); ++row)
    {
        QStandardItem* branch = m_model->item(row);
        SetItemState(branch, branch->data(kStateRole).toInt());
        for (int child = 0; child < branch->rowCount(); ++child)
            SetItemState(branch->child(child), branch->child(child)->data(kStateRole).toInt());
    }
    viewport()->update();
}

void CViewTree::LoadStateImages()
{
    // The old holders go first, so that the icons load afresh.
    m_stateImages.clear();
    // The order is a lookup table, as GetStateImage uses the state value as the position. The
    // mixed icon stands at both 0 and 3.
    for (const int id : {IDI_STATE_MIXED, IDI_STATE_EXCLUDED, IDI_STATE_INCLUDED, IDI_STATE_MIXED})
        m_stateImages.emplace_back(id, 2, QSize(16, 16));
}

QPixmap CViewTree::GetStateImage(int state) const
{
    if (state < 0 || size_t(state) >= m_stateImages.size())
        return {};
    // One icon that failed to load turns them all off, so the tree shows either images throughout
    // or check boxes throughout, never a mixture.
    for (const mfcx::CSizedIcon& image : m_stateImages)
        if (image.IsEmpty())
            return {};
    const mfcx::HICON handle = m_stateImages[size_t(state)].GetHIcon();
    return handle ? handle->Pixmap() : QPixmap();
}

// The one place that writes a row's state. The number in kStateRole is what the other methods
// read; the picture or check box only displays it.
void CViewTree::SetItemState(QStandardItem* item, int state)
{
    item->setData(state, kStateRole);
    const QPixmap image = GetStateImage(state);
    if (image.isNull())
    {
        // Each path clears the other role, so a row never shows both, and GetStateImageRect can
        // tell from the decoration which one is in use.
        item->setData(QVariant(), Qt::DecorationRole);
        item->setData(CheckOf(state), Qt::CheckStateRole);
    }
    else
    {
        item->setData(QVariant(), Qt::CheckStateRole);
        item->setData(image, Qt::DecorationRole);
    }
}

QRect CViewTree::GetStateImageRect(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    // Asks the style where it would draw the indicator, with only the feature that SetItemState
    // chose switched on. The 16 by 16 size has to match the one in LoadStateImages, or clicks and
    // tooltip widths would be measured against the wrong area.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    const bool image = index.data(Qt::DecorationRole).isValid();
    if (image)
    {
        option.features |= QStyleOptionViewItem::HasDecoration;
        option.decorationSize = QSize(16, 16);
        return style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
    }
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

void CViewTree::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton &&
        GetStateImageRect(index).contains(event->position().toPoint()))
    {
        // The state image is no check box: the press selects its item and goes no further.
        setCurrentIndex(index);
        return;
    }
    CXTreeView::mousePressEvent(event);
}

// Searches up the parents for the nearest docking frame, then tries the main window. With no frame
// at all the tree counts as current, so it still works on its own.
bool CViewTree::IsFramesCurrentView() const
{
    const dockbase::CDockMainFrameBase* frame = nullptr;
    for (QWidget* w = parentWidget(); w && !frame; w = w->parentWidget())
        frame = dynamic_cast<const dockbase::CDockMainFrameBase*>(w);
    if (!frame)
        frame = dynamic_cast<const dockbase::CDockMainFrameBase*>(mfcx::CDlgMonitor::GetMainWindow());
    return !frame || frame->GetActiveView() == this;
}

// Items -------------------------------------------------------------------------------------------

CFeature_Point* CViewTree::GetStation(const QModelIndex& index)
{
    // The parent test matters because a branch keeps its numeric code in the same role. Without it
    // that code would be turned into a pointer.
    if (!index.isValid() || !index.parent().isValid())
        return nullptr;
    return reinterpret_cast<CFeature_Point*>(index.data(kDataRole).value<quintptr>());
}

bool CViewTree::IsBranch(const QModelIndex& index)
{
    return index.isValid() && !index.parent().isValid();
}

int CViewTree::GetState(const QModelIndex& index) const
{
    return index.isValid() ? index.data(kStateRole).toInt() : 0;
}

QString CViewTree::GetText(const QModelIndex& index) const
{
    return index.data(Qt::DisplayRole).toString();
}

QModelIndex CViewTree::FindBranch(const QString& group) const
{
    const qsizetype at = m_groups.indexOf(group);
    if (at < 0)
        return {};
    // Rebuilds the key that Rebuild used: the code is kBranchCode plus the group's position,
    // followed by a comma. A group listed without a branch gives an invalid index.
    const auto it = m_branches.find(QStringLiteral("%1,").arg(kBranchCode + int(at)));
    return it == m_branches.end() ? QModelIndex() : it->second->index();
}

QStandardItem* CViewTree::ItemOfStation(const CFeature_Point* station) const
{
    const auto it = m_stations.find(station);
    return it == m_stations.end() ? nullptr : it->second;
}

QModelIndex CViewTree::FindStation(const CFeature_Point* station) const
{
    QStandardItem* item = ItemOfStation(station);
    return item ? item->index() : QModelIndex();
}

// A station stands for itself and a branch is represented by its first child in sorted order. An
// empty branch or invalid index gives null.
CFeature_Point* CViewTree::FirstStationBelow(const QModelIndex& index) const
{
    if (CFeature_Point* station = GetStation(index))
        return station;
    if (!index.isValid() || m_model->rowCount(index) == 0)
        return nullptr;
    return GetStation(m_model->index(0, 0, index));
}

void CViewTree::Rebuild()
{
    setUpdatesEnabled(false);
    m_changingSelection = true;
    // These maps hold plain pointers to items the model owns, so they are emptied together with
    // the model. The flag keeps caret changes during the rebuild from altering the selection.
    m_branches.clear();
    m_stations.clear();
    m_groups.clear();
    m_model->clear();
    if (auto* doc = dynamic_cast<tide::CDocBase*>(GetDocument()))
    {
        const auto it = doc->CreateFeatureIterator(1);
        while (it->Next())
        {
            CFeature_Point* station = it->GetFeature();
            const QString& group = station->IsStream() ? StreamsGroup() : PortsGroup();
            qsizetype index = m_groups.indexOf(group);
            // Branches are created when their first station turns up, so an unused group has none.
            // If the first station is a stream, Streams gets position 0 and Ports, if it appears,
            // position 1.
            if (index < 0)
            {
                index = m_groups.size();
                m_groups << group;
            }
            const int code = kBranchCode + int(index);
            const QString key = QStringLiteral("%1,").arg(code);
            // A reference to the map slot, so that assigning the new item below also records it in
            // m_branches.
            QStandardItem*& branch = m_branches[key];
            if (!branch)
            {
                branch = new QStandardItem(group);
                branch->setData(code, kDataRole);
                SetItemState(branch, StateIncluded);
                branch->setEditable(false);
                m_model->appendRow(branch);
            }
            auto* item = new QStandardItem(station->GetStationName());
            item->setData(QVariant::fromValue(reinterpret_cast<quintptr>(station)), kDataRole);
            // Set directly instead of through SetStationState, which would rescan the whole branch
            // for each station. The branches are worked out once in the loop below.
            SetItemState(item, station->IsIncluded() ? StateIncluded : StateExcluded);
            item->setEditable(false);
            item->setCheckable(false);
            branch->appendRow(item);
            m_stations[station] = item;
        }
        for (auto& [key, branch] : m_branches)
        {
            // Sorting moves the items without replacing them, so the pointers in m_stations stay
            // valid.
            branch->sortChildren(0);
            UpdateBranchState(branch);
        }
    }
    m_changingSelection = false;
    setUpdatesEnabled(true);
}

// Needs the children's states to be up to date. Three included stations and one excluded give
// mixed, four excluded give excluded, and a branch with no rows counts as included.
void CViewTree::UpdateBranchState(QStandardItem* branch)
{
    bool excluded = false;
    bool included = false;
    bool mixed = false;
    for (int row = 0; row < branch->rowCount(); ++row)
    {
        const int state = branch->child(row)->data(kStateRole).toInt();
        mixed = mixed || state == StateMixed;
        excluded = excluded || state == StateExcluded;
        included = included || state == StateIncluded;
    }
    const int state = branch->rowCount() == 0 ? StateIncluded
                      : mixed                 ? StateMixed
                      : !excluded             ? StateIncluded
                      : !included             ? StateExcluded
                                              : StateMixed;
    SetItemState(branch, state);
}

// Changes one row and then its ancestors, without a rebuild, so expansion and scroll position
// stay. A null or unknown station finds no item and is ignored.
void CViewTree::SetStationState(const CFeature_Point* station, int state)
{
    QStandardItem* item = ItemOfStation(station);
    if (!item)
        return;
    SetItemState(item, state);
    for (QStandardItem* branch = item->parent(); branch; branch = branch->parent())
        UpdateBranchState(branch);
}

// Document updates --------------------------------------------------------------------------------

void CViewTree::OnUpdate(mfcx::CView* /*sender*/, mfcx::LPARAM hint, const std::any& object)
{
    arch::CObject* cobject = nullptr;
    // The pointer form of any_cast gives null for an empty or different content instead of
    // throwing. The match is on the exact type, so senders must store an arch::CObject*, not a
    // derived pointer.
    if (auto* p = std::any_cast<arch::CObject*>(&object))
        cobject = *p;
    auto* station = dynamic_cast<CFeature_Point*>(cobject);
    switch (hint)
    {
    case tide::kHintEverything:
    case tide::kHintIncludedSetChanged:
        Rebuild();
        break;
    case tide::kHintStationNotSelected:
    case tide::kHintStationSelected:
        SyncCaretWithSelection();
        break;
    case tide::kHintStationExcluding:
        SetStationState(station, StateExcluded);
        break;
    case tide::kHintStationIncluded:
        SetStationState(station, StateIncluded);
        break;
    case tide::kHintStationDestroying:
        if (QStandardItem* item = ItemOfStation(station))
            item->setText(station->GetStationName());
        break;
    case 11:
        // Empties the tree without reading the document. The maps go first so that no lookup can
        // return an item the model has deleted.
        m_changingSelection = true;
        m_branches.clear();
        m_stations.clear();
        m_model->clear();
        m_changingSelection = false;
        break;
    default:
        break;
    }
}

// Selection ----------------------------------------------------------------------------------------

void CViewTree::OnCurrentChanged(const QModelIndex& current)
{
    // Ignores caret moves made by the tree itself, and those in a tree that is not the frame's
    // active view, so a background tree does not change the selection.
    if (m_changingSelection || !IsFramesCurrentView())
        return;
    CFeature_Point* station = GetStation(current);
    if (!station)
        return;
    // Selecting may send hints back to OnUpdate. With the flag set, SyncCaretWithSelection returns
    // at once and leaves the caret where the user put it.
    m_changingSelection = true;
    MakeOnlySelectedInTree(station);
    m_changingSelection = false;
}

void CViewTree::SyncCaretWithSelection()
{
    if (m_changingSelection)
        return;
    m_changingSelection = true;
    CSelection& selection = CSelection::GetGlobal();
    if (selection.GetCount() == 1)
    {
        const QModelIndex index = FindStation(TreeSingleSelectedStation());
        // The caret follows only to a row that is wholly in view, because setCurrentIndex would
        // otherwise scroll the tree. A row in a collapsed branch has an empty rectangle and is
        // refused too.
        if (index.isValid() && viewport()->rect().contains(visualRect(index)) && !visualRect(index).isEmpty())
            setCurrentIndex(index);
        else
            selectionModel()->clear();
    }
    else if (selection.IsEmpty())
    {
        // With nothing selected, a caret on an excluded or mixed item stays, so that its commands
        // can still be used.
        if (GetState(currentIndex()) == StateIncluded)
            selectionModel()->clear();
    }
    else
        selectionModel()->clear();
    m_changingSelection = false;
}

// Commands ---------------------------------------------------------------------------------------

void CViewTree::OnInclude(bool include)
{
    const QModelIndex caret = currentIndex();
    if (!caret.isValid())
        return;
    // The stations are gathered before any is changed. If a change leads to a rebuild, the caret
    // index goes stale, but this list does not depend on it.
    std::vector<CFeature_Point*> stations;
    if (CFeature_Point* station = GetStation(caret))
        stations.push_back(station);
    else
        for (int row = 0; row < m_model->rowCount(caret); ++row)
            stations.push_back(GetStation(m_model->index(row, 0, caret)));
    for (CFeature_Point* station : stations)
        CDoc::SetFeatureIncluded(station, include);
}

void CViewTree::ScrollChartToBranch()
{
    QModelIndex index = currentIndex();
    if (!IsBranch(index))
        return;
    // A branch with a single station is treated as that station, which is then selected and
    // scrolled to. With two or more, the index stays on the branch and the area around its
    // stations is shown.
    while (m_model->rowCount(index) == 1)
        index = m_model->index(0, 0, index);
    if (CFeature_Point* station = GetStation(index))
    {
        MakeOnlySelectedInTree(station);
        // The station is already selected, so moving the caret must not select it a second time.
        m_changingSelection = true;
        setCurrentIndex(index);
        m_changingSelection = false;
        PostCommand(ID_SCROLL_CHART);
        return;
    }
    geo::SCylRect rect;
    for (int row = 0; row < m_model->rowCount(index); ++row)
        if (CFeature_Point* station = GetStation(m_model->index(row, 0, index)))
            rect = rect.Union(station->GetPosition());
    if (auto* doc = dynamic_cast<tide::CDocBase*>(GetDocument()))
    {
        tide::CViewUpdateHint_CObject<geo::SCylRect> hint(rect);
        // The cast stores the exact type that OnUpdate looks for. The hint is a local object, so
        // receivers may use the pointer only during this call.
        doc->UpdateAllViewsAndPanels(this, tide::kHintShowRect, std::any(static_cast<arch::CObject*>(&hint)));
    }
}

void CViewTree::ScrollFilterToSelection()
{
    const QModelIndex index = FindStation(TreeSingleSelectedStation());
    if (!index.isValid())
        return;
    // Unlike SyncCaretWithSelection, this brings an off-screen or collapsed station into view
    // before putting the caret on it.
    scrollTo(index);
    m_changingSelection = true;
    setCurrentIndex(index);
    m_changingSelection = false;
}

void CViewTree::ScrollListAndChart()
{
    CFeature_Point* station = GetStation(currentIndex());
    if (!station)
        return;
    MakeOnlySelectedInTree(station);
    // Both commands are queued, so they run in this order after the current event, when the
    // selection is already made.
    PostCommand(ID_SCROLL_LIST);
    PostCommand(ID_SCROLL_CHART);
}

void CViewTree::PostCommand(int id)
{
    // Does nothing without a command manager. The manager is the context object, so Qt drops the
    // queued call if it is destroyed first, and the lambda does not touch the tree.
    if (mfcx::CCommandManager* commands = TreeMainCommands())
        QMetaObject::invokeMethod(
            commands, [commands, id] { commands->Execute(id); }, Qt::QueuedConnection);
}

// Popups -----------------------------------------------------------------------------------------

int CViewTree::GetContextMenu() const
{
    // Exclusion is tested first, so an excluded item gets popup 4 whatever its area. An included
    // station in area 30 gets 3 and one in area 29 gets 2; a branch is judged by its first
    // station. No caret gives -1.
    const QModelIndex caret = currentIndex();
    if (!caret.isValid())
        return -1;
    if (GetState(caret) == StateExcluded)
        return 4;
    const CFeature_Point* first = FirstStationBelow(caret);
    const bool custom = first && first->GetArea().GetNumber() >= kCustomArea;
    if (IsBranch(caret))
        return custom ? 1 : 0;
    return custom ? 3 : 2;
}

std::vector<int> CViewTree::GetPopupCommands(int popup)
{
    if (popup < 0 || size_t(popup) >= m_popups.size())
        return {};
    // A reference, so changes last until the next call. Include is removed for an included item,
    // and a later mixed branch using the same popup needs it put back at the front. The caret must
    // already be on the item the menu is for.
    std::vector<int>& items = m_popups[size_t(popup)];
    const int state = GetState(currentIndex());
    const auto include = std::find(items.begin(), items.end(), ID_INCLUDE);
    if (state == StateIncluded && include != items.end())
        items.erase(include);
    else if (state == StateMixed && (items.empty() || items.front() != ID_INCLUDE))
        items.insert(items.begin(), ID_INCLUDE);
    return items;
}

int CViewTree::GetDefaultCommand(int popup) const
{
    // Only the two station popups have a default. 0 means none, which also covers the -1 that
    // GetContextMenu gives without a caret.
    if (popup != 2 && popup != 3)
        return 0;
    auto* doc = dynamic_cast<tide::CDocBase*>(GetDocument());
    return doc && doc->GetListView() ? ID_SCROLL_LIST_AND_CHART : ID_SCROLL_CHART;
}

void CViewTree::RunDefaultCommand()
{
    const int id = GetDefaultCommand(GetContextMenu());
    // An excluded station ends here, since popup 4 has no default, so Enter or a double click on
    // it runs no command.
    if (id == 0)
        return;
    // Through the main frame's route when there is one (the tree is in it), else straight to the tree.
    if (TreeMainCommands())
        PostCommand(id);
    else
        OnCmdMsg(id, mfcx::ECmdCode::command, nullptr);
}

void CViewTree::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex at =
        event->reason() == QContextMenuEvent::Keyboard ? currentIndex() : indexAt(event->pos());
    if (!at.isValid())
        return;
    // The popup choice, the enable checks and the command handlers all read the current index, so
    // the clicked item must become current before the menu is built.
    setCurrentIndex(at);
    const int popup = GetContextMenu();
    const std::vector<int> commands = GetPopupCommands(popup);
    const int defaultId = GetDefaultCommand(popup);
    QMenu menu(this);
    for (const int id : commands)
    {
        if (id == 0)
        {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(MenuText(id));
        mfcx::CCmdUI ui(id, action);
        // When no handler answers the update, the action stays enabled, as the command may belong
        // to the main window, to which the trigger below passes it.
        action->setEnabled(OnCmdMsg(id, mfcx::ECmdCode::update, &ui) ? action->isEnabled() : true);
        if (id == defaultId)
        {
            QFont font = action->font();
            font.setBold(true);
            action->setFont(font);
        }
        connect(action, &QAction::triggered, this,
                [this, id]
                {
                    if (!OnCmdMsg(id, mfcx::ECmdCode::command, nullptr))
                        PostCommand(id);
                });
    }
    const QPoint global = event->reason() == QContextMenuEvent::Keyboard
                              ? viewport()->mapToGlobal(visualRect(at).center())
                              : event->globalPos();
    menu.exec(global);
}

void CViewTree::keyPressEvent(QKeyEvent* event)
{
    // Swallowed so that the base view does not act on the space bar.
    if (event->key() == Qt::Key_Space)
        return;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
    {
        const QModelIndex caret = currentIndex();
        if (IsBranch(caret))
            setExpanded(caret, !isExpanded(caret));
        else if (caret.isValid())
            RunDefaultCommand();
        return;
    }
    CXTreeView::keyPressEvent(event);
}

void CViewTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base class goes first and expands or collapses a branch. Only a station then runs a
    // default command.
    CXTreeView::mouseDoubleClickEvent(event);
    if (GetStation(currentIndex()))
        RunDefaultCommand();
}

void CViewTree::focusInEvent(QFocusEvent* event)
{
    CXTreeView::focusInEvent(event);
    // The tree focused last becomes the document's tree view, even if another one held the place.
    if (auto* doc = dynamic_cast<tide::CDocBase*>(GetDocument()))
        doc->SetTreeView(this);
}
} // namespace hv
