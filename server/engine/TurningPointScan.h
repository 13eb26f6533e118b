#pragma once

// The turning-point scan of the high and low water search, over any rate of change: samples the rate every
// 32 minutes from 1 ms after each local midnight, restarting at every day boundary, and halves onto each
// sign change to within half a minute. The harmonic predictor runs it over its constituent sums.
//
// A rate may also take (x, kind, back): kind -1 for a sample reached afresh, else the step that led from the
// sample before: 0 for kStep, k for kStep / 2^k, back when the step went earlier. Such a rate can move its
// sums on by each step instead of working them out again.

#include "engine/PortHarmonicPredictor.h"

#include <cmath>
#include <type_traits>
#include <vector>

namespace tide::scan
{

constexpr double kMinute = 0.0006944444444444445;
constexpr double kMillisecond = 1.1574074074074074e-8;
constexpr double kStep = 32 * kMinute;
// |R| at or below this is a turning point itself.
constexpr double kFlat = 3.16227766e-8;
// Times the search works on (about the years -270000 to 270000): beyond them a step of the scan would
// no longer move the time.
constexpr double kLargestDay = 1.0e8;

inline int Sign(double v)
{
    return (v > 0) - (v < 0);
}

template <class Rate>
double Sample(const Rate& rate, double x, int kind, bool back)
{
    if constexpr (std::is_invocable_r_v<double, const Rate&, double, int, bool>)
        return rate(x, kind, back);
    else
        return rate(x);
}

// Appends the turning points of [from, to) to events. rate(x) is the rate of change at day x (negative
// while the tide rises); event(tau) makes the event of a turning point at tau, a whole minute.
template <class Rate, class MakeEvent>
void ScanTurningPoints(std::vector<SEvent>& events, double from, double to, const pvc::CTimeZone& zone,
                       const Rate& rate, const MakeEvent& event)
{
    if (!(std::fabs(from) < kLargestDay && std::fabs(to) < kLargestDay))
        return;
    const double D0 =
        pvc::CDateTime(from).Truncate(pvc::CDateTime::Day, zone, pvc::CDateTime::AutomaticDst).GetValue() +
        kMillisecond;
    if (!(std::fabs(D0 - from) <= 2.0))
        return;

    double o = D0;
    double dayEnd = D0 + 1.0;
    int k = 1;
    bool fresh = true;
    for (;;)
    {
        bool found = false;
        double r = Sample(rate, o, fresh ? -1 : 0, false);
        fresh = false;
        if (std::fabs(r) <= kFlat)
        {
            found = true;
        }
        else
        {
            double previous = r;
            o += kStep;
            for (;;)
            {
                double r1 = Sample(rate, o, 0, false);
                if (std::fabs(r1) < kFlat)
                {
                    found = true;
                    break;
                }
                if (Sign(r1) != Sign(previous))
                {
                    // Halve back and forth onto the sign change: to within half a minute.
                    double h = kStep;
                    for (int i = 0; i < 6; ++i)
                    {
                        h = Sign(r1 * previous) * 0.5 * h;
                        previous = r1;
                        o += h;
                        r1 = Sample(rate, o, i + 1, h < 0);
                        if (std::fabs(r1) < kFlat)
                            break;
                    }
                    found = true;
                    break;
                }
                if (o >= to || o >= dayEnd)
                    break;
                previous = r1;
                o += kStep;
            }
        }

        const pvc::CDateTime tau =
            pvc::CDateTime(o).Truncate(pvc::CDateTime::Minute, zone, pvc::CDateTime::AutomaticDst);
        if (tau.GetValue() >= to)
            break;
        if (found)
        {
            // A turning point close behind the previous one replaces it; one a little further is dropped.
            if (!events.empty() && events.back().time.GetValue() + kStep / 2 > tau.GetValue())
                events.pop_back();
            if (events.empty() || tau.GetValue() > events.back().time.GetValue() + kStep)
                events.push_back(event(tau));
        }
        o += kStep;
        if (o >= dayEnd)
        {
            o = dayEnd;
            fresh = true;
            ++k;
            dayEnd = D0 + k;
        }
    }
}

} // namespace tide::scan
