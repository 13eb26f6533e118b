#pragma once
// The values the whole application shares and many windows follow: the time-zone mode of the times
// shown, the prediction time, and the vessel data of the clearances. Each has one process-wide monitor
// with its listeners; a setter stores the value, then calls every listener but the one that made the
// change, in registration order. A fourth, separate subject tells observers that the loaded areas
// changed. User-interface thread only.

#include "pmx/ProfileString.h"
#include "pmx/Subject.h"
#include "pvc/DateTime.h"
#include "pvc/Distance.h"
#include "pvc/TimeZone.h"

#include <QString>

#include <algorithm>
#include <vector>

namespace hv
{
class CPredictor;

// The base of the three monitors: a reference count whose monitors never reach 0.
class CSink_AppLocal
{
public:
    virtual ~CSink_AppLocal() = default;
    // Reloads the interest's value and calls every listener.
    virtual void NotifyAll() {}
    unsigned long AddRef() { return ++m_refCount; }
    unsigned long Release()
    {
        const unsigned long count = --m_refCount;
        if (count == 0)
            delete this;
        return count;
    }

protected:
    unsigned long m_refCount = 0;
};

class CSink_TimeZone : public CSink_AppLocal
{
};
class CSink_PredictionTime : public CSink_AppLocal
{
};
class CSink_Clearance : public CSink_AppLocal
{
};

// The interest's reload: the time-zone mode, the vessel data, nothing for the prediction time.
void ReloadInterest(CSink_TimeZone*);
void ReloadInterest(CSink_PredictionTime*);
void ReloadInterest(CSink_Clearance*);

// A listener of one interest; its destructor takes it off its monitor.
template <class Sink> class CInterest
{
public:
    class CMonitor;

    CInterest() = default;
    CInterest(const CInterest&) = delete;
    CInterest& operator=(const CInterest&) = delete;
    virtual ~CInterest() { GetMonitor().RemoveListener(this); }

    // The hint is always null.
    virtual void OnChanged(void* hint) = 0;

    static CMonitor& GetMonitor();
};

template <class Sink> class CInterest<Sink>::CMonitor : public Sink
{
public:
    // The first listener brings the value up to date.
    void AddListener(CInterest* listener)
    {
        m_listeners.push_back(listener);
        if (m_listeners.size() == 1)
        {
            OnFirstListener();
            m_started = true;
        }
    }
    // The first occurrence; a listener not in the list changes nothing.
    void RemoveListener(CInterest* listener)
    {
        const auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
        if (it == m_listeners.end())
            return;
        m_listeners.erase(it);
        if (m_listeners.empty())
            m_started = false;
    }
    bool IsListening(const CInterest* listener) const
    {
        return std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end();
    }
    std::size_t GetListenerCount() const { return m_listeners.size(); }
    bool IsStarted() const { return m_started; }

    // Calls every listener registered when the walk starts and still registered, but the sender. Listeners
    // may come and go meanwhile: one added is not called in this walk, one removed is not called at all.
    void Notify(const CInterest* sender)
    {
        const std::vector<CInterest*> snapshot = m_listeners;
        for (CInterest* listener : snapshot)
            if (listener != sender && IsListening(listener))
                listener->OnChanged(nullptr);
    }
    // Reloads, then calls every listener, the sender not excluded.
    void NotifyAll() override
    {
        OnFirstListener();
        Notify(nullptr);
    }

private:
    void OnFirstListener() { ReloadInterest(static_cast<Sink*>(this)); }

    std::vector<CInterest*> m_listeners;
    bool m_started = false;
};

// One per interest, made on first use and never deleted: listeners may go after static destruction.
template <class Sink> typename CInterest<Sink>::CMonitor& CInterest<Sink>::GetMonitor()
{
    static CMonitor* const monitor = [] {
        auto* made = new CMonitor;
        made->AddRef();
        return made;
    }();
    return *monitor;
}

using CInterest_TimeZone = CInterest<CSink_TimeZone>;
using CInterest_PredictionTime = CInterest<CSink_PredictionTime>;
using CInterest_Clearance = CInterest<CSink_Clearance>;

// Time-zone modes of the application: 0 UTC, 1 the computer's zone. A stored 2 (a station's zone,
// which only a display chooser can hold) reads as 0; any other number is kept as read.
void SetTimeZoneMode(int mode, CInterest_TimeZone* sender);
// Reloads the mode and tells the listeners; a prediction time beyond the range in the new zone first
// stops at its end, and the prediction-time listeners hear of it.
void NotifyTimeZoneChanged(CInterest_TimeZone* sender);
void LoadTimeZoneMode();
int GetTimeZoneMode();
// The system's time or zone changed: the listeners hear of it unless times are shown in UTC.
void OnSystemTimeChange();

QString GetUtcTimeZoneName();
// "MET" or "MET+1" for a zone of one hour east with daylight saving (winter or summer at t); "System"
// for any other computer zone.
QString GetSystemTimeZoneName(const pvc::CDateTime& t);

// The times predictions are made for: the supported years (pvc::kFirstYear to pvc::kLastYear) local to the
// zone the prediction time box shows, the application's date-time zone. Every time in it shows in the box
// as it is; far beyond it the astronomy behind every page stops holding.
pvc::CSupportedYears GetPredictionTimeRange();
bool IsSupportedPredictionTime(const pvc::CDateTime& time);
// Stores the time plus a millisecond truncated to the minute (kept within the range); a time outside the
// range changes nothing.
void SetPredictionTime(const pvc::CDateTime& time, CInterest_PredictionTime* sender);
pvc::CDateTime GetPredictionTime();

// A short-lived listener through which the prediction time is read.
class CAccess_PredictionTime : public CInterest_PredictionTime
{
public:
    CAccess_PredictionTime();
    void OnChanged(void*) override {}
    const pvc::CDateTime& GetTime() const { return m_time; }

private:
    pvc::CDateTime m_time;
};

struct SVesselData
{
    pvc::CDistance mastHeight;
    pvc::CDistance draught;
    pvc::CDistance underKeelAllowance;
};
void SetVesselData(const pvc::CDistance& mastHeight, const pvc::CDistance& draught,
                   const pvc::CDistance& underKeelAllowance, CInterest_Clearance* sender);
// A record that is missing or is not three distances leaves the values as they were.
void LoadVesselData();
// The three distances of a "Vessel" record into vessel; false, and vessel unchanged, for anything else.
bool ReadVesselRecord(pmx::CProfileString& record, SVesselData& vessel);
SVesselData GetVesselData();

// The zone a display shows a station's times in: {predictor, mode} with mode 0 UTC, 1 the computer's
// zone, 2 the predictor's effective zone.
class CPredictorTimeZone
{
public:
    CPredictorTimeZone(CPredictor* predictor, int mode) : m_predictor(predictor), m_mode(mode) {}
    CPredictor* GetPredictor() const { return m_predictor; }
    int GetMode() const { return m_mode; }
    // Empty without a predictor or for an unknown mode.
    QString GetName(const pvc::CDateTime& t) const;
    // The computer's zone without a predictor or for an unknown mode.
    pvc::CTimeZone GetDisplayZone() const;
    // The zone of exported predictions: UTC for a predictor in mode 0, the computer's zone otherwise.
    pvc::CTimeZone GetZone() const;

private:
    CPredictor* m_predictor;
    int m_mode;
};

// The loaded areas changed.
class CInterestSubject_AreasInterface : public pmx::CInterestSubject<CInterestSubject_AreasInterface>
{
public:
    virtual void AreasChanged() = 0;
};

class CInterest_Areas : public pmx::CInterestSubjectImpl<CInterestSubject_AreasInterface>
{
public:
    void Refresh() override {}
    void AreasChanged() override { NotifyAll(); }
};
// The process's one areas subject.
CInterest_Areas& GetAreasInterest();
} // namespace hv
