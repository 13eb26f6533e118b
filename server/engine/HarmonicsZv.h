#pragma once
// The constituent table of the Zv harmonic method: 95 constituents by number, each with its speed and a
// fixed V0+u and f referred to 1 January 2025 00:00 station zone time.

#include <QString>

#include <cstdint>
#include <map>
#include <vector>

namespace tide
{
struct SZvConstant
{
    double speed = 0.0; // degrees per minute
    double v0u = 0.0;   // degrees
    double f = 0.0;
};

class CHarmonicsZv
{
public:
    CHarmonicsZv();

    // The record of a constituent number; an all-zero record for a number that no constituent has.
    const SZvConstant& GetConstant(int number) const;
    // Highest constituent number plus one.
    int GetConstantCount() const { return static_cast<int>(m_constants.size()); }
    const std::map<std::int32_t, QString>& GetNames() const { return m_names; }

private:
    std::vector<SZvConstant> m_constants;
    std::map<std::int32_t, QString> m_names;
};
} // namespace tide
