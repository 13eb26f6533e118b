/*
 * Drives the Regions options page inside a property sheet and checks the page's working copy, the
 * application's region list and the region file against each other. The fixture writes two region
 * files to a temporary folder, points the application at them, and hands the page a fake chart
 * view through the hook. A test then selects rows, calls the page's handlers directly and ends
 * with the sheet's apply or cancel, which is where working copy and application list meet or part.
 * The region list and the hook are global state, so the fixture sets both before the page exists
 * and resets both afterwards.
 */
#include "shell/widgets/RegionsPage.h"

#include "core/FormatterDBs.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/TextCtrl.h"
#include "mfcx/widgets/WindowFacts.h"
#include "mfcx/widgets/XListCtrl.h"
#include "mfcx/widgets/XPropSheet.h"
#include "testing/ScopedProfile.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"

#include <QAction>
#include <QFile>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using hv::CRegionList;
using hv::SRegion;

namespace
{
// Signed degrees, in the order north, south, east, west: a western longitude is negative, so
// Channel with 2 and -6 spans eight degrees across the zero meridian.
geo::SCylRect Rect(double north, double south, double east, double west)
{
    geo::SCylRect rect;
    rect.SetFromDegrees(north, south, east, west, 0);
    return rect;
}

SRegion Region(const QString& name, double north, double south, double east, double west)
{
    return {name, Rect(north, south, east, west)};
}

// Keeps the list's order, so comparing two results checks the sequence as well as the names.
std::vector<QString> Names(const CRegionList& list)
{
    std::vector<QString> names;
    for (const SRegion& region : list)
        names.push_back(region.name);
    return names;
}

// A file that cannot be opened gives an empty array, not a test failure.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reports a fixed visible area and records each zoom in call order, so a test can check both the
// rectangle and how often the chart was moved.
class CFakeChartView : public hv::IRegionsChartView
{
public:
    geo::SCylRect GetVisibleCylRect() override { return visible; }
    void ZoomToRect(const geo::SCylRect& rect) override { zoomed.push_back(rect); }

    geo::SCylRect visible = Rect(53.5, 52.5, 5.5, 4.0);
    std::vector<geo::SCylRect> zoomed;
};

// SetUp stores the four in this order, so tests address them by row: North 0, Channel 1, Wadden 2,
// Delta 3. North and Channel also form the installed list; the other two exist only in the user's
// file.
const SRegion North = Region(u"North Sea"_s, 62, 51, 9, -4);
const SRegion Channel = Region(u"Channel"_s, 51.5, 49, 2, -6);
const SRegion Wadden = Region(u"Wadden"_s, 53.6, 52.9, 7.2, 4.7);
const SRegion Delta = Region(u"Delta"_s, 52, 51.2, 4.5, 3.3);

class RegionsPage : public zvtest::WidgetTest
{
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs, so that has to cope with
    // a page that was never created.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_user = m_dir.filePath(u"Zelvane.rgn"_s);
        m_installed = m_dir.filePath(u"Installed.rgn"_s);
        ASSERT_TRUE(hv::WriteRegionFile(m_installed, {North, Channel}));
        ASSERT_TRUE(hv::WriteRegionFile(m_user, {North, Channel, Wadden, Delta}));
        hv::ResetRegionsForTests(m_user, m_installed);
        hv::SetRegionsChartViewHook([this] { return &m_chart; });
        m_page = std::make_shared<hv::COptionsPage_Regions>(hv::CreateFormatterDBs().portLatLons);
        m_sheet.AddSharedPage(m_page);
        m_sheet.Create(false);
    }
    // The sheet's window goes first, while the page it shares still exists. The hook captures this
    // fixture and must be cleared before the next test builds another one.
    void TearDown() override
    {
        m_sheet.DestroyWindow();
        m_page.reset();
        hv::SetRegionsChartViewHook(nullptr);
        hv::ResetRegionsForTests();
        zvtest::WidgetTest::TearDown();
    }

    // Replaces the selection instead of adding to it. It works on the selection model, without
    // mouse events, and leaves the current index where it was.
    void Select(std::initializer_list<int> rows)
    {
        QItemSelectionModel* selection = m_page->GetList().selectionModel();
        selection->clearSelection();
        for (const int row : rows)
            selection->select(m_page->GetList().Model().index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    std::vector<QString> ListedNames()
    {
        std::vector<QString> names;
        QStandardItemModel& model = m_page->GetList().Model();
        for (int row = 0; row < model.rowCount(); ++row)
            names.push_back(model.item(row, 0)->text());
        return names;
    }
    // Searches only below the page and gives nullptr for an unknown id; the tests use the result
    // unchecked, so a changed control id crashes them instead of failing an expectation.
    QPushButton* FindButton(int id)
    {
        for (QPushButton* button : m_page->findChildren<QPushButton*>())
            if (mfcx::GetDlgCtrlID(button) == id)
                return button;
        return nullptr;
    }

    zvtest::CScopedProfile m_profile;
    zvtest::CScriptedInteraction m_interaction;
    QTemporaryDir m_dir;
    QString m_user;
    QString m_installed;
    CFakeChartView m_chart;
    std::shared_ptr<hv::COptionsPage_Regions> m_page;
    mfcx::CXPropSheet m_sheet;
};

// Buttons 1396 and 1063 need exactly one selected row, while 1399 also accepts several. The steps
// with one and two rows pin down both limits.
TEST_F(RegionsPage, ShowsTheApplicationListWithCentres)
{
    EXPECT_EQ(ListedNames(), Names(hv::GetRegions()));
    EXPECT_FALSE(m_page->GetList().Model().item(0, 1)->text().isEmpty());
    EXPECT_FALSE(FindButton(1396)->isEnabled());
    Select({1});
    EXPECT_TRUE(FindButton(1396)->isEnabled());
    EXPECT_TRUE(FindButton(1063)->isEnabled());
    Select({1, 2});
    EXPECT_FALSE(FindButton(1396)->isEnabled());
    EXPECT_FALSE(FindButton(1063)->isEnabled());
    EXPECT_TRUE(FindButton(1399)->isEnabled());
}

TEST_F(RegionsPage, AddOpensTheEditorOnTheVisibleAreaAndApplyStoresTheName)
{
    m_page->OnAdd();
    // Four regions were loaded, so the added one is the fifth and its row is 4.
    ASSERT_EQ(m_page->GetWorkingList().size(), 5u);
    EXPECT_EQ(m_page->GetWorkingList().back(), (SRegion{u"New region"_s, m_chart.visible}));
    EXPECT_TRUE(m_page->IsModified());
    ASSERT_NE(m_page->GetEditor(), nullptr);
    EXPECT_TRUE(m_page->GetList().IsEditing());
    EXPECT_EQ(m_page->GetList().selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(m_page->GetList().selectionModel()->selectedRows().front().row(), 4);

    // An empty name and a click on the list: the warning, and the editor stays.
    m_page->GetEditor()->setText(QString());
    // Clearing the text alone disables the button, before any attempt to end the edit.
    EXPECT_FALSE(FindButton(1002)->isEnabled());
    m_page->OnListEditMessage(0, 0, 0);
    ASSERT_EQ(m_interaction.boxes.size(), 1u);
    EXPECT_EQ(m_interaction.boxes[0].text, u"Enter at least one character"_s);
    ASSERT_NE(m_page->GetEditor(), nullptr);
    // Nor does the sheet apply while the name is empty.
    EXPECT_FALSE(m_sheet.ApplyChanges());
    EXPECT_EQ(hv::GetRegions().size(), 4u);

    // The name typed, then Apply with the editor still open commits it.
    m_page->GetEditor()->setText(u"IJsselmeer"_s);
    // Apply has to end the edit first: the typed name reaches the working copy, and from there the
    // application's list and the file.
    ASSERT_TRUE(m_sheet.ApplyChanges());
    EXPECT_EQ(m_page->GetEditor(), nullptr);
    EXPECT_EQ(Names(hv::GetRegions()),
              (std::vector<QString>{u"North Sea"_s, u"Channel"_s, u"Wadden"_s, u"Delta"_s, u"IJsselmeer"_s}));
    CRegionList stored;
    // Reading the file back shows that Apply wrote to disk and did not merely change the list in
    // memory.
    ASSERT_TRUE(hv::ReadRegionFile(m_user, stored));
    EXPECT_EQ(stored, hv::GetRegions());
}

TEST_F(RegionsPage, EditingWithoutFeedbackDropsAnEmptyName)
{
    Select({2});
    m_page->OnEdit();
    ASSERT_NE(m_page->GetEditor(), nullptr);
    EXPECT_EQ(m_page->GetEditor()->GetText(), u"Wadden"_s);
    m_page->GetEditor()->setText(QString());
    // A scroll of the list ends the edit without a word and keeps the old name.
    m_page->OnListEditMessage(1, 0, 0);
    EXPECT_EQ(m_page->GetEditor(), nullptr);
    EXPECT_TRUE(m_interaction.boxes.empty());
    EXPECT_EQ(m_page->GetWorkingList()[2].name, u"Wadden"_s);

    // A slow second click begins editing the clicked row.
    m_page->OnListEditMessage(2, 1, 3);
    ASSERT_NE(m_page->GetEditor(), nullptr);
    m_page->GetEditor()->setText(u"Zeeland"_s);
    m_page->OnListEditMessage(1, 0, 0);
    EXPECT_EQ(m_page->GetWorkingList()[3].name, u"Zeeland"_s);
    EXPECT_EQ(ListedNames()[3], u"Zeeland"_s);
}

TEST_F(RegionsPage, DeleteKeepsTheOrderOfTheRest)
{
    // Two rows with a gap catch index shifts. If row 0 were removed first and row 2 then taken
    // from the shortened list, Delta would go and Wadden would stay.
    Select({0, 2});
    m_page->OnDelete();
    EXPECT_EQ(Names(m_page->GetWorkingList()), (std::vector<QString>{u"Channel"_s, u"Delta"_s}));
    EXPECT_EQ(ListedNames(), Names(m_page->GetWorkingList()));
    EXPECT_TRUE(m_page->IsModified());
}

TEST_F(RegionsPage, CancelLeavesTheListAndItsFileAlone)
{
    const QByteArray before = ReadAll(m_user);
    const CRegionList regions = hv::GetRegions();
    Select({0});
    m_page->OnDelete();
    m_page->OnAdd();
    m_page->GetEditor()->setText(u"Somewhere"_s);
    // Cancelled with a deletion, an addition and an open editor all pending, so none of the three
    // may leak into the list or the file.
    m_sheet.OnCommand(mfcx::IDCANCEL);
    EXPECT_EQ(hv::GetRegions(), regions);
    EXPECT_EQ(ReadAll(m_user), before);
}

TEST_F(RegionsPage, GoToZoomsAndMarksTheRegionUsed)
{
    // Unchanged page: the order changes at once.
    Select({3});
    m_page->OnGoTo();
    ASSERT_EQ(m_chart.zoomed.size(), 1u);
    EXPECT_EQ(m_chart.zoomed[0], Delta.rectangle);
    // The recently used order holds indexes into the application's list, most recent first; 3 is
    // Delta.
    EXPECT_EQ(hv::GetRegionsMru().front(), 3);

    // With unapplied changes only on apply, and only for regions still in the list.
    Select({0});
    m_page->OnDelete(); // North Sea goes
    Select({1});        // Wadden
    m_page->OnGoTo();
    Select({0}); // Channel
    m_page->OnGoTo();
    // Both zooms happened, but the working rows no longer match the application's indexes, so the
    // uses wait in the page's own list, in order of use.
    EXPECT_EQ(hv::GetRegionsMru().front(), 3);
    EXPECT_EQ(m_page->GetUsedList(), (CRegionList{Wadden, Channel}));
    ASSERT_TRUE(m_sheet.ApplyChanges());
    EXPECT_EQ(Names(hv::GetRegions()), (std::vector<QString>{u"Channel"_s, u"Wadden"_s, u"Delta"_s}));
    // Indexes now refer to the shortened list. Channel was used last and comes first, then Wadden,
    // then Delta, whose earlier use moved from index 3 to 2; North Sea has dropped out.
    EXPECT_EQ(hv::GetRegionsMru(), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(m_page->GetUsedList().empty());

    // No chart view: nothing happens.
    hv::SetRegionsChartViewHook(nullptr);
    m_page->OnGoTo();
    m_page->OnAdd();
    EXPECT_EQ(m_chart.zoomed.size(), 3u);
    EXPECT_EQ(m_page->GetWorkingList().size(), 3u);
}

TEST_F(RegionsPage, RestoreBringsBackMissingInstalledRegionsFirst)
{
    struct SCase
    {
        const char* what;
        CRegionList working;
        std::vector<QString> after;
        bool changed;
    };
    // Differs from the installed region in letter case and rectangle, yet must count as present:
    // the match is by name, ignoring case.
    SRegion northOtherCase = North;
    northOtherCase.name = u"NORTH sea"_s;
    northOtherCase.rectangle = Wadden.rectangle;
    // With nothing missing the order stays as it was. One missing region brings the whole
    // installed set to the front in its own order: Wadden, Channel, Delta becomes North Sea,
    // Channel, Wadden, Delta, so Channel moves too.
    const SCase cases[] = {
        {"all present", {Wadden, Channel, North}, {u"Wadden"_s, u"Channel"_s, u"North Sea"_s}, false},
        {"present in another case and place",
         {northOtherCase, Channel},
         {u"NORTH sea"_s, u"Channel"_s},
         false},
        {"one deleted",
         {Wadden, Channel, Delta},
         {u"North Sea"_s, u"Channel"_s, u"Wadden"_s, u"Delta"_s},
         true},
        {"none left", {}, {u"North Sea"_s, u"Channel"_s}, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(hv::ReplaceRegions(c.working));
        m_page->RefreshFromModel();
        // Each case starts unmodified, so the flag checked below can only come from OnRestore.
        m_page->ClearModified();
        m_page->OnRestore();
        EXPECT_EQ(Names(m_page->GetWorkingList()), c.after);
        EXPECT_EQ(m_page->IsModified(), c.changed);
    }
}

TEST_F(RegionsPage, ContextMenuSelectsTheRowUnderItAndEnablesByCount)
{
    QTreeView& list = m_page->GetList();
    // A fixed size gives the viewport room for row 2, whose centre serves as the click point.
    list.resize(400, 300);
    Select({0});
    const QRect row2 = list.visualRect(list.model()->index(2, 0));
    QPoint point = list.viewport()->mapToGlobal(row2.center());
    ASSERT_TRUE(m_page->PrepareContextMenu(point));
    const auto rows = list.selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.front().row(), 2);
    QMenu& menu = m_page->GetContextMenu();
    const QList<QAction*> actions = menu.actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), u"Edit"_s);
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_EQ(menu.defaultAction(), actions[2]);

    // Row 2 is already part of the selection, so both rows stay selected and the items needing a
    // single row are disabled. The point is computed again because the call may change it.
    Select({1, 2});
    point = list.viewport()->mapToGlobal(row2.center());
    ASSERT_TRUE(m_page->PrepareContextMenu(point));
    EXPECT_EQ(list.selectionModel()->selectedRows().size(), 2);
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isEnabled());
    EXPECT_FALSE(actions[2]->isEnabled());
}
} // namespace
