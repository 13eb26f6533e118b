#include "graph/TickMark.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace graph
{
SStepChoice CTickMarkList::ChooseStep(double lo, double hi, int maxCount, const std::vector<int>& steps,
                                      double minStep)
{
    SStepChoice choice;
    if (!std::isfinite(lo) || !std::isfinite(hi) || steps.empty())
        return choice;
    if (lo > hi)
        std::swap(lo, hi);
    bool mayMirror = true;
    if (lo == hi)
    {
        if (lo == 0)
        {
            hi = 1;
            mayMirror = false;
        }
        else
            hi = lo + std::fabs(lo) / 10;
    }
    // Ranges at or below zero are stepped as their mirror image above it, so the marks fall on the same
    // multiples of the step.
    const bool mirrored = mayMirror && hi <= 0;
    if (mirrored)
        std::tie(lo, hi) = std::pair(-hi, -lo);

    const double span = hi - lo;
    const int m = std::max(maxCount, 2) - 1;
    int k = m;
    for (int attempt = 0; attempt < 3; ++attempt, k *= 2)
    {
        const double raw = std::max(span / k, minStep);
        // A step of no width (a span below double precision of lo) or an infinite one is no step.
        if (!(raw > 0) || !std::isfinite(raw))
            return choice;
        double v = raw;
        while (v < 10)
            v *= 10;
        while (v > 100)
            v /= 10;
        const double decade = raw / v;
        for (int e : steps)
        {
            if (e < v && e != steps.back())
                continue;
            const double step = e * decade;
            const double first = std::floor(lo / step) * step;
            choice.first = first;
            choice.step = step;
            if (first + k * step >= hi)
            {
                if (mirrored)
                    choice.first = -(first + k * step);
                choice.step = step * (k / m);
                choice.success = true;
                return choice;
            }
        }
    }
    if (mirrored)
        choice.first = -(choice.first + k / 2 * choice.step);
    return choice;
}

void CTickMarkList::Build(double lo, double span, int maxCount, double minStep)
{
    RemoveAll();
    if (maxCount <= 0 || !(span > 0) || !std::isfinite(lo) || !std::isfinite(span))
        return;
    const double hi = lo + span;
    const SStepChoice choice = ChooseStep(lo, hi, maxCount, m_steps, minStep);
    if (!(choice.step > 0))
        return;
    // A found step gives at most maxCount + 1 marks; the bound only stops a step that failed to fit.
    const int limit = 4 * (std::max(maxCount, 2) + 1);
    double x = choice.first;
    for (int n = 0; x <= hi && n < limit; ++n)
    {
        if (std::fabs(x) < choice.step * 1e-10)
            x = 0;
        if (x >= lo)
            AddTail({float(x), 0, {}});
        const double next = x + choice.step;
        if (next == x)
            break; // the step is below the precision of x
        x = next;
    }
}

int CTickMarkList::FormatLabels(const CFormatReal& format)
{
    for (CTickMark& mark : m_marks)
        mark.label = format.Format(double(mark.value));
    return GetCount();
}

int CTickMarkList::GetMaxLabelLength() const
{
    int longest = 0;
    for (const CTickMark& mark : m_marks)
        longest = std::max(longest, int(mark.label.size()));
    return longest;
}
} // namespace graph
