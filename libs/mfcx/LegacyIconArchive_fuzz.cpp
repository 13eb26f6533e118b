// Arbitrary bytes in the older icon-set layouts (raw images or masked-image records): no crash, no
// access outside an image's bytes, bounded memory; a refused archive leaves the set as it was.
#include "mfcx/Icon2.h"
#include "win/FrameworkException.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    mfcx::CIcon2 icon;
    QImage kept(2, 2, QImage::Format_ARGB32_Premultiplied);
    kept.fill(0xFF0000FF);
    icon.AddImage(kept, 1, 1, 0);
    arch::CArchive ar(bytes, arch::CArchive::load);
    try
    {
        icon.ReadLegacy(ar);
    }
    catch (const win::CArchiveException&)
    {
        if (icon.Images().size() != 1)
            std::abort();
        return 0;
    }
    // The image held before stays first; the older layouts carry no alpha.
    const auto& images = icon.Images();
    for (std::size_t i = 1; i < images.size(); ++i)
        if (images[i].bitmap.isNull() || images[i].bitmap.width() > 256 || images[i].bitmap.height() > 256 ||
            images[i].alpha)
            std::abort();
    if (images.empty() || images[0].bitmap.size() != QSize(2, 2))
        std::abort();
    return 0;
}
