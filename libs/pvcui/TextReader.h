#pragma once
// Reading a formatter's text back: a cursor over the text with the matches the formatters need, and the
// one failure they raise.

#include "win/Types.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace pvcui::detail
{
class CTextReader
{
public:
    explicit CTextReader(QStringView text) : m_text(text) {}

    qsizetype GetPosition() const noexcept { return m_pos; }
    void SetPosition(qsizetype position) noexcept { m_pos = position; }
    void SkipSpace() noexcept;
    // Nothing but white space is left.
    bool AtEnd() noexcept;

    // White space in the literal matches any run of white space in the text, or none; other characters
    // match regardless of letter case. Leaves the position unchanged when the text does not match.
    bool MatchLiteral(QStringView literal) noexcept;
    // One character, after any white space.
    bool MatchChar(QChar c) noexcept;
    // Reads 1 to maxDigits decimal digits.
    bool ReadDigits(int& value, int maxDigits) noexcept;
    // The index of the longest name the text continues with, regardless of letter case; -1 for none.
    // Empty names never match.
    int MatchLongest(const QStringList& names) noexcept;
    // A number as the user's locale writes it: an optional sign ("+", "-" or the locale's negative sign,
    // before or after the number, or brackets), digits with the locale's digit grouping, and an optional
    // fraction after the locale's decimal separator or after otherDecimal (0 for none).
    bool ReadLocaleNumber(double& value, LCID locale, QChar otherDecimal) noexcept;

private:
    bool ReadUnsignedNumber(double& value, const QString& decimalSep, const QString& thousandSep,
                            QChar otherDecimal) noexcept;

    QStringView m_text;
    qsizetype m_pos = 0;
};

// The abbreviations of a quantity's units (pvc::CDistance, pvc::CSpeed ...), in unit order.
template <class TQuantity> QStringList UnitAbbreviations()
{
    QStringList abbreviations;
    for (int unit = 0; unit < TQuantity::UnitCount; ++unit)
        abbreviations.append(TQuantity::GetUnitAbbreviation(unit));
    return abbreviations;
}

// Reads a number as the user's locale writes it (otherDecimal as for ReadLocaleNumber), then after any white
// space the longest of the unit names that follows (defaultUnit when none does), and nothing else. Throws
// as ThrowUnreadable does, with the description, where reading stopped, and "a number" or unitExpected.
void ReadNumberAndUnit(QStringView text, QChar otherDecimal, const QStringList& unitNames, int defaultUnit,
                       const char16_t* description, const char16_t* unitExpected, double& value, int& unit,
                       const char* sourceFile, int line);

// The largest magnitude, in a formatter's own unit, that a distance or speed reader takes: its integer
// digits survive the conversion to the unit the value is kept in and back, so what is shown reads back.
inline constexpr double kLargestReadable = 1e14;

// Throws env::CExceptionUser with the description, and details naming the text, the character (counted
// from 1) at which reading stopped and what was expected there.
[[noreturn]] void ThrowUnreadable(const QString& description, QStringView text, qsizetype position,
                                  const QString& expected, const char* sourceFile, int line);
} // namespace pvcui::detail
