#pragma once
// Product codes and cell usages: which kind of data set a cell belongs to and the scale band it is
// made for. Usages key cells in the loader, the cell archive and the cell store.

#include <QString>

#include <cstdint>
#include <map>
#include <vector>

namespace arch
{
class CArchive;
}

namespace s57
{
// Names of a product code; empty for codes the program does not know.
QString GetProductShortName(int product);
QString GetProductLongName(int product);
// The AML V3 product named by a data set's product description ("ICE" gives 116), compared
// without regard to case; 57 (generic AML V3) for any other text.
int GetAmlProductCode(const QString& text);
// AML products: 51 to 57 and 101 to 117.
bool IsAmlProduct(int product);

// The usage of a cell: the intended usage byte and the product code. An intended usage with bit 7 set
// holds two decimal digits in its low 7 bits (0x80 + 35: first digit 3, second 5).
struct SUsage
{
    std::uint8_t usage = 0;
    std::uint8_t product = 0;

    constexpr SUsage() = default;
    constexpr SUsage(std::uint8_t intendedUsage, std::uint8_t productCode)
        : usage(intendedUsage), product(productCode)
    {
    }
    // product * 256 + usage, as the two bytes read little-endian.
    constexpr std::uint16_t GetCode() const { return static_cast<std::uint16_t>(product * 256 + usage); }

    // The key of the usage's row in the product-usage registry; 0 for a two-digit usage whose digits
    // do not rise.
    std::uint16_t GetRegistryKey() const;
    bool IsKnown() const;
    // The row's flag; true for a usage the registry does not hold.
    bool GetRegistryFlag() const;
    // The row's display name, else "(Product p, Intended usage u)".
    QString GetName() const;
    // Cells without a compilation scale: an AML product at usage 100, or product 80.
    bool IsUnscaled() const;

    friend constexpr bool operator==(SUsage a, SUsage b) { return a.GetCode() == b.GetCode(); }
};

// Usage byte, product byte, then two bytes written as 0 and skipped when read. An archive of older
// versions holds product 0: usages 1 to 6 then read as ENC.
arch::CArchive& operator<<(arch::CArchive& ar, SUsage usage);
arch::CArchive& operator>>(arch::CArchive& ar, SUsage& usage);

// The fixed table of products and usages, built on first use and read-only afterwards.
class CProductUsageRegistry
{
public:
    struct SEntry
    {
        QString name;
        std::uint8_t flag = 0;
    };

    CProductUsageRegistry();

    // The row of a registry key; null when the registry does not hold it.
    const SEntry* Find(std::uint16_t key) const;
    // Every usage of the table, last row first.
    const std::vector<SUsage>& GetAllUsages() const { return m_all; }
    // The usages of the chart products (ENC, Inland ENC, Port ENC, Bathymetric ENC, world map), in the
    // same order.
    const std::vector<SUsage>& GetChartUsages() const { return m_chart; }

private:
    std::map<std::uint16_t, SEntry> m_entries;
    std::vector<SUsage> m_all;
    std::vector<SUsage> m_chart;
};

const CProductUsageRegistry& GetProductUsageRegistry();
const std::vector<SUsage>& GetAllUsages();
const std::vector<SUsage>& GetChartUsages();
} // namespace s57
