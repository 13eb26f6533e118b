#pragma once
// A per-cell store of area assembly outcomes: for every area set whose assembly did more than chain
// whole edges, the recipe that replays it, keyed by the set's areas id. Read from the XML a cell folder
// may carry, or filled while a cell loads.

#include "s57/VectorAreas.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

namespace s57
{
class CCellCatalyst
{
public:
    // Empty, for recording.
    CCellCatalyst(std::uint32_t edition, std::uint32_t update, double tolerance);
    // From catalyst XML in any text encoding with or without its mark. Throws env::CExceptionUser for
    // malformed XML, a schema other than 1, and bad position or edge lists, in the context
    // "Initialising catalyst data".
    CCellCatalyst(const char* bytes, std::size_t length);

    // The entry under the id, or empty.
    std::shared_ptr<const SVector_AreasCatalyst> Find(const AreasId& id) const;
    // Ignores an empty entry; an entry already under the id stays.
    void Add(const AreasId& id, std::shared_ptr<const SVector_AreasCatalyst> entry);

    double GetTolerance() const noexcept { return m_tolerance; }
    std::uint32_t GetEdition() const noexcept { return m_edition; }
    std::uint32_t GetUpdate() const noexcept { return m_update; }
    bool IsVersion(std::uint32_t edition, std::uint32_t update) const noexcept
    {
        return edition == m_edition && update == m_update;
    }
    std::size_t GetCount() const noexcept { return m_entries.size(); }

private:
    std::uint32_t m_edition = 0;
    std::uint32_t m_update = 0;
    double m_tolerance = 0;
    std::map<AreasId, std::shared_ptr<const SVector_AreasCatalyst>, SAreasIdLess> m_entries;
};

std::shared_ptr<CCellCatalyst> MakeCellCatalyst(std::uint32_t edition, std::uint32_t update, double tolerance);

// The number rules of catalyst texts, for the reader and its tests: every token is trimmed, leading
// zeros are skipped (also after a sign, so nothing reads as octal), 0x starts hexadecimal, and a token
// not wholly consumed reads as 0.
namespace catalyst
{
// A minus sign gives the two's complement; beyond 32 bits gives 4294967295.
std::uint32_t ReadUnsigned(QStringView token);
// 0 outside -32768 .. 32767.
std::int16_t ReadCount(QStringView token);
// 0 for a first vertex above 65535.
std::uint16_t ReadFirst(QStringView token);
// Decimal notation only; 0 beyond the largest finite double.
double ReadReal(QStringView token);
// 0.00003 within 1e-10 exactly, else rounded half away from zero to 11 decimal places.
double RoundTolerance(double value);
} // namespace catalyst
} // namespace s57
