/*
 * Checks the unit conversions, the wrapping of bearings and the vector arithmetic of velocities
 * against fixed numbers. Where a result must match to the last bit it is compared with EXPECT_EQ;
 * where rounding is allowed, a small tolerance is given. NaN is not equal to itself, so invalid
 * results are tested with isnan, IsValid or their bits.
 */
#include "pvc/Angle.h"
#include "pvc/Brg.h"
#include "pvc/Speed.h"
#include "pvc/Velocity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;
using pvc::CAngle;
using pvc::CBrg;
using pvc::CSpeed;
using pvc::CVelocity;

namespace
{
TEST(Angle, UnitsUseTheConstantsAsWritten)
{
    EXPECT_EQ(CAngle(90, CAngle::Degrees).GetValue(CAngle::Degrees), 90.0);
    EXPECT_EQ(CAngle(90, CAngle::Minutes).GetValue(CAngle::Degrees), 1.5);
    EXPECT_EQ(CAngle(5400, CAngle::Seconds).GetValue(CAngle::Degrees), 1.5);
    // The expected value is written as the same division the constructor does. Multiplying by a
    // rounded inverse could differ in the last bit and fail this exact comparison.
    EXPECT_EQ(CAngle(1, CAngle::Radians).GetValue(CAngle::Degrees), 1 / 0.017453292519943295);
    EXPECT_EQ(CAngle(1600, CAngle::Mils).GetValue(CAngle::Degrees), 1600 / 17.77777777777778);
    EXPECT_EQ(CAngle(2, CAngle::Degrees).GetValue(CAngle::Minutes), 120.0);
    EXPECT_EQ(CAngle(2, CAngle::Degrees).GetValue(CAngle::Seconds), 7200.0);
    EXPECT_EQ(CAngle(2, CAngle::Degrees).GetValue(CAngle::Radians), 2 * 0.017453292519943295);
    EXPECT_EQ(CAngle(2, CAngle::Degrees).GetValue(CAngle::Mils), 2 * 17.77777777777778);
    EXPECT_EQ(CAngle(-400, CAngle::Degrees).GetValue(CAngle::Degrees), -400.0); // not wrapped
}

TEST(Angle, UnknownUnitsGiveNaNOrEmptyTexts)
{
    // 5 is the first number after the last angle unit, so it catches a range check that is off by
    // one; -1 does the same at the lower end.
    for (int unit : {5, -1, 99})
    {
        SCOPED_TRACE(unit);
        EXPECT_TRUE(std::isnan(CAngle(1, CAngle::Degrees).GetValue(unit)));
        EXPECT_TRUE(std::isnan(CAngle(1, unit).GetValue(CAngle::Degrees)));
        EXPECT_TRUE(std::isnan(CBrg(1, unit).GetValue(CAngle::Degrees)));
        EXPECT_EQ(CAngle::GetUnitAbbreviation(unit), QString());
    }
    // Speeds have six units, so here the first unknown number is 6.
    for (int unit : {6, -1, 99})
    {
        SCOPED_TRACE(unit);
        EXPECT_TRUE(std::isnan(CSpeed(1, CSpeed::Knots).GetValue(unit)));
        EXPECT_FALSE(CSpeed(1, unit).IsValid());
        EXPECT_EQ(CSpeed::GetUnitAbbreviation(unit), QString());
    }
    for (int reference : {3, -1, 1000})
        EXPECT_EQ(CBrg::GetReferenceLetter(reference), QString());
    EXPECT_EQ(CAngle::GetUnitAbbreviation(CAngle::Degrees), u"\u00B0"_s);
    EXPECT_EQ(CAngle::GetUnitAbbreviation(CAngle::Minutes), u"'"_s);
    EXPECT_EQ(CAngle::GetUnitAbbreviation(CAngle::Seconds), u"\""_s);
    EXPECT_EQ(CAngle::GetUnitAbbreviation(CAngle::Radians), u"rad"_s);
    EXPECT_EQ(CAngle::GetUnitAbbreviation(CAngle::Mils), u"\u00B5"_s);
    EXPECT_EQ(CBrg::GetReferenceLetter(CBrg::True), u"T"_s);
    EXPECT_EQ(CBrg::GetReferenceLetter(CBrg::Magnetic), u"M"_s);
    EXPECT_EQ(CBrg::GetReferenceLetter(CBrg::Compass), u"C"_s);
}

TEST(Brg, AlwaysWrappedIntoAFullCircle)
{
    struct CCase
    {
        double value;
        int unit;
        double degrees;
    };
    // Worked examples: 725 - 2 * 360 = 5; -30 minutes are -0.5 degrees and become 359.5; 21600
    // minutes are a full circle and become 0. The case -1e-20 is the delicate one: adding 360
    // rounds to exactly 360, which must still come out as 0.
    const CCase cases[] = {
        {-90, CAngle::Degrees, 270}, {725, CAngle::Degrees, 5},    {std::numbers::pi, CAngle::Radians, 180},
        {1600, CAngle::Mils, 90},    {-1e-20, CAngle::Degrees, 0}, {360, CAngle::Degrees, 0},
        {-720, CAngle::Degrees, 0},  {21600, CAngle::Minutes, 0},  {-30, CAngle::Minutes, 359.5},
    };
    for (const CCase& c : cases)
    {
        const double degrees = CBrg(c.value, c.unit).GetValue(CAngle::Degrees);
        EXPECT_NEAR(degrees, c.degrees, 1e-12) << c.value << " unit " << c.unit;
        EXPECT_GE(degrees, 0.0);
        // The upper bound is exclusive. The tolerance above would not notice a result just below 0
        // or a wrap that is missing for 360 itself.
        EXPECT_LT(degrees, 360.0);
    }
    EXPECT_TRUE(std::isnan(CBrg(std::nan(""), CAngle::Degrees).GetValue(CAngle::Degrees)));
    // Infinity has no place on a circle and must become NaN, not some bearing.
    EXPECT_TRUE(std::isnan(CBrg(HUGE_VAL, CAngle::Degrees).GetValue(CAngle::Degrees)));
}

TEST(Brg, Arithmetic)
{
    auto degrees = [](const CBrg& b) { return b.GetValue(CAngle::Degrees); };
    CBrg a(10, CAngle::Degrees);
    // 10 - 350 = -340, which wraps to 20.
    a -= CBrg(350, CAngle::Degrees);
    EXPECT_EQ(degrees(a), 20.0);
    CBrg b(350, CAngle::Degrees);
    b -= CBrg(10, CAngle::Degrees);
    EXPECT_EQ(degrees(b), 340.0);
    CBrg c(350, CAngle::Degrees);
    c += CBrg(20, CAngle::Degrees);
    EXPECT_EQ(degrees(c), 10.0);

    // Reversed means mirrored at north, 360 - 30 = 330, and not the opposite course 210. North
    // itself must stay 0 and not become 360.
    EXPECT_EQ(degrees(CBrg(30, CAngle::Degrees).GetReversed()), 330.0);
    EXPECT_EQ(degrees(CBrg(0, CAngle::Degrees).GetReversed()), 0.0);
    // The shorter way round to north: 360 - 200 = 160. The largest possible result is 180.
    EXPECT_EQ(degrees(CBrg(200, CAngle::Degrees).GetDeviationFromNorth()), 160.0);
    EXPECT_EQ(degrees(CBrg(180, CAngle::Degrees).GetDeviationFromNorth()), 180.0);
    EXPECT_EQ(degrees(CBrg(90, CAngle::Degrees).GetDeviationFromNorth()), 90.0);
    EXPECT_EQ(CBrg(90, CAngle::Degrees).GetSin(), 1.0);
    // 90 degrees in radians is rounded, so the cosine is only close to 0, while the sine still
    // rounds to exactly 1.
    EXPECT_NEAR(CBrg(90, CAngle::Degrees).GetCos(), 0, 1e-15);
    EXPECT_EQ(CBrg(0, CAngle::Degrees).GetCos(), 1.0);

    CBrg invalid(std::nan(""), CAngle::Degrees);
    invalid += CBrg(10, CAngle::Degrees);
    EXPECT_TRUE(std::isnan(degrees(invalid)));
    EXPECT_TRUE(std::isnan(degrees(CBrg(std::nan(""), CAngle::Degrees).GetReversed())));
    // Both sides are wrapped when they are constructed, so equal directions compare as equal.
    EXPECT_TRUE(CBrg(370, CAngle::Degrees) == CBrg(10, CAngle::Degrees));
}

TEST(Speed, Units)
{
    EXPECT_EQ(CSpeed(1, CSpeed::Knots).GetValue(CSpeed::MetresPerSecond), 0.5144444444444445);
    EXPECT_EQ(CSpeed(1, CSpeed::Knots).GetValue(CSpeed::Knots), 1.0);
    EXPECT_EQ(CSpeed(36, CSpeed::KilometresPerHour).GetValue(CSpeed::MetresPerSecond),
              36 * 0.2777777777777778);
    EXPECT_EQ(CSpeed(1, CSpeed::MilesPerHour).GetValue(CSpeed::MetresPerSecond), 0.44704);
    // Not 0.3048: the comparison is exact, so the factor's last digits matter.
    EXPECT_EQ(CSpeed(1, CSpeed::FeetPerSecond).GetValue(CSpeed::MetresPerSecond), 0.30479999999999996);
    EXPECT_EQ(CSpeed(150, CSpeed::CentimetresPerSecond).GetValue(CSpeed::MetresPerSecond), 1.5);
    // Listed in the order of the unit numbers, which the loop uses as the index.
    const char16_t* abbreviations[] = {u"km/h", u"kn", u"mph", u"m/s", u"fps", u"cm/s"};
    for (int unit = 0; unit < CSpeed::UnitCount; ++unit)
        EXPECT_EQ(CSpeed::GetUnitAbbreviation(unit), QString::fromUtf16(abbreviations[unit]));
    // Compared as bits, since this NaN would not be equal even to itself. The pattern has a clear
    // sign and all other bits set.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(CSpeed::Invalid().GetValue(CSpeed::MetresPerSecond)),
              0x7FFFFFFFFFFFFFFFull);
}

TEST(Velocity, FromBearingAndBack)
{
    const CVelocity east = CVelocity::FromBrgAndSpeed(CBrg(90, CAngle::Degrees), 1);
    EXPECT_EQ(east.GetEast(), 1.0);
    // The cosine of the rounded right angle, not a true 0; exact equality fixes how it is
    // computed.
    EXPECT_EQ(east.GetNorth(), 6.123233995736766e-17);
    EXPECT_EQ(east.GetDirection().GetValue(CAngle::Degrees), 90.0);
    EXPECT_EQ(east.GetSpeed().GetValue(CSpeed::MetresPerSecond), 1.0);

    // A zero vector has no direction of its own; 0 degrees is expected, not NaN.
    const CVelocity still(0, 0);
    EXPECT_EQ(still.GetDirection().GetValue(CAngle::Degrees), 0.0);
    EXPECT_EQ(still.GetSpeed().GetValue(CSpeed::MetresPerSecond), 0.0);

    const CVelocity southWest(-3, -3);
    EXPECT_NEAR(southWest.GetDirection().GetValue(CAngle::Degrees), 225, 1e-12);
    // The length of the vector: 9 + 9 under the root.
    EXPECT_NEAR(southWest.GetSpeed().GetValue(CSpeed::MetresPerSecond), std::sqrt(18.0), 1e-12);

    // -3 * 2 + 6 = 0 and -3 * 2 + 7 = 1. Small whole numbers are exact in a double, so equality
    // holds.
    EXPECT_TRUE(southWest * 2 + CVelocity(6, 7) == CVelocity(0, 1));
}
} // namespace
