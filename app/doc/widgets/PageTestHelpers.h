#pragma once
// For tests only: the times, heights and texts the widgets' tests write their expectations in.

#include "pvc/DateTime.h"
#include "pvc/Distance.h"
#include "pvc/TimeZone.h"
#include "rtf/Document.h"

#include <string>

namespace zvtest::pages
{
// Metres per second in a knot.
inline constexpr double kKnot = 1852.0 / 3600.0;

inline const pvc::CTimeZone& Utc()
{
    return pvc::CTimeZone::GetDefault();
}

// A time on the minute in the default zone.
inline pvc::CDateTime At(int y, int mo, int d, int h, int mi = 0)
{
    return pvc::CDateTime::FromLocalDateTime(y, mo, d, h, mi, 0, 0, Utc(), pvc::CDateTime::AutomaticDst)
        .Truncate(pvc::CDateTime::Minute, Utc(), pvc::CDateTime::AutomaticDst);
}

inline pvc::CDistance M(double metres)
{
    return pvc::CDistance(metres, pvc::CDistance::Metres);
}

// A paragraph's runs joined.
inline std::string Text(const rtf::Paragraph& paragraph)
{
    std::string text;
    for (const rtf::Text& run : paragraph.runs)
        text += run.text;
    return text;
}
} // namespace zvtest::pages
