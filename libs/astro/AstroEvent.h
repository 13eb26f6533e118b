#pragma once

// Sun and moon events of a place: twilights, rise, transit and set, found day by day by interpolating
// the body's apparent position over three consecutive UTC midnights.

#include "pvc/Angle.h"
#include "pvc/Brg.h"
#include "pvc/DateTime.h"
#include "pvc/DateTimeSpan.h"
#include "pvc/GeoPoint.h"

#include <set>
#include <vector>

namespace astro
{

class CEvent
{
public:
    enum EType : int
    {
        StartNauticalTwilight = 0,
        StartCivilTwilight = 1,
        SunRise = 2,
        SolarTransit = 3,
        EndNauticalTwilight = 4,
        EndCivilTwilight = 5,
        SunSet = 6,
        MoonRise = 7,
        LunarTransit = 8,
        MoonSet = 9,
        Marker = 10
    };

    CEvent() = default;
    CEvent(const pvc::CDateTime& time, const pvc::CBrg& azimuth, const pvc::CAngle& altitude, int type);

    // The name of the type shown to the user; "Invalid" for an uninitialised time.
    const char16_t* GetName() const;

    // By time, then by type (sun before moon before marker). An uninitialised time sorts first.
    friend bool operator<(const CEvent& a, const CEvent& b) noexcept;

    // Two events of one type less than 10 minutes apart are one event: how the copies that neighbouring
    // days' searches find merge.
    static bool IsSameEvent(const CEvent& a, const CEvent& b) noexcept;

    pvc::CDateTime time;
    pvc::CBrg azimuth;
    pvc::CAngle altitude;
    int type = Marker;
};

// Events in order; inserting a copy of a held event (IsSameEvent) keeps the held one.
class CEventSet
{
public:
    using const_iterator = std::set<CEvent>::const_iterator;

    // False, leaving the set unchanged, when a copy of the event is held.
    bool Insert(const CEvent& event);
    // Removes what lies outside [start, end], except moon sets less than 10 minutes outside it.
    void Trim(const pvc::CDateTime& start, const pvc::CDateTime& end);

    const_iterator begin() const { return m_events.begin(); }
    const_iterator end() const { return m_events.end(); }
    std::size_t size() const { return m_events.size(); }
    bool empty() const { return m_events.empty(); }

private:
    std::set<CEvent> m_events;
};

// The standard altitude of rise, set and twilight types, 90 for a transit, invalid for any other type.
pvc::CAngle GetStandardAltitude(int type);

// What the day's search reads: the body's apparent place at the three midnights (radians, unwrapped to
// be continuous), the observer, and the day's sidereal angle, Delta T and standard altitude.
struct SDayData
{
    double ra1 = 0, ra2 = 0, ra3 = 0;
    double dec1 = 0, dec2 = 0, dec3 = 0;
    double lat = 0, sinLat = 0, cosLat = 0;
    double westLon = 0;
    double sidereal = 0;
    double deltaT = 0; // seconds; not added to the interpolation, whose positions are at UT already
    pvc::CDateTime day;
    double h0 = 0;
};

class CEventCalculator
{
public:
    enum EKind : int
    {
        Sun = 0,
        CivilTwilight = 1,
        NauticalTwilight = 2,
        Moon = 3
    };

    CEventCalculator(const pvc::CDateTime& start, const pvc::CGeoPoint& position,
                     const pvc::CDateTimeSpan& span);

    // Adds the events of one kind over the range; any other kind value is taken as Sun.
    void Calculate(int kind);
    void AddMarker(const pvc::CDateTime& time, const pvc::CBrg& azimuth, const pvc::CAngle& altitude);

    const CEventSet& GetEvents() const { return m_events; }

    // The search of one UTC day (day is midnight UTC): inserts its transit and the rises and sets it
    // finds, those on the day itself ahead of those it finds up to half a day before or after it.
    void CalculateDay(const pvc::CDateTime& day, const pvc::CGeoPoint& position, int kind);
    static CEvent RefineTransit(double m, const SDayData& data, int type);
    // False when the iteration does not converge, when its correction is not a number, when it ends more
    // than half a day outside the day, or on a crossing in the other direction than the type's.
    static bool RefineRiseSet(double m, const SDayData& data, int type, CEvent& event);

    // An event the day's search found, and whether it lies on that day.
    struct SFound
    {
        CEvent event;
        bool onDay;
    };
    static std::vector<SFound> SearchDay(const pvc::CDateTime& day, const pvc::CGeoPoint& position, int kind);

private:
    pvc::CDateTime m_start;
    pvc::CDateTimeSpan m_span;
    pvc::CGeoPoint m_position;
    CEventSet m_events;
};

// The sun's events (rise, transit, set and both twilights) over the range, in order.
std::vector<CEvent> GetSunEvents(const pvc::CDateTime& start, const pvc::CGeoPoint& position,
                                 const pvc::CDateTimeSpan& span);

} // namespace astro
