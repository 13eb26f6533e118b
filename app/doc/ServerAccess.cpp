#include "doc/ServerAccess.h"

#include "astro/MoonPhase.h"
#include "doc/Feature_Point.h"
#include "doc/StationText.h"
#include "s57/ListOfAttributes.h"

#include <algorithm>
#include <cmath>

namespace hv
{
namespace
{
template <class T> std::vector<T> ReadArray(const VARIANT& v, com::VARTYPE type)
{
    std::vector<T> out;
    if (v.vt != (com::VT_ARRAY | type) || !v.parray || com::SafeArrayGetDim(v.parray) != 1 ||
        com::SafeArrayGetElemsize(v.parray) != sizeof(T))
        return out;
    LONG lower = 0, upper = -1;
    if (com::SafeArrayGetLBound(v.parray, 1, &lower) != S_OK || com::SafeArrayGetUBound(v.parray, 1, &upper) != S_OK)
        return out;
    if (upper < lower)
        return out;
    out.reserve(static_cast<std::size_t>(static_cast<std::int64_t>(upper) - lower + 1));
    for (LONG i = lower;; ++i)
    {
        T value{};
        if (com::SafeArrayGetElement(v.parray, &i, &value) != S_OK)
            return {};
        out.push_back(value);
        if (i == upper)
            break;
    }
    return out;
}
} // namespace

std::optional<QString> StationDataOf(const CFeature_Point& feature)
{
    const char16_t* value = nullptr;
    if (!feature.GetAttributes().FindValue(AttributeStationData, value) || !value)
        return std::nullopt;
    return QString::fromUtf16(value);
}

SLoadArguments::SLoadArguments(const CFeature_Point& feature)
    : dataVersion(static_cast<short>(feature.GetDataVersion() & 0xFFFF)),
      area(static_cast<short>(feature.GetArea().GetNumber())), number(feature.GetPortNumber()),
      data(StationDataOf(feature))
{
}

std::vector<double> ReadRealArray(const VARIANT& v, com::VARTYPE type)
{
    if (type != com::VT_R8 && type != com::VT_DATE)
        return {};
    return ReadArray<double>(v, type);
}

std::vector<std::int16_t> ReadShortArray(const VARIANT& v)
{
    return ReadArray<std::int16_t>(v, com::VT_I2);
}

double ToServerDate(const pvc::CDateTime& t)
{
    return t.ToOleDate(pvc::CTimeZone::GetDefault(), pvc::CDateTime::AutomaticDst);
}

pvc::CDateTime FromServerDate(double date)
{
    return pvc::CDateTime::FromOleDate(date, pvc::CTimeZone::GetDefault(), pvc::CDateTime::AutomaticDst);
}

pvc::CTimeZone ZoneFromServerOffset(double offsetDays)
{
    if (!(std::abs(offsetDays) <= 1))
        return pvc::CTimeZone::GetDefault();
    return pvc::CTimeZone::FromBias(pvc::CDateTimeSpan::FromDays(std::round(offsetDays * 1440) / 1440));
}

std::optional<int> SpringDelayFromServer(double days)
{
    const double rounded = std::round(days);
    if (!(rounded >= 0 && rounded <= 255))
        return std::nullopt;
    return static_cast<int>(rounded);
}

int GetDaysToNearestSprings(const pvc::CDateTime& t, const pvc::CTimeZone& zone, int delayDays)
{
    const astro::CEventWindow window(t);
    const auto daysTo = [&](const pvc::CDateTime& event) { return t.GetDaysBetween(event, zone); };
    const int next = std::min(daysTo(window.GetNextEvent(astro::CMoonPhase::NewMoon)),
                              daysTo(window.GetNextEvent(astro::CMoonPhase::FullMoon))) +
                     delayDays;
    const int previous = std::max(daysTo(window.GetPreviousEvent(astro::CMoonPhase::NewMoon)),
                                  daysTo(window.GetPreviousEvent(astro::CMoonPhase::FullMoon))) +
                         delayDays;
    return std::abs(previous) < next ? previous : next;
}
} // namespace hv
