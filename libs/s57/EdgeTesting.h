#pragma once
// Ragged lines for the edge simplifier's tests and benchmarks.

#include <cstddef>
#include <random>
#include <vector>

namespace s57test
{
// Midpoint displacement between two ends at 0: 2^levels + 1 offsets, each level's displacement 0.55
// times the one before.
inline std::vector<double> MidpointDisplacement(int levels, unsigned seed, double amplitude)
{
    std::mt19937 rng(seed);
    std::vector<double> offsets{0, 0};
    for (int l = 0; l < levels; ++l, amplitude *= 0.55)
    {
        std::normal_distribution<double> n(0, amplitude);
        std::vector<double> next;
        for (std::size_t i = 0; i + 1 < offsets.size(); ++i)
        {
            next.push_back(offsets[i]);
            next.push_back((offsets[i] + offsets[i + 1]) / 2 + n(rng));
        }
        next.push_back(offsets.back());
        offsets = std::move(next);
    }
    return offsets;
}
} // namespace s57test
