// Arbitrary bytes as a region file: no crash, and every region read has a usable rectangle and a name that
// is trimmed, not empty and no comment. What was read writes and reads back the same.
#include "shell/Regions.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.rgn"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    hv::CRegionList regions;
    hv::ReadRegionFile(path, regions);
    for (const hv::SRegion& region : regions)
    {
        if (region.rectangle.IsEmpty() || region.rectangle.north < region.rectangle.south)
            std::abort();
        if (region.name.isEmpty() || region.name != region.name.trimmed() || region.name.startsWith(u';'))
            std::abort();
    }
    if (!hv::WriteRegionFile(path, regions))
        std::abort();
    hv::CRegionList again;
    if (!hv::ReadRegionFile(path, again) || again != regions)
        std::abort();
    return 0;
}
