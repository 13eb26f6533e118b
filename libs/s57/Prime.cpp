#include "s57/Prime.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace s57
{
namespace
{
constexpr unsigned kPrimeLimit = 199999;
// 1, then every prime up to kPrimeLimit. Built by the compiler, here only, since it takes seconds.
constexpr std::size_t kPrimeTableSize = 17985;

constexpr std::array<unsigned, kPrimeTableSize> MakePrimeTable()
{
    // Sieve of the odd numbers only: index i stands for 2i + 1.
    constexpr unsigned kOdd = kPrimeLimit / 2 + 1;
    std::array<bool, kOdd> composite{};
    for (unsigned i = 1; (2 * i + 1) * (2 * i + 1) <= kPrimeLimit; ++i)
    {
        if (composite[i])
            continue;
        const unsigned p = 2 * i + 1;
        for (unsigned m = p * p; m <= kPrimeLimit; m += 2 * p)
            composite[m / 2] = true;
    }
    std::array<unsigned, kPrimeTableSize> table{};
    std::size_t n = 0;
    table[n++] = 1;
    table[n++] = 2;
    for (unsigned i = 1; i < kOdd && n < kPrimeTableSize; ++i)
    {
        if (!composite[i])
            table[n++] = 2 * i + 1;
    }
    return table;
}

constexpr std::array<unsigned, kPrimeTableSize> kPrimeTable = MakePrimeTable();
static_assert(kPrimeTable[kPrimeTableSize - 1] == kPrimeLimit, "the table ends at the last prime below 200000");
} // namespace

unsigned NextPrimeAbove(unsigned n)
{
    if (n >= kPrimeLimit)
        return n;
    std::size_t index = 8992;
    for (std::size_t step = 4496; step > 0; step >>= 1)
    {
        if (kPrimeTable[index] > n)
            index -= step;
        else
            index += step;
    }
    while (kPrimeTable[index] <= n)
        ++index;
    return kPrimeTable[index];
}

unsigned NextPrimeAtLeast(unsigned n)
{
    if (n >= kPrimeLimit)
        return n;
    // Past the table's leading 1.
    return *std::lower_bound(kPrimeTable.begin() + 1, kPrimeTable.end(), n);
}
} // namespace s57
