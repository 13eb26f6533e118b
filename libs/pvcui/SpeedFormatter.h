#pragma once
// Speeds as a number in one unit with the unit's abbreviation, with as many decimals as a resolution
// allows and no more significant digits than asked for. The base of the tidal-stream speed formatters.

#include "mfcx/MultiWordFormatter.h"
#include "pvc/Speed.h"

#include <QString>

namespace pvcui
{
class CSpeedFormatter : public mfcx::CMultiWordFormatter
{
public:
    enum PartType : int
    {
        MagnitudePart = 142,
        UnitPart = 143,
        SignPart = 144,
        LiteralPart = 145
    };

    // The value in the unit, rounded half up to the decimals the resolution and significant digits allow.
    virtual double Round(const pvc::CSpeed& speed, int unit) const;
    // The sign text; the base has none.
    virtual QString& SignText(QString& out, bool positive, bool words) const;
    virtual void DescribeParts(CA& parts) const = 0;
    virtual QString& Format(QString& out, const pvc::CSpeed& speed) const = 0;

    int GetDecimals(int unit) const noexcept;
    int GetSignificantDigits() const noexcept;
    int GetUnit() const noexcept { return m_unit; }

    // Reads a number in the user's number format with an optional sign and an optional unit abbreviation
    // (the formatter's unit when there is none). Throws env::CExceptionUser for text that is not such.
    pvc::CSpeed Parse(const QString& text) const;

protected:
    // Resolution class in km/h: 0 0.03, 1 0.3, 3 0.003, any other 3. Digits class: 0 2, 1 3, 2 4, any
    // other 5 significant digits.
    CSpeedFormatter(int resolutionClass, int digitsClass, int unit);

private:
    int m_resolutionClass;
    int m_digitsClass;
    int m_unit;
};

class CSpeedFmtSigned : public CSpeedFormatter
{
public:
    CSpeedFmtSigned(int resolutionClass, int digitsClass, int unit)
        : CSpeedFormatter(resolutionClass, digitsClass, unit)
    {
    }

    QString& SignText(QString& out, bool positive, bool words) const override;
    void DescribeParts(CA& parts) const override;
    // "+" or "-" before the rounded magnitude; a speed that rounds to 0 shows "+".
    QString& Format(QString& out, const pvc::CSpeed& speed) const override;
};
} // namespace pvcui
