#include "doc/PeriodScan.h"

#include "doc/PredictorPort.h"

namespace hv
{
namespace
{
// Minute i of the window, computed from the start each time so that no error builds up over 43,200 steps.
pvc::CDateTime MinuteOf(const pvc::CDateTime& start, int i)
{
    return start + pvc::CDateTimeSpan::FromDays(i / 1440.0);
}
} // namespace

SPeriodScan ScanPeriods(const pvc::CDateTime& start, int minutes, const HeightFunction& height,
                        const HeightCondition& condition)
{
    SPeriodScan scan;
    double h = 0;
    if (minutes <= 0 || !height(start, h))
    {
        scan.unable = true;
        return scan;
    }
    bool inside = condition(h);
    int periodStart = -1; // -1: the condition held from the window's start
    int i = 1;
    for (; i < minutes; ++i)
    {
        const bool now = height(MinuteOf(start, i), h) && condition(h);
        if (now == inside)
            continue;
        if (inside)
            scan.periods.push_back(
                {periodStart < 0 ? pvc::CDateTime() : MinuteOf(start, periodStart), MinuteOf(start, i - 1)});
        else
            periodStart = i;
        inside = now;
    }
    // A period begun in the window's last minute is too short to list.
    if (inside && (periodStart < 0 || 2 * i > 2 * periodStart + 3))
        scan.periods.push_back({periodStart < 0 ? pvc::CDateTime() : MinuteOf(start, periodStart), {}});
    return scan;
}

SPeriodScan ScanPeriods(const CPredictorPort& port, const pvc::CDateTime& start,
                        const HeightCondition& condition)
{
    const HeightFunction height = [&port](const pvc::CDateTime& time, double& metres)
    {
        pvc::CDistance d(0, pvc::CDistance::Metres);
        if (!port.GetHeightAt(d, time))
            return false;
        metres = d.GetValue(pvc::CDistance::Metres);
        return true;
    };
    return ScanPeriods(start, int(kPeriodWindowDays * 1440), height, condition);
}
} // namespace hv
