#pragma once
// One cell of a cell store as its users see it: its three files (current, previous, coverage), each read
// on first demand, counted per holder, and reported to the store state once nobody holds it, so that the
// state's memory check can unload the oldest. Also the two small text files that say how a store may be
// used: the properties file and the metadata file.

#include "geo/CylRect.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace file
{
class CFolderName;
}

namespace pmx
{
class CLogger;
}

namespace s57
{
class CCell;
class CCellDirectoryEntry;
class CSencState;

class CCellAccess
{
public:
    enum Kind : int
    {
        eCurrent = 0,
        ePrevious = 1,
        eCoverage = 2
    };
    static constexpr int KindCount = 3;

    // The entry stays owned by the state's directory.
    explicit CCellAccess(const CCellDirectoryEntry* entry);
    ~CCellAccess();
    CCellAccess(const CCellAccess&) = delete;
    CCellAccess& operator=(const CCellAccess&) = delete;

    // Kinds outside 0..2 are ignored, and give no cell.
    void AddRef(CSencState& state, int kind);
    void Release(CSencState& state, int kind);
    // Loads the kind's file on first demand; null when it cannot be had.
    CCell* GetCell(CSencState& state, int kind);
    // Deletes the kind's cell unless somebody holds it.
    void Unload(CSencState& state, int kind);

    const CCellDirectoryEntry& GetEntry() const noexcept { return *m_entry; }
    const geo::SCylRect& GetIndexExtent() const noexcept;
    // What the spatial index of cells reads.
    const geo::SCylRect& GetCylRect() const noexcept { return GetIndexExtent(); }

    int GetUseCount(int kind) const;
    bool IsLoaded(int kind) const;

private:
    static bool IsKind(int kind) noexcept { return kind >= 0 && kind < KindCount; }

    const CCellDirectoryEntry* m_entry;
    std::array<std::int32_t, KindCount> m_useCount{};
    std::array<std::unique_ptr<CCell>, KindCount> m_cell;
    // Recursive: the state's memory check may reach an access whose lock this thread already holds.
    mutable std::recursive_mutex m_lock;
};

// Files of a store that failed to load, by path and last-write time: a broken file costs one attempt
// and one log line (level 0) until it changes. Shared by the states a store builds, and by threads.
class CSencLoadFailures
{
public:
    // Told of each new failure (path, what, reason) on the thread that met it, outside the lock.
    using Listener = std::function<void(const QString& path, const QString& what, const QString& reason)>;

    explicit CSencLoadFailures(pmx::CLogger* log = nullptr) : m_log(log) {}
    void SetListener(Listener listener);

    // The file failed before and has the same last-write time (or is still missing).
    bool IsKnown(const QString& path) const;
    // Records the failure; logs "what: path: reason" unless it was known.
    void Remember(const QString& path, const QString& what, const QString& reason);
    // A file that loaded is forgotten.
    void Forget(const QString& path);

private:
    static std::int64_t LastWrite(const QString& path);

    pmx::CLogger* m_log;
    Listener m_listener;
    mutable std::mutex m_lock;
    std::map<QString, std::int64_t> m_failed;
};

struct SSencProperties
{
    std::uint32_t scanPace = 0;
    std::uint32_t notificationInterval = 0;
    bool readOnly = false;
    // The text between the "<nuno>" tags, lower case.
    QString taggedText;
};

// The properties file of the folder; the defaults when it cannot be opened.
SSencProperties ReadSencProperties(const file::CFolderName& folder);
// The properties of a file's content. Malformed lines are ignored.
SSencProperties ParseSencProperties(const QByteArray& text);

// The metadata file of a store, read again on every query.
class CSencMetaData
{
public:
    explicit CSencMetaData(QString path) : m_path(std::move(path)) {}

    // "ReadOnly" when present and readable, else the properties file beside it says.
    bool IsReadOnly() const;
    // "VersionNumber", 2 when absent.
    std::int32_t GetVersionNumber() const;

private:
    QString m_path;
};
} // namespace s57
