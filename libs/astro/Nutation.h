#pragma once

#include <limits>

namespace astro
{

// Mean arguments of the moon's theory at T (Julian centuries of terrestrial time since J2000.0),
// in degrees reduced to [0, 360). Nutation uses the same D, M, M' and F as the moon.
class CFundamentalArguments
{
public:
    explicit CFundamentalArguments(double T) : m_T(T) {}

    double GetMoonMeanLongitude() const;  // L'
    double GetMeanElongation() const;     // D
    double GetSunMeanAnomaly() const;     // M
    double GetMoonMeanAnomaly() const;    // M'
    double GetArgumentOfLatitude() const; // F
    double GetNodeLongitude() const;      // Omega

private:
    double m_T;
};

// Nutation in longitude and obliquity and the true obliquity of the ecliptic, all in degrees.
// The two periodic sums are computed on first request and kept.
class CNutation
{
public:
    explicit CNutation(double T) : m_T(T) {}

    double GetNutationInLongitude() const;
    double GetNutationInObliquity() const;
    double GetTrueObliquity() const;

private:
    void ComputeSums() const;

    double m_T;
    mutable double m_longitude = std::numeric_limits<double>::quiet_NaN();
    mutable double m_obliquity = std::numeric_limits<double>::quiet_NaN();
};

} // namespace astro
