#pragma once

// The principal phases of the moon: new moon, first quarter, full moon and last quarter.

#include "pvc/DateTime.h"
#include "pvc/DateTimeSpan.h"
#include "pvc/TimeZone.h"

#include <set>

namespace astro
{

class CMoonPhase
{
public:
    enum EPhase : int
    {
        NewMoon = 0,
        FirstQuarter = 1,
        FullMoon = 2,
        LastQuarter = 3
    };

    CMoonPhase() = default;
    CMoonPhase(const pvc::CDateTime& time_, int type_) : time(time_), type(type_) {}

    // A full moon late in its month (day 25 or later, in the zone) whose month began with a full moon:
    // the second full moon of the month.
    bool IsBlueMoon(const pvc::CTimeZone& zone) const;

    // Phases of different types order by time; two of one type less than 30 seconds apart are one phase.
    friend bool operator<(const CMoonPhase& a, const CMoonPhase& b) noexcept;

    pvc::CDateTime time;
    int type = NewMoon;
};

// Inserting a phase the set already holds changes nothing.
using CMoonPhaseSet = std::set<CMoonPhase>;

// The phase of lunation number k (k = 0: the new moon of 6 January 2000; quarters at k + 0.25 ...).
CMoonPhase GetPhaseTime(double k, int type);
// A lunation number near the time, from its fraction of the UTC year.
int EstimateLunation(const pvc::CDateTime& time);
// Inserts p and the phases before it, stepping back a quarter at a time, while they are after start;
// false when start lies hundreds of steps back (the series no longer holds there).
bool AddPhasesBackward(CMoonPhaseSet& set, CMoonPhase p, double k, const pvc::CDateTime& start);
// The phases with start <= time < start + span; none for an uninitialised start or span, nor for a time so
// far from 2000 that the phase series no longer finds it within a bounded number of steps.
CMoonPhaseSet CalculateEvents(const pvc::CDateTime& start, const pvc::CDateTimeSpan& span);
// The first count phases at or after the time; none for an uninitialised time, nor (as above) for a time
// the series no longer reaches.
CMoonPhaseSet GetNextPhases(const pvc::CDateTime& time, int count);

// The phases from 30 days before a reference time to 30 days after it: a lunation being 29.53 days, it
// holds the previous and the next phase of every type.
class CEventWindow
{
public:
    explicit CEventWindow(const pvc::CDateTime& reference);

    // The first phase of the type later than 30 seconds before the reference; uninitialised when none.
    pvc::CDateTime GetNextEvent(int type) const;
    // The last phase of the type at least 30 seconds before the reference; uninitialised when none.
    pvc::CDateTime GetPreviousEvent(int type) const;

    const CMoonPhaseSet& GetPhases() const { return m_phases; }
    const pvc::CDateTime& GetReference() const { return m_reference; }

private:
    CMoonPhaseSet m_phases;
    pvc::CDateTime m_reference;
};

} // namespace astro
