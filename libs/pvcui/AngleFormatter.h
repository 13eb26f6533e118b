#pragma once
// Signed angles (the altitude of the sun or moon) as degrees, minutes and seconds of arc, rounded to a
// fixed step; and the same value as parts for the angle entry control.

#include "mfcx/MultiWordFormatter.h"
#include "pvc/Angle.h"

#include <QString>

namespace pvcui
{
class CAngleFormatter : public mfcx::CMultiWordFormatter
{
public:
    enum PartType : int
    {
        DegreesPart = 155,
        MinutesPart = 156,
        SecondsPart = 157,
        NegativePart = 159, // 1 when negative
        LiteralPart = 161
    };
    using CParts = CPartsOfValue<PartType, 155, 161>;

    // Appends the part layout for the entry control.
    virtual void DescribeParts(CA& parts) const = 0;
    // The rounded angle's parts. Always true; a value that is no number or whose degrees do not fit an
    // int leaves the degrees, minutes and seconds unset.
    virtual bool ToParts(CParts& parts, const pvc::CAngle& angle) const = 0;
    // The angle from its parts; unset minutes and seconds count as 0. False, leaving out unchanged, when
    // the degrees are unset.
    virtual bool FromParts(pvc::CAngle& out, const CParts& parts) const = 0;
    // The sign (always written), the degrees and, as the step allows, the minutes and seconds.
    virtual QString& Format(QString& out, const pvc::CAngle& angle) const = 0;

    // Reads a text in the form Format writes: an optional sign, then the degrees and optional minutes and
    // seconds, each with or without its symbol. Throws env::CExceptionUser for text that is not such.
    pvc::CAngle Parse(const QString& text) const;

protected:
    CAngleFormatter() = default;
};

// Angles rounded to a step of whole seconds of arc.
class CAngleFmtSeconds : public CAngleFormatter
{
public:
    // resolution in seconds of arc (1 when not positive); with hideZeroDegrees a degrees field of 0 and
    // its symbol are left out of the text.
    explicit CAngleFmtSeconds(int resolution, bool hideZeroDegrees = false);

    void DescribeParts(CA& parts) const override;
    bool ToParts(CParts& parts, const pvc::CAngle& angle) const override;
    bool FromParts(pvc::CAngle& out, const CParts& parts) const override;
    QString& Format(QString& out, const pvc::CAngle& angle) const override;

    int GetResolution() const noexcept { return m_resolution; }

private:
    int m_resolution;
    // Steps in a circle.
    int m_steps;
    bool m_hideZeroDegrees;
};

// Angles rounded to whole degrees, or to steps of several degrees.
class CAngleFmtDegs : public CAngleFmtSeconds
{
public:
    explicit CAngleFmtDegs(int degrees);
};
} // namespace pvcui
