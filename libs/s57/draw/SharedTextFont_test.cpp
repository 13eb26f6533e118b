#include "s57/draw/SharedTextFont.h"

#include "s57/Symbol.h"

#include <QFontInfo>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <memory>

namespace
{
using s57::CSharedTextFont;

class SharedTextFont : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "s57_draw_tests";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            s_app = std::make_unique<QGuiApplication>(argc, argv);
    }
    static void TearDownTestSuite() { s_app.reset(); }

    static s57::CSymbol Symbol()
    {
        return s57::CSymbol("SymbolVector", "TEST0001", {}, "", "", 2540, {}, {}, {}, {});
    }

    static std::unique_ptr<QGuiApplication> s_app;
};
std::unique_ptr<QGuiApplication> SharedTextFont::s_app;

TEST_F(SharedTextFont, FontIsArialsStandInAtTheAskedSizeAndGoesWithTheLastSymbol)
{
    {
        auto first = std::make_unique<s57::CSymbol>(Symbol());
        const s57::CSymbol second = *first;
        const QFont font = CSharedTextFont::Get(20.4f);
        EXPECT_EQ(QFontInfo(font).family(), u"Liberation Sans");
        EXPECT_EQ(font.pixelSize(), 20);
        EXPECT_EQ(CSharedTextFont::Get(4.7625f).pixelSize(), 5);
        EXPECT_EQ(CSharedTextFont::Get(0.2f).pixelSize(), 1);
        first.reset();
        EXPECT_TRUE(CSharedTextFont::Exists());
    }
    EXPECT_FALSE(CSharedTextFont::Exists());
    // Asked again, it is made again.
    EXPECT_EQ(CSharedTextFont::Get(12).pixelSize(), 12);
    EXPECT_TRUE(CSharedTextFont::Exists());
}
} // namespace
