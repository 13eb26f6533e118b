#include "doc/Feature_Point.h"

#include "doc/Predictor.h"
#include "win/FrameworkException.h"


#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Counters
{
    int created = 0;
    int deleted = 0;
    int opened = 0;
    int destroyed = 0;
};

// A predictor whose sheet is a flag; the zone has the bias given.
class TestPredictor : public hv::CPredictor
{
public:
    TestPredictor(hv::CFeature_Point* feature, Counters& counters, bool sheetOpens, double biasMinutes = 0)
        : CPredictor(feature), m_counters(counters), m_sheetOpens(sheetOpens), m_biasMinutes(biasMinutes)
    {
        ++m_counters.created;
    }
    ~TestPredictor() override { ++m_counters.deleted; }

    pvc::CTimeZone GetZoneTime() override
    {
        return pvc::CTimeZone::FromBias(pvc::CDateTimeSpan::FromDays(m_biasMinutes / 1440));
    }
    bool OpenPropertySheet(QWidget*, bool) override
    {
        ++m_counters.opened;
        m_open = m_sheetOpens;
        return m_open;
    }
    void DestroyPropertySheet() override
    {
        ++m_counters.destroyed;
        m_open = false;
    }
    QWidget* GetPropertySheet() const override { return m_open ? reinterpret_cast<QWidget*>(1) : nullptr; }
    int GetOffsetMinutes() const { return m_TimeOffsetMinutes; }

private:
    Counters& m_counters;
    bool m_sheetOpens;
    double m_biasMinutes;
    bool m_open = false;
};

enum class Creation
{
    Works,
    Throws,
    SheetFails
};

class TestStation : public hv::CFeature_Point
{
public:
    TestStation(Counters& counters, Creation creation) : m_counters(counters), m_creation(creation) {}

protected:
    std::unique_ptr<hv::CPredictor> CreatePredictor() override
    {
        if (m_creation == Creation::Throws)
            throw win::CArchiveException(win::CArchiveException::genericException);
        return std::make_unique<TestPredictor>(this, m_counters, m_creation == Creation::Works);
    }

private:
    Counters& m_counters;
    Creation m_creation;
};

TEST(StationPredictor, FirstUseCreatesLastReleaseDeletes)
{
    Counters counters;
    TestStation station(counters, Creation::Works);
    station.UsePredictor(true);
    station.UsePredictor(true);
    EXPECT_EQ(counters.created, 1);
    station.UsePredictor(false);
    EXPECT_NE(station.GetPredictor(), nullptr);
    station.UsePredictor(false);
    EXPECT_EQ(station.GetPredictor(), nullptr);
    EXPECT_EQ(counters.deleted, 1);
#ifdef NDEBUG
    // A stray release neither wraps the count nor creates a predictor.
    station.UsePredictor(false);
    EXPECT_EQ(station.GetPredictorUses(), 0);
    EXPECT_EQ(counters.created, 1);
#endif
}

TEST(StationPredictor, FailedCreationRetriesOnTheNextUse)
{
    Counters counters;
    TestStation station(counters, Creation::Throws);
    station.UsePredictor(true);
    EXPECT_EQ(station.GetPredictor(), nullptr);
    EXPECT_EQ(station.GetPredictorUses(), 1);
    station.UsePredictor(false);
    EXPECT_EQ(station.GetPredictorUses(), 0);
}

TEST(StationPredictor, SheetHoldsOneUseUntilClosed)
{
    Counters counters;
    {
        TestStation station(counters, Creation::Works);
        station.ShowPropertySheet(nullptr, false);
        station.ShowPropertySheet(nullptr, true); // shown again: no second use
        EXPECT_TRUE(station.IsPropertySheetOpen());
        EXPECT_EQ(station.GetPredictorUses(), 1);
        EXPECT_EQ(counters.opened, 2);
        EXPECT_NE(station.GetPropertySheetWindow(), nullptr);
        station.ClosePropertySheet();
        EXPECT_EQ(counters.destroyed, 1);
        EXPECT_EQ(counters.deleted, 1);
        EXPECT_EQ(station.GetPredictorUses(), 0);

        station.ShowPropertySheet(nullptr, false);
    }
    // The destructor closes the open sheet and deletes the predictor.
    EXPECT_EQ(counters.destroyed, 2);
    EXPECT_EQ(counters.deleted, 2);
}

// A request that produces no sheet gives its use back, so the station opens once creation works.
TEST(StationPredictor, NoSheetLeavesTheStationOpenable)
{
    for (const Creation creation : {Creation::Throws, Creation::SheetFails})
    {
        Counters counters;
        TestStation station(counters, creation);
        station.ShowPropertySheet(nullptr, false);
        EXPECT_FALSE(station.IsPropertySheetOpen());
        EXPECT_EQ(station.GetPredictorUses(), 0);
        EXPECT_EQ(station.GetPredictor(), nullptr);
        station.ShowPropertySheet(nullptr, false);
        EXPECT_EQ(counters.opened, creation == Creation::SheetFails ? 2 : 0);
    }
}

TEST(StationPredictor, TimeOffsetShiftsTheZone)
{
    Counters counters;
    TestStation station(counters, Creation::Works);
    struct Case
    {
        double biasMinutes;
        double offsetDays;
        int offsetMinutes;
        double effectiveBiasMinutes;
    };
    const Case cases[] = {
        {-60, 30.0 / 1440, 30, -90},
        {0, -90.0 / 1440, -90, 90},
        {120, 10.9 / 1440, 10, 110},   // truncated toward zero
        {120, -10.9 / 1440, -10, 130},
        {0, std::nan(""), 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offsetMinutes);
        TestPredictor predictor(&station, counters, true, c.biasMinutes);
        predictor.SetTimeOffset(pvc::CDateTimeSpan::FromDays(c.offsetDays));
        EXPECT_EQ(predictor.GetOffsetMinutes(), c.offsetMinutes);
        EXPECT_NEAR(predictor.GetTimeOffset().GetValue() * 1440, c.offsetMinutes, 1e-9);
        EXPECT_NEAR(predictor.GetEffectiveZoneTime().GetBias(pvc::CTimeZone::StandardPeriod).GetValue() * 1440,
                    c.effectiveBiasMinutes, 1e-6);
    }
    EXPECT_EQ(hv::GetMaxOpenPropertySheets(), 10);
}
} // namespace
