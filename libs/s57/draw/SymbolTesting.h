#pragma once
// Test helpers of the symbol drawing: a small palette, drawing onto the recorder, and polygons compared
// within a thousandth of a pixel (symbol scales are exact only to float precision).

#include "s57/draw/DrawContext.h"
#include "testing/drawrec/DrawRecorder.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace s57test
{
// Palette references of the test palette, and 254 pixels per inch: 0.1 pixel per 0.01 mm.
constexpr std::int32_t kTestBlack = 0x1000000 + 25;
constexpr std::int32_t kTestRed = 0x1000000 + 3;
constexpr double kTenth = 254;

// Palette entries 25 black and 3 red (0x00RRGGBB).
inline s57::CDrawContext::Palette SymbolTestPalette()
{
    s57::CDrawContext::Palette palette{};
    palette[25] = 0x000000;
    palette[3] = 0xFF0000;
    return palette;
}

inline std::vector<zvtest::SDrawCall> RecordDrawing(const std::function<void(s57::CDrawContext&)>& draw,
                                                    int width = 600, int height = 400)
{
    zvtest::CDrawRecorder device(width, height);
    {
        QPainter painter(&device);
        s57::CDrawContext dc(painter, SymbolTestPalette());
        draw(dc);
    }
    return device.Calls();
}

// A copy of background with draw's drawing on it.
inline QImage DrawnOver(const QImage& background, const std::function<void(s57::CDrawContext&)>& draw)
{
    QImage image = background.copy();
    {
        QPainter painter(&image);
        s57::CDrawContext dc(painter, SymbolTestPalette());
        draw(dc);
    }
    return image;
}

inline ::testing::AssertionResult Near(const QPolygonF& actual, const QPolygonF& expected)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " points, expected " << expected.size();
    for (qsizetype i = 0; i < actual.size(); ++i)
        if (std::abs(actual[i].x() - expected[i].x()) > 1e-3 || std::abs(actual[i].y() - expected[i].y()) > 1e-3)
            return ::testing::AssertionFailure() << "point " << i << ": " << actual[i].x() << "," << actual[i].y();
    return ::testing::AssertionSuccess();
}
} // namespace s57test
