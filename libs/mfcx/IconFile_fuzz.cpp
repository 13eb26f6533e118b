// Arbitrary bytes as an icon group: no crash, no read outside the bytes; a refused group leaves the set
// empty; every loaded image is non-empty, at most 256 pixels a side, with one image per width.
#include "mfcx/Icon2.h"
#include "mfcx/IconFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    mfcx::CIcon2 icon;
    const bool loaded = icon.LoadIconGroup(bytes);
    if (loaded != icon.HasImages())
        std::abort();
    std::set<std::pair<int, int>> sizes;
    for (const auto& image : icon.Images())
    {
        const QSize s = image.bitmap.size();
        if (s.isEmpty() || s.width() > mfcx::kMaxIconSide || s.height() > mfcx::kMaxIconSide ||
            !sizes.insert({s.width(), s.height()}).second)
            std::abort();
    }
    return 0;
}
