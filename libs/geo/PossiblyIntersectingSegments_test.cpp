/*
 * Checks the pair search in three ways: the strategy picked for given edge counts, the exact order
 * of the all-pairs walk, and, on random star-shaped areas, that each strategy reports the edge
 * pairs a brute-force EdgeCrossings loop finds. Extra pairs are allowed there, since the search
 * only promises candidates.
 */
#include "geo/PossiblyIntersectingSegments.h"

#include "geo/ParametricTestAreas.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace
{
using geo::CGeoArea_Parametric;
using geo::SPossiblyIntersectingLineSegmentsIterator;
using geotest::GeoPoint;
using CArcPoint = CGeoArea_Parametric::CArcPoint;
using Pairs = std::set<std::pair<int, int>>;

// Runs one search to its end and gathers the index pairs in a set, failing the test if a pair is
// reported twice. The first vertex doubles as the closing vertex, so the last edge leads back to
// the start.
Pairs Collect(const CGeoArea_Parametric& a, const CGeoArea_Parametric& b, int strategy)
{
    SPossiblyIntersectingLineSegmentsIterator search(a.GetVertices(), a.GetVertices().front(), b.GetVertices(),
                                                     b.GetVertices().front(), strategy);
    Pairs pairs;
    while (search.Next())
    {
        EXPECT_TRUE(pairs.emplace(search.GetAIndex(), search.GetBIndex()).second) << "pair twice";
        // Comparing addresses shows that the search refers to the area's own vertices and that the
        // index belongs to the same edge.
        EXPECT_EQ(&search.GetAStart(), &a.GetVertices()[static_cast<std::size_t>(search.GetAIndex())]);
    }
    return pairs;
}

TEST(PairSearch, StrategyFollowsTheEdgeCounts)
{
    using S = SPossiblyIntersectingLineSegmentsIterator;
    // The cases sit around the limits: 16 pairs against 20, 90000 against 120000, and a smaller
    // side of 1999 against 2000. The 2500 x 2500 tie goes to b.
    const struct
    {
        std::size_t a, b;
        int strategy;
    } cases[] = {
        {4, 4, S::AllPairs},   {3, 5, S::AllPairs},  {5, 4, S::Runs},       {300, 300, S::Runs},
        {200, 600, S::IndexA7}, {600, 200, S::IndexB7}, {2500, 2500, S::IndexB12}, {2000, 3000, S::IndexA12},
        {1999, 3000, S::IndexA7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S::ChooseStrategy(c.a, c.b), c.strategy) << c.a << " x " << c.b;
}

TEST(PairSearch, TwoTrianglesGiveEveryPairInOrder)
{
    // The triangles lie some nine degrees of latitude apart, so getting all nine pairs shows that
    // this strategy does not filter by rectangle.
    const CGeoArea_Parametric a({GeoPoint(1, 0), GeoPoint(0, 1), GeoPoint(0, 0)});
    const CGeoArea_Parametric b({GeoPoint(11, 0), GeoPoint(10, 1), GeoPoint(10, 0)});
    SPossiblyIntersectingLineSegmentsIterator search(a.GetVertices(), a.GetVertices().front(), b.GetVertices(),
                                                     b.GetVertices().front());
    EXPECT_EQ(search.GetStrategy(), 1);
    std::vector<std::pair<int, int>> order;
    while (search.Next())
        order.emplace_back(search.GetAIndex(), search.GetBIndex());
    const std::vector<std::pair<int, int>> expected{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1},
                                                    {1, 2}, {2, 0}, {2, 1}, {2, 2}};
    EXPECT_EQ(order, expected);
    // A finished search must keep answering false.
    EXPECT_FALSE(search.Next());
}

// Whatever the strategy, no pair of edges that really cross is missed.
TEST(PairSearch, EveryStrategyFindsEveryCrossingPair)
{
    geotest::CRandom random(34);
    for (int n = 0; n < 6; ++n)
    {
        const pvc::CGeoPoint centre = GeoPoint(random.Uniform(-60, 60), random.Uniform(-180, 180));
        const CGeoArea_Parametric a(geotest::StarPoints(random, centre, 40 + 30 * n, 100, 900));
        const pvc::CGeoPoint other = GeoPoint(random.Uniform(-60, 60), random.Uniform(-180, 180));
        // Odd rounds put both stars on one centre, so that their outlines are likely to cross;
        // even rounds use independent centres.
        const CGeoArea_Parametric b(geotest::StarPoints(random, n % 2 ? centre : other, 25 + 40 * n, 200, 1200));
        const auto& va = a.GetVertices();
        const auto& vb = b.GetVertices();
        Pairs crossing;
        for (std::size_t i = 0; i < va.size(); ++i)
            for (std::size_t j = 0; j < vb.size(); ++j)
            {
                pvc::CGeoPoint p;
                pvc::CGeoPoint q;
                if (CGeoArea_Parametric::EdgeCrossings(p, q, va[i], va[(i + 1) % va.size()].point, false, vb[j],
                                                       vb[(j + 1) % vb.size()].point, false) > 0)
                    crossing.emplace(static_cast<int>(i), static_cast<int>(j));
            }
        // Forced one by one, because the areas are built from at most 190 and 225 points, and
        // 42750 pairs would make automatic choice take Runs.
        for (int strategy = 1; strategy <= 6; ++strategy)
        {
            SCOPED_TRACE(testing::Message() << "areas " << n << " strategy " << strategy);
            const Pairs found = Collect(a, b, strategy);
            for (const auto& pair : crossing)
                EXPECT_TRUE(found.count(pair)) << pair.first << ',' << pair.second;
        }
    }
}
} // namespace
