/*
 * Checks the policy-driven font selector in two steps: first the fonts that its static factory
 * makes for three policies, then the scoped selection of such a font into a painter. The second
 * test nests two selections on one painter, so it also covers giving fonts back in reverse order.
 */
#include "mfcx/widgets/SelectedFont.h"

#include "testing/widgets/WidgetTest.h"

#include <QImage>

#include <gtest/gtest.h>

namespace
{
class SelectedFont : public zvtest::WidgetTest
{
};

TEST_F(SelectedFont, PoliciesUnderlineOrEmbolden)
{
    const QFont standard = mfcx::CSelectedFont<mfcx::Policy_Font_Std>::MakeFont(10);
    const QFont underline = mfcx::CSelectedFont<mfcx::Policy_Font_Underline>::MakeFont(10);
    const QFont bold = mfcx::CSelectedFont<mfcx::Policy_Font_Bold>::MakeFont(10);
    for (const QFont* font : {&standard, &underline, &bold})
    {
        EXPECT_EQ(font->pointSizeF(), 10);
        EXPECT_EQ(font->styleHint(), QFont::SansSerif);
    }
    EXPECT_FALSE(standard.underline());
    EXPECT_EQ(standard.weight(), QFont::Normal);
    EXPECT_TRUE(underline.underline());
    EXPECT_EQ(underline.weight(), QFont::Normal);
    EXPECT_FALSE(bold.underline());
    EXPECT_EQ(bold.weight(), QFont::Bold);
}

TEST_F(SelectedFont, ThePreviousFontComesBackAtTheEndOfTheScope)
{
    // QPainter keeps a font only while it is active on a paint device, hence the small image;
    // nothing is drawn on it.
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter dc(&image);
    QFont before = dc.font();
    // Size 23 and italics are set by neither selection below, so equality at the end shows that
    // this very font came back.
    before.setPointSizeF(23);
    before.setItalic(true);
    dc.setFont(before);
    {
        const mfcx::CSelectedFont<mfcx::Policy_Font_Bold> bold(dc, 10);
        EXPECT_EQ(dc.font().weight(), QFont::Bold);
        EXPECT_EQ(dc.font().pointSizeF(), 10);
        {
            const mfcx::CSelectedFont<mfcx::Policy_Font_Underline> link(dc, 12);
            EXPECT_TRUE(dc.font().underline());
            EXPECT_EQ(link.GetFont(), dc.font());
        }
        // The inner selection has ended, so the outer bold 10-point font must be back, not the one
        // set before both.
        EXPECT_EQ(dc.font(), bold.GetFont());
    }
    EXPECT_EQ(dc.font(), before);
}
} // namespace
