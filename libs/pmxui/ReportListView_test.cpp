/*
 * Checks the report list on a list of stations: how column order, widths, directions and sort keys
 * are loaded from the profile and stored again, then sorting, finding, the sort-by menu, header
 * clicks, the columns dialog and the cell texts. Tests that need a stored state write it with
 * PutState before Initialise, which reads it. Filling takes two steps: Fill or Add makes the
 * stations, and AppendItem or InsertItemSorted turns them into rows. Two numberings run side by
 * side, a column's id and its place among the displayed columns; by default places 0, 1, 2 hold
 * ids 0, 1, 4.
 */
#include "pmxui/ReportListView.h"

#include "mfcx/CommandIds.h"
#include "mfcx/widgets/CmdTarget.h"
#include "mfcx/widgets/CommandManager.h"
#include "mfcx/widgets/XListCtrl.h"
#include "pmx/ProfileMapOrPrivate.h"
#include "pmxui/ReportListTesting.h"
#include "pmxui/ReportListViewColumnsDlg.h"
#include "testing/ScopedProfile.h"
#include "testing/widgets/WidgetTest.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace pmxui;
using namespace pmxui::testing;
using namespace Qt::StringLiterals;

namespace
{
// The whole record text of an entry, as stored.
class CRawEntry : public pmx::CProfileMapOrPrivate
{
public:
    explicit CRawEntry(const QString& entry, const QString& section = u"List View"_s)
        : pmx::CProfileMapOrPrivate(nullptr, section)
    {
        SetEntry(entry);
    }
    void Put(const QString& text) { Store(text); }
    QString Get() { return Load(); }
};

// Tokens at the same position of order, widths and ascending belong to one column; sort is a
// separate list of column ids by priority.
void PutState(const QString& order, const QString& widths, const QString& ascending, const QString& sort)
{
    CRawEntry(u"DisplayOrder"_s).Put(order);
    CRawEntry(u"Widths"_s).Put(widths);
    CRawEntry(u"Ascending"_s).Put(ascending);
    CRawEntry(u"SortOrder"_s).Put(sort);
}

QString Joined(const std::vector<UINT>& ids)
{
    QStringList parts;
    for (const UINT id : ids)
        parts << QString::number(id);
    return parts.join(u',');
}

class ReportListView : public zvtest::WidgetTest
{
protected:
    // The fixture is made anew for each test, so each has a profile of its own; lists within one
    // test share it.
    zvtest::CScopedProfile m_profile;
};

TEST_F(ReportListView, ColumnStateLoadsWithTheFallbacksForDamagedEntries)
{
    struct CCase
    {
        const char* name;
        QString order, widths, ascending, sort;
        QString visible;     // column ids in display order
        QString shownWidths; // in display order
        QString sortOrder;   // column ids by priority
        QString directions;  // 1 ascending, per displayed column
    };
    // The sort order is completed from the displayed columns: 2,1,9 with 0,1 displayed keeps 1 and
    // appends 0. In the repeated id case, 1,1,0 with widths 70,80,90 gives column 1 the second
    // entry, 80 and ascending, while 4 drops out of the sort order as it is not displayed. The
    // width 99999999999, beyond 32 bits, comes out as 10, unlike 900, which is cut to 500.
    const CCase cases[] = {
        {"nothing stored: the default columns",
         {},
         {},
         {},
         {},
         u"0,1,4"_s,
         u"150,60,50"_s,
         u"0,1,4"_s,
         u"1,1,1"_s},
        {"widths held to 10 ... 500", u"4,1"_s, u"900,3"_s, u"1,0"_s, u"1,4"_s, u"4,1"_s, u"500,10"_s,
         u"1,4"_s, u"1,0"_s},
        // Ids of columns not defined are skipped with their width and direction.
        {"unknown ids skipped", u"0,3,9,-7,1"_s, u"100,200,300,400,150"_s, u"1,1,1,1,0"_s, u"1,0"_s, u"0,1"_s,
         u"100,150"_s, u"1,0"_s, u"1,0"_s},
        // A repeated id takes its later place, width and direction, and is shown once.
        {"a repeated id", u"1,1,0"_s, u"70,80,90"_s, u"0,1,0"_s, u"4,0,4,1"_s, u"1,0"_s, u"80,90"_s, u"0,1"_s,
         u"1,0"_s},
        // Repeats push a place past the number of columns: the column still shows, and still sorts.
        {"repeats past the column count", u"1,0,0,0,0,0,0"_s, u"10,20,30,40,50,60,70"_s, u"1"_s,
         u"0,0,0,0,0,0,1"_s, u"1,0"_s, u"10,70"_s, u"0,1"_s, u"1,0"_s},
        {"a hidden column shown", u"2"_s, u"120"_s, u"1"_s, u"2"_s, u"2"_s, u"120"_s, u"2"_s, u"1"_s},
        // Missing direction tokens read as descending; missing widths as 0, held to 10.
        {"short entries", u"0,1,4"_s, u"200"_s, u"1"_s, u"4"_s, u"0,1,4"_s, u"200,10,10"_s, u"4,0,1"_s,
         u"1,0,0"_s},
        {"sort ids not displayed are dropped", u"0,1"_s, u"100,100"_s, u"1,1"_s, u"2,1,9"_s, u"0,1"_s,
         u"100,100"_s, u"1,0"_s, u"1,1"_s},
        {"negative and huge widths", u"0,4"_s, u"-5,99999999999"_s, u"1,1"_s, u"0,4"_s, u"0,4"_s, u"10,10"_s,
         u"0,4"_s, u"1,1"_s},
        // An unreadable first id ends the list: nothing valid, so the defaults.
        {"unreadable order", u"x,1"_s, u"100,100"_s, u"1,1"_s, u"1"_s, u"0,1,4"_s, u"150,60,50"_s, u"0,1,4"_s,
         u"1,1,1"_s},
        {"only unknown ids", u"3,7"_s, u"100,100"_s, u"0,0"_s, u"3"_s, u"0,1,4"_s, u"150,60,50"_s, u"0,1,4"_s,
         u"1,1,1"_s},
        {"sort order with an unreadable token", u"0,1,4"_s, u"100,100,100"_s, u"1,1,1"_s, u"4,?,0"_s,
         u"0,1,4"_s, u"100,100,100"_s, u"4,0,1"_s, u"1,1,1"_s},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All four entries are written anew, since the profile keeps those of the case before.
        PutState(c.order, c.widths, c.ascending, c.sort);
        CStationList list;
        list.Initialise(false, nullptr);
        EXPECT_EQ(Joined(list.GetVisibleColumns()), c.visible);
        QStringList widths;
        QStringList directions;
        for (size_t i = 0; i < list.GetVisibleColumns().size(); ++i)
        {
            // Widths go by displayed place, directions by column id: for order 4,1 the first round
            // reads the width at place 0 and the direction of column 4.
            widths << QString::number(list.GetDisplayedWidth(int(i)));
            directions << (list.GetColumns()[list.GetVisibleColumns()[i]].ascending ? u"1"_s : u"0"_s);
        }
        EXPECT_EQ(widths.join(u','), c.shownWidths);
        EXPECT_EQ(Joined(list.GetSortOrder()), c.sortOrder);
        EXPECT_EQ(directions.join(u','), c.directions);
        EXPECT_EQ(list.model()->columnCount(), int(list.GetVisibleColumns().size()));
    }
}

TEST_F(ReportListView, ColumnStateIsStoredAsOneTokenPerDisplayedColumn)
{
    PutState(u"0,2,4"_s, u"120,80,60"_s, u"1,0,1"_s, u"2,0,4"_s);
    {
        CStationList list;
        list.Initialise(false, nullptr);
        list.SerializeColumnState(true);
    }
    EXPECT_EQ(CRawEntry(u"DisplayOrder"_s).Get(), u"0,2,4"_s);
    EXPECT_EQ(CRawEntry(u"Widths"_s).Get(), u"120,80,60"_s);
    EXPECT_EQ(CRawEntry(u"Ascending"_s).Get(), u"1,0,1"_s);
    EXPECT_EQ(CRawEntry(u"SortOrder"_s).Get(), u"2,0,4"_s);

    // Another list's section.
    CStationList second;
    // Set before Initialise, which reads the entries. The new section holds none, so the defaults
    // come up although List View holds 0,2,4.
    second.SetProfileSection(u"List View-2"_s);
    second.Initialise(false, nullptr);
    EXPECT_EQ(Joined(second.GetVisibleColumns()), u"0,1,4"_s);
}

TEST_F(ReportListView, AResizedColumnIsStoredOnceTheResizeIsOver)
{
    CStationList list;
    list.Initialise(false, nullptr);
    list.header()->resizeSection(1, 90);
    list.header()->resizeSection(1, 95);
    EXPECT_EQ(CRawEntry(u"Widths"_s).Get(), QString()); // posted, not yet stored
    // Delivers the events waiting for the list without an event loop. The defaults 150,60,50 are
    // stored with 95, the last width, and not 90.
    QCoreApplication::sendPostedEvents(&list);
    EXPECT_EQ(CRawEntry(u"Widths"_s).Get(), u"150,95,50"_s);
}

// Stations with many ties on each key, so that the second key and the stability both matter.
void Fill(CStationList& list, int count, quint32 seed)
{
    // The fixed seed gives the same stations in every run. bounded(8) and bounded(4) yield 0 to 7
    // and 0 to 3, so 300 stations share at most 32 pairs of name and zone. The number i is unique
    // and tells stations apart.
    QRandomGenerator random(seed);
    for (int i = 0; i < count; ++i)
        list.Add(
            {u"Port %1"_s.arg(random.bounded(8)), i, u"C%1"_s.arg(random.bounded(3)), random.bounded(4)});
}

std::vector<int> Numbers(const CStationList& list)
{
    std::vector<int> numbers;
    for (int r = 0; r < list.GetItemCount(); ++r)
        numbers.push_back(CStationList::Station(list.GetItemData(r)).number);
    return numbers;
}

TEST_F(ReportListView, SortingOnSeveralKeysMatchesAStableSortOnTheSameKeys)
{
    // Zone sorts first, descending, then name and number, both ascending. Numbers rise in the
    // order of adding, so the third key agrees with ties keeping their order.
    PutState(u"4,0,1"_s, u"50,100,60"_s, u"0,1,1"_s, u"4,0,1"_s);
    CStationList list;
    list.Initialise(false, nullptr);
    Fill(list, 300, 7);
    for (const SStation& s : list.stations)
        list.AppendItem(CStationList::Item(s));
    EXPECT_FALSE(list.IsSorted());
    list.SortItems();
    EXPECT_TRUE(list.IsSorted());
    // A sort asked for by code is not reported; the tests of clicks and of the dialog expect the
    // calls.
    EXPECT_EQ(list.sortedCalls, 0);

    // Zone descending, then name ascending; ties keep the order they had.
    std::vector<const SStation*> reference;
    for (const SStation& s : list.stations)
        reference.push_back(&s);
    std::stable_sort(reference.begin(), reference.end(),
                     [](const SStation* a, const SStation* b)
                     { return a->zone != b->zone ? a->zone > b->zone : a->name < b->name; });
    std::vector<int> expected;
    for (const SStation* s : reference)
        expected.push_back(s->number);
    EXPECT_EQ(Numbers(list), expected);

    // Sorted inserts of the same stations give the same order: each goes after its equals.
    CStationList inserted;
    // Picks up the keys and directions stored above, and holds the stations of the first list,
    // which is declared before it and so lives longer.
    inserted.Initialise(false, nullptr);
    for (const SStation& s : list.stations)
        inserted.InsertItemSorted(CStationList::Item(s));
    EXPECT_EQ(Numbers(inserted), expected);
}

TEST_F(ReportListView, ACompareThatAnswersBeforeForEverythingLeavesTheOrder)
{
    // It adds no compare of its own, so the one of the base class answers. Saying before for both
    // a, b and b, a breaks the strict weak order that std::sort demands; the sort must still come
    // to an end and leave the rows alone.
    class CNoOrder : public CReportListView
    {
    public:
        CNoOrder() { AddColumn(0, u"Only"_s, 100, true, 0); }
    };
    CNoOrder list;
    list.Initialise(false, nullptr);
    // The items are plain numbers, 16, 32 up to 3200, so row r must still hold (r + 1) * 16 after
    // the sort.
    for (CReportListView::ItemData item = 1; item <= 200; ++item)
        list.AppendItem(item * 16);
    list.SortItems();
    for (int r = 0; r < 200; ++r)
        ASSERT_EQ(list.GetItemData(r), CReportListView::ItemData(r + 1) * 16);
    // A sorted insert against it goes to the end.
    list.InsertItemSorted(8);
    EXPECT_EQ(list.GetItemData(200), 8u);
}

TEST_F(ReportListView, SortingKeepsTheSelectionOnItsItems)
{
    CStationList list;
    list.Initialise(false, nullptr);
    Fill(list, 40, 3);
    for (const SStation& s : list.stations)
        list.AppendItem(CStationList::Item(s));
    list.SelectItem(CStationList::Item(list.stations[5]));
    list.SelectItem(CStationList::Item(list.stations[17]));
    // The command counts displayed places, not ids: with 0,1,4 displayed, + 2 is column 4, the
    // zone.
    list.OnSortByColumn(ID_REPORT_SORT_BY_FIRST + 2); // by zone
    EXPECT_EQ(list.GetSelectedCount(), 2);
    EXPECT_TRUE(list.IsRowSelected(list.FindItem(CStationList::Item(list.stations[5]))));
    EXPECT_TRUE(list.IsRowSelected(list.FindItem(CStationList::Item(list.stations[17]))));
    EXPECT_EQ(list.currentIndex().row(), list.FindItem(CStationList::Item(list.stations[17])));
}

TEST_F(ReportListView, FindItemStartsWhereItFoundLastAndWraps)
{
    CStationList list;
    list.Initialise(false, nullptr);
    Fill(list, 10, 1);
    for (const SStation& s : list.stations)
        list.AppendItem(CStationList::Item(s));
    EXPECT_EQ(list.FindItem(CStationList::Item(list.stations[7])), 7);
    // From row 7 the search runs to row 9 and goes on at row 0.
    EXPECT_EQ(list.FindItem(CStationList::Item(list.stations[2])), 2); // wrapped
    EXPECT_EQ(list.FindItem(CStationList::Item(list.stations[9])), 9);
    EXPECT_EQ(list.FindItem(0x10), -1);
    EXPECT_EQ(list.FindItem(CStationList::Item(list.stations[0])), 0);
    // Deletes the row the last search ended on; station 1 moves up to row 0 and must be found
    // there.
    list.DeleteItem(CStationList::Item(list.stations[0]));
    EXPECT_EQ(list.GetItemCount(), 9);
    EXPECT_EQ(list.FindItem(CStationList::Item(list.stations[1])), 0);
}

TEST_F(ReportListView, FindStepsForwardsAndBackwardsOverTheMatches)
{
    CStationList list;
    list.Initialise(false, nullptr);
    // Rows 0, 3 and 5 match; the text looked for is in lower case, so case must not matter.
    const char* names[] = {"Dover", "Deal", "Ramsgate", "Dover Strait", "Hastings", "Dover Harbour"};
    for (int i = 0; i < 6; ++i)
        list.AppendItem(list.Add({QString::fromLatin1(names[i]), i, {}, 0}));

    // Forward from -1 examines row 0 with restart.
    EXPECT_EQ(list.StartFind(u"dover"_s, true, -1), 0);
    EXPECT_EQ(list.examined.front(), 0);
    EXPECT_EQ(list.restarts, 1);
    EXPECT_FALSE(list.CanStepFind(false));
    // Starting takes no step of its own: the first StepFind answers the first match, row 0, and
    // not row 3.
    EXPECT_EQ(list.StepFind(true), 0);
    EXPECT_EQ(list.StepFind(true), 3);
    EXPECT_EQ(list.StepFind(true), 5);
    EXPECT_FALSE(list.CanStepFind(true));
    // Past the last match the answer is -1 and the position stays at 5, so the step back gives 3.
    EXPECT_EQ(list.StepFind(true), -1);
    EXPECT_EQ(list.StepFind(false), 3);
    EXPECT_EQ(list.StepFind(false), 0);
    EXPECT_EQ(list.StepFind(false), -1);

    // Backward from the end examines the last row first, with restart.
    list.examined.clear();
    list.restarts = 0;
    EXPECT_EQ(list.StartFind(u"dover"_s, false, -1), -1);
    EXPECT_EQ(list.examined.front(), 5);
    EXPECT_EQ(list.restarts, 1);
    EXPECT_EQ(list.StepFind(false), 5);
    EXPECT_EQ(list.StepFind(false), 3);
    EXPECT_TRUE(list.CanStepFind(true));

    list.ClearFind();
    EXPECT_FALSE(list.CanStepFind(true));
    EXPECT_FALSE(list.CanStepFind(false));
    EXPECT_TRUE(list.GetFindText().isEmpty());
}

TEST_F(ReportListView, TheSortByMenuListsTheDisplayedColumnsUpToTheLastId)
{
    struct CCase
    {
        const char* name;
        int columns;
        int items; // sort-by items in the popup
    };
    // The menu has ids for 30 columns; of 35, the last five get no item.
    const CCase cases[] = {{"three", 3, 3}, {"thirty", 30, 30}, {"thirty-five", 35, 30}};
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        class CWide : public CReportListView
        {
        public:
            explicit CWide(int columns)
            {
                for (int i = 0; i < columns; ++i)
                    AddColumn(i, u"Column %1"_s.arg(i), 40, true, 0);
            }
        };
        QWidget host;
        CWide list(c.columns);
        // Each case has a section of its own: sort orders are stored, and the profile lasts for
        // the whole test.
        list.SetProfileSection(QString::fromLatin1(c.name));
        list.Initialise(false, nullptr);
        mfcx::CCommandManager commands(&host, &list);
        commands.SetIdleInterval(0);
        QMenu popup;
        // The one action for the first id marks the place; UpdateMenu puts an item there for each
        // displayed column, up to the limit.
        popup.addAction(commands.Action(ID_REPORT_SORT_BY_FIRST));
        popup.addSeparator();
        popup.addAction(commands.Action(ID_REPORT_ASCENDING));
        commands.UpdateMenu(&popup);

        const QList<QAction*> items = popup.actions();
        ASSERT_EQ(items.size(), c.items + 2);
        for (int i = 0; i < c.items; ++i)
        {
            EXPECT_EQ(mfcx::CCommandManager::GetCommandId(items[i]), ID_REPORT_SORT_BY_FIRST + i);
            EXPECT_EQ(items[i]->text(), u"Column %1"_s.arg(i));
            EXPECT_TRUE(items[i]->isEnabled());
            EXPECT_EQ(items[i]->isChecked(), i == 0);
        }
        EXPECT_TRUE(items[c.items]->isSeparator());
        EXPECT_TRUE(items[c.items + 1]->isChecked()); // ascending

        // Sorting by the last item moves the check there; a second showing does not add items again.
        ASSERT_TRUE(commands.Execute(ID_REPORT_SORT_BY_FIRST + c.items - 1));
        commands.UpdateMenu(&popup);
        EXPECT_EQ(popup.actions().size(), c.items + 2);
        EXPECT_TRUE(popup.actions()[c.items - 1]->isChecked());
        EXPECT_FALSE(popup.actions()[0]->isChecked());
        ASSERT_TRUE(commands.Execute(ID_REPORT_ASCENDING));
        commands.UpdateMenu(&popup);
        EXPECT_FALSE(popup.actions()[c.items + 1]->isChecked());
    }
}

TEST_F(ReportListView, HeaderClicksToggleTheFirstSortColumnOrMakeAnotherOneFirst)
{
    CStationList list;
    list.SetShowSortMark(true);
    list.Initialise(false, nullptr);
    list.resize(400, 300);
    // The header must be laid out for the clicks to find its sections; at 400 pixels the widths
    // 150 + 60 + 50 = 260 fit without scrolling.
    list.show();
    Fill(list, 30, 11);
    for (const SStation& s : list.stations)
        list.InsertItemSorted(CStationList::Item(s));
    auto click = [&](int section)
    {
        QHeaderView* header = list.header();
        // The middle of the section, as a press near its edge would start a resize.
        const int x = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    auto first = [&] { return list.GetColumns()[list.GetSortOrder().front()]; };

    // Sorted inserts leave the list sorted, so a click on the first sort column inverts it.
    click(0);
    EXPECT_FALSE(first().ascending);
    EXPECT_EQ(list.AttachHeader().GetSortColumn(), 0);
    EXPECT_FALSE(list.AttachHeader().IsSortAscending());
    click(0);
    EXPECT_TRUE(first().ascending);
    EXPECT_EQ(list.sortedCalls, 2);

    // Another column becomes the first with the direction it has.
    click(2);
    // Place 2 is column 4: it moves to the front of 0,1,4 and the others keep their order. The
    // header mark counts in places, so it is at 2.
    EXPECT_EQ(Joined(list.GetSortOrder()), u"4,0,1"_s);
    EXPECT_TRUE(first().ascending);
    EXPECT_EQ(list.AttachHeader().GetSortColumn(), 2);
    std::vector<int> zones;
    for (int r = 0; r < list.GetItemCount(); ++r)
        zones.push_back(CStationList::Station(list.GetItemData(r)).zone);
    EXPECT_TRUE(std::is_sorted(zones.begin(), zones.end()));
    EXPECT_EQ(CRawEntry(u"SortOrder"_s).Get(), u"4,0,1"_s);

    // After an append the list is unsorted: a click on the first sort column sorts without inverting.
    list.AppendItem(list.Add({u"Zulu"_s, 99, {}, -1}));
    click(2);
    EXPECT_TRUE(first().ascending);
    EXPECT_TRUE(list.IsSorted());
    // Zone -1 is below the 0 to 3 of the others, so the station appended last must come first.
    EXPECT_EQ(CStationList::Station(list.GetItemData(0)).number, 99);
}

// Runs the dialog the columns command opens, through its buttons.
template <class F> void WhenTheColumnsDialogShows(F&& drive)
{
    // Must be called before the command: OnColumns returns when the dialog has ended, and the
    // timer fires inside the dialog's own event loop. drive is captured by copy, as it runs after
    // this function has returned, and it has to end the dialog.
    QTimer::singleShot(0,
                       [drive]
                       {
                           auto* dialog =
                               dynamic_cast<CReportListViewColumnsDlg*>(QApplication::activeModalWidget());
                           ASSERT_NE(dialog, nullptr);
                           drive(*dialog);
                       });
}

// The first match, or null; the names asked for have to be in the list.
QListWidgetItem* ItemNamed(QListWidget* list, const QString& name)
{
    const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
}

TEST_F(ReportListView, TheColumnsCommandShowsTheChosenColumnsAndStoresThem)
{
    CStationList list;
    list.Initialise(false, nullptr);
    // A width other than the default 150 shows whether the dialog's change keeps it.
    list.header()->resizeSection(0, 170);
    QCoreApplication::sendPostedEvents(&list);
    Fill(list, 20, 5);
    for (const SStation& s : list.stations)
        list.InsertItemSorted(CStationList::Item(s));

    // Country added at the end, Number removed.
    WhenTheColumnsDialogShows(
        [](CReportListViewColumnsDlg& dialog)
        {
            EXPECT_EQ(dialog.GetDisplayedList()->count(), 3);
            ItemNamed(dialog.GetAvailableList(), u"Country"_s)->setSelected(true);
            QTest::mouseClick(dialog.GetButton(IDC_COLUMNS_ADD), Qt::LeftButton);
            // Add leaves Country selected; without this, Remove would take it out again along with
            // Number.
            dialog.GetDisplayedList()->clearSelection();
            ItemNamed(dialog.GetDisplayedList(), u"Number"_s)->setSelected(true);
            QTest::mouseClick(dialog.GetButton(IDC_COLUMNS_REMOVE), Qt::LeftButton);
            QTest::mouseClick(dialog.GetButton(mfcx::IDOK), Qt::LeftButton);
        });
    list.OnColumns();
    EXPECT_EQ(Joined(list.GetVisibleColumns()), u"0,4,2"_s);
    // Number leaves the sort order too, and Country joins it at the end.
    EXPECT_EQ(Joined(list.GetSortOrder()), u"0,4,2"_s);
    EXPECT_EQ(list.sortedCalls, 1);
    EXPECT_EQ(list.model()->headerData(2, Qt::Horizontal).toString(), u"Country"_s);
    EXPECT_EQ(list.model()->index(0, 2).data().toString(),
              CStationList::Station(list.GetItemData(0)).country);
    EXPECT_EQ(CRawEntry(u"DisplayOrder"_s).Get(), u"0,4,2"_s);
    // Name keeps its 170 and Zone its 50; Country, not displayed before, comes with 90.
    EXPECT_EQ(CRawEntry(u"Widths"_s).Get(), u"170,50,90"_s);

    // Cancel changes nothing.
    WhenTheColumnsDialogShows([](CReportListViewColumnsDlg& dialog) { dialog.reject(); });
    list.OnColumns();
    EXPECT_EQ(Joined(list.GetVisibleColumns()), u"0,4,2"_s);
    EXPECT_EQ(list.sortedCalls, 1);
}

TEST_F(ReportListView, TextsAndImagesComeFromTheDerivedViewByDisplayedColumn)
{
    PutState(u"4,0"_s, u"50,100"_s, u"1,1"_s, u"4,0"_s);
    class CImages : public CStationList
    {
    public:
        int GetItemImage(ItemData item) override { return Station(item).zone; }
    };
    CImages list;
    list.Initialise(false, nullptr);
    list.AppendItem(list.Add({u"Brest"_s, 7, u"FR"_s, 3}));
    const QModelIndex zone = list.model()->index(0, 0);
    EXPECT_EQ(zone.data().toString(), u"3"_s);
    EXPECT_EQ(zone.data(mfcx::CXListCtrl::ImageRole).toInt(), 3);
    EXPECT_EQ(list.model()->index(0, 1).data().toString(), u"Brest"_s);
    EXPECT_EQ(list.model()->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignHCenter,
              Qt::AlignHCenter);
    // Edges add up the widths in display order: Zone 0 to 50, Name 50 to 150. Number is not
    // displayed and answers -1.
    EXPECT_EQ(list.GetColumnLeft(CStationList::Zone), 0);
    EXPECT_EQ(list.GetColumnRight(CStationList::Zone), 50);
    EXPECT_EQ(list.GetColumnLeft(CStationList::Name), 50);
    EXPECT_EQ(list.GetColumnRight(CStationList::Name), 150);
    EXPECT_EQ(list.GetColumnLeft(CStationList::Number), -1);
    list.DeleteAllItems();
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_TRUE(list.IsSorted());
}
} // namespace
