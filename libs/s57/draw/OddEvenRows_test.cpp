// Row-at-a-time containment against the painter path's own point test, on paths where the two could
// part: vertices and horizontal edges on the asked line, points on edges and on the bounding box,
// holes, subpaths left open, and random self-crossing rings.
#include "s57/draw/OddEvenRows.h"

#include "vc/PixelAreaBuilder.h"

#include <QPainterPath>
#include <QPolygonF>

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
using Rings = std::vector<std::vector<QPointF>>;

QPainterPath MakePath(const Rings& rings, bool close)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (const auto& ring : rings)
    {
        path.addPolygon(QPolygonF(QList<QPointF>(ring.begin(), ring.end())));
        if (close)
            path.closeSubpath();
    }
    return path;
}

// Every whole point of the path's box and a margin round it, asked row by row.
int ExpectSameAnswers(const QPainterPath& path)
{
    s57::COddEvenRows rows;
    EXPECT_TRUE(rows.Assign(path));
    const QRect box = path.controlPointRect().toAlignedRect().adjusted(-2, -2, 2, 2);
    int inside = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
    {
        rows.SetRow(y);
        for (int x = box.left(); x <= box.right(); ++x)
        {
            const bool expected = path.contains(QPointF(x, y));
            EXPECT_EQ(rows.Contains(x), expected) << "at " << x << ", " << y;
            inside += expected;
        }
    }
    return inside;
}

TEST(OddEvenRows, AnswersAsThePathDoes)
{
    const struct
    {
        const char* name;
        Rings rings;
    } cases[] = {
        {"square", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}},
        {"square with a hole", {{{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {{5, 5}, {15, 5}, {15, 15}, {5, 15}}}},
        // Vertices and a horizontal edge on whole rows, where a crossing could be counted twice or not at
        // all.
        {"zigzag", {{{0, 0}, {4, 4}, {8, 0}, {12, 4}, {12, 8}, {8, 8}, {6, 4}, {3, 8}, {0, 8}}}},
        {"slanted", {{{1, 0}, {17, 3}, {9, 13}, {-4, 7}}}},
        {"bow tie", {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}},
        {"overlapping rings", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{5, 5}, {15, 5}, {15, 15}, {5, 15}}}},
        {"flat", {{{0, 3}, {10, 3}, {20, 3}}}},
        {"one point", {{{4, 4}}}},
        {"one point then a triangle", {{{4, 4}}, {{0, 0}, {9, 2}, {3, 9}}}},
    };
    for (const auto& c : cases)
        for (const bool close : {true, false})
        {
            SCOPED_TRACE(std::string(c.name) + (close ? ", closed" : ", open"));
            ExpectSameAnswers(MakePath(c.rings, close));
        }
}

TEST(OddEvenRows, AnswersAsThePathDoesOnRandomRings)
{
    std::mt19937 random(88);
    std::uniform_int_distribution<int> coordinate(-30, 30);
    std::uniform_int_distribution<int> length(3, 12);
    int inside = 0;
    for (int trial = 0; trial < 60; ++trial)
    {
        Rings rings(std::size_t(1 + trial % 3));
        for (auto& ring : rings)
            for (int i = length(random); i > 0; --i)
                ring.push_back({double(coordinate(random)), double(coordinate(random))});
        SCOPED_TRACE(trial);
        inside += ExpectSameAnswers(MakePath(rings, trial % 2 == 0));
    }
    // The rings must hold points, or the comparison shows nothing.
    EXPECT_GT(inside, 1000);
}

// Rings of whole points give the answers of the path a pattern fill makes of them (each ring added and
// closed), without the path; a ring of one point is left to the path.
TEST(OddEvenRows, RingsAnswerAsTheirPathDoes)
{
    using IntRings = std::vector<std::vector<vc::CPixelPolygons::SPoint>>;
    std::vector<IntRings> cases = {
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {{{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}}, {{5, 5}, {15, 5}, {15, 15}, {5, 15}}},
        {{{0, 0}, {4, 4}, {4, 4}, {8, 0}, {12, 4}, {12, 8}, {8, 8}, {6, 4}, {3, 8}, {0, 8}}},
        {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}},
        {{{0, 3}, {10, 3}, {20, 3}}},
        {{{2, 1}, {9, 7}}, {}, {{-3, -2}, {6, 11}, {-8, 4}}},
    };
    std::mt19937 random(89);
    for (int trial = 0; trial < 40; ++trial)
    {
        IntRings rings(std::size_t(1 + trial % 3));
        for (auto& ring : rings)
            for (int i = 3 + static_cast<int>(random() % 10); i > 0; --i)
                ring.push_back({static_cast<std::int32_t>(random() % 61) - 30, static_cast<std::int32_t>(random() % 61) - 30});
        cases.push_back(rings);
    }
    for (std::size_t c = 0; c < cases.size(); ++c)
    {
        SCOPED_TRACE(c);
        vc::CPixelPolygons polygons;
        Rings asPoints;
        for (const auto& ring : cases[c])
        {
            polygons.points.insert(polygons.points.end(), ring.begin(), ring.end());
            polygons.counts.push_back(static_cast<std::int32_t>(ring.size()));
            asPoints.emplace_back();
            for (const auto& p : ring)
                asPoints.back().push_back(QPointF(p.x, p.y));
        }
        // A count beyond the points ends the rings.
        polygons.counts.push_back(1000);
        const QPainterPath path = MakePath(asPoints, true);
        s57::COddEvenRows rows;
        ASSERT_TRUE(rows.Assign(polygons));
        const QRect box = path.controlPointRect().toAlignedRect().adjusted(-2, -2, 2, 2);
        for (int y = box.top(); y <= box.bottom(); ++y)
        {
            rows.SetRow(y);
            for (int x = box.left(); x <= box.right(); ++x)
                ASSERT_EQ(rows.Contains(x), path.contains(QPointF(x, y))) << "at " << x << ", " << y;
        }
    }
    vc::CPixelPolygons single;
    single.points = {{4, 4}, {0, 0}, {9, 2}, {3, 9}};
    single.counts = {1, 3};
    s57::COddEvenRows rows;
    EXPECT_FALSE(rows.Assign(single));
}

TEST(OddEvenRows, LeavesToThePathWhatItCannotAnswer)
{
    s57::COddEvenRows rows;
    QPainterPath curved;
    curved.setFillRule(Qt::OddEvenFill);
    curved.moveTo(0, 0);
    curved.cubicTo(10, 0, 10, 10, 0, 10);
    EXPECT_FALSE(rows.Assign(curved));
    QPainterPath winding;
    winding.addRect(0, 0, 10, 10);
    winding.setFillRule(Qt::WindingFill);
    EXPECT_FALSE(rows.Assign(winding));
    EXPECT_TRUE(rows.Assign(QPainterPath()));
    rows.SetRow(0);
    EXPECT_FALSE(rows.Contains(0));
}
} // namespace
