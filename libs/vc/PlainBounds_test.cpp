/*
 * Checks the quick rectangle forms against the general geo::SCylRect operations on random input.
 * Each test draws bounds and positions from its own fixed-seed generator, builds the expected
 * rectangle with the general constructor, Union or Include, and requires the same four edges. The
 * chain and point forms may decline; such rounds are only counted, and the minimums at the end
 * keep a test from passing with its quick path hardly used.
 */
#include "vc/PlainBounds.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
using geo::SCylPoint;
using geo::SCylRect;

bool Same(const SCylRect& a, const SCylRect& b)
{
    return a.north == b.north && a.south == b.south && a.east == b.east && a.west == b.west;
}

TEST(PlainBounds, AgreeWithTheGeneralRectangleOperations)
{
    // Bounds empty, plain, across 180 degrees, over all longitudes or out of range, grown by points and
    // segments near and far, short and long, across 180 degrees and unset: the quick forms give what the
    // general constructor, union and inclusion give.
    std::mt19937 random(2718);
    // The centre and spread passed in are each at most Lon180, so one turn back is enough.
    const auto lon = [&](std::int64_t centre, std::int64_t spread)
    {
        std::int64_t v = centre + static_cast<std::int64_t>(random() % (2 * static_cast<std::uint64_t>(spread) + 1)) - spread;
        if (v > geo::Lon180)
            v -= geo::FullTurn;
        else if (v < -geo::Lon180)
            v += geo::FullTurn;
        return static_cast<std::int32_t>(v);
    };
    const auto lat = [&] { return static_cast<std::int32_t>(random() % 1800000001u) - 900000000; };
    const std::int64_t spreads[] = {10, 100000, 400000000, 900000000, 1700000000};
    int plain = 0;
    for (int round = 0; round < 200000; ++round)
    {
        const std::int64_t centre = lon(0, geo::Lon180);
        const std::int64_t spread = spreads[random() % 5];
        SCylRect bounds;
        switch (round % 6)
        {
        case 0:
            break;
        case 1:
            bounds = SCylRect::World();
            break;
        case 2:
            // Longitudes five units beyond either end make UnitePlainly refuse, so WithSegment and
            // WithPoint must fall back on the general operations.
            bounds.Set(lat(), -900000000, geo::Lon180 + 5, -geo::Lon180 - 5, 10000000);
            break;
        default:
            bounds = SCylRect(SCylPoint{lat(), lon(centre, spread)}, SCylPoint{lat(), lon(centre, spread)});
            bounds = bounds.Union(SCylRect(SCylPoint{lat(), lon(centre, spread)}, SCylPoint{lat(), lon(centre, spread)}));
            break;
        }
        // b is drawn around a with its own spread, so the segment's length does not depend on how
        // wide the bounds are.
        SCylPoint a{lat(), lon(centre, spread)}, b{lat(), lon(a.lon, spreads[random() % 5])};
        if (random() % 50 == 0)
            a = SCylPoint{};
        if (random() % 50 == 0)
            b = SCylPoint{};
        ASSERT_TRUE(Same(vc::SegmentRect(a, b), SCylRect(a, b))) << round;
        ASSERT_TRUE(Same(vc::WithSegment(bounds, a, b), bounds.Union(SCylRect(a, b)))) << round;
        ASSERT_TRUE(Same(vc::WithPoint(bounds, a), bounds.Include(a))) << round;
        // UnitePlainly is what sends WithPoint down its quick path; counting the non-empty bounds
        // it accepts shows how often that path ran.
        plain += vc::detail::UnitePlainly(bounds, a.lon, a.lon) && !bounds.IsEmpty() ? 1 : 0;
    }
    EXPECT_GT(plain, 50000);
}
std::int32_t Wrap(std::int64_t v)
{
    return static_cast<std::int32_t>(v > geo::Lon180 ? v - geo::FullTurn : v < -geo::Lon180 ? v + geo::FullTurn : v);
}
std::int32_t RandomLatitude(std::mt19937& random)
{
    return static_cast<std::int32_t>(random() % 1800000001u) - 900000000;
}

TEST(PlainBounds, ChainAgreesWithSegmentsOneByOne)
{
    // Chains of short and long steps near and across 180 degrees, some out of range, from bounds empty,
    // plain, across 180 degrees or not holding the chain's start: where the quick form answers, it is the
    // union of the segments taken one at a time.
    std::mt19937 random(31);
    const auto wrap = Wrap;
    const auto lat = [&] { return RandomLatitude(random); };
    int answered = 0, declined = 0;
    for (int round = 0; round < 20000; ++round)
    {
        const std::int64_t centre = round % 4 == 0 ? 1799000000 : static_cast<std::int64_t>(random() % 3600000000u) - geo::Lon180;
        // WithPlainChain declines steps of Lon180 / 2 or more. Steps up to 500000000 stay below
        // that unless they cross 180 degrees, while those up to 1200000000 can exceed it.
        const std::int64_t step = round % 5 == 0 ? 500000000 : round % 5 == 1 ? 1200000000 : 2000000;
        const auto near = [&](std::int64_t at) { return wrap(at + static_cast<std::int64_t>(random() % (2 * step + 1)) - step); };
        const SCylPoint from{lat(), near(centre)};
        SCylRect bounds;
        // These bounds reach 1000 units either side of from but take their own random latitudes,
        // so from may lie north or south of them and a non-empty chain must still add its
        // latitude.
        if (round % 7 == 1)
            bounds = SCylRect(SCylPoint{lat(), wrap(std::int64_t{from.lon} - 1000)}, SCylPoint{lat(), wrap(std::int64_t{from.lon} + 1000)});
        else if (round % 7 != 0)
            bounds = SCylRect(from, SCylPoint{lat(), near(round % 3 == 0 ? centre + 4 * step : from.lon)});
        // Up to 11 positions; for none the quick form returns the bounds unchanged, even empty
        // ones, which is also what the loop below leaves.
        std::vector<SCylPoint> chain(random() % 12);
        std::int64_t lon = from.lon;
        for (SCylPoint& p : chain)
        {
            lon = near(lon);
            p = {lat(), static_cast<std::int32_t>(lon)};
            // Only the stored longitude goes out of range: lon keeps the walk's value, so the next
            // position steps from there.
            if (random() % 100 == 0)
                p.lon = geo::Lon180 + 7;
        }
        SCylRect expected = bounds;
        SCylPoint previous = from;
        for (const SCylPoint& p : chain)
        {
            expected = expected.Union(SCylRect(p, previous));
            previous = p;
        }
        const auto got = vc::WithPlainChain(bounds, from, chain.size(), [&](std::size_t k) { return chain[k]; });
        if (!got)
        {
            ++declined;
            continue;
        }
        ++answered;
        ASSERT_TRUE(Same(*got, expected)) << round;
    }
    EXPECT_GT(answered, 5000);
    EXPECT_GT(declined, 2000);
}
TEST(PlainBounds, PointsAgreeWithInclusionOneByOne)
{
    // Point sets narrow and wide, near and across 180 degrees, some out of range, into bounds empty,
    // plain or across 180 degrees: where the quick form answers, it is each point included in turn.
    std::mt19937 random(53);
    const auto wrap = Wrap;
    const auto lat = [&] { return RandomLatitude(random); };
    int answered = 0, declined = 0;
    for (int round = 0; round < 20000; ++round)
    {
        const std::int64_t centre = round % 4 == 0 ? 1799000000 : static_cast<std::int64_t>(random() % 3600000000u) - geo::Lon180;
        // WithPlainPoints needs all longitudes within less than half a turn. A spread of 950000000
        // each way covers 1900000000 units and can break that; one of 400000000 covers at most
        // 800000000 unless it wraps.
        const std::int64_t spread = round % 3 == 0 ? 950000000 : round % 3 == 1 ? 400000000 : 2000000;
        const auto near = [&] { return wrap(centre + static_cast<std::int64_t>(random() % (2 * spread + 1)) - spread); };
        SCylRect bounds;
        if (round % 5 != 0)
            bounds = SCylRect(SCylPoint{lat(), near()}, SCylPoint{lat(), near()});
        std::vector<SCylPoint> points(random() % 12);
        // One longitude out of range is enough to make WithPlainPoints decline, though it looks
        // only after its loop, at the final east edge.
        for (SCylPoint& p : points)
            p = random() % 100 == 0 ? SCylPoint{lat(), geo::Lon180 + 3} : SCylPoint{lat(), near()};
        SCylRect expected = bounds;
        for (const SCylPoint& p : points)
            expected = expected.Include(p);
        const auto got = vc::WithPlainPoints(bounds, points.size(), [&](std::size_t k) { return points[k]; });
        if (!got)
        {
            ++declined;
            continue;
        }
        ++answered;
        ASSERT_TRUE(Same(*got, expected)) << round;
    }
    EXPECT_GT(answered, 5000);
    EXPECT_GT(declined, 2000);
}
} // namespace
