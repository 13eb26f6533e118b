#pragma once

namespace pvc::detail
{
// Half a millisecond in days: the margin for rounding times and spans to the millisecond.
inline constexpr double HalfMillisecond = 5.787037037037037e-9;
} // namespace pvc::detail
