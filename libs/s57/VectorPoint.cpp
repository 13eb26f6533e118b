#include "s57/VectorPoint.h"

#include "archive/Archive.h"
#include "mfcx/ArchiveSchema.h"
#include "s57/VectorRecord.h"

#include <QTextStream>

ARCH_IMPLEMENT_SERIAL(s57::CVector_Point, arch::CObject, 1)

namespace s57
{
geo::SCylPoint ConvertScaledRecordPosition(std::int32_t y, std::int32_t x, std::uint32_t comf) noexcept
{
    if (comf == 0)
        return {};
    const double f = comf;
    return {geo::LatitudeToCyl(y / f, pvc::CAngle::Degrees), geo::LongitudeToCyl(x / f, pvc::CAngle::Degrees)};
}

CVector_Point::CVector_Point(const CVectorRecord& record, std::uint32_t comf)
{
    m_attributes.LoadFromVectorRecord(record);
    std::int32_t y = 0, x = 0;
    if (record.GetS32(y, "SG2D", 0, "YCOO", 0) == iso8211::eDataValid &&
        record.GetS32(x, "SG2D", 0, "XCOO", 0) == iso8211::eDataValid)
        SetPosition(ConvertRecordPosition(y, x, comf));
}

CVector_Point& CVector_Point::Null()
{
    static CVector_Point null;
    return null;
}

void CVector_Point::Serialize(arch::CArchive& ar)
{
    mfcx::SerializeSchemaVersion(ar, 1, 1);
    if (ar.IsStoring())
    {
        ar << static_cast<std::int32_t>(GetReferenceCount()) << m_attributes << GetPosition();
        return;
    }
    std::int32_t count = 0;
    CListOfAttributes attributes;
    geo::SCylPoint position;
    ar >> count >> attributes >> position;
    SetReferenceCount(count);
    m_attributes = std::move(attributes);
    SetPosition(position);
}

void CVector_Point::DumpText(QTextStream& out, int indent, unsigned flags) const
{
    m_attributes.DumpText(out, indent, flags);
    if (flags & eDumpReferenceCount)
        out << QString(indent, u' ') << "ReferenceCount " << GetReferenceCount() << "\n";
    if (flags & (eDumpSummary | eDumpDetail))
        Dump(out, indent);
}
} // namespace s57
