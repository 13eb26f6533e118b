/*
 * Checks the window list through a real menu: stations from a set get property sheets with chosen
 * titles, the command manager updates the menu, and the items are compared as strings. The manager
 * passes updates and choices to a root target, which hands them to the menu helper under test, so
 * the routing of the command range is covered as well.
 */
#include "doc/DocWindowMenu.h"

#include "doc/StationSetTesting.h"
#include "mfcx/widgets/CommandManager.h"
#include "testing/widgets/WidgetTest.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

using namespace Qt::StringLiterals;

namespace
{
class WindowRoot : public mfcx::CCmdTarget
{
public:
    explicit WindowRoot(hv::CDocWindowMenu& menu)
    {
        OnUpdateCommandUIRange(hv::CDocWindowMenu::kFirstCommand, hv::CDocWindowMenu::kLastCommand,
                               [&menu](mfcx::CCmdUI& ui) { menu.OnUpdateWindowList(ui); });
        OnCommandRange(hv::CDocWindowMenu::kFirstCommand, hv::CDocWindowMenu::kLastCommand,
                       [&menu](int id) { menu.OnShowPropertyWindow(id); });
    }
};

class WindowMenu : public zvtest::WidgetTest
{
protected:
    WindowMenu()
    {
        // The menu starts with a single item for the first command, which the update turns into
        // one item per open sheet.
        QAction* placeholder = manager.Action(hv::CDocWindowMenu::kFirstCommand);
        placeholder->setText(u"Show prop wnd"_s);
        menu.addAction(u"Close &All"_s);
        menu.addSeparator();
        menu.addAction(placeholder);
    }
    ~WindowMenu() override
    {
        // Sheets are closed while the stations they belong to still exist.
        for (std::size_t i = 0; i < set.Size(); ++i)
            set.At(i).ClosePropertySheet();
    }

    void Open(std::size_t index, const QString& title)
    {
        set.At(index).ShowPropertySheet(nullptr, false);
        ASSERT_NE(set.At(index).GetPropertySheetWindow(), nullptr);
        set.At(index).GetPropertySheetWindow()->setWindowTitle(title);
    }
    // The items after the separator: text, command and enabled state.
    QStringList Items()
    {
        manager.UpdateMenu(&menu);
        QStringList items;
        const QList<QAction*> actions = menu.actions();
        // Skips "Close All" and the separator, which the constructor puts at 0 and 1.
        for (qsizetype i = 2; i < actions.size(); ++i)
            items << u"%1 %2%3"_s.arg(mfcx::CCommandManager::GetCommandId(actions[i]))
                         .arg(actions[i]->text(), actions[i]->isEnabled() ? u""_s : u" (off)"_s);
        return items;
    }

    // The order of the members matters: each of windows, root and manager refers to ones declared
    // before it, and members are destroyed in reverse.
    zvtest::stations::CStationSet set;
    hv::CDocWindowMenu windows{[this](const hv::CDocWindowMenu::Visit& visit) { set.ForEachStation(false, visit); }};
    WindowRoot root{windows};
    QWidget host;
    mfcx::CCommandManager manager{&host, &root};
    QMenu menu;
};

TEST_F(WindowMenu, NoSheetShowsOneGreyItem)
{
    set.Add(1, u"0001"_s);
    // The button belongs to no menu, so the update returns before it builds a list and the text
    // stays.
    QAction button(u"Windows"_s);
    mfcx::CCmdUI toolbar(hv::CDocWindowMenu::kFirstCommand, &button);
    windows.OnUpdateWindowList(toolbar);
    EXPECT_EQ(button.text(), u"Windows"_s);
    EXPECT_TRUE(button.isEnabled());

    EXPECT_EQ(Items(), QStringList{u"32820 Show window (off)"_s});
    EXPECT_EQ(windows.GetStation(hv::CDocWindowMenu::kFirstCommand), nullptr);
}

TEST_F(WindowMenu, ListsTheFirstThirtyTitlesInNaturalOrderAndShrinksAgain)
{
    // 35 sheets for 30 commands (32820 to 32849), opened in shuffled order, so neither the order
    // of opening nor the number of sheets can give the expected list by chance.
    std::vector<int> order(35);
    std::iota(order.begin(), order.end(), 1);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (int n : order)
    {
        set.Add(1, QString::number(n));
        Open(set.Size() - 1, u"Port %1"_s.arg(n));
    }
    QStringList expected;
    for (int n = 1; n <= 30; ++n)
        expected << u"%1 Port %2"_s.arg(32819 + n).arg(n);
    EXPECT_EQ(Items(), expected);
    // A plain text sort would put "Port 10" second, at 32821; natural order puts it tenth, at
    // 32829.
    EXPECT_EQ(windows.GetStation(32821)->GetStationNumber(), u"2"_s);
    EXPECT_EQ(windows.GetStation(32829)->GetStationNumber(), u"10"_s);

    for (std::size_t i = 0; i < set.Size(); ++i)
        if (set.At(i).GetStationNumber() != u"12"_s && set.At(i).GetStationNumber() != u"3"_s)
            set.At(i).ClosePropertySheet();
    EXPECT_EQ(Items(), (QStringList{u"32820 Port 3"_s, u"32821 Port 12"_s}));
    // This command stood for "Port 3" in the longer list, so null shows that the old entries were
    // dropped.
    EXPECT_EQ(windows.GetStation(32822), nullptr);
}

TEST_F(WindowMenu, EqualTitlesBothShowTheLaterStation)
{
    set.Add(1, u"A"_s);
    set.Add(2, u"B"_s);
    Open(0, u"Same & Co"_s);
    Open(1, u"Same & Co"_s);
    EXPECT_EQ(Items(), (QStringList{u"32820 Same && Co"_s, u"32821 Same && Co"_s}));
    EXPECT_EQ(windows.GetStation(32820), &set.At(1));
    EXPECT_EQ(windows.GetStation(32821), &set.At(1));

    // Choosing an item routes to the station, whose sheet stays the one open.
    QWidget* sheet = set.At(1).GetPropertySheetWindow();
    // Goes through the manager and the root's command range to the station visited last, as the
    // title map keeps one station per title.
    EXPECT_TRUE(manager.Execute(32820));
    EXPECT_EQ(set.At(1).GetPropertySheetWindow(), sheet);
    EXPECT_TRUE(set.At(1).IsPropertySheetOpen());
}
} // namespace
