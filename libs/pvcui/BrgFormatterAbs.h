#pragma once
// Absolute bearings (0 to 360 degrees: tidal-stream directions, azimuths) as degrees, minutes and seconds
// of arc rounded to a fixed step, with an optional reference letter; and the same value as parts for the
// bearing entry control.

#include "mfcx/MultiWordFormatter.h"
#include "pvc/Brg.h"

#include <QString>

namespace pvcui
{
class CBrgFormatterAbs : public mfcx::CMultiWordFormatter
{
public:
    enum PartType : int
    {
        DegreesPart = 148,
        MinutesPart = 149,
        SecondsPart = 150,
        ReferencePart = 153, // 0 true, 1 magnetic, 2 compass, 3 none
        LiteralPart = 155
    };
    using CParts = CPartsOfValue<PartType, 148, 155>;

    // References: 0 true, 1 magnetic, 2 compass, 3 none (no letter).
    static constexpr int NoReference = 3;

    // The name of the format, for choosing one in the options.
    virtual QString& GetName(QString& out) const = 0;
    // Appends the part layout for the entry control.
    virtual void DescribeParts(CA& parts) const = 0;
    // The rounded bearing's parts, a full circle giving 0. Always true; a bearing that is no number
    // leaves the degrees, minutes and seconds unset.
    virtual bool ToParts(CParts& parts, const pvc::CBrg& bearing, int reference) const = 0;
    // The bearing and reference (3 when unset) from the parts; unset minutes and seconds count as 0.
    // False, leaving both unchanged, when the degrees are unset.
    virtual bool FromParts(pvc::CBrg& out, int& reference, const CParts& parts) const = 0;
    // The degrees padded to 3 digits, minutes and seconds as the step allows, and the reference letter.
    virtual QString& Format(QString& out, const pvc::CBrg& bearing, int reference) const = 0;

    // The reference by which the bearing registry files the formatter.
    int GetReference() const noexcept { return m_reference; }

    // Reads a text in the form Format writes: degrees (0 to 360) with optional minutes and seconds, each
    // with or without its symbol, or degrees with a decimal fraction; then an optional reference letter,
    // which goes to reference (3 without one). Throws env::CExceptionUser for text that is not such.
    pvc::CBrg Parse(const QString& text, int& reference) const;

protected:
    explicit CBrgFormatterAbs(int reference) : m_reference(reference) {}

private:
    int m_reference;
};

// Bearings rounded to a step of whole seconds of arc.
class CBrgFmtAbsSeconds : public CBrgFormatterAbs
{
public:
    // resolution in seconds of arc (1 when not positive).
    CBrgFmtAbsSeconds(int reference, int resolution);

    QString& GetName(QString& out) const override;
    void DescribeParts(CA& parts) const override;
    bool ToParts(CParts& parts, const pvc::CBrg& bearing, int reference) const override;
    bool FromParts(pvc::CBrg& out, int& reference, const CParts& parts) const override;
    QString& Format(QString& out, const pvc::CBrg& bearing, int reference) const override;

    int GetResolution() const noexcept { return m_resolution; }

private:
    int m_resolution;
    // Steps in a circle.
    int m_steps;
};

// Bearings rounded to steps of whole degrees.
class CBrgFmtAbsDegs : public CBrgFmtAbsSeconds
{
public:
    CBrgFmtAbsDegs(int reference, int degrees);
};

// Bearings rounded to steps of whole minutes of arc.
class CBrgFmtAbsMinutes : public CBrgFmtAbsSeconds
{
public:
    CBrgFmtAbsMinutes(int reference, int minutes);
};

// The formatter's text of the bearing with the reference (3 for no letter).
QString FormatBrg(const pvc::CBrg& value, int reference, const CBrgFormatterAbs& formatter);
} // namespace pvcui
