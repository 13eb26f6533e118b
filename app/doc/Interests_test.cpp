/*
 * Checks the shared values through their public setters and monitors: who is called and in what
 * order, what reaches the profile, and which input is refused. Listeners that count their calls,
 * and can run an action in the middle of a walk, stand in for windows. The values and monitors
 * belong to the process and outlast a test, so the tests that store settings work in a scoped
 * profile, and those that depend on the computer's zone set TZ for a scope.
 */
#include "doc/Interests.h"

#include "core/ApplicationValueFormats.h"
#include "core/FormatterDBs.h"
#include "doc/Predictor.h"
#include "doc/SystemZoneWatcher.h"
#include "pmx/ProfilePrivate.h"
#include "testing/ScopedEnv.h"
#include "testing/ScopedProfile.h"
#include "testing/TestData.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace
{
// CTimeZone::GetDefault() is UTC, so the fields are taken as UTC whatever TZ says.
pvc::CDateTime InterestsUtc(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return pvc::CDateTime::FromLocalDateTime(y, mo, d, h, mi, s, ms, pvc::CTimeZone::GetDefault(),
                                             pvc::CDateTime::AutomaticDst);
}

// Counts its calls and runs what the test gives it.
template <class Interest> class CListener : public Interest
{
public:
    // With add false the listener starts unregistered. The base destructor removes it either way,
    // as removing an absent listener changes nothing.
    explicit CListener(bool add = true)
    {
        if (add)
            Interest::GetMonitor().AddListener(this);
    }
    void OnChanged(void* hint) override
    {
        EXPECT_EQ(hint, nullptr);
        ++calls;
        if (action)
            action();
    }
    int calls = 0;
    std::function<void()> action;
};
using CZoneListener = CListener<hv::CInterest_TimeZone>;
using CTimeListener = CListener<hv::CInterest_PredictionTime>;
using CVesselListener = CListener<hv::CInterest_Clearance>;

class PredictorZone : public hv::CPredictor
{
public:
    PredictorZone() : CPredictor(nullptr) {}
    // The bias is what is added to local time to get UTC, so -60 minutes, written as a fraction of
    // a day, is one hour east.
    pvc::CTimeZone GetZoneTime() override { return pvc::CTimeZone::FromBias(pvc::CDateTimeSpan::FromDays(-60.0 / 1440)); }
};

TEST(Interests, PredictionTimeGainsAMillisecondAndLosesTheSeconds)
{
    // The first input lies 0.3 ms before 59.999 s. The added millisecond brings it to 59.9997 s,
    // so the expected 12:35 also requires that the missing fraction does not hold the minute back.
    // The second ends at 59.999 s and stays in 12:34.
    const struct
    {
        pvc::CDateTime in;
        pvc::CDateTime out;
    } cases[] = {
        {InterestsUtc(2025, 6, 1, 12, 34, 59, 999) + pvc::CDateTimeSpan::FromDays(-0.0003 / 86400),
         InterestsUtc(2025, 6, 1, 12, 35, 0, 0)},
        {InterestsUtc(2025, 6, 1, 12, 34, 59, 998), InterestsUtc(2025, 6, 1, 12, 34, 0, 0)},
        {InterestsUtc(2025, 6, 1, 11, 0, 30, 0), InterestsUtc(2025, 6, 1, 11, 0, 0, 0)},
        {pvc::CDateTime(), pvc::CDateTime()},
    };
    for (const auto& c : cases)
    {
        hv::SetPredictionTime(c.in, nullptr);
        // The tolerance of 1e-8 days is about 0.86 ms, so a result one millisecond off fails.
        EXPECT_NEAR(hv::GetPredictionTime().GetValue(), c.out.GetValue(), 1e-8) << c.in.ToText().toStdString();
    }
    // The reader leaves no listener behind.
    EXPECT_EQ(hv::CInterest_PredictionTime::GetMonitor().GetListenerCount(), 0u);
}

TEST(Interests, SettersCallEveryListenerButTheSenderOnceInOrder)
{
    std::vector<int> order;
    CTimeListener a, b, c;
    a.action = [&] { order.push_back(1); };
    b.action = [&] { order.push_back(2); };
    c.action = [&] { order.push_back(3); };
    hv::SetPredictionTime(InterestsUtc(2025, 1, 1, 0, 0, 0, 0), &b);
    EXPECT_EQ(order, (std::vector<int>{1, 3}));
    // The same time is stored again: the setter does not compare it with the old one, so the
    // listeners are called all the same.
    hv::SetPredictionTime(InterestsUtc(2025, 1, 1, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(order, (std::vector<int>{1, 3, 1, 2, 3}));

    // A listener removed during the walk is not called; one added is called from the next walk on.
    CTimeListener late(false);
    // a is registered first, so its action runs before b's turn. The walk goes over a copy of the
    // list: b is still in the copy but no longer registered, and late is registered but not in the
    // copy.
    a.action = [&] {
        hv::CInterest_PredictionTime::GetMonitor().RemoveListener(&b);
        hv::CInterest_PredictionTime::GetMonitor().AddListener(&late);
    };
    b.calls = c.calls = 0;
    hv::SetPredictionTime(InterestsUtc(2025, 1, 1, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(b.calls, 0);
    EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(late.calls, 0);
    // Left in place, the action would register late a second time. The list accepts duplicates and
    // a removal takes out one entry, so late's destructor would leave a dangling pointer behind.
    a.action = nullptr;
    hv::SetPredictionTime(InterestsUtc(2025, 1, 1, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(late.calls, 1);

    // A listener that destroys another in the walk.
    auto* doomed = new CTimeListener;
    a.action = [&] {
        delete doomed;
        doomed = nullptr;
    };
    // A null doomed afterwards shows that the action did run during the walk.
    hv::SetPredictionTime(InterestsUtc(2025, 1, 1, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(doomed, nullptr);
}

TEST(Interests, TimeZoneModeIsReadOnTheFirstListenerAndTwoReadsAsUtc)
{
    zvtest::CScopedProfile profile;
    // Passing false reads without writing the default, so -1 means that the entry is absent.
    // Loading the mode passes true, which is why 1 is found stored once the first listener has
    // registered.
    const auto stored = [] { return pmx::CProfilePrivate(u"Options"_s).GetInt(u"TimeZone"_s, -1, false); };
    EXPECT_EQ(stored(), -1);
    {
        CZoneListener first;
        EXPECT_EQ(stored(), 1);
        EXPECT_EQ(hv::GetTimeZoneMode(), 1);
        EXPECT_TRUE(hv::CInterest_TimeZone::GetMonitor().IsStarted());
        // Written behind the monitor's back: the second listener does not cause a reload, so the
        // mode in memory stays 1.
        pmx::CProfilePrivate(u"Options"_s).SetInt(u"TimeZone"_s, 2);
        CZoneListener second;
        EXPECT_EQ(hv::GetTimeZoneMode(), 1); // not read again
    }
    // Both listeners are gone, which makes the next one a first listener again. It loads the
    // stored 2, which reads as 0.
    EXPECT_FALSE(hv::CInterest_TimeZone::GetMonitor().IsStarted());
    CZoneListener again;
    EXPECT_EQ(hv::GetTimeZoneMode(), 0);
    // An unknown number is neither corrected in memory nor rewritten in the profile.
    pmx::CProfilePrivate(u"Options"_s).SetInt(u"TimeZone"_s, 7);
    hv::LoadTimeZoneMode();
    EXPECT_EQ(hv::GetTimeZoneMode(), 7);
    EXPECT_EQ(stored(), 7);
}

TEST(Interests, TimeZoneChangesReachOthersAndTheSystemChangeOnlyOutsideUtc)
{
    zvtest::CScopedProfile profile;
    CZoneListener page, view;
    hv::SetTimeZoneMode(1, &page);
    EXPECT_EQ(page.calls, 0);
    EXPECT_EQ(view.calls, 1);
    EXPECT_EQ(pmx::CProfilePrivate(u"Options"_s).GetInt(u"TimeZone"_s, -1, false), 1);
    // A system change has no sender, so page, left out of the call before, is counted here for the
    // first time.
    hv::OnSystemTimeChange();
    EXPECT_EQ(page.calls, 1);
    EXPECT_EQ(view.calls, 2);
    hv::SetTimeZoneMode(0, nullptr);
    EXPECT_EQ(view.calls, 3);
    hv::OnSystemTimeChange();
    // The second call came from setting mode 0 with a null sender; the system change in UTC added
    // none.
    EXPECT_EQ(page.calls, 2);
    EXPECT_EQ(view.calls, 3);

    // The monitor's own walk reloads and calls the sender too.
    pmx::CProfilePrivate(u"Options"_s).SetInt(u"TimeZone"_s, 1);
    hv::CInterest_TimeZone::GetMonitor().NotifyAll();
    EXPECT_EQ(hv::GetTimeZoneMode(), 1);
    EXPECT_EQ(page.calls, 3);
}

TEST(Interests, VesselDataIsStoredAndABadRecordLeavesIt)
{
    zvtest::CScopedProfile profile;
    const auto metres = [](const pvc::CDistance& d) { return pvc::Metres(d); };
    {
        CVesselListener first; // reads the missing record: nothing changes
        // The vessel data outlives a test, so this zero holds only while no earlier test in the
        // process has loaded a valid record.
        EXPECT_EQ(metres(hv::GetVesselData().mastHeight), 0);
        CVesselListener sender;
        hv::SetVesselData(pvc::CDistance(12.5, 5), pvc::CDistance(1.8, 5), pvc::CDistance(0.5, 5), &sender);
        EXPECT_EQ(first.calls, 1);
        EXPECT_EQ(sender.calls, 0);
    }
    const hv::SVesselData set = hv::GetVesselData();
    EXPECT_EQ(metres(set.mastHeight), 12.5);
    EXPECT_EQ(metres(set.draught), 1.8);
    EXPECT_EQ(metres(set.underKeelAllowance), 0.5);
    // Read as a plain string, the entry gives its first field only, here the mast height.
    EXPECT_EQ(pmx::CProfilePrivate(u"Options"_s).GetString(u"Vessel"_s, {}, false), u"12.5"_s);

    // "1,2" runs out at the third number, "x,2,3" fails at the first, and "1,nan,3" at the second
    // because it is not finite. "1,2,3,4" gives three good numbers and fails only on the extra
    // one, so it shows that nothing is stored before the whole record has been accepted.
    for (const QString& bad : {u"1,2"_s, u"1,2,3,4"_s, u"x,2,3"_s, u"1,nan,3"_s, u""_s})
    {
        {
            pmx::CProfilePrivate options(u"Options"_s);
            options.SetEntry(u"Vessel"_s);
            options.WriteToken(bad);
        }
        hv::LoadVesselData();
        EXPECT_EQ(metres(hv::GetVesselData().mastHeight), 12.5) << bad.toStdString();
        EXPECT_EQ(metres(hv::GetVesselData().underKeelAllowance), 0.5) << bad.toStdString();
    }
    {
        pmx::CProfilePrivate options(u"Options"_s);
        options.SetEntry(u"Vessel"_s);
        // Bare numbers are enough for a valid record: the reader takes each one as metres.
        options << 3.0 << 2.0 << 1.0;
    }
    hv::LoadVesselData();
    EXPECT_EQ(metres(hv::GetVesselData().draught), 2.0);
}

TEST(Interests, SystemZoneNamesAroundTheTransitions)
{
    if (!QFile::exists(u"/usr/share/zoneinfo/Europe/Berlin"_s))
        GTEST_SKIP() << "no tz database";
    // The UTC instants and daylight flags of Berlin, from the tz database (libs/pvc/testdata).
    struct SInstant
    {
        pvc::CDateTime utc;
        bool daylight;
    };
    std::vector<SInstant> instants;
    const QList<QByteArray> lines = zvtest::ReadSourceFile(u"libs/pvc/testdata/tz_expectations.csv"_s).split('\n');
    for (const QByteArray& line : lines)
    {
        // The fields used are the record kind, the zone, the UTC time and, last, the daylight
        // flag; lines of another kind, zone or length are passed over.
        const QList<QByteArray> f = line.split(',');
        if (f.size() != 5 || f[0] != "U" || f[1] != "Europe/Berlin")
            continue;
        const QDateTime utc = QDateTime::fromString(QString::fromLatin1(f[2]), u"yyyy-MM-dd HH:mm:ss"_s);
        instants.push_back({InterestsUtc(utc.date().year(), utc.date().month(), utc.date().day(),
                                         utc.time().hour(), utc.time().minute(), utc.time().second(), 0),
                            f[4] == "1"});
    }
    // Without a minimum, a data file with no matching lines would let the loops below pass without
    // checking anything.
    ASSERT_GE(instants.size(), 30u);
    {
        // GetSystemTimeZoneName builds the system zone anew on each call, so a changed TZ takes
        // effect at once.
        zvtest::CScopedEnv tz("TZ", "Europe/Berlin");
        for (const SInstant& i : instants)
            EXPECT_EQ(hv::GetSystemTimeZoneName(i.utc), i.daylight ? u"MET+1"_s : u"MET"_s) << i.utc.ToText().toStdString();
    }
    // Each zone fails one of the conditions for "MET": Helsinki has daylight saving but is two
    // hours east, London has it at offset zero, and UTC and Tokyo have none.
    for (const char* other : {"Europe/Helsinki", "UTC", "Europe/London", "Asia/Tokyo"})
    {
        zvtest::CScopedEnv tz("TZ", other);
        for (const SInstant& i : instants)
            EXPECT_EQ(hv::GetSystemTimeZoneName(i.utc), u"System"_s) << other;
    }
}

TEST(Interests, DisplayZoneNames)
{
    const pvc::CDateTime t = InterestsUtc(2025, 1, 15, 12, 0, 0, 0);
    // Without a predictor the name is empty even for the valid modes 0 to 2, because the predictor
    // is checked before the mode.
    for (int mode : {0, 1, 2, 3})
        EXPECT_EQ(hv::CPredictorTimeZone(nullptr, mode).GetName(t), QString()) << mode;
    // UTC has no daylight saving, so mode 1 must answer "System" on whatever computer the test
    // runs.
    zvtest::CScopedEnv tz("TZ", "UTC");
    PredictorZone station;
    EXPECT_EQ(hv::CPredictorTimeZone(&station, 0).GetName(t), u"UTC"_s);
    EXPECT_EQ(hv::CPredictorTimeZone(&station, 1).GetName(t), u"System"_s);
    EXPECT_EQ(hv::CPredictorTimeZone(&station, 2).GetName(t), u"UTC + 01:00"_s);
    EXPECT_EQ(hv::CPredictorTimeZone(&station, 9).GetName(t), QString());
    EXPECT_EQ(hv::CPredictorTimeZone(&station, 2).GetDisplayZone().Bias, -60);
    EXPECT_TRUE(hv::CPredictorTimeZone(&station, 0).GetDisplayZone() == pvc::CTimeZone::GetDefault());
}

TEST(Interests, AreasReachTheirObservers)
{
    struct CObserver : pmx::CInterestObserver<hv::CInterestSubject_AreasInterface>
    {
        void OnInterestChanged(void* hint) override
        {
            EXPECT_EQ(hint, nullptr);
            ++calls;
        }
        int calls = 0;
    };
    // The areas object is made on this first call, so it has to come before the current subject is
    // asked for.
    hv::CInterest_Areas& areas = hv::GetAreasInterest();
    EXPECT_EQ(hv::CInterestSubject_AreasInterface::GetCurrentSubject(), &areas);
    CObserver a, b;
    areas.Subscribe(&a);
    areas.Subscribe(&b);
    hv::CInterestSubject_AreasInterface::GetCurrentSubject()->AreasChanged();
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 1);
}
} // namespace

namespace
{
TEST(Interests, AChangedSystemZoneReachesTheListenersOutsideUtc)
{
    zvtest::CScopedProfile profile;
    zvtest::CScopedEnv berlin("TZ", "Europe/Berlin");
    // Made while TZ is Berlin, the zone that the first poll compares with and finds unchanged.
    hv::CSystemZoneWatcher watcher;
    CZoneListener view;
    hv::SetTimeZoneMode(1, nullptr);
    // Setting the mode has already called the view; the count restarts so that only the polls
    // show.
    view.calls = 0;
    EXPECT_FALSE(watcher.Poll());
    {
        zvtest::CScopedEnv tokyo("TZ", "Asia/Tokyo");
        EXPECT_TRUE(watcher.Poll());
        EXPECT_EQ(view.calls, 1);
        // The poll before has taken Tokyo as the known zone, so the same change is not reported
        // twice.
        EXPECT_FALSE(watcher.Poll());
    }
    hv::SetTimeZoneMode(0, nullptr);
    view.calls = 0;
    // The end of the inner scope put TZ back, so the watcher does see a change; it is the mode,
    // not the watcher, that keeps the view from being called.
    EXPECT_TRUE(watcher.Poll()); // back to Berlin, but times are in UTC
    EXPECT_EQ(view.calls, 0);
}
// The prediction time stays within the years the time box shows in its zone: a time beyond them is not
// taken, the last minute is, and a change of zone that would carry the time beyond them stops it at the end.
TEST(Interests, ThePredictionTimeStaysWithinTheYearsOfTheBoxsZone)
{
    zvtest::CScopedProfile profile;
    // Without application formats, loading the mode would return before setting a zone, and the
    // range could not follow the switches below.
    hv::SValueFormats formats{hv::CreateFormatterDBs()};
    hv::SetApplicationValueFormats(&formats);
    hv::SetTimeZoneMode(0, nullptr);
    const pvc::CDateTime last = InterestsUtc(9999, 12, 31, 23, 59, 0, 0);
    const pvc::CDateTime first = InterestsUtc(1, 1, 1, 0, 0, 0, 0);
    const pvc::CDateTime middle = InterestsUtc(2026, 6, 1, 12, 0, 0, 0);
    // middle is stored before each case, so finding it afterwards means that the input was
    // refused. The same value tells the loop whether IsSupportedPredictionTime should say no.
    const struct
    {
        pvc::CDateTime in;
        pvc::CDateTime out;
    } cases[] = {
        {last, last},
        {InterestsUtc(9999, 12, 31, 23, 59, 59, 998), last},
        {InterestsUtc(10000, 1, 1, 0, 0, 0, 0), middle},
        {first, first},
        {InterestsUtc(0, 12, 31, 23, 59, 0, 0), middle},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.in.ToText().toStdString());
        hv::SetPredictionTime(middle, nullptr);
        EXPECT_EQ(hv::IsSupportedPredictionTime(c.in), c.out != middle);
        hv::SetPredictionTime(c.in, nullptr);
        EXPECT_NEAR(hv::GetPredictionTime().GetValue(), c.out.GetValue(), 1e-8);
    }

    // In TZ strings the sign is reversed: "ZVT-9" is nine hours east. There 20:00 UTC on the last
    // day is already 05:00 in year 10000, so the time stops at 23:59 local, 14:59 UTC. Nine hours
    // west, 03:00 UTC on the first day is still the day before, so it moves up to local midnight,
    // 09:00 UTC. The third time is noon local and stays.
    const struct
    {
        const char* zone;
        pvc::CDateTime before;
        pvc::CDateTime after; // local: the end of the years there
    } switches[] = {
        {"ZVT-9", InterestsUtc(9999, 12, 31, 20, 0, 0, 0), InterestsUtc(9999, 12, 31, 14, 59, 0, 0)},
        {"ZVT+9", InterestsUtc(1, 1, 1, 3, 0, 0, 0), InterestsUtc(1, 1, 1, 9, 0, 0, 0)},
        {"ZVT-9", InterestsUtc(1, 1, 1, 3, 0, 0, 0), InterestsUtc(1, 1, 1, 3, 0, 0, 0)},
    };
    for (const auto& s : switches)
    {
        SCOPED_TRACE(s.zone);
        const zvtest::CScopedEnv tz("TZ", s.zone);
        hv::SetTimeZoneMode(0, nullptr);
        hv::SetPredictionTime(s.before, nullptr);
        // Registered after the time is set, so it counts only a move caused by the change of zone.
        CTimeListener box;
        hv::SetTimeZoneMode(1, nullptr);
        EXPECT_NEAR(hv::GetPredictionTime().GetValue(), s.after.GetValue(), 1e-8);
        EXPECT_EQ(box.calls, s.after == s.before ? 0 : 1);
        // Going back to UTC does not restore the earlier time: the moved value was stored, and it
        // lies within the UTC years.
        hv::SetTimeZoneMode(0, nullptr);
        EXPECT_NEAR(hv::GetPredictionTime().GetValue(), s.after.GetValue(), 1e-8);
    }
    // formats is a local variable, so the application must let go of it before the test returns.
    hv::SetApplicationValueFormats(nullptr);
}
} // namespace
