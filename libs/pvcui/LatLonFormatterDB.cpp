/*
 * Answers a position entry control's questions about formats and datums from one list of
 * formatters and three term texts. The constructor fills the list once, each formatter in the slot
 * of its key, and later calls only read it; the current index can change at any time, so it is
 * read and written under the mutex. Formatter lookups end in Get, which falls back until it has
 * one. With WGS 84 as the only datum, the conversions copy the point unchanged and report by
 * comparing codes whether the datum was accepted.
 */
#include "pvcui/LatLonFormatterDB.h"

#include "pmx/Terms.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace pvcui
{
namespace
{
QString Wgs84Code()
{
    return pmx::GetTermText(0);
}

pvc::CCharacterSubstitutionTable MakeEntryTable()
{
    pvc::CCharacterSubstitutionTable table = pvc::CCharacterSubstitutionTable::CreateForEntry();
    table.SetLatitudeNorthByDefault(true);
    table.SetLongitudeEastByDefault(true);
    return table;
}

// Lives from first use to the end of the program; handed out without ownership.
CLatLonFormatterDB::FormatterPtr BuiltInDefault()
{
    // The deleter does nothing because the object is static: the default one would call delete on
    // it when the last pointer goes.
    static CLatLonFmtGeodeticDMMSS_SS format(u'.', u'\'', u'"', false);
    return CLatLonFormatterDB::FormatterPtr(&format, [](CLatLonFormatter*) {});
}
} // namespace

CLatLonFormatterDB::CLatLonFormatterDB(const std::vector<std::pair<int, FormatterPtr>>& formatters)
    : m_table(MakeEntryTable())
{
    const std::lock_guard lock(m_mutex);
    for (const auto& [key, formatter] : formatters)
    {
        if (key < 0)
            continue;
        // Slots are indexed by key, so gaps hold empty pointers: keys 3 and 1 give four slots,
        // with 0 and 2 empty. Get passes over these.
        if (m_entries.size() < size_t(key) + 1)
            m_entries.resize(size_t(key) + 1);
        m_entries[size_t(key)] = formatter;
    }
}

CLatLonFormatterDB::FormatterPtr CLatLonFormatterDB::Get(int index) const
{
    const std::lock_guard lock(m_mutex);
    if (index >= 0 && size_t(index) < m_entries.size() && m_entries[size_t(index)])
        return m_entries[size_t(index)];
    const auto first =
        std::find_if(m_entries.begin(), m_entries.end(), [](const auto& f) { return bool(f); });
    return first != m_entries.end() ? *first : BuiltInDefault();
}

CLatLonFormatterDB::FormatterPtr CLatLonFormatterDB::GetCurrent() const
{
    // Both calls take the mutex themselves and std::mutex is not recursive, so it must not be held
    // here. An index set between the two calls has no effect on this result.
    return Get(GetCurrentIndex());
}

int CLatLonFormatterDB::GetCurrentIndex() const
{
    const std::lock_guard lock(m_mutex);
    return m_currentIndex;
}

void CLatLonFormatterDB::SetCurrentIndex(int index)
{
    const std::lock_guard lock(m_mutex);
    m_currentIndex = index;
}

pvc::CCharacterSubstitutionTable CLatLonFormatterDB::GetSubstitutionTable() const
{
    return m_table;
}

CLatLonFormatterDB::FormatterPtr CLatLonFormatterDB::GetFormatterForDatum(const QString& datumCode) const
{
    return datumCode == Wgs84Code() ? GetCurrent() : FormatterPtr();
}

bool CLatLonFormatterDB::ConvertToDatum(pvc::CGeoPoint& out, const pvc::CGeoPoint& in,
                                        const QString& datumCode) const
{
    out = in;
    return datumCode == Wgs84Code();
}

void CLatLonFormatterDB::ChooseDatum(pvc::CGeoPoint& out, QString& datumCode, FormatterPtr& formatter,
                                     const pvc::CGeoPoint& in) const
{
    out = in;
    datumCode = Wgs84Code();
    formatter = GetCurrent();
}

bool CLatLonFormatterDB::ConvertFromDatum(pvc::CGeoPoint& out, const pvc::CGeoPoint& in,
                                          const QString& datumCode) const
{
    out = in;
    return datumCode == Wgs84Code();
}

void CLatLonFormatterDB::ListFormats(std::vector<FormatterPtr>& formatters, std::vector<QString>& datumCodes,
                                     std::vector<QString>& labels) const
{
    std::vector<QString> names;
    const QString shortName = pmx::GetTermText(1);
    // Runs in key order, so of two formatters with the same name the one with the lower key is
    // listed. Names are compared only within this call; entries the caller left in the output
    // vectors stay.
    for (const FormatterPtr& formatter : m_entries)
    {
        if (!formatter)
            continue;
        QString name;
        formatter->GetName(name);
        if (std::find(names.begin(), names.end(), name) != names.end())
            continue;
        names.push_back(name);
        formatters.push_back(formatter);
        datumCodes.push_back(Wgs84Code());
        labels.push_back(name + u" ("_s + shortName + u')');
    }
}

void CLatLonFormatterDB::ListDatums(std::vector<QString>& codes, std::vector<QString>& shortNames,
                                    std::vector<QString>& longNames) const
{
    // Unlike ListFormats, assign drops what the vectors held before.
    codes.assign(1, pmx::GetTermText(0));
    shortNames.assign(1, pmx::GetTermText(1));
    longNames.assign(1, pmx::GetTermText(2));
}

QString& CLatLonFormatterDB::GetDatumName(QString& out, const CLatLonFormatter& formatter,
                                          bool longForm) const
{
    if (formatter.HasOwnDatumName())
        return formatter.GetName(out);
    out = pmx::GetTermText(longForm ? 2 : 1);
    return out;
}
} // namespace pvcui
