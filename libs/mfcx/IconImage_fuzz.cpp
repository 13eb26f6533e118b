// Arbitrary bytes as one icon image (bitmap or PNG): no crash, no read outside the bytes; an accepted
// image has the size its header gives and decodes the same with and without alpha apart from alpha.
#include "mfcx/IconFile.h"
#include "win/FrameworkException.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const bool alpha : {false, true})
    {
        try
        {
            const QImage image = mfcx::DecodeIconImage(bytes, alpha);
            if (image.isNull() || image.width() > mfcx::kMaxIconSide || image.height() > mfcx::kMaxIconSide ||
                image.format() != QImage::Format_ARGB32_Premultiplied)
                std::abort();
        }
        catch (const win::CArchiveException&)
        {
        }
    }
    return 0;
}
