/*
 * Builds a list of soundings from one vector record, filters it by rectangle, and stores, reloads
 * and prints it. The constructor fills the list and grows the bounding rectangle in one pass, so
 * the two agree in a freshly built vector, and the archive then carries both. The iterator borrows
 * the vector's list: the vector must outlive it, the list must not change meanwhile, and Next must
 * have returned true before Get is called. The text dump walks the list through that same iterator
 * with a world filter.
 */
#include "s57/VectorSounding.h"

#include "archive/Archive.h"
#include "mfcx/ArchiveSchema.h"
#include "pvc/Distance.h"
#include "s57/FeatureRecord.h"
#include "s57/S32Groups.h"
#include "s57/VectorPoint.h"
#include "s57/VectorRecord.h"
#include "win/FrameworkException.h"

#include <QTextStream>

#include <algorithm>
#include <cstddef>

ARCH_IMPLEMENT_SERIAL(s57::CVector_Sounding, arch::CObject, 1)

namespace s57
{
namespace
{
constexpr std::uint64_t SoundingBytes = 16;
} // namespace

CVector_Sounding::CVector_Sounding(const CVectorRecord& record, std::uint32_t comf, std::uint32_t somf)
{
    m_attributes.LoadFromVectorRecord(record);
    // The 1.0 forces floating-point division: with somf 100 a VE3D of 1234 becomes 12.34 metres.
    const double factor = somf != 0 ? 1.0 / somf : 0.1;
    // The order of these labels fixes the order inside yxz below: latitude first, then longitude,
    // then depth.
    const CS32Groups<3> soundings(record, "SG3D", {"YCOO", "XCOO", "VE3D"});
    m_soundings.reserve(soundings.GetTotalRepeatCount());
    soundings.ForEach(
        [&](const std::array<std::int32_t, 3>& yxz)
        {
            const geo::SCylPoint p = ConvertRecordPosition(yxz[0], yxz[1], comf);
            m_soundings.push_back({p, yxz[2] * factor});
            m_rect = m_rect.Include(p);
        });
}

CVector_Sounding& CVector_Sounding::Null()
{
    static CVector_Sounding null;
    return null;
}

bool CVector_Sounding::CSoundingIterator::Next()
{
    const auto size = static_cast<std::ptrdiff_t>(m_soundings->size());
    while (++m_index < size)
        if (m_filter.Contains((*m_soundings)[static_cast<std::size_t>(m_index)].position))
            return true;
    // Parked at the end, so a further call steps past it, fails the test and comes back here: Next
    // keeps returning false.
    m_index = size;
    return false;
}

void CVector_Sounding::Serialize(arch::CArchive& ar)
{
    mfcx::SerializeSchemaVersion(ar, 1, 1);
    if (ar.IsStoring())
    {
        // The load below reads in this same order and with these same widths, so change both
        // together.
        ar << static_cast<std::int32_t>(GetReferenceCount()) << m_attributes << m_rect
           << static_cast<std::uint32_t>(m_soundings.size());
        for (const SSounding& s : m_soundings)
            ar << s.position << s.depth;
        return;
    }
    std::int32_t refs = 0;
    CListOfAttributes attributes;
    geo::SCylRect rect;
    std::uint32_t count = 0;
    ar >> refs >> attributes >> rect >> count;
    const auto left = ar.GetBytesLeft();
    // SoundingBytes is 64 bits wide, so the product cannot wrap for a 32-bit count; 1000 soundings
    // need 16000 bytes left. Without a known length the test is skipped.
    if (left && count * SoundingBytes > *left)
        throw win::CArchiveException(win::CArchiveException::endOfFile, ar.GetFileName());
    // Stored as latitude, longitude (int32 each) and depth (double): the sounding's own layout.
    static_assert(sizeof(SSounding) == SoundingBytes && offsetof(SSounding, position) == 0 &&
                  sizeof(geo::SCylPoint) == 8 && offsetof(SSounding, depth) == 8);
    std::vector<SSounding> soundings;
    ar.ReadRecords(soundings, count, [](arch::CArchive& in, SSounding& s) { in >> s.position >> s.depth; });
    // Members are touched only from here on, once the reads into locals are done; a throw above
    // therefore changes nothing.
    SetReferenceCount(refs);
    m_attributes = std::move(attributes);
    m_rect = rect;
    m_soundings = std::move(soundings);
}

void CVector_Sounding::DumpText(QTextStream& out, int indent, unsigned flags) const
{
    m_attributes.DumpText(out, indent, flags);
    const QString blanks(std::max(indent, 0), u' ');
    if (flags & eDumpReferenceCount)
        out << blanks << "ReferenceCount " << GetReferenceCount() << "\n";
    if (flags & eDumpSummary)
        out << blanks << "BoundingCylRect " << m_rect.ToString() << "\n";
    if (!(flags & eDumpDetail))
        return;
    // Composed first and written at once; depths in metres with three decimals whatever the stream's
    // own distance format.
    QString text;
    const QString lineIndent(std::max(indent, 0) + 1, u' ');
    const pvc::CDistance::CFmtHighPrecision format;
    int written = 0;
    CSoundingIterator it(*this, geo::SCylRect::World());
    while (it.Next())
    {
        // Tested before the line is added: with a limit of 3, five soundings give three lines and
        // the dots, while exactly three give no dots.
        if (written == GetDumpListLimit())
        {
            text += lineIndent + QStringLiteral("...\n");
            break;
        }
        text += lineIndent + it.Get().position.ToString() + u' ' +
                format(pvc::CDistance(it.Get().depth, pvc::CDistance::Metres), pvc::CDistance::Metres) + u'\n';
        ++written;
    }
    out << text;
}
} // namespace s57
