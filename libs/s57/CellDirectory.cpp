/*
 * Reads and writes the directory archive of a cell store. Opening a path checks the file's own
 * schema, loads the entries and the extra keys, and then applies the scale fixes found in the same
 * folder. The Serialize methods handle both directions, so the order of their statements is the
 * stored format and must stay the same for loading and storing. Loading a directory fills local
 * containers and replaces the members only after the last key was read, so an exception in between
 * leaves the former contents in place.
 */
#include "s57/CellDirectory.h"

#include "archive/Archive.h"
#include "env/ContextScope.h"
#include "file/FileName.h"
#include "mfcx/ArchiveSchema.h"
#include "pmx/DescribeObject.h"
#include "pmx/Logger.h"
#include "s57/CompScaleFixes.h"
#include "win/FrameworkException.h"

#include <QFile>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace s57
{
namespace
{
// Smallest stored sizes, to refuse counts that the bytes left cannot hold before allocating.
constexpr std::uint64_t kMinKeyBytes = 1 + 4;
// The shortest form, a schema 1 entry: 5 for the key, 1 for the schema, 14 for the four numbers,
// 24 for three dates and 16 for the rectangle, 60 in all. Later schemas only add to it; a figure
// above the real minimum would refuse valid files.
constexpr std::uint64_t kMinEntryBytes = kMinKeyBytes + 1 + 4 + 4 + 2 + 4 + 3 * 8 + 16;
constexpr std::uint64_t kMinPolygonBytes = 16 + 8 + 4;
// In units of 1e-7 degree: 10 / 60 degree is 0.1666666.
constexpr std::int32_t kTenMinutes = 1666666;

// Counts come from 32-bit fields and the sizes are small, so the 64-bit product cannot overflow.
// When GetBytesLeft gives no value, the test is skipped.
void CheckCount(arch::CArchive& ar, std::uint64_t count, std::uint64_t bytesEach)
{
    const auto left = ar.GetBytesLeft();
    if (left && count * bytesEach > *left)
        throw win::CArchiveException(win::CArchiveException::endOfFile, ar.GetFileName());
}

void SerializeDate(arch::CArchive& ar, pvc::CDateTime& date)
{
    if (ar.IsStoring())
        ar << date.GetValue();
    else
    {
        double days = 0;
        ar >> days;
        date = pvc::CDateTime(days);
    }
}

void SerializeRect(arch::CArchive& ar, geo::SCylRect& rect)
{
    // The order north, south, east, west is part of the stored format; changing it would misread
    // existing stores.
    if (ar.IsStoring())
        ar << rect.north << rect.south << rect.east << rect.west;
    else
        ar >> rect.north >> rect.south >> rect.east >> rect.west;
}

// Takes units of 1e-7 degree: 515000000 becomes 51.5 degrees.
pvc::CGeoPoint Corner(std::int32_t lat, std::int32_t lon)
{
    pvc::CGeoPoint p;
    p.SetLatLon(lat / 1e7, lon / 1e7, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
    return p;
}
} // namespace

void SCellKey::Serialize(arch::CArchive& ar)
{
    if (ar.IsStoring())
        ar << name << usage;
    else
    {
        ar >> name >> usage;
        // Key order compares code units and so tells upper from lower case; a lookup in a loaded
        // directory must use the upper-case name.
        name = name.toUpper();
    }
}

// Looser than ==, which also compares usage and product: two keys with the same name and registry
// key share one place in a map and may still be unequal.
bool operator<(const SCellKey& a, const SCellKey& b)
{
    const std::uint16_t ka = a.usage.GetRegistryKey(), kb = b.usage.GetRegistryKey();
    if (ka != kb)
        return ka < kb;
    return std::lexicographical_compare(a.name.utf16(), a.name.utf16() + a.name.size(), b.name.utf16(),
                                        b.name.utf16() + b.name.size());
}

bool IsSafeCellName(const QString& name)
{
    // Plain ASCII ranges, where QChar::isLetter would also admit letters of other scripts. Dots,
    // slashes and colons are excluded, so ".." and "a/b" fail, and the empty name needs its own
    // test because all_of is true for it.
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_' ||
               u == u'-';
    });
}

void CCellDirectoryEntry::Serialize(arch::CArchive& ar)
{
    const env::CContextScope scope(u"Serializing cell directory entry", u"", "CellDirectoryEntry", 73);
    // Loading accepts 1 to 7, and the schema read decides which of the blocks below find their
    // fields in the archive.
    const BYTE schema = mfcx::SerializeSchemaVersion(ar, 1, 7);
    if (ar.IsStoring())
        ar << m_number1 << m_number2 << m_shortValue << m_compilationScale;
    else
        ar >> m_number1 >> m_number2 >> m_shortValue >> m_compilationScale;
    m_key.Serialize(ar);
    SerializeDate(ar, m_date1);
    SerializeDate(ar, m_date2);
    SerializeDate(ar, m_date3);
    SerializeRect(ar, m_extent);
    if (schema >= 2)
    {
        if (ar.IsStoring())
            ar << m_byte1 << m_byte2;
        else
            ar >> m_byte1 >> m_byte2;
    }
    if (schema >= 3)
        SerializeRect(ar, m_indexExtent);
    else
    {
        // Reached by schemas 1 and 2. Their third date had to be read above to stay in step with
        // the archive, but its value is dropped. The index extent is derived by widening the
        // extent by ten minutes.
        m_date3 = pvc::CDateTime(0.0);
        m_indexExtent = m_extent.Inflate(kTenMinutes, kTenMinutes, 10000000);
    }
    // When the schema lacks this date, the text or the flags, the member keeps the value it had,
    // so an entry should be loaded into a fresh object.
    if (schema >= 4)
        SerializeDate(ar, m_date4);
    if (schema >= 5)
    {
        if (ar.IsStoring())
            ar << m_text;
        else
            ar >> m_text;
    }
    if (schema >= 6)
    {
        // Four flags share one 16-bit word: suppressed and the third flag together store as 1 | 4
        // = 5. Other bits are ignored on loading.
        if (ar.IsStoring())
            ar << static_cast<std::uint16_t>((m_suppressed ? 1 : 0) | (m_flag2 ? 2 : 0) | (m_flag3 ? 4 : 0) |
                                             (m_flag4 ? 8 : 0));
        else
        {
            std::uint16_t flags = 0;
            ar >> flags;
            m_suppressed = flags & 1;
            m_flag2 = flags & 2;
            m_flag3 = flags & 4;
            m_flag4 = flags & 8;
        }
    }
    if (schema >= 7)
    {
        if (ar.IsStoring())
        {
            ar << static_cast<std::uint32_t>(m_coverage.size());
            for (const geo::CCylPolygon& polygon : m_coverage)
                ar << polygon;
        }
        else
        {
            std::uint32_t count = 0;
            ar >> count;
            // Must come before the vector is sized, as a damaged count could ask for gigabytes.
            CheckCount(ar, count, kMinPolygonBytes);
            std::vector<geo::CCylPolygon> coverage(count);
            for (geo::CCylPolygon& polygon : coverage)
                ar >> polygon;
            m_coverage = std::move(coverage);
        }
    }
    else
    {
        // Older entries carry no polygons, so the extent's rectangle is used as one ring running
        // north-east, south-east, south-west, north-west. It depends on the extent having been
        // read above.
        m_coverage.clear();
        m_coverage.emplace_back(std::vector<pvc::CGeoPoint>{Corner(m_extent.north, m_extent.east),
                                                            Corner(m_extent.south, m_extent.east),
                                                            Corner(m_extent.south, m_extent.west),
                                                            Corner(m_extent.north, m_extent.west)});
    }
}

CCellDirectory::CCellDirectory(const QString& path, pmx::CLogger* log) : m_path(path), m_log(log)
{
    const env::CContextScope scope(u"Opening a SENC directory file for reading", pmx::FormatNamedValue(u"_fn", path),
                                   "CellDirectory", 199);
    QFile file(path);
    // Whether the file exists decides which cause is reported for a failed open.
    if (!file.open(QIODevice::ReadOnly))
        throw win::CFileException(QFile::exists(path) ? win::CFileException::accessDenied : win::CFileException::fileNotFound, 0, path);
    arch::CArchive ar(&file, arch::CArchive::load, 4096);
    // Lets the exception thrown by CheckCount name the file.
    ar.SetFileName(path);
    // The file's schema is handled here and not in Serialize, so code that stores a whole
    // directory file has to write it first.
    mfcx::SerializeSchemaVersion(ar, 1, 1);
    Serialize(ar);
    // Has to follow Serialize, since the fixes work on the loaded entries.
    CCompScaleFixes(file::CFileName(path).FolderName().AsString() + u"compscalefixes.txt"_s).Apply(*this);
    ar.Close();
}

void CCellDirectory::Serialize(arch::CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << static_cast<std::uint32_t>(m_entries.size());
        for (const auto& [key, entry] : m_entries)
        {
            // Serialize is one non-const method for both directions and map keys are const, hence
            // the copy.
            SCellKey copy = key;
            copy.Serialize(ar);
            const env::CContextScope scope(u"Serializing a directory entry", u"", "CellDirectory", 33);
            entry->Serialize(ar);
        }
        ar << static_cast<std::uint32_t>(m_extraKeys.size());
        for (SCellKey key : m_extraKeys)
            key.Serialize(ar);
        return;
    }
    Entries entries;
    std::uint32_t count = 0;
    ar >> count;
    // An entry with its key takes at least 5 + 60 = 65 bytes, so a count of 1000 is refused when
    // fewer than 65000 are left.
    CheckCount(ar, count, kMinKeyBytes + kMinEntryBytes);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        SCellKey key;
        key.Serialize(ar);
        auto entry = std::make_shared<CCellDirectoryEntry>();
        {
            const env::CContextScope scope(u"De-serializing a directory entry", u"", "CellDirectory", 25);
            entry->Serialize(ar);
        }
        // Names go into paths: one that could leave the store folder is never loaded.
        if (!IsSafeCellName(key.name) || !IsSafeCellName(entry->GetKey().name))
        {
            if (m_log)
                m_log->Log(1, u"Cell directory entry \"%1\" ignored: its name is not a valid cell name"_s.arg(key.name));
            // The entry was read in full before the name test, so the archive already stands at
            // the next one.
            continue;
        }
        // On a repeated key the first entry stays.
        entries.emplace(key, std::move(entry));
    }
    std::set<SCellKey> extra;
    ar >> count;
    CheckCount(ar, count, kMinKeyBytes);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        SCellKey key;
        key.Serialize(ar);
        extra.insert(std::move(key));
    }
    m_entries = std::move(entries);
    m_extraKeys = std::move(extra);
}
} // namespace s57
