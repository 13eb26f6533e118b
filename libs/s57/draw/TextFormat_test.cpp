/*
 * Checks the text formatter through its public functions, with attribute lists packed in memory
 * and the real catalogue deciding how values are read. Most cases go through the helper TE, which
 * folds the answer and the written text into one string, so a single comparison covers both. Plain
 * number formatting is compared with a file of expected lines; the forms where C differs, unit
 * conversion, scanning, number reading, TX texts and mid points have cases written out here. The
 * expected strings fix exact padding and rounding, so a change in either shows up as a failure.
 */
#include "s57/draw/TextFormat.h"

#include "pvc/Distance.h"
#include "s57/Catalogue.h"
#include "s57/Feature.h"
#include "s57/ListOfAttributes.h"
#include "s57/ListValue.h"
#include "testing/TestData.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

namespace
{
using s57::STextUnits;

// Catalogue codes used as samples of the value types. eUnknown must have no row in the catalogue,
// which the first test asserts.
enum : int
{
    eCATWRK = 71,
    eCOLOUR = 75,
    eDRVAL1 = 87,
    eOBJNAM = 116,
    eORIENT = 117,
    eSCAMIN = 133,
    eVALNMR = 178,
    eVALSOU = 179,
    eUnknown = 64999
};

// Packs code and text pairs as a feature would carry them. Codes are narrowed to 16 bits, so they
// must stay below 65536.
s57::CListOfAttributes Attributes(const std::vector<std::pair<int, QString>>& values)
{
    std::vector<s57::CListOfAttributes::SPair> pairs;
    for (const auto& [code, text] : values)
        pairs.emplace_back(static_cast<std::uint16_t>(code), text);
    s57::CListOfAttributes list;
    list.Pack(pairs);
    return list;
}

// The TE text of one format over the attributes, or "<false>" when it is refused.
QString TE(const QString& format, const std::vector<int>& codes, const s57::CListOfAttributes& attributes,
           const STextUnits& units = {})
{
    QString out;
    // On refusal the marker is followed by what had already been appended, so a case can also fix
    // the text left in out.
    return s57::FormatTextTE(out, format, codes, attributes, units) ? out : QStringLiteral("<false>") + out;
}

TEST(TextFormat, NumericConversionsMatchPythonsPercentFormatting)
{
    // The expectations depend on these types: a float goes through unit handling and the double
    // formatter, an integer through the int one. If the catalogue changed, the test stops here
    // rather than failing on hundreds of lines.
    ASSERT_EQ(s57::GetAttributeType(eVALSOU), s57::eFloat);
    ASSERT_EQ(s57::GetAttributeType(eSCAMIN), s57::eInteger);
    ASSERT_EQ(s57::GetAttributeType(eUnknown), s57::eNoRow);
    // A line has four fields separated by tabs: the kind, the format, the value and the expected
    // text. Lines starting with "#" are skipped.
    const QStringList lines = QString::fromUtf8(zvtest::ReadSourceFile(u"libs/s57/draw/testdata/te_format_expectations.txt"_qs))
                                  .split(u'\n', Qt::SkipEmptyParts);
    int compared = 0;
    for (const QString& line : lines)
    {
        if (line.startsWith(u'#'))
            continue;
        const QStringList f = line.split(u'\t');
        ASSERT_EQ(f.size(), 4) << line.toStdString();
        // "i" picks the integer attribute and other kinds the float one. Default units leave the
        // height unconverted, so the number formatted is the number in the file.
        const int code = f[0] == u"i" ? eSCAMIN : eVALSOU;
        EXPECT_EQ(TE(f[1], {code}, Attributes({{code, f[2]}})), f[3]) << f[1].toStdString() << " on " << f[2].toStdString();
        ++compared;
    }
    // An empty or shortened file would otherwise pass without comparing anything.
    EXPECT_GT(compared, 700);
}

TEST(TextFormat, CFormsWherePythonDiffers)
{
    // eDRVAL1 is a float attribute, so its "%.0d" case also goes through truncation to int before
    // the digit is dropped.
    const auto ints = Attributes({{eSCAMIN, u"5"_qs}, {eDRVAL1, u"0"_qs}});
    // With a precision the zero flag does not apply; a zero precision writes no digit for 0.
    EXPECT_EQ(TE(u"%08.3d"_qs, {eSCAMIN}, ints), u"     005"_qs);
    // The brackets show that nothing at all is written, not even a blank.
    EXPECT_EQ(TE(u"[%.0d]"_qs, {eDRVAL1}, ints), u"[]"_qs);
    // Infinity and NaN are padded with blanks even with the zero flag.
    EXPECT_EQ(TE(u"%05lf"_qs, {eVALSOU}, Attributes({{eVALSOU, u"1e999"_qs}})), u"  inf"_qs);
    // The minus is read before the word and put back by the padding step, so infinity keeps its
    // sign.
    EXPECT_EQ(TE(u"%lf"_qs, {eVALSOU}, Attributes({{eVALSOU, u"-inf"_qs}})), u"-inf"_qs);
    EXPECT_EQ(TE(u"%6lf"_qs, {eVALSOU}, Attributes({{eVALSOU, u"nan"_qs}})), u"   nan"_qs);
    // Beyond the single-precision range a float conversion is infinite, not undefined.
    EXPECT_EQ(TE(u"%f"_qs, {eVALSOU}, Attributes({{eVALSOU, u"1e300"_qs}})), u"inf"_qs);
    // Too small for a double, so it reads as 0 and gets the six default decimals.
    EXPECT_EQ(TE(u"%lf"_qs, {eVALSOU}, Attributes({{eVALSOU, u"1e-400"_qs}})), u"0.000000"_qs);
}

TEST(TextFormat, ConvertsHeightsRangesAndBearings)
{
    // The fields are height unit, range unit, degree sign and one-decimal bearings; 12 switches a
    // conversion off.
    const STextUnits feet{pvc::CDistance::Feet, 12, false, false};
    // Both units are set, so the same value serves the sounding, 0.012 km, and the range, 18.52
    // km.
    const STextUnits km{pvc::CDistance::Kilometres, pvc::CDistance::Kilometres, false, false};
    const STextUnits miles{12, pvc::CDistance::StatuteMiles, false, false};
    const STextUnits bearings{12, 12, true, true};
    const auto sounding = Attributes({{eVALSOU, u"12.34"_qs}});
    const auto range = Attributes({{eVALNMR, u"10"_qs}});
    const auto orient = Attributes({{eORIENT, u"45"_qs}});
    struct SCase
    {
        QString format;
        int code;
        const s57::CListOfAttributes* attributes;
        STextUnits units;
        QString expected;
    };
    // Between them the rows cover the unit text with and without a blank, text and integer
    // conversions, and the two bearing switches apart and together. In the "%5.1F m" row the
    // number is padded to " 40.0", trimmed to " 40", and then gets its unit.
    const std::vector<SCase> cases{
        // 12.34 m is 40 whole feet; the metre sign becomes the unit's abbreviation.
        {u"%4.1lf m"_qs, eVALSOU, &sounding, feet, u"40.0 ft"_qs},
        {u"%4.1lf m"_qs, eVALSOU, &sounding, {}, u"12.3 m"_qs},
        {u"%d m"_qs, eVALSOU, &sounding, feet, u"40 ft"_qs},
        {u"%dm deep"_qs, eVALSOU, &sounding, feet, u"40ft deep"_qs},
        {u"%.3lf m"_qs, eVALSOU, &sounding, km, u"0.012 km"_qs},
        {u"(%s m)"_qs, eVALSOU, &sounding, feet, u"(40 ft)"_qs},
        {u"%5.1F m"_qs, eVALSOU, &sounding, feet, u" 40 ft"_qs},
        {u"%.2lf"_qs, eVALNMR, &range, km, u"18.52"_qs},
        {u"%.1lf"_qs, eVALNMR, &range, miles, u"11.5"_qs},
        {u"%.1lf"_qs, eVALNMR, &range, {}, u"10.0"_qs},
        // Ranges never change their text.
        {u"%.2lf m"_qs, eVALNMR, &range, km, u"18.52 m"_qs},
        {u"%03.0lf deg"_qs, eORIENT, &orient, bearings, u"045.0\u00B0"_qs},
        {u"%03.0lf deg"_qs, eORIENT, &orient, {12, 12, true, false}, u"045\u00B0"_qs},
        {u"%03.0lf deg"_qs, eORIENT, &orient, {12, 12, false, true}, u"045.0 deg"_qs},
        {u"%03.0lf deg"_qs, eORIENT, &orient, {}, u"045 deg"_qs},
        // Heights keep their unit text when the unit stays metres.
        {u"%03.0lf deg"_qs, eVALSOU, &sounding, bearings, u"012 deg"_qs},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(TE(c.format, {c.code}, *c.attributes, c.units), c.expected) << c.format.toStdString();
}

TEST(TextFormat, ScansConversionsAndTakesAttributesInTurn)
{
    // One attribute for each way of reading: texts, floats, an integer, a list, an enumeration and
    // a code without a catalogue row.
    const auto attributes = Attributes({{eOBJNAM, u"Alpha"_qs},
                                        {eVALSOU, u"3.0"_qs},
                                        {eDRVAL1, u"2.50"_qs},
                                        {eSCAMIN, u"5000"_qs},
                                        {eCOLOUR, u"3,4"_qs},
                                        {eCATWRK, u"2"_qs},
                                        {eUnknown, u"17"_qs}});
    struct SCase
    {
        QString format;
        std::vector<int> codes;
        QString expected;
    };
    // Codes are taken from left to right: spare ones are ignored, and conversions without one are
    // copied. "%q" and "%%" take none, which the 5000 after "100%%" shows. In "%5.1F|%5.2F" the
    // zeros go after padding, so "  3.0" ends as "  3" and " 2.50" as " 2.5".
    const std::vector<SCase> cases{
        {u"%s %s"_qs, {eOBJNAM}, u"Alpha %s"_qs},
        {u"%d"_qs, {eSCAMIN, eVALSOU}, u"5000"_qs},
        {u"abc%"_qs, {eSCAMIN}, u"abc%"_qs},
        {u"%q"_qs, {eSCAMIN}, u"%q"_qs},
        {u"100%% %d"_qs, {eSCAMIN}, u"100%% 5000"_qs},
        {u"%5.1F|%5.2F"_qs, {eVALSOU, eDRVAL1}, u"  3| 2.5"_qs},
        {u"%s"_qs, {eSCAMIN}, u"5000"_qs},
        {u"%d"_qs, {eCOLOUR}, u"3"_qs},
        {u"%s"_qs, {eCOLOUR}, s57::GetListValueText(eCOLOUR, s57::CListValue(u"3,4"_qs))},
        {u"%s"_qs, {eCATWRK}, s57::GetEnumValueText(eCATWRK, 2)},
        {u"%03d"_qs, {eCATWRK}, u"002"_qs},
        {u"%d|%s|"_qs, {eUnknown, eUnknown}, u"0||"_qs},
        // A conversion printf would not take is written as it stands; its attribute is used up.
        {u"%1.2.3f %d"_qs, {eVALSOU, eSCAMIN}, u"%1.2.3f 5000"_qs},
        {u"%l5d"_qs, {eSCAMIN}, u"%l5d"_qs},
        // 17 characters before the letter still convert (the width is cut to 64); 18 refuse the text.
        {u"%12345678901234567d"_qs, {eSCAMIN}, QString(60, u' ') + u"5000"_qs},
        {u"x%123456789012345678d"_qs, {eSCAMIN}, u"<false>x"_qs},
        {u"x%123456789012345678"_qs, {eSCAMIN}, u"<false>x"_qs},
        {u"%.999lf"_qs, {eVALSOU}, u"3."_qs + QString(64, u'0')},
        {u""_qs, {eSCAMIN}, u"<false>"_qs},
        // A missing value refuses the text but keeps what came before it.
        {u"at %d m"_qs, {eVALNMR}, u"<false>at "_qs},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(TE(c.format, c.codes, attributes), c.expected) << c.format.toStdString();
}

TEST(TextFormat, ReadsLeadingNumbersOfTexts)
{
    // The name has a blank before the number and letters after it, to show that reading skips the
    // one and stops at the other.
    const auto attributes = Attributes({{eOBJNAM, u" 12.76abc"_qs}, {eVALSOU, u"1e300"_qs}, {eDRVAL1, u"-1e300"_qs}});
    EXPECT_EQ(TE(u"%d"_qs, {eOBJNAM}, attributes), u"12"_qs);
    // The decimals survive for a floating conversion, 12.76 rounding to 12.8, while "%d" above
    // stops at the point.
    EXPECT_EQ(TE(u"%4.1lf"_qs, {eOBJNAM}, attributes), u"12.8"_qs);
    // Out of the int range saturates instead of being undefined.
    EXPECT_EQ(TE(u"%d %d"_qs, {eVALSOU, eDRVAL1}, attributes), u"2147483647 -2147483648"_qs);
    // A text attribute saturates while its digits are read; the float attributes above saturate
    // when the double is cut to int. These are separate paths, so both are checked.
    EXPECT_EQ(TE(u"%d"_qs, {eOBJNAM}, Attributes({{eOBJNAM, u"99999999999"_qs}})), u"2147483647"_qs);
    // Empty texts count as missing for texts, not for numbers.
    EXPECT_EQ(TE(u"%s"_qs, {eOBJNAM}, Attributes({{eOBJNAM, u""_qs}})), u"<false>"_qs);
    // An empty integer goes on to be formatted and reads as 0.
    EXPECT_EQ(TE(u"%d"_qs, {eSCAMIN}, Attributes({{eSCAMIN, u""_qs}})), u"0"_qs);
}

TEST(TextFormat, TextInstructionsWriteStoredValues)
{
    // eUnknown does have a stored value here, so its refusal below comes from the missing
    // catalogue row and not from a missing attribute.
    const auto attributes = Attributes({{eCATWRK, u"2"_qs}, {eVALSOU, u"12.340"_qs}, {eCOLOUR, u"1,3"_qs}, {eUnknown, u"9"_qs}});
    struct SCase
    {
        bool fromAttribute;
        int code;
        bool hasLiteral;
        QString literal;
        bool result;
        QString expected;
    };
    // Expected meanings are fetched from the catalogue functions, so the cases check which
    // function is called and with what value, not the wording. "12.340" shows that a float is
    // copied without formatting.
    const std::vector<SCase> cases{
        {true, eCATWRK, false, {}, true, s57::GetEnumValueText(eCATWRK, 2)},
        {true, eCOLOUR, false, {}, true, s57::GetListValueText(eCOLOUR, s57::CListValue(u"1,3"_qs))},
        {true, eVALSOU, false, {}, true, u"12.340"_qs},
        {true, eUnknown, false, {}, false, u"x"_qs},
        // A named attribute that is absent refuses the text, literal or not.
        {true, eOBJNAM, true, u"ABC"_qs, false, u"x"_qs},
        {false, 0, true, u"ABC"_qs, true, u"xABC"_qs},
        {false, 0, false, {}, false, u"x"_qs},
    };
    for (const SCase& c : cases)
    {
        // The "x" shows that a refusal leaves out untouched and that a literal is appended rather
        // than assigned. Successful attribute cases start empty, so the answer depends on the new
        // text alone.
        QString out = c.fromAttribute && c.result ? QString() : u"x"_qs;
        EXPECT_EQ(s57::FormatTextTX(out, c.fromAttribute, c.code, c.hasLiteral, c.literal, attributes), c.result) << c.code;
        EXPECT_EQ(out, c.expected) << c.code;
    }
}

TEST(TextFormat, MidPointReadsTwoIntegers)
{
    s57::CFeature_NoGeo feature;
    // Start values that differ from the expected ones, so the later checks prove that both were
    // written.
    int lat = -1, lon = -1;
    // A new feature has no mid point attribute, which gives false.
    EXPECT_FALSE(s57::GetMidPoint(feature, lat, lon));
    feature.GetAttributes().Pack({{45108, u"3,7"_qs}});
    EXPECT_TRUE(s57::GetMidPoint(feature, lat, lon));
    EXPECT_EQ(lat, 3);
    EXPECT_EQ(lon, 7);
    // Without a comma the 5 is not read as a latitude: the answer is true, and 3 and 7 remain from
    // the call before.
    feature.GetAttributes().Pack({{45108, u"5"_qs}});
    EXPECT_TRUE(s57::GetMidPoint(feature, lat, lon));
    EXPECT_EQ(lat, 3);
    EXPECT_EQ(lon, 7);
}
} // namespace
