#pragma once
// The directory of a cell store: one entry per cell with its key, extent, coverage polygons and scale,
// read from the store's directory archive. The program only reads stores; storing is kept so that a
// read entry stores back to the same form.

#include "geo/CylPolygon.h"
#include "geo/CylRect.h"
#include "pvc/DateTime.h"
#include "s57/ProductUsage.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace arch
{
class CArchive;
}

namespace pmx
{
class CLogger;
}

namespace s57
{
// A cell's name and usage. Ordered by the usage's registry key, then by the name's code units, so
// usages sharing a registry key are one usage in the maps.
struct SCellKey
{
    QString name;
    SUsage usage;

    // The name as an archive text, then the usage; a loaded name is made upper case.
    void Serialize(arch::CArchive& ar);
    friend bool operator<(const SCellKey& a, const SCellKey& b);
    friend bool operator==(const SCellKey& a, const SCellKey& b)
    {
        return a.name == b.name && a.usage.usage == b.usage.usage && a.usage.product == b.usage.product;
    }
};

// Names used in store paths: letters, digits, '_' and '-' only, so that no name leaves its folder.
bool IsSafeCellName(const QString& name);

class CCellDirectoryEntry
{
public:
    // Schema 7 when storing; 1 to 7 when loading, older schemas filling what they lack.
    void Serialize(arch::CArchive& ar);

    SCellKey GetKey() const { return m_key; }
    void SetCompilationScale(std::int32_t scale) noexcept { m_compilationScale = scale; }
    // For stores made by tests and tools.
    void SetKey(const SCellKey& key) { m_key = key; }
    void SetExtents(const geo::SCylRect& extent, const geo::SCylRect& indexExtent) noexcept
    {
        m_extent = extent;
        m_indexExtent = indexExtent;
    }
    void SetSuppressed(bool suppressed) noexcept { m_suppressed = suppressed; }

    std::int32_t GetNumber1() const noexcept { return m_number1; }
    std::int32_t GetNumber2() const noexcept { return m_number2; }
    const pvc::CDateTime& GetDate1() const noexcept { return m_date1; }
    const pvc::CDateTime& GetDate2() const noexcept { return m_date2; }
    const pvc::CDateTime& GetDate3() const noexcept { return m_date3; }
    const pvc::CDateTime& GetDate4() const noexcept { return m_date4; }
    const std::vector<geo::CCylPolygon>& GetCoverage() const noexcept { return m_coverage; }
    const geo::SCylRect& GetExtent() const noexcept { return m_extent; }
    const geo::SCylRect& GetIndexExtent() const noexcept { return m_indexExtent; }
    std::int16_t GetShortValue() const noexcept { return m_shortValue; }
    std::int32_t GetCompilationScale() const noexcept { return m_compilationScale; }
    bool IsSuppressed() const noexcept { return m_suppressed; }
    bool GetFlag2() const noexcept { return m_flag2; }
    bool GetFlag3() const noexcept { return m_flag3; }
    bool GetFlag4() const noexcept { return m_flag4; }
    std::uint8_t GetByte1() const noexcept { return m_byte1; }
    std::uint8_t GetByte2() const noexcept { return m_byte2; }
    const QString& GetText() const noexcept { return m_text; }

private:
    std::int32_t m_number1 = 0;
    std::int32_t m_number2 = 0;
    pvc::CDateTime m_date1{0.0};
    std::vector<geo::CCylPolygon> m_coverage;
    geo::SCylRect m_extent;
    geo::SCylRect m_indexExtent;
    pvc::CDateTime m_date2{0.0};
    pvc::CDateTime m_date3{0.0};
    std::int16_t m_shortValue = 0;
    SCellKey m_key;
    std::int32_t m_compilationScale = 0;
    bool m_suppressed = false;
    bool m_flag2 = false;
    bool m_flag3 = false;
    bool m_flag4 = false;
    std::uint8_t m_byte1 = 0;
    std::uint8_t m_byte2 = 0;
    pvc::CDateTime m_date4{0.0};
    QString m_text;
};

class CCellDirectory
{
public:
    using Entries = std::map<SCellKey, std::shared_ptr<CCellDirectoryEntry>>;

    CCellDirectory() = default;
    // Reads the directory file and applies the scale fixes beside it. File and archive exceptions
    // reach the caller. An entry whose name is not safe for a path is logged (when there is a log) and
    // left out.
    explicit CCellDirectory(const QString& path, pmx::CLogger* log = nullptr);

    // The entries and the extra keys; counts beyond the bytes left are refused before allocating.
    void Serialize(arch::CArchive& ar);

    Entries::const_iterator Find(const SCellKey& key) const { return m_entries.find(key); }
    Entries::const_iterator begin() const { return m_entries.begin(); }
    Entries::const_iterator end() const { return m_entries.end(); }
    std::size_t size() const noexcept { return m_entries.size(); }
    const std::set<SCellKey>& GetExtraKeys() const noexcept { return m_extraKeys; }
    const QString& GetPath() const noexcept { return m_path; }
    // For the scale fixes.
    Entries& GetEntries() noexcept { return m_entries; }

private:
    Entries m_entries;
    std::set<SCellKey> m_extraKeys;
    QString m_path;
    pmx::CLogger* m_log = nullptr;
};
} // namespace s57
