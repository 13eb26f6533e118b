#include "s57/Agency.h"

#include "archive/Archive.h"
#include "s57/Prime.h"

#include <iterator>
#include <string_view>
#include <unordered_map>

namespace s57
{
namespace
{
struct SAgencyRow
{
    std::uint16_t code;
    std::string_view token;
    std::u16string_view countryName;
    std::string_view countryCode;
    std::u16string_view producerName;
};

constexpr SAgencyRow kAgencies[] = {
#include "s57/tables/Agencies.inc"
};

// The code kept for data this program makes. 65533 is unassigned in the published list and clear of
// its reserved "Unknown Producer" code, so it never names another producer.
constexpr std::uint16_t kOwnProducerCode = 65533;

// Sized as the published list's maps are: a prime above twice its 409 rows.
const unsigned kBuckets = NextPrimeAbove(818);

struct SMaps
{
    std::unordered_map<std::uint16_t, const SAgencyRow*> byCode;
    std::unordered_map<std::string_view, std::uint16_t> byToken;
    std::unordered_map<std::string_view, std::uint16_t> byCountry;

    SMaps()
    {
        byCode.rehash(kBuckets);
        byToken.rehash(kBuckets);
        byCountry.rehash(kBuckets);
        // Later rows win: a country code shared by several producers names the last of them.
        for (const SAgencyRow& row : kAgencies)
        {
            byCode[row.code] = &row;
            byToken[row.token] = row.code;
            byCountry[row.countryCode] = row.code;
        }
    }
};

const SMaps& Maps()
{
    static const SMaps maps;
    return maps;
}

const SAgencyRow* Find(std::uint16_t code)
{
    const auto& byCode = Maps().byCode;
    const auto it = byCode.find(code);
    return it == byCode.end() ? nullptr : it->second;
}

QString ToQString(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}
} // namespace

SAgency::SAgency(const QString& text) : code(kUnknown)
{
    // Tokens and country codes are ASCII; anything else cannot match.
    const QByteArray key = text.toLatin1();
    if (QString::fromLatin1(key) != text)
        return;
    const std::string_view view(key.constData(), static_cast<std::size_t>(key.size()));
    const SMaps& maps = Maps();
    if (const auto it = maps.byToken.find(view); it != maps.byToken.end())
        code = it->second;
    else if (const auto country = maps.byCountry.find(view); country != maps.byCountry.end())
        code = country->second;
}

bool SAgency::GetCountryName(QString& name) const
{
    const SAgencyRow* row = Find(code);
    if (!row)
        return false;
    name = ToQString(row->countryName);
    return true;
}

bool SAgency::GetCountryCode(QString& countryCode) const
{
    const SAgencyRow* row = Find(code);
    if (!row)
        return false;
    countryCode = QString::fromLatin1(row->countryCode.data(), static_cast<qsizetype>(row->countryCode.size()));
    return true;
}

bool SAgency::GetProducerName(QString& name) const
{
    const SAgencyRow* row = Find(code);
    if (!row)
        return false;
    name = ToQString(row->producerName);
    return true;
}

SAgency SAgency::GetOwn()
{
    return SAgency(kOwnProducerCode);
}

arch::CArchive& operator<<(arch::CArchive& ar, SAgency agency)
{
    return ar << agency.code;
}

arch::CArchive& operator>>(arch::CArchive& ar, SAgency& agency)
{
    return ar >> agency.code;
}

int GetAgencyCount()
{
    return static_cast<int>(std::size(kAgencies));
}
} // namespace s57
