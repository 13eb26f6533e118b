// Arbitrary text into the distance, speed, angle and span readers: no crash, and a distance or speed that
// reads formats to a text that reads back to the same formatted value.
#include "env/Exception.h"
#include "pvcui/AngleFormatter.h"
#include "pvcui/DateTimeSpanFormatter.h"
#include "pvcui/DistanceFormatter.h"
#include "pvcui/SpeedFormatter.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
template <class TFormatter, class TValue>
void CheckReadsBack(const TFormatter& formatter, const QString& text)
{
    TValue value;
    try
    {
        value = formatter.Parse(text);
    }
    catch (const env::CExceptionUser&)
    {
        return;
    }
    QString once;
    formatter.Format(once, value);
    QString twice;
    try
    {
        formatter.Format(twice, formatter.Parse(once));
    }
    catch (const env::CExceptionUser&)
    {
        std::abort(); // what it wrote, it must read
    }
    if (once != twice)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // '.' as in every formatter the program builds: with ',' the locale's grouping would read as decimals.
    static const pvcui::CDistanceFmtSigned distance(0, 2, pvc::CDistance::Metres, u'.', 0);
    static const pvcui::CDistanceFmtUnsigned nauticalMiles(4, 4, pvc::CDistance::NauticalMiles, u'.', 0);
    static const pvcui::CSpeedFmtSigned speed(1, 2, pvc::CSpeed::Knots);
    CheckReadsBack<pvcui::CDistanceFormatter, pvc::CDistance>(distance, text);
    CheckReadsBack<pvcui::CDistanceFormatter, pvc::CDistance>(nauticalMiles, text);
    CheckReadsBack<pvcui::CSpeedFormatter, pvc::CSpeed>(speed, text);

    static const pvcui::CAngleFmtSeconds angle(1);
    static const pvcui::CDateTimeSpanFormatter span(true, 0, LOCALE_USER_DEFAULT);
    try
    {
        angle.Parse(text);
    }
    catch (const env::CExceptionUser&)
    {
    }
    try
    {
        span.Parse(text);
    }
    catch (const env::CExceptionUser&)
    {
    }
    return 0;
}
