#pragma once
// The chart-draw settings a drawing pass reads: shown viewing and text groups, contours and units, the
// pass date, symbol and text sizes, the usages to draw and the chart's options. A value type: one lives
// in each chart draw, a copy in its worker, and drawing lists point at the one of their pass.

#include "pvc/DateTime.h"
#include "pvc/Distance.h"
#include "s57/ProductUsage.h"
#include "s57/SpatialFilter.h"

#include <QString>

#include <array>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace s57
{
struct SUsageLess
{
    bool operator()(SUsage a, SUsage b) const noexcept { return a.GetCode() < b.GetCode(); }
};

struct SChartDrawSettings
{
    static constexpr std::size_t kGroupBits = 100032;
    static constexpr std::size_t kTextGroupBits = 128;

    SChartDrawSettings();

    int depthShadeMode = 1; // 0 four shades, 1 two, 2 eight
    bool dataCoverage = false;
    // Look-up variants: symbolized area boundaries (else plain ones), simplified point symbols (else
    // paper-chart ones).
    bool symbolizedBoundaries = true;
    bool simplifiedPoints = true;
    bool fullLightSectors = false;
    std::array<std::uint8_t, 2> extraFlags{1, 1};
    bool ignoreScamin = false;
    // Cells of later groups may stop earlier ones where coverage areas overlap.
    bool laterGroups = false;
    // Tint where coverage areas overlap.
    bool overlap = true;
    // Mark features whose date attributes put them in force now.
    bool dateDependentMarks = false;
    int dateMode = 0; // 1: draw as at `date`; 2: every dated feature in force; otherwise today
    bool isolatedDangers = true;
    pvc::CDateTime date;
    // Units of heights and depths and of ranges in texts; 12 keeps metres and nautical miles.
    int heightUnit = 12;
    int rangeUnit = 12;
    pvc::CDistance safetyDepth{30.0, pvc::CDistance::Metres};
    pvc::CDistance safetyContour{30.0, pvc::CDistance::Metres};
    pvc::CDistance shallowContour{2.0, pvc::CDistance::Metres};
    pvc::CDistance deepContour{30.0, pvc::CDistance::Metres};
    // The eight-shade mode's further contours.
    std::array<pvc::CDistance, 4> furtherContours{
        pvc::CDistance{2.0, pvc::CDistance::Metres}, pvc::CDistance{2.0, pvc::CDistance::Metres},
        pvc::CDistance{30.0, pvc::CDistance::Metres}, pvc::CDistance{30.0, pvc::CDistance::Metres}};
    QString name;
    // Bit g of word g / 64: group g is shown.
    std::vector<std::uint64_t> viewingGroups = std::vector<std::uint64_t>(kGroupBits / 64);
    std::vector<std::uint64_t> textGroups = std::vector<std::uint64_t>(kTextGroupBits / 64);
    std::vector<std::pair<SUsage, bool>> usagesShown;
    int level = 5;
    std::set<SUsage, SUsageLess> knownUsages;
    std::uint8_t knownUsagesFlag = 0;
    CSpatialFilter::CellEntries classEntries;
    std::uint8_t classEntriesFlag = 0;
    // Per-class display-scale entries, by object class code.
    std::unordered_map<int, int> scaminEntries;
    float symbolSizeFactor = 1.0f;
    float textSizeFactor = 1.0f;
    bool alternativeStyle = false;
    std::uint8_t opacity = 255;
    bool oneDecimalBearings = false;
    // Nothing is drawn at a larger scale denominator.
    std::uint32_t maximumScale = 0xFFFFFFFF;
    // Not compared; the second is cleared whenever groups change.
    std::array<std::uint8_t, 2> cacheBytes{0, 0};

    void SetSymbolizedBoundaries(bool on) { symbolizedBoundaries = on; }
    void SetPointSymbols(bool simplified) { simplifiedPoints = simplified; }
    void SetSafetyDepth(const pvc::CDistance& d) { safetyDepth = d; }
    void SetSafetyContour(const pvc::CDistance& d) { safetyContour = d; }
    void SetShallowContour(const pvc::CDistance& d) { shallowContour = d; }
    void SetDeepContour(const pvc::CDistance& d) { deepContour = d; }
    void SetLevel(int newLevel) { level = newLevel; }
    void SetUsagesShown(std::vector<std::pair<SUsage, bool>> usages) { usagesShown = std::move(usages); }
    // Groups max(from, 2) to min(to, 100000) - 1; groups 0 and 1 never change.
    void SetViewingGroups(int from, int to, bool on);
    void SetViewingGroup(int group, bool on);
    // Groups max(from, 2) to min(to, 100) - 1.
    void SetTextGroups(int from, int to, bool on);
    std::vector<SUsage> GetShownUsages() const;

    // Dates within a millisecond and distances within a millimetre are equal; the cache bytes are not
    // compared.
    bool operator==(const SChartDrawSettings& other) const;

    static bool TestBit(const std::vector<std::uint64_t>& bits, std::size_t g) noexcept
    {
        return g / 64 < bits.size() && ((bits[g / 64] >> (g % 64)) & 1u) != 0;
    }
    static void SetBit(std::vector<std::uint64_t>& bits, std::size_t g, bool on)
    {
        if (g / 64 >= bits.size())
            bits.resize(g / 64 + 1);
        const std::uint64_t mask = std::uint64_t{1} << (g % 64);
        bits[g / 64] = on ? bits[g / 64] | mask : bits[g / 64] & ~mask;
    }
};
} // namespace s57
