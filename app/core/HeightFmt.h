#pragma once
// How tidal heights and depths look everywhere in the program: cut down (never rounded up) to the shown
// resolution, with a fixed count of decimals, in metres or feet.

#include "pvcui/DistanceFormatter.h"

namespace hv
{
class CHeightFmt : public pvcui::CDistanceFormatter
{
public:
    // Resolution class 1 gives 1 decimal in metres and feet, 0 gives 2 and 6 gives 3; five significant
    // digits.
    CHeightFmt(int resolutionClass, int unit);

    // The value in the unit cut toward minus infinity at the shown resolution (1.57 m at 1 decimal is
    // 1.5, -0.34 m is -0.4), with a tolerance of 1e-8 for values just below a step. The rounding mode is
    // not used.
    double Round(const pvc::CDistance& distance, int unit) const override;
    void DescribeParts(CA& parts) const override;
    // "-0.4 m": a minus sign only when the cut value is not 0.
    QString& Format(QString& out, const pvc::CDistance& distance) const override;

    // The cut that every height and depth formatter shares, at the formatter's significant digits.
    static double CutToResolution(const pvcui::CDistanceFormatter& formatter, const pvc::CDistance& distance,
                                  int unit);

protected:
    // The number of the height form, without the unit.
    QString HeightNumber(const pvc::CDistance& distance) const;
};

class CHeightFmt_NoUnits : public CHeightFmt
{
public:
    CHeightFmt_NoUnits(int resolutionClass, int unit) : CHeightFmt(resolutionClass, unit) {}

    // "-0.4": the height form without the unit.
    QString& Format(QString& out, const pvc::CDistance& distance) const override;
};

// Differences of height: always signed unless they show as 0.
class CSignedHeightFmt : public pvcui::CDistanceFormatter
{
public:
    CSignedHeightFmt(int resolutionClass, int unit);

    double Round(const pvc::CDistance& distance, int unit) const override;
    // "+" or "-".
    QString& SignText(QString& out, bool positive, bool words) const override;
    void DescribeParts(CA& parts) const override;
    // "+0.3 m"; no sign when the value shows as 0.
    QString& Format(QString& out, const pvc::CDistance& distance) const override;
};

// Charted depths (not negative) and drying heights (negative); four significant digits.
class CDepthFmt : public pvcui::CDistanceFormatter
{
public:
    CDepthFmt(int resolutionClass, int unit);

    double Round(const pvc::CDistance& distance, int unit) const override;
    // With words "water" (not negative) or "drying"; otherwise "+" or "-".
    QString& SignText(QString& out, bool positive, bool words) const override;
    void DescribeParts(CA& parts) const override;
    // "+12.3 m"; no sign when the value shows as 0.
    QString& Format(QString& out, const pvc::CDistance& distance) const override;
};
} // namespace hv
