/*
 * Compares the metric, colour and theme queries with what Qt reports for the running application,
 * and counts the notifications that palette and style changes cause. Palette and style belong to
 * the whole process, so tests that change them put the former state back before they end. The
 * two-screen test stands apart from the fixture because it needs an application started with
 * another configuration.
 */
#include "mfcx/widgets/SystemMetrics.h"

#include "testing/widgets/WidgetTest.h"

#include "pmx/DisplayPalette.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QTest>

using namespace mfcx;

namespace
{
class SystemMetrics : public zvtest::WidgetTest
{
};

TEST_F(SystemMetrics, MetricsFollowTheStyleAndTheScreens)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), screen.width());
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), screen.height());
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), QGuiApplication::screens().size());
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), 16);
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    // The height includes 4 fixed pixels, so it exceeds the bare font height even if the style
    // reports zero margins.
    EXPECT_GT(GetSystemMetrics(SM_CYMENU), QFontMetrics(QApplication::font("QMenu")).height());
    for (const int absent :
         {SM_TABLETPC, SM_MEDIACENTER, SM_STARTER, SM_SERVERR2, SM_DIGITIZER, SM_MAXIMUMTOUCHES})
        EXPECT_EQ(GetSystemMetrics(absent), 0) << absent;
}

TEST_F(SystemMetrics, ColoursComeFromTheApplicationPalette)
{
    const QPalette saved = QApplication::palette();
    QPalette palette = saved;
    // Three different channel values would expose red and blue being swapped. Without a group
    // argument the colour is set for all groups, the Active one included.
    palette.setColor(QPalette::Button, QColor(10, 20, 30));
    palette.setColor(QPalette::Base, QColor(250, 251, 252));
    // Set in the Disabled group alone, so the grey text matches only if that group is read.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 129, 130));
    QApplication::setPalette(palette);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(10, 20, 30));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(250, 251, 252));
    EXPECT_EQ(GetSysColor(COLOR_GRAYTEXT), RGB(128, 129, 130));
    QApplication::setPalette(saved);
}

TEST_F(SystemMetrics, OnlyTheClassicStyleIsUnthemed)
{
    EXPECT_TRUE(IsThemed()); // the kit's "fusion"
    zvtest::CScopedStyle classic(QStringLiteral("windows"));
    EXPECT_FALSE(IsThemed());
}

// A display-palette subject that counts its notifications' observers.
class CTestPalette : public pmx::CInterestSubjectImpl<pmx::CInterestSubject_DisplayPaletteInterface>
{
public:
    pmx::SDisplayPaletteSettings GetPaletteSettings() override { return {}; }
    pmx::SDisplayPaletteSettings GetPaletteSettingsFolded() override { return {}; }
    bool UseWindowsTheme() override { return false; }
    COLORREF AdjustColour(COLORREF colour) override { return colour; }
    pmx::SDisplayPaletteSettings GetPaletteSettingsEx(int) override { return {}; }
    void SetPaletteSettings(const pmx::SDisplayPaletteSettings&, bool) override {}
    void Refresh() override {}
};

// Counts calls, not changes, so a burst reported once adds 1.
class CCountingObserver : public pmx::CInterestObserver<pmx::CInterestSubject_DisplayPaletteInterface>
{
public:
    void OnInterestChanged(void*) override { ++told; }
    int told = 0;
};

TEST_F(SystemMetrics, PaletteAndStyleChangesReachThePaletteObserversOncePerBurst)
{
    CTestPalette subject;
    CCountingObserver observer;
    subject.Subscribe(&observer);
    WatchSystemChanges();
    // A second watcher would notify too and raise the counts below, so the repeated call must have
    // no effect.
    WatchSystemChanges();
    QLabel a, b; // widgets to receive the style change
    a.show();
    b.show();

    const QPalette saved = QApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::Window, QColor(1, 2, 3));
    QApplication::setPalette(palette);
    // The notification waits on a zero-delay timer, which runs only when events are processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(observer.told, 1);

    {
        zvtest::CScopedStyle classic(QStringLiteral("windows"));
        QCoreApplication::processEvents();
        // The count is cumulative: 1 from the palette, then 1 for the style change, although both
        // labels receive it.
        EXPECT_EQ(observer.told, 2);
    }
    QApplication::setPalette(saved);
    // Delivers the notification caused by restoring style and palette while subject and observer
    // are still alive.
    QCoreApplication::processEvents();
    // Locals are destroyed in reverse order, the observer before the subject, so it has to leave
    // the subject's list first.
    subject.Unsubscribe(&observer);
}
} // namespace

namespace
{
// Runs as its own CTest entry, with the application on the kit's two-screen configuration.
TEST(TwoScreens, VirtualScreenSpansBothMonitors)
{
    if (qEnvironmentVariable("ZV_TWO_SCREENS") != QLatin1String("1"))
        GTEST_SKIP() << "runs as mfcx_widgets_two_screens";
    // Runs after the skip check, so a skipped run does not ask for an application here.
    zvtest::EnsureApplication();
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), 0);
    // The screens stand side by side from x = 0, so their widths add up to 2304, while the primary
    // width stays 1280.
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 1280 + 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), 1024);
}
} // namespace
