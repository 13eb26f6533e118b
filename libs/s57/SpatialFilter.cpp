/*
 * Decides which kind of features a request wants from a cell by comparing the display scale with
 * limits derived from the cell's compilation scale. The detail factor multiplies these limits, and
 * the two zoom factors the group 1 and coverage ones, so set them before calling Classify.
 * Separately, it answers lookups in optional shared cell sets and per-cell entries, which Classify
 * does not consult, and turns level codes into a bracketed list.
 */
#include "s57/SpatialFilter.h"

#include "pmx/ProfileRegistryKey.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace s57
{
namespace
{
constexpr std::uint8_t WorldMapProduct = 25;
constexpr std::uint8_t OverlayProduct = 80;

std::uint32_t ToThreshold(double value)
{
    // The negated test also sends NaN to 0. The upper bound saturates because converting an
    // out-of-range double to an integer is undefined.
    if (!(value > 0))
        return 0;
    if (value >= 4294967296.0)
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}
} // namespace

std::uint32_t CSpatialFilter::GetFullThreshold(std::uint32_t compilationScale) const
{
    // Without a usable scale the limit is fixed and ignores the detail factor; otherwise 50000
    // with factor 2 gives 100000.
    if (compilationScale <= 1)
        return 10000000;
    return ToThreshold(compilationScale * m_scaleFactor);
}

std::uint32_t CSpatialFilter::GetGroup1Threshold(std::uint32_t compilationScale) const
{
    return ToThreshold(compilationScale * m_scaleFactor * m_group1Zoom);
}

std::uint32_t CSpatialFilter::GetCoverageThreshold(std::uint32_t compilationScale) const
{
    return ToThreshold(compilationScale * m_scaleFactor * m_coverageZoom);
}

int CSpatialFilter::Classify(const CCellDirectoryEntry* entry) const
{
    if (!entry)
        return Classify(1, 0);
    // A negative stored scale is no usable scale.
    return Classify(static_cast<std::uint32_t>(std::max(0, entry->GetCompilationScale())), entry->GetKey().usage.product);
}

namespace
{
const CSpatialFilter::CellSet& EmptyCellSet()
{
    static const CSpatialFilter::CellSet empty;
    return empty;
}

const CSpatialFilter::CellEntries& EmptyCellEntries()
{
    static const CSpatialFilter::CellEntries empty;
    return empty;
}

const CSpatialFilter::CellEntry& EmptyCellEntry()
{
    static const CSpatialFilter::CellEntry empty;
    return empty;
}
} // namespace

void CSpatialFilter::SetCellSet(std::shared_ptr<const CellSet> set, bool includes)
{
    m_cellSet = set && !set->empty() ? std::move(set) : nullptr;
    m_cellSetIncludes = includes;
}

void CSpatialFilter::SetCellEntries(std::shared_ptr<const CellEntries> entries, std::uint8_t entriesMode)
{
    m_cellEntries = entries && !entries->empty() ? std::move(entries) : nullptr;
    m_cellEntriesMode = entriesMode;
}

bool CSpatialFilter::PassesCellSet(const SCellKey& key) const
{
    const CellSet& set = m_cellSet ? *m_cellSet : EmptyCellSet();
    if (set.empty())
        return !m_cellSetIncludes;
    return set.contains(key) == m_cellSetIncludes;
}

const CSpatialFilter::CellEntry& CSpatialFilter::GetCellEntry(const SCellKey& key) const
{
    const CellEntries& entries = m_cellEntries ? *m_cellEntries : EmptyCellEntries();
    const auto found = entries.find(key);
    // A found entry is a reference into the map, so it may dangle once SetCellEntries replaces
    // that map.
    return found == entries.end() ? EmptyCellEntry() : found->second;
}

int CSpatialFilter::Classify(std::uint32_t compilationScale, std::uint8_t product) const
{
    // Tested before the mode, so this product gets full features at any display scale, even in
    // modes 2 and 4.
    if (product == WorldMapProduct)
        return Full();
    const std::uint32_t s = scale;
    const auto fromGroup1 = [&]
    {
        // For compilation scale 50000 and default factors the limits are 200000 and 20000000, so
        // display scale 300000 gives 1.
        if (s < GetGroup1Threshold(compilationScale))
            return 2;
        return s < GetCoverageThreshold(compilationScale) ? 1 : 0;
    };
    switch (mode)
    {
    case 0:
        return Full();
    case 1:
        return s < GetFullThreshold(compilationScale) ? Full() : fromGroup1();
    case 2:
        return s < GetCoverageThreshold(compilationScale) ? 1 : 0;
    case 3:
        // Below the full limit this gives 2 where mode 1 gives Full, and the overlay's 3 ignores
        // the all-lights flag.
        if (s < GetFullThreshold(compilationScale))
            return product == OverlayProduct ? 3 : 2;
        return fromGroup1();
    case 4:
        return 1;
    default:
        return 0;
    }
}

void CSpatialFilter::SetScaleFactor(unsigned level)
{
    // Converting before subtracting keeps level 0 from wrapping around; level 4 gives 9 / 9 + 1 =
    // 2.
    const double n = static_cast<double>(level) - 1.0;
    m_scaleFactor = n * n / 9.0 + 1.0;
}

void CSpatialFilter::SetLevelBrackets(const std::vector<std::uint16_t>& codes)
{
    m_brackets.clear();
    m_brackets.reserve(codes.size() + 7);
    std::vector<int> pending;
    const auto close = [this](int level)
    { m_brackets.emplace_back(static_cast<std::uint16_t>((1 << 8) | level), 1); };
    for (std::size_t i = 0; i < codes.size(); ++i)
    {
        const std::uint16_t c = codes[i];
        const int level = c & 0xFF;
        const int marker = c >> 8;
        if (marker != 1)
        {
            m_brackets.emplace_back(c, 0);
            continue;
        }
        bool lowerLater = false;
        for (std::size_t j = i + 1; j < codes.size() && !lowerLater; ++j)
            lowerLater = (codes[j] >> 8) == 1 && (codes[j] & 0xFF) < level;
        // The last marker-1 code has no lower one after it, so it takes the plain path below and
        // leaves nothing pending.
        if (level > 1 && lowerLater)
        {
            m_brackets.emplace_back(c, 2);
            pending.push_back(level);
            // A skipped level closes the older bracket early: for 4, 2, 1, opening 2 closes 4, as
            // 4 > 3. For 3, 2, 1, both stay open until 1, then close as 3, 2.
            while (!pending.empty() && pending.front() > level + 1)
            {
                close(pending.front());
                pending.erase(pending.begin());
            }
            continue;
        }
        m_brackets.emplace_back(c, 0);
        for (int p : pending)
            close(p);
        pending.clear();
    }
}

void ReadChartZoomFactors(double& group1, double& coverage)
{
    pmx::CProfileLocalMachine key(QStringLiteral("S57 Chart Settings"));
    group1 = key.GetDouble(QStringLiteral("Group 1 Zoom Factor"), 4.0, true);
    coverage = key.GetDouble(QStringLiteral("Coverage Zoom Factor"), 400.0, true);
}
} // namespace s57
