/*
 * Checks the predictor's lifetime, the use held by a property sheet, the time offset and the texts
 * of the station classes. TestStation hands out a TestPredictor or fails, as its Creation value
 * says, and both report through a Counters object that belongs to the test. Destroyed sheets are
 * counted only after the deferred deletions have been sent, since no event loop runs in between.
 * The class tests build stations from attribute strings and compare what each class makes of them.
 */
#include "doc/Feature_Point.h"

#include "doc/Predictor.h"
#include "doc/PropSheet.h"
#include "geo/CylPoint.h"
#include "s57/VectorPoint.h"
#include "testing/widgets/WidgetTest.h"
#include "win/FrameworkException.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Predictors hold this by reference and still write to it in their destructors, so a test declares
// it before the station and lets it outlive both.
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
        // The span is given in days, and a day has 1440 minutes: a bias of -60 becomes -60/1440,
        // or about -0.0417 days.
        return pvc::CTimeZone::FromBias(pvc::CDateTimeSpan::FromDays(m_biasMinutes / 1440));
    }
    std::unique_ptr<hv::CPropSheet> CreatePropertySheet(QWidget* parent) override
    {
        // Counted before the outcome is known, so opened is the number of attempts, including
        // those that give no sheet.
        ++m_counters.opened;
        if (!m_sheetOpens)
            return nullptr;
        auto sheet = std::make_unique<hv::CPropSheet>(this, nullptr, parent);
        // Captures the counters rather than the predictor, because the sheet's deferred deletion
        // can come after the predictor is gone.
        QObject::connect(sheet.get(), &QObject::destroyed, [&counters = m_counters] { ++counters.destroyed; });
        return sheet;
    }
    // Exposes the whole minutes kept by the base class, which the offset test compares with its
    // table.
    int GetOffsetMinutes() const { return m_TimeOffsetMinutes; }

private:
    Counters& m_counters;
    bool m_sheetOpens;
    double m_biasMinutes;
};

// Throws fails before there is a predictor; SheetFails gives a predictor that returns no sheet.
// The two reach the give-back in ShowPropertySheet by different ways.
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
        // An exception of the kind UsePredictor catches, so it must not reach the test.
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
    // Raises the count to 2 without a second creation.
    station.UsePredictor(true);
    EXPECT_EQ(counters.created, 1);
    station.UsePredictor(false);
    // One use is left, so the predictor has to survive this release.
    EXPECT_NE(station.GetPredictor(), nullptr);
    station.UsePredictor(false);
    EXPECT_EQ(station.GetPredictor(), nullptr);
    EXPECT_EQ(counters.deleted, 1);
#ifdef NDEBUG
    // A stray release neither wraps the count nor creates a predictor.
    station.UsePredictor(false);
    // Built only with NDEBUG, since otherwise the assert in UsePredictor would end the test run.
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
    // The failed use still counts and needs its release, which then brings the count to 0 without
    // a predictor to delete.
    EXPECT_EQ(station.GetPredictorUses(), 1);
    station.UsePredictor(false);
    EXPECT_EQ(station.GetPredictorUses(), 0);
}

using StationSheet = zvtest::WidgetTest;

TEST_F(StationSheet, HoldsOneUseUntilClosed)
{
    Counters counters;
    {
        TestStation station(counters, Creation::Works);
        station.ShowPropertySheet(nullptr, false);
        station.ShowPropertySheet(nullptr, true); // shown again: no second use, no second sheet
        EXPECT_TRUE(station.IsPropertySheetOpen());
        EXPECT_EQ(station.GetPredictorUses(), 1);
        EXPECT_EQ(counters.opened, 1);
        EXPECT_NE(station.GetPropertySheetWindow(), nullptr);
        station.ClosePropertySheet();
        EXPECT_EQ(station.GetPropertySheetWindow(), nullptr);
        EXPECT_EQ(counters.deleted, 1);
        EXPECT_EQ(station.GetPredictorUses(), 0);
        // Runs the deletions that are waiting in the queue; until then the closed sheet may still
        // exist and destroyed could be 0.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(counters.destroyed, 1);

        // Left open on purpose, so that the end of the scope tests the destructor. It also shows
        // that a closed station can be opened again, with a new predictor and a new sheet.
        station.ShowPropertySheet(nullptr, false);
    }
    // The destructor closes the open sheet and deletes the predictor.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(counters.destroyed, 2);
    EXPECT_EQ(counters.deleted, 2);
}

// A request that produces no sheet gives its use back, so the station opens once creation works.
TEST_F(StationSheet, NoSheetLeavesTheStationOpenable)
{
    for (const Creation creation : {Creation::Throws, Creation::SheetFails})
    {
        Counters counters;
        TestStation station(counters, creation);
        station.ShowPropertySheet(nullptr, false);
        EXPECT_FALSE(station.IsPropertySheetOpen());
        EXPECT_EQ(station.GetPredictorUses(), 0);
        EXPECT_EQ(station.GetPredictor(), nullptr);
        // The second request must go the whole way again, which it would not if the first had left
        // the open flag or its use behind.
        station.ShowPropertySheet(nullptr, false);
        // With SheetFails both requests get a predictor and ask it for a sheet, giving 2. With
        // Throws there is no predictor to ask, giving 0.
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
    // The effective bias is the zone's bias less the offset in whole minutes: -60 and 30 give -90,
    // and 120 with 10.9 cut to 10 gives 110. An offset that is not a number counts as 0.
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
        // The offset read back is the truncated one, so 10.9 minutes come back as 10.
        EXPECT_NEAR(predictor.GetTimeOffset().GetValue() * 1440, c.offsetMinutes, 1e-9);
        EXPECT_NEAR(predictor.GetEffectiveZoneTime().GetBias(pvc::CTimeZone::StandardPeriod).GetValue() * 1440,
                    c.effectiveBiasMinutes, 1e-6);
    }
    // Fixes the limit on which SupportsCommand bases its answer for the properties command.
    EXPECT_EQ(hv::GetMaxOpenPropertySheets(), 10);
}
} // namespace

namespace
{
// One station of each class at 51°30.25'N 1°15.5'W with the given OBJNAM, INFORM and method data.
template <class T> std::unique_ptr<T> Station(const QString& objnam, const QString& inform, const QString& data)
{
    pvc::CGeoPoint position;
    // Decimal degrees of the position above: 30.25/60 is 0.5041667 and 15.5/60 is 0.2583333, with
    // west negative.
    position.SetLatLon(51.5041666667, -1.2583333333, 0, pvc::CAngle::Degrees, false);
    auto station = std::make_unique<T>(s57::LongForeignPointer{550, 1, 1},
                                       new s57::CVector_Point(geo::ToCylPoint(position)));
    station->GetAttributes().Pack({{hv::AttributeObjectName, objnam},
                                   {hv::AttributeInformation, inform},
                                   {hv::AttributeStationData, data}});
    return station;
}

TEST(StationClasses, TextsAndKindsByClass)
{
    using namespace Qt::StringLiterals;
    // The number stands before the comma and the name after it; the region ends at the first
    // tilde, so "Jersey~n~r" gives "Jersey". The name in capitals also checks that the letter
    // after the apostrophe stays small.
    const auto harmonic = Station<hv::CFeature_Port_Harmonic>(u"1423,SAINT PETER'S HARBOUR"_s, u"Jersey~n~r"_s, u"0H"_s);
    EXPECT_EQ(harmonic->GetKind(), 4);
    EXPECT_TRUE(harmonic->IsPort());
    EXPECT_EQ(harmonic->GetStationNumber(), u"1423"_s);
    EXPECT_EQ(harmonic->GetStationName(), u"Saint Peter's Harbour"_s);
    EXPECT_EQ(harmonic->GetRegionName(), u"Jersey"_s);
    EXPECT_FALSE(harmonic->GetPositionText(true, true).isEmpty());

    // Same form of data as the harmonic port, but here "0F" gives kind 1.
    const auto secondary = Station<hv::CFeature_Port_NonHarmonic>(u"77,Pier"_s, u"Wales"_s, u"0F"_s);
    EXPECT_EQ(secondary->GetKind(), 1);

    // Nothing follows the comma, so the name is empty and GetStationName has to fall back on the
    // position.
    const auto stream = Station<hv::CFeature_Stream_NonHarmonic>(u"S12,"_s, u"Wales~x"_s, u"0"_s);
    EXPECT_EQ(stream->GetKind(), 5);
    EXPECT_TRUE(stream->IsStream());
    EXPECT_EQ(stream->GetStationNumber(), u"S12"_s);
    EXPECT_EQ(stream->GetRegionName(), u"Wales"_s);
    // A stream whose record gives no region is taken for one of the North Sea's.
    EXPECT_EQ((Station<hv::CFeature_Stream_NonHarmonic>(u"S13,"_s, u"~x"_s, u"0"_s)->GetRegionName()), u"North Sea"_s);
    // No name: the position in decimal minutes, finer than the port's whole minutes.
    EXPECT_EQ(stream->GetStationName(), stream->GetPositionText(true, true));
    // Whole minutes could not show the quarter minute, so finding 30.25 proves that the stream's
    // own format was used.
    EXPECT_TRUE(stream->GetStationName().contains(u"30.25"_s)) << stream->GetStationName().toStdString();

    // CFeature_Port does not override GetKind, so it keeps kind 6 whatever its method data, though
    // it already gives its number.
    const auto plain = Station<hv::CFeature_Port>(u"5,NAME"_s, QString(), u"02"_s);
    EXPECT_EQ(plain->GetKind(), 6);
    EXPECT_EQ(plain->GetStationNumber(), u"5"_s);
    const auto point = Station<hv::CFeature_Point>(u"5,NAME"_s, QString(), u"02"_s);
    // The plain point hides its number from GetStationNumber, while GetPortNumber reads the
    // attribute for every class.
    EXPECT_EQ(point->GetStationNumber(), QString());
    EXPECT_EQ(point->GetPortNumber(), u"5"_s);
    EXPECT_EQ(point->GetPositionText(true, true), QString());
}
} // namespace
