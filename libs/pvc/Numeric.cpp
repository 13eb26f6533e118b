/*
 * Counts the steps between two values, with a NaN ranking below a number.
 */
#include "pvc/Numeric.h"

int DivideToInt(double a, double b, double step) noexcept
{
    const bool aValid = !std::isnan(a);
    const bool bValid = !std::isnan(b);
    if (aValid && bValid)
        return pvc::TruncateToInt((a - b) / step);
    if (aValid)
        return 1;
    return bValid ? -1 : 0;
}
