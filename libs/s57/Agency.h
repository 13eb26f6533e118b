#pragma once
// Producing agencies: the producer codes of the published S-62 list with their tokens, countries and
// names, as cells, features and data set records hold them.

#include <QString>

#include <cstdint>

namespace arch
{
class CArchive;
}

namespace s57
{
struct SAgency
{
    // The code of the list's "Unknown Producer" row.
    static constexpr std::uint16_t kUnknown = 65534;

    std::uint16_t code = 0;

    constexpr SAgency() = default;
    constexpr explicit SAgency(std::uint16_t producerCode) : code(producerCode) {}
    // A producer token ("GB"), else a country code; kUnknown when the text is neither.
    explicit SAgency(const QString& text);

    // False, leaving the output as it was, for a code the list does not hold.
    bool GetCountryName(QString& name) const;
    bool GetCountryCode(QString& countryCode) const;
    bool GetProducerName(QString& name) const;

    // The producer code of the program's own data.
    static SAgency GetOwn();

    friend constexpr bool operator==(SAgency a, SAgency b) { return a.code == b.code; }
};

// The two bytes of the code.
arch::CArchive& operator<<(arch::CArchive& ar, SAgency agency);
arch::CArchive& operator>>(arch::CArchive& ar, SAgency& agency);

// How many rows the compiled list holds (the published list has 409; see libs/s57/tables/README).
int GetAgencyCount();
} // namespace s57
