#pragma once
// The HLS colour model on the 0-252 scale, used to dim and brighten palette colours. A packed HLS
// colour holds hue in bits 16-23, luminance in bits 8-15 and saturation in bits 0-7.

#include "win/Types.h"

namespace pmx
{
int RGBToHLS(COLORREF rgb);
COLORREF HLSToRGB(int hls);

// One colour channel on the 0-252 scale from the two intermediate values and a hue.
int HueToValue(int m1, int m2, int hue);

// Factors up to 1 scale the luminance down; factors above 1 move it towards 252 without reaching it.
// A factor of 0 or less (or no number) leaves the colour as it is.
int ScaleLuminance(int hls, double factor);
// The same for the saturation.
int ScaleSaturation(int hls, double factor);
} // namespace pmx
