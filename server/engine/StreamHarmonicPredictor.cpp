/*
 * Predicts a tidal stream from the harmonic constituents of a station record, either along one
 * axis with two bearings or as north and east components. The constructor reads the record and
 * tells the argument caches which table rows are in use. Each evaluation then runs Prepare to
 * bring those caches to the time's day, and Terms to sum one component from them. Times of
 * strongest stream and of slack water come from ScanStreamEvents, which looks for zeros of the
 * rate of change or of the stream itself.
 */
#include "engine/StreamHarmonicPredictor.h"

#include "engine/AstronomicalArguments.h"
#include "engine/Harmonics.h"
#include "engine/RecordError.h"
#include "engine/RecordFields.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace tide
{
namespace
{
// One knot is 1852 m an hour. Components are summed in knots and turned into metres per second
// only when a velocity is made.
constexpr double kMetresPerSecondPerKnot = 0.5144444444444445;
constexpr double kDayGridOffset = 1.1574074074074074e-8;
constexpr double kMinute = 0.0006944444444444445;
// 32 minutes divide a day into exactly 45 steps. Two sign changes inside one step cancel out and
// go unseen.
constexpr double kStep = 32 * kMinute;
// |F| at or below this is an event itself (in the units of F).
constexpr double kFlat = 3.16227766e-8;
// Times the scan works on (about the years -270000 to 270000): beyond them a step would no longer move
// the time.
constexpr double kLargestDay = 1.0e8;

double Knots(const pvc::CSpeed& speed)
{
    return speed.GetValue(pvc::CSpeed::MetresPerSecond) / kMetresPerSecondPerKnot;
}

int Sign(double v)
{
    // Gives 0 for not-a-number too, so the scan sees no sign change between two such values.
    return (v > 0) - (v < 0);
}
} // namespace

CStreamHarmonicPredictor::CStreamHarmonicPredictor(const char* record,
                                                   std::shared_ptr<const CHarmonics> table)
    : m_table(std::move(table)), m_positiveBearing(0.0, pvc::CAngle::Degrees),
      m_negativeBearing(0.0, pvc::CAngle::Degrees), m_firstMean(0.0, pvc::CSpeed::MetresPerSecond),
      m_secondMean(0.0, pvc::CSpeed::MetresPerSecond)
{
    // Must come before ReadRecord, which dereferences the table.
    if (!m_table)
        ThrowRecordFault(RecordFault::InvalidData, u"no constituent table"_s, __FILE__, __LINE__);
    // A null record is read as an empty one.
    ReadRecord(record != nullptr ? record : "");
    // Sized only now because the list lengths are known once the record has been read.
    m_prepared[0].Resize(m_firstList.size());
    m_prepared[1].Resize(m_secondList.size());
}

void CStreamHarmonicPredictor::ReadRecord(const char* record)
{
    CRecordReader reader(record);
    // Tags 50 and 52 fill the first list and 51 and 53 the second, and count as tags 1 and 2.
    const CRecordTags seen = ReadRecordFields(
        reader, {5, 6, 9, 10, 20, 21},
        [&](RecordTag tag) -> std::optional<bool>
        {
            switch (tag)
            {
            case RecordTag::FirstConstituents:
                return reader.ReadConstituents(m_firstList);
            case RecordTag::SecondConstituents:
                return reader.ReadConstituents(m_secondList);
            case RecordTag::FirstMean:
                return reader.ReadRate(m_firstMean);
            case RecordTag::SecondMean:
                return reader.ReadRate(m_secondMean);
            case RecordTag::TimeZone:
                return reader.ReadTimeZone(m_zone);
            case RecordTag::PositiveBearing:
                return reader.ReadBearing(m_positiveBearing);
            case RecordTag::NegativeBearing:
                return reader.ReadBearing(m_negativeBearing);
            case RecordTag::DaysToSprings:
                return reader.ReadByte(m_daysToSprings);
            default:
                // No value means the tag is not handled here, which is distinct from false, a
                // field the reader refused.
                return std::nullopt;
            }
        });

    const std::int32_t type = reader.GetType();
    // Needed for every type; types 20 and 21 have no further demands here. The days to springs are
    // not demanded of any type.
    RequireRecordFields(seen, {RecordTag::FirstConstituents, RecordTag::FirstMean, RecordTag::TimeZone});
    // Two-component streams carry their second list and mean; single-axis ones their two bearings.
    if (type == 6 || type == 10)
        RequireRecordFields(seen, {RecordTag::SecondConstituents, RecordTag::SecondMean});
    if (type == 5 || type == 9)
        RequireRecordFields(seen, {RecordTag::PositiveBearing, RecordTag::NegativeBearing});

    m_constituentCount = CountConstituentRows(*m_table, {&m_firstList, &m_secondList});
    // Both components share one set of arguments, so the rows used by either list are registered
    // together, after both lists have been read.
    const std::vector<std::int32_t> rows = UsedConstituentRows({&m_firstList, &m_secondList});
    m_dayArguments.UseRows(rows);
    m_nodal.UseRows(rows);
}

double CStreamHarmonicPredictor::Prepare(const pvc::CDateTime& time) const
{
    double fraction = 0.0;
    // Brings the shared day arguments to the time's day and hands back the fraction of that day.
    m_dayArguments.Update(time, m_zone, *m_table, m_constituentCount, fraction);
    m_nodal.Update(time, m_zone, *m_table, m_constituentCount);
    // Not-a-number is passed on through the sums instead of an error code.
    if (!HasArgumentDay(time, m_zone))
        return std::numeric_limits<double>::quiet_NaN();
    // Minutes into the day: a fraction of 0.25 gives 360.
    return fraction * 24 * 60;
}

const CHarmonicTerms& CStreamHarmonicPredictor::Terms(std::size_t k) const
{
    // k must be 0 or 1, as it also indexes m_prepared. The result depends on the caches as Prepare
    // last left them, so Prepare has to run first for the same time.
    const std::vector<SConstituentTerm>& list = k == 0 ? m_firstList : m_secondList;
    return m_prepared[k].Get(list, *m_table, m_dayArguments, m_nodal);
}

double CStreamHarmonicPredictor::ComputeComponent(std::size_t k, const pvc::CDateTime& time) const
{
    // Kept as a statement of its own: Terms reads what Prepare refreshes, and the operands of the
    // sum below have no fixed order of evaluation.
    const double t = Prepare(time);
    return Knots(k == 0 ? m_firstMean : m_secondMean) + Terms(k).SumHeight(t);
}

double CStreamHarmonicPredictor::ComputeComponentRate(std::size_t k, const pvc::CDateTime& time) const
{
    const double t = Prepare(time);
    // The mean is constant, so it adds nothing to the rate.
    return Terms(k).SumRate(t);
}

pvc::CVelocity CStreamHarmonicPredictor::ComputeVelocity(const pvc::CDateTime& time) const
{
    if (!IsTwoComponent())
    {
        // The sign chooses the bearing and the speed itself is never negative: -1.5 knots becomes
        // about 0.77 m/s along the negative bearing. Exactly zero takes the positive one.
        const double c = ComputeComponent(0, time) * kMetresPerSecondPerKnot;
        return pvc::CVelocity::FromBrgAndSpeed(c >= 0 ? m_positiveBearing : m_negativeBearing, std::fabs(c));
    }
    const double north = ComputeComponent(0, time);
    const double east = ComputeComponent(1, time);
    const double rate = std::sqrt(north * north + east * east) * kMetresPerSecondPerKnot;
    // East comes first so that the angle runs clockwise from north. North 3 and east 4 knots give
    // 5 knots towards about 53 degrees.
    const pvc::CBrg bearing(std::atan2(east, north), pvc::CAngle::Radians);
    return pvc::CVelocity::FromBrgAndSpeed(bearing, rate);
}

tagResultCode CStreamHarmonicPredictor::GetVelocityAt(const pvc::CDateTime& time,
                                                      pvc::CVelocity& velocity) const
{
    velocity = ComputeVelocity(time);
    return Result_Success;
}

double CStreamHarmonicPredictor::RateFunction(const pvc::CDateTime& time) const
{
    // On a single axis the signed stream is differentiated, so its zeros are the peaks in both
    // directions.
    if (!IsTwoComponent())
        return ComputeComponentRate(0, time);
    const double north = ComputeComponent(0, time);
    const double east = ComputeComponent(1, time);
    const double speed = std::sqrt(north * north + east * east);
    // At zero speed the quotient below would be 0 / 0. Written as a negation, the test catches
    // not-a-number as well.
    if (!(speed > 1e-30))
        return 0.0;
    // Derivative of the speed sqrt(n² + e²). With north 3, east 4 and rates 1 and -0.5 it is (3 -
    // 2) / 5 = 0.2.
    return (north * ComputeComponentRate(0, time) + east * ComputeComponentRate(1, time)) / speed;
}

void CStreamHarmonicPredictor::FindMaxEbbFlood(std::vector<SVelocityEvent>& events,
                                               const pvc::CDateTime& start,
                                               const pvc::CDateTimeSpan& span) const
{
    events.clear();
    std::vector<pvc::CDateTime> times;
    // Zeros of the rate are minima as well as maxima of the speed in a two-component stream, and
    // both are listed.
    ScanStreamEvents(
        times, [this](const pvc::CDateTime& t) { return RateFunction(t); }, start, span, m_zone);
    events.reserve(times.size());
    // The velocity is computed for the reported whole minute, not for the exact zero the scan
    // closed in on.
    for (const pvc::CDateTime& time : times)
        events.push_back({time, ComputeVelocity(time)});
}

void CStreamHarmonicPredictor::FindSlackWater(std::vector<pvc::CDateTime>& times, const pvc::CDateTime& start,
                                              const pvc::CDateTimeSpan& span) const
{
    times.clear();
    // With two components there is no single signed stream whose sign could change, so the list
    // stays empty.
    if (IsTwoComponent())
        return;
    ScanStreamEvents(
        times, [this](const pvc::CDateTime& t) { return ComputeComponent(0, t); }, start, span, m_zone);
}

void ScanStreamEvents(std::vector<pvc::CDateTime>& times,
                      const std::function<double(const pvc::CDateTime&)>& F, const pvc::CDateTime& start,
                      const pvc::CDateTimeSpan& span, const pvc::CTimeZone& zone)
{
    times.clear();
    const double from = start.GetValue();
    const double end = from + span.GetValue();
    // Not-a-number, endless and far-off ranges ask for nothing that can be given.
    if (!(end > from) || !(std::fabs(from) < kLargestDay && std::fabs(end) < kLargestDay))
        return;
    auto f = [&F](double x) { return F(pvc::CDateTime(x)); };

    // The grid starts 1 ms after the station's midnight and is laid again at every day boundary.
    const double day0 =
        start.Truncate(pvc::CDateTime::Day, zone, pvc::CDateTime::AutomaticDst).GetValue() + kDayGridOffset;
    // A midnight more than two days from the start, or not-a-number, ends the search with no
    // events.
    if (!(std::fabs(day0 - from) <= 2.0))
        return;
    int k = 1;
    double nextDay = day0 + 1.0;
    double t = day0;
    for (;;)
    {
        bool found = false;
        double a = f(t);
        // A value this small counts as the event itself. It also keeps the product a * b in the
        // halving away from zero, so that its sign is always usable.
        if (std::fabs(a) <= kFlat)
        {
            found = true;
        }
        else
        {
            t += kStep;
            double b = f(t);
            if (std::fabs(b) < kFlat)
            {
                found = true;
            }
            else
            {
                for (;;)
                {
                    // a and b are the values one step apart, with t at the later one, so a sign
                    // change lies within the last 32 minutes.
                    if (Sign(a) != Sign(b))
                    {
                        // Halve back and forth onto the sign change: to within half a minute.
                        double h = kStep;
                        for (int i = 0; i < 6; ++i)
                        {
                            // Turns round whenever the last move crossed the zero and otherwise
                            // keeps its direction. With the zero at minute 10.3 and t at 32, the
                            // moves lead to 16, 8, 12, 10, 11 and 10.5.
                            h = Sign(a * b) * h / 2;
                            a = b;
                            t += h;
                            b = f(t);
                            if (std::fabs(b) < kFlat)
                                break;
                        }
                        found = true;
                        break;
                    }
                    // No change up to the end or the day boundary: leave with found still false,
                    // and let the code below relay the grid or finish.
                    if (t >= end || t >= nextDay)
                        break;
                    t += kStep;
                    a = b;
                    b = f(t);
                    if (std::fabs(b) < kFlat)
                    {
                        found = true;
                        break;
                    }
                }
            }
        }

        const pvc::CDateTime te =
            pvc::CDateTime(t).Truncate(pvc::CDateTime::Minute, zone, pvc::CDateTime::AutomaticDst);
        // This is the only way out of the outer loop, and it leaves out an event exactly at the
        // end. The test uses the time cut to the whole minute, so 10:07:40 counts as 10:07.
        if (te.GetValue() >= end)
            break;
        if (found && te.GetValue() >= from)
        {
            // An event close behind the previous one replaces it; one a little further is dropped.
            if (!times.empty() && times.back().GetValue() + kStep / 2 > te.GetValue())
                times.pop_back();
            // With the last event at 10:00, one at 10:10 replaces it, one at 10:20 is dropped and
            // one at 10:40 is added. Such close pairs can arise where the grid starts anew at
            // midnight.
            if (times.empty() || te.GetValue() > times.back().GetValue() + kStep)
                times.push_back(te);
        }
        // A full step past the event keeps the same zero from being found again.
        t += kStep;
        if (t >= nextDay)
        {
            t = nextDay;
            ++k;
            // Computed from day0 each time, so rounding errors do not add up over many days.
            nextDay = day0 + k;
        }
    }
}
} // namespace tide
