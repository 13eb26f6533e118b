// Every point symbol, line style and pattern of the built-in libraries A, B, C, D and F drawn on one sheet
// each: symbols upright and turned by 45 degrees, line styles along a bent line, patterns over a ring
// with a hole split into two areas that must share one grid. Compared with the committed goldens.
#include "file/FileName.h"
#include "s57/PresentationLibrary.h"
#include "s57/draw/DrawContext.h"
#include "s57/draw/SymbolDraw.h"
#include "s57/draw/GuiTesting.h"
#include "s57/draw/SymbolTesting.h"
#include "testing/drawrec/DrawingGolden.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <vector>

namespace
{
using namespace s57;

// Each symbol of a table once: a number whose symbol carries its own name (the others fall back).
std::vector<const CSymbol*> Symbols(const CSymbolDB& table)
{
    std::vector<const CSymbol*> found;
    for (int value = 0; value < 2000; ++value)
        if (const CSymbol* s = table.GetSymbol(value); s && s->GetName() == table.GetBuiltinName(value))
            found.push_back(s);
    return found;
}

struct SSheet
{
    int kind;
    const char* golden;
};

class SymbolSheets : public s57test::CGuiTest, public ::testing::WithParamInterface<SSheet>
{
};

constexpr int kWidth = 960;
constexpr int kCell = 80;     // a symbol's square, twice side by side
constexpr int kLineBand = 90; // a line style's band
constexpr int kRingBand = 220;
constexpr double kDpi = 100;

QImage DrawSheet(const CPresentationLibrary& library)
{
    const auto points = Symbols(library.GetPointSymbols());
    const auto lines = Symbols(library.GetLineStyles());
    const auto patterns = Symbols(library.GetAreaPatterns());
    const int perRow = kWidth / (2 * kCell);
    const int symbolRows = (int(points.size()) + perRow - 1) / perRow;
    const int lineTop = symbolRows * kCell;
    const int linesPerRow = 2;
    const int lineRows = (int(lines.size()) + linesPerRow - 1) / linesPerRow;
    const int ringTop = lineTop + lineRows * kLineBand;
    const int ringsPerRow = 3;
    const int ringRows = (int(patterns.size()) + ringsPerRow - 1) / ringsPerRow;
    QImage image(kWidth, ringTop + ringRows * kRingBand, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    CDrawContext dc(painter, CDrawContext::MakePalette(library.GetPaletteDB().GetPalette(0)));
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        const float x = float(int(i) % perRow * 2 * kCell + kCell / 2);
        const float y = float(int(i) / perRow * kCell + kCell / 2);
        points[i]->DrawAt(dc, {x, y}, 0, kDpi);
        points[i]->DrawAt(dc, {x + kCell, y}, 45, kDpi);
    }
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        const float x = float(int(i) % linesPerRow * (kWidth / linesPerRow) + 20);
        const float y = float(lineTop + int(i) / linesPerRow * kLineBand);
        vc::CPixelPolylines bent;
        bent.points = {{x, y + 70}, {x + 150, y + 20}, {x + 300, y + 70}, {x + 330, y + 30}, {x + 440, y + 40}};
        bent.counts = {std::int32_t(bent.points.size())};
        lines[i]->DrawAlongPolylines(dc, bent, kDpi);
    }
    for (std::size_t i = 0; i < patterns.size(); ++i)
    {
        const int x = int(i) % ringsPerRow * (kWidth / ringsPerRow) + 20;
        const int y = ringTop + int(i) / ringsPerRow * kRingBand + 10;
        const int w = kWidth / ringsPerRow - 40;
        const int h = kRingBand - 20;
        const int mid = x + w / 2;
        // The ring's two halves as two areas (two cells), each holding half of the hole.
        vc::CPixelPolygons left;
        left.AddRing({{float(x), float(y)}, {float(mid), float(y)}, {float(mid), float(y + h / 4)},
                      {float(x + w / 4), float(y + h / 4)}, {float(x + w / 4), float(y + 3 * h / 4)},
                      {float(mid), float(y + 3 * h / 4)}, {float(mid), float(y + h)}, {float(x), float(y + h)}});
        vc::CPixelPolygons right;
        right.AddRing({{float(mid), float(y)}, {float(x + w), float(y)}, {float(x + w), float(y + h)},
                       {float(mid), float(y + h)}, {float(mid), float(y + 3 * h / 4)},
                       {float(x + 3 * w / 4), float(y + 3 * h / 4)}, {float(x + 3 * w / 4), float(y + h / 4)},
                       {float(mid), float(y + h / 4)}});
        const geo::POINT centre{kWidth / 2, image.height() / 2};
        patterns[i]->FillPattern(dc, left, {0, 0}, kDpi, centre);
        patterns[i]->FillPattern(dc, right, {0, 0}, kDpi, centre);
    }
    painter.end();
    return image;
}

TEST_P(SymbolSheets, EverySymbolStyleAndPatternDrawsAsCommitted)
{
    const CPresentationLibrary library(GetParam().kind, nullptr, 0, file::CFileName());
    ASSERT_FALSE(Symbols(library.GetPointSymbols()).empty());
    EXPECT_TRUE(zvtest::MatchesDrawingGolden(DrawSheet(library), QString("libs/s57/draw/golden/") + GetParam().golden));
}

// Drawn alone, every point symbol stays inside the extent that the hit query and the boxes use.
TEST_P(SymbolSheets, EveryPointSymbolStaysInItsExtent)
{
    const CPresentationLibrary library(GetParam().kind, nullptr, 0, file::CFileName());
    CDrawContext::Palette palette{};
    for (const CSymbol* symbol : Symbols(library.GetPointSymbols()))
        for (const double rotation : {0.0, 45.0})
        {
            QImage image(300, 300, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            {
                QPainter painter(&image);
                CDrawContext dc(painter, palette);
                symbol->DrawAt(dc, {150.4f, 149.7f}, rotation, kDpi);
            }
            const geo::RECT extent = symbol->GetExtent({150.4f, 149.7f}, rotation, kDpi);
            int outside = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) != 0 &&
                        (x < extent.left || x >= extent.right || y < extent.top || y >= extent.bottom))
                        ++outside;
            EXPECT_EQ(outside, 0) << symbol->GetName().toStdString() << " at " << rotation;
        }
}

// Point symbols composed from their kept images set exactly the pixels that drawing them sets: every
// symbol, at several rotations, whole and fractional pivots, near and across the image's edges, over a
// noisy background, on each image format, with and without clips, with opaque and translucent contexts
// and two palettes sharing one cache, plain and antialiased.
TEST_P(SymbolSheets, KeptSymbolImagesDrawTheSamePixels)
{
    const CPresentationLibrary library(GetParam().kind, nullptr, 0, file::CFileName());
    const auto symbols = Symbols(library.GetPointSymbols());
    const CDrawContext::Palette day = CDrawContext::MakePalette(library.GetPaletteDB().GetPalette(0));
    const CDrawContext::Palette night =
        CDrawContext::MakePalette(library.GetPaletteDB().GetPalette(CPaletteDB::eNight));
    struct SContext
    {
        const CDrawContext::Palette* palette;
        int opacity;
    };
    const SContext contexts[] = {{&day, 255}, {&night, 255}, {&day, 128}};
    const QImage::Format formats[] = {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32,
                                      QImage::Format_ARGB32};
    constexpr int kSize = 120;
    std::mt19937 random(GetParam().kind + 11);
    QImage noise(kSize, kSize, QImage::Format_ARGB32);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            noise.setPixel(x, y, qRgba(int(random() % 256), int(random() % 256), int(random() % 256),
                                       y < kSize / 2 ? 255 : int(random() % 256)));
    const std::size_t keptBefore = GetKeptSymbolImageCount();
    std::size_t variant = 0;
    int cases = 0;
    int differing = 0;
    for (const CSymbol* symbol : symbols)
        for (const double rotation : {0.0, 30.0, 45.0, 90.0, 200.0})
        {
            ++variant;
            const SContext& context = contexts[variant % std::size(contexts)];
            const QImage::Format format = formats[variant / 3 % std::size(formats)];
            // Pivots with the phase of a kept image: inside, across an edge, and whole pixels.
            const float phaseX = float(random() % 8) / 8;
            const float phaseY = float(random() % 5) / 5;
            const geo::SPixelF pivots[] = {{40 + phaseX, 70 + phaseY},
                                           {60 + phaseX, 55 + phaseY},
                                           {2 + phaseX, kSize - 3 + phaseY},
                                           {kSize - 4 + phaseX, -5 + phaseY},
                                           {-7 + phaseX, 30 + phaseY},
                                           {float(random() % kSize), float(random() % kSize)}};
            // Without a clip, with a rectangle and with a region of two rectangles.
            const int clip = int(variant / 9 % 3);
            const auto setClip = [clip](QPainter& painter)
            {
                if (clip == 1)
                    painter.setClipRect(20, 15, 70, 80);
                else if (clip == 2)
                    painter.setClipRegion(QRegion(0, 0, 50, 50) + QRegion(45, 60, 70, 40));
            };
            for (std::size_t pass = 0; pass < 2 * std::size(pivots); ++pass)
            {
                const geo::SPixelF& pivot = pivots[pass / 2];
                const bool antialiased = pass % 2 != 0;
                QImage kept = noise.convertToFormat(format);
                QImage drawn = kept;
                {
                    QPainter painter(&kept);
                    painter.setRenderHint(QPainter::Antialiasing, antialiased);
                    setClip(painter);
                    CDrawContext dc(painter, *context.palette, context.opacity);
                    // The first drawing at a phase only remembers it; later ones compose the image.
                    for (int i = 0; i < 3; ++i)
                        symbol->DrawAt(dc, pivot, rotation, kDpi);
                }
                {
                    QPainter painter(&drawn);
                    painter.setRenderHint(QPainter::Antialiasing, antialiased);
                    setClip(painter);
                    CDrawContext dc(painter, *context.palette, context.opacity);
                    for (int i = 0; i < 3; ++i)
                        DrawSymbolThroughPainter(*symbol, dc, pivot, rotation, kDpi);
                }
                ++cases;
                if (kept != drawn)
                {
                    ++differing;
                    ADD_FAILURE() << symbol->GetName().toStdString() << " at " << rotation << " degrees, pivot "
                                  << pivot.x << "," << pivot.y << ", format " << int(format) << ", opacity "
                                  << context.opacity << ", clip " << clip << ", antialiased "
                                  << antialiased;
                }
            }
        }
    EXPECT_EQ(differing, 0) << "of " << cases;
    // The images were used: most symbols have no texts and no translucent layers.
    EXPECT_GT(GetKeptSymbolImageCount(), keptBefore + symbols.size());
}

INSTANTIATE_TEST_SUITE_P(BuiltinTexts, SymbolSheets,
                         ::testing::Values(SSheet{0, "symbols-a.png"}, SSheet{1, "symbols-b.png"},
                                           SSheet{2, "symbols-c.png"}, SSheet{12, "symbols-f.png"},
                                           SSheet{7, "symbols-d.png"}),
                         [](const ::testing::TestParamInfo<SSheet>& info)
                         { return std::string("Text") + "ABCFD"[info.index]; });
} // namespace
