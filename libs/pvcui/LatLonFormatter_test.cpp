/*
 * Checks the position formatters and the formatter database against fixed texts, part numbers and
 * lookups. Four shared formatters write text, describe their entry fields, and take points apart
 * into numbered parts and put them together again, with points at the rounding, zero and 180
 * degree edges. The database tests build small databases with gaps, repeated keys and repeated
 * names, then compare pointers to see which formatter was picked.
 */
#include "pvcui/LatLonFormatter.h"
#include "pvcui/LatLonFormatterDB.h"

#include "pvc/Angle.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;
using pvc::CGeoPoint;
using pvcui::CLatLonFormatter;

namespace
{
CGeoPoint LatLon(double lat, double lon)
{
    CGeoPoint p;
    p.SetLatLon(lat, lon, CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
    return p;
}

// The formats the program makes.
const pvcui::CLatLonFmtGeodeticDMM Ports(u'\'');
const pvcui::CLatLonFmtGeodeticDMM_MM Streams(u'.', u'\'', false);
const pvcui::CLatLonFmtGeodeticDDDMM_M Toolbar(u'.', u'\'', false);
const pvcui::CLatLonFmtGeodeticDMMSS_SS SecondsFormat(u'.', u'\'', u'"', false);

QString Name(const CLatLonFormatter& f)
{
    QString name;
    return f.GetName(name);
}

TEST(LatLonFormatter, FormatsAndNames)
{
    // Rounding carries upward through the fields: -33.99999 is 33°59.9994', which Ports must show
    // as 34°00'S and not as 33°60'S. The hemisphere goes by the rounded value, and 180 degrees is
    // written as west whichever sign it came with.
    struct
    {
        const CLatLonFormatter& formatter;
        double lat, lon;
        const char16_t* text;
    } const cases[] = {
        {Ports, 52.5, 4.25, u"52°30'N 4°15'E"},
        {Streams, 52.5, 4.25, u"52°30.00'N 4°15.00'E"},
        {Toolbar, 52.5, 4.25, u"52°30.0'N 004°15.0'E"},
        {SecondsFormat, 52.5, 4.25, u"52°30'00.00\"N 4°15'00.00\"E"},
        {SecondsFormat, -(33 + 51 / 60.0 + 35.9 / 3600), 151 + 12 / 60.0 + 40.25 / 3600,
         u"33°51'35.90\"S 151°12'40.25\"E"},
        {Toolbar, 5.05, -1.5, u"05°03.0'N 001°30.0'W"},
        {Ports, -33.99999, 0, u"34°00'S 0°00'E"},
        {Ports, 59.999999, 0, u"60°00'N 0°00'E"},
        {Ports, -0.000001, -0.000001, u"0°00'N 0°00'E"}, // rounds to nothing: north and east
        {Ports, 0, 180, u"0°00'N 180°00'W"},
        {Ports, 0, -180, u"0°00'N 180°00'W"},
        {Toolbar, 0, 180, u"00°00.0'N 180°00.0'W"},
        {Streams, 0, 179.99999, u"0°00.00'N 180°00.00'W"}, // rounds up to 180
        {SecondsFormat, -90, -180, u"90°00'00.00\"S 180°00'00.00\"W"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pvcui::FormatLatLon(LatLon(c.lat, c.lon), c.formatter, true, true),
                  QString::fromUtf16(c.text));

    EXPECT_EQ(Name(Ports), u"D°MM'"_s);
    EXPECT_EQ(Name(Streams), u"D°MM.MM'"_s);
    EXPECT_EQ(Name(Toolbar), u"DDD°MM.M'"_s);
    EXPECT_EQ(Name(SecondsFormat), u"D°MM'SS.SS\""_s);
}

TEST(LatLonFormatter, OneCoordinateOrNone)
{
    const CGeoPoint p = LatLon(-52.5, -4.25);
    EXPECT_EQ(pvcui::FormatLatLon(p, Ports, true, false), u"52°30'S"_s);
    EXPECT_EQ(pvcui::FormatLatLon(p, Ports, false, true), u"4°15'W"_s);
    EXPECT_EQ(pvcui::FormatLatLon(p, Ports, false, false), QString());
    // Starts with old text to show that Format replaces its output, here with nothing, and returns
    // the very string it was given.
    QString out = u"old"_s;
    EXPECT_EQ(&Ports.Format(out, p, false, false), &out);
    EXPECT_TRUE(out.isEmpty());
}

TEST(LatLonFormatter, MarkBeforeTheDecimalPoint)
{
    // The last argument moves the minute mark in front of the decimal separator, so 30.25 minutes
    // become 30'.25.
    const pvcui::CLatLonFmtGeodeticDMM_MM minutes(u'.', u'\'', true);
    EXPECT_EQ(pvcui::FormatLatLon(LatLon(52 + 30.25 / 60, 4.25), minutes, true, true),
              u"52°30'.25N 4°15'.00E"_s);
    EXPECT_EQ(Name(minutes), u"D°MM'.MM"_s);
    const pvcui::CLatLonFmtGeodeticDDDMM_M tenths(u',', u'\u2032', true);
    EXPECT_EQ(Name(tenths), u"DDD°MM′,M"_s);
    const pvcui::CLatLonFmtGeodeticDMMSS_SS seconds(u'.', u'\'', u'"', true);
    EXPECT_EQ(pvcui::FormatLatLon(LatLon(1 + 2 / 60.0 + 3.5 / 3600, 0), seconds, true, false),
              u"1°02'03\".50N"_s);
    EXPECT_EQ(Name(seconds), u"D°MM'SS\".SS"_s);
}

// Writes a layout as one string: a field appears as its type number in brackets, a literal as its
// own text. The checks inside fail the calling test for a part with bLong or bAlt set, or for text
// under a type other than LiteralText.
QString Layout(const CLatLonFormatter& formatter)
{
    CLatLonFormatter::CA parts;
    formatter.DescribeParts(parts);
    QString layout;
    for (const auto& part : parts)
    {
        EXPECT_FALSE(part.bLong || part.bAlt);
        layout += part.text.isEmpty() ? u'[' + QString::number(part.type) + u']' : part.text;
        if (!part.text.isEmpty())
        {
            EXPECT_EQ(part.type, CLatLonFormatter::LiteralText);
        }
    }
    return layout;
}

TEST(LatLonFormatter, PartLayoutsHaveABlankAfterEachMark)
{
    EXPECT_EQ(Layout(Ports), u"[165]° [170]' [181] [182]° [187]' [198]"_s);
    EXPECT_EQ(Layout(Toolbar), u"[166]° [170].[171]' [181] [183]° [187].[188]' [198]"_s);
    EXPECT_EQ(Layout(Streams), u"[165]° [170].[173]' [181] [182]° [187].[190]' [198]"_s);
    EXPECT_EQ(Layout(SecondsFormat),
              u"[165]° [170]' [177].[179]\" [181] [182]° [187]' [194].[196]\" [198]"_s);
    EXPECT_EQ(Layout(pvcui::CLatLonFmtGeodeticDMM_MM(u'.', u'\'', true)),
              u"[165]° [170]'.[173] [181] [182]° [187]'.[190] [198]"_s);
}

TEST(LatLonFormatter, PartsAndBack)
{
    struct
    {
        const CLatLonFormatter& formatter;
        // How many steps of the last shown digit make a degree: 60 minutes, 600 tenths or 6000
        // hundredths of a minute, 360000 hundredths of a second.
        double unitsPerDegree;
    } const formats[] = {{Ports, 60}, {Toolbar, 600}, {Streams, 6000}, {SecondsFormat, 360000}};
    const CGeoPoint points[] = {LatLon(52.123456, 4.987654), LatLon(-33.8599, 151.2111),
                                LatLon(0.00049, -0.00049), LatLon(-89.99999, 179.99),
                                LatLon(45, -179.999999)};
    for (const auto& f : formats)
    {
        for (const CGeoPoint& p : points)
        {
            CLatLonFormatter::CParts parts;
            ASSERT_TRUE(f.formatter.ToParts(parts, p));
            CGeoPoint back;
            ASSERT_TRUE(f.formatter.FromParts(back, parts));
            // Rounding may move a coordinate by half a step at most, for Ports 0.5 / 60 or about
            // 0.0083 degrees. The 1e-12 allows for floating-point error.
            const double half = 0.5 / f.unitsPerDegree + 1e-12;
            EXPECT_NEAR(back.GetLatitude(CGeoPoint::Geodetic, pvc::CAngle::Degrees),
                        p.GetLatitude(CGeoPoint::Geodetic, pvc::CAngle::Degrees), half);
            // Longitudes a whole turn apart are the same meridian: if -179.999999 comes back as
            // 180, the plain difference is about 360, which std::remainder brings down to about
            // 0.000001 in size.
            const double dLon =
                back.GetLongitude(pvc::CAngle::Degrees) - p.GetLongitude(pvc::CAngle::Degrees);
            EXPECT_NEAR(std::remainder(dLon, 360), 0, half);
        }
    }

    // The parts of one format, and no others.
    CLatLonFormatter::CParts parts;
    // Parts hold whole numbers, with the digits after the point on their own: 56.78 seconds become
    // 56 and 78, and 5.06 become 5 and 6. South is 1 in part 181, east is 0 in part 198.
    SecondsFormat.ToParts(parts, LatLon(-(12 + 34 / 60.0 + 56.78 / 3600), 123 + 4 / 60.0 + 5.06 / 3600));
    const std::pair<int, int> expected[] = {{165, 12},  {170, 34}, {177, 56}, {179, 78}, {181, 1},
                                            {182, 123}, {187, 4},  {194, 5},  {196, 6},  {198, 0}};
    for (const auto& [type, value] : expected)
        EXPECT_EQ(parts.Get(type), value) << type;
    // Types 166 to 190 here belong to the layouts of Toolbar and Streams, so a part set for the
    // wrong format would show up.
    for (int type : {166, 171, 173, 183, 188, 190, 200, 217})
        EXPECT_FALSE(parts.IsSet(type)) << type;
}

TEST(LatLonFormatter, FromPartsNeedsEveryPartOfTheFormat)
{
    CLatLonFormatter::CParts parts;
    parts.Set(165, 10);
    parts.Set(170, 30);
    parts.Set(182, 20);
    parts.Set(187, 15);
    // 10°30' and 20°15' make 10.5 and 20.25; starting from 1, 1 shows that FromParts wrote both
    // coordinates.
    CGeoPoint out = LatLon(1, 1);
    ASSERT_TRUE(Ports.FromParts(out, parts)); // no hemispheres: north and east
    EXPECT_EQ(out, LatLon(10.5, 20.25));
    parts.Set(181, 1);
    parts.Set(198, 2); // anything but 1 is east
    ASSERT_TRUE(Ports.FromParts(out, parts));
    EXPECT_EQ(out, LatLon(-10.5, 20.25));

    EXPECT_FALSE(Streams.FromParts(out, parts)); // the hundredths are missing
    // A refused set of parts must leave the point as the last success made it.
    EXPECT_EQ(out, LatLon(-10.5, 20.25));
}

TEST(LatLonFormatterDB, LooksUpByKeyThenFirstThenBuiltIn)
{
    const auto ports = std::make_shared<pvcui::CLatLonFmtGeodeticDMM>(u'\'');
    const auto toolbar = std::make_shared<pvcui::CLatLonFmtGeodeticDDDMM_M>(u'.', u'\'', false);
    // Only slot 7 is filled, so the starting index 2, an index below 0 and one past the end fall
    // back to the first formatter there is.
    const pvcui::CLatLonFormatterDB app({{7, ports}});
    EXPECT_EQ(app.GetCurrentIndex(), 2);
    EXPECT_EQ(app.GetCurrent(), ports);
    EXPECT_EQ(app.Get(-1), ports);
    EXPECT_EQ(app.Get(99), ports);
    EXPECT_EQ(app.Get(7), ports);

    // The pairs leave ports at 1 and 3 and toolbar nowhere: the later pair took key 3, and key -4
    // is dropped. Slot 0 is empty, so Get(0) goes on to slot 1.
    pvcui::CLatLonFormatterDB several({{3, toolbar}, {1, ports}, {3, ports}, {-4, toolbar}});
    EXPECT_EQ(several.Get(3), ports); // replaced by the later pair
    EXPECT_EQ(several.Get(0), ports);
    several.SetCurrentIndex(1);
    EXPECT_EQ(several.GetCurrent(), ports);

    const pvcui::CLatLonFormatterDB empty({});
    const auto builtIn = empty.Get(0);
    ASSERT_TRUE(builtIn);
    EXPECT_EQ(Name(*builtIn), u"D°MM'SS.SS\""_s);
    EXPECT_EQ(empty.GetCurrent().get(), builtIn.get()); // one instance for the program
}

TEST(LatLonFormatterDB, DatumsAndFormatLists)
{
    const auto first = std::make_shared<pvcui::CLatLonFmtGeodeticDMM>(u'\'');
    const auto sameName = std::make_shared<pvcui::CLatLonFmtGeodeticDMM>(u'\'');
    const auto other = std::make_shared<pvcui::CLatLonFmtGeodeticDMM_MM>(u'.', u'\'', false);
    // Two formatter objects share one name under keys 0 and 2. The list goes by key and not by the
    // order of the pairs, so first is listed and sameName skipped, although sameName is the
    // current one at the starting index 2.
    const pvcui::CLatLonFormatterDB db({{2, sameName}, {0, first}, {5, other}});

    std::vector<pvcui::CLatLonFormatterDB::FormatterPtr> formatters;
    std::vector<QString> codes, labels;
    db.ListFormats(formatters, codes, labels);
    ASSERT_EQ(formatters.size(), 2u);
    EXPECT_EQ(formatters[0], first);
    EXPECT_EQ(formatters[1], other);
    EXPECT_EQ(codes, (std::vector<QString>{u"WGE"_s, u"WGE"_s}));
    EXPECT_EQ(labels, (std::vector<QString>{u"D°MM' (WGS84)"_s, u"D°MM.MM' (WGS84)"_s}));

    std::vector<QString> shortNames = {u"stale"_s}, longNames;
    // codes still holds two entries from ListFormats and shortNames a stale one; a single entry in
    // each afterwards shows that ListDatums replaces them.
    db.ListDatums(codes, shortNames, longNames);
    EXPECT_EQ(codes, std::vector<QString>{u"WGE"_s});
    EXPECT_EQ(shortNames, std::vector<QString>{u"WGS84"_s});
    EXPECT_EQ(longNames, std::vector<QString>{u"World Geodetic System 1984 (WGS84)"_s});

    QString name;
    EXPECT_EQ(db.GetDatumName(name, *other, false), u"WGS84"_s);
    EXPECT_EQ(db.GetDatumName(name, *other, true), u"World Geodetic System 1984 (WGS84)"_s);

    EXPECT_EQ(db.GetFormatterForDatum(u"WGE"_s), sameName); // current index 2
    EXPECT_FALSE(db.GetFormatterForDatum(u"OSGB"_s));

    const CGeoPoint in = LatLon(50, 1);
    CGeoPoint out;
    EXPECT_TRUE(db.ConvertToDatum(out, in, u"WGE"_s));
    // After this, the equality below can only come from the copy made by the refused call.
    out.Invalidate();
    EXPECT_FALSE(db.ConvertToDatum(out, in, u"OSGB"_s));
    EXPECT_EQ(out, in); // copied all the same
    out.Invalidate();
    // Codes are compared with regard to case, so wge is refused just like OSGB.
    EXPECT_FALSE(db.ConvertFromDatum(out, in, u"wge"_s));
    EXPECT_EQ(out, in);

    QString code;
    pvcui::CLatLonFormatterDB::FormatterPtr chosen;
    db.ChooseDatum(out, code, chosen, in);
    EXPECT_EQ(code, u"WGE"_s);
    EXPECT_EQ(chosen, sameName);
}

TEST(LatLonFormatterDB, SubstitutionTableReadsBareCoordinatesAsNorthAndEast)
{
    const pvcui::CLatLonFormatterDB db({});
    const pvc::CCharacterSubstitutionTable table = db.GetSubstitutionTable();
    EXPECT_TRUE(table.IsLatitudeNorthByDefault());
    EXPECT_TRUE(table.IsLongitudeEastByDefault());
    CGeoPoint p;
    ASSERT_TRUE(pvc::ParseLatLonText(p, u"50.5 1.25"_s, table));
    EXPECT_EQ(p, LatLon(50.5, 1.25));
    // What a format writes reads back.
    ASSERT_TRUE(
        pvc::ParseLatLonText(p, pvcui::FormatLatLon(LatLon(-52.5, -4.25), Toolbar, true, true), table));
    // Toolbar writes 30.0 and 15.0 minutes without loss, and the letters S and W overrule the
    // north and east defaults.
    EXPECT_EQ(p, LatLon(-52.5, -4.25));
}
} // namespace
