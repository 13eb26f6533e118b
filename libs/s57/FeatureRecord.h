#pragma once
// A feature record (FRID first): identity, primitive, object class, long name, attributes and pointers.
// The loader checks it and hands it to the feature factories, which read its fields.

#include "s57/DataRecord.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace arch
{
class CArchive;
}

namespace s57
{
// "%d" of the value, as check messages give it.
QString FormatInteger(int value);

// Dump option bits 0 to 5, and the entries after which list-valued parts of dumps stop.
unsigned GetDefaultDumpOptions();
int GetDumpListLimit();

// A feature record's PRIM, OBJL and GRUP with the status of each. Outside the record class: a nested
// struct with member initialisers is not yet default-constructible where the class holds it in an optional.
struct SFeatureIdentity
{
    iso8211::AccessStatus primStatus = iso8211::eDataValid;
    iso8211::AccessStatus objlStatus = iso8211::eDataValid;
    iso8211::AccessStatus grupStatus = iso8211::eDataValid;
    std::uint8_t prim = 0;
    std::uint16_t objl = 0;
    std::uint8_t grup = 0;
};

class CFeatureRecord : public CDataRecord
{
public:
    using CDataRecord::CDataRecord;

    // Exchange purpose 1 for a base cell (what the loader passes), 2 for an update.
    void CheckValidity(int product, int exchangePurpose, pmx::CLogger& log,
                       const SCheckSettings& settings) const override;
    // The checks CheckValidity adds to the base's, for a record whose base checks have passed.
    void CheckKind(int product, int exchangePurpose, pmx::CLogger& log, const SCheckSettings& settings) const;
    // Bit 0x02 adds the expansion of attribute values; 0x40 keeps it to a few national attributes.
    void DumpText(QTextStream& out, unsigned flags) const override;

    // FOID's AGEN, FIDN and FIDS, each binary least significant byte first of its width, else status 5;
    // the output is written only with status 9.
    iso8211::AccessStatus GetObjectIdentifier(LongForeignPointer& name) const;
    // LNAM of a FFPT repeat: 8 bytes in binary form, else status 5.
    iso8211::AccessStatus GetFeaturePointer(LongForeignPointer& name, int occurrence, int repeat) const;
    // NAME of an FSPT repeat: 5 bytes in binary form, else status 5.
    iso8211::AccessStatus GetSpatialPointer(RecordName& name, int occurrence, int repeat) const;
    // The first ATTF, then NATF, pair with the code: the status of its value (9, or 8 when empty); 7 when
    // no pair has the code.
    iso8211::AccessStatus FindAttribute(std::uint16_t code, QString& value) const;
    // 0 for PRIM 255, 4 for a point of SOUNDG, else PRIM. For records that passed CheckValidity.
    int GetPrimitive() const;
    bool IsGroup1() const;
    int GetObjectClass() const;
    iso8211::AccessStatus GetUpdateInstruction(std::uint8_t& value) const;

    // The checks, the loader and the feature all ask for these; each is read from the record once, with
    // the status of its reader. A value is written only with status 9.
    using SIdentity = SFeatureIdentity;
    const SIdentity& GetIdentity() const { return Identity(); }
    // Keeps the identity read by another record over the same bytes and descriptions, as if read here: for
    // the loader's records whose checks ran on such a record elsewhere.
    void KeepIdentity(const SIdentity& identity) const { m_identity = identity; }

private:
    void Check(bool withBase, int product, int exchangePurpose, pmx::CLogger& log,
               const SCheckSettings& settings) const;

    const SIdentity& Identity() const;
    iso8211::AccessStatus ReadObjectIdentifier(LongForeignPointer& name) const;

    mutable std::optional<SIdentity> m_identity;
    mutable std::optional<std::pair<iso8211::AccessStatus, LongForeignPointer>> m_foid;
};

// A record name or long name read from the binary subfield of a pointer: `width` bytes of a bit string or
// a least-significant-first binary subfield, else status 5. For the record kinds' pointer fields.
iso8211::AccessStatus ReadPointerBytes(const CDataRecord& record, const std::byte*& bytes, std::size_t width,
                                       std::string_view tag, int occurrence, std::string_view label,
                                       int repeat);
// The same for the current repeat of a field iterator.
iso8211::AccessStatus ReadPointerBytes(const CDataRecord::CFieldIterator& it, const std::byte*& bytes,
                                       std::size_t width, std::string_view label);
// The same for a subfield already located with status 9.
iso8211::AccessStatus ReadPointerBytes(const CDataRecord::SSubfield& subfield, const std::byte*& bytes,
                                       std::size_t width);
RecordName RecordNameFromBytes(const std::byte* bytes);

// AGEN (2 bytes), FIDN (4), FIDS (2), little-endian.
arch::CArchive& operator<<(arch::CArchive& ar, const LongForeignPointer& name);
arch::CArchive& operator>>(arch::CArchive& ar, LongForeignPointer& name);
} // namespace s57
