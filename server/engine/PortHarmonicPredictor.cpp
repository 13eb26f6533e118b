/*
 * Turns a port's station record into tide heights and rates. The constructor reads the record
 * once, fixes the filter, the two constituent lists and the levels, and tells the argument and
 * nodal caches which rows to compute. A height then goes through Prepare, which brings both caches
 * to the time's day, and Terms, which combines them with a list into prepared terms to be summed.
 * That order matters, because Terms and SumOther read whatever day the caches hold. GetHeights and
 * TermsAt skip Prepare while a time stays within the day already prepared.
 */
#include "engine/PortHarmonicPredictor.h"

#include "engine/AstronomicalArguments.h"
#include "engine/Harmonics.h"
#include "engine/RecordError.h"
#include "engine/RecordFields.h"

#include "pmx/ProfileRegistryKey.h"
#include "registry/Registry.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace tide
{
namespace
{
// A third of a day: 8 / 24.
constexpr double kEightHours = 0.3333333333333333;
// Filter times beyond this are no tide's and would make the search run for ages.
constexpr double kLongestFilterTime = 10.0;

} // namespace

int ReadUseDefaultFilter()
{
    // The server keeps no settings of its own: this switch lives in the program's profile.
    pmx::CProfileRegistryKey debug(reg::HKEY_CURRENT_USER, u"Software\\Pellmark\\Zelvane\\Debug"_s);
    return debug.GetInt(u"Use Default Filter"_s, 1, false);
}

CPortHarmonicPredictor::CPortHarmonicPredictor(const char* record, std::shared_ptr<const CHarmonics> table)
    : m_table(std::move(table))
{
    // Checked before the record is read, because ReadRecord counts the constituent rows against
    // the table.
    if (!m_table)
        ThrowRecordFault(RecordFault::InvalidData, u"no constituent table"_s, __FILE__, __LINE__);

    // Read once per process, at the first station.
    static const int useDefaultFilter = ReadUseDefaultFilter();
    // These defaults go in before ReadRecord so that a Curve field in the record can replace them.
    // As the switch is read once, a changed setting takes effect only when the process starts
    // again.
    if (useDefaultFilter != 0)
    {
        m_filter.mode = 1;
        m_filter.P1 = kEightHours;
    }
    else
    {
        m_filter.mode = 8;
    }

    // A null record is read as empty text.
    ReadRecord(record != nullptr ? record : "");

    // Sized only now that the lists have been read. Slot 0 belongs to the main list and slot 1 to
    // the second, the same numbering that Terms and TermsAt use.
    m_prepared[0].Resize(m_mainList.size());
    m_prepared[1].Resize(m_secondList.size());
}

// Reads the fields in whatever order the record gives them, then does the work that needs them
// together: the check for required fields, the level flag, the row set and the standard bias.
void CPortHarmonicPredictor::ReadRecord(const char* record)
{
    CRecordReader reader(record);
    const CRecordTags seen = ReadRecordFields(
        reader, {1, 2, 3, 8, 16},
        [&](RecordTag tag) -> std::optional<bool>
        {
            switch (tag)
            {
            case RecordTag::FirstConstituents:
                return reader.ReadConstituents(m_mainList);
            case RecordTag::SecondConstituents:
                return reader.ReadConstituents(m_secondList);
            case RecordTag::HighestHighWater:
                return m_highestHigh.Read(reader);
            case RecordTag::HighestLowWater:
                return m_highestLow.Read(reader);
            case RecordTag::LowestHighWater:
                return m_lowestHigh.Read(reader);
            case RecordTag::LowestLowWater:
                return m_lowestLow.Read(reader);
            case RecordTag::FirstMean:
                return reader.ReadLevel(m_meanSeaLevel);
            case RecordTag::SecondMean:
                return reader.ReadLevel(m_secondMeanLevel);
            case RecordTag::TimeZone:
                return reader.ReadTimeZone(m_zone);
            case RecordTag::MonthlyLevels:
                return reader.ReadMonthlyLevels(m_seasonal);
            case RecordTag::DaysToSprings:
                return reader.ReadByte(m_daysToSprings);
            case RecordTag::TideType:
                return reader.ReadChoice(m_tideType);
            case RecordTag::Curve:
            {
                SCurveSettings curve;
                bool ok = reader.ReadCurve(curve);
                // Replaces the whole default filter, mode included. The order is positional:
                // value3 lands in P4 and time4 in P5, so the times are P1, P2, P3 and P5, and the
                // check below leaves out P4 and P6.
                m_filter = {curve.kind,   curve.time1, curve.time2, curve.time3,
                            curve.value3, curve.time4, curve.value4};
                // Written so that a time that is not a number fails too, since its comparison is
                // false. Negative times pass down to minus ten days.
                for (const double time : {m_filter.P1, m_filter.P2, m_filter.P3, m_filter.P5})
                    ok = ok && std::fabs(time) <= kLongestFilterTime;
                return ok;
            }
            case RecordTag::HighestAstronomical:
                return m_highestAstronomical.Read(reader);
            case RecordTag::LowestAstronomical:
                return m_lowestAstronomical.Read(reader);
            default:
                // No value means a tag that is not handled here, as distinct from false, which
                // means a field that could not be read.
                return std::nullopt;
            }
        });

    const std::int32_t type = reader.GetType();
    // For other record types the flag stays false even if the record holds all four levels.
    if (type == 2 || type == 3)
    {
        const bool allFour = seen.Has(RecordTag::HighestHighWater) && seen.Has(RecordTag::HighestLowWater) &&
                             seen.Has(RecordTag::LowestHighWater) && seen.Has(RecordTag::LowestLowWater);
        // A diurnal port, tide type 2, may give just the highest high and the lowest low water and
        // still count as complete.
        const bool diurnalPair =
            m_tideType == 2 && seen.Has(RecordTag::HighestHighWater) && seen.Has(RecordTag::LowestLowWater);
        m_levelsAvailable = allFour || diurnalPair;
    }
    // The second list and its mean level only for the two-list type.
    if (type == 3)
        RequireRecordFields(seen, {RecordTag::FirstConstituents, RecordTag::SecondConstituents, RecordTag::FirstMean,
                                   RecordTag::SecondMean, RecordTag::TimeZone});
    else
        RequireRecordFields(seen, {RecordTag::FirstConstituents, RecordTag::FirstMean, RecordTag::TimeZone});

    // Worked out once so that TermsAt and GetHeights can turn a plain time value into a day count
    // without going through the zone.
    m_standardBias = StandardBias(m_zone);
    // One count covers both lists, so a single set of arguments and corrections serves either of
    // them.
    m_constituentCount = CountConstituentRows(*m_table, {&m_mainList, &m_secondList});
    const std::vector<std::int32_t> rows = UsedConstituentRows({&m_mainList, &m_secondList});
    // Both caches and m_rowUsed must name the same rows. SumOther trusts the marks: a row marked
    // here but not computed by the nodal cache would silently be summed with f = 1 and u = 0.
    m_dayArguments.UseRows(rows);
    m_nodal.UseRows(rows);
    m_rowUsed.assign(static_cast<std::size_t>(m_constituentCount), 0);
    for (const std::int32_t row : rows)
        m_rowUsed[static_cast<std::size_t>(row)] = 1;
    m_springsAndNeaps = CSpringNeapList(pvc::CDateTimeSpan(static_cast<double>(m_daysToSprings)));
}

// Both caches are updated before the check, so even when the result is not a number they are set
// for a following Terms or SumOther. Otherwise the fraction of the day becomes minutes: 0.25 gives
// 360.
double CPortHarmonicPredictor::Prepare(const pvc::CDateTime& time) const
{
    double fraction = 0.0;
    m_dayArguments.Update(time, m_zone, *m_table, m_constituentCount, fraction);
    m_nodal.Update(time, m_zone, *m_table, m_constituentCount);
    if (!HasArgumentDay(time, m_zone))
        return std::numeric_limits<double>::quiet_NaN();
    return fraction * 24 * 60;
}

const CHarmonicTerms* CPortHarmonicPredictor::Terms(const std::vector<SConstituentTerm>& list) const
{
    // A list is recognised by its address, not its contents: a copy of the main list gets null
    // here and is summed by SumOther instead.
    const std::size_t index = &list == &m_mainList ? 0 : &list == &m_secondList ? 1 : 2;
    if (index > 1)
        return nullptr;
    return &m_prepared[index].Get(list, *m_table, m_dayArguments, m_nodal);
}

// The list must be one of the predictor's two, since any list but the main one is taken to be the
// second.
const CHarmonicTerms& CPortHarmonicPredictor::TermsAt(double time, const std::vector<SConstituentTerm>& list,
                                                      double& minutes) const
{
    const CPreparedTerms::SEntry& prepared = m_prepared[&list == &m_mainList ? 0 : 1].Current();
    const double x = ArgumentDayCount(time, m_standardBias);
    // The day is half open. With prepared day 100, a count of 100.75 gives 0.75 x 24 x 60 = 1080
    // minutes, while 101.0 belongs to the next day and goes through Prepare.
    if (x >= prepared.day && x < prepared.day + 1.0)
    {
        minutes = HasArgumentDay(time, m_standardBias) ? (x - prepared.day) * 24 * 60
                                                       : std::numeric_limits<double>::quiet_NaN();
        return prepared.terms;
    }
    // Prepare has to run first, because Terms builds its result from the day the caches then hold.
    minutes = Prepare(pvc::CDateTime(time));
    return *Terms(list);
}

// Needs a Prepare for the same time beforehand, and t is the minutes it returned. The curvature is
// gathered only when rate is false; with rate true it would come back as 0.
double CPortHarmonicPredictor::SumOther(const std::vector<SConstituentTerm>& list, double t, bool rate,
                                        double* curvature) const
{
    const std::vector<double>& V = m_dayArguments.GetArguments();
    const std::vector<SNodalCorrection>& corrections = m_nodal.GetCorrections();
    double sum = 0.0;
    double bend = 0.0;
    std::vector<double> otherV;
    std::vector<SNodalCorrection> otherCorrections;
    for (const SConstituentTerm& term : list)
    {
        // Rows outside the count are passed over, since they would index past the cached vectors.
        if (term.number < 0 || term.number >= m_constituentCount)
            continue;
        const auto k = static_cast<std::size_t>(term.number);
        const double* v = &V[k];
        const SNodalCorrection* c = &corrections[k];
        // The marks decide where V, f and u come from. The two work vectors are refilled for each
        // such row, so v and c hold good only within this turn of the loop.
        if (!m_rowUsed[k])
        {
            // The caches hold only the station's own rows: work this one out for the same day and block.
            const std::int32_t row[] = {term.number};
            m_table->ComputeArguments(otherV, ArgumentVector(MeanLongitudes(m_dayArguments.GetDay())),
                                      m_constituentCount, row);
            const SMeanLongitudes l = MeanLongitudes(m_nodal.GetFirstDay());
            m_table->ComputeNodalCorrections(otherCorrections, l.p, l.N, m_constituentCount, row);
            v = &otherV[k];
            c = &otherCorrections[k];
        }
        const double w = m_table->GetSpeed(term.number);
        // Angles are in degrees until this point, and w is in degrees per minute. For V = 30, u =
        // -2, phase 100, w = 0.5 and t = 120 the angle is 30 - 2 - 100 + 60 = -12 degrees.
        const double theta = (*v + c->u - term.phase + w * t) * kRadiansPerDegree;
        const double a = c->f * term.amplitude;
        if (rate)
        {
            // The true derivative of the cosine term has a minus sign and a factor of radians per
            // degree. Both are left out, so callers must read the sign reversed.
            sum += a * w * std::sin(theta);
        }
        else
        {
            const double c = a * std::cos(theta);
            sum += c;
            // Second derivative of the term, with w still in degrees, so its sign is right but its
            // size is not in metres per minute squared.
            bend -= w * w * c;
        }
    }
    if (curvature != nullptr)
        *curvature = bend;
    return sum;
}

double CPortHarmonicPredictor::ComputeHeight(const pvc::CDateTime& time, const pvc::CDistance& meanLevel,
                                             const std::vector<SConstituentTerm>& list,
                                             double* curvature) const
{
    const double t = Prepare(time);
    double sum = 0.0;
    if (const CHarmonicTerms* terms = Terms(list))
    {
        double bend = 0.0;
        sum = curvature != nullptr ? terms->SumHeight(t, bend) : terms->SumHeight(t);
        if (curvature != nullptr)
            *curvature = bend;
    }
    else
    {
        sum = SumOther(list, t, false, curvature);
    }
    return Metres(meanLevel) + sum;
}

// Takes no mean level, because a constant adds nothing to the rate.
double CPortHarmonicPredictor::GetRateOfChange(const pvc::CDateTime& time,
                                               const std::vector<SConstituentTerm>& list) const
{
    const double t = Prepare(time);
    if (const CHarmonicTerms* terms = Terms(list))
        return terms->SumRate(t);
    return SumOther(list, t, true, nullptr);
}

tagResultCode CPortHarmonicPredictor::GetHeight(const pvc::CDateTime& time, pvc::CDistance& height) const
{
    height = pvc::CDistance(ComputeHeight(time, m_meanSeaLevel, m_mainList), pvc::CDistance::Metres);
    return Result_Success;
}

void CPortHarmonicPredictor::GetHeights(const pvc::CDateTime& start, const pvc::CDateTimeSpan& step,
                                        std::span<double> heights) const
{
    // Runs of times on one standard-time day share their prepared terms; the minutes of each time are
    // taken exactly as GetHeight takes them, and a time stays in the run while it lies within the run's day.
    constexpr std::size_t kRun = 256;
    std::array<double, kRun> times, counts, minutes;
    const double first = start.GetValue();
    const double increment = step.GetValue();
    const double level = Metres(m_meanSeaLevel);
    // The terms of one list keep their speeds from day to day: the step's turns are worked out once.
    const double stepMinutes = increment * 24 * 60;
    CRateSteps steps;
    const CHarmonicTerms* terms = nullptr;
    double day = 0.0;
    for (std::size_t j = 0; j < heights.size();)
    {
        // The next times up to kRun, and their day counts; the run takes those on the first one's day.
        const std::size_t m = std::min(kRun, heights.size() - j);
        for (std::size_t k = 0; k < m; ++k)
        {
            // Each time is computed from its index rather than by adding the step to the previous
            // one, so rounding errors do not pile up over a long series.
            times[k] = pvc::CDateTime(first + static_cast<double>(j + k) * increment).GetValue();
            counts[k] = ArgumentDayCount(times[k], m_standardBias);
        }
        // Terms are kept from one pass to the next while the day lasts. At one-minute steps from
        // midnight a day has 1440 times, taken in five passes of 256 and one of 160, and only the
        // first of them prepares.
        if (terms == nullptr || !(counts[0] >= day && counts[0] < day + 1.0))
        {
            Prepare(pvc::CDateTime(times[0]));
            terms = Terms(m_mainList);
            day = m_dayArguments.GetDay();
        }
        // The first time is taken without a test, so each pass moves j on by at least one and the
        // loop ends even for counts that are not numbers. The lower bound in the test below
        // matters when the step is negative.
        std::size_t run = 1;
        while (run < m && counts[run] >= day && counts[run] < day + 1.0)
            ++run;
        for (std::size_t k = 0; k < run; ++k)
            minutes[k] = HasArgumentDay(times[k], m_standardBias) ? (counts[k] - day) * 24 * 60
                                                                  : std::numeric_limits<double>::quiet_NaN();
        double* out = heights.data() + j;
        // Stepping needs a second time to step to, a finite step and terms that accept the first
        // minute; otherwise the run is summed directly from its minutes.
        if (run > 1 && std::isfinite(stepMinutes) && terms->CanStep(minutes[0]))
        {
            // The steps depend on the speeds and the step length, not on the day, so they normally
            // outlive a change of terms.
            if (!steps.Fits(*terms))
                steps.BuildHeightSteps(*terms, stepMinutes);
            terms->SumHeightsStepped(minutes.data(), run, steps, stepMinutes, out);
        }
        else
        {
            terms->SumHeights(minutes.data(), run, out);
        }
        // The sums are relative to mean level, which is added here once per height.
        for (std::size_t k = 0; k < run; ++k)
            out[k] += level;
        j += run;
    }
}

// This getter and the five after it ask the stored level itself, so a level the record gives can
// be had even when m_levelsAvailable is false.
tagResultCode CPortHarmonicPredictor::GetHighestHW(pvc::CDistance& level) const
{
    return m_highestHigh.Get(level);
}

tagResultCode CPortHarmonicPredictor::GetLowestHW(pvc::CDistance& level) const
{
    return m_lowestHigh.Get(level);
}

tagResultCode CPortHarmonicPredictor::GetHighestLW(pvc::CDistance& level) const
{
    return m_highestLow.Get(level);
}

tagResultCode CPortHarmonicPredictor::GetLowestLW(pvc::CDistance& level) const
{
    return m_lowestLow.Get(level);
}

tagResultCode CPortHarmonicPredictor::GetHighestAstronomicalTide(pvc::CDistance& level) const
{
    return m_highestAstronomical.Get(level);
}

tagResultCode CPortHarmonicPredictor::GetLowestAstronomicalTide(pvc::CDistance& level) const
{
    return m_lowestAstronomical.Get(level);
}

// There is no unavailable case, as the first mean level is required for each record type.
tagResultCode CPortHarmonicPredictor::GetMeanSeaLevel(pvc::CDistance& level) const
{
    level = m_meanSeaLevel;
    return Result_Success;
}

bool CPortHarmonicPredictor::GetReferenceInformation(std::span<pvc::CDistance, 12> seasonal,
                                                     pvc::CDistance& highestHigh, pvc::CDistance& lowestHigh,
                                                     pvc::CDistance& highestLow, pvc::CDistance& lowestLow,
                                                     pvc::CDistance& meanSeaLevel) const
{
    // Copied before the test, so the caller gets the seasonal levels even when the result is
    // false.
    std::copy(m_seasonal.begin(), m_seasonal.end(), seasonal.begin());
    if (!m_levelsAvailable)
    {
        highestHigh = lowestHigh = highestLow = lowestLow = meanSeaLevel = kLevelNotAvailable;
        return false;
    }
    highestHigh = m_highestHigh.value;
    lowestHigh = m_lowestHigh.value;
    highestLow = m_highestLow.value;
    lowestLow = m_lowestLow.value;
    meanSeaLevel = m_meanSeaLevel;
    return true;
}

// The range function is handed over with each call, as the list is built from the days to springs
// alone. Both lookups share that list, so both must pass the same function.
bool CPortHarmonicPredictor::GetNearestSpringAndNeap(const pvc::CDateTime& time, pvc::CDateTime& spring,
                                                     pvc::CDateTime& neap) const
{
    return m_springsAndNeaps.GetNearest(
        time, [this](const pvc::CDateTime& t) { return GetRangeAt(t); }, spring, neap);
}

bool CPortHarmonicPredictor::GetNearestSpringAndNeapWithRanges(const pvc::CDateTime& time,
                                                               pvc::CDateTime& spring,
                                                               pvc::CDistance& springRange,
                                                               pvc::CDateTime& neap,
                                                               pvc::CDistance& neapRange) const
{
    return m_springsAndNeaps.GetNearestWithRanges(
        time, [this](const pvc::CDateTime& t) { return GetRangeAt(t); }, spring, springRange, neap,
        neapRange);
}
} // namespace tide
