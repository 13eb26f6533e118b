/*
 * Checks the layout by attaching it to a parent with known control rectangles, resizing it by
 * chosen amounts and comparing the resulting geometry. Resize is called directly with the new
 * size, so the parent itself need not change. Other tests cover missing controls, repainting of
 * labels, offsets to the stored rectangles and the questions a layout answers without being
 * attached.
 */
#include "mfcx/widgets/ControlLayout.h"
#include "mfcx/widgets/WindowFacts.h"

#include "testing/widgets/WidgetTest.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace mfcx;

namespace
{
class ControlLayout : public zvtest::WidgetTest
{
protected:
    // The parent owns the control. The id is set before the layout attaches, since attaching finds
    // controls by it.
    QWidget* AddControl(int id, QRect geometry)
    {
        auto* control = new QPushButton(&m_parent);
        SetDlgCtrlID(control, id);
        control->setGeometry(geometry);
        return control;
    }
    QWidget m_parent;
};

// Counts the paint events of a widget.
class CPaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Returning false lets the event go on, so the widget still paints while it is counted.
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

TEST_F(ControlLayout, EveryAnchorCodeMovesTheEdgesByTheGrowthOrItsTruncatedHalf)
{
    struct SCase
    {
        int code;
        // Expected shifts of the near and far edges for a growth of 7 and of -7; halves are 3 and
        // -3 because the division truncates toward zero.
        int nearPlus7, farPlus7, nearMinus7, farMinus7;
    };
    // The row for code 5, for example, shifts the edges by 3 and 7, so a control 60 wide becomes
    // 64 wide, and 56 wide for a growth of -7.
    const SCase cases[] = {
        {0, 0, 0, 0, 0},   {1, 0, 7, 0, -7},  {2, 7, 7, -7, -7}, {3, 3, 3, -3, -3},
        {4, 0, 3, 0, -3},  {5, 3, 7, -3, -7}, {6, 0, 0, 0, 0}, // above 5: fixed
    };
    m_parent.resize(300, 300);
    std::vector<SLayoutItem> items;
    for (const auto& c : cases)
    {
        // Each control gets a row of its own, 30 pixels apart, and uses its code in both
        // directions.
        AddControl(10 + c.code, QRect(20, 20 + 30 * c.code, 60, 20));
        items.push_back({10 + c.code, c.code, c.code});
    }
    CControlLayout layout(items);
    layout.Attach(&m_parent, 300, 300);
    // The second pass goes from +7 to -7 without attaching again, so it passes only if places come
    // from the stored rectangles and not from the last geometry.
    for (const int growth : {7, -7})
    {
        layout.Resize(300 + growth, 300 + growth);
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "code " << c.code << " growth " << growth);
            const int nearDelta = growth > 0 ? c.nearPlus7 : c.nearMinus7;
            const int farDelta = growth > 0 ? c.farPlus7 : c.farMinus7;
            const QRect r = GetDlgItem(&m_parent, 10 + c.code)->geometry();
            EXPECT_EQ(r.left(), 20 + nearDelta);
            // Uses left plus width because QRect::right() is one less than the outside edge.
            EXPECT_EQ(r.left() + r.width(), 80 + farDelta);
            EXPECT_EQ(r.top(), 20 + 30 * c.code + nearDelta);
            EXPECT_EQ(r.top() + r.height(), 40 + 30 * c.code + farDelta);
        }
    }
    EXPECT_FALSE(layout.IsFixedWidth());
    EXPECT_FALSE(layout.IsFixedHeight());
}

TEST_F(ControlLayout, ShrinkingBelowTheInitialSizeGivesZeroSizeNeverNegative)
{
    m_parent.resize(200, 100);
    QWidget* control = AddControl(1, QRect(10, 10, 40, 20));
    const SLayoutItem items[] = {{1, 1, 1}};
    CControlLayout layout(items);
    layout.Attach(&m_parent, 200, 100);
    // The growth is -100 by -50: the right edge would fall from 50 to -50 and the bottom from 30
    // to -20, and both are held at the near edge, 10.
    layout.Resize(100, 50);
    EXPECT_EQ(control->geometry(), QRect(10, 10, 0, 0));
}

TEST_F(ControlLayout, MissingControlsStayInTheLayoutAndAreSkipped)
{
    m_parent.resize(200, 100);
    QWidget* control = AddControl(1, QRect(10, 10, 40, 20));
    // No control has the id 999; its entry comes first to show that it does not stop the one
    // behind it.
    const SLayoutItem items[] = {{999, 2, 2}, {1, 2, 0}};
    CControlLayout layout(items);
    layout.Resize(210, 100); // not attached: nothing moves
    EXPECT_EQ(control->pos(), QPoint(10, 10));
    layout.Attach(&m_parent, 200, 100);
    layout.Resize(210, 100);
    ASSERT_EQ(layout.Entries().size(), 2u);
    EXPECT_EQ(layout.Entries()[0].control, nullptr);
    EXPECT_EQ(control->pos(), QPoint(20, 10));
}

TEST_F(ControlLayout, OnlyLabelsWithTextAreRepaintedAfterAResize)
{
    m_parent.resize(200, 100);
    auto* withText = new QLabel(QStringLiteral("Depth"), &m_parent);
    auto* empty = new QLabel(&m_parent);
    SetDlgCtrlID(withText, 1);
    SetDlgCtrlID(empty, 2);
    withText->setGeometry(10, 10, 60, 20);
    empty->setGeometry(10, 40, 60, 20);
    m_parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_parent));
    // Code 0 leaves both labels where they are, so a repaint can only come from the layout's
    // explicit update.
    const SLayoutItem items[] = {{1, 0, 0}, {2, 0, 0}};
    CControlLayout layout(items);
    layout.Attach(&m_parent, 200, 100);
    CPaintCounter textPaints, emptyPaints;
    // The counters are installed after the window is exposed, so painting before that point is not
    // counted.
    withText->installEventFilter(&textPaints);
    empty->installEventFilter(&emptyPaints);
    layout.Resize(220, 100);
    // update() only queues a paint event; it has to be processed before the counts mean anything.
    QCoreApplication::processEvents();
    EXPECT_GE(textPaints.paints, 1);
    EXPECT_EQ(emptyPaints.paints, 0);
}

TEST_F(ControlLayout, NegativeOffsetsInvertRectanglesAndAskForExtraMinimumSize)
{
    m_parent.resize(300, 300);
    AddControl(1, QRect(10, 10, 40, 20));
    AddControl(2, QRect(10, 50, 40, 20));
    const SLayoutItem items[] = {{1, 1, 0}, {2, 0, 4}};
    CControlLayout layout(items);
    layout.Attach(&m_parent, 300, 300);
    EXPECT_EQ(layout.GetMinTrackExtra(), QSize(0, 0));
    // Control 1 loses 60 in width: inverted by 20, extra 20 + 20. Control 2 loses 30 in height:
    // inverted by 10, extra (10 + 20) doubled for a half-stretching code.
    layout.OffsetControls({1}, {}, -60, 0);
    layout.OffsetControls({2}, {}, 0, -30);
    // Each direction takes its largest single need, here the width from control 1 and the height
    // from control 2.
    EXPECT_EQ(layout.GetMinTrackExtra(), QSize(40, 60));
    // The stored right edge is -10, left of the near edge 10. Only the placed geometry is clamped
    // to zero width; the record stays inverted, which is what the extra size is computed from.
    EXPECT_EQ(GetDlgItem(&m_parent, 1)->width(), 0);
}

TEST_F(ControlLayout, OffsetsGrowAndMoveTheStoredRectangles)
{
    m_parent.resize(300, 300);
    AddControl(1, QRect(10, 10, 40, 20));
    AddControl(2, QRect(100, 10, 40, 20));
    AddControl(3, QRect(200, 10, 40, 20));
    const SLayoutItem items[] = {{1, 1, 0}, {2, 1, 0}, {3, 1, 0}};
    CControlLayout layout(items);
    layout.Attach(&m_parent, 300, 300);
    // The parent still has its initial size, so the growth is zero and the geometry shows the
    // offsets alone.
    layout.OffsetControls({1, 3}, {2, 3}, 15, 5);
    EXPECT_EQ(GetDlgItem(&m_parent, 1)->geometry(), QRect(10, 10, 55, 25));
    // Only the near edges move: left goes from 100 to 115 while right stays at 140, leaving a
    // width of 25, and the height falls from 20 to 15 in the same way.
    EXPECT_EQ(GetDlgItem(&m_parent, 2)->geometry(), QRect(115, 15, 25, 15));
    EXPECT_EQ(GetDlgItem(&m_parent, 3)->geometry(), QRect(215, 15, 40, 20)); // both: the whole control
}

TEST_F(ControlLayout, AnEmptyLayoutIsFixedBothWays)
{
    CControlLayout layout;
    EXPECT_TRUE(layout.IsFixedWidth());
    EXPECT_TRUE(layout.IsFixedHeight());
    const SLayoutItem items[] = {{1, 3, 2}, {2, 0, 5}};
    layout.Add(items);
    // Codes 3 and 0 keep the width, while the vertical 5 stretches. The answer needs no attached
    // parent.
    EXPECT_TRUE(layout.IsFixedWidth());
    EXPECT_FALSE(layout.IsFixedHeight());
}
} // namespace
