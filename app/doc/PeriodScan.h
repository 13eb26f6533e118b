#pragma once
// The periods of a window during which the predicted height of tide meets a condition, found minute by
// minute: what the safe periods and tide-over periods pages list. No widgets.

#include "pvc/DateTime.h"
#include "pvc/DateTimeSpan.h"

#include <functional>
#include <vector>

namespace hv
{
class CPredictorPort;

// An uninitialised start: the condition already held when the window began; an uninitialised end: it
// still held when the window ended.
struct SPeriod
{
    pvc::CDateTime start;
    pvc::CDateTime end;

    friend bool operator==(const SPeriod&, const SPeriod&) = default;
};

struct SPeriodScan
{
    // No height at the window's start.
    bool unable = false;
    std::vector<SPeriod> periods;

    // The condition held at every minute of the window.
    bool IsAlways() const
    {
        return !unable && periods.size() == 1 && periods[0].start.IsUninitialised() &&
               periods[0].end.IsUninitialised();
    }
};

// The window the pages scan, in days.
inline constexpr double kPeriodWindowDays = 30;

// The height in metres at a time; false when it cannot be predicted.
using HeightFunction = std::function<bool(const pvc::CDateTime& time, double& metres)>;
using HeightCondition = std::function<bool(double metres)>;

// Scans the window of the given whole minutes from start, one height a minute. A minute whose height
// fails does not meet the condition: it ends a running period and never starts one (a failure read as
// some height could make a false period). A period must begin at least two minutes before the window's
// end to be listed with an open end.
SPeriodScan ScanPeriods(const pvc::CDateTime& start, int minutes, const HeightFunction& height,
                        const HeightCondition& condition);
// The 30-day scan through the port's predictor.
SPeriodScan ScanPeriods(const CPredictorPort& port, const pvc::CDateTime& start,
                        const HeightCondition& condition);

// Strictly between the two limits: the safe predicate.
inline HeightCondition SafeHeightCondition(double lower, double upper)
{
    return [lower, upper](double h) { return lower < h && h < upper; };
}
} // namespace hv
