// Arbitrary vector symbol texts into the translator: no crash; a refused text throws only our exception
// and adds nothing to the lists; an accepted one leaves every command's points and symbols in range.
#include "s57/SymbolFuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using namespace s57;

// The sum is taken in long long, so two 32-bit fields near their limit can't wrap round to a small
// value. A range may end exactly at the size: first 3 and count 2 pass for 5 points, first 4 and
// count 2 don't.
bool InRange(long long first, long long count, std::size_t size)
{
    return first >= 0 && count >= 0 && first + count <= (long long)size;
}

void Check(const std::vector<CSymbol::SPoint>& points, const std::vector<SSymbolRef>& symbols,
           const std::vector<CSymbol::SCommand>& commands)
{
    for (const auto& c : commands)
    {
        bool ok = true;
        switch (c.type)
        {
        case 0:
        case 1:
            break;
        case 2:
        case 3:
        case 6:
            ok = c.b > 0 && InRange(c.a, c.b, points.size());
            break;
        case 4:
        case 5:
        case 7:
            ok = InRange(c.a, 1, points.size());
            break;
        case 8:
        case 9:
        case 10:
            ok = InRange(c.a, 1, symbols.size()) && InRange(c.b, 1, points.size());
            break;
        case 14:
            // Each field packs a run of points: start in the low 16 bits, signed count in the high
            // 16. 0x00030005 means points 5 to 7, so at least 8 must exist. A zero field stands
            // for no run, and a count of zero or less is checked as a single point.
            for (const std::int32_t part : {c.a, c.b, c.c})
            {
                const int start = part & 0xFFFF;
                const int count = std::int16_t(std::uint32_t(part) >> 16);
                ok = ok && (part == 0 || InRange(start, count > 0 ? count : 1, points.size()));
            }
            break;
        // A type not listed above aborts as well, so a new command type needs its own case here.
        default:
            ok = false;
        }
        if (!ok)
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::vector<CSymbol::SPoint> points;
    std::vector<SSymbolRef> symbols;
    std::vector<CSymbol::SCommand> commands;
    if (!TranslateFuzzSymbol(data, size, points, symbols, commands))
    {
        if (!points.empty() || !symbols.empty() || !commands.empty())
            std::abort();
        return 0;
    }
    Check(points, symbols, commands);
    return 0;
}
