/*
 * Opens a real File menu on a main frame and checks both what is reported and what is painted. The
 * fixture records the codes reaching the bar activity hook, builds a menu with one item of each
 * kind and offers a helper that opens it and returns a picture. The tests then compare the order
 * of the codes, golden images under two application styles, and dark pixels in the image column.
 * Item positions in the menu matter, because the tests address items by index.
 */
#include "dockbase/MenuBar.h"

#include "dockbase/BarActivity.h"
#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/WidgetTest.h"

#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QTest>

#include <vector>

using namespace Qt::StringLiterals;
using namespace dockbase;

namespace
{
class MenuBar : public zvtest::WidgetTest
{
protected:
    // The indexes, with the separator counted: 0 Open, 1 Save (disabled), 2 separator, 3 grid
    // (checked), 4 Metres (checked), 5 Feet, 6 Recent, 7 Exit.
    void SetUp() override
    {
        m_previous = SetBarActivityHook([this](int code) { codes.push_back(code); });
        m_frame.resize(400, 300);
        m_feature = new CXMenuBarFeature(&m_frame, 0, 0);
        m_file = m_frame.menuBar()->addMenu(u"&File"_s); // added after the feature: watched all the same
        QAction* open = m_file->addAction(u"&Open...\tCtrl+O"_s);
        m_file->setDefaultAction(open);
        m_file->addAction(u"&Save\tCtrl+S"_s)->setEnabled(false);
        m_file->addSeparator();
        QAction* grid = m_file->addAction(u"Show &grid"_s);
        grid->setCheckable(true);
        grid->setChecked(true);
        // An action group is exclusive by default, so checking Metres leaves Feet unchecked.
        auto* units = new QActionGroup(m_file);
        for (const QString& name : {u"&Metres"_s, u"&Feet"_s})
        {
            QAction* unit = m_file->addAction(name);
            unit->setCheckable(true);
            units->addAction(unit);
        }
        units->actions().at(0)->setChecked(true);
        m_recent = m_file->addMenu(u"&Recent"_s);
        m_recent->addAction(u"tides.tcd"_s);
        m_file->addAction(u"E&xit"_s);
        m_frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_frame));
    }
    void TearDown() override
    {
        m_file->hide();
        // The hook's lambda holds this fixture, so the previous hook must be back before the
        // fixture is destroyed.
        SetBarActivityHook(m_previous);
        zvtest::WidgetTest::TearDown();
    }
    // The menu open with one item selected, as a picture.
    QImage OpenMenu(int selected)
    {
        m_file->popup(m_frame.mapToGlobal(QPoint(0, 0)));
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_file));
        m_file->setActiveAction(m_file->actions().at(selected));
        QImage picture = m_file->grab().toImage();
        m_file->hide();
        return picture;
    }

    std::vector<int> codes;
    QMainWindow m_frame;
    CXMenuBarFeature* m_feature = nullptr;
    QMenu* m_file = nullptr;
    QMenu* m_recent = nullptr;

private:
    std::function<void(int)> m_previous;
};

TEST_F(MenuBar, ClicksAltAndOpeningMenusAreReportedFirst)
{
    QMenuBar* bar = m_frame.menuBar();
    ASSERT_NE(dynamic_cast<CXMenuBar*>(bar), nullptr);
    QTest::mousePress(bar, Qt::LeftButton, {}, bar->actionGeometry(m_file->menuAction()).center());
    QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->actionGeometry(m_file->menuAction()).center());
    m_file->hide();
    // Guards the two index reads below; further codes after them are tolerated.
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes[0], kMenuBarClick);
    EXPECT_EQ(codes[1], kMenuPopup);

    codes.clear();
    m_recent->popup(QPoint(10, 10)); // a menu added to a menu is watched too
    m_recent->hide();
    QTest::keyPress(&m_frame, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(&m_frame, Qt::Key_Alt);
    // The exact comparison also proves that one press of Alt gives one code, and its release none.
    EXPECT_EQ(codes, (std::vector<int>{kMenuPopup, kMenuKey}));

    codes.clear();
    QTest::keyPress(&m_frame, Qt::Key_A);
    EXPECT_TRUE(codes.empty());
}

TEST_F(MenuBar, ClassicAndThemedDrawing)
{
    // The style is read after opening, because the choice between themed and classic is made when
    // the menu opens.
    const QImage themed = OpenMenu(0);
    EXPECT_EQ(m_file->style(), QApplication::style());
    EXPECT_TRUE(zvtest::MatchesGolden(themed, u"libs/dockbase/golden/MenuThemed.png"_s));
    {
        // Themes off at run time: the next opening draws the classic way.
        zvtest::CScopedStyle classic(u"windows"_s);
        const QImage picture = OpenMenu(0);
        EXPECT_NE(m_file->style(), QApplication::style());
        EXPECT_TRUE(zvtest::MatchesGolden(picture, u"libs/dockbase/golden/MenuClassic.png"_s));
    }
    // Back outside the scope, the same menu must drop the classic style and return to its themed
    // size.
    EXPECT_EQ(OpenMenu(0).size(), themed.size());
    EXPECT_EQ(m_file->style(), QApplication::style());
}

TEST_F(MenuBar, CheckedItemsWithoutImagesShowAMark)
{
    zvtest::CScopedStyle classic(u"windows"_s);
    OpenMenu(0);
    const QImage picture = OpenMenu(1); // the disabled item selected: no highlight on the checked ones
    // Counts pixels of lightness below 80 in the item's leftmost 22 columns. Item rectangles and
    // the picture share the menu's coordinates.
    auto darkInImageColumn = [&](QAction* action)
    {
        const QRect item = m_file->actionGeometry(action);
        int dark = 0;
        for (int y = item.top(); y <= item.bottom(); ++y)
            for (int x = item.left(); x < item.left() + 22; ++x)
                dark += picture.pixelColor(x, y).lightness() < 80;
        return dark;
    };
    const QList<QAction*> actions = m_file->actions();
    // A mark needs at least five dark pixels, while an item without one must have none at all.
    EXPECT_GT(darkInImageColumn(actions.at(3)), 4); // checked
    EXPECT_GT(darkInImageColumn(actions.at(4)), 4); // radio, checked
    EXPECT_EQ(darkInImageColumn(actions.at(5)), 0); // radio, not checked
    EXPECT_EQ(darkInImageColumn(actions.at(0)), 0); // plain
}
} // namespace
