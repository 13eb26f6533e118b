/*
 * Drives the station document base over a small set of stations held in memory and checks what
 * reaches its views, the global selection, the property sheets, the problem reporter and the
 * presentation library. The document subclass feeds the stations in through ForEachStation, and
 * the fixture attaches a view that records each hint as its number and a word, such as "9 A". A
 * second fixture adds a scoped profile and collects problem reports for the tests that open chart
 * data. Selection, main window, view kinds, hooks and reporter are process-wide, so a fixture's
 * destructor or the test that sets one puts it back.
 */
#include "doc/DocBase.h"

#include "doc/DocTesting.h"
#include "doc/Notices.h"
#include "doc/Selection.h"
#include "doc/StationSetTesting.h"
#include "mfcx/widgets/CommandManager.h"
#include "mfcx/widgets/DlgPositioner.h"
#include "env/Boundary.h"
#include "file/FolderName.h"
#include "pmx/ProfilePrivate.h"
#include "pmx/ProfileRegistryKey.h"
#include "pmx/ProgressMonitor.h"
#include "s57/ColourTokens.h"
#include "s57/PaletteDB.h"
#include "s57/PresentationLibrary.h"
#include "s57/Senc.h"
#include "s57/SymbolLookup.h"
#include "s57/Symbology.h"
#include "testing/ScopedProfile.h"
#include "testing/TestData.h"
#include "testing/widgets/WidgetTest.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{
pvc::CGeoPoint PointAt(double lat, double lon)
{
    pvc::CGeoPoint point;
    point.SetLatLon(lat, lon, 0, pvc::CAngle::Degrees, false);
    return point;
}

class TestDoc : public tide::CDocBase
{
public:
    // Tests keep references returned by Add across later Add calls, and sheets and the selection
    // refer to the same stations, so the set must not move a station once it is added.
    zvtest::stations::CStationSet set;
    const AreaCells& GetAreaCells() const override { return cells; }
    const Duplicates& GetDuplicates() const override { return duplicates; }
    AreaCells cells;
    Duplicates duplicates;

protected:
    // The set's walk cannot be stopped from its callback, so a visit that returns false only
    // clears the flag: if it stops at the second of five stations, the callback still runs for the
    // other three but visits none. A station meets the rectangle here when its position lies
    // inside.
    void ForEachStation(const geo::SCylRect* includedIn, const StationVisit& visit) override
    {
        bool going = true;
        set.ForEachStation(includedIn != nullptr,
                           [&](hv::CFeature_Point& station)
                           {
                               // The flag is tested first, so after a stop neither the rectangle
                               // nor the visitor is consulted again.
                               if (going && (!includedIn || includedIn->Contains(station.GetPosition())))
                                   going = visit(station);
                           });
    }
};

class DocumentBase : public zvtest::WidgetTest
{
protected:
    DocumentBase() { doc.AddView(&view); }
    ~DocumentBase() override
    {
        // The selection outlives the test while the stations die with the document, so it is
        // emptied while they still exist; null spares no object.
        CSelection::GetGlobal().DeselectAllExcept(nullptr);
        for (std::size_t i = 0; i < doc.set.Size(); ++i)
            doc.set.At(i).ClosePropertySheet();
        // The view is declared after the document and so destroyed before it; detaching it here
        // keeps the document from holding a pointer to a dead view.
        doc.RemoveView(&view);
    }
    // Routes the update code through the document's command handling with a throwaway action and
    // reads back the state left on it. A new QAction starts enabled, so false can only come from
    // the handler.
    bool CloseAllEnabled()
    {
        QAction action;
        mfcx::CCmdUI ui(tide::CDocBase::kCloseAllCommand, &action);
        doc.OnCmdMsg(tide::CDocBase::kCloseAllCommand, mfcx::ECmdCode::update, &ui);
        return action.isEnabled();
    }

    TestDoc doc;
    zvtest::stations::RecordingView view;
};

TEST_F(DocumentBase, SelectionChangesTellTheViewsAboutIncludedStationsOnly)
{
    hv::CFeature_Point& a = doc.set.Add(1, u"A"_s);
    hv::CFeature_Point& b = doc.set.Add(1, u"B"_s);
    b.SetIncludedFlag(false);
    doc.SetFeatureSelected(&a, true);
    doc.SetFeatureSelected(&a, true);
    doc.SetFeatureSelected(&b, true);
    doc.SetFeatureSelected(nullptr, true);
    EXPECT_TRUE(b.IsSelected());
    doc.SetFeatureSelected(&a, false);
    // Selecting A gives 1 then 2, and deselecting it gives 2 then 1. The repeated selection, the
    // excluded B and the null station add nothing.
    EXPECT_EQ(view.hints, (QStringList{u"1 A"_s, u"2 A"_s, u"2 A"_s, u"1 A"_s}));

    view.hints.clear();
    // B is still selected from above, so this also shows that the previous selection is dropped.
    // The views get hint 9 alone, without the pair 1 and 2.
    doc.SelectFeature(&a);
    EXPECT_EQ(view.hints, QStringList{u"9 A"_s});
    EXPECT_TRUE(a.IsSelected());
    EXPECT_FALSE(b.IsSelected());

    view.hints.clear();
    doc.ShowRect(geo::SCylRect(PointAt(50, -2), PointAt(51, -1)));
    doc.CentreOnPoint(PointAt(50, -2));
    EXPECT_EQ(view.hints, (QStringList{u"7 rect"_s, u"8 point"_s}));
}

TEST_F(DocumentBase, ScrollListSelectsTheNearestIncludedStationInside)
{
    // The two ties share a place; the excluded one is nearest.
    const pvc::CGeoPoint far = PointAt(50.9, -1.5), tie = PointAt(50.6, -1.4),
                         excluded = PointAt(50.5, -1.45), outside = PointAt(52, -1.5);
    doc.set.Add(1, u"far"_s, {}, &far);
    doc.set.Add(1, u"tie1"_s, {}, &tie);
    doc.set.Add(1, u"tie2"_s, {}, &tie);
    doc.set.Add(1, u"off"_s, {}, &excluded).SetIncludedFlag(false);
    doc.set.Add(1, u"out"_s, {}, &outside);
    const geo::SCylRect rect(PointAt(50, -2), PointAt(51, -1));

    // An empty rectangle and one ten degrees south of the stations contain none of them, so there
    // is neither a hint nor a selection.
    doc.ScrollList(geo::SCylRect());
    doc.ScrollList(geo::SCylRect(PointAt(40, -2), PointAt(41, -1)));
    EXPECT_TRUE(view.hints.isEmpty());
    EXPECT_TRUE(CSelection::GetGlobal().IsEmpty());

    // The centre is 50.5, -1.5. The far station is 24 nautical miles north of it; the ties are 6
    // north and about 3.8 east, so about 7.1 away. The excluded one, at about 1.9, would win if it
    // counted, and tie1 comes before tie2 in the set.
    doc.ScrollList(rect);
    EXPECT_EQ(view.hints, QStringList{u"9 tie1"_s});
    EXPECT_TRUE(doc.set.At(1).IsSelected());
}

TEST_F(DocumentBase, SheetsOpenByNameAndCloseAll)
{
    doc.set.Add(1, u"1"_s, u"Saint Helier"_s);
    doc.set.Add(1, u"2"_s, u"Dover"_s);
    doc.set.Add(2, u"3"_s, u"dover"_s);
    EXPECT_FALSE(CloseAllEnabled());

    // Both the second and the third station match once case is ignored; only the first in the
    // set's order may open.
    doc.ShowPropertyWindowByName(u"DOVER"_s);
    doc.ShowPropertyWindowByName(u"Nowhere"_s);
    EXPECT_FALSE(doc.set.At(0).IsPropertySheetOpen());
    EXPECT_TRUE(doc.set.At(1).IsPropertySheetOpen());
    EXPECT_FALSE(doc.set.At(2).IsPropertySheetOpen());
    // A second open sheet makes the command below prove that it closes more than one; the null
    // station is ignored.
    tide::CDocBase::ShowPropertyWindow(&doc.set.At(0), true, nullptr, false);
    tide::CDocBase::ShowPropertyWindow(nullptr, true, nullptr, false);
    EXPECT_TRUE(CloseAllEnabled());

    EXPECT_TRUE(doc.OnCmdMsg(tide::CDocBase::kCloseAllCommand, mfcx::ECmdCode::command, nullptr));
    for (std::size_t i = 0; i < doc.set.Size(); ++i)
        EXPECT_FALSE(doc.set.At(i).IsPropertySheetOpen()) << i;
    EXPECT_FALSE(CloseAllEnabled());
}

// Stands in for the main window's command handler and counts the scroll commands that arrive.
class ScrollTarget : public mfcx::CCmdTarget
{
public:
    ScrollTarget()
    {
        OnCommand(tide::CDocBase::kScrollChartCommand, [this](int) { ++scrolls; });
    }
    int scrolls = 0;
};

TEST_F(DocumentBase, SelectAndScrollChartQueuesTheScrollCommand)
{
    hv::CFeature_Point& a = doc.set.Add(1, u"A"_s);
    hv::CFeature_Point& b = doc.set.Add(1, u"B"_s);
    // Selected beforehand to show that SelectAndScrollChart leaves its own station as the only
    // selected one.
    b.Select(true);
    QWidget main;
    ScrollTarget target;
    mfcx::CCommandManager commands(&main, &target);
    mfcx::CDlgMonitor::SetMainWindow(&main);
    tide::CDocBase::SelectAndScrollChart(&a);
    EXPECT_TRUE(a.IsSelected());
    EXPECT_FALSE(b.IsSelected());
    // The selection changes at once but the scroll is only queued; it runs when the event loop is
    // next processed.
    EXPECT_EQ(target.scrolls, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(target.scrolls, 1);
    // The monitor is process-wide and the window is local to this test, so the pointer is
    // withdrawn before the window goes.
    mfcx::CDlgMonitor::SetMainWindow(nullptr);
}
} // namespace

namespace
{
// Adds no behaviour: a type of its own lets the dynamic_cast below tell a tree view from the
// fixture's plain recording view.
class TreeView : public zvtest::stations::RecordingView
{
};

TEST_F(DocumentBase, AGoingTreeViewHandsItsPartToAnotherTreeView)
{
    // No view counts as a list view here, so a list view that goes can find no successor.
    tide::CDocBase::SetViewKinds([](mfcx::CView* v) { return dynamic_cast<TreeView*>(v) != nullptr; },
                                 [](mfcx::CView*) { return false; });
    TreeView first;
    TreeView floating;
    doc.AddView(&first);
    doc.AddView(&floating);
    doc.SetFloatingView(&floating, true);

    doc.SetListView(&view);
    doc.SetListView(nullptr);
    EXPECT_EQ(doc.GetListView(), nullptr);
    doc.SetTreeView(nullptr);
    EXPECT_EQ(doc.GetTreeView(), nullptr); // none remembered: stays so

    doc.SetTreeView(&first);
    // The view that goes is passed over although it is still attached, and the fixture's view is
    // of the wrong kind, so the part falls to the floating one. The next null passes it back to
    // the first in the same way.
    doc.SetTreeView(nullptr);
    EXPECT_EQ(doc.GetTreeView(), &floating);
    doc.SetTreeView(nullptr);
    EXPECT_EQ(doc.GetTreeView(), &first);

    doc.SetFloatingView(&floating, false);
    doc.RemoveView(&floating);
    doc.RemoveView(&first);
    tide::CDocBase::SetViewKinds(nullptr, nullptr);
}
} // namespace

namespace
{
TEST_F(DocumentBase, NewNoticesCloseEverySheet)
{
    for (int i = 0; i < 3; ++i)
        tide::CDocBase::ShowPropertyWindow(&doc.set.Add(1, QString::number(i)), true, nullptr, false);
    ASSERT_TRUE(CloseAllEnabled());
    // As the application subscribes its document, then loads a notices file.
    CNotices notices;
    // Loading publishes to the subscribers, which is how the document's OnPublished comes to close
    // the sheets.
    notices.Subscribe(&doc);
    notices.Load(zvtest::SourceFile(u"app/doc/testdata/notices/date_only.xml"_s));
    notices.Unsubscribe(&doc);
    for (std::size_t i = 0; i < doc.set.Size(); ++i)
        EXPECT_FALSE(doc.set.At(i).IsPropertySheetOpen()) << i;
}

class WorldChart : public DocumentBase
{
protected:
    WorldChart()
    {
        // The reporter captures this fixture, so the destructor puts the previous one back before
        // the list of problems is destroyed.
        previous = env::SetReporter([this](const env::SProblem& problem) { problems.push_back(problem); });
    }
    ~WorldChart() override { env::SetReporter(previous); }
    zvtest::CScopedProfile profile;
    env::Reporter previous;
    std::vector<env::SProblem> problems;
};

TEST_F(WorldChart, AStoreThatFailsToOpenIsReportedAndStartUpGoesOn)
{
    pmx::CProgressMonitor monitor;
    EXPECT_TRUE(doc.OpenChartData(monitor));
    EXPECT_TRUE(problems.empty()); // "WVS Path" absent: nothing opened, nothing said
    // The tasks are counted although no store was opened.
    EXPECT_EQ(monitor.GetTaskCount(), 5);
    {
        pmx::CProfileLocalMachine directories(u"Directories"_s);
        directories.SetEntry(u"WVS Path"_s);
        directories << u"/nonexistent/world"_s;
    }
    // The failure is reported but the result stays true, as start-up must not depend on the
    // shoreline.
    EXPECT_TRUE(doc.OpenChartData(monitor));
    ASSERT_EQ(problems.size(), 1u);
    const env::SProblem& problem = problems[0];
    EXPECT_EQ(problem.iconId, 253);
    EXPECT_EQ(problem.helpId, 4692);
    ASSERT_FALSE(problem.contexts.empty());
    EXPECT_EQ(problem.contexts.back().what, u"Opening World Vector Shoreline"_s);
    EXPECT_EQ(problem.contexts.back().detail, u"/nonexistent/world"_s);
    // A user's words: which folder, what to do; the store's own text follows.
    EXPECT_EQ(problem.description, u"The world shoreline in /nonexistent/world is missing or cannot be read"_s);
    EXPECT_TRUE(problem.details.startsWith(u"Not a valid SENC\n\n"_s)) << problem.details.toStdString();
    EXPECT_TRUE(problem.details.contains(u"\"WVS Path\""_s));

    // Switched off: the store is not even tried.
    pmx::CProfilePrivateDebug().SetBool(u"Load S57 World"_s, false);
    pmx::CProfilePrivateDebug().SetBool(u"Load S57 prslib"_s, false);
    // A fresh monitor, since the first already holds the counts of earlier runs. The path still
    // names the bad folder, so the unchanged problem count below shows that the store was left
    // alone.
    pmx::CProgressMonitor quiet;
    EXPECT_TRUE(doc.OpenChartData(quiet));
    EXPECT_EQ(problems.size(), 1u);
    EXPECT_EQ(quiet.GetTaskCount(), 0);
}
} // namespace

namespace
{
// A tile or directory of the store that cannot be read is said once, after the work that met it, naming
// the file; the first of a run only, so that a store damaged throughout gives one message.
TEST_F(WorldChart, AFileOfTheStoreThatFailsIsReportedOnce)
{
    doc.GetSenc().Open(file::CFolderName(zvtest::SourceFile(u"data/world"_s)), false);
    const std::shared_ptr<s57::CSencState> state = doc.GetSenc().GetState();
    ASSERT_TRUE(state);
    // Failures are put straight into the store's shared state, so no damaged files are needed. Of
    // the two, only the first, a.current, may reach the reporter, and only once events are
    // processed.
    state->GetFailures().Remember(u"/w/cells/a.current"_s, u"Unable to load a cell"_s, u"Cut short"_s);
    state->GetFailures().Remember(u"/w/cells/b.current"_s, u"Unable to load a cell"_s, u"Cut short"_s);
    EXPECT_TRUE(problems.empty()); // not from within a drawing pass
    QCoreApplication::processEvents();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].description, u"The world shoreline file /w/cells/a.current is damaged or cannot be read"_s);
    EXPECT_TRUE(problems[0].details.startsWith(u"Cut short\n\nThe chart shows the rest of the shoreline."_s));
    EXPECT_EQ(problems[0].iconId, 253);
}

// The library comes with the station layer and goes to the hook; switched off, nothing is built.
TEST_F(WorldChart, TheLibraryCarriesTheStationLayer)
{
    std::vector<std::shared_ptr<s57::CPresentationLibrary>> handed;
    // The hook is static and refers to a local list, so it has to be removed before the test
    // returns.
    tide::CDocBase::SetLibraryHook([&](const auto& library) { handed.push_back(library); });
    pmx::CProgressMonitor monitor;
    EXPECT_TRUE(doc.OpenChartData(monitor));
    const auto library = doc.GetPresentationLibrary();
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], library);
    QStringList instructions;
    // The library's symbology list can contain null entries.
    for (const auto& entry : library->GetSymbologies())
        if (entry)
            instructions << entry->GetInstructionText();
    for (const char* cs : {"CS(hvland01)", "CS(hvarea01)", "CS(hvport01)", "CS(hvstrm01)"})
        EXPECT_TRUE(instructions.contains(QString::fromLatin1(cs))) << cs;
    EXPECT_EQ(s57::GetColourTokenName(104), u"hvstrm"_s);
    EXPECT_GE(s57::FindPointSymbolByName(library->GetPointSymbols(), u"hvdmnd01"_s), 0);

    pmx::CProfilePrivateDebug().SetBool(u"Load S57 prslib"_s, false);
    tide::CDocBase::SetLibraryHook({});
    handed.clear();
    EXPECT_TRUE(doc.OpenChartData(monitor));
    EXPECT_TRUE(handed.empty());
}

// The station layer is defined in its order, each step seeing the library as the steps before left it;
// switched off, nothing is defined.
TEST_F(WorldChart, TheStationLayerIsDefinedInOrder)
{
    // What the library held when one definition had just finished. The watcher gets a reference to
    // a library that is still being built, so the facts are copied out at each call.
    struct SStep
    {
        QString name;
        bool colours = false;
        bool symbols = false;
        QStringList instructions;
    };
    std::vector<SStep> steps;
    tide::CDocBase::SetStationLayerWatcher(
        [&](const char* name, const s57::CPresentationLibrary& library)
        {
            SStep step{QString::fromLatin1(name)};
            step.colours =
                library.GetPaletteDB().GetPalette(s57::CPaletteDB::eDay).GetColour(104) == RGB(230, 128, 255);
            // Looks the symbol up by name and turns the index back into a name, so the index must
            // lead to the same symbol.
            step.symbols =
                s57::GetPointSymbolName(
                    library.GetPointSymbols(),
                    s57::FindPointSymbolByName(library.GetPointSymbols(), u"hvdmnd01"_s)) == u"hvdmnd01"_s;
            // Going through the names on the outside records them in this fixed order, whatever
            // the library's own order, and the break records each at most once; the lists can then
            // be compared directly.
            for (const char* cs : {"CS(hvland01)", "CS(hvarea01)", "CS(hvport01)", "CS(hvstrm01)"})
                for (const auto& entry : library.GetSymbologies())
                    if (entry && entry->GetInstructionText() == QLatin1String(cs))
                    {
                        step.instructions << QString::fromLatin1(cs);
                        break;
                    }
            steps.push_back(step);
        });
    pmx::CProgressMonitor monitor;
    EXPECT_TRUE(doc.OpenChartData(monitor));
    const QStringList land{u"CS(hvland01)"_s}, area = land + QStringList{u"CS(hvarea01)"_s};
    // Colours and symbols are there from the first report on, while the instructions grow from
    // none to land, then area, then port and stream together in the last step.
    const std::vector<SStep> expected{
        {u"DefineStationColours"_s, true, true, {}},
        {u"RegisterStationAttribute"_s, true, true, {}},
        {u"DefineStationSymbology"_s, true, true, land},
        {u"RegisterAreaSymbology"_s, true, true, area},
        {u"RegisterStationSymbology"_s, true, true, area + QStringList{u"CS(hvport01)"_s, u"CS(hvstrm01)"_s}},
    };
    // Stops the test on a mismatch, as the loop indexes both lists by the same number.
    ASSERT_EQ(steps.size(), expected.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
    {
        SCOPED_TRACE(expected[i].name.toStdString());
        EXPECT_EQ(steps[i].name, expected[i].name);
        EXPECT_EQ(steps[i].colours, expected[i].colours);
        EXPECT_EQ(steps[i].symbols, expected[i].symbols);
        EXPECT_EQ(steps[i].instructions, expected[i].instructions);
    }

    // The watcher is still installed for this run, so a list that stays empty shows that no
    // definition ran.
    steps.clear();
    pmx::CProfilePrivateDebug().SetBool(u"Load S57 prslib"_s, false);
    EXPECT_TRUE(doc.OpenChartData(monitor));
    EXPECT_TRUE(steps.empty());
    tide::CDocBase::SetStationLayerWatcher({});
}
} // namespace
