/*
 * Reads the identity, pointers and attributes of a feature record out of its raw fields, checks
 * them against the rules of a product, and prints them as text. Fixed-width FRID and FOID fields
 * are decoded straight from their places, with a query per subfield as the fallback. The identity
 * from FRID and the identifier from FOID are each read once and kept in the record with their
 * access status, so the getters and the check share one result. The getters return statuses or
 * plain values, while the check ends in a failure on an unreadable FRID subfield and merely
 * reports an unexpected value.
 */
#include "s57/FeatureRecord.h"

#include "archive/Archive.h"
#include "env/ContextScope.h"
#include "s57/Agency.h"
#include "s57/Catalogue.h"
#include "s57/CheckSettings.h"
#include "s57/RecordChecks.h"
#include "s57/ProductUsage.h"
#include "s57/RecordDump.h"

#include <QTextStream>

#include <array>
#include <optional>

using namespace Qt::StringLiterals;
using iso8211::AccessStatus;
using s57::check::Ok;

namespace s57
{
namespace
{
constexpr char kFridSource[] = "FeatureRecord";
constexpr int kSoundings = 129;

// Does not return, so callers go on to use the value they read without another test.
[[noreturn]] void FailFridStatus(const QString& description, AccessStatus status, int line)
{
    check::FailStatus(kFridSource, description, status, line);
}

// A binary subfield of exactly `width` bytes, least significant byte first.
AccessStatus ReadLsb(const CDataRecord& record, std::uint64_t& value, std::size_t width, std::string_view tag,
                     std::string_view label)
{
    const std::byte* address = nullptr;
    std::uint32_t length = 0;
    iso8211::SubfieldType type = iso8211::eUnsupported;
    if (const AccessStatus status = record.GetSubfieldData(address, length, type, tag, 0, label, 0);
        !Ok(status))
        return status;
    // A text form or another width is refused, not converted, so the cast to a narrower type in
    // the caller cannot lose bits.
    if (type != iso8211::eBinaryLsb || length != width)
        return iso8211::eStorageMismatch;
    value = check::LittleEndian(address, width);
    return iso8211::eDataValid;
}

// The FRID subfields the checks and the identity read, each as LocateSubfield gives it for occurrence 0
// and repeat 0. Nearly every FRID is one group of fixed-width subfields with distinct labels: then all of
// them are found in one look at the field's places rather than one query each.
enum EFridLabel : std::size_t
{
    // These values index kFridLabels, kUsualPlace and both arrays of SFridSubfields, so a new
    // label must be put at the same position in all of them; eFridLabels stays last as the count.
    eRcnm,
    ePrim,
    eGrup,
    eObjl,
    eRuin,
    eFridLabels
};
constexpr std::array<std::string_view, eFridLabels> kFridLabels = {"RCNM", "PRIM", "GRUP", "OBJL", "RUIN"};

struct SFridSubfields
{
    // An entry has meaning only where `found` is true at the same index.
    std::array<CDataRecord::SSubfield, eFridLabels> subfield;
    std::array<bool, eFridLabels> found{}; // false: the label is read by its own query
};

// Fills what it can and reports nothing. On an early return all labels stay unfound, and the
// readers then query the record one by one, which also gives them the proper status for a missing
// or odd field.
void LocateFrid(const CDataRecord& record, SFridSubfields& frid)
{
    iso8211::CDataRecord::SFixedGroups field;
    if (!record.GetFixedGroups(field, "FRID", 0) || field.groups < 1 || !field.field->HasDistinctLabelKeys())
        return;
    // With distinct keys a label's key names its one place, which LocateSubfield finds; group 0 lies
    // within the field. The places are looked for where the standard's order puts them first.
    static const std::array<std::uint64_t, eFridLabels> keys = []
    {
        std::array<std::uint64_t, eFridLabels> made{};
        for (std::size_t k = 0; k < eFridLabels; ++k)
            made[k] = iso8211::CDataDescriptiveField::LabelKey(kFridLabels[k]);
        return made;
    }();
    // Index k is a label and the value is the place tried first: OBJL is label 3 and is tried at
    // place 4. Places 1 and 5 belong to subfields not needed here.
    static constexpr std::array<std::size_t, eFridLabels> kUsualPlace = {0, 2, 3, 4, 6};
    const std::size_t count = field.field->GetSubfieldCount();
    for (std::size_t k = 0; k < eFridLabels; ++k)
    {
        std::size_t i = kUsualPlace[k];
        // The key is compared even at the usual place, so another order of subfields costs a scan
        // but never gives a wrong subfield. With only four subfields, place 4 for OBJL is out of
        // range and the scan covers places 0 to 3. A scan without a match leaves i equal to count.
        if (i >= count || field.field->GetPlace(i).key != keys[k])
            for (i = 0; i < count && field.field->GetPlace(i).key != keys[k]; ++i)
            {
            }
        if (i == count)
            continue;
        frid.subfield[k] = field.At(0, field.field->GetPlace(i));
        frid.found[k] = true;
    }
}

// Takes the located subfield if there is one, else asks the record; both ways yield a status, so
// callers need not know which was used.
AccessStatus FridU8(const CDataRecord& record, const SFridSubfields& frid, EFridLabel label,
                    std::uint8_t& value)
{
    return frid.found[label] ? CDataRecord::U8Of(value, frid.subfield[label])
                             : record.GetU8(value, "FRID", 0, kFridLabels[label], 0);
}

// Keeps a status beside each value and does not stop at a bad one. Check turns a bad status into a
// failure later; the plain getters return the value alone.
SFeatureIdentity ReadIdentity(const CDataRecord& record, const SFridSubfields& frid)
{
    SFeatureIdentity read;
    read.primStatus = FridU8(record, frid, ePrim, read.prim);
    read.objlStatus = frid.found[eObjl] ? CDataRecord::U16Of(read.objl, frid.subfield[eObjl])
                                        : record.GetU16(read.objl, "FRID", 0, "OBJL", 0);
    read.grupStatus = FridU8(record, frid, eGrup, read.grup);
    return read;
}

// The groups a product allows: 1 or 2 for the first list, 255 alone for product 80 and the AML
// products, any for 100. An unlisted product that is not AML allows none, so each of its records
// is reported if the group check is on.
bool ValidGroup(int product, int group)
{
    switch (product)
    {
    case 1:
    case 10:
    case 20:
    case 25:
    case 200:
        return group == 1 || group == 2;
    case 80:
        return group == 255;
    case 100:
        return true;
    default:
        return IsAmlProduct(product) && group == 255;
    }
}
} // namespace

QString FormatInteger(int value)
{
    return QString::number(value);
}

// Bits 0 to 5. This includes 0x02, by which DumpText expands attributes, but not 0x40, which
// restricts that expansion, so by default all attributes are expanded.
unsigned GetDefaultDumpOptions()
{
    return 0x3F;
}

int GetDumpListLimit()
{
    return 10;
}

namespace
{
// Shared end of the three ReadPointerBytes overloads. The status is tested first because the
// subfield is filled only when it was located. On success `bytes` points at the subfield itself,
// with no copy made, and on failure it is left alone.
AccessStatus PointerBytesOf(const std::byte*& bytes, std::size_t width, AccessStatus located,
                            const CDataRecord::SSubfield& subfield)
{
    if (!Ok(located))
        return located;
    // A pointer is read as its bytes lie: only a binary form of the full width keeps them in order.
    if ((subfield.type != iso8211::eBitString && subfield.type != iso8211::eBinaryLsb) ||
        subfield.length != width || subfield.rest.size() < width)
        return iso8211::eStorageMismatch;
    bytes = subfield.address;
    return iso8211::eDataValid;
}
} // namespace

AccessStatus ReadPointerBytes(const CDataRecord& record, const std::byte*& bytes, std::size_t width,
                              std::string_view tag, int occurrence, std::string_view label, int repeat)
{
    CDataRecord::SSubfield subfield;
    const AccessStatus located = record.LocateSubfield(subfield, tag, occurrence, label, repeat);
    return PointerBytesOf(bytes, width, located, subfield);
}

// For a caller already walking the field: the iterator knows its occurrence and repeat, so only
// the label is needed.
AccessStatus ReadPointerBytes(const CDataRecord::CFieldIterator& it, const std::byte*& bytes,
                              std::size_t width, std::string_view label)
{
    CDataRecord::SSubfield subfield;
    const AccessStatus located = it.LocateSubfield(subfield, label);
    return PointerBytesOf(bytes, width, located, subfield);
}

// The subfield must already have been located, as the status passed on is a fixed success.
AccessStatus ReadPointerBytes(const CDataRecord::SSubfield& subfield, const std::byte*& bytes, std::size_t width)
{
    return PointerBytesOf(bytes, width, iso8211::eDataValid, subfield);
}

// One byte, then a 32-bit number with its low byte first: 64 01 00 00 00 in hex gives 100 and 1.
// The caller must have made sure of five readable bytes, as GetSpatialPointer does by asking for
// width 5.
RecordName RecordNameFromBytes(const std::byte* bytes)
{
    return {std::to_integer<std::uint8_t>(bytes[0]),
            static_cast<std::uint32_t>(check::LittleEndian(bytes + 1, 4))};
}

// The first call reads FOID and keeps the outcome, even a failure, so a bad field is not parsed
// again. `name` is written only on success; otherwise it keeps the caller's value.
AccessStatus CFeatureRecord::GetObjectIdentifier(LongForeignPointer& name) const
{
    if (!m_foid)
    {
        LongForeignPointer read;
        const AccessStatus status = ReadObjectIdentifier(read);
        m_foid.emplace(status, read);
    }
    if (Ok(m_foid->first))
        name = m_foid->second;
    return m_foid->first;
}

AccessStatus CFeatureRecord::ReadObjectIdentifier(LongForeignPointer& name) const
{
    // Nearly every FOID is one group of three binary numbers of their widths: read from its bytes, which
    // is where the subfield queries below would find them.
    if (SFixedGroups field; GetFixedGroups(field, "FOID", 0) && field.groups >= 1)
    {
        // An absent label gives a negative index. The test below checks all three signs before it
        // calls `binary`, which casts the index to an unsigned type.
        const std::ptrdiff_t agen = field.field->FindSubfieldIndex("AGEN");
        const std::ptrdiff_t fidn = field.field->FindSubfieldIndex("FIDN");
        const std::ptrdiff_t fids = field.field->FindSubfieldIndex("FIDS");
        const auto binary = [&field](std::ptrdiff_t index, std::uint32_t width)
        {
            const iso8211::CDataDescriptiveField::SPlace& place = field.field->GetPlace(static_cast<std::size_t>(index));
            return place.type == iso8211::eBinaryLsb && place.width == width;
        };
        if (agen >= 0 && fidn >= 0 && fids >= 0 && binary(agen, 2) && binary(fidn, 4) && binary(fids, 2))
        {
            const auto at = [&field](std::ptrdiff_t index)
            { return field.bytes.data() + field.field->GetPlace(static_cast<std::size_t>(index)).offset; };
            // The offsets count from the start of a group, and group 0 starts at the first byte of
            // the field, so no group offset is added.
            name = {static_cast<std::uint16_t>(check::LittleEndian(at(agen), 2)),
                    static_cast<std::uint32_t>(check::LittleEndian(at(fidn), 4)),
                    static_cast<std::uint16_t>(check::LittleEndian(at(fids), 2))};
            return iso8211::eDataValid;
        }
    }
    // Reached when the field has no fixed layout or not the expected types and widths. The parts
    // go into locals first, so a failure in the second or third leaves `name` untouched.
    std::uint64_t agen = 0;
    std::uint64_t fidn = 0;
    std::uint64_t fids = 0;
    if (const AccessStatus status = ReadLsb(*this, agen, 2, "FOID", "AGEN"); !Ok(status))
        return status;
    if (const AccessStatus status = ReadLsb(*this, fidn, 4, "FOID", "FIDN"); !Ok(status))
        return status;
    if (const AccessStatus status = ReadLsb(*this, fids, 2, "FOID", "FIDS"); !Ok(status))
        return status;
    name = {static_cast<std::uint16_t>(agen), static_cast<std::uint32_t>(fidn),
            static_cast<std::uint16_t>(fids)};
    return iso8211::eDataValid;
}

// The eight bytes hold AGEN at 0, FIDN at 2 and FIDS at 6, low byte first. For example 26 02 01 00
// 00 00 05 00 in hex gives 550, 1 and 5. `name` changes only on success.
AccessStatus CFeatureRecord::GetFeaturePointer(LongForeignPointer& name, int occurrence, int repeat) const
{
    const std::byte* bytes = nullptr;
    if (const AccessStatus status = ReadPointerBytes(*this, bytes, 8, "FFPT", occurrence, "LNAM", repeat);
        !Ok(status))
        return status;
    name = {static_cast<std::uint16_t>(check::LittleEndian(bytes, 2)),
            static_cast<std::uint32_t>(check::LittleEndian(bytes + 2, 4)),
            static_cast<std::uint16_t>(check::LittleEndian(bytes + 6, 2))};
    return iso8211::eDataValid;
}

AccessStatus CFeatureRecord::GetSpatialPointer(RecordName& name, int occurrence, int repeat) const
{
    const std::byte* bytes = nullptr;
    if (const AccessStatus status = ReadPointerBytes(*this, bytes, 5, "FSPT", occurrence, "NAME", repeat);
        !Ok(status))
        return status;
    name = RecordNameFromBytes(bytes);
    return iso8211::eDataValid;
}

// The first pair with the code wins, so one in ATTF hides one in NATF. Its status is returned even
// if the value did not read, and the search does not go on. All reads share `value`, so after
// eSubfieldNotFound it may hold another attribute's text; use it only with a good status.
AccessStatus CFeatureRecord::FindAttribute(std::uint16_t code, QString& value) const
{
    for (const char* tag : {"ATTF", "NATF"})
    {
        CFieldIterator it(*this, tag);
        while (it.Next())
        {
            // A code that doesn't read leaves `read` as it was, unequal to the code asked for.
            auto read = static_cast<std::uint16_t>(code ^ 1);
            // The start value differs from the code in its lowest bit, for example 117 when 116 is
            // wanted, so the comparison below can succeed only if this read set it.
            const AccessStatus status = it.GetAttribute(read, value);
            if (read == code)
            {
                // An empty value reads nothing; it must not show the text of an earlier pair.
                if (status == iso8211::eSubfieldEmpty)
                    value.clear();
                return status;
            }
        }
    }
    return iso8211::eSubfieldNotFound;
}

// Read on first use, then shared by the getters below; Check fills the same member if it runs
// first. An unreadable subfield raises nothing here, as its status is stored with the value.
const CFeatureRecord::SIdentity& CFeatureRecord::Identity() const
{
    if (!m_identity)
    {
        SFridSubfields frid;
        LocateFrid(*this, frid);
        m_identity = ReadIdentity(*this, frid);
    }
    return *m_identity;
}

// Gives the values of the ePrimitive constants: 255 becomes 0 for no geometry, and point primitive
// 1 with class 129 becomes 4 for soundings. Other values pass through as stored, so a caller that
// switches on the result must cope with numbers beyond 4.
int CFeatureRecord::GetPrimitive() const
{
    const std::uint8_t prim = Identity().prim;
    if (prim == 255)
        return 0;
    if (prim == 1 && GetObjectClass() == kSoundings)
        return 4;
    return prim;
}

bool CFeatureRecord::IsGroup1() const
{
    return Identity().grup == 1;
}

// The access status is not passed on; an unreadable class comes to light in Check.
int CFeatureRecord::GetObjectClass() const
{
    return Identity().objl;
}

// Not part of the kept identity, so each call queries the record.
AccessStatus CFeatureRecord::GetUpdateInstruction(std::uint8_t& value) const
{
    return GetU8(value, "FRID", 0, "RUIN", 0);
}

void CFeatureRecord::CheckValidity(int product, int exchangePurpose, pmx::CLogger& log,
                                   const SCheckSettings& settings) const
{
    Check(true, product, exchangePurpose, log, settings);
}

// The same checks as CheckValidity without those of the CDataRecord base.
void CFeatureRecord::CheckKind(int product, int exchangePurpose, pmx::CLogger& log,
                               const SCheckSettings& settings) const
{
    Check(false, product, exchangePurpose, log, settings);
}

// Two kinds of trouble are kept apart. A FRID subfield that cannot be read ends the check whatever
// the settings say; a readable but unexpected value is reported, and only when its own setting is
// enabled. The order of the blocks decides which problem comes up first.
void CFeatureRecord::Check(bool withBase, int product, int exchangePurpose, pmx::CLogger& log,
                           const SCheckSettings& settings) const
{
    const env::CContextScope scope(u"Checking validity of a feature record",
                                   u"CFeatureRecord::CheckValidity()", kFridSource, __LINE__);
    if (withBase)
        CDataRecord::CheckValidity(product, exchangePurpose, log, settings);

    // Comes before the subfield reads, since all of them depend on FRID.
    check::RequireLevelOneTag(*this, kFridSource, "FRID");

    SFridSubfields frid;
    LocateFrid(*this, frid);
    std::uint8_t rcnm = 0;
    if (const AccessStatus status = FridU8(*this, frid, eRcnm, rcnm); !Ok(status))
        FailFridStatus(u"Unable to read the Record Name"_s, status, __LINE__);
    if (IsCheckEnabled(settings.recordName) && rcnm != 100)
        ReportCheck(settings.recordName, u"Unexpected Record Name: "_s, FormatInteger(rcnm), log);

    std::uint8_t ruin = 0;
    if (const AccessStatus status = FridU8(*this, frid, eRuin, ruin); !Ok(status))
        FailFridStatus(u"Unable to read the Update Instruction"_s, status, __LINE__);
    if (IsCheckEnabled(settings.updateInstruction))
    {
        // With exchange purpose 1 only instruction 1 is valid; with any other purpose 1, 2 and 3
        // are. So a 3 is reported for purpose 1 and accepted for purpose 2.
        const bool valid = exchangePurpose == 1 ? ruin == 1 : ruin >= 1 && ruin <= 3;
        if (!valid)
            ReportCheck(settings.updateInstruction, u"Unexpected Update Instruction: "_s, FormatInteger(ruin),
                        log);
        if (exchangePurpose == 2)
        {
            std::uint8_t control = 0;
            // These control fields are optional: if the field or subfield does not read, the
            // status is not Ok and nothing is reported.
            if (Ok(GetU8(control, "FFPC", 0, "FFUI", 0)) && (control < 1 || control > 3))
                ReportCheck(settings.updateInstruction, u"Unexpected FFPC FSUI value: "_s,
                            FormatInteger(control), log);
            if (Ok(GetU8(control, "FSPC", 0, "FSUI", 0)) && (control < 1 || control > 3))
                ReportCheck(settings.updateInstruction, u"Unexpected FSPC FSUI value: "_s,
                            FormatInteger(control), log);
        }
    }

    // Uses the subfields located above, where Identity() would locate them again. It also leaves
    // the identity ready for the getters, even if one of the status tests below fails.
    if (!m_identity)
        m_identity = ReadIdentity(*this, frid);
    const SIdentity& identity = *m_identity;
    const std::uint8_t prim = identity.prim;
    if (const AccessStatus status = identity.primStatus; !Ok(status))
        FailFridStatus(u"Unable to read the Geometric Primitive"_s, status, __LINE__);
    // This is the stored value, not that of GetPrimitive, so a sounding counts as 1 here and 255
    // is accepted as no geometry.
    if (IsCheckEnabled(settings.geometricPrimitive) && !(prim >= 1 && prim <= 3) && prim != 255)
        ReportCheck(settings.geometricPrimitive, u"Unexpected Geometric Primitive: "_s, FormatInteger(prim),
                    log);

    const std::uint16_t objl = identity.objl;
    if (const AccessStatus status = identity.objlStatus; !Ok(status))
        FailFridStatus(u"Unable to read the Object Class"_s, status, __LINE__);
    if (IsCheckEnabled(settings.objectClass) && !CObjectClass(objl).IsInProduct(product))
        ReportCheck(settings.objectClass, u"Unexpected Object Class: "_s, FormatInteger(objl), log);

    const std::uint8_t grup = identity.grup;
    if (const AccessStatus status = identity.grupStatus; !Ok(status))
        FailFridStatus(u"Unable to read the Group"_s, status, __LINE__);
    if (IsCheckEnabled(settings.group) && !ValidGroup(product, grup))
        ReportCheck(settings.group, u"Unexpected Group: "_s, FormatInteger(grup), log);
}

// Made to print damaged records as well: a subfield that does not read becomes empty text and the
// dump goes on, where Check would stop.
void CFeatureRecord::DumpText(QTextStream& out, unsigned flags) const
{
    // Here `repeat` comes before `occurrence`, the reverse of GetU8, so that calls for a repeated
    // group can leave out the occurrence. Swapping them at a call compiles without complaint and
    // reads another group.
    const auto u8 = [this](std::string_view tag, std::string_view label, int repeat = 0, int occurrence = 0)
    {
        std::uint8_t value = 0;
        return Ok(GetU8(value, tag, occurrence, label, repeat)) ? std::optional<unsigned>(value)
                                                                : std::nullopt;
    };
    const auto u16 = [this](std::string_view tag, std::string_view label)
    {
        std::uint16_t value = 0;
        return Ok(GetU16(value, tag, 0, label, 0)) ? QString::number(value) : QString();
    };
    const auto number = [](std::optional<unsigned> value)
    { return value ? QString::number(*value) : QString(); };

    out << "Feature record\n";
    RecordName name;
    const QString recordName = Ok(GetRecordName(name)) ? FormatRecordName(name) : QString();
    const auto ruin = u8("FRID", "RUIN");
    // GetPrimitive is used instead of the raw subfield so that its result, 0 to 4, picks the name
    // by position.
    out << " FRID " << recordName << " GeometricPrimitive:"
        << dump::Name(static_cast<unsigned>(GetPrimitive()), {"None", "Point", "Line", "Area", "Sounding"})
        << " Group:" << number(u8("FRID", "GRUP")) << " Version:" << u16("FRID", "RVER") << ' '
        << (ruin ? dump::InstructionName(*ruin) : QString()) << '\n';
    const int objl = GetObjectClass();
    out << "  Object:" << objl << ' ' << GetObjectClassAcronym(objl) << ' ' << GetObjectClassName(objl)
        << '\n';

    int foids = 0;
    if (Ok(GetFieldCount(foids, "FOID")) && foids > 0)
    {
        LongForeignPointer id;
        const QString longName = Ok(GetObjectIdentifier(id)) ? FormatLongForeignPointer(id) : QString();
        std::uint16_t agen = 0;
        // An unreadable code becomes 0, so the agency look-up still runs and the line is written.
        if (!Ok(GetU16(agen, "FOID", 0, "AGEN", 0)))
            agen = 0;
        const SAgency agency(agen);
        QString country;
        QString countryCode;
        QString producer;
        agency.GetCountryName(country);
        agency.GetCountryCode(countryCode);
        agency.GetProducerName(producer);
        out << " FOID " << longName << ' ' << country << ' ' << countryCode << ' ' << producer << '\n';
    }

    // Bit 0x02 expands attributes and bit 0x40 narrows that to four national codes. Flags 0x02
    // expand all of them, 0x42 only NATF codes 300, 301, 302 and 304, and 0x40 alone none, since
    // `expand` is false.
    const bool expand = (flags & 0x02) != 0;
    const bool restricted = (flags & 0x40) != 0;
    for (const char* tag : {"ATTF", "NATF"})
    {
        const bool national = tag[0] == 'N';
        CFieldIterator it(*this, tag);
        while (it.Next())
        {
            std::uint16_t code = 0;
            QString value;
            const AccessStatus status = it.GetAttribute(code, value);
            // An attribute with an empty value still gets its line; one that fails in another way
            // is left out.
            if (!Ok(status) && status != iso8211::eSubfieldEmpty)
                continue;
            const bool always = national && (code == 300 || code == 301 || code == 302 || code == 304);
            dump::WriteAttributeLine(out, tag, code, value, expand && (!restricted || always));
        }
    }

    if (const auto ffui = u8("FFPC", "FFUI"))
        out << " FFPC " << dump::InstructionName(*ffui) << ", index " << u16("FFPC", "FFIX") << ", count "
            << u16("FFPC", "NFPT") << '\n';
    // The iterator walks the groups of all occurrences; its two indexes are handed to the queries,
    // so each line is read from one group.
    for (CFieldIterator it(*this, "FFPT"); it.Next();)
    {
        const int occurrence = it.GetOccurrence();
        const int repeat = it.GetRepeatIndex();
        LongForeignPointer pointer;
        const QString lnam = Ok(GetFeaturePointer(pointer, occurrence, repeat))
                                 ? FormatLongForeignPointer(pointer)
                                 : QString();
        const auto rind = u8("FFPT", "RIND", repeat, occurrence);
        QString comment;
        // Cleared so that the line does not depend on what a failed read left in the string.
        if (!Ok(GetString(comment, "FFPT", occurrence, "COMT", repeat)))
            comment.clear();
        out << " FFPT " << lnam << " Relationship: " << number(rind) << " ("
            << (rind ? dump::Name(*rind, {"", "Master", "Slave", "Peer"}) : QString())
            << ") Comments: " << comment << '\n';
    }

    if (const auto fsui = u8("FSPC", "FSUI"))
        out << " FSPC " << dump::InstructionName(*fsui) << ", index " << u16("FSPC", "FSIX") << ", count "
            << u16("FSPC", "NSPT") << '\n';
    for (CFieldIterator it(*this, "FSPT"); it.Next();)
    {
        const int occurrence = it.GetOccurrence();
        const int repeat = it.GetRepeatIndex();
        RecordName pointer;
        const QString nameText =
            Ok(GetSpatialPointer(pointer, occurrence, repeat)) ? FormatRecordName(pointer) : QString();
        // The value is the position in the list: USAG 3 gives ExtT, an exterior edge truncated by
        // the data limit. The names are padded to four characters so that the columns line up.
        const auto named = [&](std::string_view label, std::initializer_list<const char*> names)
        {
            const auto value = u8("FSPT", label, repeat, occurrence);
            return value ? dump::Name(*value, names) : QString();
        };
        out << " FSPT " << nameText << "  " << named("ORNT", {"NULL", "Fwd ", "Rev "}) << ' '
            << named("USAG", {"NULL", "Ext ", "Int ", "ExtT"}) << ' '
            << named("MASK", {"NULL", "Mask", "Show"}) << '\n';
    }
}

// The order of the three parts is part of the archive format and must match operator>> below;
// changing one alone would make stored features load with wrong names.
arch::CArchive& operator<<(arch::CArchive& ar, const LongForeignPointer& name)
{
    return ar << name.AGEN << name.FIDN << name.FIDS;
}

arch::CArchive& operator>>(arch::CArchive& ar, LongForeignPointer& name)
{
    return ar >> name.AGEN >> name.FIDN >> name.FIDS;
}
} // namespace s57
