/*
 * Tests the link part on images and in a small view that passes on its paint and mouse events. The
 * images give exact layout values and the golden comparisons, while the view shows the whole path
 * from drawing through hovering to a click and the changed colour. A link has to be drawn before
 * it can be clicked, so each click test draws first.
 */
#include "mfcx/widgets/TextLink.h"

#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/WidgetTest.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>

using namespace mfcx;
using namespace Qt::StringLiterals;

namespace
{
using TextLink = zvtest::WidgetTest;

// A view that draws one line with a link and forwards its mouse handling, as the chart's notes do.
class LinkView : public QWidget
{
public:
    explicit LinkView(CTextLink::ClickAction action) : m_link(std::move(action))
    {
        // Without tracking, Qt sends move events only while a button is pressed, and hovering
        // would go unnoticed.
        setMouseTracking(true);
        resize(240, 40);
    }
    CTextLink m_link;
    int m_paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++m_paints;
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        // Each paint also refreshes the rectangle that the mouse handlers test against.
        m_link.Draw(painter, 10, 10, u"See "_s, u"the help"_s, u" topic."_s);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // Has to come first, since the cursor request below relies on the hover state it sets.
        m_link.OnMouseMove(event->position().toPoint());
        if (!m_link.OnSetCursor(this))
            unsetCursor();
    }
    void mousePressEvent(QMouseEvent* event) override { m_link.OnClick(event->position().toPoint(), this); }
};

// Draws the same line on a 200 pixel wide image, anchored 2 pixels from the left edge, 2 from the
// right or in the middle, so the text has room in each alignment.
QImage DrawAligned(unsigned alignment)
{
    QImage image(200, 24, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(QApplication::font());
    CTextLink link([](const QString&) { return true; });
    link.Draw(painter,
              alignment == TA_LEFT    ? 2
              : alignment == TA_RIGHT ? 198
                                      : 100,
              4, u"a "_s, u"link"_s, u" here"_s, alignment);
    // The painter must let go of the image before it is returned.
    painter.end();
    return image;
}
} // namespace

TEST_F(TextLink, AlignmentMovesTheStartAndTheLinkRectangleFollowsThePrefix)
{
    QImage image(300, 40, QImage::Format_RGB32);
    QPainter painter(&image);
    const QFontMetrics metrics(painter.font());
    const QString prefix = u"ab "_s, linkText = u"link"_s, suffix = u" cd"_s;
    QFont underlined = painter.font();
    underlined.setUnderline(true);
    const int p = metrics.horizontalAdvance(prefix);
    // Measured with the underlined font, as Draw measures the link, while prefix and suffix use
    // the plain one.
    const int l = QFontMetrics(underlined).horizontalAdvance(linkText);
    const int s = metrics.horizontalAdvance(suffix);
    // With p = 20, l = 30 and s = 15 the starts are 100, 68 and 35, and the link begins 20 further
    // right. The last case, alignment 1, is no known value and counts as left.
    const struct
    {
        unsigned alignment;
        int start;
    } cases[] = {{TA_LEFT, 100}, {TA_CENTER, 100 - (p + l + s) / 2}, {TA_RIGHT, 100 - (p + l + s)}, {1, 100}};
    for (const auto& c : cases)
    {
        CTextLink link([](const QString&) { return true; });
        link.Draw(painter, 100, 5, prefix, linkText, suffix, c.alignment);
        EXPECT_EQ(link.GetLinkRect(), QRect(c.start + p, 5, l, QFontMetrics(underlined).height()))
            << "alignment " << c.alignment;
    }
}

TEST_F(TextLink, AnEmptyLinkTakesNoClicks)
{
    QImage image(100, 20, QImage::Format_RGB32);
    QPainter painter(&image);
    int calls = 0;
    CTextLink link([&](const QString&) { return ++calls, true; });
    // Leaves a filled rectangle behind, so the next Draw with an empty link has something to
    // clear.
    link.Draw(painter, 0, 0, u"x"_s, u"y"_s, u"z"_s);
    link.Draw(painter, 0, 0, u"x"_s, QString(), u"z"_s);
    EXPECT_TRUE(link.GetLinkRect().isEmpty());
    EXPECT_FALSE(link.OnClick(QPoint(0, 0), nullptr));
    EXPECT_EQ(calls, 0);
}

TEST_F(TextLink, HoverGivesTheHandAndASuccessfulClickTurnsTheLinkPurple)
{
    // Captured by reference, so changing it later changes what the view's action returns.
    bool succeed = false;
    QStringList clicked;
    LinkView view([&](const QString& text) { return clicked << text, succeed; });
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.grab(); // lays the link out
    const QRect rect = view.m_link.GetLinkRect();
    ASSERT_FALSE(rect.isEmpty());

    QTest::mouseMove(&view, rect.center());
    EXPECT_TRUE(view.m_link.IsHovered());
    EXPECT_EQ(view.cursor().shape(), Qt::PointingHandCursor);
    // 30 pixels past the right edge lies outside the link, so the hover ends and the view drops
    // its hand cursor.
    QTest::mouseMove(&view, QPoint(rect.right() + 30, rect.center().y()));
    EXPECT_FALSE(view.m_link.IsHovered());
    EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);

    // An action that fails leaves the link blue; the click still counts as on the link.
    EXPECT_TRUE(view.m_link.OnClick(rect.center(), &view));
    EXPECT_FALSE(view.m_link.IsVisited());

    succeed = true;
    QTest::mouseClick(&view, Qt::LeftButton, {}, rect.center());
    // Two entries: the refused direct call and this successful click, both with the link text
    // alone, without prefix or suffix.
    EXPECT_EQ(clicked, QStringList({u"the help"_s, u"the help"_s}));
    EXPECT_TRUE(view.m_link.IsVisited());

    // Grabbing renders the view anew, now with the visited flag set.
    const QImage after = view.grab().toImage();
    bool purple = false;
    // Only the link's rectangle is searched, and the loops stop at the first exact match.
    for (int y = rect.top(); y <= rect.bottom() && !purple; ++y)
        for (int x = rect.left(); x <= rect.right() && !purple; ++x)
            purple = after.pixelColor(x, y) == QColor(0x80, 0x00, 0x80);
    EXPECT_TRUE(purple);

    // Outside the link nothing is called.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(clicked.size(), 2);
}

TEST_F(TextLink, AnEmptyActionIsTheCallersError)
{
    QImage image(100, 20, QImage::Format_RGB32);
    QPainter painter(&image);
    CTextLink link{CTextLink::ClickAction()};
    link.Draw(painter, 0, 0, QString(), u"y"_s, QString());
    // The point has to be on the link: the position is checked before the action, so a miss would
    // return false instead of throwing.
    EXPECT_THROW(link.OnClick(link.GetLinkRect().center(), nullptr), std::bad_function_call);
}

// Compares whole images, so shifts of prefix or suffix show up too, which the rectangle test does
// not measure.
TEST_F(TextLink, EachAlignmentDrawsAsItsGolden)
{
    EXPECT_TRUE(zvtest::MatchesGolden(DrawAligned(TA_LEFT), u"libs/mfcx/widgets/golden/TextLinkLeft.png"_s));
    EXPECT_TRUE(
        zvtest::MatchesGolden(DrawAligned(TA_CENTER), u"libs/mfcx/widgets/golden/TextLinkCenter.png"_s));
    EXPECT_TRUE(
        zvtest::MatchesGolden(DrawAligned(TA_RIGHT), u"libs/mfcx/widgets/golden/TextLinkRight.png"_s));
}
