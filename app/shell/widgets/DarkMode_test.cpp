/*
 * Swaps the application palette to imitate light, dark and high-contrast desktops, then checks the
 * dark state and the palettes that windows end up with. The tests play the frame's part
 * themselves: they set the palette, refresh the state and send ThemeChange by hand. Both the
 * palette and the dark state are process-wide, so the fixture saves and restores them around each
 * test.
 */
#include "shell/widgets/DarkMode.h"

#include "core/DarkModeState.h"
#include "mfcx/widgets/SystemMetrics.h"
#include "testing/widgets/WidgetTest.h"

#include <QApplication>
#include <QHeaderView>
#include <QListView>
#include <QTreeView>

using namespace hv;

namespace
{
QPalette DesktopPalette(QColor window, QColor text)
{
    QPalette palette(window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Base, window);
    return palette;
}

// The two greys have lightness 239 and 48, one on each side of the limit of 128.
const QPalette kLightDesktop = DesktopPalette(QColor(0xEF, 0xEF, 0xEF), Qt::black);
const QPalette kDarkDesktop = DesktopPalette(QColor(0x30, 0x30, 0x30), QColor(0xE0, 0xE0, 0xE0));

// Puts back the application palette and the process's dark state.
class DarkModeTest : public zvtest::WidgetTest
{
protected:
    void SetUp() override
    {
        m_palette = QApplication::palette();
        m_state = GetDarkModeState();
    }
    void TearDown() override
    {
        QApplication::setPalette(m_palette);
        SetDarkModeState(m_state);
        zvtest::WidgetTest::TearDown();
    }

private:
    QPalette m_palette;
    SDarkModeState m_state;
};

QColor Colour(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
} // namespace

TEST_F(DarkModeTest, DarkFollowsTheDesktopOnlyWhenAllowedAndNotHighContrast)
{
    struct SCase
    {
        const char* name;
        QPalette desktop;
        bool allow;
        bool dark;
    } const cases[] = {
        {"light desktop", kLightDesktop, true, false},
        {"dark desktop", kDarkDesktop, true, true},
        {"dark desktop, not allowed", kDarkDesktop, false, false},
        {"high contrast white on black", DesktopPalette(Qt::black, Qt::white), true, false},
        {"high contrast black on white", DesktopPalette(Qt::white, Qt::black), true, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The palette must be in place before InitDarkMode, which reads it to work out the dark
        // flag.
        QApplication::setPalette(c.desktop);
        InitDarkMode(c.allow);
        EXPECT_EQ(GetDarkMode().IsSupported(), c.allow);
        EXPECT_EQ(GetDarkMode().IsDark(), c.dark);
        EXPECT_EQ(GetDarkModeState().dark && GetDarkModeState().enabled, c.dark);
        // Compares the match itself with the expected flag, so a light case fails if the dark fill
        // leaks through. It relies on a daylight display palette, as night colours would take
        // precedence.
        EXPECT_EQ(GetDarkSysColor(mfcx::COLOR_WINDOW) == GetItemsViewColor(EItemsViewColor::fill), c.dark);
    }
}

TEST_F(DarkModeTest, NotAllowedLeavesEveryWindowAsItIsWhenTheDesktopTurnsDark)
{
    QApplication::setPalette(kLightDesktop);
    InitDarkMode(false);
    QListView list;
    EXPECT_FALSE(AllowDarkModeForWindow(&list, true));
    // Installs no follower while unsupported, so the ThemeChange sent below finds nothing that
    // would dress the list.
    SubclassDarkListView(&list, nullptr);
    QApplication::setPalette(kDarkDesktop);
    EXPECT_FALSE(OnColorSetChange());
    QEvent theme(QEvent::ThemeChange);
    QApplication::sendEvent(&list, &theme);
    ApplyDarkModeToWindow(&list);
    // Qt sets this attribute when a widget is given a palette with roles of its own, so its
    // absence shows that the list still inherits.
    EXPECT_FALSE(list.testAttribute(Qt::WA_SetPalette));
    EXPECT_EQ(GetDarkSysColor(mfcx::COLOR_WINDOW), mfcx::GetSysColor(mfcx::COLOR_WINDOW));
}

TEST_F(DarkModeTest, ListTreeAndHeadersSwitchBothWaysOnAThemeChange)
{
    QApplication::setPalette(kLightDesktop);
    InitDarkMode(true);
    QListView list;
    QTreeView tree;
    QHeaderView header(Qt::Horizontal);
    SubclassDarkListView(&list, &header);
    SubclassDarkTreeView(&tree);
    // Taken after the follower has dressed the list for a light desktop, as the value to return to
    // at the end.
    const QColor lightBase = list.palette().color(QPalette::Base);

    // Keeps the order the followers depend on: new palette, refreshed state, then the event. The
    // separate header gets no event, since the list's follower dresses it. A failed ASSERT leaves
    // only this lambda, not the test.
    const auto change = [&](const QPalette& desktop)
    {
        QApplication::setPalette(desktop);
        ASSERT_TRUE(OnColorSetChange());
        for (QWidget* view : {static_cast<QWidget*>(&list), static_cast<QWidget*>(&tree)})
        {
            QEvent theme(QEvent::ThemeChange);
            QApplication::sendEvent(view, &theme);
        }
    };

    change(kDarkDesktop);
    const QColor fill = Colour(GetItemsViewColor(EItemsViewColor::fill));
    EXPECT_EQ(list.palette().color(QPalette::Base), fill);
    EXPECT_EQ(tree.palette().color(QPalette::Base), fill);
    EXPECT_EQ(tree.header()->palette().color(QPalette::Base), fill);
    // The header's text is 0xDEDEDE where the list's is 0xFFFFFF, so this fails if the header
    // merely receives the list's palette.
    EXPECT_EQ(header.palette().color(QPalette::ButtonText),
              Colour(GetItemsViewColor(EItemsViewColor::headerText)));

    change(kLightDesktop);
    EXPECT_NE(list.palette().color(QPalette::Base), fill);
    // Equality with the first value shows that the inherited palette is back, which merely
    // differing from the dark fill would not prove.
    EXPECT_EQ(list.palette().color(QPalette::Base), lightBase);
    EXPECT_NE(tree.header()->palette().color(QPalette::Base), fill);
    EXPECT_NE(header.palette().color(QPalette::ButtonText),
              Colour(GetItemsViewColor(EItemsViewColor::headerText)));
}

TEST_F(DarkModeTest, OnlyAWindowAllowedDarkIsDressed)
{
    QApplication::setPalette(kDarkDesktop);
    InitDarkMode(true);
    QWidget allowed, other;
    EXPECT_TRUE(AllowDarkModeForWindow(&allowed, true));
    ApplyDarkModeToWindow(&allowed);
    // This window never had the property set, so it is handed an empty palette although the
    // desktop is dark. That leaves WA_SetPalette off.
    ApplyDarkModeToWindow(&other);
    EXPECT_EQ(allowed.palette().color(QPalette::Base), Colour(GetItemsViewColor(EItemsViewColor::fill)));
    EXPECT_FALSE(other.testAttribute(Qt::WA_SetPalette));
}
