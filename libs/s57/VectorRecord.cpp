/*
 * Checks the identity and update instruction of a vector record, reads its pointers and writes it
 * out as text. Both public checks end in Check, which takes RCNM and RUIN straight from the bytes
 * when the VRID layout allows it and through subfield queries otherwise, so the same tests follow
 * either route. A value that cannot be read ends the check through FailStatus, while a readable
 * but unexpected one goes to ReportCheck under its setting. DumpText is lenient instead: what does
 * not read is left blank or skipped.
 */
#include "s57/VectorRecord.h"

#include "env/ContextScope.h"
#include "s57/CheckSettings.h"
#include "s57/RecordChecks.h"
#include "s57/FeatureRecord.h"
#include "s57/RecordDump.h"

#include <QTextStream>

#include <cstddef>
#include <optional>
#include <string_view>

using namespace Qt::StringLiterals;
using iso8211::AccessStatus;
using s57::check::Ok;

namespace s57
{
namespace
{
constexpr char kSource[] = "VectorRecord";

// Must not return: the callers use the value they tried to read directly after the status test.
[[noreturn]] void FailStatus(const QString& description, AccessStatus status, int line)
{
    check::FailStatus(kSource, description, status, line);
}

// RCNM and RUIN of a VRID field of fixed groups in which both are one binary byte, nearly every record's:
// read from the first group's bytes, where the subfield queries would find them. With distinct labels each
// is looked for first where the usual order puts it.
bool ReadFixedIdentity(const CDataRecord& record, std::uint8_t& rcnm, std::uint8_t& ruin)
{
    CDataRecord::SFixedGroups vrid;
    // False, here or below, means only that the short way does not apply. It is no verdict on the
    // record, because Check then asks the subfield queries and takes the status to report from
    // them.
    if (!record.GetFixedGroups(vrid, "VRID", 0) || vrid.groups < 1)
        return false;
    // The label keys are computed on the first call only and then reused for every record.
    static const std::uint64_t kRcnm = iso8211::CDataDescriptiveField::LabelKey("RCNM");
    static const std::uint64_t kRuin = iso8211::CDataDescriptiveField::LabelKey("RUIN");
    const bool distinct = vrid.field->HasDistinctLabelKeys();
    const std::size_t count = vrid.field->GetSubfieldCount();
    const auto byte = [&](std::string_view label, std::uint64_t key, std::size_t usual, std::uint8_t& value)
    {
        std::ptrdiff_t index = static_cast<std::ptrdiff_t>(usual);
        // The usual place counts only if labels are distinct, the place exists and its key
        // matches; the range test has to precede GetPlace. With the order RUIN, RVER, RCID, RCNM,
        // place 0 carries another key, so RCNM is searched for and found at 3. A repeated label is
        // left to FindSubfieldIndex as well.
        if (!distinct || usual >= count || vrid.field->GetPlace(usual).key != key)
            index = vrid.field->FindSubfieldIndex(label);
        if (index < 0)
            return false;
        const iso8211::CDataDescriptiveField::SPlace& place = vrid.field->GetPlace(static_cast<std::size_t>(index));
        // A text form such as A(3), or a wider number, cannot be taken as one byte and is left to
        // the queries.
        if (place.type != iso8211::eBinaryLsb || place.width != 1)
            return false;
        // The offset counts from the start of a group, and the first group starts the bytes, so no
        // group stride is added.
        value = std::to_integer<std::uint8_t>(vrid.bytes[static_cast<std::size_t>(place.offset)]);
        return true;
    };
    // Places 0 and 3 fit the order RCNM, RCID, RVER, RUIN. If RUIN fails after RCNM was stored,
    // the result is still false and Check reads both again.
    return byte("RCNM", kRcnm, 0, rcnm) && byte("RUIN", kRuin, 3, ruin);
}
} // namespace

AccessStatus CVectorRecord::GetUpdateInstruction(std::uint8_t& value) const
{
    return GetU8(value, "VRID", 0, "RUIN", 0);
}

AccessStatus CVectorRecord::GetVectorPointer(RecordName& name, int occurrence, int repeat) const
{
    const std::byte* bytes = nullptr;
    if (const AccessStatus status = ReadPointerBytes(*this, bytes, 5, "VRPT", occurrence, "NAME", repeat);
        !Ok(status))
        return status;
    // Assigned only after the bytes were obtained, so a failed call leaves the caller's name as it
    // was.
    name = RecordNameFromBytes(bytes);
    return iso8211::eDataValid;
}

void CVectorRecord::CheckValidity(int product, int exchangePurpose, pmx::CLogger& log,
                                  const SCheckSettings& settings) const
{
    Check(true, product, exchangePurpose, log, settings);
}

void CVectorRecord::CheckKind(int product, int exchangePurpose, pmx::CLogger& log,
                              const SCheckSettings& settings) const
{
    Check(false, product, exchangePurpose, log, settings);
}

void CVectorRecord::Check(bool withBase, int product, int exchangePurpose, pmx::CLogger& log,
                          const SCheckSettings& settings) const
{
    const env::CContextScope scope(u"Checking validity of a vector record", u"CVectorRecord::CheckValidity()",
                                   kSource, __LINE__);
    if (withBase)
        CDataRecord::CheckValidity(product, exchangePurpose, log, settings);

    // Comes before the VRID reads, so that a record starting with FRID is reported for its tag and
    // not for an unreadable Record Name.
    check::RequireLevelOneTag(*this, kSource, "VRID");

    std::uint8_t rcnm = 0;
    std::uint8_t ruin = 0;
    const bool fixed = ReadFixedIdentity(*this, rcnm, ruin);
    // Reading does not depend on the settings: an RCNM that cannot be read fails the record even
    // when the check of its value is switched off.
    if (!fixed)
        if (const AccessStatus status = GetU8(rcnm, "VRID", 0, "RCNM", 0); !Ok(status))
            FailStatus(u"Unable to read the Record Name"_s, status, __LINE__);
    // Isolated nodes are 110, connected nodes 120 and edges 130, so a face, 140, is reported.
    if (IsCheckEnabled(settings.recordName) && rcnm != 110 && rcnm != 120 && rcnm != 130)
        ReportCheck(settings.recordName, u"Unexpected Record Name: "_s, FormatInteger(rcnm), log);

    if (!fixed)
        if (const AccessStatus status = GetUpdateInstruction(ruin); !Ok(status))
            FailStatus(u"Unable to read the Update Instruction"_s, status, __LINE__);
    if (IsCheckEnabled(settings.updateInstruction))
    {
        // With exchange purpose 1 only instruction 1 is accepted; with any other purpose 1 to 3
        // are. A RUIN of 2 is therefore reported in a base cell and passes in an update.
        const bool valid = exchangePurpose == 1 ? ruin == 1 : ruin >= 1 && ruin <= 3;
        if (!valid)
            ReportCheck(settings.updateInstruction, u"Unexpected Update Instruction: "_s, FormatInteger(ruin), log);
        std::uint8_t control = 0;
        // VRPC may be absent: a VPUI that does not read is passed over without a report. A VPUI of
        // 4 is reported for purpose 2 and not looked at for purpose 1.
        if (exchangePurpose == 2 && Ok(GetU8(control, "VRPC", 0, "VPUI", 0)) && (control < 1 || control > 3))
            ReportCheck(settings.updateInstruction, u"Unexpected VRPC VPUI value"_s, FormatInteger(control), log);
    }
}

void CVectorRecord::DumpText(QTextStream& out, unsigned flags) const
{
    // An empty optional keeps a value that did not read apart from a real 0, so that the lines
    // below can leave it blank.
    const auto u8 = [this](std::string_view tag, std::string_view label, int occurrence = 0, int repeat = 0)
    {
        std::uint8_t value = 0;
        return Ok(GetU8(value, tag, occurrence, label, repeat)) ? std::optional<unsigned>(value) : std::nullopt;
    };
    const auto u16 = [this](std::string_view tag, std::string_view label)
    {
        std::uint16_t value = 0;
        return Ok(GetU16(value, tag, 0, label, 0)) ? QString::number(value) : QString();
    };
    // Unreadable numbers are written as nothing.
    const auto s32 = [](const CFieldIterator& it, std::string_view label)
    {
        std::int32_t value = 0;
        return Ok(it.GetS32(value, label)) ? QString::number(value) : QString();
    };
    // Asks the record at the iterator's occurrence and repeat. The tag is fixed, so this serves
    // iterators over ARCC only.
    const auto u32 = [this](const CFieldIterator& it, std::string_view label)
    {
        std::uint32_t value = 0;
        return Ok(GetU32(value, "ARCC", it.GetOccurrence(), label, it.GetRepeatIndex())) ? QString::number(value)
                                                                                         : QString();
    };

    out << "Vector record\n";
    out << " VRID ";
    if (RecordName name; Ok(GetRecordName(name)))
        out << FormatRecordName(name);
    const auto ruin = u8("VRID", "RUIN");
    out << " Version " << u16("VRID", "RVER") << ' ' << (ruin ? dump::InstructionName(*ruin) : QString()) << '\n';

    for (CFieldIterator it(*this, "ATTV"); it.Next();)
    {
        std::uint16_t code = 0;
        QString value;
        const AccessStatus status = it.GetAttribute(code, value);
        // An attribute with an empty value still gets its line; any other failure drops that
        // attribute and the loop goes on to the next.
        if (Ok(status) || status == iso8211::eSubfieldEmpty)
            dump::WriteAttributeLine(out, "ATTV", code, value, (flags & 0x20) != 0);
    }

    // VPUI decides whether the line appears at all, while an unreadable index or count only leaves
    // a gap in it. SGCC below follows the same rule with CCUI.
    if (const auto vpui = u8("VRPC", "VPUI"))
        out << " VRPC " << dump::InstructionName(*vpui) << ", index " << u16("VRPC", "VPIX") << ", count "
            << u16("VRPC", "NVPT") << '\n';
    for (CFieldIterator it(*this, "VRPT"); it.Next();)
    {
        RecordName pointer;
        // A pointer that is not in binary form leaves its name blank but keeps its line, so the
        // dump still shows one line per repeat.
        const bool named = Ok(GetVectorPointer(pointer, it.GetOccurrence(), it.GetRepeatIndex()));
        const auto topi = u8("VRPT", "TOPI", it.GetOccurrence(), it.GetRepeatIndex());
        out << " VRPT " << (named ? FormatRecordName(pointer) : QString()) << ' '
            << (topi ? dump::Name(*topi, {"NULL", "Begin", "End", "Left", "Right", "Containing"}) : QString())
            << '\n';
    }
    if (const auto ccui = u8("SGCC", "CCUI"))
        out << " SGCC " << dump::InstructionName(*ccui) << ", index " << u16("SGCC", "CCIX") << ", count "
            << u16("SGCC", "CCNC") << '\n';
    for (CFieldIterator it(*this, "SG2D"); it.Next();)
        out << " SG2D " << s32(it, "YCOO") << ' ' << s32(it, "XCOO") << '\n';
    for (CFieldIterator it(*this, "SG3D"); it.Next();)
        out << " SG3D " << s32(it, "YCOO") << ' ' << s32(it, "XCOO") << ' ' << s32(it, "VE3D") << '\n';
    for (CFieldIterator it(*this, "ARCC"); it.Next();)
    {
        const auto atyp = u8("ARCC", "ATYP", it.GetOccurrence(), it.GetRepeatIndex());
        const auto surf = u8("ARCC", "SURF", it.GetOccurrence(), it.GetRepeatIndex());
        const auto ordr = u8("ARCC", "ORDR", it.GetOccurrence(), it.GetRepeatIndex());
        // An ORDR of 255 is written as NULL, 3 as the number 3, and one that did not read as
        // nothing. The 255 test must come before the plain number, or 255 would be printed as a
        // degree.
        out << " ARCC type "
            << (atyp ? dump::Name(*atyp, {"NULL", "Arc 3 point centre", "Elliptical arc", "Uniform Bspline",
                                           "Piecewise bezier", "Non-uniform rational B-spline"})
                     : QString())
            << ", surface " << (surf ? dump::Name(*surf, {"NULL", "Ellipsoidal", "Planar"}) : QString())
            << ", poly_degree " << (ordr && *ordr == 255 ? u"NULL"_s : ordr ? QString::number(*ordr) : QString())
            << ", resolution(mm) " << u32(it, "RESO") << ", resolution factor " << u32(it, "FPMF") << '\n';
    }
    for (CFieldIterator it(*this, "AR2D"); it.Next();)
        out << " AR2D start " << s32(it, "STYC") << ' ' << s32(it, "STXC") << ", centre " << s32(it, "CTYC") << ' '
            << s32(it, "CTXC") << ", end " << s32(it, "ENYC") << ' ' << s32(it, "ENXC") << '\n';
}
} // namespace s57
