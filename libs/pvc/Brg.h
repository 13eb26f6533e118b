#pragma once
// A bearing: a direction clockwise from north in degrees, always wrapped into [0, 360).

#include "pvc/Angle.h"

namespace pvc
{
class CBrg : public CAngle
{
public:
    // Reference letters: true, magnetic, compass.
    enum Reference : int
    {
        True = 0,
        Magnetic = 1,
        Compass = 2
    };

    constexpr CBrg() noexcept = default;
    // NaN for an unknown unit.
    CBrg(double value, int unit) noexcept;

    CBrg& operator+=(const CBrg& other) noexcept;
    CBrg& operator-=(const CBrg& other) noexcept;
    // The mirror image about north: 30 becomes 330.
    CBrg GetReversed() const noexcept;
    // The bearing folded into [0, 180].
    CBrg GetDeviationFromNorth() const noexcept;
    double GetCos() const noexcept;
    double GetSin() const noexcept;

    // "T", "M" or "C"; empty for an unknown reference.
    static QString GetReferenceLetter(int reference);

    // x wrapped into [0, 360); NaN stays NaN.
    static double Wrap(double x) noexcept;
};
} // namespace pvc
