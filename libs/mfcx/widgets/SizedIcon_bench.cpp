// A palette switch with 200 live holders (ten icon sets at 16 and 32 px, dimming mode 2): the level
// changes and every holder asks for its handle, as windows do when they are told. Target: under 5 ms.
#include "mfcx/widgets/SizedIcon.h"

#include <QPainter>

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
QImage Disc(int side, int hue)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor::fromHsv(hue, 200, 220));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(1, 1, side - 2, side - 2));
    return image;
}

void BM_PaletteSwitch(benchmark::State& state)
{
    std::vector<std::shared_ptr<mfcx::CIcon2>> sets;
    for (int i = 0; i < 10; ++i)
    {
        auto set = std::make_shared<mfcx::CIcon2>();
        set->AddImage(Disc(16, 30 * i), 8, 8, 0);
        set->AddImage(Disc(32, 30 * i), 16, 16, 0);
        sets.push_back(std::move(set));
    }
    std::vector<mfcx::CSizedIcon> holders(200);
    for (std::size_t i = 0; i < holders.size(); ++i)
        holders[i].SetIconSet(sets[i % sets.size()], 2, i % 2 ? QSize(32, 32) : QSize(16, 16));
    bool night = false;
    for (auto _ : state)
    {
        night = !night;
        mfcx::CIcon2::SetPaletteDimming(night ? 4 : 0, true);
        for (auto& holder : holders)
            benchmark::DoNotOptimize(holder.GetHIcon());
    }
    mfcx::CIcon2::SetPaletteDimming(0, false);
}
BENCHMARK(BM_PaletteSwitch)->Unit(benchmark::kMillisecond);
} // namespace
