#pragma once
// The chart-draw settings a drawing pass reads: shown viewing and text groups, the pass date, symbol
// and text sizes, the alternative style.

#include "pvc/DateTime.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace s57
{
struct SChartDrawSettings
{
    static constexpr std::size_t kGroupBits = 100000;

    // Bit g of word g / 64: group g is shown.
    std::vector<std::uint64_t> viewingGroups = std::vector<std::uint64_t>((kGroupBits + 63) / 64);
    std::vector<std::uint64_t> textGroups = std::vector<std::uint64_t>((kGroupBits + 63) / 64);
    int dateMode = 0; // 1: draw as at `date`; 2: every dated feature in force; otherwise today
    pvc::CDateTime date;
    float symbolSizeFactor = 1.0f;
    float textSizeFactor = 1.0f;
    bool alternativeStyle = false;
    // Units of heights and depths and of ranges in texts; 12 keeps metres and nautical miles.
    int heightUnit = 12;
    int rangeUnit = 12;
    bool oneDecimalBearings = false;
    // Look-up variants: simplified point symbols (else paper-chart ones), symbolized area boundaries
    // (else plain ones).
    bool simplifiedPoints = true;
    bool symbolizedBoundaries = false;
    bool ignoreScamin = false;
    // Mark features whose date attributes put them in force now.
    bool dateDependentMarks = false;
    // Per-class display-scale entries, by object class code.
    std::unordered_map<int, int> scaminEntries;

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
