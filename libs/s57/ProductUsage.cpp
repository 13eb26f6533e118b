/*
 * Answers what a product and usage pair is called, whether it is known and which flag it carries,
 * all from constant tables. TableRows lists the pairs in a fixed order; the registry's constructor
 * walks that list backwards, composes a name and flag for each pair and files them under the key
 * from GetRegistryKey. The lookups in SUsage send their own bytes through the same key function
 * and fall back to a default when no row matches. The registry is built on the first lookup, so
 * its constructor must not call the functions that query it.
 */
#include "s57/ProductUsage.h"

#include "archive/Archive.h"

#include <array>
#include <initializer_list>
#include <string_view>

using namespace Qt::Literals::StringLiterals;

namespace s57
{
namespace
{
// The views refer to string literals, so a pointer or copy taken from the table stays valid for
// the whole run.
struct SProduct
{
    int code;
    std::u16string_view shortName;
    std::u16string_view longName;
};

constexpr std::array<SProduct, 32> kProducts = {{
    {1, u"ENC", u"Electronic Navigational Chart"},
    {2, u"ODD", u"IHO Object Catalogue Data Dictionary"},
    {10, u"IENC", u"Inland Electronic Navigational Chart"},
    {20, u"PENC", u"Port Electronic Navigational Chart"},
    {25, u"WVS", u"Pellmark World Map"},
    {51, u"MFF", u"AML Maritime Foundation and Facilities"},
    {52, u"RAL", u"AML Routes Areas and Limits"},
    {53, u"LBO", u"AML Large Bottom Objects"},
    {54, u"CLB", u"AML Contour Line Bathymetry"},
    {55, u"ESB", u"AML Environment, Seabed and Beach"},
    {56, u"SBO", u"AML Small Bottom Objects"},
    {57, u"AML", u"AML V3 Generic"},
    {80, u"BIO", u"Brisane Information Overlay"},
    {100, u"HVR", u"Havrun"},
    {101, u"AMLV3_LND", u"AML V3 Land Background Data"},
    {102, u"AMLV3_NCD", u"AML V3 Nautical Chart Background Data"},
    {103, u"AMLV3_SED", u"AML V3 Sediment"},
    {104, u"AMLV3_CLB", u"AML V3 Contour Line Bathymetry"},
    {105, u"AMLV3_MMA", u"AML V3 Marine Management Areas"},
    {106, u"AMLV3_MTD", u"AML V3 Mine Tactical Data"},
    {107, u"AMLV3_TSB", u"AML V3 Territorial Sea Boundaries"},
    {108, u"AMLV3_FAI", u"AML V3 Flight Aeronautical Information"},
    {109, u"AMLV3_CFI", u"AML V3 Civil Flight Information"},
    {110, u"AMLV3_MFI", u"AML V3 Military Flight Information"},
    {111, u"AMLV3_PEA", u"AML V3 Practice and Exercise Areas"},
    {112, u"AMLV3_QRT", u"AML V3 Q - Routes"},
    {113, u"AMLV3_SBO", u"AML V3 Small Bottom objects"},
    {114, u"AMLV3_LBO", u"AML V3 Large Bottom Objects"},
    {115, u"AMLV3_AMP", u"AML V3 Amphibious Warfare Data"},
    {116, u"AMLV3_ICE", u"AML V3 Ice Data"},
    {117, u"AMLV3_MNI", u"AML V3 Military Nautical Information"},
    {200, u"BENC", u"Bathymetric Electronic Navigational Chart"},
}};

// Scans from the front, so the codes need no particular order, and an int outside the byte range,
// such as -1, just finds nothing. The result points into the constant table and is not the
// caller's to free.
const SProduct* FindProduct(int code)
{
    for (const SProduct& p : kProducts)
    {
        if (p.code == code)
            return &p;
    }
    return nullptr;
}

QString ToQString(std::u16string_view text)
{
    // QChar and char16_t are both one UTF-16 unit, which is what the cast relies on. The length is
    // passed along, so the view needs no terminator, and this constructor copies the characters.
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

// The registry's rows, in table order, as the table describes them: band groups of AML products and of
// chart products at one usage, and a few single rows.
struct SRow
{
    // Product comes first here, while SUsage's constructor takes the usage first; both are bytes,
    // so the compiler will not notice a swap.
    std::uint8_t product;
    std::uint8_t usage;
};

// The products that have rows at usages 101 to 109. Products 52, 53 and 56 are absent because
// their one row is at usage 100.
constexpr std::array<std::uint8_t, 21> kAmlBandGroup = {57,  101, 102, 103, 104, 105, 107, 117, 115, 111, 114,
                                                         113, 116, 106, 112, 108, 109, 110, 54,  51,  55};
// The products with a row at usage 100: the band group without 54, plus 53, 56 and 52.
constexpr std::array<std::uint8_t, 23> kAmlUnscaledGroup = {57,  101, 102, 103, 104, 105, 107, 117,
                                                            115, 111, 114, 113, 116, 106, 112, 108,
                                                            109, 110, 51,  55,  53,  56,  52};

// The highest usage with a row for a chart product, counted from 1. The constructor takes 0 to
// mean "not a chart row"; the world map, 25, also gets 0 and so has to be handled before this is
// asked.
int LastChartUsage(std::uint8_t product)
{
    switch (product)
    {
    case 1:
        return 6;
    case 10:
    case 20:
        return 10;
    case 200:
        return 9;
    default:
        return 0;
    }
}

// Yields 250 rows: nine AML bands of 21, the 23 at usage 100, 35 chart rows, and one each for
// products 25, 100 and 80. Callers see the order through GetAllUsages and GetChartUsages, so
// rearranging the calls below changes what those return.
std::vector<SRow> TableRows()
{
    std::vector<SRow> rows;
    const auto aml = [&rows](std::uint8_t usage)
    {
        for (std::uint8_t product : kAmlBandGroup)
            rows.push_back({product, usage});
    };
    const auto chart = [&rows](std::uint8_t usage)
    {
        for (std::uint8_t product : {1, 10, 200, 20})
        {
            // Usages 1 to 6 give four rows. From 7 on product 1 drops out, and at 10 product 200
            // does too, leaving 10 and 20.
            if (usage <= LastChartUsage(product))
                rows.push_back({product, usage});
        }
    };
    rows.push_back({25, 1});
    for (std::uint8_t u = 1; u <= 5; ++u)
    {
        aml(static_cast<std::uint8_t>(100 + u));
        chart(u);
    }
    aml(106);
    aml(107);
    chart(6);
    for (std::uint8_t u = 7; u <= 10; ++u)
        chart(u);
    aml(108);
    aml(109);
    for (std::uint8_t product : kAmlUnscaledGroup)
        rows.push_back({product, 100});
    rows.push_back({100, 0});
    rows.push_back({80, 8});
    return rows;
}

// Needs a usage from 1 to 10, because usage - 1 indexes the words unchecked: product 20 at usage 9
// gives "Port ENC River berthing". Product 200 takes the default branch.
QString ChartName(std::uint8_t product, std::uint8_t usage)
{
    static constexpr std::array<std::u16string_view, 10> kWords = {
        u"Overview", u"General", u"Coastal",        u"Approach",       u"Harbour",
        u"Berthing", u"River",   u"River harbour", u"River berthing", u"Overlay"};
    std::u16string_view prefix;
    switch (product)
    {
    case 1:
        prefix = u"ENC ";
        break;
    case 10:
        prefix = u"Inland ENC ";
        break;
    case 20:
        prefix = u"Port ENC ";
        break;
    default:
        prefix = u"Bathymetric ENC ";
        break;
    }
    return ToQString(prefix) + ToQString(kWords[usage - 1]);
}

// Needs a usage from 100 to 109, because usage - 100 indexes the band texts unchecked; 100 picks
// "(Unscaled)".
QString AmlName(std::uint8_t product, std::uint8_t usage)
{
    static constexpr std::array<std::u16string_view, 10> kV3Bands = {
        u"(Unscaled)",  u"(1:100,000,000)", u"(1:25,000,000)", u"(1:5,000,000)", u"(1:1,000,000)",
        u"(1:250,000)", u"(1:50,000)",      u"(1:10,000)",     u"(1:2,500)",     u"(> 1:1,600)"};
    static constexpr std::array<std::u16string_view, 10> kV2Bands = {
        u"(Unscaled)",
        u"(< 1:40,000,000)",
        u"(1:10,000,000 - 1:62,500,000)",
        u"(1:2,000,000 - 1:12,500,000)",
        u"(1:400,000 - 1:2,500,000)",
        u"(1:100,000 - 1:625,000)",
        u"(1:20,000 - 1:125,000)",
        u"(1:4,000 - 1:25,000)",
        u"(1:1,000 - 1:6,250)",
        u"(> 1:1,500)"};
    QString prefix;
    // The long name of 57 is "AML V3 Generic", so the shorter prefix is spelled out. Products 51
    // to 56 use their short name instead, as in "AML MFF".
    if (product == 57)
        prefix = u"AML V3"_s;
    else if (product >= 51 && product <= 56)
        prefix = u"AML "_s + GetProductShortName(product);
    else if (product == 113) // the product's long name writes "objects"
        prefix = u"AML V3 Small Bottom Objects"_s;
    else
        prefix = GetProductLongName(product);
    // The same usage reads differently by generation: 104 is "(1:1,000,000)" for product 105 but
    // "(1:400,000 - 1:2,500,000)" for product 54.
    const bool v3 = product == 57 || product >= 101;
    return prefix + u' ' + ToQString((v3 ? kV3Bands : kV2Bands)[usage - 100]);
}

// Product 0 with usage 3 becomes ENC usage 3. With usage 0, or 7 and up, product 0 is kept, and
// the registry has no row for it.
SUsage LoadedUsage(std::uint8_t usage, std::uint8_t product)
{
    if (product == 0 && usage >= 1 && usage <= 6)
        product = 1;
    return SUsage(usage, product);
}
} // namespace

QString GetProductShortName(int product)
{
    const SProduct* p = FindProduct(product);
    return p ? ToQString(p->shortName) : QString();
}

QString GetProductLongName(int product)
{
    const SProduct* p = FindProduct(product);
    return p ? ToQString(p->longName) : QString();
}

int GetAmlProductCode(const QString& text)
{
    struct SName
    {
        std::u16string_view name;
        int product;
    };
    // CLB, SBO and LBO are also the short names of products 54, 56 and 53, but here they select
    // the V3 products 104, 113 and 114. The whole text has to match, so "AMLV3_ICE" gives 57.
    static constexpr std::array<SName, 18> kNames = {{{u"AML", 57},  {u"LND", 101}, {u"NCD", 102}, {u"SED", 103},
                                                      {u"CLB", 104}, {u"MMA", 105}, {u"MTD", 106}, {u"TSB", 107},
                                                      {u"FAI", 108}, {u"CFI", 109}, {u"MFI", 110}, {u"PEA", 111},
                                                      {u"QRT", 112}, {u"SBO", 113}, {u"LBO", 114}, {u"AMP", 115},
                                                      {u"ICE", 116}, {u"MNI", 117}}};
    for (const SName& n : kNames)
    {
        if (text.compare(ToQString(n.name), Qt::CaseInsensitive) == 0)
            return n.product;
    }
    return 57;
}

bool IsAmlProduct(int product)
{
    return (product >= 51 && product <= 57) || (product >= 101 && product <= 117);
}

std::uint16_t SUsage::GetRegistryKey() const
{
    if (usage & 0x80)
    {
        const int digits = usage & 0x7F;
        // 0x80 + 35 has digits 3 and 5 and rises; 53 and 44 do not. Products 10 and 20 then share
        // their usage 10 row whatever the digits, while 200 keeps the first digit, so 35 leads to
        // usage 3, key 51203.
        const bool rising = digits / 10 < digits % 10;
        if (product == 10 || product == 20)
            return rising ? static_cast<std::uint16_t>(product * 256 + 10) : 0;
        if (product == 200)
            return rising ? static_cast<std::uint16_t>(51200 + digits / 10) : 0;
    }
    // Plain usages arrive here, and so do usages with bit 7 set on any other product, which keep
    // that bit in their key.
    return GetCode();
}

bool SUsage::IsKnown() const
{
    // The world map's cells carry the level of their data as usage; the registry names only one.
    if (product == 25)
        return true;
    // Key 0 finds nothing, since no row has product 0; that is how a two-digit usage without
    // rising digits ends up unknown.
    return GetProductUsageRegistry().Find(GetRegistryKey()) != nullptr;
}

bool SUsage::GetRegistryFlag() const
{
    const CProductUsageRegistry::SEntry* entry = GetProductUsageRegistry().Find(GetRegistryKey());
    return entry ? entry->flag != 0 : true;
}

QString SUsage::GetName() const
{
    const CProductUsageRegistry::SEntry* entry = GetProductUsageRegistry().Find(GetRegistryKey());
    if (entry && !entry->name.isEmpty())
        return entry->name;
    return u"(Product %1, Intended usage %2)"_s.arg(unsigned(product)).arg(unsigned(usage));
}

bool SUsage::IsUnscaled() const
{
    return (IsAmlProduct(product) && usage == 100) || product == 80;
}

arch::CArchive& operator<<(arch::CArchive& ar, SUsage usage)
{
    // The reading operator takes the bytes in this same order, so the two must change together.
    ar << usage.usage << usage.product << std::uint8_t(0) << std::uint8_t(0);
    return ar;
}

arch::CArchive& operator>>(arch::CArchive& ar, SUsage& usage)
{
    std::uint8_t intended = 0, product = 0, unused = 0;
    // Both spare bytes are read even though their values are dropped; otherwise the next read from
    // the archive would start two bytes early.
    ar >> intended >> product >> unused >> unused;
    usage = LoadedUsage(intended, product);
    return ar;
}

CProductUsageRegistry::CProductUsageRegistry()
{
    const std::vector<SRow> rows = TableRows();
    // Walking backwards puts the last row, product 80, at the front of the lists and the world map
    // at the end.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
    {
        const SUsage usage(row->usage, row->product);
        SEntry entry;
        // The single rows are picked out first. Their usages, 1, 0 and 8, lie below 100 and would
        // index AmlName's band texts out of range if they fell through to the last branch.
        if (row->product == 25)
            entry = {u"World Map"_s, 1};
        else if (row->product == 100)
            entry = {u"Havrun"_s, 0};
        else if (row->product == 80)
            entry = {u"Brisane Information Overlay"_s, 0};
        else if (LastChartUsage(row->product) > 0)
            entry = {ChartName(row->product, row->usage),
                     std::uint8_t(row->usage <= (row->product == 1 ? 6 : 9) ? 1 : 0)};
        else
        {
            // Rows at usage 100 get flag 0 whatever the product. Product 113 gets 0 in its scaled
            // bands too, while 104 at usage 105 gets 1.
            const bool scaled = row->usage >= 101;
            const bool flagged = row->product == 57 || (row->product >= 101 && row->product <= 105) ||
                                 row->product == 54;
            entry = {AmlName(row->product, row->usage), std::uint8_t(scaled && flagged ? 1 : 0)};
        }
        // Table usages stay below 0x80, so the key here is simply the code. A repeated row would
        // overwrite its map entry yet still appear twice in the lists.
        m_entries[usage.GetRegistryKey()] = std::move(entry);
        m_all.push_back(usage);
        switch (row->product)
        {
        case 1:
        case 10:
        case 20:
        case 200:
        case 25:
            m_chart.push_back(usage);
            break;
        default:
            break;
        }
    }
}

const CProductUsageRegistry::SEntry* CProductUsageRegistry::Find(std::uint16_t key) const
{
    const auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : &it->second;
}

const CProductUsageRegistry& GetProductUsageRegistry()
{
    // A local static is initialised once, even when threads race to the first call, and lives
    // until the program exits, so entries returned by Find stay valid.
    static const CProductUsageRegistry registry;
    return registry;
}

const std::vector<SUsage>& GetAllUsages()
{
    return GetProductUsageRegistry().GetAllUsages();
}

const std::vector<SUsage>& GetChartUsages()
{
    return GetProductUsageRegistry().GetChartUsages();
}
} // namespace s57
