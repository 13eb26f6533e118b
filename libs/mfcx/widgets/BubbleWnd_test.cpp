/*
 * Checks the bubble's size, place, visibility and drawing, then the tooltip logic that drives such
 * a bubble from mouse events. The cases share a fixture with a shown and active owner window,
 * because a bubble refuses to appear over an inactive one; ToolTip is a second name for that
 * fixture. Hovers are mostly raised by a direct call to WindowProc, which replaces waiting for the
 * hover time, while moves go through the real cursor and event delivery. PointTips puts the point
 * or a running count into its texts, so an expected text proves which query answered.
 */
#include "mfcx/widgets/BubbleWnd.h"
#include "mfcx/widgets/LogFont.h"
#include "mfcx/widgets/ToolTipWnd.h"

#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/WidgetTest.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>

using namespace mfcx;
using namespace Qt::StringLiterals;

namespace
{
class Bubble : public zvtest::WidgetTest
{
protected:
    void SetUp() override
    {
        m_owner.setWindowTitle(u"owner"_s);
        m_owner.setGeometry(100, 100, 300, 200);
        m_owner.show();
        m_owner.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_owner));
    }
    // Measures with the same standard font 3 that a bubble of point size 0 uses, so the result
    // fits only such bubbles.
    static int TextWidth(const CBubbleWnd& bubble, const QString& text)
    {
        CLogFont description;
        GetStandardLogFont(description, 3);
        return QFontMetrics(MakeQFont(description.m_logFont), &bubble).horizontalAdvance(text);
    }
    // ShowAt takes the screen under the cursor, so this area is the right one only while the
    // cursor is on the primary screen or on none.
    QRect Work() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

    QWidget m_owner;
};

std::shared_ptr<const QImage> Picture(QSize size, QColor colour)
{
    auto image = std::make_shared<QImage>(size, QImage::Format_RGB32);
    image->fill(colour);
    QPainter painter(image.get());
    painter.setPen(Qt::black);
    painter.drawRect(QRect(QPoint(0, 0), size - QSize(1, 1)));
    return image;
}
} // namespace

TEST_F(Bubble, SizesToItsLinesAndPictures)
{
    CBubbleWnd bubble(0, 0, true);
    ASSERT_TRUE(bubble.Create(&m_owner));
    EXPECT_FALSE(bubble.IsThemed());
    const int line = bubble.GetLineHeight();
    ASSERT_GT(line, 0);
    CBubbleWnd::ImageTable images{{u"ship"_s, Picture({40, 30}, Qt::yellow)},
                                  {u"dot"_s, Picture({6, 4}, Qt::red)}};
    const QString marker = QString::fromUtf16(CBubbleWnd::kInlineMarker);
    const int high = TextWidth(bubble, u"High water"_s);
    // Each width adds two margins of 3 and each height two of 1, which assumes system borders of
    // one pixel. A picture counts with 5 extra each way, so the 40 by 30 ship takes 45 by 35. An
    // inline line adds another 5 to its width.
    const struct
    {
        QString text;
        int width, height;
    } cases[] = {
        {u"High water"_s, high + 6, line + 2},
        {u"High water\n"_s, high + 6, 2 * line + 2},
        {u"ship\nHigh water"_s, std::max(high, 45) + 6, 35 + line + 2},
        // A picture no taller than a line leaves the line a text line.
        {marker + u"High water{dot"_s, high + 11 + 5 + 6, line + 2},
        {marker + u"ship"_s, 45 + 5 + 6, 35 + 2},
    };
    for (const auto& c : cases)
    {
        // Show is used rather than SetText, as only Show installs the pictures by which the names
        // are found.
        bubble.Show(QPoint(150, 150), c.text, images);
        EXPECT_EQ(bubble.size(), QSize(c.width, c.height)) << c.text.toStdString();
    }

    CBubbleWnd themed(0, 0, false);
    ASSERT_TRUE(themed.Create(&m_owner));
    ASSERT_TRUE(themed.IsThemed());
    // Setting a text is enough to size the bubble; it need not be shown. The theme adds a frame of
    // 2 on every side, hence the further 4 in both directions.
    themed.SetText(u"High water"_s);
    EXPECT_EQ(themed.size(), QSize(high + 6 + 4, line + 2 + 4));
    EXPECT_FALSE(themed.mask().isEmpty());
    EXPECT_FALSE(themed.mask().contains(QPoint(0, 0))) << "rounded corner";
}

TEST_F(Bubble, InlineLinesAreCutAtEachSeparatorCharacter)
{
    EXPECT_EQ(CBubbleWnd::SplitInline(u"a@b~c{d]e"_s), QStringList({u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}));
    // Five separators with nothing between them give six empty parts.
    EXPECT_EQ(CBubbleWnd::SplitInline(u"{~@~]"_s).size(), 6);
    EXPECT_EQ(CBubbleWnd::SplitInline(u" x "_s), QStringList({u" x "_s}));
}

TEST_F(Bubble, StaysInTheWorkAreaWithoutTakingFocusOrClicks)
{
    CBubbleWnd bubble(0, 1, true);
    ASSERT_TRUE(bubble.Create(&m_owner));
    const QRect work = Work();
    const struct
    {
        QPoint asked;
        // QRect::right() is the last pixel inside, so 1 is added to get the edge that ShowAt
        // computes as x plus width. The left and top limits are applied last and win.
        QPoint expected(const QSize& s, const QRect& w) const
        {
            return {std::max(std::min(asked.x(), w.right() + 1 - s.width()), w.left()),
                    std::max(std::min(asked.y(), w.bottom() + 1 - s.height()), w.top())};
        }
    } cases[] = {
        {QPoint(50, 60)}, {work.bottomRight()}, {QPoint(-500, -500)}, {QPoint(work.right() - 3, 10)}};
    for (const auto& c : cases)
    {
        bubble.Show(c.asked, u"Low water 11:09\nStream 2.1 kn"_s, {});
        EXPECT_TRUE(bubble.isVisible());
        EXPECT_EQ(bubble.pos(), c.expected(bubble.size(), work)) << c.asked.x() << "," << c.asked.y();
        EXPECT_TRUE(work.contains(bubble.geometry()));
    }
    EXPECT_EQ(QApplication::activeWindow(), &m_owner);
    EXPECT_TRUE(bubble.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(bubble.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(bubble.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(bubble.focusPolicy(), Qt::NoFocus);
}

TEST_F(Bubble, OnlyAppearsOverTheActiveWindow)
{
    QWidget other;
    other.setGeometry(500, 100, 100, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    CBubbleWnd bubble(0, 0, true);
    ASSERT_TRUE(bubble.Create(&m_owner));
    // The owner is shown but is not the active window, so Show stores the text and leaves the
    // bubble hidden.
    bubble.Show(QPoint(10, 10), u"first"_s, {});
    EXPECT_FALSE(bubble.isVisible());
    EXPECT_EQ(bubble.GetText(), u"first"_s);

    m_owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_owner));
    bubble.Show(QPoint(10, 10), u"second"_s, {});
    EXPECT_TRUE(bubble.isVisible());
    // The application losing the foreground takes the bubble away.
    QMetaObject::invokeMethod(qApp, "applicationStateChanged", Qt::DirectConnection,
                              Q_ARG(Qt::ApplicationState, Qt::ApplicationInactive));
    // The signal was raised by name without a real change of state. It runs directly in this
    // thread, so the handler has finished before this check.
    EXPECT_FALSE(bubble.isVisible());
}

TEST_F(Bubble, APictureLineDrawsAsItsGoldenInBothStyles)
{
    CBubbleWnd::ImageTable images{{u"vessel"_s, Picture({48, 20}, QColor(90, 160, 220))}};
    // The same three lines are drawn in both styles, the middle one as a picture because it equals
    // a name in the table. Each style has its own reference image.
    for (const bool noTheme : {false, true})
    {
        CBubbleWnd bubble(0, 0, noTheme);
        ASSERT_TRUE(bubble.Create(&m_owner));
        bubble.Show(QPoint(20, 20), u"Clearance 4.2 m\nvessel\nat 14:00"_s, images);
        EXPECT_TRUE(zvtest::MatchesGolden(bubble.grab().toImage(),
                                          noTheme ? u"libs/mfcx/widgets/golden/BubbleClassic.png"_s
                                                  : u"libs/mfcx/widgets/golden/BubbleThemed.png"_s,
                                          {24, 0.01}));
    }
}

namespace
{
// Contents that name the point, so a test sees which query answered.
class PointTips : public CToolTipWnd_Impl
{
public:
    PointTips(int tolerance, bool live) : CToolTipWnd_Impl(1, tolerance, live, false) {}
    int m_moves = 0;
    int m_hovers = 0;
    int m_hides = 0;
    QString m_hoverText = u"hover"_s;

protected:
    SToolTipContent GetMoveToolTip(int x, int y) override
    {
        ++m_moves;
        return u"move %1,%2"_s.arg(x).arg(y);
    }
    // The count goes up even when the text is empty, so a test can tell a query that gave nothing
    // from no query at all. Otherwise it is appended, which makes a second answer differ from the
    // first: hover1, then hover2.
    SToolTipContent GetHoverToolTip(int, int) override
    {
        ++m_hovers;
        return m_hoverText.isEmpty() ? QString() : m_hoverText + QString::number(m_hovers);
    }
    void OnHideToolTip() override { ++m_hides; }
};

using ToolTip = Bubble;

// The real cursor is moved too, because ShowAt picks its screen from it; mouseMove then delivers
// the event to the target.
void HoverAt(QWidget& target, QPoint point)
{
    QCursor::setPos(target.mapToGlobal(point));
    QTest::mouseMove(&target, point);
}
} // namespace

TEST_F(ToolTip, MovesShowMoveContentAndAHoverStaysWithinTheTolerance)
{
    PointTips tips(2, false);
    ASSERT_TRUE(tips.Attach(&m_owner));
    HoverAt(m_owner, QPoint(50, 40));
    EXPECT_TRUE(tips.IsTracking());
    EXPECT_TRUE(tips.GetBubble().isVisible());
    EXPECT_EQ(tips.GetBubble().GetText(), u"move 50,40"_s);
    // The bubble stands 16 pixels right of and below the mouse: 50 + 16 = 66 and 40 + 16 = 56.
    EXPECT_EQ(tips.GetBubble().pos(), m_owner.mapToGlobal(QPoint(66, 56)));

    // A repeated move at the same point asks for nothing.
    const int moves = tips.m_moves;
    QMouseEvent again(QEvent::MouseMove, QPointF(50, 40), m_owner.mapToGlobal(QPointF(50, 40)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&m_owner, &again);
    EXPECT_EQ(tips.m_moves, moves);

    // The mouse rests: the hover content comes after the hover time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tips.IsShown(); }, 3000));
    EXPECT_EQ(tips.GetBubble().GetText(), u"hover1"_s);

    // The tolerance of 2 counts on each axis by itself and includes its limit. From 50,40 a move
    // to 48,42 differs by 2 both ways and stays, while 53,40 differs by 3 and goes.
    const struct
    {
        QPoint to;
        bool stays;
    } cases[] = {{{52, 40}, true}, {{50, 38}, true}, {{48, 42}, true}, {{53, 40}, false}};
    for (const auto& c : cases)
    {
        // Each case goes back to 50,40 and raises the hover anew, so that the distance is measured
        // from the same point.
        HoverAt(m_owner, QPoint(50, 40));
        tips.WindowProc(CToolTipWnd_Impl::WM_MOUSEHOVER, 0, 0);
        ASSERT_TRUE(tips.IsShown());
        HoverAt(m_owner, c.to);
        // IsShown speaks of hover content only: at 53,40 it is false although the bubble already
        // holds the move text.
        EXPECT_EQ(tips.IsShown(), c.stays) << c.to.x() << "," << c.to.y();
        // Moved away: the move content follows the mouse again.
        if (!c.stays)
        {
            EXPECT_EQ(tips.GetBubble().GetText(), u"move 53,40"_s);
        }
    }
    // Three pixels down hides as well.
    tips.WindowProc(CToolTipWnd_Impl::WM_MOUSEHOVER, 0, 0);
    HoverAt(m_owner, QPoint(53, 43));
    EXPECT_FALSE(tips.IsShown());
}

TEST_F(ToolTip, EmptyContentLeavingWheelAndContextMenuHide)
{
    PointTips tips(2, false);
    ASSERT_TRUE(tips.Attach(&m_owner));
    HoverAt(m_owner, QPoint(30, 30));
    tips.m_hoverText.clear();
    // The move before has already put up a bubble, so the empty hover content has to take it down.
    tips.WindowProc(CToolTipWnd_Impl::WM_MOUSEHOVER, 0, 0);
    EXPECT_FALSE(tips.GetBubble().isVisible()) << "empty hover content";

    // A wheel over the target shows the hover content at once; over another window nothing.
    tips.m_hoverText = u"wheel"_s;
    QWidget other;
    other.setGeometry(600, 400, 50, 50);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    m_owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_owner));
    const int hovers = tips.m_hovers;
    // The wheel message carries screen coordinates, x in the low 16 bits and y above them. The
    // point 620,420 lies within the other window, which was placed at 600,400 with a size of 50 by
    // 50.
    tips.WindowProc(CToolTipWnd_Impl::WM_MOUSEWHEEL, 0, (620 & 0xFFFF) | (420 << 16));
    EXPECT_EQ(tips.m_hovers, hovers);
    QWheelEvent wheel(QPointF(30, 30), m_owner.mapToGlobal(QPointF(30, 30)), {}, QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&m_owner, &wheel);
    EXPECT_TRUE(tips.GetBubble().isVisible());
    EXPECT_TRUE(tips.GetBubble().GetText().startsWith(u"wheel"_s));

    const int hides = tips.m_hides;
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(30, 30), m_owner.mapToGlobal(QPoint(30, 30)));
    QApplication::sendEvent(&m_owner, &menu);
    EXPECT_FALSE(tips.GetBubble().isVisible());
    EXPECT_EQ(tips.m_hides, hides + 1);

    tips.WindowProc(CToolTipWnd_Impl::WM_MOUSEHOVER, 0, 0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&m_owner, &leave);
    EXPECT_FALSE(tips.GetBubble().isVisible());
    EXPECT_FALSE(tips.IsShown());
    EXPECT_FALSE(tips.IsTracking());

    // Outside the client area nothing shows.
    tips.WindowProc(CToolTipWnd_Impl::WM_MOUSEMOVE, 0, (400 & 0xFFFF) | (10 << 16));
    // Mouse moves carry client coordinates, so x 400 is past the owner's width of 300.
    EXPECT_FALSE(tips.GetBubble().isVisible());
}

// Resizing the target changes what lies under the mouse: a shown tooltip goes, hover or move content, and
// the next rest of the mouse asks for fresh content.
TEST_F(ToolTip, AResizedTargetDropsItsTooltip)
{
    PointTips tips(2, false);
    ASSERT_TRUE(tips.Attach(&m_owner));
    const QSize size = m_owner.size();
    HoverAt(m_owner, QPoint(30, 30));
    tips.WindowProc(CToolTipWnd_Impl::WM_MOUSEHOVER, 0, 0);
    ASSERT_EQ(tips.GetBubble().GetText(), u"hover1"_s);
    const int hides = tips.m_hides;
    m_owner.resize(size + QSize(40, 20));
    EXPECT_FALSE(tips.GetBubble().isVisible());
    EXPECT_FALSE(tips.IsShown());
    EXPECT_EQ(tips.m_hides, hides + 1);
    HoverAt(m_owner, QPoint(31, 30));
    EXPECT_TRUE(tips.IsTracking());
    EXPECT_EQ(tips.GetBubble().GetText(), u"move 31,30"_s);
    m_owner.resize(size);
    EXPECT_FALSE(tips.GetBubble().isVisible()) << "move content";
    HoverAt(m_owner, QPoint(32, 30));
    tips.WindowProc(CToolTipWnd_Impl::WM_MOUSEHOVER, 0, 0);
    EXPECT_EQ(tips.GetBubble().GetText(), u"hover2"_s);
    EXPECT_TRUE(tips.GetBubble().isVisible());
}

TEST_F(ToolTip, ALiveTooltipRefreshesAndHidesWithTheCursor)
{
    PointTips tips(2, true);
    ASSERT_TRUE(tips.Attach(&m_owner));
    HoverAt(m_owner, QPoint(30, 30));
    tips.WindowProc(CToolTipWnd_Impl::WM_MOUSEHOVER, 0, 0);
    EXPECT_TRUE(tips.IsRefreshing());
    EXPECT_EQ(tips.GetBubble().GetText(), u"hover1"_s);
    // The direct call asks for the hover content again without waiting, so the count goes from 1
    // to 2.
    tips.OnTik({});
    EXPECT_EQ(tips.GetBubble().GetText(), u"hover2"_s);

    m_owner.setCursor(Qt::BlankCursor);
    tips.OnTik({});
    EXPECT_FALSE(tips.GetBubble().isVisible());
    m_owner.unsetCursor();

    HoverAt(m_owner, QPoint(60, 60));
    // 30 pixels away is far beyond the tolerance of 2, so the hover ends and the refreshing with
    // it.
    EXPECT_FALSE(tips.IsRefreshing());
}

TEST_F(ToolTip, TheTargetGoingFirstLeavesNothingBehind)
{
    auto target = std::make_unique<QWidget>();
    target->resize(100, 100);
    PointTips tips(2, true);
    ASSERT_TRUE(tips.Attach(target.get()));
    tips.WindowProc(CToolTipWnd_Impl::WM_MOUSEHOVER, 0, 0);
    // The tooltip object outlives its target here, and with live content the refreshing has to end
    // along with the widget.
    target.reset();
    EXPECT_FALSE(tips.IsRefreshing());
    EXPECT_FALSE(tips.GetBubble().isVisible());
}

namespace
{
// Gives the hovered pixel as text, or nothing left of x 20.
struct SPixelTexts
{
    QString GetTooltipText(const QPoint& pixel) const
    {
        return pixel.x() < 20 ? QString() : u"at %1,%2"_s.arg(pixel.x()).arg(pixel.y());
    }
};
} // namespace

TEST_F(ToolTip, TheTemplateShowsTheProvidersTextOnHoverOnly)
{
    SPixelTexts provider;
    mfcx::CToolTipWnd<QWidget, SPixelTexts> tips(1, 2, false, false);
    ASSERT_TRUE(tips.Create(&m_owner, &provider));
    HoverAt(m_owner, QPoint(50, 40));
    // The template gives no content for plain moves, so unlike with PointTips nothing is visible
    // until the hover.
    EXPECT_FALSE(tips.GetBubble().isVisible());
    tips.WindowProc(CToolTipWnd_Impl::WM_MOUSEHOVER, 0, 0);
    EXPECT_TRUE(tips.GetBubble().isVisible());
    EXPECT_EQ(tips.GetBubble().GetText(), u"at 50,40"_s);
    // Moved beyond the tolerance: hidden, and a move shows nothing of its own.
    HoverAt(m_owner, QPoint(60, 40));
    EXPECT_FALSE(tips.GetBubble().isVisible());
    // An empty text shows no bubble.
    HoverAt(m_owner, QPoint(10, 40));
    tips.WindowProc(CToolTipWnd_Impl::WM_MOUSEHOVER, 0, 0);
    EXPECT_FALSE(tips.GetBubble().isVisible());
}
