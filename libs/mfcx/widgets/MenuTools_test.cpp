/*
 * Tests the default command of nested menus, the renaming of command items and the redraw lock.
 * The menu tests share a fixture with three levels, and compare actions by pointer because the
 * command manager hands out the same QAction for an id each time. Setting a default goes through
 * the same search as reading it, so these tests follow one default as it moves between levels.
 */
#include "mfcx/widgets/MenuTools.h"

#include "mfcx/CommandIds.h"
#include "mfcx/widgets/CmdTarget.h"
#include "mfcx/widgets/CommandManager.h"
#include "testing/widgets/WidgetTest.h"

#include "win/FrameworkException.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

using namespace mfcx;

namespace
{
constexpr int kScroll = 32866;
constexpr int kExport = 32983;

// A context menu: Copy, Export, and a sub-menu "Custom" with Scroll and a nested sub-menu with Print.
class MenuTools : public zvtest::WidgetTest
{
protected:
    MenuTools() : commands(&host, &root)
    {
        menu.addAction(commands.Action(ID_EDIT_COPY));
        menu.addAction(commands.Action(kExport));
        custom = menu.addMenu(QStringLiteral("Custom"));
        custom->addAction(commands.Action(kScroll));
        nested = custom->addMenu(QStringLiteral("Print"));
        nested->addAction(commands.Action(ID_FILE_PRINT));
    }
    // The order of members matters: the manager is built from host and root, and the menu,
    // declared after it, is destroyed before the manager whose actions it shows.
    QWidget host;
    CCmdTarget root;
    CCommandManager commands;
    QMenu menu;
    QMenu* custom;
    QMenu* nested;
};

TEST_F(MenuTools, DefaultCommandIsFoundInSubMenus)
{
    EXPECT_EQ(GetMenuDefaultItem(&menu), -1);
    EXPECT_EQ(GetMenuDefaultItem(nullptr), -1);
    nested->setDefaultAction(commands.Action(ID_FILE_PRINT));
    EXPECT_EQ(GetMenuDefaultItem(&menu), ID_FILE_PRINT);
    // The search looks at a menu's own default before entering its sub-menus, so Scroll in
    // "Custom" now hides Print one level below.
    custom->setDefaultAction(commands.Action(kScroll));
    EXPECT_EQ(GetMenuDefaultItem(&menu), kScroll) << "depth first: the sub-menu's own default comes first";
}

TEST_F(MenuTools, SettingADefaultInOneSubMenuClearsTheOtherSubMenus)
{
    SetMenuDefaultItem(&menu, ID_FILE_PRINT);
    EXPECT_EQ(nested->defaultAction(), commands.Action(ID_FILE_PRINT));
    // Print is the only default at this point. It is found in the nested menu and cleared there
    // before Scroll is set one level higher.
    SetMenuDefaultItem(&menu, kScroll);
    EXPECT_EQ(nested->defaultAction(), nullptr);
    EXPECT_EQ(custom->defaultAction(), commands.Action(kScroll));
    SetMenuDefaultItem(&menu, ID_EDIT_COPY);
    EXPECT_EQ(custom->defaultAction(), nullptr);
    EXPECT_EQ(GetMenuDefaultItem(&menu), ID_EDIT_COPY);
    SetMenuDefaultItem(&menu, -1);
    EXPECT_EQ(GetMenuDefaultItem(&menu), -1);
    // No item matches, so no menu is given a new default.
    SetMenuDefaultItem(&menu, 12345);
    EXPECT_EQ(GetMenuDefaultItem(&menu), -1) << "an id the menu lacks only clears";
}

TEST_F(MenuTools, TextSetOnACheckedGreyedItemKeepsItsState)
{
    QAction* exportItem = commands.Action(kExport);
    CCmdUI ui(kExport, exportItem);
    // Check and grey state are set through the update object but live on the action, which is
    // where they are read back after the renaming.
    ui.SetCheck(1);
    ui.Enable(false);
    SetCmdUIText(ui, QStringLiteral("Export &All..."));
    EXPECT_EQ(exportItem->text(), QStringLiteral("Export &All..."));
    EXPECT_TRUE(exportItem->isChecked());
    EXPECT_FALSE(exportItem->isEnabled());

    // Stands for the entry that opens "Custom". Its action has a menu, so the text is not applied.
    CCmdUI sub(0, custom->menuAction());
    SetCmdUIText(sub, QStringLiteral("Renamed"));
    EXPECT_EQ(custom->title(), QStringLiteral("Custom")) << "an item opening a sub-menu is left alone";

    EXPECT_THROW(SetCmdUIText(ui, QString()), win::CInvalidArgException);
    // The order of the checks shows here: a missing element returns before the text is looked at,
    // so a null text throws only when there is something to rename.
    CCmdUI nothing(kExport);
    EXPECT_NO_THROW(SetCmdUIText(nothing, QString())) << "an update object for no element does nothing";
}

TEST_F(MenuTools, RedrawLockStopsPaintingOnlyOfAVisibleWindow)
{
    // Never shown, so the lock does not touch its update flag, and the destructor merely asks for
    // a repaint.
    QLabel hidden;
    {
        CRedrawLock lock(&hidden);
        EXPECT_TRUE(hidden.updatesEnabled());
    }
    EXPECT_TRUE(hidden.updatesEnabled());

    QLabel shown;
    shown.show();
    {
        CRedrawLock lock(&shown);
        EXPECT_FALSE(shown.updatesEnabled());
    }
    EXPECT_TRUE(shown.updatesEnabled());

    // On the heap so that it can die inside the scope. The lock holds a QPointer, which turns null
    // on deletion and makes the destructor return early.
    auto* gone = new QLabel;
    gone->show();
    {
        CRedrawLock lock(gone);
        delete gone; // the lock outlives its window without touching it
    }
    // A null window takes the same early return when the lock ends with the test.
    CRedrawLock none(nullptr);
}
} // namespace
