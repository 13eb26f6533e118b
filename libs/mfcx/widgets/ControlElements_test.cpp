/*
 * Checks the border, button and spin elements against a real parent window, from creation and
 * failure through clicks to the pixels they draw. A click is simulated on the element, which posts
 * to its target; where the target is a message recorder, the test takes the gathered messages and
 * compares the whole list. The fixture's parent records as well, so a message sent to the wrong
 * window would show. Tests that depend on the look switch the application style for a scope, and
 * the last one compares whole pictures with stored images.
 */
#include "mfcx/widgets/ControlElements.h"

#include "mfcx/widgets/WindowFacts.h"
#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/MessageRecorder.h"
#include "testing/widgets/WidgetTest.h"

#include <QEnterEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace mfcx
{
namespace
{
constexpr UINT kDropDown = 0x8001;
constexpr UINT kSpin = 0x8002;

// A dialog-like parent holding an edit that the elements serve.
class ControlElements : public zvtest::WidgetTest
{
protected:
    // The edit is added before the parent is shown, so it appears with it. Elements follow their
    // target's visibility and lie in this same parent, so with a hidden parent none of them could
    // be visible.
    ControlElements()
    {
        parent.resize(200, 80);
        edit = new QLineEdit(&parent);
        edit->setGeometry(10, 10, 100, 20);
        parent.show();
    }

    // Delivers the enter event directly and synchronously, so hover does not depend on where the
    // real pointer is. sendEvent does not take ownership, which allows the event to live on the
    // stack.
    void Hover(QWidget* widget)
    {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
        QCoreApplication::sendEvent(widget, &enter);
    }

    // Elements in the tests are stack objects that become children of this parent. They are
    // destroyed at the end of the test body, before the fixture, and so leave the parent's child
    // list before it deletes its remaining children, such as the edit.
    zvtest::CMessageRecorder parent;
    QLineEdit* edit = nullptr;
};

TEST_F(ControlElements, TheBorderGrowsByItsEdgeOnlyOnceItExists)
{
    CBorderWnd border;
    QRect rectangle(10, 10, 100, 20);
    EXPECT_FALSE(border.InflateByEdge(rectangle));
    EXPECT_EQ(rectangle, QRect(10, 10, 100, 20));
    EXPECT_FALSE(border.CreateBorder(0, 0, 10, 10, nullptr));
    EXPECT_FALSE(border.IsCreated());

    // The four numbers are edges, not a size: 112 - 8 gives the width 104 and 32 - 8 the height
    // 24.
    ASSERT_TRUE(border.CreateBorder(8, 8, 112, 32, &parent));
    EXPECT_EQ(border.geometry(), QRect(8, 8, 104, 24));
    EXPECT_EQ(border.parentWidget(), &parent);
    EXPECT_TRUE(border.isVisible());
    const int edge = border.EdgeWidth();
    ASSERT_GT(edge, 0);
    ASSERT_TRUE(border.InflateByEdge(rectangle));
    // Each side moves out by one edge, so the position drops by one edge while the size grows by
    // two.
    EXPECT_EQ(rectangle, QRect(10 - edge, 10 - edge, 100 + 2 * edge, 20 + 2 * edge));
}

TEST_F(ControlElements, AClickPostsOneMessageToTheTargetAndNeverTakesTheFocus)
{
    zvtest::CMessageRecorder target(&parent);
    target.setGeometry(10, 40, 100, 20);
    target.show();
    // The edit holds the focus before the clicks, so a button that accepted it would be noticed
    // below.
    edit->setFocus();
    for (const bool dropDown : {true, false})
    {
        SCOPED_TRACE(dropDown);
        // A fresh button per pass; the one before is destroyed with its scope and no longer
        // occupies the same place.
        CButtonElement button;
        ASSERT_TRUE(dropDown
                        ? button.CreateDropDown(QRect(110, 10, 16, 20), 102, &target, kDropDown)
                        : button.CreateWithText(QRect(110, 10, 24, 20), u"..."_s, 102, &target, kDropDown));
        EXPECT_EQ(button.parentWidget(), &parent);
        EXPECT_EQ(GetDlgCtrlID(&button), 102);
        EXPECT_TRUE(button.isVisible()); // as its target
        EXPECT_EQ(button.text().isEmpty(), dropDown);
        QTest::mouseClick(&button, Qt::LeftButton);
        // The whole list is compared, so a second message per click fails too. The second pass
        // expects one message again, which relies on Take having emptied the recorder.
        EXPECT_EQ(target.Take(), (zvtest::Messages{{kDropDown, 0}}));
        EXPECT_TRUE(edit->hasFocus());
    }
}

TEST_F(ControlElements, ElementsWithoutATargetParentFailOrDropTheirClicks)
{
    CButtonElement orphan;
    // An edit without a parent offers no window to place the button in, so creation must fail just
    // as it does with a null target.
    QLineEdit topLevel;
    EXPECT_FALSE(orphan.CreateDropDown(QRect(0, 0, 16, 16), 102, &topLevel, kDropDown));
    EXPECT_FALSE(orphan.CreateDropDown(QRect(0, 0, 16, 16), 102, nullptr, kDropDown));
    EXPECT_FALSE(orphan.IsThemed()); // a failed creation opens no theme
    CSpinElement spin;
    EXPECT_FALSE(spin.CreateSpin(QRect(0, 0, 16, 16), 101, nullptr, kSpin));

    // The target going away leaves clicks with nowhere to go.
    CButtonElement button;
    {
        // The recorder dies at the closing brace, but the button is a child of the fixture's
        // parent and outlives it.
        zvtest::CMessageRecorder target(&parent);
        ASSERT_TRUE(button.CreateDropDown(QRect(110, 10, 16, 20), 102, &target, kDropDown));
    }
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(parent.Take().empty());
}

TEST_F(ControlElements, EachSpinArrowPostsItsStepAndTheWidthStays)
{
    zvtest::CMessageRecorder target(&parent);
    target.hide();
    CSpinElement spin;
    ASSERT_TRUE(spin.CreateSpin(QRect(110, 10, 16, 20), 101, &target, kSpin));
    EXPECT_FALSE(spin.isVisible()); // hidden with its target
    // Shown by hand so that the arrows can be clicked; the target stays hidden and must still
    // receive the steps.
    spin.show();
    EXPECT_EQ(GetDlgCtrlID(&spin), 101);
    QTest::mouseClick(spin.UpButton(), Qt::LeftButton);
    QTest::mouseClick(spin.DownButton(), Qt::LeftButton);
    QTest::mouseClick(spin.UpButton(), Qt::LeftButton);
    EXPECT_EQ(target.Take(), (zvtest::Messages{{kSpin, -1}, {kSpin, 1}, {kSpin, -1}}));

    // Widening from 16 to 40 must leave both arrows at the width given at creation. The heights
    // are checked by their sum, so the test does not prescribe how the 20 pixels are split.
    spin.setGeometry(110, 10, 40, 20);
    EXPECT_EQ(spin.UpButton()->width(), 16);
    EXPECT_EQ(spin.DownButton()->width(), 16);
    EXPECT_EQ(spin.UpButton()->height() + spin.DownButton()->height(), 20);
}

TEST_F(ControlElements, TheDropDownFollowsTheStyleAndTracksHoverOnlyWhenThemed)
{
    CButtonElement button;
    ASSERT_TRUE(button.CreateDropDown(QRect(110, 10, 16, 20), 102, edit, kDropDown));
    EXPECT_TRUE(button.IsThemed()); // the kit's "fusion"
    Hover(&button);
    EXPECT_TRUE(button.IsHot());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    EXPECT_FALSE(button.IsHot());
    // Taken after the leave event, since a hot button may be drawn differently; the last
    // comparison needs the same normal state.
    const QImage themed = button.grab().toImage();
    {
        // The same button lives through the style change, so it has to close its theme by itself
        // here and open it again when the scope ends.
        zvtest::CScopedStyle classic(u"windows"_s);
        EXPECT_FALSE(button.IsThemed());
        Hover(&button);
        EXPECT_FALSE(button.IsHot());
        EXPECT_NE(button.grab().toImage(), themed);
    }
    EXPECT_TRUE(button.IsThemed());
    EXPECT_EQ(button.grab().toImage(), themed);
}

// The widest row of the arrow: pixels that stand out from the button's face in their row.
int ArrowWidth(const QImage& picture)
{
    // A fixed pixel format keeps the grey values independent of what the grab returned. The
    // picture must be wider than 4 pixels, because a row without samples has no median.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    int widest = 0;
    // Two pixels on each side are left out, so the button's outline is not counted as arrow.
    for (int y = 2; y < image.height() - 2; ++y)
    {
        std::vector<int> greys;
        for (int x = 2; x < image.width() - 2; ++x)
            greys.push_back(qGray(image.pixel(x, y)));
        // nth_element reorders its input, so it works on a copy.
        std::vector<int> sorted = greys;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        // The median is the face as long as the arrow covers less than half of the row. With 12
        // samples, eight of 240 and four of 40, sorted[6] is 240 and the four dark ones are
        // counted.
        const int face = sorted[sorted.size() / 2];
        const auto marked =
            std::count_if(greys.begin(), greys.end(), [face](int g) { return std::abs(g - face) > 48; });
        widest = std::max(widest, int(marked));
    }
    return widest;
}

// The drop-down of a value edit, 16 pixels wide and as tall as the edit, shows an arrow, not a dash.
TEST_F(ControlElements, TheDropDownArrowIsOneThatCanBeSeen)
{
    for (const QString& style : {u"fusion"_s, u"windows"_s})
    {
        SCOPED_TRACE(style.toStdString());
        zvtest::CScopedStyle scoped(style);
        // Only the height varies, so the arrow has to stay wide enough in a square-like button as
        // well as in a tall, narrow one.
        for (const int height : {20, 24, 44})
        {
            CButtonElement button;
            ASSERT_TRUE(button.CreateDropDown(QRect(110, 10, 16, height), 102, edit, kDropDown));
            EXPECT_GE(ArrowWidth(button.grab().toImage()), 6) << height;
        }
    }
}

// One row per style: border, the drop-down in its four states, the spin and a captioned button.
QImage ElementSheet()
{
    // Declared first and therefore destroyed last: the edit and the elements are stack children
    // and must be gone before their parent deletes what it still owns.
    zvtest::CMessageRecorder parent;
    parent.setAutoFillBackground(true);
    parent.resize(200, 28);
    QLineEdit edit(&parent);
    edit.setFrame(false);
    edit.setGeometry(4, 4, 40, 20);
    CBorderWnd border;
    border.CreateBorder(2, 2, 62, 26, &parent);
    // The border is created after the edit and would lie on top of it, so it is moved below.
    border.stackUnder(&edit);
    CButtonElement normal, hot, pressed, disabled, caption;
    normal.CreateDropDown(QRect(44, 4, 16, 20), 102, &edit, kDropDown);
    hot.CreateDropDown(QRect(70, 4, 16, 20), 102, &edit, kDropDown);
    pressed.CreateDropDown(QRect(90, 4, 16, 20), 102, &edit, kDropDown);
    disabled.CreateDropDown(QRect(110, 4, 16, 20), 102, &edit, kDropDown);
    caption.CreateWithText(QRect(160, 4, 30, 20), u"..."_s, 102, &edit, kDropDown);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(&hot, &enter);
    // Gives the pressed look without a click, so no message is posted.
    pressed.setDown(true);
    disabled.setEnabled(false);
    CSpinElement spin;
    spin.CreateSpin(QRect(134, 4, 16, 20), 101, &edit, kSpin);
    parent.show();
    return parent.grab().toImage();
}

TEST_F(ControlElements, GoldenSheetsInTheThemedAndTheClassicStyle)
{
    const QImage themed = ElementSheet();
    EXPECT_TRUE(zvtest::MatchesGolden(themed, u"libs/mfcx/widgets/golden/ControlElements_fusion.png"_s));
    zvtest::CScopedStyle classic(u"windows"_s);
    // The sheet is built anew under the scoped style, so its elements are created in the classic
    // style rather than switched to it.
    const QImage classicSheet = ElementSheet();
    EXPECT_TRUE(
        zvtest::MatchesGolden(classicSheet, u"libs/mfcx/widgets/golden/ControlElements_windows.png"_s));
}
} // namespace
} // namespace mfcx
