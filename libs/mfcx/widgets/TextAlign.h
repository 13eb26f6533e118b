#pragma once
// Text alignment flags as the drawing code and stored layouts give them (GDI values kept).

#include "win/Types.h"

namespace mfcx
{
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 2;
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_HORIZONTAL_MASK = 6;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;
inline constexpr UINT TA_VERTICAL_MASK = 24;
} // namespace mfcx
