#pragma once
// How a secondary-port or tidal-diamond predictor reads its reference port: over the hidden interface
// IReferencePort (harmonic ports) or IReferencePort_NonHarmonic (secondary ports). The adapter keeps the
// reference's zone and levels from the moment it attaches, and a window of the reference's high and low
// waters that grows with the requests and is trimmed towards the newest one, so that a predictor asking
// about nearby times costs the reference one call each.
//
// A reference call whose HRESULT is not S_OK counts as failed: it never passes on zero values as answers.

#include "api/ZvkespLib.h"
#include "com/ComPtr.h"
#include "engine/EventCache.h"

#include "pvc/DateTime.h"
#include "pvc/DateTimeSpan.h"
#include "pvc/Distance.h"
#include "pvc/TimeZone.h"

#include <array>
#include <vector>

namespace tide
{
class CReferencePortAdapter
{
public:
    // Event kinds that GetEvents passes on.
    enum EventFilter : int
    {
        AllEvents = 0,
        HighWaters = 1,
        LowWaters = 2,
        // Of consecutive events of one kind, only the first.
        AlternateHighWaters = 3,
        AlternateLowWaters = 4
    };

    // maximumWindow: the span of reference events kept at most; seasonalCorrection non-zero: every height
    // read from the reference gets the reference's seasonal level at its time added.
    CReferencePortAdapter(const pvc::CDateTimeSpan& maximumWindow, int seasonalCorrection);
    CReferencePortAdapter(const CReferencePortAdapter&) = delete;
    CReferencePortAdapter& operator=(const CReferencePortAdapter&) = delete;

    // Attaches through IReferencePort or IReferencePort_NonHarmonic and reads the reference's zone and
    // levels. A reference without the interface, or one that fails, leaves every level 0 and the
    // information not valid; later calls then fail (see below). Never throws a COM error.
    void AttachHarmonic(com::IUnknown* reference);
    void AttachNonHarmonic(com::IUnknown* reference);
    bool IsAttached() const noexcept { return m_harmonic || m_nonHarmonic; }

    // The reference's events with start <= time < start + duration, of the kinds of filter (EventFilter).
    // Nothing for a negative duration or when the reference cannot answer.
    void GetEvents(std::vector<SEvent>& out, const pvc::CDateTime& start, const pvc::CDateTimeSpan& duration,
                   int filter);
    // The reference's height at the time; false with -1000 m when it cannot give one.
    bool GetHeight(pvc::CDistance& out, const pvc::CDateTime& time);
    // The spring and neap tides around the time with the ranges at the time; false when the reference
    // cannot give them.
    bool GetSpringAndNeap(pvc::CDateTime& springTime, pvc::CDistance& springRange, pvc::CDateTime& neapTime,
                          pvc::CDistance& neapRange, const pvc::CDateTime& time);

    // index 0 mean high water springs, 1 mean high water neaps, 2 mean low water neaps, 3 mean low water
    // springs, 4 to 15 the seasonal levels of January to December. False, out untouched, while the
    // reference's levels are not known or for another index.
    bool GetLevel(pvc::CDistance& out, int index) const noexcept;
    // |mean high water springs - mean low water springs| and |mean high water neaps - mean low water neaps|
    // in metres; false while the levels are not known.
    bool GetSpringRange(double& out) const noexcept;
    bool GetNeapRange(double& out) const noexcept;
    bool IsInformationValid() const noexcept { return m_informationValid; }
    // The reference's tide type (0 when it gives none). Throws com::CComError when it is not attached
    // (E_POINTER) or fails.
    int GetTideType();
    // The reference's zone time (standard bias only).
    const pvc::CTimeZone& GetTimeZone() const noexcept { return m_zone; }

    // The window of events held: complete for [start, end].
    const pvc::CDateTime& GetWindowStart() const noexcept { return m_windowStart; }
    const pvc::CDateTime& GetWindowEnd() const noexcept { return m_windowEnd; }

private:
    // The kept interface's method through whichever interface is held; E_POINTER as a COM error when
    // there is none, any result but S_OK as a COM error of that code.
    template <class Call> void Invoke(Call call);
    template <class Interface> void Attach(com::IUnknown* reference);
    void ReadReference();
    void ClearLevels() noexcept;
    pvc::CDistance Corrected(double metres, const pvc::CDateTime& time) const;
    // ReferenceHWLW over [from, to] merged into the list; false when the reference could not answer.
    bool Fetch(const pvc::CDateTime& from, const pvc::CDateTime& to);

    com::CComPtr<IReferencePort> m_harmonic;
    com::CComPtr<IReferencePort_NonHarmonic> m_nonHarmonic;
    bool m_informationValid = false;
    pvc::CDateTime m_windowStart;
    pvc::CDateTime m_windowEnd;
    std::vector<SEvent> m_events;
    // The port's once it told it; the computer's zone when an attach finds no port that tells. The computer's
    // zone is looked at only then, not for every adapter made: before the first attach this is UTC.
    pvc::CTimeZone m_zone = pvc::CTimeZone::GetDefault();
    bool m_zoneTold = false;
    pvc::CDistance m_meanSeaLevel;
    pvc::CDistance m_highestHigh; // mean high water springs
    pvc::CDistance m_lowestHigh;  // mean high water neaps
    pvc::CDistance m_highestLow;  // mean low water neaps
    pvc::CDistance m_lowestLow;   // mean low water springs
    std::array<pvc::CDistance, 12> m_seasonal{};
    pvc::CDateTimeSpan m_maximumWindow;
    int m_seasonalCorrection;
};
} // namespace tide
