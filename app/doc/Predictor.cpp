#include "doc/Predictor.h"

#include <cmath>
#include <limits>

namespace hv
{
namespace
{
constexpr double MinutesPerDay = 1440;
}

pvc::CTimeZone CPredictor::GetEffectiveZoneTime()
{
    const pvc::CTimeZone zone = GetZoneTime();
    const double bias = zone.GetBias(pvc::CTimeZone::StandardPeriod).GetValue();
    return pvc::CTimeZone::FromBias(pvc::CDateTimeSpan::FromDays(bias - m_TimeOffsetMinutes / MinutesPerDay));
}

pvc::CDateTimeSpan CPredictor::GetTimeOffset() const
{
    return pvc::CDateTimeSpan::FromDays(m_TimeOffsetMinutes / MinutesPerDay);
}

void CPredictor::SetTimeOffset(const pvc::CDateTimeSpan& offset)
{
    const double minutes = std::trunc(offset.GetValue() * MinutesPerDay);
    // A span that is no number or beyond any zone keeps no offset rather than an undefined conversion.
    if (!(std::abs(minutes) <= std::numeric_limits<int>::max()))
    {
        m_TimeOffsetMinutes = 0;
        return;
    }
    m_TimeOffsetMinutes = static_cast<int>(minutes);
}
} // namespace hv
