/*
 * Checks what a choice of units does to the formatter registries, to the stored profile and to the
 * subscribers. Each test gets a temporary registry and freshly built formatters, drives
 * CAccess_ValueFormats, and then compares units, stored texts and the number of passes counted by
 * CUnitsSubscriber. Store and Stored go to the registry key directly, so the profile is checked
 * without the class that reads and writes it.
 */
#include "core/AccessValueFormats.h"

#include "pmx/ProfileKeys.h"
#include "registry/Registry.h"
#include "testing/TemporaryRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;
using pvc::CDistance;
using pvc::CSpeed;

namespace
{
// Has to agree with the names that SetUp passes to SetApplicationProfile and with the section the
// settings use; otherwise Stored would look in the wrong place.
const QString kOptionsKey = u"Software\\Pellmark\\Zelvane\\Options"_s;

// Counts the passes that reached it and runs an optional check inside each.
class CUnitsSubscriber : public pmx::CSubscriber<CAccess_ValueFormats_Publisher>
{
public:
    // Subscribed for as long as the object lives. The publisher is kept by reference, so it has to
    // outlive the subscriber; the tests make the subscriber after the formats, and it goes first.
    explicit CUnitsSubscriber(CAccess_ValueFormats_Publisher& publisher) : m_publisher(publisher)
    {
        m_publisher.Subscribe(this);
    }
    ~CUnitsSubscriber() override { m_publisher.Unsubscribe(this); }

    void OnPublished(CAccess_ValueFormats_Publisher& publisher) override
    {
        EXPECT_EQ(&publisher, &m_publisher);
        ++count;
        // Calling an empty std::function throws, and most tests set no check.
        if (check)
            check();
    }

    int count = 0;
    std::function<void()> check;

private:
    CAccess_ValueFormats_Publisher& m_publisher;
};

// A registry of the test's own, the application's maker and product, and freshly built registries.
class AccessValueFormatsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test stores options
        // without the temporary registry.
        ASSERT_TRUE(m_registry.IsValid());
        // The profile names are set through free functions and outlast the fixture, so the earlier
        // ones are remembered for TearDown to put back.
        m_company = pmx::GetProfileCompanyName();
        m_product = pmx::GetProfileProductName();
        pmx::SetApplicationProfile(u"Pellmark"_s, u"Zelvane"_s);
    }
    void TearDown() override
    {
        pmx::SetApplicationProfile(m_company, m_product);
    }

    // The option as stored: a REG_SZ under the user's "Options" key, or nothing.
    static std::optional<QString> Stored(const QString& name)
    {
        reg::HKEY key = nullptr;
        // A missing key counts as nothing stored, the state a test starts in and the one
        // ForgetOptions restores.
        if (reg::RegOpenKeyEx(reg::HKEY_CURRENT_USER, kOptionsKey, reg::KEY_READ, &key) != ERROR_SUCCESS)
            return std::nullopt;
        QString value;
        const DWORD result = reg::QueryString(key, name, &value);
        // Closed before the result is examined, so the handle is released whether or not the value
        // was found.
        reg::RegCloseKey(key);
        return result == ERROR_SUCCESS ? std::optional(value) : std::nullopt;
    }
    // Creates the key when it is missing, so a choice can be put in place before the first
    // LoadSettings.
    static void Store(const QString& name, const QString& value)
    {
        reg::HKEY key = nullptr;
        // Without a key the following calls have no valid handle, so the failure ends the function
        // at once.
        ASSERT_EQ(reg::RegCreateKeyEx(reg::HKEY_CURRENT_USER, kOptionsKey, reg::KEY_ALL_ACCESS, &key),
                  ERROR_SUCCESS);
        EXPECT_EQ(reg::SetString(key, name, value), ERROR_SUCCESS);
        reg::RegCloseKey(key);
    }
    // Removes the key with everything in it, so that a later save shows itself by bringing the
    // values back.
    static void ForgetOptions()
    {
        ASSERT_EQ(reg::RegDeleteTree(reg::HKEY_CURRENT_USER, kOptionsKey), ERROR_SUCCESS);
    }

    // The units selected on every registry that follows the height or the rate choice.
    void ExpectHeightUnit(int unit) const
    {
        const hv::SFormatterDBs& dbs = m_app.registries;
        EXPECT_EQ(dbs.heights->unit, unit);
        EXPECT_EQ(dbs.heightsNoUnits->unit, unit);
        EXPECT_EQ(dbs.heightDifferences->unit, unit);
        EXPECT_EQ(dbs.meanSeaLevelHeights->unit, unit);
        EXPECT_EQ(dbs.depths->unit, unit);
        // Compared with metres whatever unit was passed: the amplitudes must not follow the choice
        // of heights.
        EXPECT_EQ(dbs.constituentAmplitudes->unit, CDistance::Metres);
    }
    // Also called after a change of heights, to show that the two choices leave each other alone.
    void ExpectSpeedUnit(int unit) const
    {
        const hv::SFormatterDBs& dbs = m_app.registries;
        EXPECT_EQ(dbs.streamSpeeds->unit, unit);
        EXPECT_EQ(dbs.streamSpeedsNoUnits->unit, unit);
        EXPECT_EQ(dbs.streamVelocities->unit, unit);
    }

    zvtest::TemporaryRegistry m_registry;
    hv::SValueFormats m_app{hv::CreateFormatterDBs()};
    // Keeps a reference to m_app, which therefore has to be declared before it.
    CAccess_ValueFormats m_access{m_app};

private:
    QString m_company;
    QString m_product;
};

// Comparing shared pointers compares addresses, so each getter must return the very registry the
// application holds and not one with equal settings.
TEST_F(AccessValueFormatsTest, AccessorsHandOutTheApplicationsRegistries)
{
    const hv::SFormatterDBs& dbs = m_app.registries;
    EXPECT_EQ(m_access.GetHeightFormatterDB(), dbs.heights);
    EXPECT_EQ(m_access.GetHeightNoUnitsFormatterDB(), dbs.heightsNoUnits);
    EXPECT_EQ(m_access.GetMslHeightFormatterDB(), dbs.meanSeaLevelHeights);
    EXPECT_EQ(m_access.GetDepthFormatterDB(), dbs.depths);
    EXPECT_EQ(m_access.GetDistanceFormatterDB(), dbs.distances);
    EXPECT_EQ(m_access.GetPortLatLonFormatterDB(), dbs.portLatLons);
    EXPECT_EQ(m_access.GetStreamLatLonFormatterDB(), dbs.streamLatLons);
    EXPECT_EQ(m_access.GetToolbarLatLonFormatterDB(), dbs.toolbarLatLons);
    EXPECT_EQ(m_access.GetCelestialAltitudeFormatterDB(), dbs.celestialAltitudes);
    EXPECT_EQ(m_access.GetCelestialAzimuthFormatterDB(), dbs.celestialAzimuths);
    EXPECT_EQ(m_access.GetStreamBrgFormatterDB(), dbs.streamBearings);
    EXPECT_EQ(m_access.GetStreamBrgNoUnitsFormatterDB(), dbs.streamBearingsNoUnits);
    EXPECT_EQ(m_access.GetStreamSpeedFormatterDB(), dbs.streamSpeeds);
    EXPECT_EQ(m_access.GetStreamSpeedNoUnitsFormatterDB(), dbs.streamSpeedsNoUnits);
    EXPECT_EQ(m_access.GetStreamVelocityFormatterDB(), dbs.streamVelocities);
    EXPECT_EQ(m_access.GetDateTimeFormatterDB(), dbs.dateTimes);
    EXPECT_EQ(m_access.GetDateTimeSpanFormatterDB(), dbs.dateTimeSpans);
    EXPECT_EQ(&m_access.GetPublisher(), m_app.publisher.get());
    // Before the settings are read.
    EXPECT_EQ(m_access.GetVerticalDatum(), 1);
    EXPECT_EQ(m_access.GetHeightUnits(), 0);
    EXPECT_EQ(m_access.GetStreamVelocityUnits(), 0);
}

// With nothing stored, the defaults 0, 1 and 0 are applied and written. The subscriber exists
// before the load, so a publication during it would be counted.
TEST_F(AccessValueFormatsTest, AFirstRunLeavesTheThreeOptionsInTheProfile)
{
    CUnitsSubscriber subscriber(m_access.GetPublisher());
    m_access.LoadSettings();
    EXPECT_EQ(Stored(u"Height Units"_s), u"0"_s);
    EXPECT_EQ(Stored(u"Vertical Datum (v2)"_s), u"1"_s);
    EXPECT_EQ(Stored(u"Stream Velocity Units"_s), u"0"_s);
    ExpectHeightUnit(CDistance::Metres);
    ExpectSpeedUnit(CSpeed::Knots);
    EXPECT_EQ(m_access.GetVerticalDatum(), 1);
    EXPECT_EQ(subscriber.count, 0);
}

// Each case stores three texts, loads them, and compares the resulting units as well as the texts
// the profile holds afterwards. A readable but unknown number such as 7 selects knots and stays 7;
// "feet" is no number and turns into 0.
TEST_F(AccessValueFormatsTest, LoadingAppliesTheStoredChoicesWithoutPublishing)
{
    const struct
    {
        const char16_t* height;
        const char16_t* datum;
        const char16_t* rate;
        int heightUnit;
        int speedUnit;
        int datumValue;
        // What the profile holds afterwards.
        const char16_t* heightAfter;
        const char16_t* rateAfter;
    } cases[] = {
        {u"1", u"0", u"1", CDistance::Feet, CSpeed::MetresPerSecond, 0, u"1", u"1"},
        {u"0", u"3", u"0", CDistance::Metres, CSpeed::Knots, 3, u"0", u"0"},
        // Unknown options mean metres and knots; they stay in the profile until the next save.
        {u"2", u"1", u"-1", CDistance::Metres, CSpeed::Knots, 1, u"2", u"-1"},
        // Unreadable ones read as the defaults and are written back as those.
        {u"feet", u"", u"7", CDistance::Metres, CSpeed::Knots, 1, u"0", u"7"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(QString::fromUtf16(c.height).toStdString());
        // Every case starts from metres, knots and datum 1, whatever the one before loaded. The
        // profile key is shared between cases, but the three Store calls overwrite all its
        // options.
        hv::SValueFormats app{hv::CreateFormatterDBs()};
        CAccess_ValueFormats access(app);
        CUnitsSubscriber subscriber(access.GetPublisher());
        Store(u"Height Units"_s, QString::fromUtf16(c.height));
        Store(u"Vertical Datum (v2)"_s, QString::fromUtf16(c.datum));
        Store(u"Stream Velocity Units"_s, QString::fromUtf16(c.rate));

        access.LoadSettings();
        EXPECT_EQ(app.registries.heights->unit, c.heightUnit);
        EXPECT_EQ(app.registries.depths->unit, c.heightUnit);
        EXPECT_EQ(app.registries.streamVelocities->unit, c.speedUnit);
        EXPECT_EQ(access.GetVerticalDatum(), c.datumValue);
        EXPECT_EQ(subscriber.count, 0);
        EXPECT_EQ(Stored(u"Height Units"_s), QString::fromUtf16(c.heightAfter));
        EXPECT_EQ(Stored(u"Stream Velocity Units"_s), QString::fromUtf16(c.rateAfter));
        // The datum is not mapped to a unit: a stored 3 is returned as 3 and stays 3 in the
        // profile.
        EXPECT_EQ(Stored(u"Vertical Datum (v2)"_s), QString::number(c.datumValue));
    }
}

// Goes from metres to feet, to feet again and back to metres. The count of passes runs 1, 1, 2,
// because the middle call changes no unit and returns early.
TEST_F(AccessValueFormatsTest, ChoosingFeetSwitchesTheHeightRegistriesSavesAndPublishesOnce)
{
    m_access.LoadSettings();
    CUnitsSubscriber first(m_access.GetPublisher());
    CUnitsSubscriber second(m_access.GetPublisher());
    // Subscribers re-format from the registries, and may read the profile: both are up to date.
    first.check = [this]
    {
        ExpectHeightUnit(CDistance::Feet);
        EXPECT_EQ(Stored(u"Height Units"_s), u"1"_s);
    };

    m_access.SetHeightUnits(1);
    // The check ran inside this pass, so a count of 1 also tells that its expectations were
    // evaluated.
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(second.count, 1);
    ExpectHeightUnit(CDistance::Feet);
    ExpectSpeedUnit(CSpeed::Knots);
    EXPECT_EQ(m_access.GetHeightUnits(), 1);
    EXPECT_EQ(Stored(u"Height Units"_s), u"1"_s);
    EXPECT_EQ(Stored(u"Vertical Datum (v2)"_s), u"1"_s);
    EXPECT_EQ(Stored(u"Stream Velocity Units"_s), u"0"_s);

    // The same choice again neither saves nor publishes.
    ForgetOptions();
    m_access.SetHeightUnits(1);
    EXPECT_EQ(first.count, 1);
    // A save would have created the deleted key again, so finding nothing shows that none took
    // place.
    EXPECT_EQ(Stored(u"Height Units"_s), std::nullopt);

    // The check expects feet and would fail during the pass that announces metres.
    first.check = nullptr;
    m_access.SetHeightUnits(0);
    EXPECT_EQ(first.count, 2);
    EXPECT_EQ(second.count, 2);
    ExpectHeightUnit(CDistance::Metres);
    // The profile was empty before this call, so the 0 can only come from its save.
    EXPECT_EQ(Stored(u"Height Units"_s), u"0"_s);
}

TEST_F(AccessValueFormatsTest, ChoosingMetresPerSecondSwitchesTheRateRegistriesSavesAndPublishesOnce)
{
    CUnitsSubscriber subscriber(m_access.GetPublisher());
    // A value other than the initial 1, so that finding it after the save proves it was loaded and
    // carried along.
    Store(u"Vertical Datum (v2)"_s, u"4"_s);
    m_access.LoadSettings();

    m_access.SetStreamVelocityUnits(1);
    EXPECT_EQ(subscriber.count, 1);
    ExpectSpeedUnit(CSpeed::MetresPerSecond);
    ExpectHeightUnit(CDistance::Metres);
    EXPECT_EQ(m_access.GetStreamVelocityUnits(), 1);
    EXPECT_EQ(Stored(u"Stream Velocity Units"_s), u"1"_s);
    // The datum read at start-up is saved with the units.
    EXPECT_EQ(Stored(u"Vertical Datum (v2)"_s), u"4"_s);

    m_access.SetStreamVelocityUnits(1);
    EXPECT_EQ(subscriber.count, 1);
    // An unknown option is knots, saved as 0.
    m_access.SetStreamVelocityUnits(5);
    // Option 5 maps to knots, a real change from metres per second, and is therefore published;
    // with knots already selected the same call would have done nothing.
    EXPECT_EQ(subscriber.count, 2);
    ExpectSpeedUnit(CSpeed::Knots);
    EXPECT_EQ(Stored(u"Stream Velocity Units"_s), u"0"_s);
}

// Calls the Apply methods without LoadSettings, so that nothing else in the test could have
// written to the profile or published.
TEST_F(AccessValueFormatsTest, ApplyingChangesUnitsOnlyAndSaysWhetherAnythingChanged)
{
    CUnitsSubscriber subscriber(m_access.GetPublisher());
    EXPECT_TRUE(m_access.ApplyHeightUnits(1));
    EXPECT_FALSE(m_access.ApplyHeightUnits(1));
    EXPECT_TRUE(m_access.ApplyStreamVelocityUnits(1));
    EXPECT_FALSE(m_access.ApplyStreamVelocityUnits(1));
    // -3 means metres, and feet were selected before it, so the call reports a change.
    EXPECT_TRUE(m_access.ApplyHeightUnits(-3));
    ExpectHeightUnit(CDistance::Metres);
    ExpectSpeedUnit(CSpeed::MetresPerSecond);
    EXPECT_EQ(subscriber.count, 0);
    EXPECT_EQ(Stored(u"Height Units"_s), std::nullopt);
}

// The text is chosen from the registry's unit at each call, so no settings need to be loaded. The
// expected wording is the built-in one, with no translation in its place.
TEST_F(AccessValueFormatsTest, TheHeightUnitsTextFollowsTheHeightsRegistry)
{
    EXPECT_EQ(m_access.GetHeightUnitsText(), u"Predicted heights are in metres above Chart Datum"_s);
    m_access.SetHeightUnits(1);
    EXPECT_EQ(m_access.GetHeightUnitsText(), u"Predicted heights are in feet above Chart Datum"_s);
}

TEST_F(AccessValueFormatsTest, TheDateTimeZoneReachesTheEditorsRegistryWithoutPublishing)
{
    CUnitsSubscriber subscriber(m_access.GetPublisher());
    pvc::CTimeZone zone = pvc::CTimeZone::GetDefault();
    zone.Bias = -60;
    m_access.SetDateTimeZone(zone);
    // Read back through the getter, which shows that the shared registry itself was changed.
    EXPECT_TRUE(m_access.GetDateTimeFormatterDB()->GetTimeZone() == zone);
    EXPECT_EQ(subscriber.count, 0);
}
} // namespace
