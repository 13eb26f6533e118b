#pragma once
// A vector record (VRID first): isolated and connected nodes and edges with their attributes, pointers,
// coordinates and arcs. Coordinates stay in the file's integer units; the builders scale them.

#include "s57/DataRecord.h"

#include <cstdint>

namespace s57
{
class CVectorRecord : public CDataRecord
{
public:
    using CDataRecord::CDataRecord;

    void CheckValidity(int product, int exchangePurpose, pmx::CLogger& log,
                       const SCheckSettings& settings) const override;
    // The checks CheckValidity adds to the base's, for a record whose base checks have passed.
    void CheckKind(int product, int exchangePurpose, pmx::CLogger& log, const SCheckSettings& settings) const;
    // Bit 0x20 adds the expansion of attribute values.
    void DumpText(QTextStream& out, unsigned flags) const override;

    iso8211::AccessStatus GetUpdateInstruction(std::uint8_t& value) const;
    // NAME of a VRPT repeat: 5 bytes in binary form, else status 5.
    iso8211::AccessStatus GetVectorPointer(RecordName& name, int occurrence, int repeat) const;

private:
    void Check(bool withBase, int product, int exchangePurpose, pmx::CLogger& log,
               const SCheckSettings& settings) const;
};
} // namespace s57
