/*
 * Checks that the shared font is rounded to whole pixels, outlives one symbol while another
 * remains, and goes with the last.
 */
#include "s57/draw/SharedTextFont.h"

#include "s57/draw/GuiTesting.h"

#include "s57/Symbol.h"

#include <QFontInfo>

#include <gtest/gtest.h>

#include <memory>

namespace
{
using s57::CSharedTextFont;

class SharedTextFont : public s57test::CGuiTest
{
protected:
    static s57::CSymbol Symbol()
    {
        return s57::CSymbol("SymbolVector", "TEST0001", {}, "", "", 2540, {}, {}, {}, {});
    }
};

TEST_F(SharedTextFont, FontIsArialsStandInAtTheAskedSizeAndGoesWithTheLastSymbol)
{
    {
        auto first = std::make_unique<s57::CSymbol>(Symbol());
        // The copy counts as a holder of its own, so the font survives the reset of the first
        // symbol below.
        const s57::CSymbol second = *first;
        const QFont font = CSharedTextFont::Get(20.4f);
        EXPECT_EQ(QFontInfo(font).family(), u"Liberation Sans");
        EXPECT_EQ(font.pixelSize(), 20);
        EXPECT_EQ(CSharedTextFont::Get(4.7625f).pixelSize(), 5);
        // 0.2 rounds to 0 and is raised to the minimum of one pixel.
        EXPECT_EQ(CSharedTextFont::Get(0.2f).pixelSize(), 1);
        first.reset();
        EXPECT_TRUE(CSharedTextFont::Exists());
    }
    EXPECT_FALSE(CSharedTextFont::Exists());
    // Asked again, it is made again.
    EXPECT_EQ(CSharedTextFont::Get(12).pixelSize(), 12);
    // No symbol is alive here: Get makes the font without one.
    EXPECT_TRUE(CSharedTextFont::Exists());
}
} // namespace
