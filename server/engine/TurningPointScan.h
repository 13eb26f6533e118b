#pragma once

// The turning-point scan of the high and low water search, over any rate of change: samples the rate every
// 32 minutes from 1 ms after each local midnight, restarting at every day boundary, and halves onto each
// sign change to within half a minute. The harmonic predictor runs it over its constituent sums.

#include "engine/PortHarmonicPredictor.h"

#include <cmath>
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
    for (;;)
    {
        bool found = false;
        double r = rate(o);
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
                double r1 = rate(o);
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
                        r1 = rate(o);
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
            ++k;
            dayEnd = D0 + k;
        }
    }
}

} // namespace tide::scan
