/*
 * Keeps the process's list of named regions, the installed defaults and a most-recently-used
 * order, and reads and writes region files. All of it shares one SRegionState. GetRegions fills
 * that on first use, from the user's file or else from the installed list, and the functions that
 * hand out or change the shared list or order call it first. The order is stored apart from the
 * list, in the profile, as indexes into it, so a change of the list has to be followed by a
 * rebuild of the order, as ReplaceRegions does.
 */
#include "shell/Regions.h"

#include "file/StandardFolder.h"
#include "pmx/ProfileFile.h"
#include "pmx/ProfileKeys.h"
#include "pmx/ProfilePrivate.h"
#include "pmx/ProfileResource.h"
#include "pmx/StringResource.h"
#include "win/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <map>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
constexpr UINT IDS_REGIONS_NETHERLANDS = 1012;
constexpr int kRegionFileVersion = 1;
// Written for all four edges of an empty rectangle. It lies outside the range of real degrees, so
// it cannot be mistaken for an edge.
constexpr double kUnsetDegrees = 1024.0;
// Tolerance for matching edges, about 1.1 m of latitude.
constexpr double kSameEdgeDegrees = 1e-5;

// The variable exists only so that the registration runs during static initialisation.
const bool g_stringsRegistered = []
{
    pmx::RegisterStringResources({{IDS_REGIONS_NETHERLANDS, u"Netherlands,54.0,3.0,51.0,9.0"}});
    return true;
}();

const QString kChartViewSection = u"Chart View"_s;
const QString kRegionsMruEntry = u"Regions MRU"_s;

// The pending flags mark lists not loaded yet. The numbers in mru are indexes into list, latest
// first, and mean nothing for another list.
struct SRegionState
{
    CRegionList list;
    bool listPending = true;
    CRegionList installed;
    bool installedPending = true;
    UINT installedResource = 1011;
    std::vector<int> mru;
    QString userPath;
    QString installedPath;
    QString writeError;
    // The user's file exists but could not be read: it is set aside before the first write over it.
    bool userFileUnreadable = false;
};

SRegionState& State()
{
    // Built on the first call and never replaced as an object: a reset assigns into it, so
    // references to the state stay valid.
    static SRegionState state;
    return state;
}

QString UserPath()
{
    const SRegionState& state = State();
    return state.userPath.isEmpty() ? GetUserRegionFilePath() : state.userPath;
}

QString InstalledPath()
{
    const SRegionState& state = State();
    return state.installedPath.isEmpty() ? GetInstalledRegionFilePath() : state.installedPath;
}

// A region file's records collected in memory, so that the file is written in one piece: lines end in CR LF
// (none after the last), text is UTF-8, and line ends inside a record are escaped as the settings files
// escape them (DLE "n", DLE "r", DLE DLE).
class CRegionFileText : public pmx::CProfileString
{
public:
    explicit CRegionFileText(qsizetype expectedBytes) { m_bytes.reserve(expectedBytes); }
    const QByteArray& GetBytes() const { return m_bytes; }

protected:
    void Store(const QString& text) override
    {
        // The line end goes in front of every record but the first, which is how the last one
        // stays without it.
        if (m_lines++ > 0)
            m_bytes += "\r\n";
        if (!text.contains(u'\n') && !text.contains(u'\r') && !text.contains(u'\x10'))
        {
            m_bytes += text.toUtf8();
            return;
        }
        QString escaped;
        escaped.reserve(text.size());
        for (const QChar c : text)
        {
            switch (c.unicode())
            {
            case u'\n':
                // The hex escape stops at "n" because that is no hex digit; a letter from a to f
                // here would be taken into the character code.
                escaped += u"\x10n";
                break;
            case u'\r':
                escaped += u"\x10r";
                break;
            case u'\x10':
                // DLE is doubled so that a name holding DLE and "n" is not read back as a line
                // feed.
                escaped += u"\x10\x10";
                break;
            default:
                escaped += c;
            }
        }
        m_bytes += escaped.toUtf8();
    }

private:
    QByteArray m_bytes;
    int m_lines = 0;
};

// Missing or unreadable numbers read as NaN, so a short line is refused rather than read as zeros.
geo::SCylRect ReadRectangle(pmx::CProfileString& record)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const double north = record.ReadDouble(nan);
    const double west = record.ReadDouble(nan);
    const double south = record.ReadDouble(nan);
    const double east = record.ReadDouble(nan);
    geo::SCylRect rect;
    // NaN makes north < south false, so the order test alone would let a missing latitude pass;
    // hence isfinite. West and east are not compared, so west 170 with east -170 goes through. The
    // rectangle returned here is unset, and ReadRegionFile skips its record.
    if (west == kUnsetDegrees || !std::isfinite(north) || !std::isfinite(south) || north < south)
        return rect;
    // The file's order is north, west, south, east; the arguments here are in another order.
    rect.SetFromDegrees(north, south, east, west, 0);
    return rect;
}

void WriteRectangle(pmx::CProfileString& record, const geo::SCylRect& rect)
{
    if (rect.IsEmpty())
    {
        // Four values are written all the same, so the record keeps its shape. ReadRectangle
        // recognises the one for west.
        for (int i = 0; i < 4; ++i)
            record.WriteDouble(kUnsetDegrees);
        return;
    }
    record.WriteDouble(rect.GetNorth(0));
    record.WriteDouble(rect.GetWest(0));
    record.WriteDouble(rect.GetSouth(0));
    record.WriteDouble(rect.GetEast(0));
}

// Saves to the user's path and leaves the reason of a failure in writeError, which is cleared at
// the start so that it speaks of the latest attempt only.
bool WriteUserFile(CRegionList& regions)
{
    SRegionState& state = State();
    state.writeError.clear();
    if (state.userFileUnreadable)
    {
        // Kept under another name, so that a file of a later version or a damaged one is not lost.
        const QString path = UserPath();
        const QString aside = path + u".unreadable"_s;
        // QFile::rename does not replace an existing file, so an earlier copy has to go first;
        // only the newest one is kept.
        QFile::remove(aside);
        // A failed rename matters only while the file is still there. If it has vanished
        // meanwhile, nothing can be overwritten and the save goes on.
        if (!QFile::rename(path, aside) && QFileInfo::exists(path))
        {
            state.writeError = u"%1 could not be set aside as %2"_s.arg(path, aside);
            qWarning().noquote() << "The regions could not be saved:" << state.writeError;
            return false;
        }
        // Cleared only once the file is out of the way, so after a failure the next save tries
        // again.
        state.userFileUnreadable = false;
    }
    if (SerializeRegions(UserPath(), regions, true, &state.writeError))
        return true;
    qWarning().noquote() << "The regions could not be saved:" << state.writeError;
    return false;
}

// The order under "Chart View"/"Regions MRU", read (storing false) or written; indexes outside the list
// are left out either way.
void SerializeRegionsMru(bool storing)
{
    if (!storing)
    {
        SRegionState& state = State();
        state.mru.clear();
        pmx::CProfilePrivate profile(kChartViewSection);
        profile.SetEntry(kRegionsMruEntry);
        const auto size = static_cast<unsigned>(state.list.size());
        for (;;)
        {
            // INT_MIN is the default handed to the read, so getting it back means that the entry
            // has no more numbers.
            const int value = profile.ReadInt(INT_MIN);
            if (value == INT_MIN)
                break;
            // The cast turns a negative index into a huge one, -1 into 4294967295, so one
            // comparison refuses both ends. Repeated indexes pass here and are dropped by
            // RebuildRegionsMru.
            if (static_cast<unsigned>(value) < size)
                state.mru.push_back(value);
        }
        return;
    }
    const SRegionState& state = State();
    pmx::CProfilePrivate profile(kChartViewSection);
    profile.SetEntry(kRegionsMruEntry);
    bool any = false;
    for (const int index : state.mru)
        if (index >= 0 && static_cast<std::size_t>(index) < state.list.size())
        {
            profile.WriteInt(index);
            any = true;
        }
    // An empty order must still replace the stored one.
    if (!any)
        profile.WriteString(QString());
}

struct SRegionLess
{
    bool operator()(const SRegion& a, const SRegion& b) const { return CompareRegions(a, b); }
};

// Regions that survive from the old list keep their place in the order; new ones follow in list order.
// Of equal regions in the new list only the last index is kept.
void RebuildRegionsMru(const CRegionList& oldList, const CRegionList& newList)
{
    // Example: with the old list A, B, C, the order 2, 0, 1 and the new list C, D, A, the map
    // holds C=0, D=1, A=2. The old order yields 0 for C and 2 for A, B is dropped, and D follows
    // with 1, giving 0, 2, 1.
    SRegionState& state = State();
    std::map<SRegion, int, SRegionLess> indexes;
    for (std::size_t i = 0; i < newList.size(); ++i)
        indexes[newList[i]] = static_cast<int>(i);
    std::vector<int> order;
    order.reserve(indexes.size());
    for (const int old : state.mru)
    {
        const auto it = indexes.find(GetRegionAt(oldList, old));
        if (it == indexes.end())
            continue;
        order.push_back(it->second);
        // Erasing a used entry keeps an index from entering the order twice and leaves just the
        // new regions for the second loop.
        indexes.erase(it);
    }
    for (const SRegion& region : newList)
    {
        const auto it = indexes.find(region);
        if (it == indexes.end())
            continue;
        order.push_back(it->second);
        indexes.erase(it);
    }
    state.mru = std::move(order);
    SerializeRegionsMru(true);
}

void MoveRegionToMruFront(int index)
{
    SRegionState& state = State();
    // Checked against the list, not the order: with equal regions the order is shorter than the list.
    if (index < 0 || static_cast<std::size_t>(index) >= state.list.size())
        return;
    // Removing first keeps the index unique: 3, 1, 0 becomes 1, 3, 0 for index 1. An index the
    // order lacked is simply added.
    std::erase(state.mru, index);
    state.mru.insert(state.mru.begin(), index);
    SerializeRegionsMru(true);
}

// Names must match exactly, edges only nearly. Such a test is not transitive, so it cannot serve
// as a map key; CompareRegions does that with exact values.
bool SameRegion(const SRegion& a, const SRegion& b)
{
    const auto near = [](double x, double y) { return std::abs(x - y) <= kSameEdgeDegrees; };
    return a.name == b.name && near(a.rectangle.GetNorth(0), b.rectangle.GetNorth(0)) &&
           near(a.rectangle.GetSouth(0), b.rectangle.GetSouth(0)) &&
           near(a.rectangle.GetEast(0), b.rectangle.GetEast(0)) &&
           near(a.rectangle.GetWest(0), b.rectangle.GetWest(0));
}
} // namespace

QString GetUserRegionFilePath()
{
    // No separator is added, so the folder's text has to end in one.
    return file::GetStandardFolder(6).AsString() + pmx::GetProfileProductName() + u".rgn"_s;
}

QString GetInstalledRegionFilePath()
{
    return file::GetStandardFolder(4).AsString() + pmx::GetProfileProductName() + u".rgn"_s;
}

// The reference is to the shared list itself, whose contents change with the next ReplaceRegions.
const CRegionList& GetRegions()
{
    SRegionState& state = State();
    if (state.listPending)
    {
        // Cleared first, so a failed load is not tried again.
        state.listPending = false;
        const QString path = UserPath();
        if (QFileInfo::exists(path))
        {
            QString error;
            if (!SerializeRegions(path, state.list, false, &error))
            {
                qWarning().noquote() << "The regions could not be read:" << error;
                // ReadRegionFile has emptied the list by now, so the session goes on without
                // regions until they are replaced.
                state.userFileUnreadable = true;
            }
            // Has to follow the loading of the list, because indexes are checked against its size.
            SerializeRegionsMru(false);
        }
        else
        {
            // The defaults become the user's own file at once, so later changes to the installed
            // list no longer reach this user while that file exists.
            state.list = GetInstalledRegions();
            WriteUserFile(state.list);
        }
        // With the same list on both sides this repairs the order: repeated indexes go and regions
        // missing from it are appended.
        RebuildRegionsMru(state.list, state.list);
    }
    return state.list;
}

bool ReplaceRegions(const CRegionList& regions)
{
    // Loads first. Otherwise a later first load would overwrite the new list, and an unreadable
    // user file would not be known in time to be set aside.
    GetRegions();
    SRegionState& state = State();
    // The old list itself: read through the order it would come out short and shifted when the list
    // holds equal regions, whose earlier indexes the order leaves out.
    const CRegionList old = state.list;
    state.list = regions;
    const bool written = WriteUserFile(state.list);
    // Done even when the file could not be written, because the list in memory has already changed
    // and the old indexes no longer fit it.
    RebuildRegionsMru(old, state.list);
    return written;
}

QString GetRegionsWriteError()
{
    return State().writeError;
}

const CRegionList& GetInstalledRegions()
{
    SRegionState& state = State();
    if (state.installedPending)
    {
        state.installedPending = false;
        const QString path = InstalledPath();
        // The resource stands in only for a missing file. One that exists but cannot be read gives
        // an empty list.
        if (QFileInfo::exists(path))
            SerializeRegions(path, state.installed, false);
        else
            LoadRegionsFromResource(state.installedResource, state.installed);
    }
    return state.installed;
}

// Has an effect only before the installed list is first loaded, which GetRegions may also cause;
// after that the loaded list is kept.
void SetInstalledRegionsResource(UINT stringId)
{
    State().installedResource = stringId;
}

CRegionList GetRecentRegions(std::size_t n)
{
    const CRegionList& list = GetRegions();
    const std::vector<int>& mru = State().mru;
    // Marks first and collects afterwards, so the result comes in list order, not by recency: with
    // the order 4, 0, 2 and n = 2 it is region 0, then region 4.
    std::vector<bool> recent(list.size(), false);
    for (std::size_t i = 0; i < n && i < mru.size(); ++i)
        if (mru[i] >= 0 && static_cast<std::size_t>(mru[i]) < list.size())
            recent[static_cast<std::size_t>(mru[i])] = true;
    CRegionList result;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (recent[i])
            result.push_back(list[i]);
    return result;
}

void UseRegion(const SRegion& region)
{
    const CRegionList& list = GetRegions();
    // The loop does not stop at the first match, so of several matching regions the last index
    // ends up in front, the same one RebuildRegionsMru keeps for equal regions.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (SameRegion(list[i], region))
            MoveRegionToMruFront(static_cast<int>(i));
}

void UseRegionAt(int index)
{
    // The range check that follows needs a loaded list.
    GetRegions();
    MoveRegionToMruFront(index);
}

std::vector<int> GetRegionsMru()
{
    GetRegions();
    return State().mru;
}

// An index out of range gives a shared empty region rather than an error. Otherwise the reference
// points into the list and lasts only until that is changed.
const SRegion& GetRegionAt(const CRegionList& list, int index)
{
    static const SRegion empty;
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        return empty;
    return list[static_cast<std::size_t>(index)];
}

// Works on the caller's list; nothing is shared or saved until that list goes to ReplaceRegions.
void AddNewRegion(CRegionList& list, const geo::SCylRect& rectangle)
{
    list.push_back({u"New region"_s, rectangle});
}

void SetRegionAt(CRegionList& list, int index, const QString& name, const geo::SCylRect& rectangle)
{
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        return;
    list[static_cast<std::size_t>(index)] = {name, rectangle};
}

// A strict order by name, then north, south, east and west, compared exactly. Equal regions give
// false both ways round, which std::map needs to treat them as one key.
bool CompareRegions(const SRegion& a, const SRegion& b)
{
    if (a.name != b.name)
        return a.name < b.name;
    const geo::SCylRect& x = a.rectangle;
    const geo::SCylRect& y = b.rectangle;
    if (x.GetNorth(0) != y.GetNorth(0))
        return x.GetNorth(0) < y.GetNorth(0);
    if (x.GetSouth(0) != y.GetSouth(0))
        return x.GetSouth(0) < y.GetSouth(0);
    if (x.GetEast(0) != y.GetEast(0))
        return x.GetEast(0) < y.GetEast(0);
    return x.GetWest(0) < y.GetWest(0);
}

bool ReadRegionFile(const QString& path, CRegionList& regions, QString* error)
{
    // Emptied ahead of the checks, so a failure never leaves the caller with old regions.
    regions.clear();
    const auto fail = [error](const QString& why)
    {
        if (error)
            *error = why;
        return false;
    };
    const QFileInfo info(path);
    if (!info.exists())
        return fail(u"There is no file %1"_s.arg(path));
    if (info.size() > kMaxRegionFileBytes)
        return fail(u"%1 is too large to be a region file"_s.arg(path));
    pmx::CProfileFile file(path, pmx::CProfileFile::kRead);
    if (!file.IsOk())
        return fail(file.GetErrorText());
    // A missing number reads as 0 and is refused like a wrong version.
    if (file.ReadInt(0) != kRegionFileVersion)
        return fail(u"%1 is not a region file of version 1"_s.arg(path));
    while (file.NextRecord())
    {
        QString name = file.ReadString(QString());
        const geo::SCylRect rect = ReadRectangle(file);
        if (rect.IsEmpty())
            continue;
        // Trimmed before the tests, so a name of blanks counts as empty and an indented ";" still
        // marks a comment.
        name = name.trimmed();
        if (name.isEmpty() || name.startsWith(u';'))
            continue;
        regions.push_back({std::move(name), rect});
    }
    return true;
}

bool WriteRegionFile(const QString& path, const CRegionList& regions, QString* error)
{
    // About 90 bytes a region with numbers of 18 digits.
    CRegionFileText text(static_cast<qsizetype>(regions.size()) * 96 + 16);
    text.WriteInt(kRegionFileVersion);
    text.Flush();
    for (const SRegion& region : regions)
    {
        text.WriteString(region.name);
        WriteRectangle(text, region.rectangle);
        text.Flush();
    }
    const auto fail = [&](const QString& why)
    {
        if (error)
            *error = u"%1 cannot be written: %2"_s.arg(path, why);
        return false;
    };
    if (!QDir().mkpath(QFileInfo(path).path()))
        return fail(u"its folder cannot be made"_s);
    // The old file stays until the new one is whole on the disk, and a short write fails the whole.
    win::CAtomicFile file(path);
    // The chain stops at the first step that fails, so a short write is never committed.
    if (!file.Open() || !file.Write(text.GetBytes()) || !file.Commit())
        return fail(file.ErrorText());
    return true;
}

// The list is changed only when reading; it is not const because both directions share the
// parameter.
bool SerializeRegions(const QString& path, CRegionList& regions, bool storing, QString* error)
{
    return storing ? WriteRegionFile(path, regions, error) : ReadRegionFile(path, regions, error);
}

void LoadRegionsFromResource(UINT stringId, CRegionList& regions)
{
    regions.clear();
    pmx::CProfileResource record(stringId);
    for (;;)
    {
        QString name = record.ReadString(QString());
        // Names and rectangles follow each other in one record, so an empty name, which is also
        // what a read past the end gives, is the only end mark.
        if (name.isEmpty())
            break;
        geo::SCylRect rect;
        rect.Serialize(record, false);
        regions.push_back({std::move(name), rect});
    }
}

void ResetRegionsForTests(const QString& userPath, const QString& installedPath)
{
    // Sets both pending flags again, so the next access loads from the new paths. The order stored
    // in the profile is left alone.
    State() = SRegionState{};
    State().userPath = userPath;
    State().installedPath = installedPath;
}
} // namespace hv
