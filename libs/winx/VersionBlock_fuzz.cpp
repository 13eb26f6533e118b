// Arbitrary bytes as a version block: every value found lies inside the block, and fixed information is
// only reported with its signature.
#include "winx/VersionBlock.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const BYTE> block(data, size);
    winx::VS_FIXEDFILEINFO fixed;
    if (winx::ReadFixedFileInfo(block, fixed) != (fixed.dwSignature == winx::kFixedFileInfoSignature))
        std::abort();
    for (const auto& [language, codePage] : winx::ReadTranslations(block))
    {
        const QString table = QStringLiteral("\\StringFileInfo\\%1%2\\")
                                  .arg(language, 4, 16, QChar(u'0'))
                                  .arg(codePage, 4, 16, QChar(u'0'));
        for (const char* name : {"FileDescription", "ProductName", "FileVersion"})
        {
            winx::SVersionValue value;
            if (winx::QueryVersionValue(block, table + QLatin1String(name), value) &&
                (value.bytes.data() < data || value.bytes.data() + value.bytes.size() > data + size))
                std::abort();
        }
    }
    return 0;
}
