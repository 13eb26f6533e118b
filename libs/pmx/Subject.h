#pragma once
// Subjects and observers: a process-wide state (the display palette, the loaded areas ...) tells the
// windows that watch it when it changed. Each interface I has one current subject for the process; an
// observer that forgets to unsubscribe is taken off it by its own destructor.
//
// A pass of notification survives observers that come and go and notices that cause further notices:
// observers are told in the order of their addresses from a pending set that Unsubscribe also empties,
// and a Notify from inside a notice starts the pass again for everyone, so every observer hears of the
// last change at least once. Used on the user-interface thread only; nothing is locked.

#include <algorithm>
#include <set>
#include <vector>

namespace pmx
{
template <class I> class CInterestObserver;

// The abstract subject of interface I. I derives from it and adds its own operations.
template <class I> class CInterestSubject
{
public:
    // False when the observer is already subscribed.
    virtual bool Subscribe(CInterestObserver<I>* observer) = 0;
    // True when the observer was subscribed.
    virtual bool Unsubscribe(CInterestObserver<I>* observer) = 0;
    virtual ~CInterestSubject() = default;

    // The process's subject of I, or null while there is none.
    static I* GetCurrentSubject() noexcept { return s_current; }

protected:
    static inline I* s_current = nullptr;
};

// Mix-in base of whatever watches I.
template <class I> class CInterestObserver
{
public:
    virtual ~CInterestObserver()
    {
        if (I* subject = CInterestSubject<I>::GetCurrentSubject())
            subject->Unsubscribe(this);
    }
    // The hint is always null.
    virtual void OnInterestChanged(void* hint) = 0;
};

// Observers are plain objects, not COM objects; the only sink policy there is.
struct CInterestSubjectImpl_Sink_No_COM
{
};

// The subject's bookkeeping. The concrete subject derives from it, brings its state up to date in
// Refresh and calls NotifyAll after a change. From construction to destruction it is the current
// subject of I.
template <class I, class Sink = CInterestSubjectImpl_Sink_No_COM> class CInterestSubjectImpl : public I
{
public:
    CInterestSubjectImpl() { CInterestSubject<I>::s_current = this; }
    ~CInterestSubjectImpl() override
    {
        if (CInterestSubject<I>::s_current == this)
            CInterestSubject<I>::s_current = nullptr;
    }
    CInterestSubjectImpl(const CInterestSubjectImpl&) = delete;
    CInterestSubjectImpl& operator=(const CInterestSubjectImpl&) = delete;

    // The first subscriber brings the state up to date.
    bool Subscribe(CInterestObserver<I>* observer) override
    {
        if (std::find(m_subscribers.begin(), m_subscribers.end(), observer) != m_subscribers.end())
            return false;
        m_subscribers.push_back(observer);
        if (m_subscribers.size() == 1)
            Refresh();
        return true;
    }

    // Also keeps a running pass from telling the observer.
    bool Unsubscribe(CInterestObserver<I>* observer) override
    {
        m_pending.erase(observer);
        const auto it = std::find(m_subscribers.begin(), m_subscribers.end(), observer);
        if (it == m_subscribers.end())
            return false;
        m_subscribers.erase(it);
        return true;
    }

    // Brings the subject's state up to date.
    virtual void Refresh() = 0;

    // Refreshes, then tells every subscriber but except. Observers subscribed during the pass are not
    // told in it. An exception from an observer passes to the caller; the ones not yet told hear at the
    // next pass.
    virtual void Notify(CInterestObserver<I>* except)
    {
        Refresh();
        m_pending.clear();
        m_pending.insert(m_subscribers.begin(), m_subscribers.end());
        // The set may change under every call (unsubscriptions, a nested pass): take the first each time.
        while (!m_pending.empty())
        {
            CInterestObserver<I>* observer = *m_pending.begin();
            m_pending.erase(m_pending.begin());
            if (observer != except)
                observer->OnInterestChanged(nullptr);
        }
    }
    virtual void NotifyAll() { Notify(nullptr); }

private:
    std::vector<CInterestObserver<I>*> m_subscribers;
    // Still to be told in the running pass; empty between passes.
    std::set<CInterestObserver<I>*> m_pending;
};
} // namespace pmx
