/*
 * Reads, checks and prints the DSPM field, which holds the datums, units, scale and factors of a
 * base cell. The readers hand on the status of the base class's typed access and judge no values.
 * CheckValidity does its own reading by label: a subfield that can't be read always throws, while
 * an unexpected value goes to the action chosen in the settings. DumpText never fails on a
 * subfield and prints 0 for a number it can't read.
 */
#include "s57/DataSetGeographicReferenceRecord.h"

#include "env/ContextScope.h"
#include "pmx/NumberText.h"
#include "s57/Catalogue.h"
#include "s57/CheckSettings.h"
#include "s57/RecordChecks.h"

#include <QTextStream>

using namespace Qt::StringLiterals;
using iso8211::AccessStatus;
using s57::check::Ok;

namespace s57
{
namespace
{
constexpr char kDspmSource[] = "DataSetGeographicReferenceRecord";
// Attribute codes under which the catalogue keeps the texts for the subfield values; DumpText
// looks the texts up with them.
constexpr AttributeCode kVerticalDatum = 185; // VERDAT
constexpr AttributeCode kPositionUnits = 189; // PUNITS
constexpr AttributeCode kDepthUnits = 89;     // DUNITS
constexpr AttributeCode kHeightUnits = 96;    // HUNITS

// The line is passed in because __LINE__ has to be taken at the call; taken here, it would be the
// same for every failure.
[[noreturn]] void FailDspm(const QString& description, const QString& details, int line)
{
    check::Fail(kDspmSource, description, details, line);
}

// For failed reads: the text of the status becomes the details, so the user sees why the read
// failed.
[[noreturn]] void FailDspmStatus(const QString& description, AccessStatus status, int line)
{
    check::FailStatus(kDspmSource, description, status, line);
}

// Groups digits by the user's locale, 50000 as 50,000 in US English. A double holds every 32-bit
// whole number exactly, so nothing is lost on the way.
QString WholeDspm(double value)
{
    return pmx::FormatNumberWhole(value, LOCALE_USER_DEFAULT);
}
} // namespace

AccessStatus CDataSetGeographicReferenceRecord::GetVerticalDatum(std::uint8_t& value) const
{
    return GetU8(value, "DSPM", 0, "VDAT", 0);
}

AccessStatus CDataSetGeographicReferenceRecord::GetSoundingDatum(std::uint8_t& value) const
{
    return GetU8(value, "DSPM", 0, "SDAT", 0);
}

AccessStatus CDataSetGeographicReferenceRecord::GetDepthUnits(std::uint8_t& value) const
{
    return GetU8(value, "DSPM", 0, "DUNI", 0);
}

AccessStatus CDataSetGeographicReferenceRecord::GetHeightUnits(std::uint8_t& value) const
{
    return GetU8(value, "DSPM", 0, "HUNI", 0);
}

AccessStatus CDataSetGeographicReferenceRecord::GetPositionalAccuracyUnits(std::uint8_t& value) const
{
    return GetU8(value, "DSPM", 0, "PUNI", 0);
}

// CheckValidity reads neither CSCL nor COMF, so a caller has to look at the status itself, even
// for a record that passed.
AccessStatus CDataSetGeographicReferenceRecord::GetCompilationScale(std::uint32_t& value) const
{
    return GetU32(value, "DSPM", 0, "CSCL", 0);
}

AccessStatus CDataSetGeographicReferenceRecord::GetCoordinateMultiplicationFactor(std::uint32_t& value) const
{
    return GetU32(value, "DSPM", 0, "COMF", 0);
}

// The checks run in a fixed order and the first one that throws ends them, so the order decides
// which message a record with several faults gives. A check set to Log reports and lets the next
// one run.
void CDataSetGeographicReferenceRecord::CheckValidity(int product, int expectedExchangePurpose, pmx::CLogger& log,
                                                      const SCheckSettings& settings) const
{
    const env::CContextScope scope(u"Checking validity of a Data Set Geographic Reference record",
                                   u"CDataSetGeographicReferenceRecord::CheckValidity()", kDspmSource, __LINE__);
    CDataRecord::CheckValidity(product, expectedExchangePurpose, log, settings);

    // Comes before the subfields: otherwise another kind of record would be reported as having an
    // unreadable subfield, not as the wrong record.
    check::RequireLevelOneTag(*this, kDspmSource, "DSPM");
    // No setting turns this off, and only purpose 1 gets past; 3, which the DSID check takes as
    // either, is refused too.
    if (expectedExchangePurpose != 1)
        FailDspm(u"Unexpected DSPM record"_s, u"DSPM only appears in base cells"_s, __LINE__);

    // Each byte subfield: unreadable throws; a value other than the one expected goes to its check.
    const auto byte = [&](const char* label, const char16_t* unreadable, ECheckAction action,
                          const char16_t* unexpected, unsigned expected)
    {
        std::uint8_t value = 0;
        // Happens before the action is looked at, so ignoring a check does not excuse an
        // unreadable subfield.
        if (const AccessStatus status = GetU8(value, "DSPM", 0, label, 0); !Ok(status))
            FailDspmStatus(QString::fromUtf16(unreadable), status, __LINE__);
        if (IsCheckEnabled(action) && value != expected)
            ReportCheck(action, QString::fromUtf16(unexpected), WholeDspm(value), log);
    };
    // 20 is the record name of a DSPM record; a DSID record has 10.
    byte("RCNM", u"Unable to read the Record Name", settings.recordName, u"Unexpected Record Name: ", 20);
    byte("HDAT", u"Unable to read the Horizontal Geodetic Datum", settings.horizontalDatum,
         u"Unexpected Horizontal Geodetic Datum: ", 2);
    byte("DUNI", u"Unable to read the Units of Depth Measurement", settings.depthUnits,
         u"Unexpected Units of Depth Measurement: ", 1);
    byte("HUNI", u"Unable to read the Units of Height Measurement", settings.heightUnits,
         u"Unexpected Units of Height Measurement: ", 1);
    byte("PUNI", u"Unable to read the Units of Positional Accuracy", settings.positionalAccuracyUnits,
         u"Unexpected Units of Positional Accuracy: ", 1);
    byte("COUN", u"Unable to read the Coordinate Units", settings.coordinateUnits, u"Unexpected Coordinate Units: ",
         1);

    std::uint32_t somf = 0;
    if (const AccessStatus status = GetU32(somf, "DSPM", 0, "SOMF", 0); !Ok(status))
        FailDspmStatus(u"Unable to read the 3D (Sounding) Multiplication Factor"_s, status, __LINE__);
    // The factor scales stored soundings: with 10, a depth of 12.3 is stored as 123. Product 80
    // may have another factor, but its SOMF must still be readable.
    if (IsCheckEnabled(settings.soundingFactor) && product != 80 && somf != 10)
        ReportCheck(settings.soundingFactor, u"Unexpected 3D (Sounding) Multiplication Factor: "_s, WholeDspm(somf), log);
}

void CDataSetGeographicReferenceRecord::DumpText(QTextStream& out, unsigned) const
{
    // A value that can't be read is written as 0, with its catalogue text, as the vertical datum is.
    const auto byte = [this](AccessStatus (CDataSetGeographicReferenceRecord::*read)(std::uint8_t&) const)
    {
        std::uint8_t value = 0;
        // The widening to unsigned matters: std::uint8_t is a character type, and the stream is to
        // write a number.
        return Ok((this->*read)(value)) ? unsigned{value} : 0u;
    };
    out << "Data Set Geographic Reference record\n";
    // The line break below is written either way, so an unreadable record name leaves the line
    // empty and the layout unchanged.
    if (RecordName name; Ok(GetRecordName(name)))
        out << FormatRecordName(name);
    out << '\n';

    const unsigned vdat = byte(&CDataSetGeographicReferenceRecord::GetVerticalDatum);
    out << " Vertical Datum: " << vdat << " (" << GetEnumValueText(kVerticalDatum, vdat) << ")\n";
    std::uint32_t cscl = 0;
    if (!Ok(GetCompilationScale(cscl)))
        cscl = 0;
    out << " Compilation Scale 1:" << WholeDspm(cscl) << '\n';
    std::uint32_t comf = 0;
    if (!Ok(GetCoordinateMultiplicationFactor(comf)))
        comf = 0;
    out << " Coordinate Multiplication Factor: " << WholeDspm(comf) << '\n';
    const unsigned puni = byte(&CDataSetGeographicReferenceRecord::GetPositionalAccuracyUnits);
    // Unlike the other units this one goes through the locale formatting, which makes no
    // difference for a byte: 255 has no digits to group.
    out << " Position Accuracy Units: " << WholeDspm(puni) << " (" << GetEnumValueText(kPositionUnits, puni)
        << ")\n";
    const unsigned duni = byte(&CDataSetGeographicReferenceRecord::GetDepthUnits);
    out << " Depth Units: " << duni << " (" << GetEnumValueText(kDepthUnits, duni) << ")\n";
    const unsigned huni = byte(&CDataSetGeographicReferenceRecord::GetHeightUnits);
    out << " Height Units: " << huni << " (" << GetEnumValueText(kHeightUnits, huni) << ")\n";
    QString comment;
    // Without a readable COMT the whole line is left out, where the numbers above fall back to 0.
    if (Ok(GetString(comment, "DSPM", 0, "COMT", 0)))
        out << "  Comments: " << comment << '\n';
}
} // namespace s57
