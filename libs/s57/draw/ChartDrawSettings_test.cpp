// Defaults, the clipped group setters and the tolerant equality of the chart-draw settings.
#include "s57/draw/ChartDrawSettings.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using s57::SChartDrawSettings;

// A group past the end of the vector reads as off, so a probe beyond the stored words is allowed.
bool Viewing(const SChartDrawSettings& s, std::size_t g)
{
    return SChartDrawSettings::TestBit(s.viewingGroups, g);
}
bool Text(const SChartDrawSettings& s, std::size_t g)
{
    return SChartDrawSettings::TestBit(s.textGroups, g);
}

// Checks a freshly built object. The constructor sets its group bits without the setters, so the
// other tests, which start from these defaults, rely on what is pinned here.
TEST(ChartDrawSettings, Defaults)
{
    const SChartDrawSettings s;
    // Takes both ends of the default range, 10000 and 29999, and 23009, the neighbour just below a
    // group that is switched off again.
    for (const std::size_t g : {1, 10000, 21030, 23009, 29999})
        EXPECT_TRUE(Viewing(s, g)) << g;
    // 9999 and 30000 lie just outside the default range; the three groups from 23010 to 24050 lie
    // inside it but are cleared after it is filled.
    for (const std::size_t g : {0, 2, 9999, 23010, 24020, 24050, 30000, 31030, 50001})
        EXPECT_FALSE(Viewing(s, g)) << g;
    // Runs over all 128 stored bits, so a stray text group anywhere in the two words shows up.
    for (std::size_t g = 0; g < 128; ++g)
        EXPECT_EQ(Text(s, g), g == 1 || (g >= 10 && g <= 19)) << g;
    // 100032 bits make 1563 words of 64 bits, which is 3126 halves of 32 bits.
    EXPECT_EQ(s.viewingGroups.size() * 2, 3126u);
    EXPECT_TRUE(s.overlap);
    EXPECT_EQ(s.opacity, 255);
    EXPECT_EQ(s.depthShadeMode, 1);
    EXPECT_TRUE(s.symbolizedBoundaries);
    EXPECT_TRUE(s.simplifiedPoints);
    EXPECT_TRUE(s.isolatedDangers);
    EXPECT_EQ(s.level, 5);
    EXPECT_EQ(s.maximumScale, 0xFFFFFFFFu);
    EXPECT_DOUBLE_EQ(pvc::Metres(s.safetyContour), 30.0);
    EXPECT_DOUBLE_EQ(pvc::Metres(s.shallowContour), 2.0);
    // Every registered usage is listed, the chart usages shown, in registry order.
    ASSERT_EQ(s.usagesShown.size(), s57::GetAllUsages().size());
    // Holds only while the chart usages are all registered and stand in the same relative order as
    // in the registry, since the shown list is filtered from the latter.
    EXPECT_EQ(s.GetShownUsages(), s57::GetChartUsages());
    // The set drops repeated codes, so equal sizes also mean that no chart usage is listed twice.
    EXPECT_EQ(s.knownUsages.size(), s57::GetChartUsages().size());
}

TEST(ChartDrawSettings, GroupSettersLeaveGroupsZeroAndOneAndStopAtTheirRanges)
{
    // Each case makes one setter call on default settings, then lists groups that must be on and
    // off afterwards. The groups sit at the edges of the clipped range: for (99998, 200000) the
    // last one on is 99999, and 100000 stays off.
    struct SCase
    {
        const char* name;
        std::function<void(SChartDrawSettings&)> change;
        std::vector<std::size_t> on, off;
    } const cases[] = {
        {"viewing groups from 0 on",
         [](SChartDrawSettings& s) { s.SetViewingGroups(0, 5, true); },
         {1, 2, 4},
         {0, 5}},
        {"viewing groups off from 0",
         [](SChartDrawSettings& s) { s.SetViewingGroups(0, 10001, false); },
         {1, 10001},
         {2, 10000}},
        {"viewing groups up to the end",
         [](SChartDrawSettings& s) { s.SetViewingGroups(99998, 200000, true); },
         {99998, 99999},
         {100000}},
        {"one viewing group",
         [](SChartDrawSettings& s) { s.SetViewingGroup(31030, true); },
         {31030},
         {31029, 31031}},
        {"group 1 stays", [](SChartDrawSettings& s) { s.SetViewingGroup(1, false); }, {1}, {}},
        {"text groups off", [](SChartDrawSettings& s) { s.SetTextGroups(0, 100, false); }, {}, {2, 10, 19}},
        {"text groups end at 99",
         [](SChartDrawSettings& s) { s.SetTextGroups(98, 128, true); },
         {98, 99},
         {100, 127}},
    };
    for (const SCase& c : cases)
    {
        SChartDrawSettings s;
        // Both bytes start non-zero so that clearing the second and leaving the first alone can
        // both be seen. The group 1 case shows that the clearing happens even when no bit changes.
        s.cacheBytes = {7, 7};
        c.change(s);
        // The name picks the bit set to look in, so a case for text groups must have a name that
        // begins with "text".
        const bool text = std::string(c.name).starts_with("text");
        for (const std::size_t g : c.on)
            EXPECT_TRUE(text ? Text(s, g) : Viewing(s, g)) << c.name << " " << g;
        for (const std::size_t g : c.off)
            EXPECT_FALSE(text ? Text(s, g) : Viewing(s, g)) << c.name << " " << g;
        EXPECT_EQ(s.cacheBytes[0], 7) << c.name;
        EXPECT_EQ(s.cacheBytes[1], 0) << c.name;
    }
    // Text group 1 is never switched off and 0 never on by the setter.
    SChartDrawSettings s;
    // Both calls act on the same object: the first tries to switch group 0 on, the second to
    // switch group 1 off, which the constructor had set.
    s.SetTextGroups(0, 100, true);
    EXPECT_FALSE(Text(s, 0));
    s.SetTextGroups(0, 100, false);
    EXPECT_TRUE(Text(s, 1));
}

// Changes one field at a time in a copy of the same base, so an unequal result can only come from
// that field.
TEST(ChartDrawSettings, EqualityToleratesAMillisecondAndAMillimetreAndIgnoresTheCacheBytes)
{
    // Built once and copied for each case, because every construction reads the clock and would
    // bring in a date difference of its own.
    const SChartDrawSettings base;
    // Repeats the tolerance that the equality keeps private to its own file; the two have to
    // change together.
    const double ms = 1.0 / 86400000.0;
    // The tolerance cases stay a tenth of a unit or more off the limit, such as 30.0009 and
    // 30.0011 against 30.0, so that rounding in the subtraction cannot tip the result.
    struct SCase
    {
        const char* name;
        std::function<void(SChartDrawSettings&)> change;
        bool equal;
    } const cases[] = {
        {"cache bytes",
         [](SChartDrawSettings& s) {
             s.cacheBytes = {1, 2};
         },
         true},
        {"date within a millisecond",
         [&](SChartDrawSettings& s) { s.date = pvc::CDateTime(s.date.GetValue() + 0.9 * ms); }, true},
        {"date beyond a millisecond",
         [&](SChartDrawSettings& s) { s.date = pvc::CDateTime(s.date.GetValue() + 1.1 * ms); }, false},
        {"safety depth within a millimetre",
         [](SChartDrawSettings& s) { s.safetyDepth = pvc::CDistance(30.0009, pvc::CDistance::Metres); },
         true},
        {"safety depth beyond",
         [](SChartDrawSettings& s) { s.safetyDepth = pvc::CDistance(30.0011, pvc::CDistance::Metres); },
         false},
        {"last further contour beyond",
         [](SChartDrawSettings& s) { s.furtherContours[3] = pvc::CDistance(29.998, pvc::CDistance::Metres); },
         false},
        {"deep contour within",
         [](SChartDrawSettings& s) { s.deepContour = pvc::CDistance(29.9991, pvc::CDistance::Metres); },
         true},
        {"a viewing group", [](SChartDrawSettings& s) { s.SetViewingGroup(50001, true); }, false},
        {"a text group", [](SChartDrawSettings& s) { s.SetTextGroups(20, 21, true); }, false},
        {"name", [](SChartDrawSettings& s) { s.name = QStringLiteral("x"); }, false},
        {"level", [](SChartDrawSettings& s) { s.SetLevel(6); }, false},
        {"a usage hidden",
         [](SChartDrawSettings& s) { s.usagesShown.front().second = !s.usagesShown.front().second; }, false},
        {"known usages flag", [](SChartDrawSettings& s) { s.knownUsagesFlag = 1; }, false},
        {"class entries",
         [](SChartDrawSettings& s) {
             // Indexing inserts the key, and an entry with an empty value is already enough to
             // make the maps differ.
             s.classEntries[{QStringLiteral("A"), {}}] = {};
         },
         false},
        {"SCAMIN entries", [](SChartDrawSettings& s) { s.scaminEntries[42] = 1000; }, false},
        {"text size", [](SChartDrawSettings& s) { s.textSizeFactor = 1.5f; }, false},
        {"later groups", [](SChartDrawSettings& s) { s.laterGroups = true; }, false},
        {"opacity", [](SChartDrawSettings& s) { s.opacity = 254; }, false},
        {"maximum scale", [](SChartDrawSettings& s) { s.maximumScale = 50000; }, false},
        {"isolated dangers", [](SChartDrawSettings& s) { s.isolatedDangers = false; }, false},
        {"one of the two flags", [](SChartDrawSettings& s) { s.extraFlags[1] = 0; }, false},
        {"range unit", [](SChartDrawSettings& s) { s.rangeUnit = 3; }, false},
    };
    for (const SCase& c : cases)
    {
        SChartDrawSettings changed = base;
        c.change(changed);
        // Compared both ways round, as the operator walks the left side's containers and must give
        // the same answer when the sides are swapped.
        EXPECT_EQ(changed == base, c.equal) << c.name;
        EXPECT_EQ(base == changed, c.equal) << c.name;
    }
}
} // namespace
