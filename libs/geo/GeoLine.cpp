#include "geo/GeoLine.h"

namespace geo::detail
{
pvc::CBrg Reversed(const pvc::CBrg& bearing) noexcept
{
    return pvc::CBrg(bearing.GetValue(pvc::CAngle::Degrees) + 180, pvc::CAngle::Degrees);
}
} // namespace geo::detail
