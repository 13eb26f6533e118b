/*
 * Checks the icon file readers and the icon set built on them against a real icon group, using a
 * tool's listing of that group and the pixels extracted from it as the reference. Reader tests
 * pass raw bytes through directory, selection and decoding one step at a time, while set tests go
 * through CIcon2 and look at its images, drawing, handles and archive bytes. Palette dimming is
 * static state shared by all sets, so tests that may touch it run under a fixture that resets it.
 * Malformed input is mostly made by patching or cutting valid bytes, which ties a refusal to one
 * defect.
 */
#include "mfcx/Icon2.h"
#include "mfcx/IconFile.h"

#include "testing/TestData.h"

#include <QBuffer>
#include <QPainter>

#include <gtest/gtest.h>

namespace
{
const QString kIcons = QStringLiteral("libs/mfcx/testdata/icons/");

QByteArray IconSetFile()
{
    return zvtest::ReadSourceFile(kIcons + QStringLiteral("set.ico"));
}

// Extracted images are numbered from 1, so index 1 belongs to directory entry 0. The conversion
// gives straight alpha, the form SamePixels compares.
QImage Extracted(int index)
{
    return QImage(zvtest::SourceFile(kIcons + QStringLiteral("set_%1.png").arg(index)))
        .convertToFormat(QImage::Format_ARGB32);
}

// Same size, same alpha everywhere and the same colour wherever a pixel is not transparent.
::testing::AssertionResult SamePixels(const QImage& expected, const QImage& actualImage)
{
    // Brings premultiplied bitmaps to the same straight-alpha form as the expected image, so the
    // channel values can be compared.
    const QImage actual = actualImage.convertToFormat(QImage::Format_ARGB32);
    // Sizes must match before the loop, which reads both images at the same coordinates. A null
    // image fails here too, as 0x0.
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height();
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
        {
            const QRgb e = expected.pixel(x, y), a = actual.pixel(x, y);
            // Colour is exact where fully opaque; partly transparent pixels pass through premultiplying.
            const int tolerance = qAlpha(e) == 255 ? 0 : 255 / std::max(1, qAlpha(e)) + 1;
            // At alpha 128 the tolerance is 255 / 128 + 1 = 2; at alpha 1 it is 256, so no colour
            // can fail. Alpha itself has to match exactly, and at alpha 0 the colour is not looked
            // at.
            if (qAlpha(e) != qAlpha(a) ||
                (qAlpha(e) != 0 && (std::abs(qRed(e) - qRed(a)) > tolerance ||
                                    std::abs(qGreen(e) - qGreen(a)) > tolerance ||
                                    std::abs(qBlue(e) - qBlue(a)) > tolerance)))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") " << std::hex << a << " expected " << e;
        }
    return ::testing::AssertionSuccess();
}

class IconTest : public ::testing::Test
{
protected:
    // Runs even when a test stops at a fatal assertion, so dimming set by one test does not reach
    // the next one.
    void TearDown() override { mfcx::CIcon2::SetPaletteDimming(0, false); }
};

TEST(IconFile, DirectoryListsWhatTheIconToolListed)
{
    // "--icon --index=1 --width=16 --height=16 --bit-depth=8 --palette-size=256"
    const QStringList listed = QString::fromLatin1(zvtest::ReadSourceFile(kIcons + QStringLiteral("set.list")))
                                   .split(u'\n', Qt::SkipEmptyParts);
    const auto entries = mfcx::ReadIconDirectory(IconSetFile());
    // Fatal on a mismatch, because the loop uses the same index for both lists.
    ASSERT_EQ(entries.size(), std::size_t(listed.size()));
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        SCOPED_TRACE(listed[qsizetype(i)].toStdString());
        const QStringList fields = listed[qsizetype(i)].split(u' ');
        // Split at spaces, field 0 is the bare --icon and field 1 the index, so width, height and
        // depth are fields 2, 3 and 4. The part after the equals sign is the number: "--width=16"
        // gives 16.
        const auto value = [&](int field) { return fields[field].section(u'=', 1).toInt(); };
        EXPECT_EQ(entries[i].width ? entries[i].width : 256, value(2));
        EXPECT_EQ(entries[i].height ? entries[i].height : 256, value(3));
        EXPECT_EQ(entries[i].bitCount, value(4));
    }
}

TEST(IconFile, EveryEntryDecodesToTheIconToolsPixels)
{
    const QByteArray file = IconSetFile();
    const auto entries = mfcx::ReadIconDirectory(file);
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i + 1);
        const auto& e = entries[std::size_t(i)];
        // Slicing needs no check here: ReadIconDirectory throws for an entry that reaches past the
        // file.
        EXPECT_TRUE(SamePixels(Extracted(i + 1),
                               mfcx::DecodeIconImage(QByteArrayView(file).sliced(e.offset, e.byteCount), true)));
    }
}

TEST(IconFile, OneEntryPerSizeDeeperFirstAndAlphaOnlyWhenAlphaIconsAreUsed)
{
    const auto entries = mfcx::ReadIconDirectory(IconSetFile());
    // The same directory is expected to give different depths at 16 and 32 px depending on the
    // switch, while 24 and 48 px stay as they are. The pairs also fix the ascending order of the
    // result.
    const struct
    {
        bool alphaIcons;
        std::vector<std::pair<int, int>> sizeAndBits;
    } cases[] = {{true, {{16, 32}, {24, 4}, {32, 32}, {48, 24}}}, {false, {{16, 8}, {24, 4}, {32, 1}, {48, 24}}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.alphaIcons);
        std::vector<std::pair<int, int>> chosen;
        for (const auto& e : mfcx::SelectIconEntries(entries, c.alphaIcons))
            chosen.emplace_back(e.width, e.bitCount);
        EXPECT_EQ(chosen, c.sizeAndBits);
    }
    // Empty, 256-pixel and wider-than-high entries never load; a deeper later entry replaces.
    const std::vector<mfcx::SIconDirEntry> odd = {
        {0, 0, 0, 0, 1, 32}, {0, 0, 0, 0, 1, 8}, {32, 16, 0, 0, 1, 32}, {16, 32, 0, 0, 1, 4},
        {16, 32, 0, 0, 1, 8}, {16, 32, 0, 0, 1, 40}};
    // Of the 16x32 entries, 8 bits replaces 4, and the last one does not win as the deepest
    // because bit counts above 32 are dropped before depths are compared.
    const auto kept = mfcx::SelectIconEntries(odd, true);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].bitCount, 8);
}

QByteArray PngOf(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so it is filled before being encoded.
    image.fill(0xFF000000);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Overwrites as many bytes as the patch holds, so the length and all later offsets stay the same.
// The array is taken by value, which leaves the caller's bytes intact for the next case.
QByteArray Patched(QByteArray bytes, int at, QByteArray with)
{
    bytes.replace(at, with.size(), with);
    return bytes;
}

TEST(IconFile, BrokenBytesAreRefusedAndLoadNothing)
{
    const QByteArray file = IconSetFile();
    const auto entries = mfcx::ReadIconDirectory(file);
    const auto& e = entries[2]; // 24 px, 4 bits
    const QByteArray image = file.mid(e.offset, e.byteCount);
    // Each case fills either the directory, which goes to ReadIconDirectory, or the image, which
    // goes to DecodeIconImage. Most image patches hit one header field of the 24 px, 4-bit entry:
    // 0x2f is the odd 47 next to its doubled height of 48, and 0x11 is 17 colours where 4 bits
    // allow 16.
    const struct
    {
        const char* what;
        QByteArray directory;
        QByteArray image;
    } cases[] = {
        {"no header", file.left(4), {}},
        {"reserved word", Patched(file, 0, QByteArray::fromHex("0100")), {}},
        {"type 3", Patched(file, 2, QByteArray::fromHex("0300")), {}},
        {"directory cut", file.left(6 + 16 * 7 - 1), {}},
        {"entry past the end", Patched(file, 6 + 8, QByteArray::fromHex("ffffff00")), {}},
        {"header size 12", {}, Patched(image, 0, QByteArray::fromHex("0c000000"))},
        {"header size past the end", {}, Patched(image, 0, QByteArray::fromHex("00100000"))},
        {"width 0", {}, Patched(image, 4, QByteArray::fromHex("00000000"))},
        {"width 4096", {}, Patched(image, 4, QByteArray::fromHex("00100000"))},
        {"odd height", {}, Patched(image, 8, QByteArray::fromHex("2f000000"))},
        {"16 bits", {}, Patched(image, 14, QByteArray::fromHex("1000"))},
        {"compressed", {}, Patched(image, 16, QByteArray::fromHex("02000000"))},
        {"17 colours of 4 bits", {}, Patched(image, 32, QByteArray::fromHex("11000000"))},
        {"mask cut by a byte", {}, image.chopped(1)},
        {"PNG signature only", {}, QByteArray("\x89PNG\r\n\x1a\n", 8)},
        {"PNG of 300 px", {}, PngOf({300, 1})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (!c.directory.isEmpty())
        {
            EXPECT_THROW(mfcx::ReadIconDirectory(c.directory), win::CArchiveException);
            mfcx::CIcon2 icon;
            // The set reports a bad group by returning false, whereas the reader above throws. The
            // explicit view selects the overload that takes bytes, not the one that takes a path.
            EXPECT_FALSE(icon.LoadIconGroup(QByteArrayView(c.directory)));
            EXPECT_FALSE(icon.HasImages());
        }
        else
            EXPECT_THROW(mfcx::DecodeIconImage(c.image, true), win::CArchiveException);
    }
}

TEST_F(IconTest, IconGroupLoadsItsSizesWithCentredHotSpots)
{
    mfcx::CIcon2 icon;
    // The temporary byte array lives until the load has returned, so the view into it stays valid
    // that long.
    ASSERT_TRUE(icon.LoadIconGroup(QByteArrayView(IconSetFile())));
    ASSERT_EQ(icon.Images().size(), 4u);
    // The extract numbers count directory entries from 1. Numbers 1 and 4 are absent because other
    // entries were chosen for the set.
    const struct
    {
        int extract;
        int side;
        bool alpha;
    } expected[] = {{2, 16, true}, {3, 24, false}, {5, 32, true}, {6, 48, false}};
    for (std::size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(expected[i].side);
        const auto& image = icon.Images()[i];
        EXPECT_TRUE(SamePixels(Extracted(expected[i].extract), image.bitmap));
        EXPECT_EQ(image.alpha, expected[i].alpha);
        EXPECT_EQ(QPoint(image.hotX, image.hotY), QPoint(expected[i].side / 2, expected[i].side / 2));
    }
    EXPECT_EQ(icon.GetSize(), QSize(16, 16));
    // A failed load leaves the set empty.
    EXPECT_FALSE(icon.LoadIconGroup(QStringLiteral("/no/such/file.ico")));
    EXPECT_FALSE(icon.HasImages());
}

// The fill writes the raw value into a premultiplied image, so the colour must already be
// premultiplied: no channel may exceed the alpha, as in 0x80402010.
QImage Solid(int side, QRgb colour)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

TEST_F(IconTest, DrawPicksTheNearestWidthEarlierOnTiesAndScalesTheHotSpot)
{
    mfcx::CIcon2 icon;
    ASSERT_TRUE(icon.AddImage(Solid(16, 0xFFFF0000), 8, 8, 0));
    ASSERT_TRUE(icon.AddImage(Solid(32, 0xFF0000FF), 16, 16, 0));
    // Width 24 is 8 away from both 16 and 32, and the tie goes to the earlier image. Width 25 is 9
    // away from 16 but 7 away from 32.
    EXPECT_EQ(icon.FindClosestImage(24), 0);
    EXPECT_EQ(icon.FindClosestImage(25), 1);
    // The hot spot scales with the size: 8 * 24 / 16 = 12, and 8 * 10 / 16 = 5.
    EXPECT_EQ(icon.ScaleHotSpot(0, {24, 24}), QPoint(12, 12));
    EXPECT_EQ(icon.ScaleHotSpot(0, {16, 16}), QPoint(8, 8));
    EXPECT_EQ(icon.ScaleHotSpot(0, {10, 10}), QPoint(5, 5));

    QImage canvas(100, 100, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    {
        // The inner scope ends the painter before the canvas pixels are read.
        QPainter painter(&canvas);
        icon.Draw(painter, 0, QPointF(50.5, 49.4), QSize(24, 24)); // rounds to (51, 49)
    }
    // The rounded position (51, 49) less the scaled hot spot (12, 12) gives the corner (39, 37).
    const QRect drawn(39, 37, 24, 24);
    EXPECT_EQ(icon.GetBounds(QPointF(50.5, 49.4), QSize(24, 24)), drawn);
    // QRect::bottomRight is the last pixel inside, here (62, 60). With both corners fully red and
    // their outer diagonal neighbours still white, the drawing sits on whole pixels without
    // blended edges.
    for (const QPoint p : {drawn.topLeft(), drawn.bottomRight()})
        EXPECT_EQ(canvas.pixel(p), 0xFFFF0000u) << p.x() << "," << p.y();
    for (const QPoint p : {drawn.topLeft() - QPoint(1, 1), drawn.bottomRight() + QPoint(1, 1)})
        EXPECT_EQ(canvas.pixel(p), 0xFFFFFFFFu) << p.x() << "," << p.y();
    // Halves go away from zero on both sides; rounding them upward would turn -2.5 into -2.
    EXPECT_EQ(mfcx::RoundHalfAway(-2.5), -3);
    EXPECT_EQ(mfcx::RoundHalfAway(2.5), 3);
}

TEST_F(IconTest, AnEmptySetHasNoSizeNoBoundsNoHandleAndDrawsNothing)
{
    mfcx::CIcon2 icon;
    EXPECT_EQ(icon.GetSize(), QSize(0, 0));
    EXPECT_EQ(icon.GetBounds({10, 10}, {16, 16}), QRect(0, 0, 0, 0));
    EXPECT_EQ(icon.GetHIcon(0, {16, 16}), nullptr);
    // A null image is refused, so the set is still empty when it is drawn below.
    EXPECT_FALSE(icon.AddImage(QImage(), 0, 0, 0));
    QImage canvas = Solid(8, 0xFFFFFFFF);
    QPainter painter(&canvas);
    icon.Draw(painter, 1, {4, 4}, {8, 8});
    // Painting has to end before the canvas is compared.
    painter.end();
    EXPECT_EQ(canvas, Solid(8, 0xFFFFFFFF));
}

TEST_F(IconTest, TransparentColourOfAnOpaqueImageBecomesTransparent)
{
    // RGB32 has no alpha channel, so any transparency in the result comes from the colour given to
    // AddImage.
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 255));
    image.setPixel(1, 0, qRgb(1, 2, 3));
    mfcx::CIcon2 icon;
    ASSERT_TRUE(icon.AddImage(image, 0, 0, RGB(255, 0, 255)));
    // The flag stays false although one pixel has become transparent: the matching pixel is
    // cleared to 0, colour included, and the other keeps its value.
    EXPECT_FALSE(icon.Images()[0].alpha);
    EXPECT_EQ(icon.Images()[0].bitmap.pixel(0, 0), 0u);
    EXPECT_EQ(icon.Images()[0].bitmap.pixel(1, 0), qRgb(1, 2, 3));
}

TEST_F(IconTest, DimmingFollowsThePaletteTheModeAndTheIconSwitch)
{
    // Mode 0 and the unknown mode 7 do not dim, mode 1 follows the palette alone, and mode 2 also
    // needs the icon switch. The order of the rows matters: palette 9 is ignored together with its
    // switch, so the last row still shows the state left by palette 5 with the switch off.
    const struct
    {
        int palette;
        bool iconDimming;
        float mode0, mode1, mode2, mode7;
    } cases[] = {{0, true, 0, 0, 0, 0},       {2, true, 0, 0, 0, 0},        {3, true, 0, 0.25f, 0.25f, 0},
                 {3, false, 0, 0.25f, 0, 0},  {4, true, 0, 0.5f, 0.5f, 0},  {5, false, 0, 0.5f, 0, 0},
                 {9, true, 0, 0.5f, 0, 0} /* above 5 changes nothing */};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.palette);
        mfcx::CIcon2::SetPaletteDimming(c.palette, c.iconDimming);
        EXPECT_EQ(mfcx::CIcon2::DimmingLevelFor(0), c.mode0);
        EXPECT_EQ(mfcx::CIcon2::DimmingLevelFor(1), c.mode1);
        EXPECT_EQ(mfcx::CIcon2::DimmingLevelFor(2), c.mode2);
        EXPECT_EQ(mfcx::CIcon2::DimmingLevelFor(7), c.mode7);
    }
    // Red, green and blue go down by the level of their straight value; alpha stays.
    QImage pixel(1, 1, QImage::Format_ARGB32);
    // Level 0.25 takes 64 from each channel: 200 becomes 136, 100 becomes 36, and 50 stops at 0.
    pixel.setPixel(0, 0, qRgba(200, 100, 50, 255));
    EXPECT_EQ(mfcx::DimImage(pixel, 0.25f).pixel(0, 0), qRgba(136, 36, 0, 255));
    // Level 0.5 takes 128 from the straight 200, which leaves 72. Taken from the premultiplied
    // value of about 100 it would leave 0, so this pixel tells the two orders apart.
    pixel.setPixel(0, 0, qRgba(200, 200, 200, 128));
    EXPECT_EQ(qUnpremultiply(mfcx::DimImage(pixel, 0.5f).pixel(0, 0)), qRgba(72, 72, 72, 128));
}

TEST_F(IconTest, HandlesAreSharedPerSizeAndLevelAndDestroyedWithTheLastReference)
{
    mfcx::CIcon2 icon;
    ASSERT_TRUE(icon.AddImage(Solid(16, 0xFFC08040), 8, 8, 0));
    const mfcx::HICON a = icon.GetHIcon(2, {16, 16});
    ASSERT_NE(a, nullptr);
    // A second request for the same size and level returns the same handle and adds a reference,
    // so each request needs its own release.
    EXPECT_EQ(icon.GetHIcon(2, {16, 16}), a);
    EXPECT_EQ(icon.FindHIcon(a)->references, 2);
    EXPECT_EQ(a->Image().pixel(0, 0), 0xFFC08040u);
    const mfcx::HICON big = icon.GetHIcon(2, {32, 32});
    EXPECT_NE(big, a);
    EXPECT_EQ(big->Image().size(), QSize(32, 32));

    // Dusk: the held handle is replaced at its next refresh, the old one goes with its last holder.
    mfcx::CIcon2::SetPaletteDimming(3, true);
    EXPECT_EQ(icon.RefreshHIcon(big, 0), big); // mode 0 never dims
    // The refresh gives up one of the two references to the old handle and returns a handle for
    // the current level.
    const mfcx::HICON dimmed = icon.RefreshHIcon(a, 2);
    EXPECT_NE(dimmed, a);
    EXPECT_EQ(icon.FindHIcon(dimmed)->dimmingLevel, 0.25f);
    // Each channel loses 64, which takes the blue 0x40 exactly to 0.
    EXPECT_EQ(dimmed->Image().pixel(0, 0), qRgb(0xC0 - 64, 0x80 - 64, 0));
    ASSERT_NE(icon.FindHIcon(a), nullptr); // the second holder still has it
    mfcx::CIcon2::SetPaletteDimming(0, false);
    // The dimmed handle had a single reference, so this refresh destroys it. The undimmed one was
    // kept alive by its second holder, is found again and goes back from one reference to two.
    const mfcx::HICON undimmed = icon.RefreshHIcon(dimmed, 2);
    EXPECT_EQ(icon.FindHIcon(dimmed), nullptr);
    EXPECT_EQ(undimmed, a); // the undimmed 16 px handle is shared again
    EXPECT_EQ(icon.FindHIcon(a)->references, 2);
    icon.ReleaseHIcon(a);
    icon.ReleaseHIcon(a);
    EXPECT_EQ(icon.FindHIcon(a), nullptr);
    icon.ReleaseHIcon(a); // unknown: ignored
}

TEST_F(IconTest, ReleaseAllImagesEmptiesEveryLiveSet)
{
    mfcx::CIcon2 first, second;
    first.AddImage(Solid(16, 0xFF000000), 8, 8, 0);
    second.AddImage(Solid(16, 0xFF000000), 8, 8, 0);
    // The handle is taken before the images are released, to show that releasing images does not
    // take handles away from their holders.
    const mfcx::HICON held = first.GetHIcon(0, {16, 16});
    mfcx::CIcon2::ReleaseAllImages();
    EXPECT_FALSE(first.HasImages());
    EXPECT_FALSE(second.HasImages());
    EXPECT_EQ(held->Image().size(), QSize(16, 16)); // still valid while its set lives
    mfcx::CIcon2 later; // a new registry
    later.AddImage(Solid(16, 0xFF000000), 8, 8, 0);
    // A set created after a release must be reached by the next release as well.
    mfcx::CIcon2::ReleaseAllImages();
    EXPECT_FALSE(later.HasImages());
}

// Storing through the base class pointer writes the class header ahead of the object, which is the
// form LoadObject reads back.
QByteArray StoreObject(const mfcx::CIcon2& icon)
{
    QByteArray bytes;
    arch::CArchive ar(bytes, arch::CArchive::store);
    ar << static_cast<const arch::CObject*>(&icon);
    ar.Close();
    return bytes;
}

// The archive takes a non-const array, hence the copy. The object read belongs to the caller, and
// bytes that are refused leave by exception with no object returned.
std::unique_ptr<mfcx::CIcon2> LoadObject(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    arch::CArchive ar(copy, arch::CArchive::load);
    mfcx::CIcon2* icon = nullptr;
    ar >> icon;
    return std::unique_ptr<mfcx::CIcon2>(icon);
}

// The class header an archive writes before the first CIcon2: new-class tag, schema, name.
QByteArray ClassHeader(int schema)
{
    // Twelve bytes in all: a 2-byte tag, a 2-byte schema, a 2-byte name length of 6, low byte
    // first, and the six letters.
    return QByteArray::fromHex("ffff") + char(schema) + '\0' + QByteArray::fromHex("0600") + "CIcon2";
}

TEST_F(IconTest, PngFormRoundTripsImagesHotSpotsAndAlpha)
{
    mfcx::CIcon2 icon;
    ASSERT_TRUE(icon.LoadIconGroup(QByteArrayView(IconSetFile())));
    // This image adds what the file's images lack: a uniform partial alpha and a hot spot outside
    // the bitmap, negative on one axis, which must come back unchanged.
    icon.AddImage(Solid(20, 0x80402010), -3, 70, 0);
    const QByteArray bytes = StoreObject(icon);
    ASSERT_TRUE(bytes.startsWith(ClassHeader(2) + QByteArray::fromHex("05000000")));
    // The PNG starts at byte 20, after 12 bytes of class header, a 4-byte image count and a 4-byte
    // block length.
    EXPECT_EQ(bytes.mid(20, 8), QByteArray("\x89PNG\r\n\x1a\n", 8));

    const auto loaded = LoadObject(bytes);
    ASSERT_EQ(loaded->Images().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        const auto& a = icon.Images()[i];
        const auto& b = loaded->Images()[i];
        EXPECT_EQ(QPoint(b.hotX, b.hotY), QPoint(a.hotX, a.hotY));
        EXPECT_EQ(b.alpha, a.alpha);
        EXPECT_TRUE(SamePixels(a.bitmap.convertToFormat(QImage::Format_ARGB32), b.bitmap));
    }
}

TEST_F(IconTest, PngFormRefusesShortAndOversizedBlocksAndSkipsUndecodableOnes)
{
    mfcx::CIcon2 small;
    small.AddImage(Solid(4, 0xFF112233), 1, 2, 0);
    const QByteArray good = StoreObject(small);
    const QByteArray head = ClassHeader(2);
    // Builds one image record: the PNG length as four bytes, low byte first, the PNG bytes, hot
    // spot 1 and 2 as four bytes each, and one alpha byte.
    const auto block = [](QByteArray png) {
        QByteArray out(4, '\0');
        for (int i = 0; i < 4; ++i)
            out[i] = char(png.size() >> (8 * i));
        return out + png + QByteArray::fromHex("0100000002000000") + '\1';
    };
    // Undecodable bytes are skipped, the rest loads in order.
    const auto skipped = LoadObject(head + QByteArray::fromHex("02000000") + block("not a png") +
                                    good.mid(head.size() + 4));
    ASSERT_EQ(skipped->Images().size(), 1u);
    EXPECT_EQ(skipped->Images()[0].bitmap.pixel(0, 0), 0xFF112233u);

    // A record ends in 9 bytes of hot spot and alpha, so cutting 12 reaches 3 bytes into the PNG,
    // while cutting 3 takes the alpha byte and half of the second hot spot value. The last two
    // cases claim far more than the few bytes that follow and must fail as end of file too.
    const struct
    {
        const char* what;
        QByteArray bytes;
    } broken[] = {
        {"cut in the block", good.chopped(12)},
        {"cut in the hot spot", good.chopped(3)},
        {"a block claiming 4 GB", head + QByteArray::fromHex("01000000f0ffffff") + "abc"},
        {"a count past the data", head + QByteArray::fromHex("ffffff7f")},
    };
    for (const auto& c : broken)
    {
        SCOPED_TRACE(c.what);
        try
        {
            LoadObject(c.bytes);
            ADD_FAILURE() << "accepted";
        }
        catch (const win::CArchiveException& e)
        {
            EXPECT_EQ(e.GetCause(), win::CArchiveException::endOfFile);
        }
    }
    // Loading straight into a set appends, and a failure leaves what it held.
    mfcx::CIcon2 held;
    held.AddImage(Solid(8, 0xFF000000), 4, 4, 0);
    // Serialize is called directly and reads no class header, so the header is removed first.
    QByteArray cut = good.mid(head.size()).chopped(3);
    arch::CArchive ar(cut, arch::CArchive::load);
    EXPECT_THROW(held.Serialize(ar), win::CArchiveException); // no schema: the older layouts
    EXPECT_EQ(held.Images().size(), 1u);
}
} // namespace
