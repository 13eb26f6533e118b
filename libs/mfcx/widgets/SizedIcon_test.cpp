/*
 * Exercises icon holders and the widgets that show their icons, against the process-wide icon
 * cache, resource registry and palette level. The fixture maps two ids to one icon file before
 * each test and resets palette and registry after it, so that no dimming carries over. The holder
 * tests count references to handles and watch sets expire; the later ones mostly compare pixels.
 * After a palette change the tests ask for the handle again, rebuild the list, notify the button
 * or draw anew before they compare.
 */
#include "mfcx/widgets/IconWnd.h"
#include "mfcx/widgets/Resources.h"
#include "mfcx/widgets/SizedIcon.h"
#include "mfcx/widgets/XButton.h"
#include "mfcx/widgets/XImageList.h"

#include "testing/TestData.h"
#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/WidgetTest.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace mfcx;

namespace
{
constexpr int kIconId = 100;
constexpr int kOtherIconId = 101;
constexpr int kStripId = 102;

class SizedIcons : public zvtest::WidgetTest
{
protected:
    void SetUp() override
    {
        auto& resources = CResourceRegistry::Instance();
        resources.SetImage(kIconId, zvtest::SourceFile(QStringLiteral("libs/mfcx/testdata/icons/set.ico")));
        // The same file under a second id still gives a second set, since the cache is keyed by
        // id.
        resources.SetImage(kOtherIconId, zvtest::SourceFile(QStringLiteral("libs/mfcx/testdata/icons/set.ico")));
    }
    void TearDown() override
    {
        CIcon2::SetPaletteDimming(0, false);
        CResourceRegistry::Instance().Clear();
        zvtest::WidgetTest::TearDown();
    }
    // The number of references to the handle the holder has now, or 0 when the set does not know
    // it. The holder must not be empty, as its set is dereferenced; asking GetHIcon first brings
    // the handle up to the current palette.
    static int References(const CSizedIcon& holder)
    {
        const auto* info = holder.GetIconSet()->FindHIcon(const_cast<CSizedIcon&>(holder).GetHIcon());
        return info ? info->references : 0;
    }
};

TEST_F(SizedIcons, HoldersOfOneResourceShareTheSetAndTheHandleUntilTheLastGoes)
{
    std::weak_ptr<CIcon2> shared;
    HICON handle = nullptr;
    {
        CSizedIcon first(kIconId, 2, {16, 16});
        ASSERT_FALSE(first.IsEmpty());
        {
            CSizedIcon second(kIconId, 2, {16, 16});
            EXPECT_EQ(second.GetIconSet(), first.GetIconSet());
            EXPECT_EQ(second.GetHIcon(), first.GetHIcon());
            EXPECT_EQ(References(first), 2);
            shared = first.GetIconSet();
            handle = first.GetHIcon();
        }
        EXPECT_EQ(References(first), 1);
        EXPECT_EQ(first.GetHIcon()->Image().size(), QSize(16, 16));
    }
    // With both holders gone nothing owns the set: the cache holds weak references only.
    EXPECT_TRUE(shared.expired());
    // The next load reads the resource again.
    CSizedIcon again(kIconId, 2, {16, 16});
    EXPECT_FALSE(again.IsEmpty());
    (void)handle;
}

TEST_F(SizedIcons, LoadingIdZeroOrAnIdThatDoesNotLoad)
{
    // The keeper shares the handle, so its count shows what the other holder gives back: 2 while
    // both hold it, 1 after id 0.
    CSizedIcon keeper(kIconId, 0, {32, 32});
    CSizedIcon holder(kIconId, 0, {32, 32});
    EXPECT_EQ(References(keeper), 2);
    holder.LoadResource(555, 0, {16, 16}); // no such resource: unchanged
    EXPECT_EQ(holder.GetHIcon(), keeper.GetHIcon());
    holder.LoadResource(0, 0, {32, 32});
    EXPECT_TRUE(holder.IsEmpty());
    EXPECT_EQ(holder.GetHIcon(), nullptr);
    EXPECT_EQ(References(keeper), 1);
}

TEST_F(SizedIcons, AtDuskAHolderGetsADimmedHandleAndTheUndimmedOneGoesWithItsLastHolder)
{
    CSizedIcon holder(kIconId, 2, {16, 16});
    CSizedIcon undimmedOnly(kIconId, 0, {16, 16});
    const HICON day = holder.GetHIcon();
    // With no palette dimming, modes 0 and 2 come to the same handle, which now has two
    // references.
    EXPECT_EQ(undimmedOnly.GetHIcon(), day);
    CIcon2::SetPaletteDimming(3, true);
    // Asking moves the holder's reference from the day handle to a dimmed one; undimmedOnly now
    // keeps the day handle alive by itself.
    const HICON dusk = holder.GetHIcon();
    EXPECT_NE(dusk, day);
    EXPECT_EQ(holder.GetIconSet()->FindHIcon(dusk)->dimmingLevel, 0.25f);
    EXPECT_EQ(undimmedOnly.GetHIcon(), day); // mode 0 stays
    EXPECT_EQ(holder.GetHIcon(), dusk);      // asked again: the same handle
    // The last reference goes, and the set drops the handle although the set itself lives on. The
    // old pointer serves only as a search key below.
    undimmedOnly.Release();
    EXPECT_EQ(holder.GetIconSet()->FindHIcon(day), nullptr);
}

TEST_F(SizedIcons, CopiesAndAssignmentsCountTheirReferences)
{
    CSizedIcon source(kIconId, 2, {16, 16});
    CSizedIcon other(kOtherIconId, 2, {32, 32});
    CSizedIcon copy(source);
    EXPECT_EQ(References(source), 2);
    copy = copy;
    EXPECT_EQ(References(source), 2);
    // The copy leaves one set for another: source falls from 2 to 1 and other rises from 1 to 2.
    copy = other;
    EXPECT_EQ(References(source), 1);
    EXPECT_EQ(References(other), 2);
    CSizedIcon resized(source, 0, {24, 24});
    EXPECT_EQ(resized.GetIconSet(), source.GetIconSet());
    EXPECT_EQ(resized.GetHIcon()->Image().size(), QSize(24, 24));
    // An empty source ends the constructor before a handle is asked for.
    const CSizedIcon fromEmpty(CSizedIcon(), 2, {16, 16});
    EXPECT_TRUE(fromEmpty.IsEmpty());
}

TEST_F(SizedIcons, ShutdownReleasesHoldersBeforeImagesAndLaterDestructionIsHarmless)
{
    auto holder = std::make_unique<CSizedIcon>(kIconId, 2, QSize(16, 16));
    // Stands for a holder with static lifetime, still there when ReleaseAll runs and deleted after
    // the images are released.
    static CSizedIcon* lateStatic = new CSizedIcon(kIconId, 2, {32, 32});
    const std::weak_ptr<CIcon2> set = holder->GetIconSet();
    CSizedIcon::ReleaseAll();
    EXPECT_TRUE(holder->IsEmpty());
    EXPECT_TRUE(lateStatic->IsEmpty());
    EXPECT_TRUE(set.expired());
    CIcon2::ReleaseAllImages();
    holder.reset();
    delete std::exchange(lateStatic, nullptr);
    // Holders made afterwards register again.
    CSizedIcon fresh(kIconId, 2, {16, 16});
    EXPECT_FALSE(fresh.IsEmpty());
}

// A strip of four 16 px images on magenta, each a different colour square.
QString WriteStrip(const QTemporaryDir& dir)
{
    QImage strip(64, 16, QImage::Format_RGB32);
    strip.fill(qRgb(255, 0, 255));
    QPainter painter(&strip);
    const QRgb colours[] = {qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200), qRgb(200, 200, 0)};
    // Image i has its square from 16 * i + 4 to 16 * i + 11 across, so image 1 covers 20 to 27;
    // pixel (8, 8) of each image is inside its square and (0, 0) is background.
    for (int i = 0; i < 4; ++i)
        painter.fillRect(16 * i + 4, 4, 8, 8, QColor(colours[i]));
    painter.end();
    const QString path = dir.filePath(QStringLiteral("strip.png"));
    strip.save(path);
    return path;
}

TEST_F(SizedIcons, ImageListOfABitmapStripFollowsThePaletteWhenRebuilt)
{
    QTemporaryDir dir;
    CResourceRegistry::Instance().SetImage(kStripId, WriteStrip(dir));
    CXImageList list;
    EXPECT_FALSE(list.LoadBitmap(999, {16, 16}, RGB(255, 0, 255)));
    EXPECT_EQ(list.GetImageCount(), 0);
    ASSERT_TRUE(list.LoadBitmap(kStripId, {16, 16}, RGB(255, 0, 255)));
    ASSERT_EQ(list.GetImageCount(), 4);
    EXPECT_EQ(list.GetImage(1).pixel(8, 8), qRgb(0, 200, 0));
    EXPECT_EQ(qAlpha(list.GetImage(1).pixel(0, 0)), 0);
    // A holder filled from an entry that is not there keeps what it had.
    CSizedIcon holder(kIconId, 0, {16, 16});
    const HICON before = holder.GetHIcon();
    holder.SetFromImageList(list.Source(), 4, false, 0);
    EXPECT_EQ(holder.GetHIcon(), before);
    holder.SetFromImageList(list.Source(), 3, false, 0);
    EXPECT_EQ(holder.GetHIcon()->Image().pixel(8, 8), qRgb(200, 200, 0));

    CIcon2::SetPaletteDimming(4, true);
    list.Rebuild();
    ASSERT_EQ(list.GetImageCount(), 4);
    // Level 4 takes 128 off each channel: green 200 becomes 72, while red and blue stay at 0.
    EXPECT_EQ(list.GetImage(1).pixel(8, 8), qRgb(0, 72, 0));
}

TEST_F(SizedIcons, ButtonIconFollowsThePalette)
{
    CXButton button;
    button.SetIconResource(kIconId, {32, 32});
    const auto centre = [&] { return button.icon().pixmap(32, 32).toImage().pixel(16, 16); };
    const QRgb day = centre();
    EXPECT_EQ(qAlpha(day), 255);
    CIcon2::SetPaletteDimming(4, true);
    // Called directly in place of a notification; the button then renews its icon for the current
    // level.
    button.OnInterestChanged(nullptr);
    const QRgb night = centre();
    EXPECT_EQ(qRed(night), std::max(0, qRed(day) - 128));
    EXPECT_EQ(qGreen(night), std::max(0, qGreen(day) - 128));
    CIcon2::SetPaletteDimming(4, false); // icon dimming off: mode 2 shows the day icon
    button.OnInterestChanged(nullptr);
    EXPECT_EQ(centre(), day);
}

// A button with an icon shows the icon alone, however long its text (the text is its tooltip); without one
// it shows its text.
TEST_F(SizedIcons, ButtonWithAnIconShowsOnlyTheIcon)
{
    const auto shown = [](CXButton& button)
    {
        button.resize(60, 40);
        QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        button.render(&image);
        return image;
    };
    CXButton named, plain, bare;
    named.setText(QStringLiteral("&Add a new region for the current chart view"));
    named.SetIconResource(kIconId, {32, 32});
    plain.SetIconResource(kIconId, {32, 32});
    // The two differ in text alone, so equal pictures show that the text is not drawn.
    EXPECT_EQ(shown(named), shown(plain));
    EXPECT_EQ(named.text(), QStringLiteral("&Add a new region for the current chart view"));

    CXButton text;
    text.setText(QStringLiteral("Go To"));
    EXPECT_NE(shown(text), shown(bare));
}

class CountingIconWnd : public CIconWnd
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        CIconWnd::paintEvent(event);
    }
};

TEST_F(SizedIcons, IconWindowRepaintsOnlyForAChangeAndShowsTheMaskWhenAsked)
{
    QWidget parent;
    parent.resize(100, 100);
    const CSizedIcon source(kIconId, 0, {16, 16});
    CountingIconWnd window;
    ASSERT_TRUE(window.Create(source, QRect(10, 10, 40, 40), &parent));
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // The first paints must be over before the counter is read, or they would count as repaints
    // caused by the SetIcon below.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.IconSize(), QSize(40, 40));
    const int painted = window.paints;
    window.SetIcon(source, {40, 40}, CIconWnd::DI_NORMAL);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.paints, painted);
    EXPECT_EQ(window.testAttribute(Qt::WA_TransparentForMouseEvents), true);

    // The 32 px entry is a disc: its centre opaque, its corner transparent.
    window.SetIcon(source, {32, 32}, CIconWnd::DI_MASK);
    const QImage shown = window.grab().toImage();
    // The 32 px icon is centred in the 40 px window, (40 - 32) / 2 = 4 px from each edge; the mask
    // is black where the icon is opaque and white where it is transparent.
    EXPECT_EQ(shown.pixel(4 + 16, 4 + 16), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(4 + 1, 4 + 1), qRgb(255, 255, 255));
}

// The icon set drawn at 32 px in each palette (rows: day, dusk, night) and mode (columns 0, 1, 2),
// icon dimming on, on a grey ground.
TEST_F(SizedIcons, GoldenDimmingAtEveryPaletteAndMode)
{
    CIcon2 icon;
    ASSERT_TRUE(icon.LoadIconGroup(zvtest::SourceFile(QStringLiteral("libs/mfcx/testdata/icons/set.ico"))));
    QImage canvas(3 * 40, 3 * 40, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(qRgb(160, 160, 160));
    QPainter painter(&canvas);
    const int palettes[] = {0, 3, 4};
    for (int row = 0; row < 3; ++row)
    {
        CIcon2::SetPaletteDimming(palettes[row], true);
        // Cells are 40 px wide: mode 2 at night has its centre at (100, 100), and the 32 px icon
        // leaves 4 px free on each side.
        for (int mode = 0; mode < 3; ++mode)
            icon.Draw(painter, mode, QPointF(40 * mode + 20, 40 * row + 20), QSize(32, 32));
    }
    painter.end();
    EXPECT_TRUE(zvtest::MatchesGolden(canvas, QStringLiteral("libs/mfcx/widgets/golden/IconDimming.png")));
}
} // namespace
