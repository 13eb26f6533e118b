/*
 * Pins down the exact numbers, texts and stored bytes of CDistance. Conversions are compared
 * without tolerance, because the last bit of a factor matters to stored values. The stream tests
 * follow the formatter and the unit through installing, replacing and copying of stream formats.
 * The last two tests write distances to a settings record and an archive, check the stored form
 * and read it back.
 */
#include "archive/Archive.h"
#include "pmx/ProfileString.h"
#include "pvc/Distance.h"
#include "pvc/TestMemoryRecord.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <sstream>

using namespace Qt::StringLiterals;
using pvc::CDistance;

namespace
{
// Exact comparison works here: doubling a double loses nothing, and a factor divided by itself is
// exactly 1. The expected names are the source texts, so the test relies on the translation
// returning them unchanged.
TEST(Distance, UnitsConvertThroughMetres)
{
    struct CCase
    {
        int unit;
        double metresPerUnit;
        const char16_t* name;
        const char16_t* abbreviation;
    };
    const CCase cases[] = {
        {CDistance::Kilometres, 1000, u"Kilometres", u"km"},
        {CDistance::NauticalMiles, 1852, u"Nautical miles", u"nM"},
        {CDistance::StatuteMiles, 1609.344, u"Statute miles", u"mile"},
        {CDistance::DataMiles, 1828.8, u"Data miles", u"dm"},
        {CDistance::Cables, 1852 * 0.1, u"Cables", u"ca"},
        {CDistance::Metres, 1, u"Metres", u"m"},
        {CDistance::Yards, 0.9144, u"Yards", u"yd"},
        {CDistance::Feet, 12 * 0.0254, u"Feet", u"ft"},
        {CDistance::Inches, 0.0254, u"Inches", u"\""},
        {CDistance::Fathoms, 1.8288, u"Fathoms", u"f"},
        {CDistance::Millimetres, 0.001, u"Millimetres", u"mm"},
        {CDistance::Centimetres, 0.01, u"Centimetres", u"cm"},
    };
    // A unit added to UnitCount without a row here stops the build.
    static_assert(std::size(cases) == CDistance::UnitCount);
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(CDistance(2, c.unit).GetValue(CDistance::Metres), 2 * c.metresPerUnit);
        EXPECT_EQ(CDistance(c.metresPerUnit, CDistance::Metres).GetValue(c.unit), 1.0);
        EXPECT_EQ(CDistance::GetUnitName(c.unit), QString::fromUtf16(c.name));
        EXPECT_EQ(CDistance::GetUnitAbbreviation(c.unit), QString::fromUtf16(c.abbreviation));
    }
    // The cable and the foot keep their last-bit factors.
    EXPECT_EQ(CDistance(1, CDistance::NauticalMiles).GetValue(CDistance::Cables), 9.999999999999998);
    // The same factor multiplies and divides, so its last-bit offset cancels within one unit and
    // shows only in another, as the next check does.
    EXPECT_EQ(CDistance(1, CDistance::Feet).GetValue(CDistance::Feet), 1.0);
    EXPECT_EQ(CDistance(1, CDistance::Feet).GetValue(CDistance::Metres), 0.30479999999999996);
}

TEST(Distance, UnknownUnitsNeverReadPastTheTables)
{
    // 12 is the first index past the tables and -1 the last one before them; the other two lie far
    // outside on either side.
    for (int unit : {12, -1, 1000, std::numeric_limits<int>::min()})
    {
        SCOPED_TRACE(unit);
        const CDistance built(1, unit);
        EXPECT_FALSE(built.IsValid());
        // NaN never equals itself, so the bits are compared, which also fixes the exact pattern of
        // the invalid value.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(built.GetValue(CDistance::Metres)), 0x7FFFFFFFFFFFFFFFull);
        EXPECT_EQ(CDistance(5, CDistance::Metres).GetValue(unit), 0.0);
        EXPECT_EQ(CDistance::GetUnitName(unit), QString());
        EXPECT_EQ(CDistance::GetUnitAbbreviation(unit), QString());
        // The value falls back to 0 and the abbreviation to an empty string, which leaves a bare
        // "0".
        EXPECT_EQ(CDistance::CFmtPretty()(CDistance(5, CDistance::Metres), unit), u"0"_s);
    }
    EXPECT_TRUE(std::isnan(CDistance::Invalid().GetValue(CDistance::Kilometres)));
}

TEST(Distance, ArithmeticAndZero)
{
    CDistance d(1, CDistance::Kilometres);
    d += CDistance(500, CDistance::Metres);
    EXPECT_EQ(d.GetValue(CDistance::Metres), 1500.0);
    // 1.5 × 1000 is exactly the 1500 held, so the difference is a true 0 and passes IsZero, which
    // allows no tolerance.
    d -= CDistance(1.5, CDistance::Kilometres);
    EXPECT_TRUE(d.IsZero());
    EXPECT_TRUE(CDistance(-0.0, CDistance::Metres).IsZero());
    EXPECT_FALSE(CDistance::Invalid().IsZero());
    EXPECT_FALSE(CDistance(1e-300, CDistance::Metres).IsZero());
    // One yard plus four inches is 0.9144 + 0.1016 = 1.016 m, just over a metre. The sum is built
    // on a temporary, which lives until the end of the statement.
    EXPECT_LT(CDistance(1, CDistance::Metres),
              CDistance(1, CDistance::Yards) += CDistance(4, CDistance::Inches));
}

TEST(Distance, FormattersIgnoreTheLocale)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied into a string, because a later setlocale call may overwrite the text the pointer
    // refers to.
    const std::string saved = previous ? previous : "C";
    // A decimal-comma locale, when the machine has it, must not change the texts.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const CDistance::CFmtPretty pretty;
    const CDistance::CFmtHighPrecision precise;
    // The cable factor makes this 9.999999999999998, which rounds to 10 at no decimals.
    EXPECT_EQ(pretty(CDistance(1, CDistance::NauticalMiles), CDistance::Cables), u"10ca"_s);
    EXPECT_EQ(precise(CDistance(1.5, CDistance::Metres), CDistance::Metres), u"1.500m"_s);
    // -2.0005 / 0.3048 is about -6.5633, so three decimals give -6.563.
    EXPECT_EQ(precise(CDistance(-2.0005, CDistance::Metres), CDistance::Feet), u"-6.563ft"_s);
    EXPECT_EQ(pretty(CDistance(6, CDistance::Inches), CDistance::Inches), u"6\""_s);
    EXPECT_EQ(precise(CDistance::Invalid(), CDistance::Metres), u"Invalid"_s);
    EXPECT_EQ(pretty(CDistance::Invalid(), CDistance::Metres), u"Invalid"_s);
    // The locale belongs to the whole process, so it is put back for later tests. The checks above
    // are EXPECTs, which don't return early, so this line is reached even when one fails.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(Distance, StreamsChooseTheirFormatterAndUnit)
{
    const CDistance d(1234.5678, CDistance::Metres);
    std::wostringstream plain;
    plain << d;
    EXPECT_EQ(plain.str(), L"1km"); // kilometres until a caller sets the unit
    // The unit stays in the stream until changed, so later distances are in metres too: 1234.5678
    // rounds to 1235.
    plain.iword(CDistance::CIosFormatter::GetIndex()) = CDistance::Metres;
    plain << L" " << d;
    EXPECT_EQ(plain.str(), L"1km 1235m");

    std::wostringstream precise;
    precise << pvc::SetDistanceFormatHighPrecision;
    precise.iword(CDistance::CIosFormatter::GetIndex()) = CDistance::Metres;
    precise << d << L" " << CDistance::Invalid();
    EXPECT_EQ(precise.str(), L"1234.568m Invalid");

    // Installing replaces the stream's formatter; other streams keep theirs.
    precise << CDistance::CIosFormatter::Set(CDistance::CFmtPretty()) << L" " << d;
    EXPECT_EQ(precise.str(), L"1234.568m Invalid 1235m");
    // Only the formatter changes; the unit set earlier stays, hence metres with three decimals.
    plain << pvc::SetDistanceFormatHighPrecision << L" " << d;
    EXPECT_EQ(plain.str(), L"1km 1235m 1234.568m");
    EXPECT_EQ(precise.str(), L"1234.568m Invalid 1235m");
}

TEST(Distance, CopiedFormatSharesTheFormatterAndErasingOneStreamLeavesTheOther)
{
    // Held by pointer so that the source stream can be destroyed while its copy is still in use.
    auto source = std::make_unique<std::wostringstream>();
    *source << pvc::SetDistanceFormatHighPrecision;
    // CFmtPretty is only the fallback type here; the stream already has a formatter, so that one
    // is returned. The check below compares pointers to show that the copy shares the object.
    const auto formatter = CDistance::CIosFormatter::Get<CDistance::CFmtPretty>(*source);

    std::wostringstream copy;
    copy.copyfmt(*source);
    EXPECT_EQ(CDistance::CIosFormatter::Get<CDistance::CFmtPretty>(copy), formatter);

    source.reset(); // its holder goes; the copy's holder keeps the formatter alive
    copy.iword(CDistance::CIosFormatter::GetIndex()) = CDistance::Metres;
    copy << CDistance(2, CDistance::Metres);
    EXPECT_EQ(copy.str(), L"2.000m");

    // Copying from a stream without a formatter empties the slot; the default comes back.
    std::wostringstream fresh;
    copy.copyfmt(fresh);
    copy << L" " << CDistance(2, CDistance::Kilometres);
    EXPECT_EQ(copy.str(), L"2.000m 2km");
}
using pvctest::CMemoryRecord;

TEST(Distance, SettingsRecordHoldsMetres)
{
    CMemoryRecord record;
    record << CDistance(1.5, CDistance::Kilometres) << CDistance(1, CDistance::Feet) << CDistance::Invalid();
    record.Flush();
    EXPECT_EQ(record.Stored(), u"1500,0.30479999999999996,NAN"_s);

    // d starts at 7 so that the zero found below must come from the read, not from its initial
    // value.
    CDistance a, b, c, d(7, CDistance::Metres);
    record >> a >> b >> c >> d;
    EXPECT_EQ(a.GetValue(CDistance::Metres), 1500.0);
    // Exactly 1 only if the foot's 17-digit text reads back to the very same double.
    EXPECT_EQ(b.GetValue(CDistance::Feet), 1.0);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(c.GetValue(CDistance::Metres)), 0x7FFFFFFFFFFFFFFFull);
    EXPECT_TRUE(d.IsZero()); // a missing token reads as 0

    // A number followed by other text is read as 0, not as 12.
    CMemoryRecord junk(u"12 m"_s);
    junk >> d;
    EXPECT_TRUE(d.IsZero());
}

TEST(Distance, ArchiveHoldsTheRawDouble)
{
    QByteArray bytes;
    const CDistance written[] = {CDistance(1852, CDistance::Metres), CDistance::Invalid()};
    {
        arch::CArchive ar(bytes, arch::CArchive::store);
        // Iterates over copies, since Serialize also loads and therefore isn't const.
        for (CDistance d : written)
            d.Serialize(ar);
        ar.Close();
    }
    // Two distances of 8 bytes each, with no header or separator between them.
    ASSERT_EQ(bytes.size(), 16);
    // 1852 is the double 0x409CF00000000000, stored here with its lowest byte first.
    EXPECT_EQ(bytes.left(8), QByteArray::fromHex("0000000000f09c40"));
    EXPECT_EQ(bytes.mid(8), QByteArray::fromHex("ffffffffffffff7f"));
    arch::CArchive ar(bytes, arch::CArchive::load);
    CDistance a, b;
    a.Serialize(ar);
    b.Serialize(ar);
    // The loaded 1852 m divided by the nautical mile's factor of 1852 is exactly 1.
    EXPECT_EQ(a.GetValue(CDistance::NauticalMiles), 1.0);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(b.GetValue(CDistance::Metres)), 0x7FFFFFFFFFFFFFFFull);
    // Reading past the end is the archive's failure.
    EXPECT_THROW(a.Serialize(ar), win::CArchiveException);
}
} // namespace
