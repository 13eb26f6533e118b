#pragma once
// Depths of obstructions and wrecks that the chart does not give, from the depths of the areas under
// them, and whether such a hazard is an isolated danger.
namespace s57
{
class CFeature;

constexpr double kNoDepth = -1000000.0;

// Least depth and seabed depth from "mndepd", WATLEV and EXPSOU; kNoDepth where there is none.
void GetDepthValues(double& least, double& seabed, const CFeature& feature);
// The depth to use for an obstruction without VALSOU; kNoDepth when there is none.
double GetObstructionDepth(const CFeature& feature);
// The depth to use for a wreck without VALSOU.
double GetWreckDepth(const CFeature& feature);
// 0 isolated danger in water deep enough, 1 in shallow water (with the flag on), 2 and 3 the same for a
// hazard that covers and uncovers or is always dry, 4 no isolated danger.
int GetDangerClass(const CFeature& feature, double depth, double safetyContour, bool shallowWaterDangers);
} // namespace s57
