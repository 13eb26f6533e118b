#include "vc/draw/StrokeOutline.h"

#include <QLineF>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace
{
// The outline built through the painter's own line type, step by step as its stroker goes: the answer
// the written-out arithmetic must give bit for bit.
class CReferenceOutline
{
public:
    CReferenceOutline(double width, double miterLimit) : m_width(width), m_miterLimit(miterLimit) {}

    std::vector<QPointF> Build(const QPointF* points, int count)
    {
        QLineF forwardStart;
        QLineF backwardStart;
        Side(points, count, 1, false, forwardStart);
        Side(points + count - 1, count, -1, true, backwardStart);
        if (!forwardStart.isNull())
            Join(points[0], forwardStart, true);
        if (!m_outline.empty() && m_outline.back() != m_outline.front())
            m_outline.push_back(m_outline.front());
        return m_outline;
    }

private:
    void LineTo(const QPointF& p)
    {
        m_back2 = m_back1;
        m_back1 = p;
        m_outline.push_back(p);
    }

    void Side(const QPointF* p, int count, int step, bool capFirst, QLineF& startTangent)
    {
        QPointF previous = *p;
        bool first = true;
        for (int i = 1; i < count; ++i)
        {
            p += step;
            QLineF line(previous, *p);
            if (line.p1() == line.p2())
                continue;
            QLineF normal = line.normalVector();
            normal.setLength(m_width / 2);
            line.translate(normal.dx(), normal.dy());
            if (first)
            {
                if (capFirst)
                    Join(previous, line, true);
                else
                    LineTo(line.p1());
                startTangent = line;
                first = false;
            }
            else
                Join(previous, line, false);
            LineTo(line.p2());
            previous = *p;
        }
    }

    void Join(const QPointF& focal, const QLineF& next, bool cap)
    {
        if (qFuzzyCompare(m_back1.x(), next.p1().x()) && qFuzzyCompare(m_back1.y(), next.p1().y()))
            return;
        const QLineF previous(m_back2, m_back1);
        QPointF crossing;
        const QLineF::IntersectionType type = previous.intersects(next, &crossing);
        const double angle = QLineF(previous.p2(), next.p1()).angleTo(previous);
        if (type == QLineF::BoundedIntersection || (angle > 90 && !qFuzzyCompare(angle, 90.0)))
        {
            LineTo(focal);
            LineTo(next.p1());
            return;
        }
        if (cap)
        {
            LineTo(next.p1());
            return;
        }
        const double limit = m_width * m_miterLimit;
        if (type == QLineF::NoIntersection || QLineF(m_back1, crossing).length() > limit)
        {
            QLineF l1(previous);
            l1.setLength(limit);
            l1.translate(previous.dx(), previous.dy());
            QLineF l2(next);
            l2.setLength(limit);
            l2.translate(-l2.dx(), -l2.dy());
            LineTo(l1.p2());
            LineTo(l2.p1());
        }
        else
            LineTo(crossing);
        LineTo(next.p1());
    }

    std::vector<QPointF> m_outline;
    double m_width;
    double m_miterLimit;
    QPointF m_back1;
    QPointF m_back2;
};

bool SameBits(const QPointF& a, const QPointF& b)
{
    return std::bit_cast<std::uint64_t>(a.x()) == std::bit_cast<std::uint64_t>(b.x()) &&
           std::bit_cast<std::uint64_t>(a.y()) == std::bit_cast<std::uint64_t>(b.y());
}

// Polylines of every shape a chart hands the stroker, and the ones that steer the stroker's choices:
// vertices on the way, turns sharp enough for the miter cut, reversals, repeated and nearly repeated
// points, right angles, lines along an axis, far coordinates.
std::vector<QPointF> RandomPolyline(std::mt19937& random, int kind)
{
    std::uniform_real_distribution<double> unit(-1, 1);
    const auto grid = [&](int range) {
        return static_cast<float>(static_cast<int>(random() % (range * 100)) - range * 10) / 100.0f;
    };
    std::vector<QPointF> line(2 + random() % 5);
    for (QPointF& p : line)
        p = {grid(60), grid(50)};
    switch (kind)
    {
    case 0: // a vertex halfway
        line = {line[0], (line[0] + line[1]) / 2, line[1]};
        break;
    case 1: // ends where it starts
        line.push_back(line.front());
        break;
    case 2: // repeated and nearly repeated points
        line.insert(line.begin() + 1, line[1]);
        line.insert(line.begin(), line[0] + QPointF(1e-13, 0));
        break;
    case 3: // along the axes with right-angle turns
        for (std::size_t i = 1; i < line.size(); ++i)
            if (i % 2 != 0)
                line[i].setY(line[i - 1].y());
            else
                line[i].setX(line[i - 1].x());
        break;
    case 4: // sharp turns and reversals
        line = {line[0], line[1], line[0] + (line[0] - line[1]) * (unit(random) * 1e-3),
                line[1] + QPointF(unit(random), 0)};
        break;
    case 5: // full doubles far from the origin
        for (QPointF& p : line)
            p = {5e5 + unit(random) * 40, -3e5 + unit(random) * 40};
        break;
    case 6: // tiny segments
        for (std::size_t i = 1; i < line.size(); ++i)
            line[i] = line[i - 1] + QPointF(unit(random), unit(random)) * 1e-6;
        break;
    case 7: // zero coordinates beside tiny ones, which compare by their difference alone
        line[0].setX(0);
        line.insert(line.begin() + 1, {QPointF(1e-13, line[0].y()), QPointF(0, line[0].y() + 1e-13)});
        break;
    default:
        break;
    }
    return line;
}

TEST(StrokeOutline, MatchesTheLineArithmeticBitForBit)
{
    std::mt19937 random(21);
    const double widths[] = {1.13, 2.362188, 3.4, 9.0, 0.5};
    const double limits[] = {10, 2, 1, 0.5, 0};
    std::vector<QPointF> outline;
    int miterCuts = 0;
    for (int i = 0; i < 60000; ++i)
    {
        const std::vector<QPointF> line = RandomPolyline(random, i % 9);
        const double width = widths[random() % 5];
        const double limit = limits[random() % 5];
        const auto count = static_cast<int>(line.size());
        const std::vector<QPointF> expected = CReferenceOutline(width, limit).Build(line.data(), count);
        outline.assign(static_cast<std::size_t>(vc::StrokeOutlineCapacity(count)), QPointF(-7, -7));
        const int size = vc::StrokeOutline(line.data(), count, width, limit, outline.data());
        ASSERT_EQ(size, static_cast<int>(expected.size())) << "case " << i;
        for (int k = 0; k < size; ++k)
            ASSERT_TRUE(SameBits(outline[k], expected[k]))
                << "case " << i << " point " << k << ": " << outline[k].x() << "," << outline[k].y() << " vs "
                << expected[k].x() << "," << expected[k].y();
        miterCuts += size > 2 * count + 4;
    }
    // The cut miters and through-the-vertex corners were reached, not only plain ones.
    EXPECT_GT(miterCuts, 1000);
}

// Turns whose miter is as long as the limit to within a few bits, where only the length itself can tell
// a cut miter from a whole one: both come out as the line arithmetic gives them.
TEST(StrokeOutline, MitersAtTheLimitMatchTheLineArithmetic)
{
    std::mt19937 random(23);
    std::uniform_real_distribution<double> unit(-1, 1);
    const double limits[] = {0.5, 1, 2, 10};
    std::vector<QPointF> outline;
    std::map<int, int> sizes; // a cut miter adds a point
    for (int i = 0; i < 20000; ++i)
    {
        const double width = 0.5 + 10 * std::abs(unit(random));
        const double limit = limits[i % 4];
        // The offset sides of a turn by t meet width / 2 * tan(t / 2) beyond their ends.
        const double turn = 2 * std::atan(2 * limit) * (1 + unit(random) * 1e-15) * (i % 8 < 4 ? 1 : -1);
        const double heading = M_PI * unit(random);
        const QPointF a(unit(random) * 50, unit(random) * 50);
        const QPointF b = a + 20 * QPointF(std::cos(heading), std::sin(heading));
        const QPointF c = b + 20 * QPointF(std::cos(heading + turn), std::sin(heading + turn));
        const std::vector<QPointF> line = {a, b, c};
        const std::vector<QPointF> expected = CReferenceOutline(width, limit).Build(line.data(), 3);
        outline.assign(static_cast<std::size_t>(vc::StrokeOutlineCapacity(3)), QPointF(-7, -7));
        const int size = vc::StrokeOutline(line.data(), 3, width, limit, outline.data());
        ASSERT_EQ(size, static_cast<int>(expected.size())) << "case " << i;
        for (int k = 0; k < size; ++k)
            ASSERT_TRUE(SameBits(outline[k], expected[k])) << "case " << i << " point " << k;
        ++sizes[size];
    }
    // Both answers came up often.
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_GT(sizes.begin()->second, 2000);
    EXPECT_GT(sizes.rbegin()->second, 2000);
}

// A straight line along an axis that keeps its way has the box for an outline: every point of the outline
// lies on a side of the box, to the bit, and the box's corners are points of it. Any other line has none.
TEST(StrokeOutline, StraightLinesAlongAnAxisHaveABox)
{
    std::mt19937 random(22);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::vector<QPointF> outline;
    int boxes = 0;
    int floatBoxes = 0;
    for (int i = 0; i < 20000; ++i)
    {
        const bool row = i % 2 == 0;
        // Moves of a millionth of a millionth vanish beside the coordinate across the line: no normal.
        // Far coordinates: beside 1e12 across a hundredth still moves, beside 1e13 along it is a repeated point.
        // Not with the cases that bend a line below, which far points would straighten again.
        const bool far = (i % 29 == 0 || i % 31 == 0) && i % 17 != 0 && i % 19 != 0 && i % 23 != 0;
        const double scales[] = {1, 60, 1e-9, 1e5, 1e-12};
        const double scale = far ? 1e-2 : scales[i / 2 % 5];
        const double across = i % 13 == 0 ? (i % 26 == 0 ? 0.0 : -0.0) : unit(random) * (far && i % 29 == 0 ? 1e12 : 5e5);
        std::vector<double> along(2 + random() % 5);
        for (double& a : along)
            a = unit(random) * scale + (i % 5 == 0 ? 3e5 : far && i % 31 == 0 ? 1e13 : 0);
        std::sort(along.begin(), along.end());
        if (i % 3 == 0)
            std::reverse(along.begin(), along.end());
        if (i % 17 == 0) // a reversal
            along.push_back(along[along.size() - 2]);
        if (i % 19 == 0) // a repeated point
            along.push_back(along.back());
        std::vector<QPointF> line;
        for (const double a : along)
            line.push_back(row ? QPointF(a, across) : QPointF(across, a));
        if (i % 23 == 0) // off the axis
            line.back() += QPointF(row ? 0 : 1e-3, row ? 1e-3 : 0);
        const double width = i % 7 == 0 ? 1.13 : 2.362188;
        const auto count = static_cast<int>(line.size());
        {
            // Float points answer as the doubles they convert to, bit for bit.
            std::vector<geo::SPixelF> floats;
            std::vector<QPointF> widened;
            for (const QPointF& p : line)
            {
                floats.push_back({static_cast<float>(p.x()), static_cast<float>(p.y())});
                widened.emplace_back(floats.back().x, floats.back().y);
            }
            QPointF corners[4];
            const bool box = vc::StrokeOutlineBox(widened.data(), count, width, corners[0], corners[1]);
            ASSERT_EQ(vc::StrokeOutlineBox(floats.data(), count, width, corners[2], corners[3]), box) << "case " << i;
            if (box)
            {
                EXPECT_TRUE(SameBits(corners[0], corners[2]) && SameBits(corners[1], corners[3])) << "case " << i;
            }
            floatBoxes += box;
        }
        outline.assign(static_cast<std::size_t>(vc::StrokeOutlineCapacity(count)), QPointF(-7, -7));
        const int size = vc::StrokeOutline(line.data(), count, width, 10, outline.data());
        QPointF corner;
        QPointF opposite;
        if (!vc::StrokeOutlineBox(line.data(), count, width, corner, opposite))
        {
            EXPECT_TRUE(i % 17 == 0 || i % 19 == 0 || i % 23 == 0 || scale < 1e-6 || far) << "case " << i;
            continue;
        }
        ASSERT_FALSE(i % 17 == 0 || i % 19 == 0 || i % 23 == 0) << "case " << i;
        ASSERT_GT(size, 4) << "case " << i;
        const auto same = [](double a, double b) { return std::bit_cast<std::uint64_t>(a + 0.0) == std::bit_cast<std::uint64_t>(b + 0.0); };
        bool hasCorner = false;
        bool hasOpposite = false;
        for (int k = 0; k < size; ++k)
        {
            const QPointF& p = outline[static_cast<std::size_t>(k)];
            const bool onColumn = same(p.x(), corner.x()) || same(p.x(), opposite.x());
            const bool onRow = same(p.y(), corner.y()) || same(p.y(), opposite.y());
            ASSERT_TRUE(onColumn || onRow) << "case " << i << " point " << k;
            ASSERT_TRUE(std::min(corner.x(), opposite.x()) <= p.x() && p.x() <= std::max(corner.x(), opposite.x()) &&
                        std::min(corner.y(), opposite.y()) <= p.y() && p.y() <= std::max(corner.y(), opposite.y()))
                << "case " << i << " point " << k;
            hasCorner = hasCorner || SameBits(p + QPointF(0.0, 0.0), corner + QPointF(0.0, 0.0));
            hasOpposite = hasOpposite || SameBits(p + QPointF(0.0, 0.0), opposite + QPointF(0.0, 0.0));
        }
        EXPECT_TRUE(hasCorner && hasOpposite) << "case " << i;
        ++boxes;
    }
    EXPECT_GT(boxes, 10000);
    EXPECT_GT(floatBoxes, 10000);
}

// A move lost beside a far coordinate across leaves no normal, so no box, however large the move is beside the
// pixel; on both axes, both ways, as doubles and as floats.
TEST(StrokeOutline, MovesLostBesideAFarCoordinateHaveNoBox)
{
    const double far = 0x1p50; // an ulp of a quarter
    for (const double move : {0.01, 0.1, -0.1})
        for (const bool row : {true, false})
        {
            const QPointF line[] = {row ? QPointF(3, far) : QPointF(far, 3),
                                    row ? QPointF(3 + move, far) : QPointF(far, 3 + move)};
            const geo::SPixelF floats[] = {{static_cast<float>(line[0].x()), static_cast<float>(line[0].y())},
                                           {static_cast<float>(line[1].x()), static_cast<float>(line[1].y())}};
            QPointF corner;
            QPointF opposite;
            EXPECT_FALSE(vc::StrokeOutlineBox(line, 2, 2.362188, corner, opposite)) << move << " " << row;
            EXPECT_FALSE(vc::StrokeOutlineBox(floats, 2, 2.362188, corner, opposite)) << move << " " << row;
        }
}

TEST(StrokeOutline, OnePointOrOneRepeatedPointHasNoOutline)
{
    const QPointF same[] = {{3, 4}, {3, 4}, {3 + 1e-14, 4}};
    QPointF outline[vc::StrokeOutlineCapacity(3)];
    EXPECT_EQ(vc::StrokeOutline(same, 1, 2, 10, outline), 0);
    EXPECT_EQ(vc::StrokeOutline(same, 3, 2, 10, outline), 0);
}
} // namespace
