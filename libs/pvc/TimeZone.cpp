/*
 * Fills a zone record from a caller's copy, the computer's settings or one fixed offset, and
 * derives biases, change instants and texts from it. The fixed-offset factories and the shared UTC
 * zone start from a zeroed record and hand it to the copying constructor, so their unused fields
 * are zero; equality relies on that because it compares raw bytes. The offset texts build on
 * GetBias, which gives the base bias alone for a period it does not know.
 */
#include "pvc/TimeZone.h"

#include "env/Numbers.h"
#include "pvc/DateTime.h"
#include "pvc/HalfMillisecond.h"
#include "pvc/SystemTimeZone.h"

#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace pvc
{
namespace
{
using detail::HalfMillisecond;

QString NameText(const WCHAR (&name)[32])
{
    // A name that fills all 32 units has no terminator, so the count also stops at the array's
    // end.
    qsizetype length = 0;
    while (length < 32 && name[length] != 0)
        ++length;
    return QString::fromUtf16(name, length);
}

LONG RoundToMinutes(double days) noexcept
{
    // std::round takes halves away from zero: 2.5 minutes become 3 and -1.5 become -2.
    return TruncateToInt(std::round(days * 24 * 60));
}
} // namespace

CTimeZone::CTimeZone() : CTimeZone(nullptr) {}

CTimeZone::CTimeZone(const TIME_ZONE_INFORMATION* info) : TIME_ZONE_INFORMATION{}
{
    if (info)
    {
        std::memcpy(static_cast<TIME_ZONE_INFORMATION*>(this), info, sizeof(TIME_ZONE_INFORMATION));
        return;
    }
    TIME_ZONE_INFORMATION system{};
    const TIME_ZONE_INFORMATION* source = &GetDefault();
    if (GetSystemTimeZoneInformation(system) != TIME_ZONE_ID_INVALID)
        source = &system;
    std::memcpy(static_cast<TIME_ZONE_INFORMATION*>(this), source, sizeof(TIME_ZONE_INFORMATION));
}

const CTimeZone& CTimeZone::GetDefault()
{
    // The lambda passes a non-null record, so the constructor takes its copy branch and does not
    // call GetDefault again while this static is still being initialised.
    static const CTimeZone zone = []
    {
        TIME_ZONE_INFORMATION info{};
        const char16_t name[] = u"UTC";
        std::memcpy(info.StandardName, name, sizeof(name));
        std::memcpy(info.DaylightName, name, sizeof(name));
        return CTimeZone(&info);
    }();
    return zone;
}

CTimeZone CTimeZone::FromUtcOffset(const CDateTimeSpan& offset)
{
    TIME_ZONE_INFORMATION info{};
    // An offset east of Greenwich is positive but its bias negative: +1 hour is stored as -60.
    info.Bias = RoundToMinutes(-offset.GetValue());
    return CTimeZone(&info);
}

CTimeZone CTimeZone::FromBias(const CDateTimeSpan& bias)
{
    TIME_ZONE_INFORMATION info{};
    info.Bias = RoundToMinutes(bias.GetValue());
    return CTimeZone(&info);
}

CDateTimeSpan CTimeZone::GetBias(int period) const noexcept
{
    switch (period)
    {
    case StandardPeriod:
        // Widening to double before adding keeps extreme biases from overflowing LONG.
        return CDateTimeSpan::FromDays((static_cast<double>(Bias) + StandardBias) / 1440);
    case DaylightPeriod:
        return CDateTimeSpan::FromDays((static_cast<double>(Bias) + DaylightBias) / 1440);
    default:
        return CDateTimeSpan::FromDays(static_cast<double>(Bias) / 1440);
    }
}

bool CTimeZone::HasEqualBiases() const noexcept
{
    return GetBias(StandardPeriod).DifferenceInUnits(GetBias(DaylightPeriod), CDateTimeSpan::Minutes, 1) == 0;
}

bool CTimeZone::UsesDaylightSaving() const noexcept
{
    if (StandardDate.wMonth == 0)
        return false;
    return std::memcmp(&StandardDate, &DaylightDate, sizeof(SYSTEMTIME)) != 0;
}

bool CTimeZone::IsUtc() const noexcept
{
    return Bias == 0 && StandardBias == 0 && DaylightBias == 0;
}

CDateTime CTimeZone::GetTransition(int period, int year, bool toUtc) const noexcept
{
    if (period != StandardPeriod && period != DaylightPeriod)
        return CDateTime();
    const CDateTime local =
        CDateTime::FromSystemTime(period == DaylightPeriod ? DaylightDate : StandardDate, year);
    if (!toUtc)
        return local;
    // The offset in force just before the change: standard time before daylight time starts and
    // daylight time before it ends.
    const LONG before = period == DaylightPeriod ? StandardBias : DaylightBias;
    // With Bias -60 and DaylightBias -60, an end at 03:00 local moves back 120 minutes to 01:00
    // UTC.
    return CDateTime(local.GetValue() + (static_cast<double>(Bias) + before) / 1440);
}

QString CTimeZone::GetName(int period) const
{
    switch (period)
    {
    case StandardPeriod:
        return NameText(StandardName);
    case DaylightPeriod:
        return NameText(DaylightName);
    default:
        return QString();
    }
}

QString CTimeZone::GetUtcOffsetText(int period) const
{
    const CDateTimeSpan bias = GetBias(period);
    // A zone such as London fails IsUtc through its daylight bias, yet its standard period has no
    // offset; the second condition catches that.
    if (IsUtc() || std::fabs(bias.GetValue()) < HalfMillisecond)
        return u"UTC"_s;
    return u"UTC "_s + (bias.GetValue() >= 0 ? u'-' : u'+') + u' ' + env::FormatInt(bias.GetHours(), 2) +
           u':' + env::FormatInt(bias.GetMinutes(), 2);
}

QString CTimeZone::GetDisplayName(int period) const
{
    return GetName(period) + u" ("_s + GetUtcOffsetText(period) + u')';
}

QString CTimeZone::GetOffsetText(int period) const
{
    const CDateTimeSpan bias = GetBias(period);
    return (bias.GetValue() < 0 ? u'-' : u'+') + env::FormatInt(bias.GetHours(), 2) +
           env::FormatInt(bias.GetMinutes(), 2);
}

bool operator==(const CTimeZone& a, const CTimeZone& b) noexcept
{
    // Bytes after a name's terminator count as well, so records whose visible names agree can
    // still differ.
    return std::memcmp(static_cast<const TIME_ZONE_INFORMATION*>(&a),
                       static_cast<const TIME_ZONE_INFORMATION*>(&b), sizeof(TIME_ZONE_INFORMATION)) == 0;
}
} // namespace pvc
