#include "engine/TidalDiamondPredictor.h"

#include "engine/RecordError.h"
#include "engine/RecordReader.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tide
{
namespace
{
constexpr std::size_t kHourlyRows = 13;
constexpr std::size_t kHalfHourlyRows = 25;
// The reference events looked at: first 2.5 days around the time, then 4 days.
constexpr double kNearSpan = 2.5;
constexpr double kWideSpan = 4.0;
// The nearest event must lie closer than this (days).
constexpr double kFarthestEvent = 2.0;
// Spring and neap times when the reference cannot give them: the time lies half-way.
constexpr double kHalfSpringNeapCycle = 3.5;
// Spring and neap times closer than this cannot place a time between them (days).
constexpr double kSpringNeapLeastGap = 1.1574074074074074e-8;
// Mean ranges at or below this (metres) scale nothing.
constexpr double kSmallestRange = 0.001;

double MetresPerSecond(const pvc::CSpeed& s)
{
    return s.GetValue(pvc::CSpeed::MetresPerSecond);
}
} // namespace

CTidalDiamondPredictor::CTidalDiamondPredictor(const char* record,
                                               std::unique_ptr<CDiamondReference> reference)
    : m_reference(std::move(reference))
{
    ReadRecord(record != nullptr ? record : "");
}

void CTidalDiamondPredictor::SetRowCount(std::size_t count)
{
    if (m_rows.size() == count)
        return;
    m_rows.resize(count);
    const double step = count == kHourlyRows ? 60.0 : 30.0;
    for (std::size_t i = 0; i < count; ++i)
        m_rows[i].offset = pvc::CDateTimeSpan((-360.0 + static_cast<double>(i) * step) / 1440.0);
}

void CTidalDiamondPredictor::ReadRecord(const char* record)
{
    CRecordReader reader(record);
    const std::int32_t type = reader.GetType();
    if (type != 7 && type != 22)
        ThrowRecordFault(RecordFault::WrongType, u"record type "_s + QString::number(type), __FILE__,
                         __LINE__);

    std::array<pvc::CBrg, kHalfHourlyRows> bearings{};
    std::array<pvc::CSpeed, kHalfHourlyRows> rates{};
    std::bitset<24> seen;
    while (reader.NextRecord())
    {
        const int tag = reader.GetTag();
        bool ok = true;
        switch (tag)
        {
        case 15:
        case 18:
        {
            SetRowCount(tag == 15 ? kHourlyRows : kHalfHourlyRows);
            const std::span<pvc::CBrg> values(bearings.data(), m_rows.size());
            ok = reader.ReadBearings(values);
            for (std::size_t i = 0; ok && i < values.size(); ++i)
                m_rows[i].bearing = values[i];
            break;
        }
        case 16:
        case 17:
        case 19:
        case 20:
        {
            SetRowCount(tag <= 17 ? kHourlyRows : kHalfHourlyRows);
            const std::span<pvc::CSpeed> values(rates.data(), m_rows.size());
            ok = reader.ReadRates(values);
            const bool spring = tag == 16 || tag == 19;
            for (std::size_t i = 0; ok && i < values.size(); ++i)
                (spring ? m_rows[i].springRate : m_rows[i].neapRate) = values[i];
            break;
        }
        case 21:
            ok = reader.ReadFlag(m_centredAroundLowWater);
            break;
        case 22:
            break;
        case 23:
            ok = reader.ReadByte(m_daysToSprings);
            break;
        default:
            continue;
        }
        if (!ok)
            ThrowRecordFault(RecordFault::InvalidData, RecordFieldName(tag), __FILE__, __LINE__);
        seen.set(static_cast<std::size_t>(tag));
    }

    const bool halfHourly = seen[18];
    if (m_rows.size() != (halfHourly ? kHalfHourlyRows : kHourlyRows))
        ThrowRecordFault(RecordFault::InvalidData,
                         u"table of "_s + QString::number(m_rows.size()) + u" rows"_s, __FILE__, __LINE__);
    for (const int tag : halfHourly ? std::array{18, 19, 20, 21} : std::array{15, 16, 17, 21})
    {
        if (!seen[static_cast<std::size_t>(tag)])
            ThrowRecordFault(RecordFault::MissingData, RecordFieldName(tag), __FILE__, __LINE__);
    }
}

tagResultCode CTidalDiamondPredictor::GetVelocityAt(const pvc::CDateTime& time,
                                                    pvc::CVelocity& velocity) const
{
    velocity = pvc::CVelocity();
    if (!m_reference || m_rows.empty())
        return Result_FailedReferencePort;
    const double t = time.GetValue();

    // 1. The reference's events of the table's kind around the time.
    std::vector<SEvent> events;
    m_reference->GetEvents(events, pvc::CDateTime(t - kNearSpan / 2), pvc::CDateTimeSpan(kNearSpan),
                           m_centredAroundLowWater);
    if (events.size() < 3)
        m_reference->GetEvents(events, pvc::CDateTime(t - kWideSpan / 2), pvc::CDateTimeSpan(kWideSpan),
                               m_centredAroundLowWater);
    if (events.size() < 3)
        return Result_FailedReferencePort;

    // 2. The nearest of them; a later one takes its place only when strictly nearer.
    std::size_t nearest = events.size();
    double nearestDistance = kFarthestEvent;
    for (std::size_t i = 0; i < events.size(); ++i)
    {
        const double distance = std::fabs(t - events[i].time.GetValue());
        if (distance < nearestDistance)
        {
            nearest = i;
            nearestDistance = distance;
        }
    }
    if (nearest == events.size())
        return Result_FailedReferencePort;
    const double d = t - events[nearest].time.GetValue();

    // 3. and 4. The two rows around the time and the weight of the second.
    const std::size_t n = m_rows.size();
    const double rowsPerHour = n == kHalfHourlyRows ? 2.0 : 1.0;
    const double last = static_cast<double>(n - 1);
    const double x = d * 24 * rowsPerHour + static_cast<double>(n / 2);
    std::size_t a = 0;
    std::size_t b = 0;
    double w = 0.0;
    if (x >= 0 && x < last)
    {
        a = static_cast<std::size_t>(x);
        b = a + 1;
        w = x - static_cast<double>(a);
    }
    else
    {
        // Beyond the table: between the last row of one event and the first row of the next.
        const bool after = d > 0;
        if (after ? nearest + 1 >= events.size() : nearest == 0)
            return Result_FailedReferencePort;
        const SEvent& neighbour = events[after ? nearest + 1 : nearest - 1];
        const double hours = std::fabs(neighbour.time.GetValue() - events[nearest].time.GetValue()) * 24 - 12;
        const double gap = std::clamp(hours, 0.001, 12.0) * rowsPerHour;
        a = n - 1;
        b = 0;
        w = x < 0 ? x / gap + 1 : (x - last) / gap;
        // Events missing from the reference's list would otherwise carry the weight past either row.
        w = std::clamp(w, 0.0, 1.0);
    }

    // 5. and 6. The rows' rates, scaled by the ranges of the enclosing spring and neap tides.
    double springA = MetresPerSecond(m_rows[a].springRate);
    double springB = MetresPerSecond(m_rows[b].springRate);
    double neapA = MetresPerSecond(m_rows[a].neapRate);
    double neapB = MetresPerSecond(m_rows[b].neapRate);
    pvc::CDateTime spring;
    pvc::CDateTime neap;
    pvc::CDistance springRange;
    pvc::CDistance neapRange;
    // A reference that cannot answer, or answers with no time between its spring and neap, leaves the
    // time half-way between them and the rates unscaled.
    const bool answered = m_reference->GetSpringAndNeap(time, spring, springRange, neap, neapRange) &&
                          std::isfinite(spring.GetValue()) && std::isfinite(neap.GetValue()) &&
                          std::fabs(spring.GetValue() - neap.GetValue()) >= kSpringNeapLeastGap;
    double springTime = t + kHalfSpringNeapCycle;
    double neapTime = t - kHalfSpringNeapCycle;
    if (answered)
    {
        springTime = spring.GetValue();
        neapTime = neap.GetValue();
        double mean = 0.0;
        const double neapMetres = Metres(neapRange);
        if (m_reference->GetNeapRange(mean) && mean > kSmallestRange && std::isfinite(neapMetres))
        {
            neapA *= neapMetres / mean;
            neapB *= neapMetres / mean;
        }
        const double springMetres = Metres(springRange);
        if (m_reference->GetSpringRange(mean) && mean > kSmallestRange && std::isfinite(springMetres))
        {
            springA *= springMetres / mean;
            springB *= springMetres / mean;
        }
    }

    // 7. to 10. Where the time lies from neap (0) to spring (1), not limited; the rows' velocities
    // interpolated as vectors.
    const double f = (t - neapTime) / (springTime - neapTime);
    const double rateA = springA * f + neapA * (1 - f);
    const double rateB = springB * f + neapB * (1 - f);
    const pvc::CVelocity va = pvc::CVelocity::FromBrgAndSpeed(m_rows[a].bearing, rateA);
    const pvc::CVelocity vb = pvc::CVelocity::FromBrgAndSpeed(m_rows[b].bearing, rateB);
    velocity = vb * w + va * (1 - w);
    return Result_Success;
}

void CTidalDiamondPredictor::GetTable(std::vector<SDiamondRow>& rows, bool& centredAroundLowWater) const
{
    rows = m_rows;
    centredAroundLowWater = m_centredAroundLowWater;
}

pvc::CTimeZone CTidalDiamondPredictor::GetZone() const
{
    return m_reference ? m_reference->GetTimeZone() : pvc::CTimeZone();
}
} // namespace tide
