/*
 * Checks line joining against a small table, then the fitting of a static's height with a fixed
 * test font. Where no minimum applies, the expected heights are measured with the same font
 * metrics instead of being written as pixels, so they follow the font in use. The label and its
 * neighbour are rebuilt for each case, as a fit changes both geometries.
 */
#include "doc/widgets/PageText.h"

#include "testing/widgets/WidgetTest.h"

#include <QFontMetrics>
#include <QLabel>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{
class PageText : public zvtest::WidgetTest
{
};

TEST_F(PageText, AppendLineJoinsWithALineBreakOnlyBetweenLines)
{
    struct SCase
    {
        QString text, line, expected;
    };
    // An empty side adds no separator, while text that already ends in a line break still gets
    // another one.
    const SCase cases[] = {
        {u"a"_s, u""_s, u"a"_s},
        {u""_s, u"b"_s, u"b"_s},
        {u"a"_s, u"b"_s, u"a\r\nb"_s},
        {u""_s, u""_s, u""_s},
        {u"a\r\n"_s, u"b"_s, u"a\r\n\r\nb"_s},
    };
    for (const SCase& c : cases)
    {
        QString text = c.text;
        hv::AppendLine(text, c.line);
        EXPECT_EQ(text, c.expected) << c.text.toStdString() << "|" << c.line.toStdString();
    }
}

TEST_F(PageText, FitStaticTextHeightGrowsUpwardsAndTheNeighbourGivesWay)
{
    QWidget dialog;
    QFont font(QString::fromLatin1(zvtest::kTestFontFamily));
    font.setPixelSize(zvtest::kTestFontPixels);
    dialog.setFont(font);
    const int line =
        QFontMetrics(font).boundingRect(QRect(0, 0, 200, 1000), Qt::TextWordWrap, u"x"_s).height();
    const QString longText = u"word "_s.repeated(60);
    const int wrapped =
        QFontMetrics(font).boundingRect(QRect(0, 0, 200, 100000), Qt::TextWordWrap, longText).height();
    // Guards the wrapped case: the sixty words must really take several lines at the label's
    // width, or it would prove nothing.
    ASSERT_GT(wrapped, 3 * line);

    struct SCase
    {
        const char* name;
        QString text;
        int minimum;
        int expectedHeight;
    };
    const SCase cases[] = {
        {"shorter than the minimum", u"x"_s, 50, 50},
        {"no minimum", u"x"_s, 0, line},
        {"wrapped", longText, 20, wrapped},
        {"line breaks", u"a\r\nb\r\nc"_s, 0, 3 * line},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        QLabel label(&dialog);
        label.setGeometry(10, 400, 200, 30);
        QWidget neighbour(&dialog);
        neighbour.setGeometry(10, 10, 200, 385);
        const int d = hv::FitStaticTextHeight(c.text, &label, &neighbour, c.minimum);
        // The label starts 30 high, so the first case, 50 high, gives 20 and leaves the neighbour
        // 365.
        EXPECT_EQ(d, c.expectedHeight - 30);
        EXPECT_EQ(label.height(), c.expectedHeight);
        // QRect::bottom() is top + height - 1, here 400 + 30 - 1.
        EXPECT_EQ(label.geometry().bottom(), 429); // the bottom edge stays
        EXPECT_EQ(neighbour.geometry().topLeft(), QPoint(10, 10));
        EXPECT_EQ(neighbour.height(), 385 - d);
        EXPECT_EQ(label.text(), c.text);
    }

    // At exactly the minimum nothing moves, but the text is still set; a missing neighbour is
    // accepted, and a missing label answers 0.
    QLabel alone(&dialog);
    alone.setGeometry(0, 0, 200, 50);
    EXPECT_EQ(hv::FitStaticTextHeight(u"x"_s, &alone, nullptr, 50), 0);
    EXPECT_EQ(alone.geometry(), QRect(0, 0, 200, 50));
    EXPECT_EQ(alone.text(), u"x"_s);
    EXPECT_EQ(hv::FitStaticTextHeight(u"x"_s, nullptr, &alone, 0), 0);
}
} // namespace
