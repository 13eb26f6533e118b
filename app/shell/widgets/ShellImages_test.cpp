#include "shell/widgets/ShellImages.h"

#include "dockbase/PanelRegistry.h"
#include "env/Boundary.h"
#include "mfcx/widgets/CommandManager.h"
#include "mfcx/widgets/Resources.h"
#include "mfcx/widgets/SizedIcon.h"
#include "pmx/ProfilePrivate.h"
#include "shell/widgets/CloseDlg.h"
#include "shell/widgets/MainFrameTesting.h"
#include "shell/widgets/ViewTree.h"
#include "testing/ManualTickerDriver.h"
#include "testing/ScopedProfile.h"
#include "testing/widgets/WidgetTest.h"

#include <QImage>
#include <QMenuBar>
#include <QSet>
#include <QToolBar>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <memory>

namespace
{
std::int64_t ZeroClock()
{
    return 0;
}

// A picture the program would show for the id: loaded from its registered file, never the stand-in.
::testing::AssertionResult HasRealPicture(int id, QSize size)
{
    const QString path = mfcx::CResourceRegistry::Instance().ImagePath(id);
    if (path.isEmpty())
        return ::testing::AssertionFailure() << "no picture registered for " << id;
    const QImage image(path);
    if (image.isNull())
        return ::testing::AssertionFailure()
               << "the picture of " << id << " does not load: " << path.toStdString();
    if (image.size() != size)
        return ::testing::AssertionFailure()
               << "the picture of " << id << " is " << image.width() << " x " << image.height() << ", not "
               << size.width() << " x " << size.height();
    return ::testing::AssertionSuccess();
}

// The number of pixels with any cover in a square of a strip.
int InkedPixels(const QImage& strip, int index, int side)
{
    int inked = 0;
    for (int y = 0; y < side; ++y)
        for (int x = index * side; x < (index + 1) * side; ++x)
            inked += qAlpha(strip.pixel(x, y)) > 64;
    return inked;
}

class ShellImages : public zvtest::WidgetTest
{
protected:
    ShellImages()
    {
        {
            pmx::CProfilePrivate record(hv::kOptionsSection);
            record.SetBool(hv::kConfirmCloseEntry, false);
        }
        previousDriver = winx::SetTickerTimerDriver(&driver);
        previousClock = winx::SetTickerClock(&ZeroClock);
        previousReporter = env::SetReporter([](const env::SProblem&) {});
        dockbase::CDockMainFrameBase::ResetOnceFlags();
        doc = std::make_unique<hv::CDoc>();
        frame = std::make_unique<zvtest::CStubFrame>(doc.get(), &log);
        EXPECT_TRUE(frame->OnCreate());
    }
    ~ShellImages() override
    {
        frame.reset();
        dockbase::GetPanelRegistry().DestroyTransientPanels();
        doc.reset();
        env::SetReporter(previousReporter);
        winx::SetTickerClock(previousClock);
        winx::SetTickerTimerDriver(previousDriver);
    }

    zvtest::CScopedProfile profile;
    zvtest::CManualTickerDriver driver;
    winx::ITickerTimerDriver* previousDriver = nullptr;
    winx::TickerClock previousClock = nullptr;
    env::Reporter previousReporter;
    zvtest::CRouteLog log;
    std::unique_ptr<hv::CDoc> doc;
    std::unique_ptr<zvtest::CStubFrame> frame;
};
} // namespace

TEST_F(ShellImages, EveryToolbarButtonAndMenuItemWithAnImageHasARealOne)
{
    QSet<int> asked;
    for (QToolBar* bar : frame->findChildren<QToolBar*>())
        for (QAction* action : bar->actions())
        {
            const int id = mfcx::CCommandManager::GetCommandId(action);
            // Separators and the hosted boxes (find, time, position, radius) have no picture of their own.
            if (id > 0 && !action->isSeparator() && !qobject_cast<QWidgetAction*>(action))
                asked.insert(id);
        }
    for (QMenu* menu : frame->menuBar()->findChildren<QMenu*>())
        for (QAction* action : menu->actions())
            if (const int id = mfcx::CCommandManager::GetCommandId(action);
                id > 0 && !action->icon().isNull())
                asked.insert(id);
    // The five toolbars' image buttons at least.
    EXPECT_GE(asked.size(), 16);
    for (const int id : asked)
    {
        EXPECT_TRUE(HasRealPicture(id, QSize(16, 16))) << id;
        const QImage shown = frame->GetCommands().Action(id)->icon().pixmap(16, 16).toImage();
        EXPECT_NE(
            shown.convertToFormat(QImage::Format_ARGB32),
            mfcx::MakePlaceholderImage(id, QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32))
            << id;
    }
}

TEST_F(ShellImages, TheStripsHaveADistinctPictureInEverySquare)
{
    struct SCase
    {
        int id;
        int count;
        bool clearCorners; // drawn on any row colour
    } cases[] = {
        {336, 4, true},   // rising, falling, low and high water
        {216, 16, true},  // eight strong and eight weak stream arrows
        {250, 12, false}, // the properties command by selection
        {23358, 1, false},
    };
    for (const SCase& c : cases)
    {
        ASSERT_TRUE(HasRealPicture(c.id, QSize(16 * c.count, 16)));
        const QImage strip = QImage(mfcx::CResourceRegistry::Instance().ImagePath(c.id));
        for (int i = 0; i < c.count; ++i)
        {
            EXPECT_GT(InkedPixels(strip, i, 16), 12) << c.id << " square " << i;
            if (c.clearCorners)
            {
                EXPECT_EQ(qAlpha(strip.pixel(i * 16, 0)), 0) << c.id << " square " << i;
            }
        }
    }
    // The arrows point eight ways at two strengths: no two squares alike.
    const QImage arrows(mfcx::CResourceRegistry::Instance().ImagePath(216));
    for (int a = 0; a < 16; ++a)
        for (int b = a + 1; b < 16; ++b)
            EXPECT_NE(arrows.copy(a * 16, 0, 16, 16), arrows.copy(b * 16, 0, 16, 16)) << a << " and " << b;
}

TEST_F(ShellImages, TheTreeStatesThePanesTheProgramIconAndTheStartUpPictureLoad)
{
    QImage states[3];
    int index = 0;
    for (const int id : {hv::CViewTree::IDI_STATE_MIXED, hv::CViewTree::IDI_STATE_EXCLUDED,
                         hv::CViewTree::IDI_STATE_INCLUDED})
    {
        mfcx::CSizedIcon icon(id, 2, QSize(16, 16));
        ASSERT_FALSE(icon.IsEmpty()) << id;
        states[index++] = icon.GetHIcon()->Pixmap().toImage();
    }
    EXPECT_NE(states[0], states[1]);
    EXPECT_NE(states[1], states[2]);
    EXPECT_NE(states[0], states[2]);

    // The program icon and the status bar's panes: results, position, scale, time; the options pages' tab
    // and page icons (time zone, units, vessel, files, palette, regions) and their buttons' icons (the three
    // applets; add, rename and delete a region); the sun-and-moon page's tab; the station sheets' tabs
    // (graph, high and low waters, heights, levels, clearance, safe periods, tide-over periods, extreme
    // statistics, notes, notice, stream vectors, tidal diamond, rate table).
    for (const int id : {100, 234, 350, 349, 235, 275, 185, 168, 189, 180, 244, 155, 191, 243, 178, 314, 410,
                         241, 171, 172, 354, 353, 351, 352, 236, 237, 278, 412, 411, 209, 148, 138, 345, 346})
        for (const int side : {16, 32})
        {
            mfcx::CSizedIcon icon(id, 2, QSize(side, side));
            EXPECT_FALSE(icon.IsEmpty()) << id << " at " << side;
        }
    EXPECT_FALSE(mfcx::CResourceRegistry::Instance().LoadIcon(100).pixmap(32, 32).isNull());

    // The start-up picture leaves a light band at its foot for the version line drawn there in black.
    ASSERT_TRUE(HasRealPicture(177, QSize(480, 300)));
    const QImage splash(mfcx::CResourceRegistry::Instance().ImagePath(177));
    for (const int x : {4, 100, 240})
        EXPECT_GT(qGray(splash.pixel(x, 290)), 200) << x;
}

TEST(ShellImagesRegistration, APictureSetBeforeIsKept)
{
    mfcx::CResourceRegistry& resources = mfcx::CResourceRegistry::Instance();
    resources.SetImage(57607, QStringLiteral(":/elsewhere/print.png"));
    tide::RegisterShellImages();
    EXPECT_EQ(resources.ImagePath(57607), QStringLiteral(":/elsewhere/print.png"));
    EXPECT_EQ(resources.ImagePath(57634), tide::kShellImagesFolder + QStringLiteral("/57634.png"));
    resources.SetImage(57607, tide::kShellImagesFolder + QStringLiteral("/57607.png"));
}
