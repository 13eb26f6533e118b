/*
 * Reads the two header fields of an S-57 data set, DSID for identity and DSSI for structure, and
 * turns their subfields into typed values. The getters hand back an AccessStatus instead of
 * failing, so the two larger methods built on them can react differently. CheckValidity stops at
 * the first value it can't read or that contradicts what the caller expects, and passes other
 * oddities to ReportCheck under the settings. DumpText carries on past unreadable values and
 * leaves their places blank or marks them unknown. Both treat DSSI as optional and look for it
 * before reading from it.
 */
#include "s57/DataSetGeneralInformationRecord.h"

#include "env/ContextScope.h"
#include "iso8211/ClibNumbers.h"
#include "pmx/NumberText.h"
#include "pvc/DateTime.h"
#include "pvc/TimeZone.h"
#include "s57/Agency.h"
#include "s57/CheckSettings.h"
#include "s57/RecordChecks.h"
#include "s57/ProductUsage.h"

#include <QTextStream>

#include <cmath>

using namespace Qt::StringLiterals;
using iso8211::AccessStatus;
using s57::check::Ok;

namespace s57
{
namespace
{
// Names this class as the source in failures and in the context scope of CheckValidity.
constexpr char kSource[] = "DataSetGeneralInformationRecord";
// With this PRSP code the number alone does not settle the product: the name in PSDN has to be
// looked up as well.
constexpr int kAmlByShortName = 57;

// CheckValidity relies on this not returning: the statements after a failed test use the value
// without testing it again. The line is passed in so that the failure points at the test, not at
// this helper.
[[noreturn]] void Fail(const QString& description, const QString& details, int line)
{
    check::Fail(kSource, description, details, line);
}

// Same contract as Fail, for a subfield whose read gave a bad status; the status takes the place
// of the details text.
[[noreturn]] void FailStatus(const QString& description, AccessStatus status, int line)
{
    check::FailStatus(kSource, description, status, line);
}

// Formats for the user's locale. The parameter is a double so that one helper serves int, uint8_t
// and uint32_t, all of which a double holds exactly.
QString Whole(double value)
{
    return pmx::FormatNumberWhole(value, LOCALE_USER_DEFAULT);
}

// The profile an application must declare for a product; -1 for products that have none.
int ExpectedProfile(int product, int exchangePurpose)
{
    // Purpose 1 gives n = 1 and any other purpose gives 2, so most products have a pair of
    // neighbouring profiles. Product 54 expects 4 or 5, for example, and product 51 expects 12 or
    // 13.
    const int n = exchangePurpose == 1 ? 1 : 2;
    if (product == 1 || product == 10 || product == 20)
        return n;
    // These products have a single profile, whatever the exchange purpose.
    if (product == 25 || product == 80 || product == 100 || product == 200)
        return 1;
    switch (product)
    {
    case 51:
        return 11 + n;
    case 52:
        return 15 + n;
    case 53:
        return 9 + n;
    case 54:
        return 3 + n;
    case 55:
        return 5 + n;
    case 56:
        return 17 + n;
    default:
        break;
    }
    // Code 57 and the range 101 to 117 share the pair 20 and 21.
    if (product == 57 || (product >= 101 && product <= 117))
        return 19 + n;
    // The profile in the record is an unsigned byte and can't equal -1, so for a product without
    // an entry CheckValidity reports whatever profile it finds, if that check is enabled.
    return -1;
}
} // namespace

// Reads into a local byte first, because the subfield is one byte and the caller's variable is an
// int; on failure the caller's value stays untouched.
AccessStatus CDataSetGeneralInformationRecord::GetExchangePurpose(int& value) const
{
    std::uint8_t byte = 0;
    const AccessStatus status = GetU8(byte, "DSID", 0, "EXPP", 0);
    if (Ok(status))
        value = byte;
    return status;
}

AccessStatus CDataSetGeneralInformationRecord::GetIntendedUsage(std::uint8_t& value) const
{
    return GetU8(value, "DSID", 0, "INTU", 0);
}

AccessStatus CDataSetGeneralInformationRecord::GetDataSetName(QString& value) const
{
    return GetString(value, "DSID", 0, "DSNM", 0);
}

// Reads a whole number from DSID in two attempts: first directly as an unsigned integer, then,
// only if that says eBadNumber, as a double that must turn out to be whole. A subfield holding
// 12.0 can thus still give 12, while 2.5 is refused.
AccessStatus CDataSetGeneralInformationRecord::ReadWhole(std::uint32_t& value, std::string_view label) const
{
    const AccessStatus status = GetU32(value, "DSID", 0, label, 0);
    // Success and any failure other than a malformed number are final; only eBadNumber is worth a
    // second attempt.
    if (status != iso8211::eBadNumber)
        return status;
    const std::byte* address = nullptr;
    std::uint32_t length = 0;
    // GetSubfieldData fills in the storage type along with the address and length, and ReadDouble
    // needs all three to interpret the bytes.
    iso8211::SubfieldType type = iso8211::eUnsupported;
    if (const AccessStatus located = GetSubfieldData(address, length, type, "DSID", 0, label, 0); !Ok(located))
        return located;
    double number = 0;
    if (const AccessStatus read = ReadDouble(number, address, length, type); !Ok(read))
        return read;
    // A fraction or a number out of range was not read: saying 9 would pass on a value nobody has.
    if (!(number > 0) || number != std::floor(number) || number > 4294967295.0)
        return iso8211::eBadNumber;
    // The tests above make this cast well defined: the number is whole and lies between 1 and
    // 4294967295. NaN fails the test for being greater than zero, and infinity fails the upper
    // limit.
    value = static_cast<std::uint32_t>(number);
    return iso8211::eDataValid;
}

AccessStatus CDataSetGeneralInformationRecord::GetEdition(std::uint32_t& value) const
{
    return ReadWhole(value, "EDTN");
}

AccessStatus CDataSetGeneralInformationRecord::GetUpdateNumber(std::uint32_t& value) const
{
    return ReadWhole(value, "UPDN");
}

// Parses a date written as year, month and day without separators. The text 20240315 splits into
// 2024, 3 and 15; characters after the eighth are ignored, and a shorter text gives eBadNumber.
AccessStatus CDataSetGeneralInformationRecord::ReadDate(pvc::CDateTime& value, std::string_view label) const
{
    QString text;
    if (const AccessStatus status = GetString(text, "DSID", 0, label, 0); !Ok(status))
        return status;
    if (text.size() < 8)
        return iso8211::eBadNumber;
    const auto part = [&text](qsizetype from, qsizetype count)
    {
        const std::string narrow = text.mid(from, count).toLatin1().toStdString();
        std::size_t consumed = 0;
        return iso8211::Strtol32(narrow, 10, consumed);
    };
    const int year = part(0, 4);
    const int month = part(4, 2);
    const int day = part(6, 2);
    // A date of all zeros counts as no date, so it is turned away before a CDateTime is built from
    // it.
    if (year == 0 && month == 0 && day == 0)
        return iso8211::eBadNumber;
    const pvc::CDateTime date = pvc::CDateTime::FromLocalDate(year, month, day, 0.5, pvc::CTimeZone::GetDefault(), 2);
    if (date.IsUninitialised())
        return iso8211::eBadNumber;
    // The caller's value is written only here, so a failed read leaves the earlier date in place.
    value = date;
    return iso8211::eDataValid;
}

AccessStatus CDataSetGeneralInformationRecord::GetUpdateApplicationDate(pvc::CDateTime& value) const
{
    return ReadDate(value, "UADT");
}

AccessStatus CDataSetGeneralInformationRecord::GetIssueDate(pvc::CDateTime& value) const
{
    return ReadDate(value, "ISDT");
}

// Gives the raw PRSP code. GetProductSpecification is the one to use for telling AML products
// apart, since they can share code 57.
AccessStatus CDataSetGeneralInformationRecord::GetProductSpecificationCode(int& value) const
{
    std::uint8_t byte = 0;
    const AccessStatus status = GetU8(byte, "DSID", 0, "PRSP", 0);
    if (Ok(status))
        value = byte;
    return status;
}

// Resolves the product code used by CheckValidity and DumpText. A PRSP other than 57 is returned
// as it is; for 57 the result is whatever GetAmlProductCode makes of the PSDN text, and an
// unreadable PSDN fails the whole call.
AccessStatus CDataSetGeneralInformationRecord::GetProductSpecification(int& value) const
{
    int code = 0;
    if (const AccessStatus status = GetProductSpecificationCode(code); !Ok(status))
        return status;
    if (code != kAmlByShortName)
    {
        value = code;
        return iso8211::eDataValid;
    }
    QString name;
    const AccessStatus status = GetString(name, "DSID", 0, "PSDN", 0);
    if (Ok(status))
        value = GetAmlProductCode(name);
    return status;
}

// Prefers the long name known for the code and falls back to the PSDN text in the record, either
// because the code is 57 or because no long name is known for it.
AccessStatus CDataSetGeneralInformationRecord::GetProductSpecificationText(QString& value) const
{
    int code = 0;
    if (const AccessStatus status = GetProductSpecificationCode(code); !Ok(status))
        return status;
    if (code != kAmlByShortName)
    {
        if (const QString name = GetProductLongName(code); !name.isEmpty())
        {
            value = name;
            return iso8211::eDataValid;
        }
    }
    return GetString(value, "DSID", 0, "PSDN", 0);
}

// Goes through the raw bytes and their storage type, as the second attempt in ReadWhole does, but
// keeps the fraction, which an edition such as 3.1 needs.
AccessStatus CDataSetGeneralInformationRecord::GetProductSpecificationEdition(double& value) const
{
    const std::byte* address = nullptr;
    std::uint32_t length = 0;
    iso8211::SubfieldType type = iso8211::eUnsupported;
    if (const AccessStatus status = GetSubfieldData(address, length, type, "DSID", 0, "PRED", 0); !Ok(status))
        return status;
    return ReadDouble(value, address, length, type);
}

AccessStatus CDataSetGeneralInformationRecord::GetAgency(std::uint16_t& value) const
{
    return GetU16(value, "DSID", 0, "AGEN", 0);
}

AccessStatus CDataSetGeneralInformationRecord::GetComment(QString& value) const
{
    return GetString(value, "DSID", 0, "COMT", 0);
}

AccessStatus CDataSetGeneralInformationRecord::GetAttfLexicalLevel(std::uint8_t& value) const
{
    return GetU8(value, "DSSI", 0, "AALL", 0);
}

AccessStatus CDataSetGeneralInformationRecord::GetNatfLexicalLevel(std::uint8_t& value) const
{
    return GetU8(value, "DSSI", 0, "NALL", 0);
}

// Reads one of the DSSI record counts by its position in the label table. An index outside 0 to 7
// gives eSubfieldTagUnresolved before the table is touched.
AccessStatus CDataSetGeneralInformationRecord::GetRecordCount(std::uint32_t& value, int index) const
{
    // The order is a contract: CheckValidity asks for positions 1 and 7 by number, and DumpText
    // pairs the same positions with its own captions. Reordering here means changing both.
    static constexpr const char* kLabels[] = {"NOMR", "NOCR", "NOGR", "NOLR", "NOIN", "NOCN", "NOED", "NOFA"};
    if (index < 0 || index >= 8)
        return iso8211::eSubfieldTagUnresolved;
    SSubfield subfield;
    if (const AccessStatus status = LocateSubfield(subfield, "DSSI", 0, kLabels[index], 0); !Ok(status))
        return status;
    // Only a four-byte little-endian binary count is accepted; this also guarantees that the four
    // bytes read below are there.
    if (subfield.type != iso8211::eBinaryLsb || subfield.length != 4)
        return iso8211::eStorageMismatch;
    // The lowest byte comes first: the bytes 2C 01 00 00 give 300.
    value = static_cast<std::uint32_t>(check::LittleEndian(subfield.address, 4));
    return iso8211::eDataValid;
}

// Values are read even when their check is switched off, so an unreadable subfield fails the
// record whatever the settings say; the settings only govern the judgement of a value that was
// read. The order matters too, since the product and exchange purpose read early on decide the
// later tests.
void CDataSetGeneralInformationRecord::CheckValidity(int expectedProduct, int expectedExchangePurpose,
                                                     pmx::CLogger& log, const SCheckSettings& settings) const
{
    const env::CContextScope scope(u"Checking validity of a Data Set General Information record",
                                   u"CDataSetGeneralInformationRecord::CheckValidity()", kSource, __LINE__);
    CDataRecord::CheckValidity(expectedProduct, expectedExchangePurpose, log, settings);

    check::RequireLevelOneTag(*this, kSource, "DSID");

    int product = 0;
    if (const AccessStatus status = GetProductSpecification(product); !Ok(status))
        FailStatus(u"Unable to read the Product Specification. "_s, status, __LINE__);
    // An expected product of 0 accepts any product.
    if (expectedProduct != 0 && product != expectedProduct)
        Fail(u"Unexpected Product Specification"_s, Whole(product), __LINE__);

    int exchangePurpose = 0;
    if (const AccessStatus status = GetExchangePurpose(exchangePurpose); !Ok(status))
        FailStatus(u"Unable to read the Exchange Purpose"_s, status, __LINE__);
    // An expected purpose of 3 accepts any purpose. The longer text covers the likely mix-up of
    // opening an update, purpose 2, where a new data set, purpose 1, was wanted.
    if (expectedExchangePurpose != 3 && exchangePurpose != expectedExchangePurpose)
        Fail(u"Unexpected Exchange Purpose"_s,
             exchangePurpose == 2 && expectedExchangePurpose == 1
                 ? Whole(exchangePurpose) + u" (an update file: updates are not applied; open the base cell, "
                                            u"the file whose name ends in .000)"_s
                 : Whole(exchangePurpose),
             __LINE__);

    std::uint8_t intendedUsage = 0;
    if (const AccessStatus status = GetIntendedUsage(intendedUsage); !Ok(status))
        FailStatus(u"Unable to read the Intended Useage"_s, status, __LINE__);
    if (IsCheckEnabled(settings.intendedUsage))
    {
        // Whether a usage is known depends on the product as well, so the two are judged as a
        // pair.
        const SUsage usage(intendedUsage, static_cast<std::uint8_t>(product));
        if (!usage.IsKnown())
            ReportCheck(settings.intendedUsage, u"Unexpected Product Intended Useage: "_s, usage.GetName(), log);
    }

    std::uint8_t profile = 0;
    if (const AccessStatus status = GetU8(profile, "DSID", 0, "PROF", 0); !Ok(status))
        FailStatus(u"Unable to read the Application Profile. "_s, status, __LINE__);
    if (IsCheckEnabled(settings.applicationProfile) && profile != ExpectedProfile(product, exchangePurpose))
        ReportCheck(settings.applicationProfile, u"Unexpected Application Profile: "_s, Whole(profile), log);

    // An update file carries no DSSI.
    int structures = 0;
    // A count that can't be obtained is treated like a count of zero: everything below reads DSSI,
    // so the check ends here without failing.
    if (!Ok(GetFieldCount(structures, "DSSI")) || structures == 0)
        return;

    std::uint8_t aall = 0;
    if (const AccessStatus status = GetAttfLexicalLevel(aall); !Ok(status))
        FailStatus(u"Unable to read the Lexical level for ATTF. "_s, status, __LINE__);
    if (IsCheckEnabled(settings.attfLexicalLevel) && aall > 1)
        ReportCheck(settings.attfLexicalLevel, u"Unexpected Lexical level for ATTF: "_s, Whole(aall), log);

    std::uint8_t nall = 0;
    if (const AccessStatus status = GetNatfLexicalLevel(nall); !Ok(status))
        FailStatus(u"Unable to read the Lexical level for NATF"_s, status, __LINE__);
    // Product 80 is exempt from the limit of 2.
    if (IsCheckEnabled(settings.natfLexicalLevel) && product != 80 && nall > 2)
        ReportCheck(settings.natfLexicalLevel, u"Unexpected Lexical level for NATF: "_s, Whole(nall), log);

    std::uint8_t structure = 0;
    if (const AccessStatus status = GetU8(structure, "DSSI", 0, "DSTR", 0); !Ok(status))
        FailStatus(u"Unable to read the Data Structure Type. "_s, status, __LINE__);
    if (IsCheckEnabled(settings.dataStructure) && structure != 2)
        ReportCheck(settings.dataStructure, u"Unexpected Data Structure Type: "_s, Whole(structure), log);

    std::uint32_t cartographic = 0;
    // Index 1 is NOCR in the label table of GetRecordCount. A non-zero count is accepted for AML
    // products only.
    if (const AccessStatus status = GetRecordCount(cartographic, 1); !Ok(status))
        FailStatus(u"Unable to read the Cartographical Record Count"_s, status, __LINE__);
    if (IsCheckEnabled(settings.cartographicRecordCount) && cartographic != 0 && !IsAmlProduct(product))
        ReportCheck(settings.cartographicRecordCount, u"Unexpected number of Cartographical Records: "_s,
                    Whole(cartographic), log);

    std::uint32_t faces = 0;
    // Index 7 is NOFA; here a non-zero count is reported for every product.
    if (const AccessStatus status = GetRecordCount(faces, 7); !Ok(status))
        FailStatus(u"Unable to read the Face Record Count. "_s, status, __LINE__);
    if (IsCheckEnabled(settings.faceRecordCount) && faces != 0)
        ReportCheck(settings.faceRecordCount, u"Unexpected number of Face Records: "_s, Whole(faces), log);
}

// Writes a readable summary of the record. No read failure ends it early, so the output keeps its
// shape even for a damaged record.
void CDataSetGeneralInformationRecord::DumpText(QTextStream& out, unsigned flags) const
{
    // This bit selects the layout in which most lines end with a comma and some captions are
    // dropped.
    const bool comma = (flags & 0x40) != 0;
    // Whatever can't be read is written as nothing.
    const auto text = [](AccessStatus status, const QString& value) { return Ok(status) ? value : QString(); };
    // Generic so that it takes the uint8_t levels as well as the uint32_t counts; QString::number
    // promotes a uint8_t to int, so level 1 comes out as the digit and not as a character.
    const auto number = [](AccessStatus status, auto value)
    { return Ok(status) ? QString::number(value) : QString(); };
    const auto date = [this](std::string_view label)
    {
        pvc::CDateTime value;
        if (!Ok(ReadDate(value, label)))
            return QString();
        return pvc::CDateTime::CFmtDate(pvc::CTimeZone::GetDefault())(value);
    };

    QString productText;
    const AccessStatus productTextStatus = GetProductSpecificationText(productText);
    double edition = 0;
    const AccessStatus editionStatus = GetProductSpecificationEdition(edition);
    const QString pred = Ok(editionStatus) ? pmx::FormatNumber(edition, -1, LOCALE_USER_DEFAULT) : QString();
    out << "Data Set General Information record\n";
    out << (comma ? "" : "Product: ") << text(productTextStatus, productText) << ", Edition " << pred
        << (comma ? ",\n" : "\n");

    RecordName name;
    const QString recordName = Ok(GetRecordName(name)) ? FormatRecordName(name) : QString();
    int exchangePurpose = 0;
    const AccessStatus purposeStatus = GetExchangePurpose(exchangePurpose);
    // An unreadable purpose and a value other than 1 or 2 both end up as Unknown.
    const QString purpose = !Ok(purposeStatus)   ? u"Unknown"_s
                            : exchangePurpose == 1 ? u"New"_s
                            : exchangePurpose == 2 ? u"Revision"_s
                                                   : u"Unknown"_s;
    int product = 0;
    const bool productRead = Ok(GetProductSpecification(product));
    std::uint8_t intendedUsage = 0;
    const bool usageRead = Ok(GetIntendedUsage(intendedUsage));
    // The usage has a name only in combination with a product, so it stays blank unless both were
    // read.
    const QString usage =
        productRead && usageRead ? SUsage(intendedUsage, static_cast<std::uint8_t>(product)).GetName() : QString();

    QString dataSetName;
    const AccessStatus nameStatus = GetDataSetName(dataSetName);
    std::uint32_t edtn = 0;
    const AccessStatus edtnStatus = GetEdition(edtn);
    std::uint32_t updn = 0;
    const AccessStatus updnStatus = GetUpdateNumber(updn);
    // Built once because both layouts end with the same text. The first Update is the update
    // number from UPDN, the second the application date from UADT.
    const QString editions = u", Edition: "_s + number(edtnStatus, edtn) + u", Update: "_s +
                             number(updnStatus, updn) + u", Issue: "_s + date("ISDT") + u", Update: "_s + date("UADT");
    if (comma)
    {
        out << recordName << ", " << purpose << ", " << usage << ", " << text(nameStatus, dataSetName) << editions
            << ",\n";
    }
    else
    {
        out << recordName << ", Exchange Purpose: " << purpose << ", Product Intended Usage: " << usage << "\n";
        out << "Dataset Name: " << text(nameStatus, dataSetName) << editions << "\n";
    }

    std::uint16_t agencyCode = 0;
    QString country;
    QString countryCode;
    QString description;
    // If the agency can't be read, the three texts stay empty and the captions are still written.
    if (Ok(GetAgency(agencyCode)))
    {
        const SAgency agency(agencyCode);
        agency.GetCountryName(country);
        agency.GetCountryCode(countryCode);
        agency.GetProducerName(description);
    }
    out << (comma ? "Agency Country: " : "Agency  Country: ") << country << ", CountryCode: " << countryCode
        << ", Description: " << description << (comma ? ",\n" : "\n");
    QString comment;
    const AccessStatus commentStatus = GetComment(comment);
    out << "Comments: " << text(commentStatus, comment) << "\n";

    int structures = 0;
    if (Ok(GetFieldCount(structures, "DSSI")) && structures > 0)
    {
        std::uint8_t aall = 0;
        const AccessStatus aallStatus = GetAttfLexicalLevel(aall);
        std::uint8_t nall = 0;
        const AccessStatus nallStatus = GetNatfLexicalLevel(nall);
        out << "Lexical level ATTF: " << number(aallStatus, aall) << ", NATF: " << number(nallStatus, nall) << "\n";
        // Captions in the same order as the labels in GetRecordCount, so entry i here names the
        // count fetched with index i.
        static constexpr const char* kCounts[] = {"Meta",          "Cartographic",   "Geo",  "Collection",
                                                  "Isolated node", "Connected node", "Edge", "Face"};
        out << "Record counts  ";
        for (int i = 0; i < 8; ++i)
        {
            std::uint32_t count = 0;
            const AccessStatus status = GetRecordCount(count, i);
            out << (i > 0 ? ", " : "") << kCounts[i] << ": " << number(status, count);
        }
        out << (comma ? ", \n" : "\n");
    }
    else if (Ok(edtnStatus) && edtn != 0)
    {
        out << "No DSSI - this should be an update to signal that a new edition is about to be published\n";
    }
    else
    {
        out << "No DSSI - this should be an update to delete base cell\n";
    }
}
} // namespace s57
