/*
 * Exercises CUxTheme with real widgets and small images. Handles are opened from class lists, used
 * to draw over a magenta image, and the result is compared with an untouched one, so both a
 * drawing that did nothing and a refusal that painted something are caught. The button's four
 * states are also joined into one sheet and matched with a stored picture. Style switches are
 * checked on one window while a second and the application stay as they were.
 */
#include "winx/widgets/UxTheme.h"

#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/WidgetTest.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace winx
{
namespace
{
using UxTheme = zvtest::WidgetTest;

QImage Drawn(const CUxTheme& theme, const HTHEME& data, int part, int state, bool* drawn)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    *drawn = theme.DrawThemeBackground(data, painter, part, state, QRect(0, 0, 40, 20));
    return image;
}
} // namespace

TEST_F(UxTheme, OnlyTheClassicStyleIsUnthemed)
{
    const CUxTheme theme;
    EXPECT_TRUE(theme.IsAppThemed()); // the kit's "fusion"
    zvtest::CScopedStyle classic(u"windows"_s);
    EXPECT_FALSE(theme.IsAppThemed());
    QWidget window;
    EXPECT_FALSE(theme.OpenThemeData(&window, u"Combobox"_s)); // no theme data while unthemed
}

TEST_F(UxTheme, TheServedClassesOpenFromAList)
{
    const CUxTheme theme;
    QWidget window;
    EXPECT_TRUE(theme.OpenThemeData(&window, u"COMBOBOX"_s));
    // The first name is not served, and the space before the second is trimmed away.
    EXPECT_TRUE(theme.OpenThemeData(&window, u"Explorer::Button; TOOLTIP"_s));
    EXPECT_FALSE(theme.OpenThemeData(&window, u"Button;Edit"_s));
    HTHEME data = theme.OpenThemeData(&window, u"tooltip"_s);
    EXPECT_TRUE(theme.CloseThemeData(data));
    EXPECT_FALSE(data);
    EXPECT_FALSE(theme.CloseThemeData(data));
}

TEST_F(UxTheme, TheDropDownButtonDrawsItsFourStatesAndNothingElse)
{
    const CUxTheme theme;
    QWidget window;
    const HTHEME combo = theme.OpenThemeData(&window, u"Combobox"_s);
    QImage untouched(40, 20, QImage::Format_RGB32);
    untouched.fill(Qt::magenta);
    std::vector<QImage> states;
    for (const int state : {CBXS_NORMAL, CBXS_HOT, CBXS_PRESSED, CBXS_DISABLED})
    {
        SCOPED_TRACE(state);
        bool drawn = false;
        states.push_back(Drawn(theme, combo, CP_DROPDOWNBUTTON, state, &drawn));
        EXPECT_TRUE(drawn);
        EXPECT_NE(states.back(), untouched);
    }
    // The indexes follow the loop's order: 0 normal, 2 pressed, 3 disabled.
    EXPECT_NE(states[0], states[2]); // pressed looks pressed
    EXPECT_NE(states[0], states[3]); // disabled looks disabled
    QImage sheet(40 * 4, 20, QImage::Format_RGB32);
    QPainter sheetPainter(&sheet);
    // States sit side by side at 0, 40, 80 and 120.
    for (std::size_t i = 0; i < states.size(); ++i)
        sheetPainter.drawImage(40 * int(i), 0, states[i]);
    sheetPainter.end();
    EXPECT_TRUE(zvtest::MatchesGolden(sheet, u"libs/winx/widgets/golden/DropDownButtonStates.png"_s));

    // States 0 and 5 lie just outside 1 to 4, and part 2 is not the drop-down button.
    for (const auto& [part, state] :
         {std::pair{CP_DROPDOWNBUTTON, 0}, std::pair{CP_DROPDOWNBUTTON, 5}, std::pair{2, CBXS_NORMAL}})
    {
        // Starts true, so a false afterwards must come from the call.
        bool drawn = true;
        EXPECT_EQ(Drawn(theme, combo, part, state, &drawn), untouched);
        EXPECT_FALSE(drawn);
    }
    bool drawn = true;
    EXPECT_EQ(Drawn(theme, HTHEME(), CP_DROPDOWNBUTTON, CBXS_NORMAL, &drawn), untouched);
    EXPECT_FALSE(drawn);
}

TEST_F(UxTheme, TheTooltipBackgroundIsTheStylesTipPanel)
{
    const CUxTheme theme;
    // Without a window the application's style draws.
    const HTHEME tip = theme.OpenThemeData(nullptr, u"TOOLTIP"_s);
    bool drawn = false;
    const QImage image = Drawn(theme, tip, TTP_STANDARD, 1, &drawn);
    EXPECT_TRUE(drawn);
    // The centre of the 40 by 20 image, away from the panel's edge.
    EXPECT_EQ(image.pixelColor(20, 10), QApplication::palette("QTipLabel").color(QPalette::ToolTipBase));
}

TEST_F(UxTheme, EmptyNamesSwitchOneWindowToTheClassicDrawing)
{
    const CUxTheme theme;
    QWidget window, other;
    EXPECT_TRUE(theme.SetWindowTheme(&window, u"", u""));
    EXPECT_EQ(window.style()->name(), u"windows"_s);
    EXPECT_EQ(other.style()->name(), u"fusion"_s);
    // The answer depends on the application's style, not on the switched window's.
    EXPECT_TRUE(theme.IsAppThemed());
    EXPECT_TRUE(theme.SetWindowTheme(&window, nullptr, nullptr));
    EXPECT_EQ(window.style()->name(), u"fusion"_s);
    // A name paired with null is neither of the two served pairs.
    EXPECT_FALSE(theme.SetWindowTheme(&window, u"Explorer", nullptr));
    EXPECT_FALSE(theme.SetWindowTheme(nullptr, u"", u""));
}
} // namespace winx
