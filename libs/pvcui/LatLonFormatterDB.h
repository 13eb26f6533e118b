#pragma once
// The position formats of one kind of display (ports, tidal streams, the toolbar) under fixed keys, the
// character substitution table with which the position entry control reads typed and pasted text, and
// the entry control's questions about datums. WGS 84 is the only datum: every other datum code is
// refused. Safe to read from more than one thread.

#include "pvc/CharacterSubstitutionTable.h"
#include "pvcui/LatLonFormatter.h"

#include <QString>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace pvcui
{
class CLatLonFormatterDB
{
public:
    using FormatterPtr = std::shared_ptr<CLatLonFormatter>;

    // Each formatter under its key; a later pair with the same key replaces an earlier one, and keys
    // below 0 are ignored. The substitution table is the entry table, coordinates without hemisphere
    // read as north and east.
    explicit CLatLonFormatterDB(const std::vector<std::pair<int, FormatterPtr>>& formatters);
    virtual ~CLatLonFormatterDB() = default;
    CLatLonFormatterDB(const CLatLonFormatterDB&) = delete;
    CLatLonFormatterDB& operator=(const CLatLonFormatterDB&) = delete;

    // The formatter under the index, else the first there is, else the built-in degrees, minutes and
    // seconds format. Never empty.
    FormatterPtr Get(int index) const;
    FormatterPtr GetCurrent() const;
    int GetCurrentIndex() const;
    void SetCurrentIndex(int index);

    pvc::CCharacterSubstitutionTable GetSubstitutionTable() const;

    // The current formatter for the WGS 84 code, else empty.
    virtual FormatterPtr GetFormatterForDatum(const QString& datumCode) const;
    // out = in; true only for the WGS 84 code.
    virtual bool ConvertToDatum(pvc::CGeoPoint& out, const pvc::CGeoPoint& in,
                                const QString& datumCode) const;
    // out = in, the WGS 84 code and the current formatter.
    virtual void ChooseDatum(pvc::CGeoPoint& out, QString& datumCode, FormatterPtr& formatter,
                             const pvc::CGeoPoint& in) const;
    // out = in; true only for the WGS 84 code.
    virtual bool ConvertFromDatum(pvc::CGeoPoint& out, const pvc::CGeoPoint& in,
                                  const QString& datumCode) const;
    // Appends each formatter whose name was not listed yet, with the WGS 84 code and the label
    // "name (WGS84)".
    virtual void ListFormats(std::vector<FormatterPtr>& formatters, std::vector<QString>& datumCodes,
                             std::vector<QString>& labels) const;
    // The one datum: its code, short and long name.
    virtual void ListDatums(std::vector<QString>& codes, std::vector<QString>& shortNames,
                            std::vector<QString>& longNames) const;
    // The formatter's own name when it has one, else the datum's short or long name.
    virtual QString& GetDatumName(QString& out, const CLatLonFormatter& formatter, bool longForm) const;

private:
    mutable std::mutex m_mutex;
    int m_currentIndex = 2;
    std::vector<FormatterPtr> m_entries;
    pvc::CCharacterSubstitutionTable m_table;
};
} // namespace pvcui
