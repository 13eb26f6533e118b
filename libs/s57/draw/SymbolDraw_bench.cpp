// Symbols into a 1920 × 1080 image with the routeing library's symbols: 10k point symbols (target
// under 5 ms), a complex line of 100k vertices (under 10 ms) and a pattern over a full-screen ring with
// a hole (under 3 ms).
#include "file/FileName.h"
#include "s57/PresentationLibrary.h"
#include "s57/SymbolLookup.h"
#include "s57/draw/DrawContext.h"
#include "s57/draw/SymbolDraw.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace
{
using namespace s57;

// The library is built on the first call and then kept, so the symbol pointers the benchmarks take
// from it stay valid. Each benchmark calls this before its timed loop.
const CPresentationLibrary& Routeing()
{
    static const CPresentationLibrary library(0, nullptr, 0, file::CFileName());
    return library;
}

// Member order matters: the painter opens on the image and the context wraps the painter, so both
// are destroyed before the image they draw on.
struct SCanvas
{
    QImage image{1920, 1080, QImage::Format_ARGB32_Premultiplied};
    QPainter painter;
    CDrawContext dc;

    SCanvas()
        : painter(&image), dc(painter, CDrawContext::MakePalette(Routeing().GetPaletteDB().GetPalette(0)))
    {
        image.fill(Qt::white);
    }
};

void PointSymbols(benchmark::State& state)
{
    const CSymbolDBPoint& table = Routeing().GetPointSymbols();
    std::vector<const CSymbol*> symbols;
    // The name test drops a value whose symbol goes by another name than the builtin one for that
    // value.
    for (int value = 0; value < 2000; ++value)
        if (const CSymbol* s = table.GetSymbol(value); s && s->GetName() == table.GetBuiltinName(value))
            symbols.push_back(s);
    struct SPlace
    {
        const CSymbol* symbol;
        geo::SPixelF position;
        float rotation;
    };
    // The fixed seed gives the same places on every run, so timings compare. Rotations are the
    // eight multiples of 45 from 0 to 315.
    std::mt19937 random(7);
    std::vector<SPlace> places;
    for (int i = 0; i < 10000; ++i)
        places.push_back({symbols[random() % symbols.size()],
                          {float(random() % 1920), float(random() % 1080)},
                          float(random() % 8) * 45.0f});
    SCanvas canvas;
    for (auto _ : state)
        for (const SPlace& p : places)
            p.symbol->DrawAt(canvas.dc, p.position, p.rotation, 100);
    state.SetItemsProcessed(state.iterations() * std::int64_t(places.size()));
}
BENCHMARK(PointSymbols)->Unit(benchmark::kMillisecond);

void ComplexLine(benchmark::State& state)
{
    const CSymbol* style = GetLineStyleSymbol(Routeing().GetLineStyles(), FindLineStyleByName(Routeing().GetLineStyles(), "DWRUTE51"));
    vc::CPixelPolylines line;
    // A wave over the screen, row after row: 100k vertices about 4 pixels apart.
    for (int i = 0; i < 100000; ++i)
    {
        // Odd rows run from right to left, which keeps the line continuous: point 999 ends row 0
        // at x 1898.1 and point 1000 starts row 1 at x 1900, 10 pixels lower.
        const int row = i / 1000;
        const float x = float(i % 1000) * 1.9f;
        line.points.push_back({row % 2 == 0 ? x : 1900 - x, float(row * 10) + 5 * std::sin(float(i) * 0.3f)});
    }
    // One count that covers every point makes this a single polyline.
    line.counts.push_back(std::int32_t(line.points.size()));
    SCanvas canvas;
    for (auto _ : state)
        style->DrawAlongPolylines(canvas.dc, line, 100);
}
BENCHMARK(ComplexLine)->Unit(benchmark::kMillisecond);

void PatternFill(benchmark::State& state)
{
    const CSymbol* pattern = GetPatternSymbol(Routeing().GetAreaPatterns(), FindPatternByName(Routeing().GetAreaPatterns(), "PRTSUR01"));
    vc::CPixelPolygons ring;
    // The outer ring reaches 10 pixels past the image on each side, so the fill covers the whole
    // screen but for the 700 by 500 hole.
    ring.AddRing({{-10, -10}, {1930, -10}, {1930, 1090}, {-10, 1090}});
    ring.AddRing({{600, 300}, {1300, 300}, {1300, 800}, {600, 800}});
    SCanvas canvas;
    for (auto _ : state)
        pattern->FillPattern(canvas.dc, ring, {0, 0}, 100, {960, 540});
}
BENCHMARK(PatternFill)->Unit(benchmark::kMillisecond);
} // namespace
