/*
 * Shows rows of opaque item data in a list with configurable columns, and sorts, searches and
 * prints them, asking overridable methods for texts, comparisons and matches. A small Qt model
 * reads the view's items and visible columns directly, so changes to the rows go through its begin
 * and end calls. Columns are defined first, then Initialise loads the stored layout, from which
 * the visible order and the sort order are rebuilt; later changes to either are stored again.
 * Printing, preview and page counting share one layout routine, which is run from the top of the
 * report for each page printed.
 */
#include "pmxui/ReportListView.h"

#include "env/ContextScope.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/CommandManager.h"
#include "mfcx/widgets/Interaction.h"
#include "mfcx/widgets/MenuTools.h"
#include "mfcx/widgets/PrintFile.h"
#include "mfcx/widgets/PrintPageInfo.h"
#include "mfcx/widgets/PrintPreview.h"
#include "mfcx/widgets/PrinterSettings.h"
#include "mfcx/widgets/Resources.h"
#include "mfcx/widgets/XListCtrl.h"
#include "pmx/ProfileMapOrPrivate.h"
#include "pmx/StringResource.h"
#include "pmxui/ReportListViewColumnsDlg.h"
#include "pvcui/DateTimeFormatterDB.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>

#include <algorithm>
#include <mutex>

using namespace Qt::StringLiterals;

namespace pmxui
{
namespace
{
// Names of the four entries in the profile section. Storing and loading share them, so a changed
// name leaves layouts already stored unread.
const QString kDisplayOrder = u"DisplayOrder"_s;
const QString kWidths = u"Widths"_s;
const QString kAscending = u"Ascending"_s;
const QString kSortOrder = u"SortOrder"_s;
// Both ends of the command range count, hence the + 1.
constexpr int kSortByCount = ID_REPORT_SORT_BY_LAST - ID_REPORT_SORT_BY_FIRST + 1;

void RegisterStrings()
{
    // Each view constructed calls this, from whatever thread; the flag lets the registration run
    // once per process.
    static std::once_flag once;
    std::call_once(
        once,
        []
        {
            // A text that is already there under this id wins, so the built-in wording is only a
            // fallback.
            QString existing;
            if (pmx::LoadStringResource(IDS_REPORT_TRUNCATED, existing))
                return;
            pmx::RegisterStringResources(
                {{IDS_REPORT_TRUNCATED,
                  u"The current Page Setup and columns configuration result \nin %1% of the fields "
                  u"being truncated.\n\nYou can improve the layout by changing the Page Setup to "
                  u"\nlandscape and / or reducing the width of the margins, displaying \nfewer "
                  u"columns or reducing the width of any columns containing \nblank space.\n\nYou can "
                  u"check your changes in Print Preview.\n\nDo you want to print now ?"}});
        });
}

// Maps the toolkit's horizontal alignment to Qt's and adds vertical centring. Values other than
// right and centre fall to the left-aligned default.
Qt::Alignment QtAlignment(int alignment)
{
    switch (alignment)
    {
    case int(mfcx::TA_RIGHT):
        return Qt::AlignRight | Qt::AlignVCenter;
    case int(mfcx::TA_CENTER):
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}
} // namespace

// Rows are the view's item data; a cell asks the view for its text, column 0 also for the row's image.
class CReportListView::CModel : public QAbstractTableModel
{
public:
    // Keeps a reference to the view, so the model must not be used after the view's members are
    // gone.
    explicit CModel(CReportListView& view) : m_view(view) {}

    int rowCount(const QModelIndex& parent) const override
    {
        // The list is flat: only the invisible root has rows, and a valid parent, being a cell,
        // has none.
        return parent.isValid() ? 0 : int(m_view.m_items.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_columns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The column is checked against m_visibleColumns and not m_columns here, because the view
        // replaces its visible columns before ApplyColumns tells the model the new count. In
        // between, the model may still announce more columns than there are.
        if (!index.isValid() || size_t(index.column()) >= m_view.m_visibleColumns.size())
            return {};
        // Rows have no such gap: m_items changes between the begin and end calls below, so a valid
        // index has an item.
        const ItemData item = m_view.m_items[size_t(index.row())];
        if (role == Qt::DisplayRole)
            return m_view.GetItemText(item, m_view.m_visibleColumns[size_t(index.column())]);
        if (role == mfcx::CXListCtrl::ImageRole && index.column() == 0)
            return m_view.GetItemImage(item);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Guards against the same short mismatch between the announced and the visible columns as
        // data() does.
        if (orientation != Qt::Horizontal || size_t(section) >= m_view.m_visibleColumns.size())
            return {};
        const CColInfo& info = m_view.m_columns[m_view.m_visibleColumns[size_t(section)]];
        if (role == Qt::DisplayRole)
            return info.name;
        if (role == Qt::TextAlignmentRole)
            return int(QtAlignment(info.alignment));
        return {};
    }

    // Columns are added or removed at the right end whatever really changed: going from 3 to 5
    // inserts sections 3 and 4, going back removes them. The header is then announced as changed,
    // since the same section may now stand for another column.
    void SetColumnCount(int count)
    {
        if (count > m_columns)
        {
            beginInsertColumns({}, m_columns, count - 1);
            m_columns = count;
            endInsertColumns();
        }
        else if (count < m_columns)
        {
            beginRemoveColumns({}, count, m_columns - 1);
            m_columns = count;
            endRemoveColumns();
        }
        if (count > 0)
            emit headerDataChanged(Qt::Horizontal, 0, count - 1);
    }
    // These wrappers expose the protected model calls to the view. m_items must be changed between
    // a begin and its end, by exactly the rows announced, or Qt's persistent indexes and selection
    // go wrong.
    void BeginInsert(int row) { beginInsertRows({}, row, row); }
    void EndInsert() { endInsertRows(); }
    void BeginRemove(int first, int last) { beginRemoveRows({}, first, last); }
    void EndRemove() { endRemoveRows(); }
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }

    // Sorting moves rows: selection and the current row follow their items.
    template <class F> void Reorder(F&& reorder)
    {
        // Must come before the persistent indexes are read: views may create more of them in
        // answer to this signal, to save their selection and current row.
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList before = persistentIndexList();
        std::vector<ItemData> items;
        items.reserve(size_t(before.size()));
        // Notes the item behind each persistent index while the rows still have their old order;
        // after reorder() the old row numbers mean nothing.
        for (const QModelIndex& index : before)
            items.push_back(m_view.m_items[size_t(index.row())]);
        reorder();
        // Where each item went; equal data keep their relative order.
        std::vector<std::pair<ItemData, int>> where;
        where.reserve(m_view.m_items.size());
        for (int row = 0; row < int(m_view.m_items.size()); ++row)
            where.emplace_back(m_view.m_items[size_t(row)], row);
        // Sorting pairs of item and new row allows a binary search for each index instead of a
        // scan of the whole list, which matters when many rows are selected.
        std::sort(where.begin(), where.end());
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i)
        {
            // Row -1 sorts before any real row, so the search lands on the first pair of that
            // item. For an item now in row 7 the key (item, -1) finds (item, 7).
            const auto it =
                std::lower_bound(where.begin(), where.end(), std::make_pair(items[size_t(i)], -1));
            after.push_back(it != where.end() && it->first == items[size_t(i)]
                                ? index(it->second, before[i].column())
                                : QModelIndex());
        }
        // Has to precede layoutChanged, on which the views read their persistent indexes again.
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

private:
    CReportListView& m_view;
    int m_columns = 0;
};

// The list's pages for the preview.
class CReportListView::CPages : public mfcx::CPrintPageSource
{
public:
    // Adapter through which the preview window counts and prints pages; it holds no state beyond
    // the reference to the view.
    explicit CPages(CReportListView& view) : m_view(view) {}

    // Lays out the whole report with no painter and page 0 as the current page, so the pages are
    // counted without drawing. The footer, margins and formats match those of OnPrint, because a
    // difference in layout would give a wrong count.
    int CountPages(QPrinter& printer) override
    {
        mfcx::SReportPrintInfo info;
        info.currentPage = 0;
        info.drawRect = QRect(0, 0, printer.width(), printer.height());
        mfcx::CReportPrintDC dc(nullptr, printer, &info, GetMargins(), true, m_view.m_formats);
        dc.SetFooterText(m_view.GetReportTitle());
        m_view.PrintReport(&dc);
        return dc.GetPageCount();
    }
    bool PrintPages(QPrinter& printer, bool preview) override
    {
        mfcx::SReportPrintInfo info;
        info.preview = preview;
        if (printer.printRange() == QPrinter::PageRange)
        {
            // Keeps the range in order and starting at 1 or later: from 0 to 0 becomes 1 to 1, and
            // from 3 to 2 becomes 3 to 3.
            info.fromPage = std::max(1, printer.fromPage());
            info.toPage = std::max(info.fromPage, printer.toPage());
        }
        info.printSelection = printer.printRange() == QPrinter::Selection;
        return m_view.PrintPages(printer, info);
    }
    QString GetPrintError() const override
    {
        const QString failed = QString::fromUtf16(env::TranslateText(u"Failed to print", __FILE__, __LINE__));
        // m_printFileError holds the reason from the last PrintPages when the file step failed; in
        // other failures it is empty and the general text stands alone.
        return m_view.m_printFileError.isEmpty() ? failed : failed + u"\n\n"_s + m_view.m_printFileError;
    }

private:
    CReportListView& m_view;
};

// The model and the page source only store the reference to the view here, so handing out *this
// during construction does no harm.
CReportListView::CReportListView(QWidget* parent)
    : mfcx::CXListView(parent), m_model(std::make_unique<CModel>(*this)),
      m_pages(std::make_unique<CPages>(*this))
{
    RegisterStrings();
    setModel(m_model.get());
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Header sections must stay in place: the code uses a section's number directly as an index
    // into m_visibleColumns. The order is changed through the columns dialog instead.
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int section) { OnColumnClick(section); });
    connect(header(), &QHeaderView::sectionResized, this,
            [this]
            {
                // ApplyColumns resizes sections too; storing then would write back a layout that
                // is just being loaded or is only half applied.
                if (!m_applyingColumns)
                    PostSaveColumnState();
            });
    m_messages.OnMessage(WM_SAVE_COLUMN_STATE,
                         [this](const mfcx::CMessageEvent&)
                         {
                             // Cleared before the store, so that a resize after this point posts a
                             // new message.
                             m_savePosted = false;
                             SerializeColumnState(true);
                             return mfcx::LRESULT(0);
                         });

    OnCommand(ID_REPORT_COLUMNS, [this](int) { OnColumns(); });
    OnCommand(ID_REPORT_ASCENDING, [this](int) { OnAscending(); });
    OnUpdateCommandUI(ID_REPORT_ASCENDING, [this](mfcx::CCmdUI& ui) { OnUpdateAscending(ui); });
    // One handler serves the whole id range. The id's offset from the first is a position among
    // the visible columns, not a column id.
    OnCommandRange(ID_REPORT_SORT_BY_FIRST, ID_REPORT_SORT_BY_LAST, [this](int id) { OnSortByColumn(id); });
    OnUpdateCommandUIRange(ID_REPORT_SORT_BY_FIRST, ID_REPORT_SORT_BY_LAST,
                           [this](mfcx::CCmdUI& ui) { OnUpdateSortByColumn(ui); });
    OnCommand(mfcx::ID_FILE_PRINT, [this](int) { OnFilePrint(false); });
    OnCommand(mfcx::ID_FILE_PRINT_DIRECT, [this](int) { OnFilePrint(true); });
    OnCommand(mfcx::ID_FILE_PRINT_PREVIEW, [this](int) { OnFilePrintPreview(); });
    // The list is always in report style here.
    OnUpdateCommandUI(mfcx::ID_FILE_PRINT, [](mfcx::CCmdUI& ui) { ui.Enable(true); });
    OnUpdateCommandUI(mfcx::ID_FILE_PRINT_PREVIEW, [](mfcx::CCmdUI& ui) { ui.Enable(true); });
}

CReportListView::~CReportListView()
{
    // The preview borrows the page source.
    delete m_preview.data();
    // m_model is a member and is destroyed before the base view, so the base must let go of it
    // here.
    setModel(nullptr);
}

// Default for a list without an order of its own. As "before" in both directions it leaves
// SortRows without effect, and with an ascending first sort column InsertItemSorted goes right at
// each step and appends.
int CReportListView::CompareItems(ItemData, ItemData, UINT)
{
    return -1;
}

QString CReportListView::GetItemText(ItemData, UINT)
{
    return {};
}

int CReportListView::GetItemImage(ItemData)
{
    return 0;
}

// Without an override no row matches, so the find methods return -1.
bool CReportListView::MatchesFind(ItemData, const QString&, bool)
{
    return false;
}

bool CReportListView::ShowSortMark(UINT)
{
    return true;
}

QString CReportListView::GetReportTitle()
{
    // The documents of this toolkit carry no title of their own.
    return {};
}

// Call it after the AddColumn calls and once m_profileSection is set: the last step reads the
// stored layout and skips ids that are not defined by then.
void CReportListView::Initialise(bool pageSetup, std::shared_ptr<pvcui::CDateTimeFormatterDB> formats)
{
    m_pageSetup = pageSetup;
    m_formats = std::move(formats);
    mfcx::CImageList small;
    small.Create(QSize(16, 16));
    small.AddMasked(mfcx::CResourceRegistry::Instance().LoadBitmap(IDB_REPORT_SMALL).toImage(), 0xFFFFFF);
    SetImageList(small, mfcx::LVSIL_SMALL);
    SerializeColumnState(false);
}

// The column id is an index into m_columns, and ids left out become entries that are not
// available. The position set here takes effect when SerializeColumnState(false) next rebuilds the
// visible order.
void CReportListView::AddColumn(int column, const QString& name, int width, bool defaultVisible,
                                int alignment)
{
    if (column < 0)
        return;
    if (size_t(column) >= m_columns.size())
        m_columns.resize(size_t(column) + 1);
    int placed = 0;
    // Counts the other defined columns, hidden ones too, so positions may have gaps. With ids 0, 1
    // and 4 shown and 2 hidden, added in order, they get 0, 1, 3 and -1; only their order matters
    // later. Leaving out the column itself lets a repeated definition count correctly.
    for (size_t c = 0; c < m_columns.size(); ++c)
        placed += c != size_t(column) && m_columns[c].available ? 1 : 0;
    CColInfo& info = m_columns[size_t(column)];
    info.name = name;
    info.defaultVisible = defaultVisible;
    info.defaultWidth = width;
    info.alignment = alignment;
    info.width = width;
    info.ascending = true;
    info.available = true;
    info.displayPosition = info.sortPosition = defaultVisible ? placed : -1;
}

void CReportListView::AddColumn(int column, UINT nameId, int width, bool defaultVisible, int alignment)
{
    QString name;
    pmx::LoadStringResource(nameId, name);
    AddColumn(column, name, width, defaultVisible, alignment);
}

// Items ---------------------------------------------------------------------------------------------

void CReportListView::InsertItem(int index, ItemData item)
{
    // An index outside the list appends. This is settled before BeginInsert, because the row
    // announced to Qt must be the row really inserted.
    if (index < 0 || index > GetItemCount())
        index = GetItemCount();
    m_model->BeginInsert(index);
    m_items.insert(m_items.begin() + index, item);
    m_model->EndInsert();
}

// Binary search by the current sort order, so the rows must already be in that order for the place
// to be right. In 10, 20, 30, 40 a new 20 is compared with 30, then with 20, and goes in at row 2.
// On a tie it goes right after the equal row it met, which need not be the last of the equal ones.
void CReportListView::InsertItemSorted(ItemData item)
{
    int lo = 0;
    int hi = GetItemCount();
    for (int round = 0; hi > lo; ++round)
    {
        // Each round at least halves the range, so an int-sized list is done before this; the
        // bound keeps the loop finite in any case.
        if (round == 32)
        {
            lo = hi = GetItemCount();
            break;
        }
        const int mid = (lo + hi) / 2;
        const int r = CompareBySortOrder(m_items[size_t(mid)], item);
        if (r > 0)
            hi = mid;
        else if (r < 0)
            lo = mid + 1;
        else
            lo = hi = mid + 1;
    }
    InsertItem(hi, item);
}

void CReportListView::AppendItem(ItemData item)
{
    InsertItem(-1, item);
    // The new row may be out of order. OnColumnClick reads this flag and then sorts by the primary
    // column again instead of reversing it.
    m_sorted = false;
}

// Removes one row, the first that FindItem meets, even if the same item data is in the list more
// than once. An unknown item is ignored.
void CReportListView::DeleteItem(ItemData item)
{
    const int row = FindItem(item);
    if (row < 0)
        return;
    m_model->BeginRemove(row, row);
    m_items.erase(m_items.begin() + row);
    m_model->EndRemove();
}

void CReportListView::DeleteAllItems()
{
    m_model->BeginReset();
    m_items.clear();
    m_model->EndReset();
    // An empty list counts as sorted, which clears the mark left by AppendItem.
    m_sorted = true;
}

// Linear search that starts at the last hit, so repeated lookups of the same or following rows are
// quick. With 5 rows and the last hit at 3 it looks at 3, 4, 0, 1, 2. After a miss m_lastFound is
// -1 and the next search begins at the last row. An empty list gives -1.
int CReportListView::FindItem(ItemData item)
{
    const int count = GetItemCount();
    int s = m_lastFound;
    // The remembered row may lie past the end after deletions, so it is checked on each call and
    // not when rows go.
    if (s < 0 || s >= count)
        s = count - 1;
    // From row s on, wrapping; from row 0 to the end when there is no row before s.
    int found = -1;
    for (int i = 0; i < count; ++i)
    {
        const int row = s - 1 < 0 ? i : (s + i) % count;
        if (m_items[size_t(row)] == item)
        {
            found = row;
            break;
        }
    }
    m_lastFound = found;
    return found;
}

void CReportListView::SelectItem(ItemData item)
{
    const int row = FindItem(item);
    if (row < 0)
        return;
    const QModelIndex index = m_model->index(row, 0);
    // Adds to the selection without clearing it. The current index is then moved with NoUpdate,
    // since setting it in the ordinary way could replace the selection.
    selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void CReportListView::DeselectItem(ItemData item)
{
    const int row = FindItem(item);
    if (row >= 0)
        selectionModel()->select(m_model->index(row, 0),
                                 QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

bool CReportListView::IsRowSelected(int row) const
{
    return selectionModel()->isRowSelected(row, {});
}

int CReportListView::GetSelectedCount() const
{
    return int(selectionModel()->selectedRows().size());
}

void CReportListView::EnsureVisible(ItemData item, bool centre)
{
    // Item 0 stands for the end of the list: its row is the item count, which the clamp below
    // turns into the last row. In an empty list that gives row -1, an invalid index, and nothing
    // scrolls.
    const int row = item == 0 ? GetItemCount() : FindItem(item);
    if (row < 0)
        return;
    const QModelIndex index = m_model->index(std::min(row, GetItemCount() - 1), 0);
    if (!index.isValid())
        return;
    scrollTo(index, centre ? QAbstractItemView::PositionAtCenter : QAbstractItemView::EnsureVisible);
}

// Compares by the sort columns in turn; the first that differs decides, so later ones only break
// ties. Direction belongs to the column: a descending one has its result negated. Equal in each
// column, or no sort columns, gives 0.
int CReportListView::CompareBySortOrder(ItemData item1, ItemData item2)
{
    for (const UINT column : m_sortOrder)
    {
        const int r = CompareItems(item1, item2, column);
        if (r != 0)
            return m_columns[column].ascending ? r : -r;
    }
    return 0;
}

void CReportListView::SortRows()
{
    // Item 1 goes before item 2 only when the reverse question agrees: a compare that answers "before"
    // both ways (the base's -1) keeps the order, and the sort never sees an inconsistent order.
    m_model->Reorder(
        [this]
        {
            // Stable, so rows that tie keep the order they had before. The second comparison is
            // made only if the first says "before".
            std::stable_sort(m_items.begin(), m_items.end(),
                             [this](ItemData a, ItemData b)
                             { return CompareBySortOrder(a, b) < 0 && CompareBySortOrder(b, a) > 0; });
        });
    m_sorted = true;
}

void CReportListView::SortItems()
{
    SortRows();
}

// Columns -------------------------------------------------------------------------------------------

QString CReportListView::GetColumnName(int column) const
{
    // at() throws std::out_of_range for an id beyond the table, and for a negative one too, which
    // becomes a huge size_t.
    return m_columns.at(size_t(column)).name;
}

// Takes a position among the visible columns and not a column id. The 100 is a stand-by width for
// positions the header does not have.
int CReportListView::GetDisplayedWidth(int position) const
{
    if (position < 0 || position >= header()->count())
        return 100;
    return header()->sectionSize(position);
}

// Adds up the widths of the visible columns to the left. With widths 150, 60 and 50 the third
// column starts at 210. The result for a column that is not shown is -1, on which GetColumnRight
// and PrintRows rely.
int CReportListView::GetColumnLeft(UINT column) const
{
    int left = 0;
    for (size_t i = 0; i < m_visibleColumns.size(); ++i)
    {
        if (m_visibleColumns[i] == column)
            return left;
        left += GetDisplayedWidth(int(i));
    }
    return -1;
}

int CReportListView::GetColumnRight(UINT column) const
{
    const int left = GetColumnLeft(column);
    if (left < 0)
        return -1;
    const auto it = std::find(m_visibleColumns.begin(), m_visibleColumns.end(), column);
    return left + GetDisplayedWidth(int(it - m_visibleColumns.begin()));
}

// Stores the column layout or loads it and rebuilds the visible and sort orders. Display order,
// widths and directions are parallel records: the nth value in each belongs to the nth visible
// column. The sort order is a list of column ids of its own.
void CReportListView::SerializeColumnState(bool store)
{
    if (store)
    {
        pmx::CProfileMapOrPrivate order(nullptr, m_profileSection);
        order.SetEntry(kDisplayOrder);
        pmx::CProfileMapOrPrivate widths(nullptr, m_profileSection);
        widths.SetEntry(kWidths);
        pmx::CProfileMapOrPrivate ascending(nullptr, m_profileSection);
        ascending.SetEntry(kAscending);
        pmx::CProfileMapOrPrivate sortOrder(nullptr, m_profileSection);
        sortOrder.SetEntry(kSortOrder);
        for (size_t i = 0; i < m_visibleColumns.size(); ++i)
        {
            const UINT column = m_visibleColumns[i];
            order.WriteInt(int(column));
            // The width on screen is stored, because a user's drag changes the header but not
            // CColInfo::width.
            widths.WriteInt(GetDisplayedWidth(int(i)));
            ascending.WriteBool(m_columns[column].ascending);
            // The sort order shares the loop over the visible columns, so it is checked for its
            // own length.
            if (i < m_sortOrder.size())
                sortOrder.WriteInt(int(m_sortOrder[i]));
        }
        // An empty record replaces the old one as well.
        for (pmx::CProfileMapOrPrivate* entry : {&order, &widths, &ascending, &sortOrder})
            if (m_visibleColumns.empty())
                entry->WriteToken(QString());
        return;
    }

    pmx::CProfileMapOrPrivate order(nullptr, m_profileSection);
    order.SetEntry(kDisplayOrder);
    pmx::CProfileMapOrPrivate widths(nullptr, m_profileSection);
    widths.SetEntry(kWidths);
    pmx::CProfileMapOrPrivate ascending(nullptr, m_profileSection);
    ascending.SetEntry(kAscending);
    auto isAvailable = [this](int id)
    { return id >= 0 && size_t(id) < m_columns.size() && m_columns[size_t(id)].available; };
    int placed = 0;
    for (;;)
    {
        const int id = order.ReadInt(-1);
        if (id == -1)
            break;
        // Width and direction are read before the id is judged. Skipping an unknown id without
        // taking its values would shift those of the columns after it.
        const int width = widths.ReadInt(0);
        const bool up = ascending.ReadBool(false);
        // A repeated id takes its later place, width and direction; the rebuild below shows it once.
        if (!isAvailable(id))
            continue;
        // The first usable id drops the default positions. Until then they stay, so an empty
        // record, or one with unknown ids only, leaves the defaults from AddColumn in force.
        if (placed == 0)
            for (CColInfo& info : m_columns)
                info.displayPosition = info.sortPosition = -1;
        CColInfo& info = m_columns[size_t(id)];
        info.displayPosition = placed++;
        // Keeps a column between 10 and 500 wide: a missing width reads as 0 and becomes 10, and
        // 900 becomes 500.
        info.width = std::max(std::min(width, 500), 10);
        info.ascending = up;
    }
    // Without a usable display order the stored sort order is ignored as well, and the default
    // sort positions hold.
    if (placed > 0)
    {
        pmx::CProfileMapOrPrivate sortOrder(nullptr, m_profileSection);
        sortOrder.SetEntry(kSortOrder);
        int next = 0;
        for (;;)
        {
            // Any unreadable token ends the list, as for the display order.
            const int id = sortOrder.ReadInt(-1);
            if (id == -1)
                break;
            if (isAvailable(id))
                m_columns[size_t(id)].sortPosition = next++;
        }
    }

    // In position order, columns in id order. A repeated id leaves its position beyond the number of
    // columns, so positions are ordered rather than counted up to that number: no column drops out.
    m_visibleColumns.clear();
    m_sortOrder.clear();
    const int count = int(m_columns.size());
    // Pairs of position and id sort by position first and by id on a tie. Stored ids 0, 1, 0 put
    // column 1 at position 1 and column 0 at position 2, so they are shown as 1, 0.
    std::vector<std::pair<int, UINT>> shown;
    std::vector<std::pair<int, UINT>> sorted;
    for (int c = 0; c < count; ++c)
    {
        const CColInfo& info = m_columns[size_t(c)];
        if (!info.available || info.displayPosition < 0)
            continue;
        shown.emplace_back(info.displayPosition, UINT(c));
        // Only shown columns get this far, so a hidden column cannot take part in sorting.
        if (info.sortPosition >= 0)
            sorted.emplace_back(info.sortPosition, UINT(c));
    }
    std::sort(shown.begin(), shown.end());
    std::sort(sorted.begin(), sorted.end());
    for (const auto& [position, c] : shown)
        m_visibleColumns.push_back(c);
    for (const auto& [position, c] : sorted)
        m_sortOrder.push_back(c);
    if (m_visibleColumns.empty())
    {
        for (int c = 0; c < count; ++c)
            if (m_columns[size_t(c)].available && m_columns[size_t(c)].defaultVisible)
            {
                m_visibleColumns.push_back(UINT(c));
                m_sortOrder.push_back(UINT(c));
            }
    }
    else
    {
        // Shown columns without a stored sort position go to the end as the weakest sort keys.
        // OnSortByColumn looks a column up in m_sortOrder and does nothing if it is absent, so
        // each shown one needs a place there.
        for (int c = 0; c < count; ++c)
        {
            const CColInfo& info = m_columns[size_t(c)];
            if (info.available && info.displayPosition != -1 && info.sortPosition == -1)
                m_sortOrder.push_back(UINT(c));
        }
    }
    ApplyColumns();
}

// Brings the header in line with m_visibleColumns. The count is set first, because a section must
// exist before it can be resized. Widths come from CColInfo, so a caller that wants to keep
// dragged widths has to copy them there beforehand, as OnColumns does.
void CReportListView::ApplyColumns()
{
    m_applyingColumns = true;
    m_model->SetColumnCount(int(m_visibleColumns.size()));
    for (size_t j = 0; j < m_visibleColumns.size(); ++j)
        header()->resizeSection(int(j), m_columns[m_visibleColumns[j]].width);
    AttachHeader();
    m_applyingColumns = false;
    UpdateSortMark();
}

void CReportListView::UpdateSortMark()
{
    if (!m_showSortMark || m_visibleColumns.empty() || m_sortOrder.empty())
        return;
    const UINT first = m_sortOrder.front();
    const auto it = std::find(m_visibleColumns.begin(), m_visibleColumns.end(), first);
    if (it == m_visibleColumns.end())
        return;
    // The mark goes by section, so the column id is turned into its visible position; -1 is passed
    // when ShowSortMark refuses the column.
    SetSortIndicator(ShowSortMark(first) ? int(it - m_visibleColumns.begin()) : -1,
                     m_columns[first].ascending);
}

void CReportListView::PostSaveColumnState()
{
    // One store for the burst of resizes a drag makes.
    if (m_savePosted)
        return;
    // Reset by the WM_SAVE_COLUMN_STATE handler set up in the constructor.
    m_savePosted = true;
    mfcx::PostMessage(this, WM_SAVE_COLUMN_STATE);
}

bool CReportListView::event(QEvent* event)
{
    // Posted messages such as the delayed store arrive as events; those the message map handles
    // must not go on to the base class.
    if (m_messages.Dispatch(event))
        return true;
    return mfcx::CXListView::event(event);
}

// Commands ------------------------------------------------------------------------------------------

void CReportListView::OnSortByColumn(int id)
{
    const int position = id - ID_REPORT_SORT_BY_FIRST;
    // The id range has room for more columns than may be shown, and header clicks are turned into
    // ids too, so positions without a column are dropped here.
    if (position < 0 || size_t(position) >= m_visibleColumns.size())
        return;
    const UINT column = m_visibleColumns[size_t(position)];
    const auto it = std::find(m_sortOrder.begin(), m_sortOrder.end(), column);
    if (it == m_sortOrder.end())
        return;
    // Moves the column to the front and keeps the others in order: 0, 1, 4 sorted by column 4
    // becomes 4, 0, 1. The former primary column thus breaks ties first.
    std::rotate(m_sortOrder.begin(), it, it + 1);
    UpdateSortMark();
    SortRows();
    OnSorted();
    SerializeColumnState(true);
}

void CReportListView::OnAscending()
{
    if (m_sortOrder.empty())
        return;
    // Reverses only the primary column; the tie-breaking columns keep their own directions.
    CColInfo& first = m_columns[m_sortOrder.front()];
    first.ascending = !first.ascending;
    UpdateSortMark();
    SortRows();
    OnSorted();
    SerializeColumnState(true);
}

void CReportListView::OnColumnClick(int subItem)
{
    int primary = -1;
    // Unless the rows are known to be sorted, primary stays -1 and a click on the marked column
    // takes the OnSortByColumn path. After AppendItem the first click therefore restores the
    // order, and the next one reverses it.
    if (m_sorted && !m_sortOrder.empty())
    {
        const auto it = std::find(m_visibleColumns.begin(), m_visibleColumns.end(), m_sortOrder.front());
        if (it != m_visibleColumns.end())
            primary = int(it - m_visibleColumns.begin());
    }
    if (subItem == primary)
        OnAscending();
    else
        OnSortByColumn(ID_REPORT_SORT_BY_FIRST + subItem);
}

void CReportListView::OnUpdateAscending(mfcx::CCmdUI& ui)
{
    ui.Enable(!m_sortOrder.empty());
    ui.SetCheck(!m_sortOrder.empty() && m_columns[m_sortOrder.front()].ascending ? 1 : 0);
}

void CReportListView::OnUpdateSortByColumn(mfcx::CCmdUI& ui)
{
    // The popup is rebuilt when its first item is updated, so the column names are fresh each
    // time. Being the front item is what identifies the menu; other places that show the same
    // action are left alone.
    if (ui.m_nID == ID_REPORT_SORT_BY_FIRST && ui.m_pAction != nullptr)
        for (QObject* object : ui.m_pAction->associatedObjects())
            if (auto* popup = qobject_cast<QMenu*>(object);
                popup != nullptr && !popup->actions().isEmpty() && popup->actions().front() == ui.m_pAction)
                RebuildSortByMenu(*popup);
    const int position = ui.m_nID - ID_REPORT_SORT_BY_FIRST;
    int first = -1;
    if (!m_sortOrder.empty())
    {
        const auto it = std::find(m_visibleColumns.begin(), m_visibleColumns.end(), m_sortOrder.front());
        if (it != m_visibleColumns.end())
            first = int(it - m_visibleColumns.begin());
    }
    ui.SetRadio(position == first);
    // A negative position becomes a huge size_t, so it is disabled by the same test.
    ui.Enable(size_t(position) < m_visibleColumns.size());
}

// The first item is kept and renamed, not replaced: its update is in progress, and the menu is
// recognised by it. The other column items are removed and put in again for the columns now
// visible.
void CReportListView::RebuildSortByMenu(QMenu& popup)
{
    if (popup.actions().isEmpty())
        return;
    QAction* firstItem = popup.actions().front();
    // The manager whose action the first item is makes the others.
    mfcx::CCommandManager* commands = nullptr;
    if (QObject* host = firstItem->parent())
        for (QObject* child : host->children())
            if (auto* manager = dynamic_cast<mfcx::CCommandManager*>(child);
                manager != nullptr && manager->FindAction(ID_REPORT_SORT_BY_FIRST) == firstItem)
                commands = manager;
    for (QAction* action : popup.actions())
    {
        const int id = mfcx::CCommandManager::GetCommandId(action);
        // Strictly greater than the first id, so firstItem stays. Menu items with ids outside the
        // range are untouched.
        if (id > ID_REPORT_SORT_BY_FIRST && id <= ID_REPORT_SORT_BY_LAST)
            popup.removeAction(action);
    }
    firstItem->setText(m_visibleColumns.empty() ? (m_columns.empty() ? QString() : m_columns.front().name)
                                                : m_columns[m_visibleColumns.front()].name);
    // Only the ids the handlers take: a list of more columns offers the first 30 here.
    const int shown = std::min<int>(int(m_visibleColumns.size()), kSortByCount);
    for (int i = 1; i < shown; ++i)
    {
        QAction* action = nullptr;
        if (commands != nullptr)
            action = commands->Action(ID_REPORT_SORT_BY_FIRST + i);
        else
        {
            // Without a manager the popup owns the action, and it is connected straight to the
            // handler.
            action = new QAction(&popup);
            mfcx::CCommandManager::SetCommandId(action, ID_REPORT_SORT_BY_FIRST + i);
            connect(action, &QAction::triggered, this,
                    [this, i] { OnSortByColumn(ID_REPORT_SORT_BY_FIRST + i); });
        }
        action->setText(m_columns[m_visibleColumns[size_t(i)]].name);
        const QList<QAction*> items = popup.actions();
        // Inserts at place i, behind the column items already there, so anything that followed
        // them in the menu moves down. At the end of the list nullptr appends.
        popup.insertAction(i < items.size() ? items[i] : nullptr, action);
        mfcx::CCmdUI ui(ID_REPORT_SORT_BY_FIRST + i, action);
        // Gives the new item its radio mark and enabled state at once. This cannot recurse into
        // the rebuild, since i starts at 1 and only the first id triggers it.
        OnUpdateSortByColumn(ui);
    }
}

void CReportListView::OnColumns()
{
    CReportListViewColumnsDlg dialog(IDD_REPORT_COLUMNS, false, nullptr);
    // The dialog numbers its names without gaps, while column ids may have some. With columns 0,
    // 1, 2 and 4 defined, choice 3 means column 4.
    std::vector<UINT> choiceToColumn;
    for (size_t c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].available)
        {
            dialog.AddName(m_columns[c].name);
            choiceToColumn.push_back(UINT(c));
        }
    for (size_t i = 0; i < m_visibleColumns.size(); ++i)
    {
        const UINT column = m_visibleColumns[i];
        const auto choice =
            std::find(choiceToColumn.begin(), choiceToColumn.end(), column) - choiceToColumn.begin();
        dialog.AddChosen(UINT(choice));
        // Saves the dragged widths, as ApplyColumns below sets the sections from these values.
        m_columns[column].width = GetDisplayedWidth(int(i));
    }
    // An empty choice is treated like Cancel, so the dialog cannot leave the list without columns.
    if (dialog.DoModal() != mfcx::IDOK || dialog.GetChosenCount() == 0)
        return;
    {
        mfcx::CWaitCursor wait;
        mfcx::CRedrawLock lock(this);
        std::vector<UINT> visible;
        for (int i = 0; i < dialog.GetChosenCount(); ++i)
        {
            const UINT choice = dialog.GetChosen(i);
            if (choice < choiceToColumn.size())
                visible.push_back(choiceToColumn[choice]);
        }
        auto shown = [&visible](UINT c)
        { return std::find(visible.begin(), visible.end(), c) != visible.end(); };
        bool changed = false;
        std::vector<UINT> sortOrder;
        // Columns that stay shown keep their relative rank as sort keys, and newly shown ones
        // follow as the weakest. Sort order 4, 0, 1 with columns 0, 1, 2 chosen becomes 0, 1, 2.
        for (const UINT c : m_sortOrder)
            if (shown(c))
                sortOrder.push_back(c);
            else
                changed = true;
        for (const UINT c : visible)
            if (std::find(m_visibleColumns.begin(), m_visibleColumns.end(), c) == m_visibleColumns.end())
            {
                sortOrder.push_back(c);
                changed = true;
            }
        // All positions are cleared first, so columns that were dropped read as hidden the next
        // time the orders are rebuilt from them.
        for (CColInfo& info : m_columns)
            info.displayPosition = info.sortPosition = -1;
        for (size_t i = 0; i < visible.size(); ++i)
            m_columns[visible[i]].displayPosition = int(i);
        for (size_t i = 0; i < sortOrder.size(); ++i)
            m_columns[sortOrder[i]].sortPosition = int(i);
        m_visibleColumns = std::move(visible);
        m_sortOrder = std::move(sortOrder);
        ApplyColumns();
        SortRows();
        // Only a change in which columns sort the list is reported; moving columns about leaves
        // the sort keys as they were.
        if (changed)
            OnSorted();
    }
    // Done after the block, when the redraw lock and the wait cursor have gone out of scope.
    viewport()->update();
    SerializeColumnState(true);
}

// Search --------------------------------------------------------------------------------------------

int CReportListView::FindMatch(int from, bool forward)
{
    const int count = GetItemCount();
    if (forward)
    {
        for (int row = std::max(from + 1, 0); row < count; ++row)
            if (MatchesFind(m_items[size_t(row)], m_findText, row == 0))
                return row;
        return -1;
    }
    for (int row = std::min(from - 1, count - 1); row >= 0; --row)
        if (MatchesFind(m_items[size_t(row)], m_findText, row == count - 1))
            return row;
    return -1;
}

int CReportListView::StartFind(const QString& text, bool forward, int start)
{
    m_findText = text;
    // For a backward search -1 means "from the end", so it becomes one past the last row.
    if (!forward && start == -1)
        start = GetItemCount();
    m_currentMatch = start;
    // The neighbours on both sides are found at once, so CanStepFind can answer without searching.
    // With matches in rows 2 and 5 and start 2, previous is -1 and next is 5.
    m_previousMatch = FindMatch(start, false);
    m_nextMatch = FindMatch(start, true);
    return m_nextMatch;
}

int CReportListView::StepFind(bool forward)
{
    const int count = GetItemCount();
    if (forward)
    {
        // The match was stored as a row number, and rows may have been deleted since, so it is
        // checked against the present count.
        if (m_nextMatch < 0 || m_nextMatch >= count)
            return -1;
        // The three positions shift by one, and only the far side needs a search. With matches in
        // 2, 5 and 9 and the current one at 2, a forward step gives previous 2, current 5, next 9.
        m_previousMatch = m_currentMatch;
        m_currentMatch = m_nextMatch;
        m_nextMatch = FindMatch(m_currentMatch, true);
        return m_currentMatch;
    }
    if (m_previousMatch < 0 || m_previousMatch >= count)
        return -1;
    m_nextMatch = m_currentMatch;
    m_currentMatch = m_previousMatch;
    m_previousMatch = FindMatch(m_currentMatch, false);
    return m_currentMatch;
}

bool CReportListView::CanStepFind(bool forward) const
{
    return (forward ? m_nextMatch : m_previousMatch) != -1;
}

void CReportListView::ClearFind()
{
    m_findText.clear();
    m_previousMatch = m_currentMatch = m_nextMatch = -1;
}

// Printing ------------------------------------------------------------------------------------------

void CReportListView::OnFilePrint(bool direct)
{
    if (!mfcx::CPrintPageInfo::CheckPrinterInstalled())
        return;
    std::unique_ptr<QPrinter> printer = mfcx::CPrinterSettings::Get().CreatePrinter();
    if (!printer)
        return;
    mfcx::SReportPrintInfo info;
    info.direct = direct;
    // Prepares before the dialog, because the dialog takes its page limits and the selection
    // option from info. Answering No to the warning about cut fields ends the print here.
    if (!OnPreparePrinting(info))
        return;
    // Direct printing skips the dialog, except when the settings require a file to be asked for.
    if ((!direct || mfcx::CPrinterSettings::Get().AsksForFile()) && !DoPrintDialog(*printer, info))
        return;
    if (!PrintPages(*printer, info))
        mfcx::AfxMessageBox(m_pages->GetPrintError(), mfcx::MB_ICONERROR);
}

void CReportListView::OnFilePrintPreview()
{
    if (!mfcx::CPrintPageInfo::CheckPrinterInstalled())
        return;
    // One preview per view: a second request brings the open window to the front.
    if (m_preview)
    {
        m_preview->raise();
        m_preview->activateWindow();
        return;
    }
    auto* preview = new mfcx::CPrintPreviewWnd(*m_pages, nullptr, this);
    // The window flag makes the preview a top-level window although the list is its parent.
    preview->setWindowFlag(Qt::Window);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    m_preview = preview;
    preview->show();
}

bool CReportListView::DoPrintDialog(QPrinter& printer, mfcx::SReportPrintInfo& info)
{
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, info.selectionAllowed);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    // Both limits are at least 1, which also covers a maxPage that no dry run has filled in.
    dialog.setMinMax(std::max(1, info.minPage), std::max(1, info.maxPage));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    info.printSelection = printer.printRange() == QPrinter::Selection;
    if (printer.printRange() == QPrinter::PageRange)
    {
        info.fromPage = std::max(1, printer.fromPage());
        info.toPage = std::max(info.fromPage, printer.toPage());
    }
    return true;
}

bool CReportListView::OnPreparePrinting(mfcx::SReportPrintInfo& info)
{
    info.selectionAllowed = GetSelectedCount() > 0;
    // Direct printing and preview skip the dry run, so info.maxPage stays as it came and no
    // warning is shown.
    if (info.direct || info.preview)
        return true;
    std::unique_ptr<QPrinter> printer = mfcx::CPrinterSettings::Get().CreatePrinter();
    if (!printer)
        return true;
    mfcx::CWaitCursor wait;
    mfcx::SReportPrintInfo dry;
    // Layout without a painter, set up as in CPages::CountPages; it yields the page count and the
    // number of cells whose text is cut.
    dry.currentPage = 0;
    dry.drawRect = QRect(0, 0, printer->width(), printer->height());
    mfcx::CReportPrintDC dc(nullptr, *printer, &dry, GetMargins(), true, m_formats);
    dc.SetFooterText(GetReportTitle());
    PrintReport(&dc);
    // Whole percentage of cut cells, 0 when nothing was laid out, which also avoids a division by
    // zero.
    const int share = dc.GetCellCount() == 0 ? 0 : dc.GetCutCount() * 100 / dc.GetCellCount();
    // The limit falls as columns are added. With four columns, 30 cut cells of 230 give 13%, and
    // 13 * 4 = 52 asks; 12% gives 48 and prints without a question.
    if (share * int(m_visibleColumns.size()) > 50)
    {
        QString text;
        // The temporary number string lives until this call has ended, so the pointer into it is
        // valid for the formatting.
        pmx::FormatString(text, IDS_REPORT_TRUNCATED,
                          reinterpret_cast<const char16_t*>(QString::number(share).utf16()));
        if (mfcx::AfxMessageBox(text, mfcx::MB_ICONWARNING | mfcx::MB_YESNO) == mfcx::IDNO)
            return false;
    }
    info.maxPage = dc.GetPageCount();
    return true;
}

// PrintPages pairs this with OnEndPrinting on both its normal and its exception path.
// m_printFinished must be reset, or the end of an earlier job would stop the new one at its first
// page.
void CReportListView::OnBeginPrinting()
{
    m_printing = true;
    m_printTextNeeded = true;
    m_printFinished = false;
}

bool CReportListView::OnPrepareDC(const mfcx::SReportPrintInfo& info) const
{
    // Refuses further pages once OnPrint has met the end of the report, except for a preview.
    return !(m_printFinished && !info.preview);
}

// Runs the whole report for the one page in info.currentPage. Since each page repeats the layout,
// text widths are kept in a cache shared by the pages of a job.
void CReportListView::OnPrint(QPainter* dc, const QPaintDevice& device, mfcx::SReportPrintInfo& info)
{
    mfcx::CReportPrintDC report(dc, device, &info, GetMargins(), true, m_formats);
    report.SetWidthCache(m_widthCache.get());
    report.SetFooterText(GetReportTitle());
    PrintReport(&report);
    // The layout ended on this page, or before it (a range past the end): nothing follows.
    if (report.IsCurrentPage() || report.GetPageCount() < info.currentPage)
    {
        m_printFinished = true;
        report.SetMaxPage();
    }
}

void CReportListView::OnEndPrinting()
{
    m_printing = false;
    m_printTextNeeded = true;
}

bool CReportListView::PrintPages(QPrinter& printer, mfcx::SReportPrintInfo& info)
{
    if (const QString title = GetPrintJobTitle(); !title.isEmpty())
        printer.setDocName(title);
    // Drops the reason of an earlier failure, which GetPrintError would otherwise add to this one.
    m_printFileError.clear();
    // Declared before the painter, which ends an unfinished job first.
    mfcx::CPrintFile file(printer);
    if (!file.Begin())
    {
        m_printFileError = file.GetError();
        return false;
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    OnBeginPrinting();
    m_widthCache = std::make_unique<mfcx::CTextWidthCache>();
    info.drawRect = QRect(0, 0, printer.width(), printer.height());
    // The shorter of the requested range and the known page count. Pages 2 to 9 of a report with
    // maxPage 4 end at 4, so 2, 3 and 4 are printed with two calls of newPage.
    const int last = std::min(info.toPage, std::max(info.maxPage, 1));
    try
    {
        for (int page = std::max(1, info.fromPage); page <= last; ++page)
        {
            info.currentPage = page;
            if (!OnPrepareDC(info))
                break;
            // The painter starts on a fresh page, so a new one is begun only from the second
            // printed page on.
            if (page > std::max(1, info.fromPage))
                printer.newPage();
            OnPrint(&painter, printer, info);
            if (m_printFinished)
                break;
        }
    }
    catch (...)
    {
        // A derived view's failure ends the document unfinished and the view out of printing.
        OnEndPrinting();
        // The cache is used for this job only and is released on both ways out of the loop.
        m_widthCache.reset();
        printer.abort();
        throw;
    }
    OnEndPrinting();
    m_widthCache.reset();
    // The painter has to finish writing before the file is committed; if it fails, Commit is not
    // reached.
    if (!painter.end())
        return false;
    if (!file.Commit())
    {
        m_printFileError = file.GetError();
        return false;
    }
    return true;
}

// Page counting, the dry run and real printing all come through here, which keeps their page
// breaks alike. An override has to draw the same content in each of these runs.
void CReportListView::PrintReport(mfcx::CReportPrintDC* dc)
{
    dc->PrintLine(GetReportTitle(), mfcx::TA_CENTER, &dc->GetTitleFont());
    dc->PrintLine(QString(), mfcx::TA_LEFT, nullptr);
    PrintRows(dc);
}

void CReportListView::PrintRows(mfcx::CReportPrintDC* dc)
{
    const size_t columns = m_columns.size();
    // Edges by column id. Undefined and hidden columns keep -1 on both sides, so left < right is
    // the test for a column to print; it leaves out columns of zero width too.
    std::vector<int> left(columns, -1);
    std::vector<int> right(columns, -1);
    // The starting values are crossed, so with no printable column minLeft stays above maxRight
    // and the scale remains 1.
    int minLeft = 0x7FFF;
    int maxRight = -0x7FFF;
    for (size_t c = 0; c < columns; ++c)
    {
        if (!m_columns[c].available)
            continue;
        left[c] = GetColumnLeft(UINT(c));
        right[c] = GetColumnRight(UINT(c));
        if (left[c] < right[c])
        {
            minLeft = std::min(minLeft, left[c]);
            maxRight = std::max(maxRight, right[c]);
        }
    }
    const mfcx::SPrintRect body = dc->GetBodyRect();
    float scale = 1.0f;
    // Stretches or shrinks the screen columns to fill the body. Columns 260 wide in total on a
    // body of 5200 give a scale of 20, and a column from 150 to 210 prints from 3000 to 4200 past
    // the body's left edge.
    if (minLeft < maxRight)
        scale = float(body.right - body.left) / float(maxRight - minLeft);
    for (size_t c = 0; c < columns; ++c)
        if (left[c] < right[c])
        {
            // Both edges go through the same formula, so the right edge of a column and the left
            // edge of its neighbour still meet after rounding.
            left[c] = body.left + int(scale * float(left[c] - minLeft));
            right[c] = body.left + int(scale * float(right[c] - minLeft));
        }

    const QFont previous = dc->GetSelectedFont();
    dc->SelectFont(dc->GetNormalFont());
    const mfcx::STextMetrics tm = dc->GetTextMetrics();
    bool headingNeeded = true;
    const bool selectionOnly = dc->IsPrintSelection();
    for (int r = 0; r < GetItemCount(); ++r)
    {
        if (selectionOnly && !IsRowSelected(r))
            continue;
        // Comes before the test for the top of the page, so that the heading is decided at the
        // place this row has reached.
        dc->Advance(tm.height);
        if (dc->IsAtTopOfPage())
            headingNeeded = true;
        if (headingNeeded)
        {
            headingNeeded = false;
            dc->SelectFont(dc->GetUnderlinedFont());
            const mfcx::STextMetrics tm2 = dc->GetTextMetrics();
            mfcx::SPrintRect cell = body;
            cell.top = dc->Advance(3 * tm2.height);
            cell.bottom = cell.top + tm2.height + tm2.externalLeading;
            // The heading goes through columns by id and the rows by visible order; both take
            // their place from left and right, so they line up.
            for (size_t c = 0; c < columns; ++c)
                if (left[c] < right[c])
                {
                    cell.left = left[c];
                    cell.right = right[c];
                    dc->DrawCellText(UINT(m_columns[c].alignment), mfcx::ETO_CLIPPED, cell,
                                     m_columns[c].name);
                }
            // Sets the position to just below the heading, whatever Advance reserved for it.
            dc->SetY(cell.bottom);
            dc->SelectFont(dc->GetNormalFont());
        }
        mfcx::SPrintRect cell = body;
        cell.top = dc->Advance(tm.height);
        cell.bottom = cell.top + tm.externalLeading + tm.height;
        // Tells whether the texts of this row matter: true on the page being printed and while the
        // layout is on its first page. It is true again after the row, so calls of GetItemText
        // from elsewhere are not affected.
        m_printTextNeeded = dc->IsCurrentPage() || dc->GetPageCount() == 1;
        for (size_t i = 0; i < m_visibleColumns.size(); ++i)
        {
            const UINT c = m_visibleColumns[i];
            if (!(left[c] < right[c]))
                continue;
            cell.left = left[c];
            cell.right = right[c];
            dc->DrawCellText(UINT(m_columns[c].alignment), mfcx::ETO_CLIPPED, cell,
                             GetItemText(m_items[size_t(r)], c));
        }
        m_printTextNeeded = true;
        dc->SetY(cell.bottom);
    }
    // Leaves the font as it was found, for whatever the caller prints next.
    dc->SelectFont(previous);
}
} // namespace pmxui
