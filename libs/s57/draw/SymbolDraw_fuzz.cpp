// Arbitrary vector symbol texts (the input of the vector-command fuzz target: a flag byte, then the text)
// translated and drawn as a point symbol, a line style along a bent line and a pattern over a ring with
// a hole, each called symbol resolved to the symbol itself: no crash, no endless drawing, and the
// symbol's extent is a rectangle.
#include "s57/SymbolFuzzInput.h"
#include "s57/draw/DrawContext.h"
#include "s57/draw/SymbolDraw.h"
#include "testing/drawrec/DrawRecorder.h"

#include <QPainter>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using namespace s57;

void Resolve(CSymbol& symbol, const CSymbol& target)
{
    for (SSymbolRef& reference : symbol.GetSymbols())
        reference.symbol = &target;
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
        return 0;
    const CSymbol::SBox box{-500, -500, 500, 500};
    CSymbol point("SymbolVector", "FUZZ0001", box, "", "", 2540, points, symbols, {}, commands);
    Resolve(point, point);
    CSymbol line("LineVector", "FUZZ0002", box, "", "", 2540, points, symbols, {}, commands, (data[0] & 2) != 0);
    Resolve(line, point);
    CSymbol pattern("PatternVector", "FUZZ0003", box, "", "", 2540, points, symbols, {}, commands,
                    int(data[0] >> 2) * 20, (data[0] & 2) != 0);
    Resolve(pattern, point);

    zvtest::CDrawRecorder device(64, 64);
    QPainter painter(&device);
    CDrawContext::Palette palette{};
    CDrawContext dc(painter, palette);
    for (const double rotation : {0.0, 45.0})
    {
        point.DrawAt(dc, {32, 32}, rotation, 100);
        const geo::RECT extent = point.GetExtent({32, 32}, rotation, 100);
        if (extent.left > extent.right || extent.top > extent.bottom)
            std::abort();
    }
    vc::CPixelPolylines bent;
    bent.points = {{-10, 5}, {40, 5}, {40, 60}, {70, 30}};
    bent.counts = {4};
    line.DrawAlongPolylines(dc, bent, 100);
    vc::CPixelPolygons ring;
    ring.AddRing({{-5, -5}, {70, -5}, {70, 70}, {-5, 70}});
    ring.AddRing({{20, 20}, {40, 20}, {40, 40}, {20, 40}});
    pattern.FillPattern(dc, ring, {37, -11}, 100, {32, 32});
    return 0;
}
