#pragma once
// A length, always held in metres and converted to one of twelve units only when shown or read.

#include "env/IosFormatter.h"
#include "pvc/Numeric.h"

#include <QString>

#include <compare>
#include <ostream>

namespace arch
{
class CArchive;
}
namespace pmx
{
class CProfileString;
}

namespace pvc
{
class CDistance
{
public:
    enum Units : int
    {
        Kilometres = 0,
        NauticalMiles = 1,
        StatuteMiles = 2,
        DataMiles = 3,
        Cables = 4,
        Metres = 5,
        Yards = 6,
        Feet = 7,
        Inches = 8,
        Fathoms = 9,
        Millimetres = 10,
        Centimetres = 11
    };
    static constexpr int UnitCount = 12;

    class CFmt;
    class CFmtPretty;
    class CFmtHighPrecision;
    // A stream's distance formatter; the long word of the same slot holds the unit (0 kilometres).
    using CIosFormatter = env::CIosFormatter<CDistance, int>;

    constexpr CDistance() noexcept = default;
    // The invalid distance for an unknown unit.
    CDistance(double value, int unit) noexcept;
    static constexpr CDistance Invalid() noexcept
    {
        CDistance distance;
        distance.m_metres = InvalidValue;
        return distance;
    }

    // 0 for an unknown unit; NaN stays NaN.
    double GetValue(int unit) const noexcept;
    bool IsValid() const noexcept { return !std::isnan(m_metres); }
    // Exactly 0 (-0 too, NaN not).
    bool IsZero() const noexcept { return m_metres == 0; }

    CDistance& operator+=(const CDistance& other) noexcept
    {
        m_metres += other.m_metres;
        return *this;
    }
    CDistance& operator-=(const CDistance& other) noexcept
    {
        m_metres -= other.m_metres;
        return *this;
    }
    friend constexpr auto operator<=>(const CDistance&, const CDistance&) noexcept = default;

    // Empty for an unknown unit.
    static QString GetUnitName(int unit);
    static QString GetUnitAbbreviation(int unit);

    // The metres as the raw double, 8 bytes little-endian.
    void Serialize(arch::CArchive& ar);

private:
    double m_metres = 0;
};

// A distance in metres, the unit stored values and the server's interfaces use.
inline double Metres(const CDistance& distance) noexcept
{
    return distance.GetValue(CDistance::Metres);
}

class CDistance::CFmt : public CDistance::CIosFormatter::CIosFormatterBase
{
};

// Whole units: "10ca".
class CDistance::CFmtPretty : public CDistance::CFmt
{
public:
    QString operator()(const CDistance& distance, int unit) const override;
};

// Three decimals: "1.500m".
class CDistance::CFmtHighPrecision : public CDistance::CFmt
{
public:
    QString operator()(const CDistance& distance, int unit) const override;
};

// With the stream's formatter (CFmtPretty until another is installed) in the stream's unit.
std::wostream& operator<<(std::wostream& stream, const CDistance& distance);
// Installs the shared high-precision formatter in the stream.
std::wostream& SetDistanceFormatHighPrecision(std::wostream& stream);

// Settings record: the metres as one double token.
pmx::CProfileString& operator>>(pmx::CProfileString& record, CDistance& distance);
pmx::CProfileString& operator<<(pmx::CProfileString& record, const CDistance& distance);
} // namespace pvc
