#pragma once
// The colour tables of the presentation library: every CCIE colour of every COLS table, converted from
// CIE x, y and luminance to the screen's RGB through the primaries of the machine-wide settings.

#include "s57/PresLibLine.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace pmx
{
class CProgressMonitor;
}

namespace s57
{
// One colour of one table: index 0-5 (DAY_BRIGHT … NIGHT_UNFILTERED), 7 for none; RGB, red in the low byte.
struct SPresLibColour
{
    int tableIndex = 7;
    QString token;
    std::uint32_t colour = 0;
    bool operator==(const SPresLibColour&) const = default;
};

// Every CCIE record in text order with the table of the COLS record before it. A bad line throws the
// line parser's exception; cancel requests are not looked at.
std::vector<SPresLibColour> ImportPalettes(const CPresLibBuffer& buffer, pmx::CProgressMonitor& monitor);

class CCieColourConverter
{
public:
    // Chromaticities x, y of the red, green and blue primaries.
    using Primaries = std::array<std::array<double, 2>, 3>;
    static constexpr Primaries kDefaultPrimaries{{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}}};

    explicit CCieColourConverter(const Primaries& primaries);

    // Built from the settings key on first use; missing values are written back with their defaults.
    static const CCieColourConverter& GetInstance();
    // The primaries read, or the defaults when the set read cannot make a converter.
    static Primaries ChoosePrimaries(const Primaries& read);
    static Primaries ReadPrimaries();

    std::uint32_t ToColorRef(double x, double y, double luminance) const;

    const std::array<double, 3>& GetWhite() const { return m_white; }

private:
    std::array<std::array<double, 3>, 3> m_inverse{}; // rows red, green, blue; columns X, Y, Z
    std::array<double, 3> m_white{};
    std::array<double, 3> m_gamma{0.4, 0.4, 0.4};
};
} // namespace s57
