// Drawing an icon set at 16, 24 and 32 px, undimmed and dimmed, once its scaled images are cached.
// Target: under 2 us a call.
#include "mfcx/Icon2.h"

#include <QPainter>

#include <benchmark/benchmark.h>

namespace
{
// The one-pixel inset and antialiasing give the disc a transparent surround and a soft edge, so
// the draws meet clear, partial and opaque pixels.
QImage Disc(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(30, 120, 200));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(1, 1, side - 2, side - 2));
    return image;
}

void BM_Draw(benchmark::State& state)
{
    const int side = int(state.range(0));
    // Palette 4 dims mode 1, the mode drawn below, by 0.5; palette 0 leaves it undimmed.
    mfcx::CIcon2::SetPaletteDimming(state.range(1) ? 4 : 0, true);
    mfcx::CIcon2 icon;
    icon.AddImage(Disc(16), 8, 8, 0);
    icon.AddImage(Disc(32), 16, 16, 0);
    QImage canvas(256, 256, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    int i = 0;
    for (auto _ : state)
    {
        // The position moves through 200 columns by 200 rows, so calls land on changing pixels; at
        // most 219 + 16 keeps a 32 px icon inside the canvas.
        icon.Draw(painter, 1, QPointF(20 + (i % 200), 20 + (i / 200) % 200), QSize(side, side));
        ++i;
    }
    mfcx::CIcon2::SetPaletteDimming(0, false);
}
BENCHMARK(BM_Draw)->ArgsProduct({{16, 24, 32}, {0, 1}})->ArgNames({"px", "dimmed"});
} // namespace
