/*
 * Runs the dialog against a real, shown main window with a visible Standard bar and a hidden Chart
 * bar. One test ticks, unticks and adds bars through the dialog's list; the other switches
 * tooltips off and on and sends a tooltip request to a toolbar button to see what appears.
 */
#include "otx/CustomizeDialog.h"

#include "testing/widgets/WidgetTest.h"

#include <QCheckBox>
#include <QHelpEvent>
#include <QListWidget>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace
{
// Answers the name prompt from a field, so NewToolBar runs without a modal box that would wait for
// a user.
class CNamedCustomize : public otx::CCustomizeDialog
{
public:
    using CCustomizeDialog::CCustomizeDialog;
    QString name;

protected:
    QString AskToolBarName() override { return name; }
};

class Customise : public zvtest::WidgetTest
{
protected:
    void SetUp() override
    {
        m_standard = m_frame.addToolBar(u"Standard"_s);
        m_standard->addAction(u"Open"_s)->setToolTip(u"Open a file"_s);
        m_chart = m_frame.addToolBar(u"Chart"_s);
        // Hidden explicitly before the frame shows, so showing the frame does not bring it up and
        // its item starts unticked.
        m_chart->hide();
        m_frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_frame));
    }
    void TearDown() override
    {
        // The setting belongs to the process, so a test that leaves it off would change the ones
        // after it.
        otx::SetToolBarToolTips(true);
        zvtest::WidgetTest::TearDown();
    }

    QMainWindow m_frame;
    QToolBar* m_standard = nullptr;
    QToolBar* m_chart = nullptr;
};

TEST_F(Customise, ShowsAndHidesBarsAndAddsNewOnes)
{
    CNamedCustomize dialog(&m_frame);
    EXPECT_EQ(dialog.windowTitle(), u"Customise"_s);
    QListWidget* list = dialog.GetToolBarList();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), u"Standard"_s);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    list->item(0)->setCheckState(Qt::Unchecked);
    list->item(1)->setCheckState(Qt::Checked);
    EXPECT_FALSE(m_standard->isVisible());
    EXPECT_TRUE(m_chart->isVisible());

    // Two spaces trim to an empty name: no bar is made, so the count below goes from 2 to 3 for
    // "Mine" alone.
    dialog.name = u"  "_s;
    EXPECT_EQ(dialog.NewToolBar(), nullptr);
    dialog.name = u"Mine"_s;
    QToolBar* mine = dialog.NewToolBar();
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->windowTitle(), u"Mine"_s);
    // Floating makes the bar a window of its own but leaves the frame as its parent.
    EXPECT_EQ(mine->parentWidget(), &m_frame);
    EXPECT_TRUE(mine->isVisible());
    EXPECT_EQ(list->count(), 3);
}

TEST_F(Customise, RestoreAllAndTooltips)
{
    otx::CCustomizeDialog dialog(&m_frame);
    EXPECT_FALSE(dialog.GetRestoreAll());
    dialog.GetRestoreAllCheck()->setChecked(true);
    EXPECT_TRUE(dialog.GetRestoreAll());

    QWidget* button = m_standard->widgetForAction(m_standard->actions().at(0));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(dialog.GetToolTipsCheck()->isChecked());
    dialog.GetToolTipsCheck()->setChecked(false);
    EXPECT_FALSE(otx::AreToolBarToolTipsOn());
    // Sending the event through QApplication takes it past the application's event filters, where
    // the switch acts; calling the button directly would miss them.
    auto askToolTip = [&]
    {
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(button, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_TRUE(askToolTip().isEmpty());
    dialog.GetToolTipsCheck()->setChecked(true);
    EXPECT_EQ(askToolTip(), u"Open a file"_s);
    QToolTip::hideText();
}
} // namespace
