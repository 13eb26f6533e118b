/*
 * Checks the resource registry through the objects that use it: command actions, a menu, a
 * window's accelerators and dialog templates. Each test registers what it needs under its own ids,
 * and the fixture empties the shared registry afterwards.
 */
#include "mfcx/widgets/Resources.h"

#include "mfcx/CommandIds.h"
#include "testing/widgets/WidgetTest.h"

#include <QAction>
#include <QMenu>
#include <QTest>

using namespace mfcx;

namespace
{
class Resources : public zvtest::WidgetTest
{
protected:
    // The registry lives as long as the process, so entries left behind would be found by later
    // tests, for example those that expect an id to be unknown.
    void TearDown() override
    {
        CResourceRegistry::Instance().Clear();
        WidgetTest::TearDown();
    }
};

// Counts how often the copy command arrives. The handler captures this, so the object has to stay
// where it was built.
class CCopyTarget : public CCmdTarget
{
public:
    CCopyTarget()
    {
        OnCommand(ID_EDIT_COPY, [this](int) { ++copies; });
    }
    int copies = 0;
};

TEST_F(Resources, CommandStringsGiveStatusTextAndTooltip)
{
    CResourceRegistry& registry = CResourceRegistry::Instance();
    // Copy has both halves; Paste has no newline and so serves as its own tooltip; Cut is never
    // registered and gives an empty text.
    registry.SetString(ID_EDIT_COPY, QStringLiteral("Copy the selection to the clipboard\nCopy"));
    registry.SetString(ID_EDIT_PASTE, QStringLiteral("Insert the clipboard"));
    EXPECT_EQ(GetStatusText(ID_EDIT_COPY), QStringLiteral("Copy the selection to the clipboard"));
    EXPECT_EQ(GetToolTipText(ID_EDIT_COPY), QStringLiteral("Copy"));
    EXPECT_EQ(GetToolTipText(ID_EDIT_PASTE), QStringLiteral("Insert the clipboard"));
    EXPECT_EQ(GetStatusText(ID_EDIT_CUT), QString());

    CCopyTarget target;
    QWidget host;
    CCommandManager commands(&host, &target);
    EXPECT_EQ(commands.Action(ID_EDIT_COPY)->toolTip(), QStringLiteral("Copy"));
    EXPECT_EQ(commands.Action(ID_EDIT_COPY)->statusTip(),
              QStringLiteral("Copy the selection to the clipboard"));
}

TEST_F(Resources, MissingArtworkShowsADistinctPlaceholder)
{
    CResourceRegistry& registry = CResourceRegistry::Instance();
    // The two ids reach the placeholder by different ways: 301 has a path without a file, 302 has
    // no path at all.
    registry.SetImage(301, QStringLiteral(":/no/such/image.png"));
    const QPixmap a = registry.LoadBitmap(301);
    const QPixmap b = registry.LoadBitmap(302, QSize(24, 24));
    EXPECT_EQ(a.size(), QSize(16, 16));
    EXPECT_EQ(b.size(), QSize(24, 24));
    // Both points lie at the middle of the tile near its top, inside the frame and above the
    // centred number, so they show the plain fill.
    EXPECT_NE(a.toImage().pixel(8, 2), b.toImage().pixel(12, 2)) << "ids get tiles of their own colour";
    EXPECT_FALSE(registry.LoadIcon(301).isNull());
}

TEST_F(Resources, MenuAndAcceleratorTablesLoadByResourceId)
{
    constexpr int kMenu = 130;
    constexpr int kAccelerators = 131;
    CResourceRegistry& registry = CResourceRegistry::Instance();
    registry.SetMenu(kMenu,
                     [](QMenu& menu, CCommandManager& commands)
                     {
                         menu.addAction(commands.Action(ID_EDIT_COPY));
                         menu.addSeparator();
                         menu.addAction(commands.Action(ID_EDIT_SELECT_ALL));
                     });
    registry.SetAccelerators(kAccelerators, {{QKeySequence(Qt::CTRL | Qt::Key_C), ID_EDIT_COPY}});

    CCopyTarget target;
    QWidget window;
    CCommandManager commands(&window, &target);
    QMenu menu;
    ASSERT_TRUE(registry.LoadMenu(kMenu, menu, commands));
    // The separator is an action as well, which puts Select All at index 2.
    ASSERT_EQ(menu.actions().size(), 3);
    EXPECT_EQ(CCommandManager::GetCommandId(menu.actions()[2]), ID_EDIT_SELECT_ALL);
    EXPECT_FALSE(registry.LoadMenu(kMenu + 100, menu, commands));

    ASSERT_TRUE(SetAcceleratorId(commands, kAccelerators));
    window.show();
    window.activateWindow();
    // Shortcuts fire only in the active window, so a key sent earlier could be lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(target.copies, 1);

    // The failed call still replaces the table, so the second Ctrl+C finds no shortcut and the
    // count stays at 1.
    EXPECT_FALSE(SetAcceleratorId(commands, kAccelerators + 100));
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(target.copies, 1) << "an unknown table leaves the window without accelerators";
}
TEST_F(Resources, DialogTemplatesAreFoundByIdAndAReplacementWins)
{
    CResourceRegistry& registry = CResourceRegistry::Instance();
    constexpr int kDialog = 23385;
    EXPECT_EQ(registry.FindDialog(kDialog), nullptr);
    CDialogTemplate first(0, 0, 100, 50);
    first.SetCaption(QStringLiteral("Progress"));
    registry.SetDialog(kDialog, first);
    CDialogTemplate own(0, 0, 120, 60);
    own.SetCaption(QStringLiteral("Exporting"));
    // SetDialog takes its template by value, so own remains intact for the comparison below.
    registry.SetDialog(kDialog, own);
    ASSERT_NE(registry.FindDialog(kDialog), nullptr);
    EXPECT_EQ(registry.FindDialog(kDialog)->GetCaption(), QStringLiteral("Exporting"));
    // Compares the whole template, so a replacement that only took over the caption would fail.
    EXPECT_EQ(registry.FindDialog(kDialog)->GetTemplate(), own.GetTemplate());
    registry.Clear();
    EXPECT_EQ(registry.FindDialog(kDialog), nullptr);
}
} // namespace
