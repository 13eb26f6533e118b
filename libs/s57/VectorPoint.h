#pragma once
// Point geometry of chart features: one position from an isolated or connected node record, which is
// also a topology node that edges can share.

#include "archive/Object.h"
#include "geo/CylPoint.h"
#include "s57/ListOfAttributes.h"
#include "vc/Topology.h"

#include <cstdint>

class QTextStream;

namespace s57
{
class CVectorRecord;

// Record coordinates (YCOO, XCOO) in units of 1/comf degree as a position. A comf of 10,000,000 takes
// them as they are; a comf of 0 (refused by the loader) gives the unset position rather than a fault.
geo::SCylPoint ConvertScaledRecordPosition(std::int32_t y, std::int32_t x, std::uint32_t comf) noexcept;
// Inline: it runs for every coordinate pair of a cell, nearly always with the usual comf.
inline geo::SCylPoint ConvertRecordPosition(std::int32_t y, std::int32_t x, std::uint32_t comf) noexcept
{
    return comf == 10000000 ? geo::SCylPoint{y, x} : ConvertScaledRecordPosition(y, x, comf);
}

// Dump flags of vectors.
enum : unsigned
{
    eDumpSummary = 0x04,
    eDumpDetail = 0x08,
    eDumpReferenceCount = 0x80
};

class CVector_Point : public arch::CObject, public vc::CNode
{
    ARCH_DECLARE_SERIAL(CVector_Point)
public:
    CVector_Point() = default;
    explicit CVector_Point(const geo::SCylPoint& position) : vc::CNode(position) {}
    // The first SG2D repeat; a coordinate that does not read leaves the position unset.
    CVector_Point(const CVectorRecord& record, std::uint32_t comf);

    // The vector standing for absent point geometry; never counted or deleted.
    static CVector_Point& Null();

    const CListOfAttributes& GetAttributes() const noexcept { return m_attributes; }
    // For the attributes derived after a load.
    CListOfAttributes& GetAttributes() noexcept { return m_attributes; }

    // Schema byte 1, reference count, attributes, position. A failed load leaves the vector as it was.
    void Serialize(arch::CArchive& ar) override;
    void DumpText(QTextStream& out, int indent, unsigned flags) const;

private:
    CListOfAttributes m_attributes;
};
} // namespace s57
