/*
 * Checks where sections get their memory, which header, table and image a depth has, and that
 * saved files match both the committed bytes and what other readers saw. The sample test draws
 * each depth with MakeSample, saves it, compares the bytes, reads them back through Qt and holds
 * size and corners against oracle.txt. The failure tests look at the folder afterwards for files
 * that should not exist.
 */
#include "winx/draw/DIBSection.h"
#include "winx/draw/testdata/BitmapSamples.h"

#include "testing/TestData.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <map>

using namespace Qt::StringLiterals;

namespace winx
{
namespace
{
const QString kSamples = QStringLiteral("libs/winx/draw/testdata/bitmaps/");

// What an independent reader made of a committed sample (see tools/make_bitmap_expectations.sh).
struct SOracle
{
    int width = 0, height = 0;
    QString mode;
    QStringList corners; // top-left, top-right, bottom-left, bottom-right
};

// Each line is split at spaces into sample name, tool, width and height; a "pil" line then has a
// mode before its corners, any other line has the corners at once. The map is keyed by name and
// tool, so a repeated pair keeps its last line.
std::map<std::pair<QString, QString>, SOracle> ReadOracle()
{
    std::map<std::pair<QString, QString>, SOracle> lines;
    const QString text = QString::fromUtf8(zvtest::ReadSourceFile(kSamples + u"oracle.txt"_s));
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
    {
        QStringList f = line.split(u' ');
        SOracle oracle;
        // value() gives an empty string past the end, so a short line yields zeros and no corners,
        // which then fail the comparisons.
        oracle.width = f.value(2).toInt();
        oracle.height = f.value(3).toInt();
        if (f.value(1) == u"pil")
            oracle.mode = f.value(4);
        oracle.corners = f.mid(f.value(1) == u"pil" ? 5 : 4);
        lines[{f.value(0), f.value(1)}] = oracle;
    }
    return lines;
}

// A corner as the oracle writes it: the index for a palette image, else r,g,b.
QString Corner(const QImage& image, int x, int y, bool indexed)
{
    if (indexed)
    {
        // Pillow reads a black-and-white bitmap as mode "1", white 255 and black 0, whatever the order of
        // its table.
        if (image.colorCount() == 2)
            return QString::number(qGray(image.pixel(x, y)));
        // At 4 bits the sample corners have the indices 0, 4, 10 and 14 (x + 5 * y). The section's
        // table is all black, so their colours alone would look equal.
        return QString::number(image.pixelIndex(x, y));
    }
    const QRgb rgb = image.pixel(x, y);
    return QStringLiteral("%1,%2,%3").arg(qRed(rgb)).arg(qGreen(rgb)).arg(qBlue(rgb));
}

QStringList Corners(const QImage& image, bool indexed)
{
    const int r = image.width() - 1, b = image.height() - 1;
    return {Corner(image, 0, 0, indexed), Corner(image, r, 0, indexed), Corner(image, 0, b, indexed),
            Corner(image, r, b, indexed)};
}

// The "identify" lines hold colours even for palette samples, so the image is turned into RGB
// before its corners are read.
QStringList RgbCorners(const QImage& image)
{
    return Corners(image.convertToFormat(QImage::Format_RGB32), false);
}
} // namespace

TEST(DIBSection, TheBlockTakesOnlySectionsSmallerThanItself)
{
    // 100 x 100 x 32 / 8 is 40000 bytes, and the rule asks for less than the block's size, so an
    // exact fit goes to the heap.
    CDIBSection exact(40000);
    ASSERT_TRUE(exact.HasBlock());
    ASSERT_TRUE(exact.Create(QSize(100, 100), 32));
    EXPECT_FALSE(exact.IsInBlock());

    CDIBSection larger(40001);
    ASSERT_TRUE(larger.Create(QSize(100, 100), 32));
    EXPECT_TRUE(larger.IsInBlock());
    // A later section that fits reuses the block; Delete keeps it for the next one.
    larger.Delete();
    EXPECT_FALSE(larger.IsSection());
    EXPECT_EQ(larger.GetWidth(), 0);
    ASSERT_TRUE(larger.Create(QSize(10, 10), 8));
    EXPECT_TRUE(larger.IsInBlock());
}

TEST(DIBSection, PaddedRowsThatWouldPassTheBlocksEndGetTheirOwnMemory)
{
    // 33 one-bit pixels count 4 bytes under the block's rule but take 8 in a row.
    CDIBSection section(5);
    ASSERT_TRUE(section.Create(QSize(33, 1), 1));
    EXPECT_FALSE(section.IsInBlock());
    EXPECT_EQ(section.GetBytesPerLine(), 8);
}

TEST(DIBSection, SectionsAreTopDownWithTheirDepthsTable)
{
    // One object goes through four depths, so each step also shows that Create replaces the table
    // of the depth before.
    CDIBSection section;
    ASSERT_TRUE(section.Create(QSize(7, 3), 1));
    EXPECT_EQ(section.GetColourTable(), (std::vector<DWORD>{0x000000, 0xFFFFFF}));
    EXPECT_EQ(section.GetImage().color(0), qRgb(0, 0, 0));
    EXPECT_EQ(section.GetImage().color(1), qRgb(255, 255, 255));
    const BITMAPINFOHEADER header = section.GetHeader();
    EXPECT_EQ(header.biHeight, -3);
    // GetHeader does not set biPlanes; the 1 comes from the defaults of BITMAPINFOHEADER.
    EXPECT_EQ(header.biPlanes, 1);
    EXPECT_EQ(header.biCompression, BI_RGB);

    ASSERT_TRUE(section.Create(QSize(7, 3), 8));
    EXPECT_EQ(section.GetColourTable(), std::vector<DWORD>(256, 0));

    ASSERT_TRUE(section.Create(QSize(7, 3), 16));
    EXPECT_EQ(section.GetHeader().biCompression, BI_BITFIELDS);
    EXPECT_EQ(section.GetColourTable(), (std::vector<DWORD>{0xF800, 0x07E0, 0x001F}));

    // No image format has 4 bits: the bytes are there, the image is not.
    ASSERT_TRUE(section.Create(QSize(7, 3), 4));
    EXPECT_TRUE(section.IsSection());
    EXPECT_TRUE(section.GetImage().isNull());
    // 7 pixels of 4 bits are 28 bits, padded to one 32-bit word.
    EXPECT_EQ(section.GetBytesPerLine(), 4);
}

TEST(DIBSection, SizesAndDepthsItCannotMakeLeaveNoSection)
{
    CDIBSection section;
    // A valid section comes first, so the first refusal also shows that a failed Create drops the
    // old one.
    ASSERT_TRUE(section.Create(QSize(4, 4), 24));
    for (const auto& [size, bits] :
         {std::pair{QSize(4, 4), 2}, std::pair{QSize(0, 4), 24}, std::pair{QSize(4, -1), 24},
          // more bytes than the address space has
          std::pair{QSize(INT_MAX, INT_MAX), 32}})
    {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height() << " x " << bits);
        EXPECT_FALSE(section.Create(size, bits));
        EXPECT_FALSE(section.IsSection());
        EXPECT_EQ(section.GetBitsPerPixel(), 0);
    }
}

TEST(DIBSection, PaintingGoesIntoTheSectionsBytes)
{
    CDIBSection section;
    ASSERT_TRUE(section.Create(QSize(4, 2), 24));
    QPainter painter(&section.GetImage());
    painter.fillRect(0, 0, 1, 1, QColor(0x30, 0x20, 0x10));
    painter.end();
    EXPECT_EQ(section.GetBits()[0], 0x10); // blue first
    EXPECT_EQ(section.GetBits()[2], 0x30);
}

TEST(SaveBitmapFile, WritesEverySampleAsCommittedAndIndependentReadersAgree)
{
    const auto oracle = ReadOracle();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const int bits : samples::kDepths)
    {
        const QString name = QStringLiteral("sample-%1.bmp").arg(bits);
        SCOPED_TRACE(name.toStdString());
        // A new section without a block is zero-filled, which MakeSample needs: at depths 1 and 4
        // it ORs its bits into the bytes.
        CDIBSection section;
        ASSERT_TRUE(samples::MakeSample(section, bits));
        const QString path = folder.filePath(name);
        ASSERT_TRUE(SaveBitmapFile(path, &section));
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        EXPECT_EQ(bytes, zvtest::ReadSourceFile(kSamples + name));

        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer, "bmp");
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();

        // at() throws when oracle.txt lacks the pair, so a missing entry fails the test instead of
        // being compared as zeros.
        const SOracle& pil = oracle.at({name, u"pil"_s});
        const SOracle& identify = oracle.at({name, u"identify"_s});
        EXPECT_EQ(image.size(), QSize(pil.width, pil.height));
        EXPECT_EQ(image.size(), QSize(identify.width, identify.height));
        EXPECT_EQ(image.size(), QSize(samples::kWidth, samples::kHeight));
        // Pillow's modes "1" and "P" are compared by index, the others by colour. The 1-bit
        // corners come out as 255, 0, 0, 255; at 24 bits the top-right one is 240,0,55.
        const bool indexed = pil.mode == u"1" || pil.mode == u"P";
        EXPECT_EQ(indexed, bits <= 8);
        EXPECT_EQ(Corners(image, indexed), pil.corners);
        EXPECT_EQ(RgbCorners(image), identify.corners);
    }
}

TEST(SaveBitmapFile, NoSectionMeansNoFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"none.bmp"_s);
    CDIBSection empty;
    EXPECT_FALSE(SaveBitmapFile(path, &empty));
    EXPECT_FALSE(SaveBitmapFile(path, nullptr));
    EXPECT_FALSE(QFile::exists(path));
}

TEST(SaveBitmapFile, AFailedWriteLeavesNothingBehind)
{
    QTemporaryDir folder;
    CDIBSection section;
    ASSERT_TRUE(samples::MakeSample(section, 24));

    // A folder where the file should go: refused, the folder untouched.
    const QString asFolder = folder.filePath(u"taken.bmp"_s);
    ASSERT_TRUE(QDir().mkdir(asFolder));
    EXPECT_FALSE(SaveBitmapFile(asFolder, &section));
    EXPECT_TRUE(QFileInfo(asFolder).isDir());
    // A parent that is a file: nothing can be created.
    const QString plain = folder.filePath(u"plain"_s);
    // The temporary QFile closes at the end of the statement and leaves an empty plain file, which
    // cannot serve as a folder.
    QFile(plain).open(QIODevice::WriteOnly);
    EXPECT_FALSE(SaveBitmapFile(plain + u"/x.bmp"_s, &section));
    // An exact list also catches a temporary file left over by either attempt.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{u"plain"_s, u"taken.bmp"_s}));
}
} // namespace winx
