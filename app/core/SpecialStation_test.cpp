#include "core/SpecialStation.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace hv;

namespace
{
TEST(SpecialStation, LooksUpTheStationNumberExactly)
{
    // number, offset in metres
    const std::pair<QString, double> known[] = {
        {u"1421A"_s, 0.5}, {u"1437A"_s, 0.5}, {u"1437B"_s, 0.47}, {u"1440"_s, 0.59}, {u"1565"_s, 0.6}};
    for (const auto& [number, metres] : known)
    {
        SCOPED_TRACE(number.toStdString());
        const CSpecialStation station(number);
        ASSERT_TRUE(station.IsKnown());
        EXPECT_DOUBLE_EQ(station.GetOffset(false).GetValue(pvc::CDistance::Metres), -metres);
        EXPECT_TRUE(station.GetOffset(true).IsZero());
    }
    EXPECT_EQ(CSpecialStation(u"1421A"_s).GetIndex(), 0);
    EXPECT_EQ(CSpecialStation(u"1565"_s).GetIndex(), 64);

    for (const QString& number : {u"1437a"_s, u"1432"_s, u""_s, u" 1437A"_s, u"1437A "_s, u"NL30"_s})
    {
        SCOPED_TRACE(number.toStdString());
        const CSpecialStation station(number);
        EXPECT_FALSE(station.IsKnown());
        EXPECT_EQ(station.GetIndex(), -1);
        EXPECT_TRUE(station.GetOffset(false).IsZero());
    }
}

TEST(SpecialStation, DatumNamesAndHomeStationCodes)
{
    EXPECT_EQ(GetLatDatumName(u"NL30"_s), u"approximate LAT"_s);
    EXPECT_EQ(GetLatDatumName(u"NL11"_s), u"approximate LAT"_s);
    EXPECT_EQ(GetLatDatumName(u"NL80"_s), u"approximate LAT"_s);
    for (const QString& code : {u"NL31"_s, u"nl30"_s, u"NL300"_s, u"NL3"_s, u""_s, u"1437A"_s})
        EXPECT_EQ(GetLatDatumName(code), u"LAT"_s) << code.toStdString();

    for (const QString& code : {u"NL"_s, u"NL3"_s, u"NL30"_s, u"NLXX"_s})
        EXPECT_TRUE(IsHomeStationCode(code)) << code.toStdString();
    for (const QString& code : {u"NL300"_s, u"NL30A1"_s, u"nl30"_s, u"N"_s, u""_s, u"BE30"_s, u"1437"_s})
        EXPECT_FALSE(IsHomeStationCode(code)) << code.toStdString();
    EXPECT_TRUE(IsCountryStationCode(u"NL12"_s));
}
} // namespace
