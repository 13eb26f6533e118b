// Arbitrary server answers into the readers: arrays of any type, shape and bounds, and any numbers for
// zones and spring delays. No crash; an array is read whole or not at all, and only when its type is
// the one asked for; zones are whole minutes within a day; spring delays within 0..255.
#include "doc/ServerAccess.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
template <class T> T Take(const std::uint8_t*& data, std::size_t& size)
{
    T value{};
    const std::size_t n = size < sizeof(T) ? size : sizeof(T);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto vt = Take<std::uint16_t>(data, size);
    const auto elementType = static_cast<com::VARTYPE>(Take<std::uint8_t>(data, size) % 3 == 0 ? com::VT_R8
                                                                                              : com::VT_I2);
    const auto lower = Take<std::int8_t>(data, size);
    const auto nullArray = Take<std::uint8_t>(data, size) == 0xFF;
    const double zone = Take<double>(data, size);
    const double springs = Take<double>(data, size);

    const std::size_t elementSize = elementType == com::VT_R8 ? 8 : 2;
    const ULONG count = static_cast<ULONG>(size / elementSize);
    VARIANT v;
    com::VariantInit(&v);
    v.vt = vt;
    v.parray = nullptr;
    com::SAFEARRAY* array = nullptr;
    if (!nullArray)
    {
        array = com::SafeArrayCreateVector(elementType, lower, count);
        for (ULONG i = 0; i < count && array; ++i)
        {
            LONG index = lower + static_cast<LONG>(i);
            com::SafeArrayPutElement(array, &index, const_cast<std::uint8_t*>(data + i * elementSize));
        }
        v.parray = array;
    }
    const bool isArray = (vt & com::VT_ARRAY) != 0 && v.parray;
    const auto reals = hv::ReadRealArray(v, com::VT_R8);
    const auto dates = hv::ReadRealArray(v, com::VT_DATE);
    const auto shorts = hv::ReadShortArray(v);
    Check(reals.empty() || (isArray && vt == (com::VT_ARRAY | com::VT_R8) && elementType == com::VT_R8 &&
                            reals.size() == count));
    Check(dates.empty() || (isArray && vt == (com::VT_ARRAY | com::VT_DATE) && dates.size() == count));
    Check(shorts.empty() || (isArray && vt == (com::VT_ARRAY | com::VT_I2) && elementType == com::VT_I2 &&
                             shorts.size() == count));
    if (array)
        com::SafeArrayDestroy(array);

    const pvc::CTimeZone z = hv::ZoneFromServerOffset(zone);
    Check(z.Bias >= -1440 && z.Bias <= 1440 && z.StandardBias == 0 && z.DaylightBias == 0);
    if (const auto delay = hv::SpringDelayFromServer(springs))
        Check(*delay >= 0 && *delay <= 255);
    return 0;
}
