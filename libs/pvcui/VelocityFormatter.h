#pragma once
// Tidal-stream velocities as a direction (rounded to a step of minutes of arc or tenths of a degree) and a
// rate in one speed unit; and the same value as parts for the velocity entry control.

#include "mfcx/MultiWordFormatter.h"
#include "pvc/Velocity.h"

#include <QString>

namespace pvcui
{
class CVelocityFormatter : public mfcx::CMultiWordFormatter
{
public:
    enum PartType : int
    {
        DegreesPart = 171,
        MinutesPart = 172,
        ReferencePart = 173, // 0 true, 1 magnetic, 2 compass, 3 none
        TenthsPart = 175,    // tenths of a degree
        RatePart = 176,      // units of 10 to the minus decimals of the speed unit
        UnitPart = 177,      // a pvc::CSpeed unit
        LiteralPart = 178
    };
    using CParts = CPartsOfValue<PartType, 171, 178>;

    static constexpr int NoReference = 3;

    // The name of the format, for choosing one in the options: the unit and the direction's form.
    virtual QString& GetName(QString& out) const = 0;
    // Appends the part layout for the entry control.
    virtual void DescribeParts(CA& parts) const = 0;
    // The rounded direction's and rate's parts. Always true; a direction or rate that is no number (or a
    // rate too large for an int) leaves its parts unset.
    virtual bool ToParts(CParts& parts, const pvc::CVelocity& velocity, int reference) const = 0;
    // The velocity and reference from the parts; an unset minutes or tenths part counts as 0. False,
    // leaving both unchanged, when the degrees, the rate or the unit is unset or the unit unknown.
    virtual bool FromParts(pvc::CVelocity& out, int& reference, const CParts& parts) const = 0;
    virtual QString& Format(QString& out, const pvc::CVelocity& velocity, int reference) const = 0;

    // The speed in the unit, rounded half up to the decimals that the resolution and the significant
    // digits allow.
    double Round(const pvc::CSpeed& speed, int unit) const;
    // The speed formatters' decimals for the unit at the formatter's resolution.
    int GetDecimals(int unit) const;
    int GetSignificantDigits() const noexcept;
    int GetUnit() const noexcept { return m_unit; }
    // The key by which the velocity registry files the formatter, besides the kind and unit.
    int GetVariant() const noexcept { return m_variant; }

    // Reads a text in either form the velocity formatters write: direction first ("045° 30' T, 2.5 km/h",
    // "045.5°, 2.5 km/h") or rate first ("1.3 kn, 153°", or the rate alone for a slack stream, read as
    // direction 0). The direction needs its degree sign; a rate without a unit is in the formatter's
    // unit. The reference letter goes to reference (3 without one). Throws env::CExceptionUser for text
    // that is not such.
    pvc::CVelocity Parse(const QString& text, int& reference) const;

protected:
    // Resolution class as the speed formatters': 0 0.03, 1 0.3, 3 0.003, any other 3 km/h. Digits class:
    // 0 2, 1 3, 2 4, 3 5, any other 7 significant digits.
    CVelocityFormatter(int resolutionClass, int digitsClass, int variant, int unit);

    // Sets the reference, rate and unit parts.
    void RateToParts(CParts& parts, const pvc::CVelocity& velocity, int reference) const;
    // The speed from the rate and unit parts; false when it has none.
    bool RateFromParts(pvc::CSpeed& out, const CParts& parts) const;
    // The rounded rate in the unit: from the rate part, or (when that is unset) rounded anew, so that a
    // rate that is no number shows the number formatter's text for it.
    double GetRate(const CParts& parts, const pvc::CVelocity& velocity) const;
    // " " and the reference letter (none for 3), then ", ", the rate with at most the unit's decimals
    // and the unit.
    void AppendReferenceAndRate(QString& out, const CParts& parts, const pvc::CVelocity& velocity) const;
    // The direction rounded to a step of 1/unitsPerDegree degree as the degrees part and the rest in
    // fractionPart (neither for a direction that is no number), then the rate's parts.
    void DirectionAndRateToParts(CParts& parts, const pvc::CVelocity& velocity, int reference,
                                 int unitsPerDegree, int step, PartType fractionPart) const;
    // The velocity and reference from the parts, the direction being the degrees part in 1/unitsPerDegree
    // degree plus fractionPart, times scale, in the pvc::CAngle unit angleUnit.
    bool DirectionAndRateFromParts(pvc::CVelocity& out, int& reference, const CParts& parts,
                                   PartType fractionPart, double unitsPerDegree, double scale,
                                   int angleUnit) const;

private:
    int m_resolutionClass;
    int m_digitsClass;
    int m_unit;
    int m_variant;
};

// The direction in steps of whole minutes of arc.
class CVelocityFmtMinutes : public CVelocityFormatter
{
public:
    // step in minutes of arc (1 when below 2).
    CVelocityFmtMinutes(int step, int resolutionClass, int digitsClass, int variant, int unit);

    QString& GetName(QString& out) const override;
    void DescribeParts(CA& parts) const override;
    bool ToParts(CParts& parts, const pvc::CVelocity& velocity, int reference) const override;
    bool FromParts(pvc::CVelocity& out, int& reference, const CParts& parts) const override;
    QString& Format(QString& out, const pvc::CVelocity& velocity, int reference) const override;

private:
    int m_step;
};

// The direction in steps of tenths of a degree.
class CVelocityFmtTenthsOfDeg : public CVelocityFormatter
{
public:
    // step in tenths of a degree (1 when below 2).
    CVelocityFmtTenthsOfDeg(int step, int resolutionClass, int digitsClass, int variant, int unit);

    QString& GetName(QString& out) const override;
    void DescribeParts(CA& parts) const override;
    bool ToParts(CParts& parts, const pvc::CVelocity& velocity, int reference) const override;
    bool FromParts(pvc::CVelocity& out, int& reference, const CParts& parts) const override;
    QString& Format(QString& out, const pvc::CVelocity& velocity, int reference) const override;

private:
    int m_step;
};
} // namespace pvcui
