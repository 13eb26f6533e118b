/*
 * Loads a store's cells on demand and keeps each until it is unused and unloaded. A user takes a
 * hold with AddRef, fetches the cell with GetCell and gives the hold back with Release; the last
 * release only reports the cell to the state, and Unload deletes it later. Failed files are
 * remembered with their write time, so GetCell skips them until they change. The rest parses the
 * properties file and lets the metadata file override its read-only flag.
 */
#include "s57/CellAccess.h"

#include "env/Boundary.h"
#include "env/ContextScope.h"
#include "env/Exception.h"
#include "file/FileName.h"
#include "file/FolderName.h"
#include "file/XencMetaDataFile.h"
#include "pmx/Logger.h"
#include "pmx/StringUtil.h"
#include "s57/Cell.h"
#include "s57/CellDirectory.h"
#include "s57/SencFolderName.h"
#include "s57/SencState.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <vector>

using namespace Qt::StringLiterals;

namespace s57
{
CCellAccess::CCellAccess(const CCellDirectoryEntry* entry) : m_entry(entry) {}

CCellAccess::~CCellAccess() = default;

const geo::SCylRect& CCellAccess::GetIndexExtent() const noexcept
{
    return m_entry->GetIndexExtent();
}

int CCellAccess::GetUseCount(int kind) const
{
    std::lock_guard lock(m_lock);
    return IsKind(kind) ? m_useCount[kind] : 0;
}

bool CCellAccess::IsLoaded(int kind) const
{
    std::lock_guard lock(m_lock);
    return IsKind(kind) && m_cell[kind] != nullptr;
}

void CCellAccess::AddRef(CSencState& state, int kind)
{
    if (!IsKind(kind))
        return;
    std::lock_guard lock(m_lock);
    // A cell recorded as released is in use again.
    if (m_useCount[kind]++ == 0)
        state.Forget(this, kind);
}

// Only the step to zero is reported, and only for a loaded kind, since otherwise there is nothing
// to unload. With two holders the first release just lowers the count to 1.
void CCellAccess::Release(CSencState& state, int kind)
{
    if (!IsKind(kind))
        return;
    std::lock_guard lock(m_lock);
    if (--m_useCount[kind] == 0 && m_cell[kind])
        state.Released(this, kind);
}

// The returned pointer stays owned by this object. Only a nonzero use count keeps Unload from
// deleting the cell, so callers need a hold for as long as they use it.
CCell* CCellAccess::GetCell(CSencState& state, int kind)
{
    if (!IsKind(kind))
        return nullptr;
    std::lock_guard lock(m_lock);
    if (m_cell[kind])
        return m_cell[kind].get();
    const CSencFolderName folder{file::CFolderName(state.GetFolder())};
    const SCellKey key = m_entry->GetKey();
    const file::CFileName path = kind == eCurrent    ? folder.Path_CellCurrent(key)
                                 : kind == ePrevious ? folder.Path_CellPrevious(key)
                                                     : folder.Path_CellCoverage(key);
    CSencLoadFailures& failures = state.GetFailures();
    // A broken file would otherwise be read again on every drawing pass.
    if (failures.IsKnown(path.AsString()))
        return nullptr;
    try
    {
        // The load's exceptions are converted so that the single handler below catches them.
        env::ConvertExceptions("CellAccess", 74,
                               [&]
                               {
                                   auto cell = std::make_unique<CCell>();
                                   cell->LoadFromCellFile(path.AsString());
                                   // The slot is filled only after a complete load. If loading
                                   // throws, the partial cell is destroyed here, the slot stays
                                   // null and the final return gives null.
                                   m_cell[kind] = std::move(cell);
                               });
        failures.Forget(path.AsString());
    }
    catch (const env::CExceptionBase& e)
    {
        // Clears the context entries the failed load left on this thread, so that they do not
        // attach to a later error.
        env::GetThreadContexts().TakeAll();
        failures.Remember(path.AsString(), u"Unable to load a cell"_s, e.GetDescription());
    }
    return m_cell[kind].get();
}

void CCellAccess::Unload(CSencState& state, int kind)
{
    if (!IsKind(kind))
        return;
    std::lock_guard lock(m_lock);
    if (!m_cell[kind] || m_useCount[kind] != 0)
        return;
    // The state must drop its record of the released cell before the cell is deleted, or it would
    // still list one that is gone.
    state.Forget(this, kind);
    m_cell[kind].reset();
}

// A missing file counts as time -1. Two attempts on it compare equal, and the file's later
// appearance counts as a change.
std::int64_t CSencLoadFailures::LastWrite(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1;
}

bool CSencLoadFailures::IsKnown(const QString& path) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_failed.find(path);
    return it != m_failed.end() && it->second == LastWrite(path);
}

// Suppresses repeats: a failure at time 1000 is logged, another at 1000 returns early, and one at
// 2000 replaces the stored time and is logged again.
void CSencLoadFailures::Remember(const QString& path, const QString& what, const QString& reason)
{
    const std::int64_t time = LastWrite(path);
    Listener listener;
    {
        std::lock_guard lock(m_lock);
        // An existing entry keeps its old time here, which is what the next test compares; added
        // tells a first failure from a repeat, as both would show equal times.
        auto [it, added] = m_failed.try_emplace(path, time);
        if (!added && it->second == time)
            return;
        it->second = time;
        // Copied under the lock and called after it is released. The mutex is not recursive, so a
        // listener calling back into this object would otherwise deadlock.
        listener = m_listener;
    }
    if (m_log)
        m_log->Log(0, u"%1: %2: %3"_s.arg(what, path, reason));
    if (listener)
        listener(path, what, reason);
}

void CSencLoadFailures::SetListener(Listener listener)
{
    std::lock_guard lock(m_lock);
    m_listener = std::move(listener);
}

void CSencLoadFailures::Forget(const QString& path)
{
    std::lock_guard lock(m_lock);
    m_failed.erase(path);
}

namespace
{
// The value of a "key = value" line: leading zeros skipped (but not the one of a "0x"), then nothing
// (0) or an unsigned decimal number filling the rest.
bool ParsePropertyValue(const QString& text, std::uint32_t& value)
{
    // "0042" leaves "42", "00" leaves nothing and gives 0, and "0x10" keeps its zero so that the
    // digit check rejects the x.
    qsizetype i = 0;
    while (i < text.size() && text[i] == u'0' &&
           !(i + 1 < text.size() && (text[i + 1] == u'x' || text[i + 1] == u'X')))
        ++i;
    const QStringView rest = QStringView(text).mid(i);
    if (rest.isEmpty())
    {
        value = 0;
        return true;
    }
    // Checked by hand because toUInt also accepts a leading plus sign. Digits that exceed 32 bits,
    // such as 99999999999, pass here and fail in toUInt.
    for (const QChar c : rest)
        if (c < u'0' || c > u'9')
            return false;
    bool ok = false;
    value = rest.toUInt(&ok, 10);
    return ok;
}

void ParsePropertyLine(const QString& raw, SSencProperties& properties)
{
    const QString line = raw.trimmed().toLower();
    if (line == u"isreadonly"_s)
    {
        properties.readOnly = true;
        return;
    }
    std::vector<QString> fields;
    pmx::SplitString(line, u"="_s, 1, fields);
    std::uint32_t value = 0;
    // A line with an unknown key or a bad value is not dropped; it goes on to the path and tag
    // tests below.
    if (line.contains(u'=') && fields.size() == 2 && ParsePropertyValue(fields[1], value))
    {
        if (fields[0] == u"scan pace"_s)
        {
            properties.scanPace = value;
            return;
        }
        if (fields[0] == u"notification interval"_s)
        {
            properties.notificationInterval = value;
            return;
        }
    }
    if (line.contains(u"buildres\\wvs"_s))
    {
        properties.readOnly = true;
        return;
    }
    const qsizetype open = line.indexOf(u"<nuno>"_s);
    if (open < 0)
        return;
    // 6 is the length of the opening tag. For "<nuno>ab</nuno>" start is 6 and close is 8, giving
    // "ab". An empty text or a missing closing tag (-1) fails the comparison and keeps the earlier
    // value.
    const qsizetype start = open + 6;
    const qsizetype close = line.indexOf(u"</nuno>"_s, start);
    if (close > start)
        properties.taggedText = line.mid(start, close - start);
}
} // namespace

// All lines fill the same object, so a later value replaces an earlier one, while readOnly, once
// set, is never cleared.
SSencProperties ParseSencProperties(const QByteArray& text)
{
    SSencProperties properties;
    for (const QByteArray& line : text.split('\n'))
        ParsePropertyLine(QString::fromUtf8(line), properties);
    return properties;
}

SSencProperties ReadSencProperties(const file::CFolderName& folder)
{
    QFile file(CSencFolderName(folder).Path_Properties().AsString());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // The file is a few lines; a larger one is not a properties file, and is not read whole.
    constexpr qint64 kMaxBytes = 1 << 20;
    return ParseSencProperties(file.read(kMaxBytes));
}

bool CSencMetaData::IsReadOnly() const
{
    // -1 marks an absent or unreadable entry, so an explicit 0 still counts as an answer and
    // overrides a read-only properties file.
    const int value = file::ReadMetaDataInt(file::CXencMetaDataFile(m_path), u"ReadOnly", -1);
    if (value != -1)
        return value != 0;
    return ReadSencProperties(file::CFileName(m_path).FolderName()).readOnly;
}

std::int32_t CSencMetaData::GetVersionNumber() const
{
    return file::ReadMetaDataInt(file::CXencMetaDataFile(m_path), u"VersionNumber", 2);
}
} // namespace s57
