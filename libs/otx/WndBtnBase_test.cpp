#include "otx/WndBtnBase.h"

#include "mfcx/widgets/CmdTarget.h"
#include "mfcx/widgets/CommandManager.h"
#include "mfcx/widgets/Resources.h"
#include "testing/widgets/WidgetTest.h"

#include <QFontInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace
{
constexpr int kFindText = 5001;
constexpr int kShowGrid = 5002;

class CFindButton : public otx::CWndBtnBase
{
public:
    QLineEdit* edit = nullptr;
    int creations = 0;

    bool CreateControls() override
    {
        ++creations;
        edit = new QLineEdit(this);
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
    find->setFixedSize(140, 20);
    bar->addWidget(find);
    EXPECT_EQ(find->creations, 0);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    ASSERT_EQ(find->creations, 1);
    EXPECT_EQ(find->edit->geometry(), QRect(2, 2, 136, 16));
    EXPECT_EQ(find->edit->toolTip(), u"Find station"_s);
    find->hide();
    find->show();
    EXPECT_EQ(find->creations, 1);

    QFont big = QApplication::font("QListView");
    big.setPixelSize(40);
    QApplication::setFont(big, "QListView");
    for (const auto& [height, pixels] : {std::pair{20, 16}, std::pair{30, 26}, std::pair{60, 32}})
    {
        find->setFixedSize(140, height);
        EXPECT_EQ(find->GetControlFont().pixelSize(), pixels) << height;
    }
    QApplication::setFont(QApplication::font(), "QListView");

    mfcx::CResourceRegistry::Instance().SetString(kFindText, u"Find"_s);
    find->AddToolTip(find->edit, kFindText);
    EXPECT_EQ(find->edit->toolTip(), u"Find"_s);
    mfcx::CResourceRegistry::Instance().Clear();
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
    EXPECT_EQ(otx::AddCheckButton(second, commands, kShowGrid), action);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    auto* onFirst = qobject_cast<QToolButton*>(first->widgetForAction(action));
    auto* onSecond = qobject_cast<QToolButton*>(second->widgetForAction(action));
    ASSERT_TRUE(onFirst && onSecond);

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
    otx::AddCheckButton(third, commands, kShowGrid);
    EXPECT_TRUE(action->isChecked());
}
} // namespace
