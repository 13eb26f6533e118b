// Obstructions, underwater rocks and wrecks: their depths and danger classes.
#include "s57/Feature.h"
#include "s57/draw/DangerDepths.h"

namespace s57
{
namespace
{
enum : std::uint32_t
{
    eCATOBS = 42,
    eCATWRK = 71,
    eEXPSOU = 93,
    eWATLEV = 187,
    eMinDepth = 45103,
    eMaxLeastDepth = 45105,
    eMinLeastDepth = 45113,
};

// An enumerated attribute, -1 when absent.
int Enumerated(const CFeature& feature, std::uint32_t code)
{
    int value = -1;
    return feature.GetAttributes().GetInt(value, code) ? value : -1;
}

bool Real(const CFeature& feature, std::uint32_t code, double& value)
{
    return feature.GetAttributes().GetDouble(value, code);
}
} // namespace

void GetDepthValues(double& least, double& seabed, const CFeature& feature)
{
    least = seabed = kNoDepth;
    double m = 0.0;
    if (!Real(feature, eMinDepth, m))
    {
        least = 0.0;
        return;
    }
    const int expsou = Enumerated(feature, eEXPSOU);
    seabed = m;
    if (Enumerated(feature, eWATLEV) == 3 && (expsou == 1 || expsou == 3))
        least = m;
}

double GetObstructionDepth(const CFeature& feature)
{
    double least = kNoDepth, seabed = kNoDepth;
    GetDepthValues(least, seabed, feature);
    if (least != kNoDepth)
        return least;
    if (Enumerated(feature, eCATOBS) == 6)
        return 0.01;
    switch (Enumerated(feature, eWATLEV))
    {
    case -1:
    case 1:
    case 2:
    case 4:
        return -15.0;
    case 3:
        return 0.01;
    case 5:
        return 0.0;
    default:
        return kNoDepth;
    }
}

double GetWreckDepth(const CFeature& feature)
{
    double least = kNoDepth, seabed = kNoDepth;
    GetDepthValues(least, seabed, feature);
    if (least != kNoDepth)
        return least;
    const int catwrk = Enumerated(feature, eCATWRK);
    if (catwrk != -1)
    {
        if (catwrk != 1)
            return -15.0;
        if (seabed == kNoDepth)
            return 20.0;
        const double x = seabed - 66.0;
        return x >= 20.1 ? x : 20.0;
    }
    const int watlev = Enumerated(feature, eWATLEV);
    return watlev == 3 || watlev == 5 ? 0.0 : -15.0;
}

int GetDangerClass(const CFeature& feature, double depth, double safetyContour, bool shallowWaterDangers)
{
    if (!(safetyContour >= depth))
        return 4;
    const int watlev = Enumerated(feature, eWATLEV);
    const bool dry = watlev == 1 || watlev == 2;
    double maxLeast = 0.0;
    if (Real(feature, eMaxLeastDepth, maxLeast) && maxLeast >= safetyContour)
        return dry ? 2 : 0;
    double minLeast = 0.0;
    if (!shallowWaterDangers || !Real(feature, eMinLeastDepth, minLeast) || !(safetyContour > minLeast))
        return 4;
    return dry ? 3 : 1;
}
} // namespace s57
