/*
 * Drives hosted-control buttons, shared check buttons and two-part buttons inside real main
 * windows, using synthetic mouse, help and paint events. Small button classes create their
 * controls in CreateControls, which runs when the frame is first shown, so tests fix the button's
 * size beforehand and look at the controls only afterwards. Tooltip strings, the tooltip switch,
 * customise mode and the list font are shared by the whole process, so what a test changes there
 * is put back at its end. The command tests route ids through a command manager to a root target
 * and watch which handlers run.
 */
#include "otx/WndBtnBase.h"

#include "mfcx/widgets/CmdTarget.h"
#include "mfcx/widgets/CommandManager.h"
#include "mfcx/widgets/Resources.h"
#include "otx/CustomizeDialog.h"
#include "testing/widgets/WidgetTest.h"

#include <QFontInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace
{
constexpr int kFindText = 5001;
constexpr int kShowGrid = 5002;
constexpr int kUnits = 5003;

// Counts how often its controls are made, so a test can tell the first showing from later ones.
// The edit is a child of the button and is deleted with it.
class CFindButton : public otx::CWndBtnBase
{
public:
    QLineEdit* edit = nullptr;
    int creations = 0;

    bool CreateControls() override
    {
        ++creations;
        edit = new QLineEdit(this);
        // The geometry is taken once from the button's current size, so a later resize would not
        // move the edit.
        edit->setGeometry(GetControlRect());
        edit->setFont(GetControlFont());
        AddToolTip(edit, kFindText);
        return true;
    }
};

using ToolbarButtons = zvtest::WidgetTest;

TEST_F(ToolbarButtons, HostedControlsGetAClampedFontAndTheTooltipHalf)
{
    mfcx::CResourceRegistry::Instance().SetString(kFindText, u"Finds a station by name\nFind station"_s);
    QMainWindow frame;
    QToolBar* bar = frame.addToolBar(u"Standard"_s);
    auto* find = new CFindButton;
    // The size must be fixed before the frame is shown: 140 by 20 less 2 pixels on every side
    // gives the edit (2, 2, 136, 16).
    find->setFixedSize(140, 20);
    bar->addWidget(find);
    EXPECT_EQ(find->creations, 0);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    ASSERT_EQ(find->creations, 1);
    EXPECT_EQ(find->edit->geometry(), QRect(2, 2, 136, 16));
    // Showing the button again sends it a second show event, which must not make a second edit.
    find->hide();
    find->show();
    EXPECT_EQ(find->creations, 1);

    // The button takes its font from the one set for QListView. At 40 pixels that font is over
    // every limit, so the button's height decides: 20 - 4 = 16, 30 - 4 = 26, and 60 - 4 = 56 is
    // cut to 32.
    QFont big = QApplication::font("QListView");
    big.setPixelSize(40);
    QApplication::setFont(big, "QListView");
    for (const auto& [height, pixels] : {std::pair{20, 16}, std::pair{30, 26}, std::pair{60, 32}})
    {
        find->setFixedSize(140, height);
        EXPECT_EQ(find->GetControlFont().pixelSize(), pixels) << height;
    }
    // Class fonts outlive the test, so the 40 pixel font is replaced by the default application
    // font.
    QApplication::setFont(QApplication::font(), "QListView");
    mfcx::CResourceRegistry::Instance().Clear();
}

// A find button whose edit has a tooltip from the table and whose units label is the own tool.
class CUnitsButton : public CFindButton
{
public:
    QLabel* units = nullptr;
    int presses = 0;

    bool CreateControls() override
    {
        // The base version has to run first, as it makes the edit that the next line narrows.
        CFindButton::CreateControls();
        // The edit covers x 2 to 91 and the label x 100 to 129. The tests use x 95, in the gap, as
        // a point of the button that no control covers.
        edit->setGeometry(2, 2, 90, 16);
        units = new QLabel(u"m"_s, this);
        units->setGeometry(100, 2, 30, 16);
        AddToolTip(units, kUnits, true);
        return true;
    }

protected:
    // Counts the press and still passes it on, because the base handler is what sets the flag read
    // by IsAlive.
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        CFindButton::mousePressEvent(event);
    }
};

// The toolbar takes ownership of the button, so m_button is a plain pointer and TearDown leaves it
// alone.
class HostedControls : public zvtest::WidgetTest
{
protected:
    void SetUp() override
    {
        auto& strings = mfcx::CResourceRegistry::Instance();
        strings.SetString(kFindText, u"Finds a station by name\nFind station"_s);
        strings.SetString(kUnits, u"Distance units"_s);
        m_bar = m_frame.addToolBar(u"Standard"_s);
        m_button = new CUnitsButton;
        m_button->setFixedSize(140, 20);
        m_bar->addWidget(m_button);
        m_frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_frame));
    }
    // gtest runs this after a failed assertion too, so one failing test does not leave customise
    // mode or disabled tooltips to the next.
    void TearDown() override
    {
        mfcx::CResourceRegistry::Instance().Clear();
        otx::SetToolBarToolTips(true);
        otx::SetCustomizeMode(false);
        QToolTip::hideText();
        zvtest::WidgetTest::TearDown();
    }

    QMainWindow m_frame;
    QToolBar* m_bar = nullptr;
    CUnitsButton* m_button = nullptr;
};

TEST_F(HostedControls, HitTestAndTooltipText)
{
    struct Case
    {
        QPoint point;
        int hit;
        unsigned flags;
        QString text;
    };
    const Case cases[] = {
        {{10, 10}, 1, otx::TTF_IDISHWND | otx::TTF_CENTERTIP, u"Find station"_s},
        {{110, 10}, 1, otx::TTF_CENTERTIP, u"Distance units"_s},
        {{95, 10}, -1, 0, {}}, // between the controls
        {{1, 1}, -1, 0, {}},   // the border band
    };
    for (const Case& c : cases)
    {
        otx::SToolInfo info;
        ASSERT_EQ(m_button->OnToolHitTest(c.point, &info), c.hit) << c.point.x();
        // Asking without a place for the tool must give the same answer.
        EXPECT_EQ(m_button->OnToolHitTest(c.point, nullptr), c.hit);
        if (c.hit != 1)
            continue;
        EXPECT_EQ(info.flags, c.flags);
        EXPECT_EQ(info.owner, m_button);
        // The rectangle is in the button's coordinates, and the flag tells which of the two
        // controls it must match.
        EXPECT_EQ(info.rect, info.flags & otx::TTF_IDISHWND ? QRect(2, 2, 90, 16) : QRect(100, 2, 30, 16));
        EXPECT_EQ(m_button->OnToolTipText(info), c.text);
    }

    // Unknown tools and missing strings give no tooltip.
    EXPECT_FALSE(m_button->OnToolTipText({otx::TTF_IDISHWND, m_button, m_bar, 0, {}}));
    // The string exists, but its id is not the own tool's id, kUnits, so it must not be used.
    EXPECT_FALSE(m_button->OnToolTipText({otx::TTF_CENTERTIP, m_button, nullptr, kFindText, {}}));
    // The hit test goes by geometry and still succeeds without strings; only the text lookup
    // fails.
    mfcx::CResourceRegistry::Instance().Clear();
    otx::SToolInfo info;
    ASSERT_EQ(m_button->OnToolHitTest({10, 10}, &info), 1);
    EXPECT_FALSE(m_button->OnToolTipText(info));

    otx::SetToolBarToolTips(false);
    EXPECT_EQ(m_button->OnToolHitTest({10, 10}, &info), -1);
}

TEST_F(HostedControls, TooltipRequestOnAControlShowsTheTooltipHalf)
{
    // Sends the help event straight to the widget instead of waiting for the hover delay, and
    // returns an empty string when no tip is visible.
    auto ask = [](QWidget* w, QPoint at)
    {
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, at, w->mapToGlobal(at));
        QApplication::sendEvent(w, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // First, as a shown tip hides only after a delay.
    EXPECT_EQ(ask(m_button, {95, 10}), QString());
    // Points are in the control's own coordinates: (5, 5) in the label is (105, 7) in the button.
    EXPECT_EQ(ask(m_button->edit, {5, 5}), u"Find station"_s);
    EXPECT_EQ(ask(m_button->units, {5, 5}), u"Distance units"_s);
}

TEST_F(HostedControls, PaintBandFollowsTheStyleBit)
{
    // Different colours for the two palette roles tell the band (red) from the background (blue).
    QPalette palette = m_button->palette();
    palette.setColor(QPalette::Button, Qt::red);
    palette.setColor(QPalette::Window, Qt::blue);
    m_button->setPalette(palette);
    // Grabbing paints the button at once, so the flag read next belongs to this paint.
    QImage image = m_button->grab().toImage();
    EXPECT_FALSE(m_button->GetLastPaintFlag());
    // The band is 3 pixels wide, so x 0 and 2 are its outer and inner columns on the left. The
    // points on the top and bottom edges use x 95, clear of both controls.
    for (const QPoint p : {QPoint(0, 10), QPoint(2, 10), QPoint(139, 10), QPoint(95, 0), QPoint(95, 19)})
        EXPECT_EQ(image.pixelColor(p), QColor(Qt::red)) << p.x() << ',' << p.y();
    EXPECT_EQ(image.pixelColor(95, 10), QColor(Qt::blue));

    m_button->SetButtonStyle(otx::CWndBtnBase::kPaintFlagStyle);
    // A new grab is needed, as setting the style alone does not update the flag of the last paint.
    image = m_button->grab().toImage();
    EXPECT_TRUE(m_button->GetLastPaintFlag());
    EXPECT_EQ(image.pixelColor(0, 10), QColor(Qt::blue));
}

TEST_F(HostedControls, AltOrCustomiseClicksOnAControlGoToTheButton)
{
    QTest::mouseClick(m_button->edit, Qt::LeftButton, Qt::NoModifier, {5, 5});
    // Pending events run before each count, so a press passed on through the event queue would be
    // counted as well.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_button->presses, 0);

    QTest::mouseClick(m_button->edit, Qt::LeftButton, Qt::AltModifier, {5, 5});
    QCoreApplication::processEvents();
    EXPECT_EQ(m_button->presses, 1);
    // The forwarded press has set the flag, so the check after the delete sees a real change.
    EXPECT_TRUE(otx::CWndBtnBase::IsAlive());

    otx::SetCustomizeMode(true);
    // No modifier this time: customise mode alone must redirect the click.
    QTest::mouseClick(m_button->edit, Qt::LeftButton, Qt::NoModifier, {5, 5});
    QCoreApplication::processEvents();
    EXPECT_EQ(m_button->presses, 2);

    // Has to come last, since m_button dangles from here on.
    delete m_button;
    EXPECT_FALSE(otx::CWndBtnBase::IsAlive());
}

// The arrow half routes its own command and the rest of the button the button's; a press on the button
// while the arrow's command runs (the press that closes its menu, sent again to the button under it) only
// closes the menu.
TEST_F(ToolbarButtons, TheArrowHalfOfATwoPartButtonSendsItsOwnCommand)
{
    constexpr int kZoomIn = 5004, kScaleMenu = 5005;
    // The using declaration makes OnCommand public, so the test can register handlers on the
    // target directly.
    struct SRoot : mfcx::CCmdTarget
    {
        using mfcx::CCmdTarget::OnCommand;
    };
    QMainWindow frame;
    SRoot root;
    mfcx::CCommandManager commands(&frame, &root);
    QToolBar* bar = frame.addToolBar(u"Chart"_s);
    QAction* action = otx::AddTwoPartButton(bar, commands, kZoomIn, kScaleMenu);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
    ASSERT_NE(button, nullptr);
    const QPoint arrow(button->width() - 3, button->height() / 2);
    std::vector<int> ran;
    bool downWhileDropped = false;
    root.OnCommand(kZoomIn, [&](int id) { ran.push_back(id); });
    root.OnCommand(kScaleMenu,
                   [&](int id)
                   {
                       ran.push_back(id);
                       // Read before the nested clicks, while the arrow's press is still being
                       // handled.
                       downWhileDropped = button->isDown();
                       // These clicks arrive while the handler runs, as if its menu were open. If
                       // the arrow click were routed, it would enter this handler again; if the
                       // other were, kZoomIn would be added to the list.
                       QTest::mouseClick(button, Qt::LeftButton, {}, arrow);
                       QTest::mouseClick(button, Qt::LeftButton);
                   });

    QTest::mouseClick(button, Qt::LeftButton, {}, arrow);
    EXPECT_EQ(ran, std::vector<int>{kScaleMenu});
    EXPECT_TRUE(downWhileDropped);
    EXPECT_FALSE(button->isDown());
    // Without a position the click lands on the button's centre, outside the arrow. With the
    // handler finished, it must run the button's own command.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(ran, (std::vector<int>{kScaleMenu, kZoomIn}));
}

TEST_F(ToolbarButtons, OneCheckStatePerCommandAcrossToolbars)
{
    QMainWindow frame;
    mfcx::CCmdTarget root;
    mfcx::CCommandManager commands(&frame, &root);
    QToolBar* first = frame.addToolBar(u"Standard"_s);
    QToolBar* second = frame.addToolBar(u"Chart"_s);
    EXPECT_FALSE(otx::GetToolbarCheck(kShowGrid));
    QAction* action = otx::AddCheckButton(first, commands, kShowGrid);
    // Both toolbars get the same action, and each makes its own tool button for it, which is why
    // the buttons are looked up per toolbar below.
    EXPECT_EQ(otx::AddCheckButton(second, commands, kShowGrid), action);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    auto* onFirst = qobject_cast<QToolButton*>(first->widgetForAction(action));
    auto* onSecond = qobject_cast<QToolButton*>(second->widgetForAction(action));
    ASSERT_TRUE(onFirst && onSecond);

    // The update object knows just the action, yet one update has to reach the buttons on both
    // toolbars.
    mfcx::CCmdUI ui(kShowGrid, action);
    otx::UpdateToolbarCheck(ui, true);
    EXPECT_TRUE(onFirst->isChecked());
    EXPECT_TRUE(onSecond->isChecked());
    EXPECT_TRUE(otx::GetToolbarCheck(kShowGrid));
    otx::UpdateToolbarCheck(ui, false);
    EXPECT_FALSE(onFirst->isChecked());
    EXPECT_FALSE(onSecond->isChecked());
    EXPECT_FALSE(otx::GetToolbarCheck(kShowGrid));

    // A toolbar added later starts from the shared state.
    otx::UpdateToolbarCheck(ui, true);
    QToolBar* third = frame.addToolBar(u"Late"_s);
    // Adding the command again must not reset a state that is already checked.
    otx::AddCheckButton(third, commands, kShowGrid);
    EXPECT_TRUE(action->isChecked());
}
} // namespace
