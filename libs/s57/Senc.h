#pragma once
// The cell store as the program sees it: it opens a store folder, holds the current state, rebuilds it
// on the user-interface thread when the folder's properties file changes, checks the cache's memory use
// once a second, and answers spatial queries with an iterator over usages, cells and features that
// loads cells on demand. Chart views take part as area interests: the cells of a view's last query
// stay held by it until its next one.
//
// Threads: Open, Reload and the ticks run on the user-interface thread; iterators are made, walked and
// destroyed on a drawing thread while the state may be replaced.

#include "s57/FeatureSpatialIndex.h"
#include "s57/SpatialFilter.h"
#include "s57/SencState.h"
#include "winx/Ticker.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace file
{
class CFolderName;
class CSingleFileObserver;
}

namespace pmx
{
class CLogger;
}

namespace s57
{
class CSenc;

// A client that draws from a store. Register and Unregister from its owner; the store's iterators
// re-register it with a newer state when they meet it.
class CSencAreaInterest
{
public:
    CSencAreaInterest() = default;
    // Does not unregister: the owner calls Unregister first.
    virtual ~CSencAreaInterest() = default;
    CSencAreaInterest(const CSencAreaInterest&) = delete;
    CSencAreaInterest& operator=(const CSencAreaInterest&) = delete;

    // The store's state was replaced.
    virtual void OnSencChanged(int) {}

    void Register(CSenc& store);
    void Unregister();

    // Set by the state that registers or removes the interest.
    void SetState(std::shared_ptr<CSencState> state);
    std::shared_ptr<CSencState> GetState() const;
    void SetLastState(std::shared_ptr<CSencState> state);
    std::shared_ptr<CSencState> GetLastState() const;
    CSenc* GetStore() const;
    std::thread::id GetThreadId() const;
    // The thread that draws for this interest now.
    void SetThreadId(std::thread::id id);

private:
    mutable std::mutex m_lock;
    std::thread::id m_threadId;
    CSenc* m_store = nullptr;
    std::shared_ptr<CSencState> m_registeredState;
    std::shared_ptr<CSencState> m_lastState;
};

class CSenc
{
public:
    // A listener of state changes.
    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void OnSencChange(int change) = 0;
    };

    CSenc();
    ~CSenc();
    CSenc(const CSenc&) = delete;
    CSenc& operator=(const CSenc&) = delete;

    // Opens a store folder. A watched, writable store gets its state built from the observer's first
    // report; otherwise now. Throws env::CExceptionUser for a folder that is not a store or a store
    // of a later version, and then changes nothing.
    void Open(const file::CFolderName& folder, bool watch);
    // Builds the state again (the observer's callback).
    void Reload();
    void OnTik(winx::TickerNumber<1>);

    void AddAreaInterest(CSencAreaInterest* interest);
    bool RemoveAreaInterest(CSencAreaInterest* interest);
    std::shared_ptr<CSencState> GetState() const;

    void SetChangeCallback(std::function<void()> callback);
    void AddListener(IListener* listener);
    void RemoveListener(IListener* listener);
    // Where failures to read a directory or cell are logged (level 0); set before Open.
    void SetLog(pmx::CLogger* log);
    // Told of each new failure to read a directory or cell, on the thread that met it; set before Open.
    void SetFailureListener(CSencLoadFailures::Listener listener);
    // How often the watcher looks at the properties file (tests).
    void SetWatchPollInterval(std::chrono::milliseconds interval) { m_pollInterval = interval; }
    bool IsWatching() const { return m_observer != nullptr; }

    // Usages of the filter's level brackets, the cells of each meeting the filter's area, the features
    // of each cell. The filter's caller value is the interest asking; without one nothing is found.
    class CSpatialIterator : public CSpatialIterator_Usages
    {
    public:
        CSpatialIterator(CSenc& store, const CSpatialFilter& filter);
        ~CSpatialIterator() override;

        bool Next() override;
        SUsage GetUsage() const override;
        CSpatialIterator_Cells* GetCells() override;
        bool IsGroup1Pass() const override;

        struct SImpl;

    private:
        std::unique_ptr<SImpl> m_impl;
    };

private:
    void Install(std::shared_ptr<CSencState> state);
    std::shared_ptr<CSencState> BuildState(const QString& folder) const;

    winx::CTicker<1, CSenc> m_ticker{this};
    // Copied by the drawing thread while the user-interface thread replaces it. A plain lock rather than
    // std::atomic<std::shared_ptr>, whose lock bit ThreadSanitizer cannot see.
    mutable std::mutex m_stateLock;
    std::shared_ptr<CSencState> m_state;
    std::function<void()> m_changeCallback;
    std::set<IListener*> m_listeners;
    std::recursive_mutex m_lock;
    std::shared_ptr<file::CSingleFileObserver> m_observer;
    QString m_pendingFolder;
    QString m_directoryTitle;
    std::uint32_t m_minimumScale = 0;
    std::shared_ptr<CSencLoadFailures> m_failures;
    std::chrono::milliseconds m_pollInterval{1000};
};
} // namespace s57
