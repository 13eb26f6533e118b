/*
 * Checks schema numbers by storing them into byte arrays and loading them from hand-made ones. One
 * table of cases runs through both the byte and the four-byte form, with lambdas supplying the
 * encoding and the loading call. Further tests cover digit grouping by locale, an archive that
 * ends too soon, and the exception's text cut to a buffer.
 */
#include "mfcx/ArchiveSchema.h"

#include "pmx/LocaleProvider.h"

#include <gtest/gtest.h>

namespace
{
QByteArray Store(auto write)
{
    QByteArray bytes;
    arch::CArchive ar(bytes, arch::CArchive::store);
    write(ar);
    // Close comes before the return so that anything the archive still buffers has reached bytes.
    ar.Close();
    return bytes;
}

TEST(ArchiveSchema, StoresTheCurrentNumberAsOneByteOrFourLittleEndianBytes)
{
    BYTE returned = 0;
    EXPECT_EQ(Store([&](arch::CArchive& ar) { returned = mfcx::SerializeSchemaVersion(ar, 1, 3); }),
              QByteArray::fromHex("03"));
    EXPECT_EQ(returned, 3);
    DWORD kept = 0;
    EXPECT_EQ(Store([&](arch::CArchive& ar) { kept = mfcx::CArchiveSchema(ar, 1, 3); }),
              QByteArray::fromHex("03000000"));
    EXPECT_EQ(kept, 3u);
    // Four different bytes make the order visible; the low byte 04 comes first.
    EXPECT_EQ(Store([](arch::CArchive& ar) { mfcx::CArchiveSchema(ar, 1, 0x01020304); }),
              QByteArray::fromHex("04030201"));
}

// The four-byte form built without the archive, lowest byte first: 1000 is 0x03E8 and gives E8 03
// 00 00.
QByteArray Word(DWORD n)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(n >> (8 * i));
    return bytes;
}

struct LoadCase
{
    DWORD stored, oldest, current;
    const char* details; // null: accepted
};

template <class Encode, class Load> void CheckLoads(Encode bytesOf, Load load)
{
    // Details are formatted in the user's locale, so a fixed one keeps the expected texts
    // independent of the machine.
    const pmx::CScopedLocaleProvider locale(pmx::CFixedLocaleProvider::EnglishUS());
    // Both ends of the range 2 to 4, a number inside it, one step beyond each side, and a range of
    // the single number 0.
    const LoadCase cases[] = {{2, 2, 4, nullptr}, {3, 2, 4, nullptr}, {4, 2, 4, nullptr},
                              {1, 2, 4, "1 < 2"},  {5, 2, 4, "5 > 4"},  {0, 0, 0, nullptr}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        // In the refused cases, reading on after the exception must give this extra byte, which
        // shows that loading took the number and no more.
        QByteArray bytes = bytesOf(c.stored) + '\xAB';
        arch::CArchive ar(bytes, arch::CArchive::load);
        if (!c.details)
        {
            EXPECT_EQ(load(ar, c.oldest, c.current), c.stored);
            continue;
        }
        try
        {
            load(ar, c.oldest, c.current);
            // Reached only when load did not throw for a number outside the range.
            ADD_FAILURE() << "accepted";
        }
        catch (const mfcx::CArchiveSchemaException& e)
        {
            EXPECT_EQ(e.Details(), QString::fromLatin1(c.details));
            EXPECT_EQ(e.GetCause(), win::CArchiveException::none);
            EXPECT_TRUE(e.GetFileName().isEmpty());
            EXPECT_EQ(e.Message(), c.stored < c.oldest
                                       ? u"The archive is corrupted or uses an unknown earlier schema"
                                       : u"The archive is corrupted or uses a schema from a more recent "
                                         u"version of this software.");
        }
        // Nothing past the number was consumed.
        BYTE next = 0;
        ar >> next;
        EXPECT_EQ(next, 0xAB);
    }
}

TEST(ArchiveSchema, LoadingAcceptsTheRangeInclusiveAndRefusesBothSidesWithTheirDetails)
{
    CheckLoads([](DWORD n) { return QByteArray(1, char(n)); },
        [](arch::CArchive& ar, DWORD oldest, DWORD current) -> DWORD {
            return mfcx::SerializeSchemaVersion(ar, BYTE(oldest), BYTE(current));
        });
    CheckLoads(Word,
        [](arch::CArchive& ar, DWORD oldest, DWORD current) -> DWORD {
            return mfcx::CArchiveSchema(ar, oldest, current);
        });
}

TEST(ArchiveSchema, DetailsGroupDigitsInTheUsersLocale)
{
    const auto details = [](DWORD stored, DWORD oldest, DWORD current) {
        QByteArray bytes = Word(stored);
        arch::CArchive ar(bytes, arch::CArchive::load);
        try
        {
            mfcx::CArchiveSchema(ar, oldest, current);
        }
        catch (const mfcx::CArchiveSchemaException& e)
        {
            return e.Details();
        }
        return QStringLiteral("accepted");
    };
    {
        const pmx::CScopedLocaleProvider locale(pmx::CFixedLocaleProvider::EnglishUS());
        EXPECT_EQ(details(4294967295u, 1, 1000), u"4,294,967,295 > 1,000");
    }
    const pmx::CScopedLocaleProvider locale(pmx::CFixedLocaleProvider::GermanDE());
    // 1000 lies below the oldest number, hence the "<"; German groups digits with a full stop
    // where English uses a comma.
    EXPECT_EQ(details(1000, 12345, 20000), u"1.000 < 12.345");
}

TEST(ArchiveSchema, RunningOutOfDataIsTheArchivesEndOfFile)
{
    // Two of the four bytes needed: the number itself cannot be read, so the range check is not
    // reached.
    QByteArray bytes = QByteArray::fromHex("0300");
    arch::CArchive ar(bytes, arch::CArchive::load);
    try
    {
        mfcx::CArchiveSchema(ar, 1, 3);
        FAIL() << "read past the end";
    }
    catch (const win::CArchiveException& e)
    {
        EXPECT_EQ(e.GetCause(), win::CArchiveException::endOfFile);
    }
}

TEST(ArchiveSchemaException, ErrorMessageIsMessageTabDetailsCutToTheBuffer)
{
    const mfcx::CArchiveSchemaException e(QStringLiteral("Bad"), QStringLiteral("1 < 2"));
    QString text;
    EXPECT_TRUE(e.GetErrorMessage(text));
    EXPECT_EQ(text, u"Bad\t1 < 2");

    char16_t buffer[16];
    UINT help = 0;
    EXPECT_TRUE(e.GetErrorMessage(buffer, 16, &help));
    EXPECT_EQ(std::u16string(buffer), u"Bad\t1 < 2");
    EXPECT_EQ(help, 61879u);
    // Five units leave room for four characters, "Bad" and the tab, and the terminating zero.
    EXPECT_TRUE(e.GetErrorMessage(buffer, 5));
    EXPECT_EQ(std::u16string(buffer), u"Bad\t");
    EXPECT_FALSE(e.GetErrorMessage(nullptr, 16, &help));
}
} // namespace
