/*
 * Drives both controls with simulated mouse and key events and compares what a recording target
 * receives. The splitter's messages are sent and so are recorded by the time a drag returns, while
 * the combo box's are posted and need processEvents before they are read. The splitter fixture
 * lays out two bars between controls of known sizes, from which the expected offsets follow. The
 * combo box tests use fresh boxes and check the list, the edit text and the order of notices.
 */
#include "mfcx/widgets/SplitterBar.h"

#include "mfcx/widgets/WindowFacts.h"
#include "testing/widgets/WidgetTest.h"
#include "winx/MessageEvent.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include <vector>

using namespace Qt::StringLiterals;
using mfcx::CComboBoxHistory;
using mfcx::CSplitterBar;

namespace
{
constexpr UINT kNotice = 0x0400 + 1000;
// Must differ from kNotice, since CReceiver decides by the message number whether lParam is an
// address.
constexpr UINT kComboNotice = 0x0400 + 1;

struct SMessage
{
    UINT message;
    winx::WPARAM wParam;
    // Copied out of the sender's array while it exists. The address kept in lParam is dead once
    // the send returns and must not be read through.
    std::int32_t dx, dy;
    winx::LPARAM lParam;
};

// Records the messages it receives; a splitter's offset is read while the sender waits.
class CReceiver : public QObject
{
public:
    std::vector<SMessage> messages;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != winx::CMessageEvent::EventType())
            return QObject::event(event);
        const auto& m = static_cast<const winx::CMessageEvent&>(*event);
        SMessage got{m.m_message, m.m_wParam, 0, 0, m.m_lParam};
        // Only the splitter passes an address. The combo box passes 0, which would be read as a
        // null pointer here.
        if (m.m_message == kNotice)
        {
            const auto* offset = reinterpret_cast<const std::int32_t*>(m.m_lParam);
            got.dx = offset[0];
            got.dy = offset[1];
        }
        messages.push_back(got);
        return true;
    }
};

class SplitterBar : public zvtest::WidgetTest
{
protected:
    // A 100-pixel control above a horizontal bar and a 50-pixel one below it; a vertical bar between a
    // 60-pixel and a 200-pixel control.
    void SetUp() override
    {
        m_dialog.resize(400, 300);
        auto add = [&](int id, QRect rect)
        {
            auto* control = new QLineEdit(&m_dialog);
            control->setGeometry(rect);
            mfcx::SetDlgCtrlID(control, id);
            return control;
        };
        m_above = add(1265, {10, 10, 150, 100});
        // Touches the bar on both sides: the upper control covers y 10 to 109, the bar 110 to 115,
        // and this one starts at 116.
        add(1266, {10, 116, 150, 50});
        m_horizontal = new CSplitterBar(&m_receiver, kNotice, {1265}, {1266}, &m_dialog);
        m_horizontal->setGeometry(10, 110, 150, 6);
        mfcx::SetDlgCtrlID(m_horizontal, 77);
        add(10, {180, 10, 60, 150});
        add(11, {246, 10, 200, 150});
        // No control has the id 99, so this bar also checks that unknown ids are passed over
        // instead of limiting the drag to 0.
        m_vertical = new CSplitterBar(&m_receiver, kNotice, {10}, {11, 99}, &m_dialog);
        m_vertical->setGeometry(240, 10, 6, 150);
        m_dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_dialog));
        // Gives the focus a known owner, so a test can see it return there after a drag.
        m_above->setFocus();
        QApplication::processEvents();
    }
    // Points are in the bar's own coordinates and may lie far outside it, as with a real drag that
    // has captured the mouse.
    void Drag(CSplitterBar* bar, QPoint from, QPoint to)
    {
        QTest::mousePress(bar, Qt::LeftButton, {}, from);
        QTest::mouseMove(bar, to);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
    }

    // Owns the controls and bars created in SetUp; the raw pointers below only refer to them.
    QWidget m_dialog;
    CReceiver m_receiver;
    QLineEdit* m_above = nullptr;
    CSplitterBar* m_horizontal = nullptr;
    CSplitterBar* m_vertical = nullptr;
};

TEST_F(SplitterBar, DragsAreHeldTwentyPixelsFromTheNeighbours)
{
    EXPECT_EQ(m_horizontal->GetOrientation(), 1);
    EXPECT_EQ(m_vertical->GetOrientation(), 0);
    struct SCase
    {
        CSplitterBar* bar;
        QPoint from, to;
        int dx, dy;
    };
    // The press point matters as well as the limit. In the first case y may go from 3 - 80 = -77
    // to 3 + 30 = 33, so -200 becomes -77 and the offset is -77 - 3 = -80. For the vertical bar
    // the limits are 60 - 20 = 40 to the left and 200 - 20 = 180 to the right.
    const std::vector<SCase> cases{
        {m_horizontal, {50, 3}, {90, -200}, 0, -80}, // 100 above: 80 up at most, x ignored
        {m_horizontal, {50, 3}, {50, 300}, 0, 30},   // 50 below
        {m_horizontal, {50, 3}, {20, 13}, 0, 10},
        {m_vertical, {3, 40}, {-500, 90}, -40, 0}, // 60 left; a missing control to the right is skipped
        {m_vertical, {3, 40}, {600, 0}, 180, 0},
    };
    for (const SCase& c : cases)
    {
        // Cleared so that the size check proves one message per drag, with none from the press or
        // the move.
        m_receiver.messages.clear();
        Drag(c.bar, c.from, c.to);
        ASSERT_EQ(m_receiver.messages.size(), 1u);
        const SMessage& m = m_receiver.messages[0];
        EXPECT_EQ(m.message, kNotice);
        EXPECT_EQ(m.dx, c.dx);
        EXPECT_EQ(m.dy, c.dy);
        EXPECT_EQ(m.wParam, winx::WPARAM(mfcx::GetDlgCtrlID(c.bar)));
        EXPECT_FALSE(c.bar->IsDragging());
    }
}

TEST_F(SplitterBar, TheTrackerFollowsAndEscapeCancels)
{
    QTest::mousePress(m_horizontal, Qt::LeftButton, {}, {50, 3});
    EXPECT_TRUE(m_horizontal->IsDragging());
    EXPECT_EQ(QApplication::focusWidget(), m_horizontal);
    // The cursor goes from y = 3 to -17, 20 up and within the limit of 80, so the tracker's top
    // goes from 110 to 90.
    QTest::mouseMove(m_horizontal, {50, -17});
    EXPECT_EQ(m_horizontal->GetTrackerRect(), QRect(10, 90, 150, 6));
    QTest::keyClick(m_horizontal, Qt::Key_Escape);
    EXPECT_FALSE(m_horizontal->IsDragging());
    EXPECT_EQ(QApplication::focusWidget(), m_above);
    // The button is still down after Escape; letting it go must not send the cancelled offset.
    QTest::mouseRelease(m_horizontal, Qt::LeftButton, {}, {50, -17});
    EXPECT_TRUE(m_receiver.messages.empty());
}

using HistoryCombo = zvtest::WidgetTest;

TEST_F(HistoryCombo, KeepsSixTextsNewestFirst)
{
    struct SCase
    {
        std::vector<QString> before; // list items, top first
        QString added;
        std::vector<QString> after;
    };
    // The cases cover an empty list, an empty text that changes nothing, a duplicate in other case
    // that takes the new spelling, a full list that loses its last text, and a full list where the
    // removed duplicate already makes room.
    const std::vector<SCase> cases{
        {{}, u"Dover"_s, {u"Dover"_s}},
        {{u"a"_s, u"b"_s}, u""_s, {u"a"_s, u"b"_s}},
        {{u"a"_s, u"b"_s, u"c"_s}, u"B"_s, {u"B"_s, u"a"_s, u"c"_s}},
        {{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s},
         u"g"_s,
         {u"g"_s, u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}},
        {{u"a"_s, u"b"_s, u"c"_s, u"Dover"_s, u"e"_s, u"f"_s},
         u"DOVER"_s,
         {u"DOVER"_s, u"a"_s, u"b"_s, u"c"_s, u"e"_s, u"f"_s}},
    };
    for (const SCase& c : cases)
    {
        CComboBoxHistory combo;
        for (const QString& text : c.before)
            combo.addItem(text);
        // Set after the items are added, because the first item put into an empty editable combo
        // box also fills its edit.
        combo.setEditText(u"typed"_s);
        combo.AddToHistory(c.added);
        std::vector<QString> items;
        for (int i = 0; i < combo.count(); ++i)
            items.push_back(combo.itemText(i));
        EXPECT_EQ(items, c.after) << c.added.toStdString();
        EXPECT_EQ(combo.currentText(), u"typed"_s);
    }
}

TEST_F(HistoryCombo, NotifiesEditsChoicesAndEnterAndKeepsTheSelection)
{
    CReceiver receiver;
    CComboBoxHistory combo(nullptr, 5, true);
    combo.SetNotify(&receiver, kComboNotice);
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    combo.addItem(u"Brest"_s);
    // Adding "Brest" to the empty box put it into the edit, so it is cleared before typing.
    // Neither step is a user's edit, so neither notifies.
    combo.setEditText({});
    // Typed straight into the edit, so the Return below reaches HandleKey through the event
    // filter.
    QTest::keyClicks(combo.lineEdit(), u"Do"_s);
    QTest::keyClick(combo.lineEdit(), Qt::Key_Return);
    combo.lineEdit()->setSelection(0, 1);
    // The new text goes to the list alone: the edit still holds "Do" with its "D" selected.
    combo.SetTextKeepSelection(u"Dover"_s);
    EXPECT_EQ(combo.lineEdit()->selectedText(), u"D"_s);
    EXPECT_EQ(combo.currentText(), u"Do"_s);
    EXPECT_EQ(combo.itemText(0), u"Dover"_s);
    // Delivers the posted notices; without it the list compared below could be incomplete.
    QApplication::processEvents();
    std::vector<winx::WPARAM> got;
    for (const SMessage& m : receiver.messages)
        got.push_back(m.wParam);
    // One 0 for each of the two typed letters, then 1 for Return. The selection and the history
    // text add nothing.
    EXPECT_EQ(got, (std::vector<winx::WPARAM>{0, 0, 1}));

    // Insert pastes with or without Shift; Ctrl+Insert copies.
    QApplication::clipboard()->setText(u"Cherbourg"_s);
    combo.setEditText({});
    QTest::keyClick(combo.lineEdit(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(combo.currentText(), u"Cherbourg"_s);
    // Selects the first four letters, so a copy must leave "Cher" and not the whole text on the
    // clipboard.
    combo.lineEdit()->setSelection(0, 4);
    QTest::keyClick(combo.lineEdit(), Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), u"Cher"_s);
}

// The keyboard's keys go to the focus widget, which is the combo box itself (its edit's focus proxy),
// not to the edit.
TEST_F(HistoryCombo, EnterAndInsertWorkFromTheKeyboard)
{
    CReceiver receiver;
    CComboBoxHistory combo(nullptr, 5, true);
    combo.SetNotify(&receiver, kComboNotice);
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    combo.activateWindow();
    combo.setFocus();
    // Asks for the real focus widget instead of naming one, so the keys take the route a
    // keyboard's would, through the combo box's keyPressEvent.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClicks(focus, u"Do"_s);
    QTest::keyClick(focus, Qt::Key_Return);
    QApplication::processEvents();
    std::vector<winx::WPARAM> got;
    for (const SMessage& m : receiver.messages)
        got.push_back(m.wParam);
    // The same notices as when typing into the edit directly, so a key is not handled twice on
    // this route.
    EXPECT_EQ(got, (std::vector<winx::WPARAM>{0, 0, 1}));
    EXPECT_EQ(combo.currentText(), u"Do"_s);

    QApplication::clipboard()->setText(u"ver"_s);
    // The cursor stands after the typed "Do", so pasting "ver" there completes "Dover".
    QTest::keyClick(focus, Qt::Key_Insert);
    EXPECT_EQ(combo.currentText(), u"Dover"_s);
}
} // namespace
