/*
 * Checks the built registries by the text they produce. The Format overloads look a formatter up
 * through the registry's current choice, so a case that changes the unit also changes the text.
 * The first test formats sample values under a fixed US English locale; the second replaces that
 * locale with one that throws and reads which step was left in the thread's context list.
 */
#include "core/FormatterDBs.h"

#include "env/ContextScope.h"
#include "pmx/LocaleProvider.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;
using pvc::CDistance;
using pvc::CSpeed;

namespace
{
class FormatterDBsTest : public testing::Test
{
protected:
    // A member, so the locale is in place before a test body starts and until it ends; expected
    // texts with a decimal point depend on it.
    pmx::CScopedLocaleProvider m_locale{pmx::CFixedLocaleProvider::EnglishUS()};
};

QString Format(const pvcui::CDistanceFormatterDB& db, double metres)
{
    QString text;
    return db.Get(db.unit)->Format(text, CDistance(metres, CDistance::Metres));
}

QString Format(const pvcui::CSpeedFormatterDB& db, double knots)
{
    QString text;
    return db.Get(db.unit)->Format(text, CSpeed(knots, CSpeed::Knots));
}

QString Format(const pvcui::CBrgFormatterAbsDB& db, double degrees)
{
    return pvcui::FormatBrg(pvc::CBrg(degrees, pvc::CAngle::Degrees), 3, *db.Get(db.reference, db.kind));
}

TEST_F(FormatterDBsTest, EachQuantityStartsWithItsFormattersAndChoice)
{
    const hv::SFormatterDBs dbs = hv::CreateFormatterDBs();
    // The rows hold references into the registries of dbs, which therefore has to outlive the
    // table.
    const struct
    {
        const char* what;
        const pvcui::CDistanceFormatterDB& db;
        double metres;
        const char16_t* inMetres;
        const char16_t* inFeet;
    } distances[] = {
        {"heights", *dbs.heights, -0.34, u"-0.4 m", u"-1.2 ft"},
        {"heights without units", *dbs.heightsNoUnits, 1.57, u"1.5", u"5.1"},
        {"height differences", *dbs.heightDifferences, 0.34, u"+0.3 m", u"+1.1 ft"},
        {"mean sea level", *dbs.meanSeaLevelHeights, 12.345, u"12.34 m", u"40.50 ft"},
        {"constituent amplitudes", *dbs.constituentAmplitudes, 1.57, u"1.570 m", u"5.150 ft"},
        {"depths", *dbs.depths, -1.25, u"-1.3 m", u"-4.2 ft"},
    };
    for (const auto& d : distances)
    {
        EXPECT_EQ(d.db.unit, CDistance::Metres) << d.what;
        EXPECT_EQ(d.db.GetUnits(), (std::vector<int>{CDistance::Metres, CDistance::Feet})) << d.what;
        EXPECT_EQ(Format(d.db, d.metres), QString::fromUtf16(d.inMetres)) << d.what;
        QString text;
        // Feet are cut from the original metres, not from the cut ones: -0.34 m is -1.115 ft and
        // shows as -1.2 ft, while -0.4 m would give -1.4 ft.
        EXPECT_EQ(d.db.Get(CDistance::Feet)->Format(text, CDistance(d.metres, CDistance::Metres)),
                  QString::fromUtf16(d.inFeet))
            << d.what;
        // A unit not filed falls back to metres.
        EXPECT_EQ(d.db.Get(CDistance::Kilometres), d.db.Get(CDistance::Metres)) << d.what;
    }
    EXPECT_EQ(dbs.distances->unit, CDistance::NauticalMiles);
    EXPECT_EQ(Format(*dbs.distances, 12345), u"6.67 nM");

    pvc::CGeoPoint point;
    point.SetLatLon(52.5, 4.25, 0, pvc::CAngle::Degrees, false);
    const struct
    {
        const char* what;
        const pvcui::CLatLonFormatterDB& db;
        const char16_t* position;
    } positions[] = {
        {"ports", *dbs.portLatLons, u"52\u00B030'N 4\u00B015'E"},
        {"streams", *dbs.streamLatLons, u"52\u00B030.00'N 4\u00B015.00'E"},
        {"toolbar", *dbs.toolbarLatLons, u"52\u00B030.0'N 004\u00B015.0'E"},
    };
    for (const auto& p : positions)
    {
        // Each holds its one format under key 7, which the current index falls back to.
        EXPECT_EQ(p.db.GetCurrent(), p.db.Get(7)) << p.what;
        EXPECT_EQ(pvcui::FormatLatLon(point, *p.db.GetCurrent(), true, true), QString::fromUtf16(p.position))
            << p.what;
    }

    QString text;
    EXPECT_EQ(dbs.celestialAltitudes->Get(unsigned(dbs.celestialAltitudes->index))
                  ->Format(text, pvc::CAngle(-12.6, pvc::CAngle::Degrees)),
              u"-13\u00B0");
    for (const auto* bearings : {dbs.celestialAzimuths.get(), dbs.streamBearings.get()})
    {
        EXPECT_EQ(bearings->reference, 0);
        EXPECT_EQ(bearings->kind, 1);
        EXPECT_EQ(Format(*bearings, 45.5), u"046\u00B0");
    }
    EXPECT_EQ(Format(*dbs.streamBearingsNoUnits, 45.5), u"046");

    EXPECT_EQ(dbs.streamSpeeds->unit, CSpeed::Knots);
    EXPECT_EQ(Format(*dbs.streamSpeeds, 12.6), u"13.0 kn");
    EXPECT_EQ(Format(*dbs.streamSpeedsNoUnits, 12.6), u"13.0");
    // The struct is const, but that covers the pointers and not the registries behind them, so the
    // unit can be set. 12.6 kn is about 6.48 m/s and shows as 6.50.
    dbs.streamSpeeds->unit = CSpeed::MetresPerSecond;
    EXPECT_EQ(Format(*dbs.streamSpeeds, 12.6), u"6.50 m/s");

    auto& velocities = *dbs.streamVelocities;
    EXPECT_EQ(velocities.unit, CSpeed::Knots);
    // The components are metres per second, east then north: the speed is sqrt(0.3² + 0.6²) = 0.67
    // m/s or 1.3 kn, and the direction, clockwise from north, is 153 degrees.
    EXPECT_EQ(velocities.Get(velocities)->Format(text, pvc::CVelocity(0.3, -0.6), 3), u"1.3 kn, 153\u00B0");
    velocities.unit = CSpeed::MetresPerSecond;
    EXPECT_EQ(velocities.Get(velocities)->Format(text, pvc::CVelocity(0.3, -0.6), 3), u"0.67 m/s, 153\u00B0");

    EXPECT_TRUE(dbs.dateTimes->GetTimeZone() == pvc::CTimeZone::GetDefault());
    EXPECT_EQ(dbs.dateTimes->GetLocale(), LCID(LOCALE_USER_DEFAULT));
    EXPECT_EQ(dbs.dateTimes->GetDstMode(), 2);
    EXPECT_EQ(dbs.dateTimeSpans->Get(false, 3, LOCALE_USER_DEFAULT)->Format(text, pvc::CDateTimeSpan(2.25)),
              u"2 days, 6:00");
}

// A locale that cannot be read at all.
class CBrokenLocale : public pmx::ILocaleProvider
{
public:
    QString GetLocaleInfo(LCID, LCTYPE) const override { throw std::runtime_error("no locale"); }
};

TEST_F(FormatterDBsTest, AFailureNamesTheRegistryBeingBuilt)
{
    // Drops contexts that earlier code left on this thread, without which the count of one below
    // could fail.
    env::GetThreadContexts().TakeAll();
    {
        const pmx::CScopedLocaleProvider broken(std::make_shared<CBrokenLocale>());
        EXPECT_THROW(hv::CreateFormatterDBs(), std::runtime_error);
    }
    const env::CContextList contexts = env::GetThreadContexts().TakeAll();
    // Steps that finished have taken their contexts off again, so the failed one stands alone.
    // ASSERT stops the test here, since front() on an empty list is undefined.
    ASSERT_EQ(contexts.size(), 1u);
    // This is the first step that needs the locale; the formatters before it are built without
    // reading it.
    EXPECT_EQ(contexts.front().what, u"Setting editor formats for datetimes");
}
} // namespace
