// Defaults, group setters and the tolerant equality of the chart-draw settings.
#include "s57/draw/ChartDrawSettings.h"

#include <algorithm>
#include <cmath>

namespace s57
{
namespace
{
// Dates are compared as day counts, so a millisecond is 1/86400000 of a day, about 1.16e-8.
constexpr double kMillisecondDays = 1.0 / 86400000.0;
constexpr double kMillimetre = 0.001;

// Converts both sides to metres, so the same depth given in two units is equal. The tolerance does
// not chain: 30.0 equals 30.0009 and 30.0009 equals 30.0018, yet 30.0 and 30.0018 differ.
bool SameDistance(const pvc::CDistance& a, const pvc::CDistance& b) noexcept
{
    return std::abs(pvc::Metres(a) - pvc::Metres(b)) <= kMillimetre;
}
} // namespace

// The clock is read here, so two default objects built more than a millisecond apart compare
// unequal; copy one to get an equal.
SChartDrawSettings::SChartDrawSettings() : date(pvc::CDateTime::Now())
{
    // Set directly, because SetViewingGroups starts at group 2 and cannot reach this one.
    SetBit(viewingGroups, 1, true);
    for (std::size_t g = 10000; g < 30000; ++g)
        SetBit(viewingGroups, g, true);
    // Has to follow the loop above, which has just switched these three on.
    for (const std::size_t g : {23010, 24020, 24050})
        SetBit(viewingGroups, g, false);
    SetBit(textGroups, 1, true);
    for (std::size_t g = 10; g < 20; ++g)
        SetBit(textGroups, g, true);
    const std::vector<SUsage>& chart = GetChartUsages();
    for (const SUsage usage : GetAllUsages())
        usagesShown.emplace_back(usage, std::find(chart.begin(), chart.end(), usage) != chart.end());
    knownUsages.insert(chart.begin(), chart.end());
}

void SChartDrawSettings::SetViewingGroups(int from, int to, bool on)
{
    // The end is excluded: (0, 5) changes 2, 3 and 4. The limits also keep g non-negative for the
    // cast and under kGroupBits, so a full-sized vector is not grown.
    for (int g = std::max(from, 2); g < std::min(to, 100000); ++g)
        SetBit(viewingGroups, static_cast<std::size_t>(g), on);
    cacheBytes[1] = 0;
}

void SChartDrawSettings::SetViewingGroup(int group, bool on)
{
    // For group 1 the range is clipped to nothing, though the cache byte is still cleared.
    SetViewingGroups(group, group + 1, on);
}

void SChartDrawSettings::SetTextGroups(int from, int to, bool on)
{
    for (int g = std::max(from, 2); g < std::min(to, 100); ++g)
        SetBit(textGroups, static_cast<std::size_t>(g), on);
    cacheBytes[1] = 0;
}

std::vector<SUsage> SChartDrawSettings::GetShownUsages() const
{
    std::vector<SUsage> shown;
    for (const auto& [usage, on] : usagesShown)
        if (on)
            shown.push_back(usage);
    return shown;
}

// A new field has to be added here by hand, or settings that differ only in it compare equal.
bool SChartDrawSettings::operator==(const SChartDrawSettings& o) const
{
    if (depthShadeMode != o.depthShadeMode || dataCoverage != o.dataCoverage ||
        symbolizedBoundaries != o.symbolizedBoundaries || simplifiedPoints != o.simplifiedPoints ||
        fullLightSectors != o.fullLightSectors || extraFlags != o.extraFlags)
        return false;
    // Compared whatever dateMode is, even where the date is not the one drawn.
    if (std::abs(date.GetValue() - o.date.GetValue()) > kMillisecondDays)
        return false;
    if (heightUnit != o.heightUnit || rangeUnit != o.rangeUnit)
        return false;
    if (!SameDistance(safetyDepth, o.safetyDepth) || !SameDistance(safetyContour, o.safetyContour) ||
        !SameDistance(shallowContour, o.shallowContour) || !SameDistance(deepContour, o.deepContour))
        return false;
    for (std::size_t i = 0; i < furtherContours.size(); ++i)
        if (!SameDistance(furtherContours[i], o.furtherContours[i]))
            return false;
    if (viewingGroups != o.viewingGroups || textGroups != o.textGroups || name != o.name || level != o.level)
        return false;
    if (usagesShown.size() != o.usagesShown.size())
        return false;
    // Compared by position, so the same usages in another order are unequal.
    for (std::size_t i = 0; i < usagesShown.size(); ++i)
        if (!(usagesShown[i].first == o.usagesShown[i].first) ||
            usagesShown[i].second != o.usagesShown[i].second)
            return false;
    // The size test comes first because std::equal takes its length from the left set alone.
    if (knownUsagesFlag != o.knownUsagesFlag || knownUsages.size() != o.knownUsages.size() ||
        !std::equal(knownUsages.begin(), knownUsages.end(), o.knownUsages.begin()))
        return false;
    if (classEntriesFlag != o.classEntriesFlag || classEntries != o.classEntries ||
        scaminEntries != o.scaminEntries)
        return false;
    return symbolSizeFactor == o.symbolSizeFactor && textSizeFactor == o.textSizeFactor &&
           alternativeStyle == o.alternativeStyle && ignoreScamin == o.ignoreScamin &&
           laterGroups == o.laterGroups && overlap == o.overlap &&
           dateDependentMarks == o.dateDependentMarks && dateMode == o.dateMode && opacity == o.opacity &&
           oneDecimalBearings == o.oneDecimalBearings && maximumScale == o.maximumScale &&
           isolatedDangers == o.isolatedDangers;
}
} // namespace s57
