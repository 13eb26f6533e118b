/*
 * Pins down the product tables, the registry, the archived form of a usage and the prime lookup by
 * comparing them with literal expectations. Most tests run a small table of cases and trace the
 * current one so a failure names it. The registry tests share the instance built on first use, and
 * as it is read-only afterwards they can run in any order.
 */
#include "s57/ProductUsage.h"

#include "archive/Archive.h"
#include "s57/Prime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace Qt::Literals::StringLiterals;
using s57::SUsage;

namespace
{
// Builds the two-digit form of a usage: TwoDigits(5, 3) is 128 + 53 = 181, the number the fallback
// name shows below. The digits together must not exceed 127, or the byte wraps.
constexpr std::uint8_t TwoDigits(int first, int second)
{
    return static_cast<std::uint8_t>(0x80 + first * 10 + second);
}
} // namespace

TEST(ProductUsage, ProductNamesAndAmlCodes)
{
    EXPECT_EQ(s57::GetProductShortName(1), u"ENC"_s);
    EXPECT_EQ(s57::GetProductLongName(25), u"Pellmark World Map"_s);
    EXPECT_EQ(s57::GetProductShortName(113), u"AMLV3_SBO"_s);
    EXPECT_EQ(s57::GetProductLongName(113), u"AML V3 Small Bottom objects"_s);
    // Code 3 falls in a gap of the product table and -1 lies outside a byte; both must give an
    // empty name.
    EXPECT_TRUE(s57::GetProductShortName(3).isEmpty());
    EXPECT_TRUE(s57::GetProductLongName(-1).isEmpty());

    EXPECT_EQ(s57::GetAmlProductCode(u"ice"_s), 116);
    EXPECT_EQ(s57::GetAmlProductCode(u"Lnd"_s), 101);
    // Text that merely starts with a known name must not match.
    EXPECT_EQ(s57::GetAmlProductCode(u"ICEBERG"_s), 57);
    EXPECT_EQ(s57::GetAmlProductCode(QString()), 57);

    // Runs through all byte values, so the gaps on either side of both ranges are checked as well.
    for (int p = 0; p < 256; ++p)
        EXPECT_EQ(s57::IsAmlProduct(p), (p >= 51 && p <= 57) || (p >= 101 && p <= 117)) << p;
}

TEST(ProductUsage, RegistryKeysNamesAndFlags)
{
    struct SCase
    {
        SUsage usage;
        unsigned key;
        QString name;
        bool known;
        bool flag;
    };
    // Several cases sit on either side of a limit: product 1 at usages 6 and 7, product 20 at 9
    // and 10 where the flag turns off, and products 54 and 52, of which one lacks a row at 100 and
    // the other at 101. Cases with known false expect flag true, the default for a missing row.
    const SCase cases[] = {
        // Two-digit usages of the river products read as the overlay, of the bathymetric product as the
        // first digit; falling digits name nothing.
        {{TwoDigits(3, 5), 10}, 10 * 256 + 10, u"Inland ENC Overlay"_s, true, false},
        {{TwoDigits(5, 3), 10}, 0, u"(Product 10, Intended usage 181)"_s, false, true},
        {{TwoDigits(3, 5), 200}, 200 * 256 + 3, u"Bathymetric ENC Coastal"_s, true, true},
        {{TwoDigits(4, 4), 200}, 0, u"(Product 200, Intended usage 172)"_s, false, true},
        {{7, 1}, 256 + 7, u"(Product 1, Intended usage 7)"_s, false, true},
        {{6, 1}, 256 + 6, u"ENC Berthing"_s, true, true},
        {{10, 20}, 20 * 256 + 10, u"Port ENC Overlay"_s, true, false},
        {{9, 20}, 20 * 256 + 9, u"Port ENC River berthing"_s, true, true},
        {{1, 25}, 25 * 256 + 1, u"World Map"_s, true, true},
        {{0, 100}, 100 * 256, u"Havrun"_s, true, false},
        {{8, 80}, 80 * 256 + 8, u"Brisane Information Overlay"_s, true, false},
        {{100, 57}, 57 * 256 + 100, u"AML V3 (Unscaled)"_s, true, false},
        {{105, 104}, 104 * 256 + 105, u"AML V3 Contour Line Bathymetry (1:250,000)"_s, true, true},
        {{109, 113}, 113 * 256 + 109, u"AML V3 Small Bottom Objects (> 1:1,600)"_s, true, false},
        {{102, 51}, 51 * 256 + 102, u"AML MFF (1:10,000,000 - 1:62,500,000)"_s, true, false},
        {{104, 54}, 54 * 256 + 104, u"AML CLB (1:400,000 - 1:2,500,000)"_s, true, true},
        {{100, 54}, 54 * 256 + 100, u"(Product 54, Intended usage 100)"_s, false, true},
        {{100, 52}, 52 * 256 + 100, u"AML RAL (Unscaled)"_s, true, false},
        {{101, 52}, 52 * 256 + 101, u"(Product 52, Intended usage 101)"_s, false, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(c.usage.GetRegistryKey(), c.key);
        EXPECT_EQ(c.usage.GetName(), c.name);
        EXPECT_EQ(c.usage.IsKnown(), c.known);
        EXPECT_EQ(c.usage.GetRegistryFlag(), c.flag);
    }
    // The world map's cells carry other usages than the registry's one row.
    EXPECT_TRUE(SUsage(3, 25).IsKnown());
}

// The 36 chart usages are six of four products, three of three, two at usage 10 and the world map.
TEST(ProductUsage, TheTableHas250RowsAnd36ChartUsagesInReverseOrder)
{
    const auto& all = s57::GetAllUsages();
    // Stops the test on a wrong size, as front and back need a vector that is not empty.
    ASSERT_EQ(all.size(), 250u);
    EXPECT_EQ(all.front(), SUsage(8, 80));
    EXPECT_EQ(all.back(), SUsage(1, 25));
    std::set<unsigned> keys;
    for (SUsage u : all)
        keys.insert(u.GetRegistryKey());
    // A set drops repeats, so two rows sharing a key would make it smaller than the list.
    EXPECT_EQ(keys.size(), 250u) << "no key occurs twice";

    const auto& chart = s57::GetChartUsages();
    ASSERT_EQ(chart.size(), 36u);
    // Within one usage the products come out as 20, 200, 10, 1, the reverse of the order in which
    // the table adds them; 200 is missing at usage 10 because it ends at 9.
    const SUsage first[] = {{10, 20}, {10, 10}, {9, 20}, {9, 200}, {9, 10}};
    const SUsage last[] = {{1, 20}, {1, 200}, {1, 10}, {1, 1}, {1, 25}};
    EXPECT_TRUE(std::equal(std::begin(first), std::end(first), chart.begin()));
    EXPECT_TRUE(std::equal(std::begin(last), std::end(last), chart.end() - 5));
}

TEST(ProductUsage, UnscaledUsages)
{
    EXPECT_TRUE(SUsage(100, 57).IsUnscaled());
    EXPECT_TRUE(SUsage(100, 117).IsUnscaled());
    EXPECT_TRUE(SUsage(3, 80).IsUnscaled());
    EXPECT_FALSE(SUsage(101, 57).IsUnscaled());
    // Product 100 lies between the two AML ranges, so usage 100 does not make it unscaled.
    EXPECT_FALSE(SUsage(100, 100).IsUnscaled());
    EXPECT_FALSE(SUsage(100, 1).IsUnscaled());
}

TEST(ProductUsage, ArchiveFormKeepsTwoSpareBytesAndReadsOldArchivesAsEnc)
{
    QByteArray bytes;
    {
        arch::CArchive ar(bytes, arch::CArchive::store);
        ar << SUsage(5, 10);
        // The archive is closed and gone before the bytes are compared.
        ar.Close();
    }
    EXPECT_EQ(bytes, QByteArray::fromHex("050a0000"));

    struct SCase
    {
        const char* hex;
        SUsage expected;
    };
    // Product 0 turns into 1 for usage 3 but stays 0 for 9 and 0. In the third case 0x14 is
    // product 20, and the ffff shows that the spare bytes are ignored whatever they hold.
    const SCase cases[] = {{"03000000", {3, 1}}, {"09000000", {9, 0}}, {"0514ffff", {5, 20}}, {"00000000", {0, 0}}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.hex);
        QByteArray in = QByteArray::fromHex(c.hex);
        arch::CArchive ar(in, arch::CArchive::load);
        SUsage usage;
        ar >> usage;
        EXPECT_EQ(usage, c.expected);
    }
}

TEST(Prime, NextPrimeAboveFollowsItsBisection)
{
    struct SCase
    {
        unsigned n;
        unsigned expected;
    };
    // For 0 each bisection step moves down: 8992 less the steps' sum of 8988 leaves index 4, the
    // prime 7, and the final loop only moves up. That is why 3 also gives 7. For 818 the search
    // lands past 821 and 823. From 199999 on the input comes back unchanged.
    const SCase cases[] = {{0, 7},     {3, 7},     {6, 7},           {7, 11},          {300, 307},
                           {307, 311}, {611, 613}, {818, 827},       {1000, 1009},     {199998, 199999},
                           {199999, 199999}, {200000, 200000}, {4000000000u, 4000000000u}};
    for (const SCase& c : cases)
        EXPECT_EQ(s57::NextPrimeAbove(c.n), c.expected) << c.n;

    // Always a prime above n, and never more than three primes past the smallest.
    const auto isPrime = [](unsigned v)
    {
        // Trial division keeps the check independent of the table under test. For 0 and 1 the loop
        // never runs, so the last line has to reject them.
        for (unsigned d = 2; d * d <= v; ++d)
        {
            if (v % d == 0)
                return false;
        }
        return v >= 2;
    };
    // A stride of 97 samples about two thousand values across the range, which keeps the trial
    // division affordable.
    for (unsigned n = 7; n < 199999; n += 97)
    {
        const unsigned p = s57::NextPrimeAbove(n);
        ASSERT_GT(p, n);
        ASSERT_TRUE(isPrime(p)) << n;
        // Counts the primes strictly between n and the result, which is how far the bisection
        // overshot; 0 means it found the nearest one.
        int skipped = 0;
        for (unsigned v = n + 1; v < p; ++v)
            skipped += isPrime(v);
        ASSERT_LE(skipped, 3) << n;
    }
}
