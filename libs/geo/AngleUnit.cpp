/*
 * Converts angles by building a pvc::CAngle in the source unit and reading it in the target unit.
 */
#include "geo/AngleUnit.h"

#include "pvc/Angle.h"

namespace geo
{
double ConvertToDegrees(AngleUnit unit, double value) noexcept
{
    return pvc::CAngle(value, unit).GetValue(pvc::CAngle::Degrees);
}

double ConvertDegreesTo(AngleUnit unit, double degrees) noexcept
{
    return pvc::CAngle(degrees, pvc::CAngle::Degrees).GetValue(unit);
}
} // namespace geo
