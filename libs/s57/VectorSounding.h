#pragma once
// The soundings of one isolated node: a flat list of positions with depths and their bounding rectangle,
// so a spatial query can pass over the whole list with one comparison.

#include "archive/Object.h"
#include "geo/CylRect.h"
#include "s57/ListOfAttributes.h"
#include "vc/ReferenceCount.h"

#include <cstdint>
#include <vector>

class QTextStream;

namespace s57
{
class CVectorRecord;

class CVector_Sounding : public arch::CObject, public vc::CReferenceCount<CVector_Sounding>
{
    ARCH_DECLARE_SERIAL(CVector_Sounding)
public:
    struct SSounding
    {
        geo::SCylPoint position;
        double depth = 0; // metres
    };

    CVector_Sounding() = default;
    // Each SG3D repeat whose three values read becomes a sounding; others are skipped. Depths are VE3D
    // divided by somf, or by 10 when the data set gave none (0).
    CVector_Sounding(const CVectorRecord& record, std::uint32_t comf, std::uint32_t somf = 0);

    // The vector standing for absent soundings; never counted or deleted.
    static CVector_Sounding& Null();

    const geo::SCylRect& GetBoundingCylRect() const noexcept { return m_rect; }
    const std::vector<SSounding>& GetSoundings() const noexcept { return m_soundings; }
    const CListOfAttributes& GetAttributes() const noexcept { return m_attributes; }

    // The soundings whose positions the filter contains, in order.
    class CSoundingIterator
    {
    public:
        CSoundingIterator(const CVector_Sounding& vector, const geo::SCylRect& filter)
            : m_soundings(&vector.m_soundings), m_filter(filter)
        {
        }
        bool Next();
        const SSounding& Get() const { return (*m_soundings)[static_cast<std::size_t>(m_index)]; }

    private:
        const std::vector<SSounding>* m_soundings;
        geo::SCylRect m_filter;
        std::ptrdiff_t m_index = -1;
    };

    // Schema byte 1, reference count, attributes, the stored rectangle (not recomputed), the count and
    // the soundings. A count the remaining bytes cannot hold is refused before anything is allocated;
    // a failed load leaves the vector as it was.
    void Serialize(arch::CArchive& ar) override;
    void DumpText(QTextStream& out, int indent, unsigned flags) const;

private:
    std::vector<SSounding> m_soundings;
    geo::SCylRect m_rect;
    CListOfAttributes m_attributes;
};
} // namespace s57
