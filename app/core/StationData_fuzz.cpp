// Arbitrary text as the start of a station's data string: no crash, and every code read is a base-36 digit.
#include "core/StationData.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const hv::SStationDataPrefix prefix = hv::ParseStationDataPrefix(text);
    const hv::SStationDataQuality quality = hv::ParseStationDataQuality(text);
    if (prefix.methodCode < 0 || prefix.methodCode > 35 || quality.methodCode < 0 || quality.methodCode > 35)
        std::abort();
    // The quality reads the prefix's characters the same way when it reads them at all.
    if (quality.methodCode != 0 && (quality.methodCode != prefix.methodCode || quality.flag != prefix.flag))
        std::abort();
    return 0;
}
