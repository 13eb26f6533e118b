/*
 * Keeps one opened cell store in memory: its directory, an access for each cell taken in, a
 * spatial index for each usage, and the cells held for each area interest. Build reads the
 * directory and passes its cells through AddCell into the accesses, which the state owns, and the
 * indexes, which only point at them. When an iterator ends, ReleaseIteratorCells leaves one hold
 * on a cell with the interest and gives back the rest. Released cells are recorded with their
 * time, and CheckMemory unloads the oldest when memory use passes the threshold. m_interestLock
 * guards the held lists and m_cacheLock the release records.
 */
#include "s57/SencState.h"

#include "env/Boundary.h"
#include "env/ContextScope.h"
#include "env/Exception.h"
#include "file/FileName.h"
#include "file/FolderName.h"
#include "pmx/ProfilePrivate.h"
#include "s57/SencFolderName.h"
#include "s57/Senc.h"
#include "s57/SpatialFilter.h"
#include "winx/MemoryStatus.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace s57
{
namespace
{
constexpr std::uint8_t kWorldShoreline = 25;

unsigned MachineMemoryUse()
{
    return winx::CMemoryStatus(1).GetLoadPercent();
}

std::atomic<SencMemoryProbe> g_memoryProbe{&MachineMemoryUse};
} // namespace

SencMemoryProbe SetSencMemoryProbe(SencMemoryProbe probe)
{
    // Null puts the machine's own figure back; the previous probe is returned so that a caller can
    // restore it.
    return g_memoryProbe.exchange(probe ? probe : &MachineMemoryUse);
}

// Reads no directory, so the state has no cells, and AddCell does nothing while m_directory is
// null.
CSencState::CSencState(const QString& folder, std::shared_ptr<CSencLoadFailures> failures)
    : m_folder(folder),
      m_failures(failures ? std::move(failures) : std::make_shared<CSencLoadFailures>())
{
    ReadMemoryThreshold();
}

CSencState::CSencState(const QString& folder, const QString& directoryTitle, std::uint32_t minimumScale,
                       std::shared_ptr<CSencLoadFailures> failures)
    : m_folder(folder), m_directoryTitle(directoryTitle),
      m_failures(failures ? std::move(failures) : std::make_shared<CSencLoadFailures>())
{
    ReadMemoryThreshold();
    Build(minimumScale);
}

CSencState::~CSencState()
{
    // The indexes and release records hold plain pointers to the accesses, so the owners go last.
    m_indexes.clear();
    m_released.clear();
    m_accesses.clear();
}

void CSencState::ReadMemoryThreshold()
{
    const int value = pmx::CProfilePrivate(u"Cache"_s).GetInt(u"Memory threshold"_s, 70, true);
    // Compared with an unsigned use, a negative setting would never unload anything.
    m_memoryThreshold = std::clamp(value, 1, 100);
}

void CSencState::Build(std::uint32_t minimumScale)
{
    const CSencFolderName folder{file::CFolderName(m_folder)};
    file::CFileName path = folder.Path_Directory();
    // A title replaces only the file's base name; folder and extension stay those of the standard
    // directory file.
    if (!m_directoryTitle.isEmpty())
        path = file::CFileName(path.FolderName().AsString() + m_directoryTitle + path.GetExtension());
    // A missing directory leaves a state without cells and is not remembered as a failure.
    if (!path.Exists())
        return;
    try
    {
        env::ConvertExceptions("SencState", 201,
                               [&]
                               {
                                   m_directory = std::make_shared<CCellDirectory>(path.AsString());
                                   const env::CContextScope scope(u"Adding cells to spatial index", u"", "SencState",
                                                                  184);
                                   for (const auto& [key, entry] : *m_directory)
                                   {
                                       // Only cells of a scale number above the minimum are taken:
                                       // with 50000, a cell of 50000 is left out and one of 80000
                                       // kept. Scales below 2 are kept whatever the minimum.
                                       const auto scale = static_cast<std::uint32_t>(entry->GetCompilationScale());
                                       if (minimumScale < scale || entry->GetCompilationScale() < 2)
                                           AddCell(key);
                                   }
                               });
        m_failures->Forget(path.AsString());
    }
    catch (const env::CExceptionBase& e)
    {
        // The failure ends here, so the contexts gathered on this thread are emptied; otherwise
        // they would still be there for a later, unrelated error.
        env::GetThreadContexts().TakeAll();
        m_failures->Remember(path.AsString(), u"Unable to read a cell store directory"_s, e.GetDescription());
    }
}

void CSencState::AddCell(const SCellKey& key)
{
    if (!m_directory)
        return;
    const auto found = m_directory->Find(key);
    if (found == m_directory->end())
        return;
    const CCellDirectoryEntry& entry = *found->second;
    auto [it, added] = m_accesses.try_emplace(key, nullptr);
    // A key added before keeps its access, since the index may already point to it.
    if (!added)
        return;
    it->second = std::make_unique<CCellAccess>(&entry);
    // A cell with an empty extent still gets an access but enters no index, so a search through
    // FindIndex does not meet it.
    if (!entry.GetExtent().IsEmpty())
    {
        auto& index = m_indexes[key.usage];
        if (!index)
            index = std::make_unique<CCellIndex>(geo::SCylRect::World());
        index->Insert(it->second.get());
    }
    if (key.usage.product == kWorldShoreline)
    {
        // Indexed by the usage number, with 0 for a usage that has no scale yet: a first cell of
        // usage 4 makes five entries, the first four 0. The first nonzero scale of a usage stays.
        if (m_wvsScales.size() <= key.usage.usage)
            m_wvsScales.resize(std::size_t{key.usage.usage} + 1, 0);
        std::uint32_t& scale = m_wvsScales[key.usage.usage];
        if (scale == 0)
            scale = static_cast<std::uint32_t>(entry.GetCompilationScale());
    }
}

const CCellIndex* CSencState::FindIndex(SUsage usage) const
{
    const auto it = m_indexes.find(usage);
    return it == m_indexes.end() ? nullptr : it->second.get();
}

std::uint8_t CSencState::GetWvsUsageForScale(const CSpatialFilter& filter) const
{
    if (m_wvsScales.empty())
        return 0;
    // Takes the first usage, in number order, whose scale is not above the filter's. With scales
    // 0, 1000000, 250000 a filter of 500000 gives usage 2; a filter of 100000 fits none and gets
    // the last usage, also 2.
    for (std::size_t i = 0; i < m_wvsScales.size(); ++i)
        if (m_wvsScales[i] != 0 && m_wvsScales[i] <= filter.scale)
            return static_cast<std::uint8_t>(i);
    return static_cast<std::uint8_t>(m_wvsScales.size() - 1);
}

void CSencState::Released(CCellAccess* access, int kind)
{
    std::lock_guard lock(m_cacheLock);
    // An access can have several records at once, as each kind is released separately.
    m_released.emplace(access, SRelease{pvc::CDateTime::Now(), kind});
    m_releasedSinceCheck = true;
}

void CSencState::Forget(CCellAccess* access, int kind)
{
    std::lock_guard lock(m_cacheLock);
    const auto [first, last] = m_released.equal_range(access);
    for (auto it = first; it != last; ++it)
        if (it->second.kind == kind)
        {
            m_released.erase(it);
            return;
        }
}

std::size_t CSencState::GetReleasedCount() const
{
    std::lock_guard lock(m_cacheLock);
    return m_released.size();
}

void CSencState::CheckMemory()
{
    // Cleared before the work, so that a release arriving during the check asks for another one.
    m_releasedSinceCheck = false;
    struct SPick
    {
        pvc::CDateTime time;
        CCellAccess* access;
        int kind;
    };
    std::vector<SPick> picks;
    {
        std::lock_guard lock(m_cacheLock);
        if (m_released.empty())
            return;
        const unsigned use = g_memoryProbe.load()();
        m_lastMemoryUse = static_cast<std::int32_t>(std::min(use, 100u));
        const auto threshold = static_cast<unsigned>(m_memoryThreshold);
        if (use <= threshold)
            return;
        const std::size_t records = m_released.size();
        // Up to 10 points over the threshold a quarter of the records go, beyond that half, and at
        // least one. With threshold 70 and 40 records, use 78 picks 10 and use 85 picks 20; 3
        // records at 78 give 0, raised to 1. That minimum also means picks is not empty when
        // back() is read below.
        const std::size_t count = std::max<std::size_t>(use - threshold <= 10 ? records / 4 : records / 2, 1);
        // The oldest count records, oldest first; on equal times the first visited stays.
        for (const auto& [access, release] : m_released)
        {
            if (picks.size() == count)
            {
                if (!(release.time < picks.back().time))
                    continue;
                picks.pop_back();
            }
            const auto at = std::upper_bound(picks.begin(), picks.end(), release.time,
                                             [](const pvc::CDateTime& t, const SPick& p) { return t < p.time; });
            // picks stays sorted by time: with count 2 and times 5, 3, 4 it goes from 5 to 3, 5
            // and then 3, 4.
            picks.insert(at, SPick{release.time, access, release.kind});
        }
    }
    // The access checks its count again: a cell held since it was picked stays.
    for (const SPick& pick : picks)
        pick.access->Unload(*this, pick.kind);
}

// One hold counts once in every kind, so giving it back releases each kind once; zero holds do
// nothing.
void CSencState::ReleaseAll(CSencState& state, CCellAccess* access, int holds)
{
    for (int i = 0; i < holds; ++i)
        for (int kind = 0; kind < CCellAccess::KindCount; ++kind)
            access->Release(state, kind);
}

void CSencState::AddInterest(CSencAreaInterest* interest, const std::shared_ptr<CSencState>& self)
{
    std::lock_guard lock(m_interestLock);
    auto& held = m_interests[interest];
    // Holds of an earlier registration would keep their cells loaded for good.
    for (CCellAccess* access : held)
        ReleaseAll(*this, access, 1);
    held.clear();
    // self must be the pointer that owns this state; through it the interest keeps the state
    // alive.
    interest->SetState(self);
}

bool CSencState::RemoveInterest(CSencAreaInterest* interest)
{
    // Comes before the holds below are given back, so those cells are first considered at a later
    // check.
    if (m_releasedSinceCheck)
        CheckMemory();
    // Declared before the lock: the interest's pointer may be the last one to this state.
    std::shared_ptr<CSencState> dropped;
    std::lock_guard lock(m_interestLock);
    const auto it = m_interests.find(interest);
    if (it == m_interests.end())
        return false;
    for (CCellAccess* access : it->second)
        ReleaseAll(*this, access, 1);
    m_interests.erase(it);
    // Copied before the interest lets go, so this state, and the mutex still locked in it, outlive
    // the call to SetState.
    dropped = interest->GetState();
    interest->SetState(nullptr);
    return true;
}

void CSencState::ReleaseIteratorCells(CSencAreaInterest* interest, const std::vector<CCellAccess*>& acquired,
                                      bool drop)
{
    if (m_releasedSinceCheck)
        CheckMemory();
    std::lock_guard lock(m_interestLock);
    const auto it = interest ? m_interests.find(interest) : m_interests.end();
    if (it == m_interests.end())
    {
        // No registered interest can take the holds over, so all of them are given back.
        for (CCellAccess* access : acquired)
            ReleaseAll(*this, access, 1);
        return;
    }
    // An iterator may have acquired a cell more than once, while an interest keeps a single hold
    // on it. Held A, B and acquired A, A, C with drop set: both new holds on A go and the old one
    // stays, B is released, C's only hold passes over, leaving A, C.
    std::map<CCellAccess*, int> holds;
    for (CCellAccess* access : acquired)
        ++holds[access];
    std::vector<CCellAccess*>& held = it->second;
    std::sort(held.begin(), held.end());
    std::vector<CCellAccess*> kept;
    auto h = held.begin();
    auto a = holds.begin();
    while (h != held.end() || a != holds.end())
    {
        if (a == holds.end() || (h != held.end() && *h < a->first))
        {
            // Held before only.
            if (drop)
                ReleaseAll(*this, *h, 1);
            else
                kept.push_back(*h);
            ++h;
        }
        else if (h == held.end() || a->first < *h)
        {
            // Acquired only: one hold passes to the interest.
            ReleaseAll(*this, a->first, a->second - 1);
            kept.push_back(a->first);
            ++a;
        }
        else
        {
            // The earlier hold is the one kept, so the cell is held without a gap between two
            // queries.
            ReleaseAll(*this, a->first, a->second);
            kept.push_back(*h);
            ++h;
            ++a;
        }
    }
    held = std::move(kept);
}

void CSencState::NotifyInterests()
{
    std::lock_guard lock(m_interestLock);
    // Called with m_interestLock held while the map is walked, so OnSencChanged must not remove
    // its interest from this state.
    for (const auto& [interest, held] : m_interests)
        interest->OnSencChanged(0);
}

std::vector<CCellAccess*> CSencState::GetHeld(CSencAreaInterest* interest) const
{
    std::lock_guard lock(m_interestLock);
    const auto it = m_interests.find(interest);
    // A copy that adds no holds: the cells in it may be released once the lock is gone.
    return it == m_interests.end() ? std::vector<CCellAccess*>() : it->second;
}
} // namespace s57
