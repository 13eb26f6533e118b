/*
 * Checks the choice list against a real edit control: keys, size, placement, committing and
 * closing. The fixture puts an edit with both elements into a dialog as large as the screen, and
 * the edit's event() records the choices it receives. Choices are posted, so the tests run
 * processEvents before they read the record. The last test needs two screens and runs only when an
 * environment variable asks for it.
 */
#include "mfcx/widgets/MultiWordEditPopup.h"

#include "mfcx/MultiWordEditTesting.h"
#include "mfcx/widgets/MultiWordEdit.h"
#include "pmx/LocaleProvider.h"
#include "testing/widgets/WidgetTest.h"
#include "winx/MessageEvent.h"

#include <QScreen>
#include <QScrollBar>
#include <QTest>

using namespace Qt::StringLiterals;

namespace mfcx
{
namespace
{
// Differs from the control's own 0x8001 and 0x8002, so the owner can tell choices from the
// messages of its spin and drop-down button.
constexpr UINT kChoice = 0x8008;

// A latitude control that records the choices posted to it.
class COwner : public CMultiWordEdit
{
public:
    using CMultiWordEdit::CMultiWordEdit;
    void BuildTokens() override { testing::AddLatitudeTokens(*this); }
    bool event(QEvent* event) override
    {
        // Only the choice message is taken out here; everything else goes on to the control, which
        // still has to see its own posted messages.
        if (event->type() == winx::CMessageEvent::EventType())
        {
            const auto* message = static_cast<winx::CMessageEvent*>(event);
            if (message->m_message == kChoice)
            {
                choices.push_back(int(message->m_wParam));
                return true;
            }
        }
        return CMultiWordEdit::event(event);
    }
    std::vector<int> choices;
};

class MultiWordEditPopup : public zvtest::WidgetTest
{
protected:
    // The dialog at the top left of the screen, the control at (x, y) in it.
    void Place(int x, int y)
    {
        dialog.setGeometry(screen().x(), screen().y(), screen().width(), screen().height());
        // Comes before Attach, which fails without a parent.
        owner.CreateEditWindow(&dialog, QRect(x, y, 120, 22), 1000);
        owner.RebuildTokens();
        owner.Attach(true, true);
        dialog.show();
        owner.setFocus(Qt::TabFocusReason);
        // A failing ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(popup.SetNotify(&owner, kChoice));
        // The keys are 10, 11 and 12, so they differ from the row numbers and a mix-up of the two
        // would show.
        popup.SetItems(QStringList{u"N"_s, u"S"_s, u"E"_s}, 10);
        QCoreApplication::processEvents();
    }
    static QRect screen() { return QGuiApplication::primaryScreen()->geometry(); }
    QRect Outer() const
    {
        QRect r;
        owner.GetOuterWindowRect(r);
        return r;
    }

    pmx::CScopedLocaleProvider locale{pmx::CFixedLocaleProvider::EnglishUS()};
    // Members are destroyed in reverse order, so the list and the edit leave the dialog before it
    // goes. Declared the other way round, the dialog would delete children that are members of the
    // fixture.
    QWidget dialog;
    COwner owner;
    CMultiWordEditPopup popup;
};

TEST_F(MultiWordEditPopup, KeysNameTheirEntries)
{
    CMultiWordEditPopup list;
    EXPECT_FALSE(list.SetNotify(nullptr, kChoice));
    list.SetItems(QStringList{u"Jan"_s, u"Feb"_s}, 1);
    EXPECT_EQ(list.GetKeyText(2), u"Feb"_s);
    // This overload takes the keys as given, duplicates included. The keys of the first filling go
    // with its entries, so 2 no longer finds anything.
    list.SetItems({{u"AM"_s, 0}, {u"PM"_s, 1}, {u"again"_s, 1}});
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.GetKeyText(1), u"PM"_s); // the first entry with the key
    EXPECT_EQ(list.GetKeyText(2), QString());
    list.SelectKey(1);
    EXPECT_EQ(list.currentRow(), 1);
    list.SelectKey(7);
    EXPECT_EQ(list.currentRow(), 1); // an unknown key selects nothing new
}

TEST_F(MultiWordEditPopup, TheSizeFollowsTheEntriesUpToTwelveRows)
{
    CMultiWordEditPopup list;
    list.FitToItems();
    // The empty size is exact, without the frame that the sizes below include.
    EXPECT_EQ(list.size(), QSize(100, 50));
    list.SetItems(QStringList{u"a"_s, u"b"_s, u"c"_s}, 0);
    list.FitToItems();
    const int frame = 2 * list.frameWidth();
    const int row = list.sizeHintForRow(0);
    // One-letter texts are narrower than the minimum of 40, so the width is 40 + 10 and the height
    // three rows + 5, each plus the frame.
    EXPECT_EQ(list.size(), QSize(40 + 10 + frame, 3 * row + 5 + frame));

    QStringList many;
    for (int i = 0; i < 20; ++i)
        many.append(QString::number(i));
    list.SetItems(many, 0);
    list.FitToItems();
    const int bar = list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
    // Of 20 entries 12 rows count for the height, and the width grows by the scroll bar.
    EXPECT_EQ(list.size(), QSize(40 + 10 + bar + frame, 12 * row + 5 + frame));
}

TEST_F(MultiWordEditPopup, OpensBelowOrAboveNearTheBottomAndShiftsLeftAtTheRightEdge)
{
    struct SCase
    {
        int x, y;
        bool above, shifted;
    };
    const QRect m = screen();
    // A control 120 wide that starts 60 before the right edge sticks out by 60. One 22 high that
    // starts 30 above the bottom leaves 8 pixels below it, too few for two rows.
    for (const SCase c :
         {SCase{40, 40, false, false}, SCase{40, m.height() - 30, true, false},
          SCase{m.width() - 60, 40, false, true}, SCase{m.width() - 60, m.height() - 30, true, true}})
    {
        SCOPED_TRACE(c.x * 10000 + c.y);
        QWidget dialog;
        dialog.setGeometry(m);
        COwner owner;
        owner.CreateEditWindow(&dialog, QRect(c.x, c.y, 120, 22), 1000);
        owner.Attach(true, true);
        dialog.show();
        CMultiWordEditPopup list;
        ASSERT_TRUE(list.SetNotify(&owner, kChoice));
        list.SetItems(QStringList{u"N"_s, u"S"_s}, 0);
        // Show returns the visibility before the call: false at the first showing, true at the
        // hiding further down.
        EXPECT_FALSE(list.Show(1));
        ASSERT_TRUE(list.isVisible());
        QRect r;
        owner.GetOuterWindowRect(r);
        const QRect placed = list.frameGeometry();
        // QRect::bottom() is the last row inside the rectangle, hence the + 1 where two rectangles
        // touch without overlapping.
        if (c.above)
            EXPECT_EQ(placed.bottom() + 1, r.top());
        else
            EXPECT_EQ(placed.top(), r.bottom() + 1);
        if (c.shifted)
            EXPECT_EQ(placed.right(), m.right());
        else
            EXPECT_EQ(placed.right(), r.right()); // right-aligned with the control
        EXPECT_EQ(list.font(), QApplication::font("QMenu"));
        EXPECT_TRUE(list.Show(0));
        EXPECT_FALSE(list.isVisible());
    }
}

TEST_F(MultiWordEditPopup, EnterAndAClickPostTheKeyWhileEscapeAndTabOnlyClose)
{
    Place(40, 40);
    struct SCase
    {
        Qt::Key key; // Qt::Key_unknown: a click on the second entry
        std::vector<int> posted;
    };
    for (const SCase& c : {SCase{Qt::Key_Return, {11}}, SCase{Qt::Key_unknown, {11}},
                           SCase{Qt::Key_Escape, {}}, SCase{Qt::Key_Tab, {}}})
    {
        SCOPED_TRACE(int(c.key));
        owner.choices.clear();
        // Makes the second entry current before the list opens, so Enter alone commits 11 and the
        // closing keys have a choice they must not post.
        popup.SelectKey(11);
        popup.Show(1);
        if (c.key == Qt::Key_unknown)
            QTest::mouseClick(popup.viewport(), Qt::LeftButton, {},
                              popup.visualItemRect(popup.item(1)).center());
        else
            QTest::keyClick(&popup, c.key);
        QCoreApplication::processEvents();
        EXPECT_FALSE(popup.isVisible());
        EXPECT_EQ(owner.choices, c.posted);
    }
}

TEST_F(MultiWordEditPopup, DeactivationClosesItAndWithoutAMessageNothingIsPosted)
{
    Place(40, 40);
    popup.Show(1);
    QEvent deactivate(QEvent::WindowDeactivate);
    // Sent straight to the list, so the closing can be tested without a second window taking over
    // activation.
    QCoreApplication::sendEvent(&popup, &deactivate);
    EXPECT_FALSE(popup.isVisible());

    // With message 0 the commit still closes the list, but the record stays empty although an
    // entry is selected.
    popup.SetNotify(&owner, 0);
    popup.SelectKey(10);
    popup.Show(1);
    popup.CommitChoice();
    QCoreApplication::processEvents();
    EXPECT_FALSE(popup.isVisible());
    EXPECT_TRUE(owner.choices.empty());
}
// Runs as part of mfcx_widgets_two_screens: the list opens on the screen that holds most of its
// control, whichever screen holds most of the dialog, and does not leave it.
TEST(TwoScreensPopup, TheListKeepsToTheControlsScreen)
{
    if (qEnvironmentVariable("ZV_TWO_SCREENS") != QLatin1String("1"))
        GTEST_SKIP() << "runs as mfcx_widgets_two_screens";
    // The screens can be asked for only once the application object exists.
    zvtest::EnsureApplication();
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    const QRect left = screens[0]->geometry();
    const QRect right = screens[1]->geometry();
    ASSERT_EQ(right.left(), left.right() + 1);
    struct SCase
    {
        const char* why;
        int x, y;     // the control in a dialog ending at the left screen's right edge
        bool onRight; // the control lies mostly on the right screen
    };
    // The dialog reaches 120 pixels onto the right screen; the control of 120 + 32 pixels straddles.
    for (const SCase c : {SCase{"mostly left: shifted back onto the left screen", 200, 100, false},
                          SCase{"mostly right: right-aligned on the right screen", 280, 100, true},
                          SCase{"mostly right, near its bottom: above the control", 280, 700, true}})
    {
        SCOPED_TRACE(c.why);
        QWidget dialog;
        dialog.setWindowFlags(Qt::FramelessWindowHint);
        // 300 of the 420 columns lie on the left screen. A control rectangle of 120 from x 200 has
        // 100 of its pixels there, one from x 280 only 20.
        dialog.setGeometry(left.right() - 299, 0, 420, 760);
        COwner owner;
        owner.CreateEditWindow(&dialog, QRect(c.x, c.y, 120, 22), 1000);
        owner.Attach(true, true);
        dialog.show();
        // A child widget reports the screen of its window. In the two right-hand cases the list
        // must therefore go by the control's rectangle and not by screen().
        ASSERT_EQ(owner.screen(), screens[0]); // the dialog lies mostly on the left screen
        CMultiWordEditPopup list;
        ASSERT_TRUE(list.SetNotify(&owner, kChoice));
        list.SetItems(QStringList{u"N"_s, u"S"_s}, 0);
        list.Show(1);
        QRect r;
        owner.GetOuterWindowRect(r);
        const QRect placed = list.frameGeometry();
        const QRect screen = c.onRight ? right : left;
        EXPECT_TRUE(screen.contains(placed)) << placed.x() << "," << placed.y();
        if (c.onRight)
            EXPECT_EQ(placed.right(), r.right());
        else
            EXPECT_EQ(placed.right(), left.right());
        // The expected side follows from the list's real height, which depends on the menu font.
        if (r.bottom() + placed.height() > screen.bottom())
            EXPECT_EQ(placed.bottom() + 1, r.top());
        else
            EXPECT_EQ(placed.top(), r.bottom() + 1);
    }
}
} // namespace
} // namespace mfcx
