/*
 * Turns a node record into a point with attributes and a position, and archives or dumps that
 * point. Coordinates pass through the inline ConvertRecordPosition, which comes to the scaled
 * conversion here when comf is not 10,000,000. The position stays unset unless both coordinates
 * could be read.
 */
#include "s57/VectorPoint.h"

#include "archive/Archive.h"
#include "mfcx/ArchiveSchema.h"
#include "s57/S32Groups.h"
#include "s57/VectorRecord.h"

#include <QTextStream>

ARCH_IMPLEMENT_SERIAL(s57::CVector_Point, arch::CObject, 1)

namespace s57
{
geo::SCylPoint ConvertScaledRecordPosition(std::int32_t y, std::int32_t x, std::uint32_t comf) noexcept
{
    if (comf == 0)
        return {};
    // Dividing as double keeps the fraction: with comf 1,000,000 a y of 51,500,000 is 51.5
    // degrees, where integer division would give 51.
    const double f = comf;
    return {geo::LatitudeToCyl(y / f, pvc::CAngle::Degrees), geo::LongitudeToCyl(x / f, pvc::CAngle::Degrees)};
}

CVector_Point::CVector_Point(const CVectorRecord& record, std::uint32_t comf)
{
    m_attributes.LoadFromVectorRecord(record);
    // Nearly always fixed groups of binary numbers: the first read from its bytes, where the subfield
    // queries would find it.
    if (CDataRecord::SFixedGroups sg2d; record.GetFixedGroups(sg2d, "SG2D", 0))
    {
        const std::ptrdiff_t yIndex = sg2d.field->FindSubfieldIndex("YCOO");
        const std::ptrdiff_t xIndex = sg2d.field->FindSubfieldIndex("XCOO");
        const auto binary = [&sg2d](std::ptrdiff_t index)
        {
            const iso8211::CDataDescriptiveField::SPlace& place = sg2d.field->GetPlace(static_cast<std::size_t>(index));
            return place.type == iso8211::eBinaryLsb && place.width == 4;
        };
        // The signs are tested before binary() runs, since a negative index cast to size_t would
        // become a huge one. Other layouts fall through to the subfield queries.
        if (yIndex >= 0 && xIndex >= 0 && binary(yIndex) && binary(xIndex))
        {
            const auto at = [&sg2d](std::ptrdiff_t index)
            { return detail::LoadS32(sg2d.bytes.data() + sg2d.field->GetPlace(static_cast<std::size_t>(index)).offset); };
            if (sg2d.groups > 0)
                SetPosition(ConvertRecordPosition(at(yIndex), at(xIndex), comf));
            return;
        }
    }
    std::int32_t y = 0, x = 0;
    if (record.GetS32(y, "SG2D", 0, "YCOO", 0) == iso8211::eDataValid &&
        record.GetS32(x, "SG2D", 0, "XCOO", 0) == iso8211::eDataValid)
        SetPosition(ConvertRecordPosition(y, x, comf));
}

CVector_Point& CVector_Point::Null()
{
    // Built on the first call and shared from then on, so a change made through the reference is
    // seen by every later caller.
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
    // Extraction goes into locals in the order of storing, and the members change only after the
    // last one has succeeded.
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
