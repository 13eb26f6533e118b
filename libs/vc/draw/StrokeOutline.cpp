#include "vc/draw/StrokeOutline.h"

#include <QLineF>

#include <cmath>
#include <limits>
#include <vector>

namespace vc
{
namespace
{
// The painter's fuzzy compares, with the same answer for every finite input (signed zeros included) but
// without the branches of its generic absolute value and minimum; equal values answer at once.
[[gnu::always_inline]] inline bool Fuzzy(double a, double b)
{
    // The smaller size by value: std::min's references went through the stack.
    const double sizeA = std::abs(a);
    const double sizeB = std::abs(b);
    return a == b || std::abs(a - b) * 1e12 <= (sizeB < sizeA ? sizeB : sizeA);
}

[[gnu::always_inline]] inline bool SameCoordinate(double a, double b)
{
    return a == b || (a == 0 || b == 0 ? std::abs(a - b) <= 1e-12 : Fuzzy(a, b));
}

[[gnu::always_inline]] inline bool SamePoint(const QPointF& p, const QPointF& q)
{
    return SameCoordinate(p.x(), q.x()) && SameCoordinate(p.y(), q.y());
}

// The line arithmetic's length; along an axis it is the other coordinate's size, as hypot answers it.
[[gnu::always_inline]] inline double Length(double x, double y)
{
    if (y == 0)
        return std::abs(x);
    if (x == 0)
        return std::abs(y);
    return std::hypot(x, y);
}

// Length(x, y) > limit, with the length worked out only when the sizes of x and y cannot tell: it lies
// between the larger size and their sum (hypot is within an ulp, far inside the margins).
[[gnu::always_inline]] inline bool MiterBeyond(double x, double y, double limit)
{
    const double ax = std::abs(x);
    const double ay = std::abs(y);
    const double sum = ax + ay;
    if (sum <= limit * (1 - 1e-12))
        return false;
    if (sum == sum && (ax > limit * (1 + 1e-12) || ay > limit * (1 + 1e-12)))
        return true;
    return Length(x, y) > limit;
}

// Whether the angle from the short cut (u) to the previous line (v), as the stroker measures it
// (counter-clockwise on the screen, 0 to 360 degrees), lies beyond a right angle by more than its fuzzy
// compare allows. The angle itself, two arc tangents, is only worked out when the vectors are too close
// to call: within a billionth of a radian of an axis, unless that is so close to the right angle that it
// compares as one.
[[gnu::always_inline]] inline bool TurnsPastRightAngle(double ux, double uy, double vx, double vy)
{
    const double dot = ux * vx + uy * vy;
    const double cross = uy * vx - ux * vy; // sine sign with the screen's y turned up
    const double norms = (ux * ux + uy * uy) * (vx * vx + vy * vy);
    if (norms > 1e-200 && norms < 1e200)
    {
        const double clear = 1e-18 * norms;
        const bool dotClear = dot * dot >= clear;
        const bool crossClear = cross * cross >= clear;
        if (dotClear && crossClear)
            return !(cross > 0 && dot > 0);
        if (crossClear && cross < 0) // near three right angles
            return true;
        if (dotClear && dot < 0) // near two
            return true;
        if (crossClear && dot * dot <= 1e-26 * norms) // a right angle to within 1e-13 radians
            return false;
    }
    const double angle = QLineF(0, 0, ux, uy).angleTo(QLineF(0, 0, vx, vy));
    return angle > 90 && !qFuzzyCompare(angle, 90.0);
}

// Each step below is the line arithmetic's own expression (offsets through a normal scaled to the
// length, the segment crossing of two lines, a line set to a length), written out so that nothing goes
// through a call and no point through a growing buffer.
class COutline
{
public:
    COutline(QPointF* out, double width, double miterLimit)
        : m_out(out), m_width(width), m_miterLimit(miterLimit)
    {
    }

    int Build(const QPointF* points, int count)
    {
        thread_local std::vector<SNormal> normals;
        if (normals.size() < static_cast<std::size_t>(count))
            normals.resize(static_cast<std::size_t>(count));
        m_normals = normals.data();
        QPointF forwardStart[2];
        QPointF backwardStart[2];
        Side<true>(points, count, forwardStart);
        Side<false>(points + count - 1, count, backwardStart);
        if (!(Fuzzy(forwardStart[0].x(), forwardStart[1].x()) &&
              Fuzzy(forwardStart[0].y(), forwardStart[1].y())))
            Join(points[0], forwardStart[0], forwardStart[1], true);
        if (m_count > 0 && !SamePoint(m_out[m_count - 1], m_out[0]))
            m_out[m_count++] = m_out[0];
        return m_count;
    }

private:
    void Add(const QPointF& p)
    {
        m_back2 = m_back1;
        m_back1 = p;
        m_out[m_count++] = p;
    }

    // The size of a segment's raw normal: the way back mostly finds the way out's normal turned round,
    // whose size depends only on the coordinates' sizes, so it takes the length worked out then.
    struct SNormal
    {
        double x;
        double y;
        double length;
    };

    // Forward from the first point with the start left open, or back from the last with a cap first.
    template <bool Forward>
    void Side(const QPointF* p, int count, QPointF* startTangent)
    {
        constexpr int step = Forward ? 1 : -1;
        constexpr bool capFirst = !Forward;
        QPointF previous = *p;
        bool first = true;
        const double offset = m_width / 2;
        for (int i = 1; i < count; ++i)
        {
            p += step;
            // Forward the segment ending at point i; back the one starting at point count - 1 - i.
            SNormal& known = m_normals[Forward ? i : count - i];
            if (SamePoint(previous, *p))
            {
                if constexpr (Forward)
                    known.x = std::numeric_limits<double>::quiet_NaN();
                continue;
            }
            const double dx = p->x() - previous.x();
            const double dy = p->y() - previous.y();
            // The normal from the previous point, set to half the width.
            double nx = (previous.x() + dy) - previous.x();
            double ny = (previous.y() + -dx) - previous.y();
            double length;
            if constexpr (Forward)
            {
                length = Length(nx, ny);
                known = {std::abs(nx), std::abs(ny), length};
            }
            else
                length = std::abs(nx) == known.x && std::abs(ny) == known.y ? known.length : Length(nx, ny);
            if (length > 0)
            {
                nx = (previous.x() + offset * (nx / length)) - previous.x();
                ny = (previous.y() + offset * (ny / length)) - previous.y();
            }
            const QPointF a(previous.x() + nx, previous.y() + ny);
            const QPointF b(p->x() + nx, p->y() + ny);
            if (first)
            {
                if (capFirst)
                    Join(previous, a, b, true);
                else
                    Add(a);
                startTangent[0] = a;
                startTangent[1] = b;
                first = false;
            }
            else
                Join(previous, a, b, false);
            Add(b);
            previous = *p;
        }
    }

    // Joins the line last added (m_back2 to m_back1) to the next one, a to b.
    [[gnu::always_inline]] void Join(const QPointF& focal, const QPointF& a, const QPointF& b, bool cap)
    {
        if (Fuzzy(m_back1.x(), a.x()) && Fuzzy(m_back1.y(), a.y()))
            return;
        const QPointF from = m_back2;
        const QPointF to = m_back1;
        // Where the two lines cross, and whether within both.
        const double px = to.x() - from.x();
        const double py = to.y() - from.y();
        const double qx = a.x() - b.x();
        const double qy = a.y() - b.y();
        const double cx = from.x() - a.x();
        const double cy = from.y() - a.y();
        const double denominator = py * qx - px * qy;
        const bool crosses = denominator != 0 && std::isfinite(denominator);
        QPointF crossing;
        bool within = false;
        if (crosses)
        {
            const double reciprocal = 1 / denominator;
            const double along = (qy * cx - qx * cy) * reciprocal;
            crossing = QPointF(from.x() + px * along, from.y() + py * along);
            if (!(along < 0 || along > 1))
            {
                const double alongNext = (px * cy - py * cx) * reciprocal;
                within = !(alongNext < 0 || alongNext > 1);
            }
        }
        if (within || TurnsPastRightAngle(a.x() - to.x(), a.y() - to.y(), px, py))
        {
            Add(focal);
            Add(a);
            return;
        }
        if (cap)
        {
            Add(a);
            return;
        }
        const double limit = m_width * m_miterLimit;
        if (!crosses || MiterBeyond(crossing.x() - to.x(), crossing.y() - to.y(), limit))
        {
            // The previous line set to the limit's length and moved on by itself; the next one set to
            // it and moved back by its new length.
            QPointF end = to;
            const double previousLength = Length(px, py);
            if (previousLength > 0)
                end = QPointF(from.x() + limit * (px / previousLength),
                              from.y() + limit * (py / previousLength));
            const double nx = b.x() - a.x();
            const double ny = b.y() - a.y();
            QPointF nextEnd = b;
            const double nextLength = Length(nx, ny);
            if (nextLength > 0)
                nextEnd = QPointF(a.x() + limit * (nx / nextLength), a.y() + limit * (ny / nextLength));
            const double backX = -(nextEnd.x() - a.x());
            const double backY = -(nextEnd.y() - a.y());
            Add(QPointF(end.x() + px, end.y() + py));
            Add(QPointF(a.x() + backX, a.y() + backY));
        }
        else
            Add(crossing);
        Add(a);
    }

    QPointF* m_out;
    SNormal* m_normals = nullptr;
    int m_count = 0;
    double m_width;
    double m_miterLimit;
    QPointF m_back1;
    QPointF m_back2;
};

// Whether Side finds a normal for a segment of a straight line: the normal's raw size is the rounding of
// the coordinate across the line plus the move along it, which loses a move too small beside it.
[[gnu::always_inline]] inline bool HasNormal(double across, double move)
{
    return (across + move) - across != 0;
}

// Whether a move along a straight line is too large to be lost: beside coordinates under 2^30 (an ulp at
// most 2^-23) a move of 2^-8 or more keeps a normal both ways, and its ends differ by far more than the
// fuzzy compare's 1e-12 of the smaller one. False for anything else, NaN included, which the full checks
// then answer.
[[gnu::always_inline]] inline bool ClearMove(double across, double from, double to, double move)
{
    constexpr double kLarge = 0x1p30;
    return std::abs(move) >= 0x1p-8 && std::abs(across) < kLarge && std::abs(from) < kLarge && std::abs(to) < kLarge;
}

// Where Side puts a side of a straight line: the normal over its length is exactly one way or the other,
// so the offset goes in whole.
[[gnu::always_inline]] inline double SideAt(double across, double offset)
{
    return across + ((across + offset) - across);
}

// The box of a polyline along a row (Row) or a column.
template <bool Row, class Point>
[[gnu::always_inline]] inline bool StraightBox(const Point* points, int count, double width, QPointF& corner,
                                               QPointF& opposite)
{
    const auto along = [](const Point& p) { return Row ? XOf(p) : YOf(p); };
    const auto across = [](const Point& p) { return Row ? YOf(p) : XOf(p); };
    const double line = across(points[0]);
    const bool increasing = along(points[1]) > along(points[0]);
    // Each coordinate is read once: float points convert on every read.
    double previous = along(points[0]);
    for (int i = 1; i < count; ++i)
    {
        const double next = along(points[i]);
        const double move = next - previous;
        // The normal turns the move by a right angle, one way going forward and the other coming back. The
        // points share the coordinate across, so only the one along can tell them apart.
        if (across(points[i]) != line || move == 0 || (move > 0) != increasing)
            return false;
        if (!ClearMove(line, previous, next, move) &&
            (SameCoordinate(previous, next) || !HasNormal(line, move) || !HasNormal(line, -move)))
            return false;
        previous = next;
    }
    // A row's forward side lies against the move, a column's with it.
    const double offset = width / 2;
    const double forward = (Row != increasing) ? offset : -offset;
    const double start = along(points[0]);
    const double end = along(points[count - 1]);
    corner = Row ? QPointF(start, SideAt(line, forward)) : QPointF(SideAt(line, forward), start);
    opposite = Row ? QPointF(end, SideAt(line, -forward)) : QPointF(SideAt(line, -forward), end);
    return true;
}

template <class Point>
bool Box(const Point* points, int count, double width, QPointF& corner, QPointF& opposite)
{
    if (count < 2)
        return false;
    if (YOf(points[0]) == YOf(points[1]))
        return StraightBox<true>(points, count, width, corner, opposite);
    if (XOf(points[0]) == XOf(points[1]))
        return StraightBox<false>(points, count, width, corner, opposite);
    return false;
}
} // namespace

bool StrokeOutlineBox(const QPointF* points, int count, double width, QPointF& corner, QPointF& opposite)
{
    return Box(points, count, width, corner, opposite);
}

bool StrokeOutlineBox(const geo::SPixelF* points, int count, double width, QPointF& corner, QPointF& opposite)
{
    return Box(points, count, width, corner, opposite);
}

int StrokeOutline(const QPointF* points, int count, double width, double miterLimit, QPointF* outline)
{
    return COutline(outline, width, miterLimit).Build(points, count);
}
} // namespace vc
