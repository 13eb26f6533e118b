#pragma once
// Everything the cell store knows about one opened store folder at one moment: the directory, one cell
// access per cell, a spatial index of the cells per usage, the scales of the world-shoreline usages,
// the loaded cells nobody holds, and the area interests (chart views) with the cells each keeps
// loaded. A state is built whole before it is shared and never changes its set of cells; the store
// replaces it when the folder changes. It unloads the oldest unheld cells when the process uses more
// memory than the "Cache"/"Memory threshold" setting allows.
//
// Threads: the directory, accesses, indexes and scales are read without locks once built. Locks, in
// the order they may nest: the interest lock, an access's lock, the cache lock.

#include "geo/SpatialIndex.h"
#include "pvc/DateTime.h"
#include "s57/CellAccess.h"
#include "s57/CellDirectory.h"
#include "s57/ProductUsage.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace s57
{
class CSencAreaInterest;
class CSpatialFilter;

using CCellIndex = geo::CSpatialIndex<CCellAccess, 12, 8>;

// The process's memory use in percent that the memory check compares with its threshold.
using SencMemoryProbe = unsigned (*)();
// Replaces the probe (tests); null brings back the machine's. Returns the previous one.
SencMemoryProbe SetSencMemoryProbe(SencMemoryProbe probe);

class CSencState
{
public:
    struct SUsageOrder
    {
        bool operator()(SUsage a, SUsage b) const { return a.GetRegistryKey() < b.GetRegistryKey(); }
    };
    using Accesses = std::map<SCellKey, std::unique_ptr<CCellAccess>>;
    using Indexes = std::map<SUsage, std::unique_ptr<CCellIndex>, SUsageOrder>;

    // The empty state of a store that has opened nothing.
    explicit CSencState(const QString& folder = QString(), std::shared_ptr<CSencLoadFailures> failures = nullptr);
    // Builds the state of the folder: cells of a scale above the minimum (or without one) are added.
    // A directory that cannot be read leaves the state with what was added before, logged once.
    CSencState(const QString& folder, const QString& directoryTitle, std::uint32_t minimumScale,
               std::shared_ptr<CSencLoadFailures> failures = nullptr);
    ~CSencState();
    CSencState(const CSencState&) = delete;
    CSencState& operator=(const CSencState&) = delete;

    void AddCell(const SCellKey& key);

    const QString& GetFolder() const noexcept { return m_folder; }
    const QString& GetDirectoryTitle() const noexcept { return m_directoryTitle; }
    const std::shared_ptr<CCellDirectory>& GetDirectory() const noexcept { return m_directory; }
    const Accesses& GetAccesses() const noexcept { return m_accesses; }
    const Indexes& GetIndexes() const noexcept { return m_indexes; }
    const CCellIndex* FindIndex(SUsage usage) const;
    const std::vector<std::uint32_t>& GetWvsScales() const noexcept { return m_wvsScales; }
    CSencLoadFailures& GetFailures() const noexcept { return *m_failures; }

    // The world-shoreline usage byte drawn at the filter's scale.
    std::uint8_t GetWvsUsageForScale(const CSpatialFilter& filter) const;

    // Release records of the accesses: a loaded cell that nobody holds, and its end.
    void Released(CCellAccess* access, int kind);
    void Forget(CCellAccess* access, int kind);
    std::size_t GetReleasedCount() const;

    // Unloads the oldest released cells while the memory use is above the threshold.
    void CheckMemory();
    std::int32_t GetMemoryThreshold() const noexcept { return m_memoryThreshold; }
    std::int32_t GetLastMemoryUse() const noexcept { return m_lastMemoryUse; }

    // Registers the interest with this state (held by self) with no cells held; one registered already
    // gives up its holds first.
    void AddInterest(CSencAreaInterest* interest, const std::shared_ptr<CSencState>& self);
    // Gives up the interest's holds and forgets it; false when it was not registered.
    bool RemoveInterest(CSencAreaInterest* interest);
    // The end of a spatial iterator: each acquired access carries one hold of every kind. The interest
    // keeps one hold of every cell it acquired; cells it held before and did not acquire now are given
    // up when drop is set.
    void ReleaseIteratorCells(CSencAreaInterest* interest, const std::vector<CCellAccess*>& acquired, bool drop);
    void NotifyInterests();
    // The accesses the interest holds; empty when it is not registered.
    std::vector<CCellAccess*> GetHeld(CSencAreaInterest* interest) const;

private:
    struct SRelease
    {
        pvc::CDateTime time;
        int kind;
    };

    static void ReleaseAll(CSencState& state, CCellAccess* access, int holds);
    void ReadMemoryThreshold();
    void Build(std::uint32_t minimumScale);

    QString m_folder;
    QString m_directoryTitle;
    std::shared_ptr<CCellDirectory> m_directory;
    std::vector<std::uint32_t> m_wvsScales;
    Accesses m_accesses;
    mutable std::recursive_mutex m_interestLock;
    Indexes m_indexes;
    std::map<CSencAreaInterest*, std::vector<CCellAccess*>> m_interests;
    mutable std::recursive_mutex m_cacheLock;
    std::multimap<CCellAccess*, SRelease> m_released;
    std::int32_t m_memoryThreshold = 70;
    std::atomic<std::int32_t> m_lastMemoryUse{0};
    std::atomic<bool> m_releasedSinceCheck{false};
    std::shared_ptr<CSencLoadFailures> m_failures;
};
} // namespace s57
