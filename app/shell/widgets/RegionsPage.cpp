/*
 * Shows an options page that lists named chart regions and lets the user add, rename, delete,
 * restore and zoom to them. Changes are made in m_working, a copy of the region list, and reach
 * the shared list only in StoreToModel. Each list row stores the index of its region in that copy,
 * so a command that alters the copy's size or order fills the list again. Names are edited in a
 * text control laid over the row. The commands first close that control through EndEdit and only
 * then read the selection.
 */
#include "shell/widgets/RegionsPage.h"

#include "doc/widgets/PortPageParts.h"
#include "mfcx/widgets/Message.h"
#include "mfcx/widgets/TextCtrl.h"
#include "mfcx/widgets/WindowFacts.h"
#include "mfcx/widgets/XButton.h"
#include "mfcx/widgets/XListCtrl.h"
#include "pvcui/LatLonFormatter.h"
#include "pvcui/LatLonFormatterDB.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QMenu>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
// The first number of each entry is the id that the constructor gives to a control, so an id has
// to be changed in both places.
constexpr mfcx::SLayoutItem kLayout[] = {{1130, 1, 1}, {1122, 2, 2}, {1398, 2, 2}, {1002, 2, 0},
                                         {1063, 2, 0}, {1399, 2, 0}, {1396, 2, 0}};
constexpr int kEditCommand = 32966;
constexpr int kDeleteCommand = 32967;
constexpr int kGoToCommand = 32968;
// Holds the region's index in m_working. It is valid only until the vector's size or order
// changes, after which FillList must run.
constexpr int kRowDataRole = Qt::UserRole + 7;

// A function-local static is constructed on first use, so the hook can be set or read at any point
// of start-up.
RegionsChartViewHook& ChartViewHook()
{
    static RegionsChartViewHook hook;
    return hook;
}

// Gives null both when no hook is set and when the hook finds no view, so callers test the result
// before using it.
IRegionsChartView* FindChartView()
{
    return ChartViewHook() ? ChartViewHook()() : nullptr;
}
} // namespace

void SetRegionsChartViewHook(RegionsChartViewHook hook)
{
    ChartViewHook() = std::move(hook);
}

// The formatter may be null; SetRowTexts then leaves the position column blank.
COptionsPage_Regions::COptionsPage_Regions(std::shared_ptr<pvcui::CLatLonFormatterDB> positionFormatter)
    : mfcx::CXPropPage(kLayout, u"Regions"_s), m_list(new mfcx::CXListCtrl(this)),
      m_positionFormatter(std::move(positionFormatter))
{
    MakeStatic(this, -1, u"Scroll and zoom the chart to a region"_s, {7, 7, 200, 9});
    PlaceControl(this, m_list, 1130, {7, 18, 230, 80});
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    const auto button = [this](int id, const QString& text, const QRect& du)
    {
        auto* made = new mfcx::CXButton(this);
        made->setText(text);
        PlaceControl(this, made, id, du);
        return made;
    };
    m_add = button(1002, u"&Add a new region for the current chart view"_s, {243, 18, 50, 14});
    m_edit = button(1063, u"&Edit the name of the selected region"_s, {243, 35, 50, 14});
    m_delete = button(1399, u"&Delete the selected region(s)"_s, {243, 52, 50, 14});
    m_goTo = button(1396, u"&Go To"_s, {243, 84, 50, 14});
    MakeStatic(this, 1122, u"You can re-instate the regions that were supplied when Zelvane was installed."_s,
               {7, 104, 230, 18});
    m_restore = button(1398, u"Restore"_s, {243, 104, 50, 14});
    QObject::connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    QObject::connect(m_edit, &QPushButton::clicked, this, [this] { OnEdit(); });
    QObject::connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    QObject::connect(m_goTo, &QPushButton::clicked, this, [this] { OnGoTo(); });
    QObject::connect(m_restore, &QPushButton::clicked, this, [this] { OnRestore(); });
    QObject::connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { OnGoTo(); });
    // A scroll area reports this point in viewport coordinates, hence the mapping through the
    // viewport and not through the list itself.
    QObject::connect(m_list, &QWidget::customContextMenuRequested, this,
                     [this](QPoint point) { OnContextMenu(m_list->viewport()->mapToGlobal(point)); });
    ArrangeForTemplate(*this, {300, 138});
}

COptionsPage_Regions::~COptionsPage_Regions()
{
    // Pairs with the Subscribe in OnInitPage, so that no palette notice reaches a destroyed page.
    pmx::GetDisplayPaletteSubject().Unsubscribe(this);
}

void COptionsPage_Regions::OnInitPage()
{
    BuildImages();
    const mfcx::SListColumn columns[] = {{-1, u"Name"_s, mfcx::LVCFMT_LEFT, 150},
                                         {-1, u"Position of Centre"_s, mfcx::LVCFMT_LEFT, 120}};
    m_list->SetColumns(columns);
    pmx::GetDisplayPaletteSubject().Subscribe(this);
    m_add->SetIconResource(241, {16, 16});
    m_edit->SetIconResource(171, {16, 16});
    m_delete->SetIconResource(172, {16, 16});
    m_list->SetEditMessage(kListEditMessage);
    m_list->SetNotificationTarget(this);
    m_list->SetEditing(false);
    // The selection model exists once the list has its model.
    QObject::connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                     [this] { UpdateButtons(); });
}

// Serves both the first set-up and later palette changes.
void COptionsPage_Regions::BuildImages()
{
    // Detached while the images are made again for the palette.
    m_list->SetImageList(mfcx::CImageList(), mfcx::LVSIL_SMALL);
    // An empty source means the bitmap has not been loaded yet; after that the images are rebuilt
    // from the source already held.
    if (m_images.Source().GetImageCount() == 0)
        m_images.LoadBitmap(242, {16, 16}, 0);
    else
        m_images.Rebuild();
    if (m_images.GetImageCount() > 0)
        m_list->SetImageList(m_images, mfcx::LVSIL_SMALL);
}

// Acts only in the saving direction, since RefreshFromModel fills the page. An open editor is
// committed here, before StoreToModel writes m_working.
void COptionsPage_Regions::DoDataExchange(mfcx::CDataExchange& dx)
{
    if (!dx.m_bSaveAndValidate)
        return;
    EndEdit(false, true);
    // A name left empty keeps the editor, and the sheet does not apply.
    if (m_editor)
    {
        dx.PrepareEditCtrl(kEditorId);
        dx.Fail();
    }
}

// Replaces the working copy, dropping changes not yet stored as well as the pending uses in
// m_used.
void COptionsPage_Regions::RefreshFromModel()
{
    m_working = GetRegions();
    m_used.clear();
    FillList();
    UpdateButtons();
}

// The list is replaced first, so that the uses are recorded against the new regions. It is then
// read back, so that m_working and the row indices match what the model now holds.
bool COptionsPage_Regions::StoreToModel()
{
    ReplaceRegions(m_working);
    for (const SRegion& region : m_used)
        UseRegion(region);
    m_working = GetRegions();
    m_used.clear();
    FillList();
    return true;
}

// Rebuilds every row, which loses the selection; callers that need one must select again
// afterwards.
void COptionsPage_Regions::FillList()
{
    m_list->setUpdatesEnabled(false);
    QStandardItemModel& model = m_list->Model();
    model.removeRows(0, model.rowCount());
    for (std::size_t i = 0; i < m_working.size(); ++i)
    {
        auto* first = new QStandardItem;
        first->setData(0, mfcx::CXListCtrl::ImageRole);
        first->setData(int(i), kRowDataRole);
        first->setEditable(false);
        auto* second = new QStandardItem;
        second->setEditable(false);
        model.appendRow({first, second});
        // The row has to be in the model already, because SetRowTexts looks its items up by row
        // number.
        SetRowTexts(int(i));
    }
    m_list->setUpdatesEnabled(true);
}

// Takes both texts from m_working, so it also brings back the old name after a discarded edit. The
// position stays blank for an empty rectangle or when there is no current formatter.
void COptionsPage_Regions::SetRowTexts(int row)
{
    QStandardItemModel& model = m_list->Model();
    QStandardItem* first = model.item(row, 0);
    QStandardItem* second = model.item(row, 1);
    if (!first || !second)
        return;
    const SRegion& region = GetRegionAt(m_working, first->data(kRowDataRole).toInt());
    first->setText(region.name);
    QString centre;
    if (m_positionFormatter && !region.rectangle.IsEmpty())
        if (const auto formatter = m_positionFormatter->GetCurrent())
            centre = pvcui::FormatLatLon(region.rectangle.GetCentreGeoPoint(), *formatter, true, true);
    second->setText(centre);
}

std::vector<int> COptionsPage_Regions::SelectedRows() const
{
    std::vector<int> rows;
    if (const QItemSelectionModel* selection = m_list->selectionModel())
        for (const QModelIndex& index : selection->selectedRows())
            rows.push_back(index.row());
    // The selection model promises no order; sorting makes front() the topmost selected row.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// An open editor with empty text blocks Add and Edit but not Delete or Go To, which discard an
// invalid name. With two rows selected and no editor, Add and Delete are enabled while Edit and Go
// To are not.
void COptionsPage_Regions::UpdateButtons()
{
    const std::size_t selected = SelectedRows().size();
    const bool editorValid = !m_editor || (m_editColumn == 0 && !m_editor->GetText().isEmpty());
    m_add->setEnabled(editorValid);
    m_edit->setEnabled(editorValid && selected == 1);
    m_delete->setEnabled(selected >= 1);
    m_goTo->setEnabled(selected == 1);
}

void COptionsPage_Regions::SelectOnly(int row)
{
    QItemSelectionModel* selection = m_list->selectionModel();
    if (!selection)
        return;
    const QModelIndex index = m_list->Model().index(row, 0);
    // Whole rows are selected because selectedRows() reports only rows with every column selected.
    selection->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

// Gives 0 for either column: column 0 matches at i = 0, and column 1 at i = 1, as (1 + 1) % 2 is
// 0.
int COptionsPage_Regions::NextEditableColumn(int column)
{
    // Of the two columns only the name is editable.
    for (int i = 0; i < 2; ++i)
        if ((column + i) % 2 == 0)
            return 0;
    return 0;
}

// Expects no editor to be open; callers close it or check first. Any column but 0 and any row
// outside the list are ignored.
void COptionsPage_Regions::BeginEdit(int row, int column)
{
    if (column != 0 || row < 0 || row >= m_list->Model().rowCount())
        return;
    const QModelIndex index = m_list->Model().index(row, 0);
    // Scrolling comes first, because the label rectangle read below depends on the scroll
    // position.
    m_list->scrollTo(index);
    QWidget* viewport = m_list->viewport();
    QRect rect = m_list->GetItemRects(row).label;
    // The editor is a child of the page, not of the viewport, so its rectangle is mapped to page
    // coordinates.
    rect.moveTopLeft(viewport->mapTo(this, rect.topLeft()));
    const QRect client(viewport->mapTo(this, QPoint(0, 0)), viewport->size());
    // Trims the sides to the visible list but moves the box vertically, keeping its height. With
    // the viewport at x = 10 and 200 wide, a label from -10 to 140 becomes 10 to 140.
    rect.setLeft(std::max(rect.left(), client.left()));
    rect.setRight(std::min(rect.right(), client.right()));
    if (rect.top() < client.top())
        rect.moveTop(client.top());
    else if (rect.bottom() > client.bottom())
        rect.moveBottom(client.bottom());

    const SRegion& region = GetRegionAt(m_working, m_list->Model().item(row, 0)->data(kRowDataRole).toInt());
    m_editor = std::make_unique<mfcx::CTextCtrl>();
    m_editor->Create(this, rect, kEditorId);
    m_editor->SetNotifyMessages(mfcx::WM_VALUECHANGED, 0);
    m_editor->SetAllowEmpty(false);
    m_editor->SetText(region.name);
    m_editor->raise();
    m_editor->show();
    m_editor->selectAll();
    m_editor->setFocus();
    // Typing in the editor updates the buttons that follow its validity.
    QObject::connect(m_editor.get(), &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    // Both fields must be set before UpdateButtons below, which counts an open editor as valid
    // only when its column is 0.
    m_editRow = row;
    m_editColumn = 0;
    m_list->SetEditing(true);
    UpdateButtons();
}

// Returns true when no editor is left open. With discardInvalid set the editor closes in every
// case and an invalid name is dropped; otherwise an invalid name brings up a message and keeps the
// editor open. A valid name is written to m_working only if commit is set.
bool COptionsPage_Regions::EndEdit(bool discardInvalid, bool commit)
{
    if (!m_editor)
        return true;
    const bool good = discardInvalid ? m_editor->Validate(false) : m_editor->ValidateWithMessage();
    if (good)
    {
        if (commit && m_editColumn == 0)
        {
            QStandardItem* item = m_list->Model().item(m_editRow, 0);
            if (item)
            {
                const int index = item->data(kRowDataRole).toInt();
                // Only the name changes; the region keeps its rectangle.
                SetRegionAt(m_working, index, m_editor->GetText(), GetRegionAt(m_working, index).rectangle);
            }
        }
        m_editor.reset();
    }
    else if (discardInvalid)
        m_editor.reset();
    if (!m_editor)
    {
        // Runs before m_editRow is reset, as it needs the row that was being edited.
        SetRowTexts(m_editRow);
        m_editRow = -1;
        m_editColumn = -1;
        m_list->SetEditing(false);
    }
    UpdateButtons();
    return !m_editor;
}

// Request 0 ends the edit but keeps an invalid name open, 1 ends it and drops an invalid name, and
// 2 starts an edit unless one is already open.
void COptionsPage_Regions::OnListEditMessage(int request, int column, int row)
{
    switch (request)
    {
    case 0:
        EndEdit(false, true);
        break;
    case 1:
        EndEdit(true, true);
        break;
    case 2:
        if (!m_editor)
            BeginEdit(row, NextEditableColumn(column));
        break;
    default:
        break;
    }
}

void COptionsPage_Regions::OnAdd()
{
    // Always closes the editor, which BeginEdit below relies on.
    EndEdit(true, true);
    IRegionsChartView* chart = FindChartView();
    if (!chart)
        return;
    AddNewRegion(m_working, chart->GetVisibleCylRect());
    FillList();
    OnChangeCommand();
    UpdateButtons();
    // Read after FillList, so that the last row of the new list is selected and opened for naming.
    const int last = m_list->Model().rowCount() - 1;
    SelectOnly(last);
    BeginEdit(last, 0);
}

// While the name is being edited, the next column works out as 0 again, so the command returns and
// leaves the editor as it is.
void COptionsPage_Regions::OnEdit()
{
    const int column = NextEditableColumn(m_editor ? m_editColumn + 1 : 0);
    if (m_editor && column == m_editColumn)
        return;
    EndEdit(false, true);
    const std::vector<int> selected = SelectedRows();
    if (!m_editor && selected.size() == 1)
        BeginEdit(selected.front(), column);
}

void COptionsPage_Regions::OnDelete()
{
    EndEdit(true, true);
    const std::vector<int> selected = SelectedRows();
    if (selected.empty())
        return;
    // Regions are marked first and copied in one pass, so no index shifts midway. With A, B, C, D
    // and rows 1 and 3 selected, A and C are kept.
    std::vector<bool> gone(m_working.size(), false);
    for (const int row : selected)
    {
        const int index = m_list->Model().item(row, 0)->data(kRowDataRole).toInt();
        if (index >= 0 && std::size_t(index) < gone.size())
            gone[std::size_t(index)] = true;
    }
    CRegionList kept;
    for (std::size_t i = 0; i < m_working.size(); ++i)
        if (!gone[i])
            kept.push_back(m_working[i]);
    m_working = std::move(kept);
    FillList();
    OnChangeCommand();
    UpdateButtons();
}

void COptionsPage_Regions::OnGoTo()
{
    EndEdit(true, true);
    const std::vector<int> selected = SelectedRows();
    if (selected.empty())
        return;
    const int index = m_list->Model().item(selected.front(), 0)->data(kRowDataRole).toInt();
    // A copy, since m_used may have to hold the region after m_working has changed.
    const SRegion region = GetRegionAt(m_working, index);
    IRegionsChartView* chart = FindChartView();
    if (!chart)
        return;
    chart->ZoomToRect(region.rectangle);
    // With unsaved changes the index may not fit the stored list, so the region itself is kept
    // until StoreToModel records the use. Without them the use is recorded at once by index.
    if (IsModified())
        m_used.push_back(region);
    else
        UseRegionAt(index);
}

// Puts the installed regions first, followed by those whose names match none of them, ignoring
// case. With A, B, C installed and b, X in the list, the result is A, B, C, X, and b gives way to
// the installed B. If every installed name is present, nothing changes.
void COptionsPage_Regions::OnRestore()
{
    EndEdit(true, true);
    const CRegionList& installed = GetInstalledRegions();
    std::vector<bool> marked(m_working.size(), false);
    std::size_t count = 0;
    for (const SRegion& region : installed)
        for (std::size_t i = 0; i < m_working.size(); ++i)
            if (m_working[i].name.compare(region.name, Qt::CaseInsensitive) == 0)
            {
                // Counts a row once even if two installed names match it.
                if (!marked[i])
                    ++count;
                marked[i] = true;
                break;
            }
    if (count == installed.size())
        return;
    CRegionList restored = installed;
    for (std::size_t i = 0; i < m_working.size(); ++i)
        if (!marked[i])
            restored.push_back(m_working[i]);
    m_working = std::move(restored);
    FillList();
    OnChangeCommand();
    UpdateButtons();
}

// Built on first use and then kept. PrepareContextMenu addresses the actions by position, so their
// order here matters.
QMenu& COptionsPage_Regions::GetContextMenu()
{
    if (!m_menu)
    {
        m_menu = std::make_unique<QMenu>();
        m_menu->addAction(u"Edit"_s)->setData(kEditCommand);
        m_menu->addAction(u"Delete"_s)->setData(kDeleteCommand);
        m_menu->addAction(u"Goto"_s)->setData(kGoToCommand);
    }
    return *m_menu;
}

// Returns false, and no menu appears, while an invalid name keeps the editor open. The point is
// passed by reference because (-1, -1) is replaced by a position taken from the list, which the
// caller then uses.
bool COptionsPage_Regions::PrepareContextMenu(QPoint& globalPoint)
{
    if (!EndEdit(false, true))
        return false;
    QPoint& point = globalPoint;
    if (point == QPoint(-1, -1))
        point = m_list->viewport()->mapToGlobal(mfcx::GetListContextMenuPoint(m_list));
    const QModelIndex hit = m_list->indexAt(m_list->viewport()->mapFromGlobal(point));
    // A click on a row outside the selection selects that row alone; a click inside it keeps a
    // multiple selection for Delete.
    if (hit.isValid() && !m_list->selectionModel()->isRowSelected(hit.row(), QModelIndex()))
        SelectOnly(hit.row());
    const std::size_t selected = SelectedRows().size();
    QMenu& menu = GetContextMenu();
    const QList<QAction*> actions = menu.actions();
    actions[0]->setEnabled(selected == 1);
    actions[1]->setEnabled(selected >= 1);
    actions[2]->setEnabled(selected == 1);
    menu.setDefaultAction(actions[2]);
    return true;
}

void COptionsPage_Regions::OnContextMenu(QPoint globalPoint)
{
    if (!PrepareContextMenu(globalPoint))
        return;
    // Blocks until the menu closes and gives null if it was dismissed without a choice.
    const QAction* chosen = GetContextMenu().exec(globalPoint);
    if (!chosen)
        return;
    switch (chosen->data().toInt())
    {
    case kEditCommand:
        OnEdit();
        break;
    case kDeleteCommand:
        OnDelete();
        break;
    case kGoToCommand:
        OnGoTo();
        break;
    default:
        break;
    }
}

// Remakes the images for the changed palette before asking for a refresh.
void COptionsPage_Regions::OnInterestChanged(void*)
{
    BuildImages();
    RequestRefresh();
}

bool COptionsPage_Regions::event(QEvent* event)
{
    if (event->type() == mfcx::CMessageEvent::EventType())
    {
        const auto* message = static_cast<const mfcx::CMessageEvent*>(event);
        if (message->m_message == kListEditMessage)
        {
            // The low 16 bits carry the request and the high 16 bits the column, with the row in
            // m_lParam. For example, 0x00010002 with 5 asks to start an edit from column 1 of row
            // 5.
            const auto wParam = static_cast<std::uint32_t>(message->m_wParam);
            OnListEditMessage(int(wParam & 0xFFFF), int(wParam >> 16), int(message->m_lParam));
            return true;
        }
    }
    return mfcx::CXPropPage::event(event);
}
} // namespace hv
