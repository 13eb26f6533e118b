#pragma once
// Distances as a number in one unit with the unit's abbreviation: as many decimals as a resolution
// allows, no more significant digits than asked for, rounded by a chosen rule. The base of the height,
// depth and distance formatters.

#include "mfcx/MultiWordFormatter.h"
#include "pvc/Distance.h"

#include <QString>

namespace pvcui
{
class CDistanceFormatter : public mfcx::CMultiWordFormatter
{
public:
    enum PartType : int
    {
        MagnitudePart = 132, // units of 10 to the minus decimals
        UnitPart = 133,
        NegativePart = 134, // 1 when negative
        LiteralPart = 135
    };
    using CParts = CPartsOfValue<PartType, 132, 135>;

    // Rounding modes: 0 half away from zero, 1 half toward minus infinity, 2 (and any other) half toward
    // plus infinity, 3 half toward zero, 4 half away from zero.
    enum RoundingMode : int
    {
        RoundHalfAwayTruncating = 0,
        RoundHalfDown = 1,
        RoundHalfUp = 2,
        RoundHalfTowardZero = 3,
        RoundHalfAwayFromZero = 4
    };

    // The value in the unit, rounded to the decimals the resolution and significant digits allow.
    virtual double Round(const pvc::CDistance& distance, int unit) const;
    // The sign text; the base has none.
    virtual QString& SignText(QString& out, bool positive, bool words) const;
    // Appends the part layout for the entry control.
    virtual void DescribeParts(CA& parts) const = 0;
    virtual QString& Format(QString& out, const pvc::CDistance& distance) const = 0;

    // Decimals for the unit: those that the resolution shows in it.
    int GetDecimals(int unit) const noexcept;
    int GetSignificantDigits() const noexcept;
    char16_t GetDecimalChar() const noexcept { return m_decimalChar; }
    int GetUnit() const noexcept { return m_unit; }

    // The value's parts in the formatter's unit. Always true.
    bool SplitValue(CParts& parts, const pvc::CDistance& value) const;
    // The value from its parts. False, leaving out unchanged, when the magnitude or the unit is unset.
    bool FromParts(pvc::CDistance& out, const CParts& parts) const;

    // Reads a number in the user's number format (or with the formatter's decimal character), with an
    // optional sign and an optional unit abbreviation (the formatter's unit when there is none). Throws
    // env::CExceptionUser for text that is not such.
    pvc::CDistance Parse(const QString& text) const;

protected:
    // Resolution class: the smallest step shown, 0 0.03 m, 1 0.3 m, 2 3 m, 3 30 m, 4 300 m, 5 3 km,
    // 6 3 mm, 7 0.3 mm, 8 0.03 mm (any other 3 m). Digits class: 0 3, 1 4, 2 5, 3 6, 5 2 significant
    // digits (any other 7).
    CDistanceFormatter(int resolutionClass, int digitsClass, int unit, char16_t decimalChar,
                       int roundingMode);

    // The number text of a rounded value: at most the unit's decimals, trailing zeros dropped, in the
    // user's number format, with the formatter's decimal character.
    QString NumberText(double rounded, int unit) const;

private:
    int m_resolutionClass;
    int m_digitsClass;
    int m_unit;
    char16_t m_decimalChar;
    int m_roundingMode;
};

class CDistanceFmtUnsigned : public CDistanceFormatter
{
public:
    CDistanceFmtUnsigned(int resolutionClass, int digitsClass, int unit, char16_t decimalChar,
                         int roundingMode)
        : CDistanceFormatter(resolutionClass, digitsClass, unit, decimalChar, roundingMode)
    {
    }

    void DescribeParts(CA& parts) const override;
    // The signed value rounded, so a negative one shows in the locale's negative form.
    QString& Format(QString& out, const pvc::CDistance& distance) const override;
};

class CDistanceFmtSigned : public CDistanceFormatter
{
public:
    CDistanceFmtSigned(int resolutionClass, int digitsClass, int unit, char16_t decimalChar, int roundingMode)
        : CDistanceFormatter(resolutionClass, digitsClass, unit, decimalChar, roundingMode)
    {
    }

    QString& SignText(QString& out, bool positive, bool words) const override;
    void DescribeParts(CA& parts) const override;
    // "+" or "-" before the rounded magnitude; no sign when it rounds to 0.
    QString& Format(QString& out, const pvc::CDistance& distance) const override;
};

// The formatter's text of the value.
QString FormatDistance(const pvc::CDistance& value, const CDistanceFormatter& formatter);

namespace detail
{
// 10 to the power e for e of 0 to 7, exactly.
double PowerOfTen(int e) noexcept;
// The sign text followed by a space unless it is one character that is not a letter.
QString SignPrefix(const QString& sign);
} // namespace detail
} // namespace pvcui
