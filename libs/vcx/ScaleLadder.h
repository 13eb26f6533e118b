#pragma once
// The preferred scales of the chart: eight denominators per decade (mantissas 1, 1.25, 1.5, 2, 2.5, 4,
// 5, 7.5) between a minimum and a maximum. A small value type; the chart keeps one and hands out copies.

namespace vcx
{
class CScaleLadder
{
public:
    static constexpr int kStepsPerDecade = 8;
    static constexpr double kMantissas[kStepsPerDecade] = {1, 1.25, 1.5, 2, 2.5, 4, 5, 7.5};

    CScaleLadder(unsigned minScale = 50000, unsigned maxScale = 250000000) noexcept
        : m_minScale(minScale), m_maxScale(maxScale)
    {
    }

    unsigned GetMinScale() const noexcept { return m_minScale; }
    unsigned GetMaxScale() const noexcept { return m_maxScale; }
    unsigned Clamp(unsigned scale) const noexcept;

    // The ladder value |steps| steps above scale (larger denominators) when steps >= 1, below it when
    // steps <= 0; a scale between two values counts as the upper one. While the result leaves the range
    // it falls back to fewer steps, down to |minSteps|; found tells whether one lay in the range.
    void Step(bool& found, unsigned& result, unsigned scale, int steps, int minSteps) const noexcept;

private:
    unsigned m_minScale;
    unsigned m_maxScale;
};
} // namespace vcx
