/*
 * Pins down the formatter's part model: the typed part list keeps insertion order and guards its
 * current index, the per-type value holder ignores types outside its range, and doubles convert to
 * ints without undefined results. Each test builds its own objects, so the tests share no state
 * and can run in any order.
 */
#include "mfcx/MultiWordFormatter.h"

#include "win/FrameworkException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using CA = mfcx::CMultiWordFormatter::CA;
using mfcx::CMultiWordFormatter;

// Needs no enumerators, since the holder takes its range from the two int arguments and never uses
// this type in its body.
enum class TestPart
{
};

TEST(MultiWordFormatterCA, AddsTextsAndFieldsInOrder)
{
    CA parts;
    parts.AddField(97, true, true);
    parts.AddText(104, QStringLiteral(":"));
    parts.AddField(98, false, true);
    ASSERT_EQ(parts.GetSize(), 3);
    EXPECT_EQ(parts[0], (CA::C{97, QString(), true, true}));
    EXPECT_EQ(parts[1], (CA::C{104, QStringLiteral(":"), false, false}));
    EXPECT_EQ(parts[2], (CA::C{98, QString(), false, true}));
    EXPECT_EQ(parts.current, -1);
}

TEST(MultiWordFormatterCA, CurrentPartTextThrowsOutsideTheList)
{
    CA parts;
    parts.AddText(104, QStringLiteral(" - "));
    // The index is still -1 here; below, 1 fails too because it equals the size of a one-part
    // list.
    EXPECT_THROW(parts.GetCurrentPartText(), win::CInvalidArgException);
    parts.current = 0;
    EXPECT_EQ(parts.GetCurrentPartText(), u" - ");
    parts.current = 1;
    EXPECT_THROW(parts.GetCurrentPartText(), win::CInvalidArgException);
}

TEST(MultiWordFormatterParts, StartUnsetAndIgnoreTypesOutsideTheRange)
{
    CMultiWordFormatter::CPartsOfValue<TestPart, 32, 41> parts;
    for (int type = 32; type <= 41; ++type)
        EXPECT_FALSE(parts.IsSet(type));
    EXPECT_EQ(parts.Get(33), static_cast<int>(0x80000000u));
    parts.Set(33, 5);
    // 42 is one past the last type, so the write is dropped and the later read gives Unset.
    parts.Set(42, 7);
    EXPECT_EQ(parts.Get(33), 5);
    EXPECT_EQ(parts.Get(42), CMultiWordFormatter::Unset);
    EXPECT_EQ(parts.GetOr(34, 9), 9);
    parts.Clear();
    EXPECT_FALSE(parts.IsSet(33));
}

TEST(MultiWordFormatterParts, DoublesBecomeUnsetInsteadOfUndefinedInts)
{
    // The pairs sit on both sides of each int limit: 2147483647.9 still truncates into range,
    // while 2147483648.0 does not.
    const struct
    {
        double value;
        int part;
    } cases[] = {{0.0, 0},
                 {12.9, 12},
                 {-12.9, -12},
                 {2147483647.0, 2147483647},
                 {2147483647.9, 2147483647},
                 {2147483648.0, CMultiWordFormatter::Unset},
                 {-2147483648.0, -2147483647 - 1},
                 {-2147483649.0, CMultiWordFormatter::Unset},
                 {1e300, CMultiWordFormatter::Unset},
                 {std::numeric_limits<double>::infinity(), CMultiWordFormatter::Unset},
                 {-std::numeric_limits<double>::infinity(), CMultiWordFormatter::Unset},
                 {std::nan(""), CMultiWordFormatter::Unset}};
    for (const auto& c : cases)
        EXPECT_EQ(CMultiWordFormatter::ToPartInt(c.value), c.part) << c.value;
}
} // namespace
