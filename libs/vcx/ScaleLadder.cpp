#include "vcx/ScaleLadder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vcx
{
unsigned CScaleLadder::Clamp(unsigned scale) const noexcept
{
    // A range given upside down still clamps to something inside it rather than failing.
    return std::max(m_minScale, std::min(scale, m_maxScale));
}

void CScaleLadder::Step(bool& found, unsigned& result, unsigned scale, int steps, int minSteps) const noexcept
{
    found = false;
    result = scale;
    const double d = scale;
    // A scale of 0 has no decade; treat it as the bottom of the first one.
    const double e = d > 0 ? std::log10(d) : 0.0;
    const int upper = std::abs(steps);
    const int lower = std::min(std::abs(minSteps), upper);
    for (int i = upper; i >= lower; --i)
    {
        int k = static_cast<int>(e);
        const double g = std::pow(10.0, k);
        int h = 0;
        while (h < kStepsPerDecade && d > g * kMantissas[h])
            ++h;
        h += steps <= 0 ? -i : i;
        if (h > kStepsPerDecade - 1)
        {
            k += h / kStepsPerDecade;
            h %= kStepsPerDecade;
        }
        else if (h < 0)
        {
            k -= (-h - 1) / kStepsPerDecade + 1;
            h = ((h % kStepsPerDecade) + kStepsPerDecade) % kStepsPerDecade;
        }
        const double value = std::pow(10.0, k) * kMantissas[h] + 0.5;
        // Beyond the unsigned range the value cannot be a scale of the range either.
        result = value >= static_cast<double>(std::numeric_limits<unsigned>::max())
                     ? std::numeric_limits<unsigned>::max()
                     : static_cast<unsigned>(value);
        if (m_minScale <= result && result <= m_maxScale)
        {
            found = true;
            return;
        }
    }
}
} // namespace vcx
