/*
 * Checks command routing and user-interface updates with targets that write what they ran into a
 * shared log. The routing tests send ids through a chain of page, sheet and main window and
 * compare the log. The update tests build a window whose menus and toolbars share the manager's
 * actions, then trigger a pass, a single update, a menu showing, a key or a click and look at the
 * action's state. The window's idle timer is stopped, so the updates seen are those a test asked
 * for.
 */
#include "mfcx/widgets/CommandManager.h"

#include "mfcx/CommandIds.h"
#include "testing/widgets/WidgetTest.h"

#include "env/Boundary.h"
#include "env/Exception.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

using namespace mfcx;

namespace
{
// A target whose handlers write their name and the command id into a shared log.
class CLoggingTarget : public CCmdTarget
{
public:
    // The log is held by reference and must outlive the target. Sharing one log among several
    // targets is what makes the order of their handlers visible.
    CLoggingTarget(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}

    void Handle(int id)
    {
        OnCommand(id, [this](int cmd) { Log(cmd); });
    }
    void HandleRange(int first, int last)
    {
        OnCommandRange(first, last, [this](int cmd) { Log(cmd); });
    }
    // The registration functions are protected in the base class; these wrappers let a test fill a
    // target's table from outside.
    void Update(int id, UpdateHandler handler) { OnUpdateCommandUI(id, std::move(handler)); }
    void UpdateRange(int first, int last, UpdateHandler handler)
    {
        OnUpdateCommandUIRange(first, last, std::move(handler));
    }
    void Throw(int id)
    {
        OnCommand(id, [](int) { throw std::runtime_error("handler failed"); });
    }

private:
    // Gives entries such as "main:57634", which the expected lists spell out with the numeric id.
    void Log(int id) { m_log.push_back(m_name + ":" + std::to_string(id)); }
    std::string m_name;
    std::vector<std::string>& m_log;
};

// The sheet routes page, itself, main window, as a property sheet does.
class CSheetTarget : public CLoggingTarget
{
public:
    CSheetTarget(std::vector<std::string>& log, CCmdTarget* page, CCmdTarget* main)
        : CLoggingTarget("sheet", log), m_chain(this)
    {
        m_chain.SetTargets({page, this, main});
    }
    bool OnCmdMsg(int id, ECmdCode code, CCmdUI* ui) override { return m_chain.Route(id, code, ui); }

private:
    CCommandChain m_chain;
};

// One row: which ids each target handles, the command sent and the log it must leave. An empty
// expected list also means that Execute must return false.
struct SRoutingCase
{
    const char* name;
    std::vector<int> pageIds, sheetIds, mainIds;
    std::pair<int, int> sheetRange; // {0, -1}: none
    int command;
    std::vector<std::string> expected;
};

class CommandRouting : public zvtest::WidgetTest
{
};

TEST_F(CommandRouting, FirstTargetOfTheChainWithAHandlerRunsTheCommand)
{
    // Chain order comes before the rule that single ids win over ranges, which holds only inside
    // one target's table. So 40250 goes to the sheet's range although the main window has a
    // handler for exactly that id, while 40200 goes to the page because the page is asked first.
    const SRoutingCase cases[] = {
        {"only the main window", {}, {}, {ID_EDIT_COPY}, {0, -1}, ID_EDIT_COPY, {"main:57634"}},
        {"page before main window",
         {ID_EDIT_COPY},
         {},
         {ID_EDIT_COPY},
         {0, -1},
         ID_EDIT_COPY,
         {"page:57634"}},
        {"sheet before main window", {}, {ID_HELP}, {ID_HELP}, {0, -1}, ID_HELP, {"sheet:57670"}},
        {"range of the sheet gets the id",
         {},
         {},
         {40250},
         {ID_CONVERSION_FIRST, ID_CONVERSION_LAST},
         40250,
         {"sheet:40250"}},
        {"single id of the page before the sheet's range",
         {40200},
         {},
         {},
         {ID_CONVERSION_FIRST, ID_CONVERSION_LAST},
         40200,
         {"page:40200"}},
        {"id outside the range", {}, {}, {}, {ID_CONVERSION_FIRST, ID_CONVERSION_LAST}, 40300, {}},
        {"nobody", {ID_EDIT_CUT}, {}, {}, {0, -1}, ID_EDIT_PASTE, {}},
    };
    for (const SRoutingCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        CLoggingTarget page("page", log);
        CLoggingTarget main("main", log);
        CSheetTarget sheet(log, &page, &main);
        for (int id : c.pageIds)
            page.Handle(id);
        for (int id : c.sheetIds)
            sheet.Handle(id);
        for (int id : c.mainIds)
            main.Handle(id);
        // With {0, -1} the first bound is above the last, so no range is registered.
        if (c.sheetRange.first <= c.sheetRange.second)
            sheet.HandleRange(c.sheetRange.first, c.sheetRange.second);

        // The host is declared before the manager that has it as parent, so the manager is
        // destroyed first and the host never deletes it.
        QWidget host;
        CCommandManager manager(&host, &sheet);
        EXPECT_EQ(manager.Execute(c.command), !c.expected.empty());
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(CommandRouting, MissingPageSlotIsSkipped)
{
    std::vector<std::string> log;
    CLoggingTarget main("main", log);
    main.Handle(ID_EDIT_COPY);
    // The empty slot comes first in the chain, so routing has to step over it, and then over the
    // sheet's empty table, to reach the main window.
    CSheetTarget sheet(log, nullptr, &main);
    EXPECT_TRUE(sheet.OnCmdMsg(ID_EDIT_COPY, ECmdCode::command, nullptr));
    EXPECT_EQ(log, std::vector<std::string>{"main:57634"});
}

// A main window with an Edit menu (with a sub-menu) and two toolbars that both show Copy.
class CTestWindow : public QMainWindow
{
public:
    // The layout decides what a pass touches: Copy and Paste are on toolbars, while 40201 and
    // 40202 appear in the sub-menu alone. The sub-menu exists before WatchMenu is called, so it is
    // watched at once and can be opened without opening Edit first.
    explicit CTestWindow(CCmdTarget* root) : manager(this, root)
    {
        edit = menuBar()->addMenu(QStringLiteral("&Edit"));
        edit->addAction(manager.Action(ID_EDIT_COPY));
        edit->addAction(manager.Action(ID_EDIT_PASTE));
        conversions = edit->addMenu(QStringLiteral("Con&vert"));
        conversions->addAction(manager.Action(40201));
        conversions->addAction(manager.Action(40202));
        manager.Action(ID_EDIT_COPY)->setText(QStringLiteral("&Copy"));
        manager.Action(ID_EDIT_PASTE)->setText(QStringLiteral("&Paste"));
        manager.WatchMenu(edit);
        first = addToolBar(QStringLiteral("Standard"));
        second = addToolBar(QStringLiteral("Edit"));
        first->addAction(manager.Action(ID_EDIT_COPY));
        second->addAction(manager.Action(ID_EDIT_COPY));
        second->addAction(manager.Action(ID_EDIT_PASTE));
        manager.SetIdleInterval(0); // the tests run the passes themselves
    }
    // Gives the widget the toolbar made for the shared action, so a test can check or click the
    // button itself.
    QWidget* Button(QToolBar* bar, int id) { return bar->widgetForAction(manager.Action(id)); }

    // As a member it is destroyed before the QMainWindow base, so it has left the window's list of
    // children before the window deletes them. It also comes before the other members because the
    // constructor body needs it to make the actions.
    CCommandManager manager;
    QMenu* edit;
    QMenu* conversions;
    QToolBar* first;
    QToolBar* second;
};

class CommandUpdates : public zvtest::WidgetTest
{
protected:
    // Members are built in this order: the log before the targets that refer to it, and page and
    // main before the sheet that chains them.
    std::vector<std::string> log;
    CLoggingTarget page{"page", log};
    CLoggingTarget main{"main", log};
    CSheetTarget sheet{log, &page, &main};
};

TEST_F(CommandUpdates, OnePassGreysAndChecksTheMenuItemAndEveryToolbarButton)
{
    main.Handle(ID_EDIT_COPY);
    main.Update(ID_EDIT_COPY,
                [](CCmdUI& ui)
                {
                    ui.Enable(false);
                    ui.SetCheck(1);
                });
    CTestWindow window(&sheet);
    window.manager.UpdatePass();

    QAction* copy = window.manager.Action(ID_EDIT_COPY);
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_TRUE(copy->isChecked());
    EXPECT_TRUE(window.edit->actions().contains(copy));
    // The handler ran for the action alone; the two buttons follow because they show the same
    // action.
    for (QToolBar* bar : {window.first, window.second})
    {
        auto* button = qobject_cast<QToolButton*>(window.Button(bar, ID_EDIT_COPY));
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->isEnabled());
        EXPECT_TRUE(button->isChecked());
    }
}

TEST_F(CommandUpdates, WithoutUpdateHandlerAnElementIsEnabledExactlyWhenACommandHandlerExists)
{
    // Paste has a command handler and Copy has none. Neither has an update handler, so both
    // results come from the probe.
    page.Handle(ID_EDIT_PASTE);
    CTestWindow window(&sheet);
    window.manager.UpdatePass();
    EXPECT_FALSE(window.manager.Action(ID_EDIT_COPY)->isEnabled());
    EXPECT_TRUE(window.manager.Action(ID_EDIT_PASTE)->isEnabled());
    EXPECT_TRUE(log.empty()) << "the probe must not run the handler";
}

// Copy is updated by the page, which asks to continue, and then by the main window, so both
// changes show on one action. Paste stops at the sheet, so the main window's handler for it must
// not appear in the list.
TEST_F(CommandUpdates, ContinueRoutingLetsTheNextTargetUpdateToo)
{
    std::vector<std::string> updates;
    page.Update(ID_EDIT_COPY,
                [&](CCmdUI& ui)
                {
                    updates.push_back("page");
                    ui.SetText(QStringLiteral("Copy Cells"));
                    ui.ContinueRouting();
                });
    main.Update(ID_EDIT_COPY,
                [&](CCmdUI& ui)
                {
                    updates.push_back("main");
                    ui.SetCheck(1);
                });
    sheet.Update(ID_EDIT_PASTE,
                 [&](CCmdUI& ui)
                 {
                     updates.push_back("sheet");
                     ui.Enable(true);
                 });
    main.Update(ID_EDIT_PASTE, [&](CCmdUI&) { updates.push_back("main paste"); });
    CTestWindow window(&sheet);
    // UpdateCommand runs one id at a time, which fixes the order of the entries; a full pass would
    // follow the map's unspecified order.
    window.manager.UpdateCommand(ID_EDIT_COPY);
    window.manager.UpdateCommand(ID_EDIT_PASTE);

    EXPECT_EQ(updates, (std::vector<std::string>{"page", "main", "sheet"}));
    EXPECT_EQ(window.manager.Action(ID_EDIT_COPY)->text(), QStringLiteral("Copy Cells"));
    EXPECT_TRUE(window.manager.Action(ID_EDIT_COPY)->isChecked());
}

TEST_F(CommandUpdates, RangeUpdateHandlerReachesTheSubMenuItemsWhenTheMenuShows)
{
    std::vector<int> seen;
    sheet.UpdateRange(ID_CONVERSION_FIRST, ID_CONVERSION_LAST,
                      [&](CCmdUI& ui)
                      {
                          seen.push_back(ui.m_nID);
                          ui.SetRadio(ui.m_nID == 40202);
                      });
    CTestWindow window(&sheet);
    window.show();
    // Opening the sub-menu directly emits its own aboutToShow, so its two items are updated in
    // menu order. Unlike exec, popup returns at once and the test can carry on.
    window.conversions->popup(QPoint(10, 10));
    QCoreApplication::processEvents();
    window.conversions->hide();

    EXPECT_EQ(seen, (std::vector<int>{40201, 40202}));
    EXPECT_FALSE(window.manager.Action(40201)->isChecked());
    EXPECT_TRUE(window.manager.Action(40202)->isChecked());
    EXPECT_FALSE(window.manager.Action(40201)->isEnabled())
        << "a range update that never enables leaves it grey";
}

TEST_F(CommandUpdates, TheIdlePassLeavesItemsOnlyMenusShowToTheirMenu)
{
    std::vector<int> seen;
    const auto record = [&](CCmdUI& ui)
    {
        seen.push_back(ui.m_nID);
        ui.Enable(true);
    };
    main.Update(ID_EDIT_PASTE, record);
    // The range covers 40201 and 40202 alike, so the shortcut given to 40202 below is the one
    // difference between them.
    sheet.UpdateRange(ID_CONVERSION_FIRST, ID_CONVERSION_LAST, record);
    CTestWindow window(&sheet);
    // A menu-only item with a window shortcut is updated too: its key must not run a disabled command.
    window.manager.SetAccelerators({{QKeySequence(Qt::CTRL | Qt::Key_F2), 40202}});
    window.show();
    window.manager.UpdatePass();
    // The pass visits actions in no fixed order, so the ids are sorted before comparing. Copy is
    // updated as well but has no recording handler, and 40201 is missing because a menu alone
    // shows it.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{40202, ID_EDIT_PASTE}));

    // Opening the menu updates both items, including 40202, which the idle pass also covers. No
    // sort is needed here, as the items come in menu order.
    seen.clear();
    window.conversions->popup(QPoint(10, 10));
    QCoreApplication::processEvents();
    window.conversions->hide();
    EXPECT_EQ(seen, (std::vector<int>{40201, 40202}));
}

TEST_F(CommandUpdates, AcceleratorFiresOnceWithTwoToolbarsShowingTheCommand)
{
    main.Handle(ID_EDIT_COPY);
    CTestWindow window(&sheet);
    // Both keys belong to one command, so they must end up together on its action; the second key
    // press below shows that neither replaced the other.
    window.manager.SetAccelerators({{QKeySequence(Qt::CTRL | Qt::Key_C), ID_EDIT_COPY},
                                    {QKeySequence(Qt::CTRL | Qt::Key_Insert), ID_EDIT_COPY}});
    window.show();
    window.activateWindow();
    // A window-context shortcut fires only while its window is active, so the key presses have to
    // wait for that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.manager.UpdatePass();

    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(log, std::vector<std::string>{"main:57634"});
    QTest::keyClick(&window, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(CommandUpdates, ToolbarButtonClickRunsTheCommand)
{
    page.Handle(ID_EDIT_PASTE);
    CTestWindow window(&sheet);
    window.show();
    // The page's handler makes the probe succeed, so the pass leaves the button enabled; a
    // disabled one would ignore the click.
    window.manager.UpdatePass();
    QTest::mouseClick(window.Button(window.second, ID_EDIT_PASTE), Qt::LeftButton);
    EXPECT_EQ(log, std::vector<std::string>{"page:57637"});
}

// Three failures are expected, each reported once: the triggered Copy, the pass that meets Paste's
// throwing update handler, and the direct Execute. The probe for Copy during the pass adds none,
// because it does not run the handler.
TEST_F(CommandUpdates, ThrowingHandlerIsReportedAndTheWindowLives)
{
    std::vector<QString> reports;
    env::Reporter previous = env::SetReporter([&](const env::SProblem& p) { reports.push_back(p.text); });
    main.Throw(ID_EDIT_COPY);
    main.Update(ID_EDIT_PASTE, [](CCmdUI&) { throw std::logic_error("update failed"); });
    {
        CTestWindow window(&sheet);
        window.show();
        window.manager.Action(ID_EDIT_COPY)->trigger();
        window.manager.UpdatePass();
        EXPECT_FALSE(window.manager.Execute(ID_EDIT_COPY));
        EXPECT_TRUE(window.isVisible());
    }
    // Restored before the assertions, since a failing ASSERT returns at once and would leave a
    // reporter that refers to the local list.
    env::SetReporter(previous);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_TRUE(reports[0].contains(QStringLiteral("handler failed"))) << reports[0].toStdString();
    EXPECT_TRUE(reports[1].contains(QStringLiteral("update failed"))) << reports[1].toStdString();
}
} // namespace
