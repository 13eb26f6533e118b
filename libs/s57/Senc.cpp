/*
 * Serves an S-57 SENC folder as a shared CSencState and walks its cells and features through a
 * filter. Open checks the folder and either installs a state at once or leaves that to the file
 * observer, which calls Reload; both ways end in Install, which swaps the pointer and then tells
 * interests, callback and listeners. Readers register a CSencAreaInterest with the state they use.
 * The spatial iterator works in three levels: usage brackets, the cells of a bracket, the features
 * of a cell. It keeps its state and the cells it touched until it is destroyed, even when a newer
 * state is installed meanwhile.
 */
#include "s57/Senc.h"

#include "env/ContextScope.h"
#include "env/ErrorText.h"
#include "env/Exception.h"
#include "file/FileName.h"
#include "file/FolderName.h"
#include "file/SingleFileObserver.h"
#include "pmx/DescribeObject.h"
#include "s57/Cell.h"
#include "s57/Feature.h"
#include "s57/SencFolderName.h"

#include <unordered_set>

using namespace Qt::StringLiterals;

namespace s57
{
namespace
{
// The product whose usage is not taken from the filter's bracket but chosen by scale; see
// CSpatialIterator::Next.
constexpr std::uint8_t kWorldShoreline = 25;

// Handed out whenever a cell has no features to give.
class CNullFeatureIterator : public CSpatialIterator_Features
{
public:
    bool Next() override { return false; }
    CFeature* GetFeature() const override { return nullptr; }
};

// It has no data of its own, so one object can serve all iterators at once.
CNullFeatureIterator g_noFeatures;

// A feature belongs to a set of long names when its name is in it or, through its slaves, the name of
// one of them. Slave loops in damaged data are walked once.
bool IsMember(const CFeature& feature, const CSpatialFilter::CellEntry& names,
              std::unordered_set<const CFeature*>& seen)
{
    // Returning false for a feature already seen loses nothing: had its first visit found a
    // member, the search would have ended there.
    if (!seen.insert(&feature).second)
        return false;
    if (names.contains(feature.GetLongName()))
        return true;
    CFeature::CSlaveIterator slaves(feature);
    while (slaves.Next())
        if (slaves.GetSlave() && IsMember(*slaves.GetSlave(), names, seen))
            return true;
    return false;
}

// The cell's features of the kind meeting the area, restricted by the request's long names: members
// when mode is set, the others when not.
class CFeaturesIterator : public CSpatialIterator_Features
{
public:
    CFeaturesIterator(const CCell& cell, const geo::SCylRect& area, int kind, CSpatialFilter::CellEntry names,
                      std::uint8_t mode)
        : m_features(cell, area, kind), m_names(std::move(names)), m_mode(mode != 0)
    {
    }
    bool Next() override
    {
        while (m_features.Next())
        {
            // The set must be new for each feature. If it were kept, a slave shared by two masters
            // would count as seen for the second one and its membership would be missed.
            std::unordered_set<const CFeature*> seen;
            // An empty name set lets everything through. Otherwise membership must equal the mode:
            // with mode 0 a member is skipped and a non-member is given.
            if (m_names.empty() || IsMember(*m_features.GetFeature(), m_names, seen) == m_mode)
                return true;
        }
        return false;
    }
    CFeature* GetFeature() const override { return m_features.GetFeature(); }

private:
    CCell::CFeatureSpatialIterator m_features;
    CSpatialFilter::CellEntry m_names;
    bool m_mode;
};
} // namespace

// ---- area interest ----

void CSencAreaInterest::Register(CSenc& store)
{
    {
        std::lock_guard lock(m_lock);
        m_threadId = std::this_thread::get_id();
        m_store = &store;
    }
    // Called after the lock is released, so that m_lock is not held while the store takes its own
    // state lock.
    store.AddAreaInterest(this);
}

void CSencAreaInterest::Unregister()
{
    CSenc* store = nullptr;
    {
        std::lock_guard lock(m_lock);
        // Taking the pointer out under the lock makes a second call, or one without a
        // registration, do nothing. The store is called outside the lock because
        // RemoveAreaInterest comes back through GetState, which takes m_lock.
        store = std::exchange(m_store, nullptr);
    }
    if (store)
        store->RemoveAreaInterest(this);
}

void CSencAreaInterest::SetState(std::shared_ptr<CSencState> state)
{
    std::lock_guard lock(m_lock);
    // After the swap the parameter holds the former state and is destroyed after the guard, so if
    // this was the last reference the state is torn down without m_lock held.
    m_registeredState.swap(state);
}

std::shared_ptr<CSencState> CSencAreaInterest::GetState() const
{
    std::lock_guard lock(m_lock);
    return m_registeredState;
}

// The last state is the one new iterators read from, kept apart from the registered state that
// SetState records.
void CSencAreaInterest::SetLastState(std::shared_ptr<CSencState> state)
{
    std::lock_guard lock(m_lock);
    m_lastState.swap(state);
}

std::shared_ptr<CSencState> CSencAreaInterest::GetLastState() const
{
    std::lock_guard lock(m_lock);
    return m_lastState;
}

CSenc* CSencAreaInterest::GetStore() const
{
    std::lock_guard lock(m_lock);
    return m_store;
}

void CSencAreaInterest::SetThreadId(std::thread::id id)
{
    std::lock_guard lock(m_lock);
    m_threadId = id;
}

std::thread::id CSencAreaInterest::GetThreadId() const
{
    std::lock_guard lock(m_lock);
    return m_threadId;
}

// ---- store ----

CSenc::CSenc() : m_state(std::make_shared<CSencState>()), m_failures(std::make_shared<CSencLoadFailures>()) {}

CSenc::~CSenc()
{
    // The ticker and the observer both call into this object, so they are ended before its members
    // go.
    m_ticker.Stop();
    m_observer.reset();
}

void CSenc::SetLog(pmx::CLogger* log)
{
    // This makes a new failures object: a listener set earlier stays with the old one, as do
    // states already built. Call SetLog before SetFailureListener and Open.
    m_failures = std::make_shared<CSencLoadFailures>(log);
}

void CSenc::SetFailureListener(CSencLoadFailures::Listener listener)
{
    m_failures->SetListener(std::move(listener));
}

std::shared_ptr<CSencState> CSenc::BuildState(const QString& folder) const
{
    return std::make_shared<CSencState>(folder, m_directoryTitle, m_minimumScale, m_failures);
}

void CSenc::Open(const file::CFolderName& folder, bool watch)
{
    const CSencFolderName names(folder);
    const QString detail = pmx::FormatNamedValue(u"sfn.Path_Senc()", names.Path_Senc().AsString());
    const env::CContextScope scope(u"Attempting to open an S-57 Folder", detail, "Senc", 657);
    if (!names.IsValid())
        throw env::CExceptionUser(QString::fromUtf16(env::TranslateText(u"Not a valid SENC", "Senc", 660)), detail,
                                  u"Senc"_s, 660);
    const CSencMetaData metaData(names.Path_MetaData().AsString());
    // Checked with and without the watch: a store of a newer format is not read unchecked.
    const std::int32_t version = metaData.GetVersionNumber();
    // Format 3 is the newest accepted; 4 is refused before the current state or observer is
    // touched.
    if (version > 3)
    {
        QString message;
        env::FormatString1(message,
                           env::TranslateText(u"This SENC has been updated using a later version of Charwick\n\n"
                                              u"You need to update your application to one that can use SENC "
                                              u"version %1 to use this SENC",
                                              "Senc", 670),
                           reinterpret_cast<const char16_t*>(QString::number(version).utf16()));
        throw env::CExceptionUser(message, detail, u"Senc"_s, 671);
    }
    // Read-only metadata turns the watch off even when the caller asked for it.
    const bool writable = watch && !metaData.IsReadOnly();
    // The former observer goes first, so that it does not call Reload for the folder set below.
    m_observer.reset();
    if (writable)
    {
        // Set before the observer exists, because its callback reads it. On this path Open
        // installs no state itself; the folder waits here until the observer first calls Reload.
        m_pendingFolder = names.Path_Senc().AsString();
        m_observer = std::make_shared<file::CSingleFileObserver>(
            names.Path_Properties().AsString(), [this](file::CSingleFileObserver::Change) { Reload(); }, true,
            m_pollInterval);
    }
    else
    {
        // Without this, a folder left waiting by an earlier watched Open could be taken up by a
        // later Reload.
        m_pendingFolder.clear();
        Install(BuildState(names.Path_Senc().AsString()));
    }
    m_ticker.StartSeconds(1);
}

void CSenc::Reload()
{
    std::shared_ptr<CSencState> next;
    // A pending folder is cleared only once it is valid and used. Until then it stays pending, and
    // each Reload rebuilds the current folder instead.
    if (!m_pendingFolder.isEmpty() && CSencFolderName(file::CFolderName(m_pendingFolder)).IsValid())
    {
        next = BuildState(m_pendingFolder);
        m_pendingFolder.clear();
    }
    else
    {
        const std::shared_ptr<CSencState> current = GetState();
        // Folder and title come from the current state, while the minimum scale is the store's
        // present one.
        next = std::make_shared<CSencState>(current->GetFolder(), current->GetDirectoryTitle(), m_minimumScale,
                                            m_failures);
    }
    Install(std::move(next));
}

std::shared_ptr<CSencState> CSenc::GetState() const
{
    std::lock_guard lock(m_stateLock);
    // The returned copy keeps its state alive for the caller even if Install replaces it right
    // after.
    return m_state;
}

void CSenc::Install(std::shared_ptr<CSencState> state)
{
    {
        std::lock_guard lock(m_stateLock);
        // Only the pointer swap needs m_stateLock. Whoever is notified below and calls GetState
        // already gets the new state.
        m_state.swap(state);
    }
    const std::shared_ptr<CSencState> old = std::move(state);
    old->NotifyInterests();
    // The callback and the listeners run with m_lock held, so they must not call
    // SetChangeCallback, AddListener or RemoveListener.
    std::lock_guard lock(m_lock);
    if (m_changeCallback)
        m_changeCallback();
    for (IListener* listener : m_listeners)
        listener->OnSencChange(0);
}

void CSenc::OnTik(winx::TickerNumber<1>)
{
    GetState()->CheckMemory();
}

void CSenc::AddAreaInterest(CSencAreaInterest* interest)
{
    const std::shared_ptr<CSencState> state = GetState();
    state->AddInterest(interest, state);
}

bool CSenc::RemoveAreaInterest(CSencAreaInterest* interest)
{
    // The state is asked of the interest, not of the store: after an Install the interest may
    // still be registered with the former state, and must be removed from that one.
    const std::shared_ptr<CSencState> state = interest->GetState();
    return state && state->RemoveInterest(interest);
}

void CSenc::SetChangeCallback(std::function<void()> callback)
{
    std::lock_guard lock(m_lock);
    m_changeCallback = std::move(callback);
}

void CSenc::AddListener(IListener* listener)
{
    std::lock_guard lock(m_lock);
    // The pointer is not owned; a listener must be removed before it is destroyed.
    m_listeners.insert(listener);
}

void CSenc::RemoveListener(IListener* listener)
{
    std::lock_guard lock(m_lock);
    m_listeners.erase(listener);
}

// ---- spatial iterator ----

namespace
{
class CCellsIterator : public CSpatialIterator_Cells
{
public:
    CCellsIterator(std::vector<CCellAccess*>& held, const CSpatialFilter& filter) : m_held(held), m_filter(filter) {}

    // Begins a new bracket on the same object. A null index leaves no walker, so Next ends at
    // once.
    void Start(std::shared_ptr<CSencState> state, const CCellIndex* index, std::int32_t passFlag)
    {
        m_state = std::move(state);
        m_walker.reset();
        if (index)
            m_walker = std::make_unique<CCellIndex::CIterator>(*index, m_filter.area);
        m_passFlag = passFlag;
        m_current = nullptr;
        m_handedOut = nullptr;
    }

    bool Next() override
    {
        m_handedOut = nullptr;
        m_current = nullptr;
        while (m_walker && m_walker->Next())
        {
            CCellAccess* access = m_walker->Get();
            const CCellDirectoryEntry& entry = access->GetEntry();
            if (entry.IsSuppressed() || !m_filter.PassesCellSet(entry.GetKey()))
                continue;
            const int kind = m_filter.Classify(&entry);
            if (kind <= eKindNone || kind > eKindAll)
                continue;
            // Pass 1 gives only group 1 cells and pass 2 everything but those; with any other flag
            // all kinds of the filter pass.
            if (m_passFlag == 1 && kind != eKindGroup1)
                continue;
            if (m_passFlag == 2 && kind == eKindGroup1)
                continue;
            m_current = access;
            m_kind = kind;
            return true;
        }
        // Dropping the walker makes further calls return false without walking again.
        m_walker.reset();
        return false;
    }

    // Valid only after Next has returned true, as there is no current cell otherwise.
    const CCellDirectoryEntry& GetDirectoryEntry() const override { return m_current->GetEntry(); }

    CSpatialIterator_Features* GetFeatures() override
    {
        // A second call for the same cell returns the same iterator where it stands, not a fresh
        // one.
        if (m_handedOut)
            return m_handedOut;
        if (!m_current)
            return &g_noFeatures;
        // Held before the cell is read, so that the memory check cannot unload it while in use.
        m_held.push_back(m_current);
        // All kinds are referenced because which one will be read is decided only below. The entry
        // in m_held lets the destructor of the spatial iterator release them.
        for (int kind = 0; kind < CCellAccess::KindCount; ++kind)
            m_current->AddRef(*m_state, kind);
        const SCellKey key = m_current->GetEntry().GetKey();
        const CSencFolderName folder{file::CFolderName(m_state->GetFolder())};
        // The current cell is the fallback: coverage or the previous cell is read only if its file
        // exists. A coverage request does not look at option2.
        int cellKind = CCellAccess::eCurrent;
        if (m_kind == eKindCoverage)
        {
            if (folder.Path_CellCoverage(key).Exists())
                cellKind = CCellAccess::eCoverage;
        }
        else if (m_filter.option2 != 0 && folder.Path_CellPrevious(key).Exists())
            cellKind = CCellAccess::ePrevious;
        CCell* cell = m_current->GetCell(*m_state, cellKind);
        // The empty iterator is remembered too, so a cell that did not load is not tried again on
        // the next call.
        if (!cell)
            return m_handedOut = &g_noFeatures;
        const CSpatialFilter::CellEntry& names = m_filter.GetCellEntry(key);
        if (!names.empty())
        {
            // This replaces the iterator made for an earlier cell, so a pointer from GetFeatures
            // must not be used after moving on to another cell.
            m_features = std::make_unique<CFeaturesIterator>(*cell, m_filter.area, m_kind, names,
                                                             m_filter.GetCellEntriesMode());
            return m_handedOut = m_features.get();
        }
        m_plain = std::make_unique<CCell::CFeatureSpatialIterator>(*cell, m_filter.area, m_kind);
        return m_handedOut = m_plain.get();
    }

    std::int32_t GetPassFlag() const noexcept { return m_passFlag; }

private:
    std::vector<CCellAccess*>& m_held;
    const CSpatialFilter& m_filter;
    std::shared_ptr<CSencState> m_state;
    std::unique_ptr<CCellIndex::CIterator> m_walker;
    std::int32_t m_passFlag = 0;
    std::unique_ptr<CFeaturesIterator> m_features;
    std::unique_ptr<CCell::CFeatureSpatialIterator> m_plain;
    CSpatialIterator_Features* m_handedOut = nullptr;
    CCellAccess* m_current = nullptr;
    int m_kind = eKindNone;
};
} // namespace

// The order of the members matters: wvsUsage is computed from state and filter, which must be
// initialized before it. The cells iterator refers to held and filter in this object, so the
// object must stay where it is.
struct CSenc::CSpatialIterator::SImpl
{
    SImpl(CSencAreaInterest* interest_, std::shared_ptr<CSencState> state_, const CSpatialFilter& filter_)
        : interest(interest_), state(std::move(state_)), filter(filter_), cells(held, filter),
          wvsUsage(state ? state->GetWvsUsageForScale(filter) : 0)
    {
    }

    CSencAreaInterest* interest;
    std::shared_ptr<CSencState> state;
    CSpatialFilter filter;
    std::int32_t usageIndex = -1;
    std::vector<CCellAccess*> held;
    CCellsIterator cells;
    std::uint8_t wvsUsage;
};

CSenc::CSpatialIterator::CSpatialIterator(CSenc& store, const CSpatialFilter& filter)
{
    CSencAreaInterest* interest = filter.callerValue;
    if (!interest)
    {
        m_impl = std::make_unique<SImpl>(nullptr, nullptr, filter);
        // With no interest the iterator starts past the last bracket, so Next returns false, and
        // with no state the destructor has nothing to release.
        m_impl->usageIndex = static_cast<std::int32_t>(filter.GetLevelBrackets().size());
        return;
    }
    std::shared_ptr<CSencState> current = store.GetState();
    if (interest->GetState() == current)
    {
        if (interest->GetLastState() != current)
            interest->SetLastState(current);
    }
    else
    {
        // The interest leaves its former state before Register overwrites the store pointer that
        // Unregister needs.
        interest->Unregister();
        interest->Register(store);
        interest->SetLastState(current);
    }
    m_impl = std::make_unique<SImpl>(interest, interest->GetLastState(), filter);
}

CSenc::CSpatialIterator::~CSpatialIterator()
{
    // Cells are released here together, not as Next moves on, so every cell whose features were
    // asked for stays referenced through the whole walk.
    if (m_impl->state)
        m_impl->state->ReleaseIteratorCells(m_impl->interest, m_impl->held, m_impl->filter.option1 != 0);
}

bool CSenc::CSpatialIterator::Next()
{
    SImpl& impl = *m_impl;
    const auto& brackets = impl.filter.GetLevelBrackets();
    // Stops repeated calls at the end from pushing the index further.
    if (impl.usageIndex >= static_cast<std::int32_t>(brackets.size()))
        return false;
    if (++impl.usageIndex >= static_cast<std::int32_t>(brackets.size()))
        return false;
    const auto& [code, passFlag] = brackets[static_cast<std::size_t>(impl.usageIndex)];
    // The low byte is the first part of the usage and the high byte the second: 0x0319 gives 25
    // and 3.
    SUsage usage(static_cast<std::uint8_t>(code & 0xFF), static_cast<std::uint8_t>(code >> 8));
    if (usage.product == kWorldShoreline)
        usage.usage = impl.wvsUsage;
    // A usage without an index still counts as a step: Next returns true and its cell iterator is
    // simply empty.
    impl.cells.Start(impl.state, impl.state ? impl.state->FindIndex(usage) : nullptr, passFlag);
    return true;
}

SUsage CSenc::CSpatialIterator::GetUsage() const
{
    const auto& brackets = m_impl->filter.GetLevelBrackets();
    // Before the first Next and after the last bracket the index is out of range and at() throws.
    // The result is the bracket's own usage, without the scale-based replacement made in Next.
    const std::uint16_t code = brackets.at(static_cast<std::size_t>(m_impl->usageIndex)).first;
    return SUsage(static_cast<std::uint8_t>(code & 0xFF), static_cast<std::uint8_t>(code >> 8));
}

CSpatialIterator_Cells* CSenc::CSpatialIterator::GetCells()
{
    // One object serves all brackets and each Next restarts it, so finish the cells of a bracket
    // before moving on.
    return &m_impl->cells;
}

bool CSenc::CSpatialIterator::IsGroup1Pass() const
{
    return m_impl->cells.GetPassFlag() == 1;
}
} // namespace s57
