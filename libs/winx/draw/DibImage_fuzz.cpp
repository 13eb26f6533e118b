// Arbitrary bytes as a packed bitmap: no crash, no read outside the bytes; a picture that reads packs
// again and reads back as the same pixels.
#include "winx/draw/DibImage.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::int64_t kMaxPixels = 1 << 20;
    const QImage image = winx::ImageFromPackedDib({data, size}, kMaxPixels);
    if (image.isNull())
        return 0;
    const QByteArray packed = winx::PackImage(image, std::int64_t(1) << 30);
    if (packed.isEmpty())
        std::abort();
    const QImage again = winx::ImageFromPackedDib(
        {reinterpret_cast<const std::uint8_t*>(packed.constData()), std::size_t(packed.size())}, kMaxPixels);
    if (again.size() != image.size())
        std::abort();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (again.pixel(x, y) != image.pixel(x, y))
                std::abort();
    return 0;
}
