/*
 * Turns what the prediction server answers into checked values, and its start failures into one
 * message for the user. ReadRealArray and ReadShortArray both go through ReadArray, which gives a
 * whole array or an empty one. The number converters reject NaN and values out of range by a
 * default zone or an empty optional. NoteServerFailure and SetServerFailureNotice share the stored
 * notice and a flag that holds back repeated messages.
 */
#include "doc/ServerAccess.h"

#include "astro/MoonPhase.h"
#include "com/Activation.h"
#include "doc/Feature_Point.h"
#include "doc/StationText.h"
#include "s57/ListOfAttributes.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <utility>
#include <cmath>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
ServerFailureNotice& FailureNotice()
{
    static ServerFailureNotice notice;
    return notice;
}
std::atomic<bool> g_serverFailureTold{false};

template <class T> std::vector<T> ReadArray(const VARIANT& v, com::VARTYPE type)
{
    std::vector<T> out;
    // The type must match exactly, and the element size must equal T's, because
    // SafeArrayGetElement writes a whole element into value.
    if (v.vt != (com::VT_ARRAY | type) || !v.parray || com::SafeArrayGetDim(v.parray) != 1 ||
        com::SafeArrayGetElemsize(v.parray) != sizeof(T))
        return out;
    LONG lower = 0, upper = -1;
    if (com::SafeArrayGetLBound(v.parray, 1, &lower) != S_OK || com::SafeArrayGetUBound(v.parray, 1, &upper) != S_OK)
        return out;
    if (upper < lower)
        return out;
    // Widened to 64 bits before subtracting, since bounds far apart would overflow a LONG. Bounds
    // 3 to 5 give 3 elements.
    out.reserve(static_cast<std::size_t>(static_cast<std::int64_t>(upper) - lower + 1));
    // The loop ends by the break at upper, not by a condition: with upper at the largest LONG, i
    // <= upper would stay true and ++i would overflow.
    for (LONG i = lower;; ++i)
    {
        T value{};
        // One unreadable element discards those already read, so a caller does not get a shortened
        // array.
        if (com::SafeArrayGetElement(v.parray, &i, &value) != S_OK)
            return {};
        out.push_back(value);
        if (i == upper)
            break;
    }
    return out;
}
} // namespace

QString ServerFailureMessage(HRESULT hr, const QString& library)
{
    const QString file = library.isEmpty() ? u"libZvkesp.so"_s : library;
    const QString lost = u"so no tide or stream predictions can be shown: stations list with empty values."_s;
    if (hr == REGDB_E_CLASSNOTREG)
        return u"The tide prediction server is not registered for you, "_s + lost +
               u"\n\nStart the program with scripts/run, which registers it, or register it with "
               u"zv-regsvr and the path of libZvkesp.so; then start the program again."_s;
    if (hr == HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) || hr == HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT) ||
        hr == CO_E_ERRORINDLL)
        return u"The tide prediction server's library (%1) is missing or damaged, "_s.arg(file) + lost +
               u"\n\nBuild or install it again (scripts/run does) and register it with zv-regsvr; then "
               u"start the program again."_s;
    // The cast to unsigned makes a negative HRESULT print as eight hex digits, padded with zeros.
    return u"The tide prediction server could not be started (error 0x%1), "_s.arg(
               quint32(hr), 8, 16, QLatin1Char('0')) +
           lost + u"\n\nStart the program with scripts/run, which registers the server again."_s;
}

ServerFailureNotice SetServerFailureNotice(ServerFailureNotice notice)
{
    // A new notice starts afresh: the next failure is told even if one was told before.
    g_serverFailureTold = false;
    return std::exchange(FailureNotice(), std::move(notice));
}

void NoteServerFailure(HRESULT hr, const com::CLSID& clsid)
{
    // The exchange sets the flag and reads its old value in one step, so of several threads
    // failing together only one goes on.
    if (g_serverFailureTold.exchange(true))
        return;
    const QString text = ServerFailureMessage(hr, com::InprocServerPath(clsid));
    if (const ServerFailureNotice& notice = FailureNotice())
        notice(text);
    else
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

std::optional<QString> StationDataOf(const CFeature_Point& feature)
{
    const char16_t* value = nullptr;
    // An attribute that is present but empty still gives a value, an empty string, which differs
    // from none.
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
    // Both types are stored as doubles. Other eight-byte types would pass ReadArray's size check,
    // so they are refused here.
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
    // Written as a negation so that NaN, which fails each comparison, also takes the default zone.
    // Exactly one day either way is accepted.
    if (!(std::abs(offsetDays) <= 1))
        return pvc::CTimeZone::GetDefault();
    return pvc::CTimeZone::FromBias(pvc::CDateTimeSpan::FromDays(std::round(offsetDays * 1440) / 1440));
}

std::optional<int> SpringDelayFromServer(double days)
{
    const double rounded = std::round(days);
    // The range is tested after rounding: 255.4 gives 255 and -0.4 gives 0, while 255.5 becomes
    // 256 and is refused. NaN fails both comparisons.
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
    // With moons 4 days ago and 11 ahead and a delay of 2, the springs lie at -2 and 13, so -2 is
    // returned. With -9 and 5 they lie at -7 and 7, and the tie goes to the later one.
    return std::abs(previous) < next ? previous : next;
}
} // namespace hv
