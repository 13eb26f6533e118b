/*
 * Checks the byte format and the stream behaviour of CArchive for numbers, texts, counts and raw
 * blocks, in memory and on devices. Writers are compared with hand-written hex, and readers are
 * fed such bytes as well, so an error made alike in both directions cannot cancel itself out. The
 * device tests use small buffers to force values across buffer boundaries, and also cover
 * read-ahead, remaining bytes and failing devices. StoredBytes and CauseOf turn a stored result or
 * a thrown exception into a value to compare.
 */
#include "archive/Archive.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <stdexcept>

using namespace Qt::StringLiterals;
using arch::CArchive;
using win::CArchiveException;

namespace
{
QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

std::string HexString(const QByteArray& bytes)
{
    return bytes.toHex().toStdString();
}

// Closes the archive before returning, because the result is taken before ar's destructor runs and
// bytes still buffered would be missing from it.
QByteArray StoredBytes(const std::function<void(CArchive&)>& write)
{
    QByteArray bytes;
    CArchive ar(bytes, CArchive::store);
    write(ar);
    ar.Close();
    return bytes;
}

// The cause of the archive exception that f throws; none when it throws nothing.
CArchiveException::Cause CauseOf(const std::function<void()>& f)
{
    // Only archive exceptions are turned into a value; any other type passes through and fails the
    // test that called it.
    try
    {
        f();
    }
    catch (const CArchiveException& e)
    {
        return e.GetCause();
    }
    return CArchiveException::none;
}

TEST(ArchiveValues, EveryWidthIsLittleEndianAndUnpadded)
{
    const QByteArray expected = Hex("12"               // BYTE
                                    "5634"             // WORD
                                    "feff"             // int16 -2
                                    "fdffffff"         // int32 -3
                                    "efcdab89"         // DWORD
                                    "fbffffffffffffff" // int64 -5
                                    "0807060504030201" // uint64
                                    "0100"             // bool true, bool false
                                    "0000c03f"         // float 1.5
                                    "00000000000002c0" // double -2.25
                                    "ac20"             // char16_t
                                    "ff");             // signed char -1
    // The casts choose the operator and with it the stored width. Nothing is padded between
    // values, so a WORD may start at an odd offset.
    const QByteArray stored = StoredBytes(
        [](CArchive& ar)
        {
            ar << BYTE(0x12) << WORD(0x3456) << std::int16_t(-2) << std::int32_t(-3) << DWORD(0x89ABCDEF)
               << std::int64_t(-5) << std::uint64_t(0x0102030405060708) << true << false << 1.5f << -2.25
               << u'\u20AC' << static_cast<signed char>(-1);
        });
    EXPECT_EQ(HexString(stored), HexString(expected));

    // Loads the hand-written bytes rather than the stored ones, which tests the reader
    // independently of the writer.
    QByteArray bytes = expected;
    CArchive ar(bytes, CArchive::load);
    BYTE b = 0;
    WORD w = 0;
    std::int16_t s = 0;
    std::int32_t i = 0;
    DWORD d = 0;
    std::int64_t l = 0;
    std::uint64_t u = 0;
    // Both start as the opposite of what is stored, so a read that leaves them unchanged is
    // caught.
    bool t = false, f = true;
    float fl = 0;
    double db = 0;
    char16_t c = 0;
    signed char sc = 0;
    ar >> b >> w >> s >> i >> d >> l >> u >> t >> f >> fl >> db >> c >> sc;
    EXPECT_EQ(b, 0x12);
    EXPECT_EQ(w, 0x3456);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(i, -3);
    EXPECT_EQ(d, 0x89ABCDEFu);
    EXPECT_EQ(l, -5);
    EXPECT_EQ(u, 0x0102030405060708u);
    EXPECT_TRUE(t);
    EXPECT_FALSE(f);
    EXPECT_EQ(fl, 1.5f);
    EXPECT_EQ(db, -2.25);
    EXPECT_EQ(c, u'\u20AC');
    EXPECT_EQ(sc, -1);
}

TEST(ArchiveValues, BoolsReadAnyNonZeroAsTrue)
{
    EXPECT_EQ(HexString(StoredBytes(
                  [](CArchive& ar)
                  {
                      // Takes four bytes, unlike a bool written with <<, which takes one.
                      ar.WriteBool32(true);
                      ar.WriteBool32(false);
                  })),
              "0100000000000000");

    // The second value is 0x00010000, whose low 16 bits are zero. A reader that looked only at the
    // low byte or word would take it for false.
    QByteArray bytes = Hex("02"
                           "00000100"
                           "00000000");
    CArchive ar(bytes, CArchive::load);
    bool byteFlag = false;
    ar >> byteFlag;
    EXPECT_TRUE(byteFlag);
    EXPECT_TRUE(ar.ReadBool32());
    EXPECT_FALSE(ar.ReadBool32());
}

TEST(ArchiveValues, NaNAndInfinityKeepTheirBits)
{
    // A quiet NaN with extra payload bits. Conversion through another type could lose them, and
    // since a NaN is not equal even to itself, the check below compares the bits.
    const double nan = std::bit_cast<double>(std::uint64_t(0x7FF8000000000123));
    QByteArray bytes =
        StoredBytes([&](CArchive& ar) { ar << nan << -std::numeric_limits<double>::infinity(); });
    EXPECT_EQ(HexString(bytes), "230100000000f87f000000000000f0ff");
    CArchive ar(bytes, CArchive::load);
    double a = 0, b = 0;
    ar >> a >> b;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a), 0x7FF8000000000123u);
    EXPECT_EQ(b, -std::numeric_limits<double>::infinity());
}

TEST(ArchiveValues, ReadingPastTheEndRaisesEndOfFileAndRawReadsComeBackShort)
{
    QByteArray bytes = Hex("010203");
    CArchive ar(bytes, CArchive::load);
    ar.SetFileName(u"cells.dat"_s);
    WORD w = 0;
    ar >> w;
    EXPECT_EQ(w, 0x0201);
    try
    {
        DWORD d = 0;
        // One byte is left and four are needed, so the typed read throws instead of returning a
        // partial value.
        ar >> d;
        FAIL() << "no exception";
    }
    catch (const CArchiveException& e)
    {
        EXPECT_EQ(e.GetCause(), CArchiveException::endOfFile);
        // The name set on the archive travels with the exception, which tells the user which file
        // is damaged.
        EXPECT_EQ(e.GetFileName(), u"cells.dat"_s);
    }

    QByteArray three = Hex("0a0b0c");
    CArchive raw(three, CArchive::load);
    char buffer[10] = {};
    // A raw read reports a short result through its return value, 3 of 10 and then 0, and does not
    // throw. Callers have to compare the count themselves.
    EXPECT_EQ(raw.Read(buffer, 10), 3u);
    EXPECT_EQ(buffer[2], 0x0c);
    EXPECT_EQ(raw.Read(buffer, 10), 0u);
}

TEST(ArchiveValues, BytesLeftCountWhatIsBufferedAndWhatTheDeviceStillHolds)
{
    // More than one buffer's worth, so part of it is still on the device after the first read.
    QByteArray bytes(CArchive::DefaultBufferSize * 2 + 10, '\x01');
    CArchive ar(bytes, CArchive::load);
    EXPECT_EQ(ar.GetBytesLeft(), std::uint64_t(bytes.size()));
    DWORD d = 0;
    ar >> d;
    // The 4 bytes just read are the only difference, although a whole buffer has been taken from
    // the device by now.
    EXPECT_EQ(ar.GetBytesLeft(), std::uint64_t(bytes.size() - 4));
    QByteArray out;
    CArchive storing(out, CArchive::store);
    // No value, rather than 0, because an archive being written has no remaining data to speak of.
    EXPECT_FALSE(storing.GetBytesLeft().has_value());
}

// Reads the same bytes twice, value by value and through ReadRecords, and requires the same
// records, the same failure and the same position afterwards.
TEST(ArchiveValues, RecordsReadAtOnceAreTheValuesReadOneByOne)
{
    struct SRecord
    {
        std::int32_t a;
        std::int32_t b;
        double c;
    };
    const auto readOne = [](CArchive& ar, SRecord& r) { ar >> r.a >> r.b >> r.c; };
    std::uint32_t seed = 12345;
    // Room for exactly 75000 records of 16 bytes. With 3 bytes skipped only 74999 whole records
    // remain, so 75000 is the one count here that must fail.
    QByteArray bytes(1200000, '\0');
    for (char& b : bytes)
    {
        // A fixed seed gives the same bytes in each run. The unsigned product wraps by definition,
        // and the top byte of each step is used.
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<char>(seed >> 24);
    }
    // Buffers of several sizes, a start off the record grid, counts across buffers and over one
    // piece of the vector's growth, and counts the bytes cannot hold.
    for (const int bufferSize : {64, 100, CArchive::DefaultBufferSize})
        for (const UINT skip : {0u, 3u})
            for (const std::uint64_t count : {0ull, 1ull, 5ull, 300ull, 70000ull, 74999ull, 75000ull})
            {
                SCOPED_TRACE(testing::Message() << bufferSize << " " << skip << " " << count);
                // Two devices over one array, so that each archive has a read position of its own.
                QBuffer expectedDevice(&bytes);
                QBuffer actualDevice(&bytes);
                ASSERT_TRUE(expectedDevice.open(QIODevice::ReadOnly) && actualDevice.open(QIODevice::ReadOnly));
                CArchive expectedAr(&expectedDevice, CArchive::load, bufferSize);
                CArchive actualAr(&actualDevice, CArchive::load, bufferSize);
                char skipped[4];
                expectedAr.Read(skipped, skip);
                actualAr.Read(skipped, skip);
                std::vector<SRecord> expected;
                CArchiveException::Cause expectedCause = CauseOf([&] {
                    for (std::uint64_t i = 0; i < count; ++i)
                        readOne(expectedAr, expected.emplace_back());
                });
                std::vector<SRecord> actual;
                CArchiveException::Cause actualCause = CauseOf([&] { actualAr.ReadRecords(actual, count, readOne); });
                EXPECT_EQ(actualCause, expectedCause);
                // After a failure only the causes are compared; the contents of the two vectors
                // are left open.
                if (actualCause != CArchiveException::none)
                    continue;
                ASSERT_EQ(actual.size(), expected.size());
                for (std::size_t i = 0; i < actual.size(); ++i)
                    ASSERT_TRUE(actual[i].a == expected[i].a && actual[i].b == expected[i].b &&
                                std::bit_cast<std::uint64_t>(actual[i].c) == std::bit_cast<std::uint64_t>(expected[i].c))
                        << i;
                // ReadRecords must consume no more than the records it returns, or the next value
                // would be read from the wrong place.
                EXPECT_EQ(actualAr.GetBytesLeft(), expectedAr.GetBytesLeft());
            }
}

TEST(ArchiveValues, WrongDirectionIsRefused)
{
    QByteArray out;
    CArchive storing(out, CArchive::store);
    DWORD d = 0;
    QString text;
    char buffer[4];
    // Operators, texts, raw blocks, objects and counts are each tried, because every one of these
    // ways in has to check the direction.
    EXPECT_EQ(CauseOf([&] { storing >> d; }), CArchiveException::writeOnly);
    EXPECT_EQ(CauseOf([&] { storing >> text; }), CArchiveException::writeOnly);
    EXPECT_EQ(CauseOf([&] { storing.Read(buffer, 4); }), CArchiveException::writeOnly);
    EXPECT_EQ(CauseOf([&] { storing.ReadObject(nullptr); }), CArchiveException::writeOnly);
    EXPECT_EQ(CauseOf([&] { storing.ReadCount(); }), CArchiveException::writeOnly);

    QByteArray in = Hex("0000000000000000");
    CArchive loading(in, CArchive::load);
    EXPECT_EQ(CauseOf([&] { loading << DWORD(1); }), CArchiveException::readOnly);
    EXPECT_EQ(CauseOf([&] { loading << u"x"_s; }), CArchiveException::readOnly);
    EXPECT_EQ(CauseOf([&] { loading.Write(buffer, 4); }), CArchiveException::readOnly);
    EXPECT_EQ(CauseOf([&] { loading.WriteObject(nullptr); }), CArchiveException::readOnly);
    EXPECT_EQ(CauseOf([&] { loading.WriteCount(3); }), CArchiveException::readOnly);
    loading.Abort();

    // A closed archive reads and writes nothing.
    storing.Close();
    EXPECT_EQ(CauseOf([&] { storing << DWORD(1); }), CArchiveException::genericException);
}

// The number of UTF-16 units in a text and the bytes expected ahead of its characters.
struct TextCase
{
    int units;
    const char* prefix; // the marker and length, hex
};

TEST(ArchiveTexts, LengthPrefixEscalatesAtEachBoundary)
{
    const TextCase cases[] = {
        {0, "fffeff00"},
        {1, "fffeff01"},
        {254, "fffefffe"},
        {255, "fffeffffff00"},
        {0xFFFD, "fffeffff fdff"},
        {0xFFFE, "fffeffff ffff feff0000"},
        {0x10000, "fffeffff ffff 00000100"},
    };
    for (const TextCase& c : cases)
    {
        SCOPED_TRACE(c.units);
        QString text(c.units, QChar(u'a'));
        // The last unit is U+0142, stored as 4201, which shows that units are two bytes wide, low
        // byte first, and that the end of the text was written.
        if (c.units > 0)
            text[c.units - 1] = QChar(u'\u0142');
        const QByteArray stored = StoredBytes([&](CArchive& ar) { ar << text; });
        const QByteArray prefix = QByteArray::fromHex(QByteArray(c.prefix).replace(' ', ""));
        ASSERT_EQ(stored.size(), prefix.size() + 2 * c.units);
        EXPECT_EQ(HexString(stored.left(prefix.size())), HexString(prefix));
        // With a single unit the first and the last are the same, so the check for a leading 6100
        // would not hold.
        if (c.units > 1)
        {
            EXPECT_EQ(HexString(stored.mid(prefix.size(), 2)), "6100");
            EXPECT_EQ(HexString(stored.right(2)), "4201");
        }

        QByteArray bytes = stored;
        CArchive ar(bytes, CArchive::load);
        // Starts non-empty, so that the case of length 0 has to clear it.
        QString read = u"stale"_s;
        ar >> read;
        EXPECT_EQ(read, text);
    }
}

TEST(ArchiveTexts, SurrogatePairsCountAsTwoUnits)
{
    // The character outside the basic plane is stored as the surrogates 0xD83D and 0xDE00, so the
    // length is 3 for two visible characters.
    const QString text = QString::fromUtf8("x\xF0\x9F\x98\x80");
    EXPECT_EQ(HexString(StoredBytes([&](CArchive& ar) { ar << text; })), "fffeff03"
                                                                         "7800"
                                                                         "3dd8"
                                                                         "00de");
}

// A stored text in hex, with spaces between its fields, and the string it must load as.
struct ReadCase
{
    const char* name;
    const char* hex;
    QString expected;
};

TEST(ArchiveTexts, ReadsBothFormsWithEveryLengthWidth)
{
    // Without the marker the length counts bytes of an 8-bit text; with it, 16-bit units. The
    // reader accepts any width, even one wider than the length needs, such as a 64-bit length of
    // 2.
    const ReadCase cases[] = {
        {"unicode, byte length", "fffeff02 41004200", u"AB"_s},
        {"unicode, word length", "fffeff ff 0200 41004200", u"AB"_s},
        {"unicode, dword length", "fffeff ff ffff 02000000 41004200", u"AB"_s},
        {"unicode, 64-bit length", "fffeff ff ffff ffffffff 0200000000000000 41004200", u"AB"_s},
        {"ansi, empty", "00", QString()},
        {"ansi, byte length", "04 41809fe9", u"A\u20AC\u0178\u00E9"_s},
        {"ansi, unassigned bytes", "02 818d", u"\u0081\u008D"_s},
        {"ansi, word length", "ff 0300 414243", u"ABC"_s},
        {"ansi, dword length", "ff ffff 02000000 4142", u"AB"_s},
        {"ansi, 64-bit length", "ff ffff ffffffff 0100000000000000 5a", u"Z"_s},
    };
    for (const ReadCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        QByteArray bytes = QByteArray::fromHex(QByteArray(c.hex).replace(' ', ""));
        bytes += Hex("77"); // the next value must be left in place
        CArchive ar(bytes, CArchive::load);
        QString text = u"stale"_s;
        ar >> text;
        EXPECT_EQ(text, c.expected);
        BYTE next = 0;
        ar >> next;
        EXPECT_EQ(next, 0x77);
    }
}

TEST(ArchiveTexts, ShortOrAbsurdLengthsFailAtTheEndOfTheData)
{
    const char* damaged[] = {
        "fffeff03 41004200",                             // one unit missing
        "fffeff02 4100 42",                              // half a unit
        "fffe",                                          // marker cut short
        "fffeff ff ffff ffffffff ffffffffffffff7f 4100", // 2^63 units announced
        "ff ffff ffffffff ffffffffffffffff 41",          // 2^64 - 1 bytes announced
    };
    for (const char* hex : damaged)
    {
        SCOPED_TRACE(hex);
        QByteArray bytes = QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
        CArchive ar(bytes, CArchive::load);
        QString text = u"kept"_s;
        // A huge announced length must end as endOfFile. CauseOf does not catch a failed
        // allocation, so reserving the announced size up front would make the test fail.
        EXPECT_EQ(CauseOf([&] { ar >> text; }), CArchiveException::endOfFile);
        // The target is changed only by a complete read.
        EXPECT_EQ(text, u"kept"_s);
    }
}

TEST(ArchiveCounts, SixteenBitCountsEscalate)
{
    EXPECT_EQ(HexString(StoredBytes([](CArchive& ar) { ar.WriteCount(0xFFFE); })), "feff");
    // The word ffff announces a 32-bit count, so 0xFFFF itself can no longer be stored as a word
    // and takes six bytes.
    EXPECT_EQ(HexString(StoredBytes([](CArchive& ar) { ar.WriteCount(0xFFFF); })), "ffffffff0000");
    EXPECT_EQ(HexString(StoredBytes([](CArchive& ar) { ar.WriteCount(0x12345678); })), "ffff78563412");

    QByteArray bytes = Hex("feff"
                           "ffffffff0000"
                           "ffffffffffff0000000001000000");
    CArchive ar(bytes, CArchive::load);
    EXPECT_EQ(ar.ReadCount(), 0xFFFEu);
    EXPECT_EQ(ar.ReadCount(), 0xFFFFu);
    EXPECT_EQ(ar.ReadCount(), 0x100000000u);
}

TEST(ArchiveDevice, WritesAndReadsAFileAcrossBufferBoundaries)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"data.bin"_s);
    QByteArray block(1000, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 7);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A 64-byte buffer against 5-byte records: twelve records fill 60 bytes and the thirteenth
        // crosses the boundary.
        CArchive ar(&file, CArchive::store, 64);
        EXPECT_EQ(ar.GetFileName(), path);
        for (std::int32_t i = 0; i < 100; ++i)
            ar << i << static_cast<BYTE>(i);
        ar.Write(block.constData(), static_cast<UINT>(block.size())); // larger than the buffer
        ar << u"end"_s;
        ar.Close();
    }
    // 500 bytes of records, the block of 1000, then the text with its 4-byte prefix and 3 units of
    // 2 bytes, 1510 in all.
    EXPECT_EQ(QFileInfo(path).size(), 100 * 5 + 1000 + 4 + 6);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    {
        CArchive ar(&file, CArchive::load, 64);
        for (std::int32_t i = 0; i < 100; ++i)
        {
            std::int32_t v = -1;
            BYTE b = 0;
            ar >> v >> b;
            ASSERT_EQ(v, i);
            ASSERT_EQ(b, i);
        }
        QByteArray read(1000, '\0');
        // Asks for far more than the buffer holds, so the result joins what is still buffered with
        // data from the file.
        EXPECT_EQ(ar.Read(read.data(), 1000), 1000u);
        EXPECT_EQ(read, block);
        ar.Close();
    }
    // The archive read ahead; closing it gives the unread bytes back to the file.
    EXPECT_EQ(file.pos(), 100 * 5 + 1000);
    // Works only because the first archive put the file position back to 1500; otherwise the start
    // of the text would be lost in its buffer.
    CArchive rest(&file, CArchive::load);
    QString text;
    rest >> text;
    EXPECT_EQ(text, u"end"_s);
    try
    {
        BYTE b;
        rest >> b;
        FAIL() << "no exception";
    }
    catch (const CArchiveException& e)
    {
        EXPECT_EQ(e.GetCause(), CArchiveException::endOfFile);
        QString message;
        ASSERT_TRUE(e.GetErrorMessage(message));
        EXPECT_TRUE(message.contains(path)) << message.toStdString();
    }
}

TEST(ArchiveDevice, BytesLeftOfAFileFollowTheReadsAndAWritableFileItsGrowth)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"left.bin"_s);
    const qint64 size = 200;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(QByteArray(size, '\x02')), size);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    {
        CArchive ar(&file, CArchive::load, 64);
        EXPECT_EQ(ar.GetBytesLeft(), std::uint64_t(size));
        std::int32_t v = 0;
        // 20 values take 80 bytes, which is more than one 64-byte buffer, so both the buffered and
        // the unread part have changed.
        for (int i = 0; i < 20; ++i) // past the first buffer
            ar >> v;
        EXPECT_EQ(ar.GetBytesLeft(), std::uint64_t(size - 80));
        // Flushing while loading must neither lose nor repeat data; the count stays at 120 and the
        // read below gets exactly that many.
        ar.Flush();
        EXPECT_EQ(ar.GetBytesLeft(), std::uint64_t(size - 80));
        char rest[200];
        EXPECT_EQ(ar.Read(rest, 200), 120u);
        EXPECT_EQ(ar.GetBytesLeft(), std::uint64_t(0));
    }
    file.close();

    // A file also open for writing may grow while it is read.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    CArchive ar(&file, CArchive::load, 64);
    EXPECT_EQ(ar.GetBytesLeft(), std::uint64_t(size));
    QFile other(path);
    ASSERT_TRUE(other.open(QIODevice::Append));
    ASSERT_EQ(other.write("abcd", 4), 4);
    // Closing pushes the appended bytes out to the file, where the archive can see them.
    other.close();
    // The archive has to ask for the size again, as one remembered from the first call would still
    // give 200.
    EXPECT_EQ(ar.GetBytesLeft(), std::uint64_t(size + 4));
}

TEST(ArchiveDevice, AFullDiskIsAFileException)
{
    QFile full(u"/dev/full"_s);
    // Unbuffered, so that a refused write is reported to the archive at once and does not wait in
    // QFile's own buffer. Systems without this device skip the test.
    if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        GTEST_SKIP() << "no /dev/full";
    CArchive ar(&full, CArchive::store);
    ar << DWORD(1);
    try
    {
        // The four bytes fit in the archive's buffer, so the device is first written to here and
        // the error comes from Close, not from the << above.
        ar.Close();
        FAIL() << "no exception";
    }
    catch (const win::CFileException& e)
    {
        EXPECT_EQ(e.GetCause(), win::CFileException::diskFull);
        EXPECT_EQ(e.GetFileName(), u"/dev/full"_s);
    }
    ar.Abort();
}

TEST(ArchiveDevice, ADeviceOpenTheWrongWayIsRefused)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadOnly);
    // The constructor itself refuses the device, with a file exception and not an archive
    // exception, before any value is read or written.
    EXPECT_THROW(CArchive(&buffer, CArchive::store), win::CFileException);
    QBuffer closed;
    EXPECT_THROW(CArchive(&closed, CArchive::load), win::CFileException);
}

TEST(ArchiveDevice, AnArchiveLeftWithoutCloseStillWritesItsBuffer)
{
    QByteArray bytes;
    {
        // The scope ends without Close, so the bytes can only arrive through the destructor.
        CArchive ar(bytes, CArchive::store);
        ar << DWORD(0x01020304);
    }
    EXPECT_EQ(HexString(bytes), "04030201");

    // Not while an exception unwinds: a failed store leaves what was flushed before, no more.
    QByteArray partial;
    try
    {
        CArchive ar(partial, CArchive::store);
        ar << DWORD(7);
        throw std::runtime_error("stop");
    }
    catch (const std::runtime_error&)
    {
    }
    // The value 7 was still in the buffer when the exception was thrown and nothing had been
    // flushed earlier, so the array stays empty.
    EXPECT_TRUE(partial.isEmpty());
}
} // namespace
