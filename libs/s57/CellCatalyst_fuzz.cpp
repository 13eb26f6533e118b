// Catalyst XML: a catalyst reads or is refused with one user error; one that reads answers for its
// own version and holds a finite tolerance.
#include "env/Exception.h"
#include "s57/CellCatalyst.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try
    {
        const s57::CCellCatalyst catalyst(reinterpret_cast<const char*>(data), size);
        if (!catalyst.IsVersion(catalyst.GetEdition(), catalyst.GetUpdate()) || !std::isfinite(catalyst.GetTolerance()))
            std::abort();
        const s57::CCellCatalyst again(reinterpret_cast<const char*>(data), size);
        if (again.GetCount() != catalyst.GetCount())
            std::abort();
    }
    catch (const env::CExceptionUser&)
    {
    }
    return 0;
}
