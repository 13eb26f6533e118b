/*
 * Checks the station table and the two code lookups through their public functions: a
 * CSpecialStation is built from a number, then asked for its index and offset. The first test
 * samples a few rows and near misses, the second does the same for datum names and home codes. The
 * last one repeats the full table and the full list of approximate codes, so a changed value, row
 * order or list entry fails here. The tests share no state.
 */
#include "core/SpecialStation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;
using namespace hv;

namespace
{
// A number in the table gives its offset negated; a near miss gives the unknown state.
TEST(SpecialStation, LooksUpTheStationNumberExactly)
{
    // number, offset in metres
    const std::pair<QString, double> known[] = {
        {u"1421A"_s, 0.5}, {u"1437A"_s, 0.5}, {u"1437B"_s, 0.47}, {u"1440"_s, 0.59}, {u"1565"_s, 0.6}};
    for (const auto& [number, metres] : known)
    {
        // The checks below don't print the number, so the trace adds it to their failure messages.
        SCOPED_TRACE(number.toStdString());
        const CSpecialStation station(number);
        // ASSERT leaves the whole test, not just this pass, so a missing row also stops the later
        // samples.
        ASSERT_TRUE(station.IsKnown());
        // The table holds positive metres and the lookup negates them: 1437B is listed with 0.47
        // and gives -0.47.
        EXPECT_DOUBLE_EQ(station.GetOffset(false).GetValue(pvc::CDistance::Metres), -metres);
        EXPECT_TRUE(station.GetOffset(true).IsZero());
    }
    // The index is the zero-based row, so the last of 65 rows is 64.
    EXPECT_EQ(CSpecialStation(u"1421A"_s).GetIndex(), 0);
    EXPECT_EQ(CSpecialStation(u"1565"_s).GetIndex(), 64);

    // A lower-case suffix, a number that falls between two rows, an empty text, a space on either
    // side, and a home code, which belongs to the other lookups.
    for (const QString& number : {u"1437a"_s, u"1432"_s, u""_s, u" 1437A"_s, u"1437A "_s, u"NL30"_s})
    {
        SCOPED_TRACE(number.toStdString());
        const CSpecialStation station(number);
        EXPECT_FALSE(station.IsKnown());
        EXPECT_EQ(station.GetIndex(), -1);
        // An unknown station gives the same zero as GetOffset(true), so only IsKnown or the index
        // tells the two apart.
        EXPECT_TRUE(station.GetOffset(false).IsZero());
    }
}

TEST(SpecialStation, DatumNamesAndHomeStationCodes)
{
    EXPECT_EQ(GetLatDatumName(u"NL30"_s), u"approximate LAT"_s);
    EXPECT_EQ(GetLatDatumName(u"NL11"_s), u"approximate LAT"_s);
    EXPECT_EQ(GetLatDatumName(u"NL80"_s), u"approximate LAT"_s);
    // NL31 has the form of a home code but is not listed; the others differ in case, length or
    // prefix.
    for (const QString& code : {u"NL31"_s, u"nl30"_s, u"NL300"_s, u"NL3"_s, u""_s, u"1437A"_s})
        EXPECT_EQ(GetLatDatumName(code), u"LAT"_s) << code.toStdString();

    // The two letters alone are enough, and what follows them need not be digits.
    for (const QString& code : {u"NL"_s, u"NL3"_s, u"NL30"_s, u"NLXX"_s})
        EXPECT_TRUE(IsHomeStationCode(code)) << code.toStdString();
    // "NL300" has five characters, one above the limit, although its prefix is right.
    for (const QString& code : {u"NL300"_s, u"NL30A1"_s, u"nl30"_s, u"N"_s, u""_s, u"BE30"_s, u"1437"_s})
        EXPECT_FALSE(IsHomeStationCode(code)) << code.toStdString();
    EXPECT_TRUE(IsCountryStationCode(u"NL12"_s));
}

// The whole table in its order (read down each column of the published listing), and every station code
// whose chart datum is only approximately the lowest astronomical tide.
TEST(SpecialStation, HoldsThePublishedTableInOrder)
{
    // The position in this array is the expected index, so a row added to the table goes in at the
    // same place here and raises the count below.
    const std::pair<QString, double> table[] = {
        {u"1421A"_s, 0.50}, {u"1423"_s, 0.40},  {u"1425"_s, 0.50},  {u"1425A"_s, 0.50}, {u"1426"_s, 0.60},
        {u"1427"_s, 0.50},  {u"1428"_s, 0.60},  {u"1429"_s, 0.50},  {u"1430"_s, 0.50},  {u"1431"_s, 0.50},
        {u"1433A"_s, 0.40}, {u"1436"_s, 0.50},  {u"1437A"_s, 0.50}, {u"1437B"_s, 0.47}, {u"1438"_s, 0.47},
        {u"1438A"_s, 0.50}, {u"1438B"_s, 0.50}, {u"1439"_s, 0.51},  {u"1439A"_s, 0.50}, {u"1440"_s, 0.59},
        {u"1440A"_s, 0.56}, {u"1441"_s, 0.54},  {u"1441A"_s, 0.50}, {u"1442"_s, 0.44},  {u"1443"_s, 0.33},
        {u"1444"_s, 0.27},  {u"1445"_s, 0.27},  {u"1449"_s, 0.52},  {u"1450"_s, 0.52},  {u"1450A"_s, 0.52},
        {u"1451"_s, 0.47},  {u"1452"_s, 0.38},  {u"1453"_s, 0.27},  {u"1454"_s, 0.31},  {u"1454A"_s, 0.50},
        {u"1455"_s, 0.32},  {u"1456"_s, 0.23},  {u"1458"_s, 0.48},  {u"1458A"_s, 0.50}, {u"1459"_s, 0.49},
        {u"1459A"_s, 0.51}, {u"1460"_s, 0.46},  {u"1461"_s, 0.50},  {u"1463"_s, 0.49},  {u"1466"_s, 0.40},
        {u"1467"_s, 0.50},  {u"1467A"_s, 0.50}, {u"1468"_s, 0.40},  {u"1469"_s, 0.40},  {u"1470"_s, 0.50},
        {u"1470A"_s, 0.40}, {u"1470B"_s, 0.50}, {u"1472"_s, 0.50},  {u"1473"_s, 0.46},  {u"1473A"_s, 0.44},
        {u"1474"_s, 0.49},  {u"1475"_s, 0.41},  {u"1475B"_s, 0.50}, {u"1475C"_s, 0.50}, {u"1539"_s, 0.50},
        {u"1539A"_s, 0.60}, {u"1542"_s, 0.60},  {u"1562"_s, 0.50},  {u"1564"_s, 0.60},  {u"1565"_s, 0.60}};
    // The loop asks only for the rows held here, so a row dropped from this copy would go
    // unnoticed without the count.
    ASSERT_EQ(std::size(table), 65u);
    for (std::size_t i = 0; i < std::size(table); ++i)
    {
        const auto& [number, metres] = table[i];
        SCOPED_TRACE(number.toStdString());
        const CSpecialStation station(number);
        // The lookup stops at the first match, so a number listed twice would give the earlier
        // index on its second row and fail.
        EXPECT_EQ(station.GetIndex(), int(i));
        EXPECT_NEAR(station.GetOffset(false).GetValue(pvc::CDistance::Metres), -metres, 1e-12);
    }

    const QString approximate[] = {u"NL11"_s, u"NL12"_s, u"NL14"_s, u"NL16"_s, u"NL17"_s, u"NL19"_s,
                                   u"NL20"_s, u"NL22"_s, u"NL30"_s, u"NL34"_s, u"NL40"_s, u"NL44"_s,
                                   u"NL45"_s, u"NL49"_s, u"NL50"_s, u"NL56"_s, u"NL73"_s, u"NL75"_s,
                                   u"NL76"_s, u"NL77"_s, u"NL79"_s, u"NL80"_s};
    ASSERT_EQ(std::size(approximate), 22u);
    int codes = 0;
    // Going through NL00 to NL99 catches a code wrongly treated as approximate as well as one left
    // out.
    for (int n = 0; n < 100; ++n)
    {
        // Two digits filled with zeros: 7 gives "NL07".
        const QString code = u"NL%1"_s.arg(n, 2, 10, QLatin1Char('0'));
        const bool listed =
            std::find(std::begin(approximate), std::end(approximate), code) != std::end(approximate);
        codes += listed;
        EXPECT_EQ(GetLatDatumName(code), listed ? u"approximate LAT"_s : u"LAT"_s) << code.toStdString();
    }
    // A duplicate in the list above, or an entry outside NL00 to NL99, would leave this count
    // below 22.
    EXPECT_EQ(codes, 22);
}
} // namespace
