/*
 * Clips closed pixel rings to a rectangle and collects the result as integer polygons, with the
 * stretches along the rectangle's edge as an optional outline. The caller runs Begin(), MoveTo(),
 * a LineTo() for each further vertex and back to the first, then Finish(). LineTo() stores each
 * visible run as a part; Finish() has CBorderList sort the parts' ends around the border and joins
 * them clockwise through WalkBorder(). With no part to join, the two crossing counters, which this
 * code only resets and reads, decide between nothing and the whole rectangle.
 */
#include "vc/PixelAreaBuilder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vc
{
namespace
{
using geo::SPixelF;

// Skips a point equal to the one before it; a zero-length step would give TurnBetween() no
// direction to compare.
void PushPoint(CPixelAreaBuilder::CPart& part, const SPixelF& p)
{
    if (part.empty() || !(part.back() == p))
        part.push_back(p);
}

// The corner at which a side ends on the clockwise walk: side 0, the left, ends top left, 1 top
// right, 2 bottom right, 3 bottom left. WalkBorder() counts sides upwards, so the numbering must
// keep this order.
SPixelF Corner(const geo::RECT& r, int side) noexcept
{
    switch (side)
    {
    case 0:
        return {static_cast<float>(r.left), static_cast<float>(r.top)};
    case 1:
        return {static_cast<float>(r.right), static_cast<float>(r.top)};
    case 2:
        return {static_cast<float>(r.right), static_cast<float>(r.bottom)};
    default:
        return {static_cast<float>(r.left), static_cast<float>(r.bottom)};
    }
}

// Position along the side in walking order: top rightwards, right downwards, bottom leftwards, left up.
double WalkKey(int side, const SPixelF& p) noexcept
{
    switch (side)
    {
    case 1:
        return p.x;
    case 2:
        return p.y;
    case 3:
        return -static_cast<double>(p.x);
    default:
        return -static_cast<double>(p.y);
    }
}

// Whether v lies between the ends (inclusive), compared by y unless the ends share their y.
bool IsBetween(const SPixelF& v, const SPixelF& e0, const SPixelF& e1) noexcept
{
    if (e0.y != e1.y)
        return (v.y >= e0.y && v.y <= e1.y) || (v.y <= e0.y && v.y >= e1.y);
    return (v.x >= e0.x && v.x <= e1.x) || (v.x <= e0.x && v.x >= e1.x);
}

double Cross(const SPixelF& o, const SPixelF& p, const SPixelF& q) noexcept
{
    // (p - o) x (q - o) in the orientation the turn tests use: (p.y - o.y)(q.x - o.x) - (q.y - o.y)(p.x - o.x).
    return (static_cast<double>(p.y) - o.y) * (static_cast<double>(q.x) - o.x) -
           (static_cast<double>(q.y) - o.y) * (static_cast<double>(p.x) - o.x);
}
} // namespace

// Rounding can merge neighbours, so the minimum of three is tested again: (0.1, 0), (0.2, 0), (5,
// 0) leaves two points and the ring is taken back out. Points not listed in counts would shift the
// rings added after them.
void CPixelPolygons::AddRing(std::span<const SPixelF> ring)
{
    if (ring.size() < 3)
        return;
    const std::size_t begin = points.size();
    for (const SPixelF& p : ring)
    {
        const SPoint q{RoundToInt32(p.x), RoundToInt32(p.y)};
        if (points.size() == begin || !(points.back() == q))
            points.push_back(q);
    }
    const std::size_t n = points.size() - begin;
    if (n > 2)
        counts.push_back(static_cast<std::int32_t>(n));
    else
        points.resize(begin);
}

void CPixelPolygons::AddRect(const geo::RECT& r)
{
    points.push_back({r.left, r.top});
    points.push_back({r.right, r.top});
    points.push_back({r.right, r.bottom});
    points.push_back({r.left, r.bottom});
    counts.push_back(4);
}

// Bits are 1 above, 2 below, 4 right, 8 left. A point on the border has code 0 and counts as
// inside, so clipped points, which lie exactly on it, pass.
std::int32_t CPixelAreaBuilder::OutCode(const geo::RECT& r, const SPixelF& p) noexcept
{
    std::int32_t code = 0;
    if (p.y < static_cast<float>(r.top))
        code |= 1;
    else if (p.y > static_cast<float>(r.bottom))
        code |= 2;
    if (p.x > static_cast<float>(r.right))
        code |= 4;
    else if (p.x < static_cast<float>(r.left))
        code |= 8;
    return code;
}

// Exact comparison works because ClipEndpoint() and SlideToBorder() assign the border coordinate
// itself. A corner belongs to the side that starts there on the clockwise walk: top left is 1, top
// right 2, bottom right 3, bottom left 0. 5 means not on the border.
int CPixelAreaBuilder::BorderSide(const geo::RECT& r, const SPixelF& p) noexcept
{
    const auto left = static_cast<float>(r.left), top = static_cast<float>(r.top);
    const auto right = static_cast<float>(r.right), bottom = static_cast<float>(r.bottom);
    if (p.y == top)
        return p.x == right ? 2 : 1;
    if (p.x == left)
        return 0;
    if (p.y == bottom)
        return 3;
    if (p.x == right)
        return 2;
    return 5;
}

// Moves z, the outside end with the given code, along the segment towards f, cutting at the y
// bound first. With r from 0 to 100, f (50, 50) and z (150, 200) it gives (83.3, 100). If the
// segment misses r, the result still lies outside, which LineTo() tests.
SPixelF CPixelAreaBuilder::ClipEndpoint(const geo::RECT& r, const SPixelF& f, const SPixelF& z,
                                        std::int32_t code) noexcept
{
    SPixelF out = z;
    if ((code & 3) && z.y != f.y)
    {
        const double yb = (code & 1) ? r.top : r.bottom;
        out = {static_cast<float>((static_cast<double>(z.x) - f.x) * (yb - f.y) / (static_cast<double>(z.y) - f.y) + f.x),
               static_cast<float>(yb)};
        if (!(code & 12))
            return out;
        // The first cut may have brought x into range already; with the old code the example above
        // would be cut again and end at (100, 125).
        code = OutCode(r, out);
    }
    if ((code & 12) && out.x != f.x)
    {
        const double xb = (code & 4) ? r.right : r.left;
        out = {static_cast<float>(xb),
               static_cast<float>((static_cast<double>(out.y) - f.y) * (xb - f.x) / (static_cast<double>(out.x) - f.x) + f.y)};
    }
    return out;
}

// Moves z parallel to dir, in either sense, to the nearest border. The steps needed are |dx / a|
// and |dy / b|; multiplied by |a * b| they compare without a division. With r from 0 to 100, z
// (10, 40) and dir (1, 1) they are 10, 90, 40 and 60, so z goes to (0, 30).
SPixelF CPixelAreaBuilder::SlideToBorder(const geo::RECT& r, const SPixelF& z, const SPixelF& dir) noexcept
{
    const double x = z.x, y = z.y, a = dir.x, b = dir.y;
    if (a == 0)
        return {z.x, static_cast<float>(std::abs(y - r.top) < std::abs(r.bottom - y) ? r.top : r.bottom)};
    if (b == 0)
        return {static_cast<float>(std::abs(x - r.left) < std::abs(r.right - x) ? r.left : r.right), z.y};
    const double g = std::abs((r.left - x) * b);
    const double h = std::abs((r.right - x) * b);
    const double m = std::abs((r.top - y) * a);
    const double o = std::abs((r.bottom - y) * a);
    const double l = std::min({g, h, m, o});
    if (g == l)
        return {static_cast<float>(r.left), static_cast<float>(y + (r.left - x) * b / a)};
    if (h == l)
        return {static_cast<float>(r.right), static_cast<float>(y + (r.right - x) * b / a)};
    if (m == l)
        return {static_cast<float>(x + (r.top - y) * a / b), static_cast<float>(r.top)};
    if (o == l)
        return {static_cast<float>(x + (r.bottom - y) * a / b), static_cast<float>(r.bottom)};
    return z;
}

// Walks clockwise from a to b, appending the corners passed to part and, if given, the whole path
// to border. Does nothing if either point lies off the border. The points are taken by value
// because Finish() passes one out of the very part that grows here.
void CPixelAreaBuilder::WalkBorder(const geo::RECT& r, CPart& part, CPixelPolylines* border, SPixelF a,
                                   SPixelF b, bool inclusive)
{
    const int sa = BorderSide(r, a);
    const int sb = BorderSide(r, b);
    if (sa == 5 || sb == 5)
        return;
    SPixelF previous = a;
    int side = sa;
    const auto addCorner = [&] {
        const SPixelF corner = Corner(r, side);
        PushPoint(part, corner);
        if (border)
            border->AddSegment(previous, corner);
        previous = corner;
        side = (side + 1) % 4;
    };
    if (sa == sb)
    {
        // On one side, b behind a means going all the way round: along the top from x = 80 to x =
        // 20 the walk takes all four corners. With inclusive, equal points count as behind too,
        // which gives the full circuit.
        bool behind = false;
        switch (sa)
        {
        case 0:
            behind = inclusive ? a.y <= b.y : a.y < b.y;
            break;
        case 1:
            behind = inclusive ? a.x >= b.x : a.x > b.x;
            break;
        case 2:
            behind = inclusive ? a.y >= b.y : a.y > b.y;
            break;
        default:
            behind = inclusive ? a.x <= b.x : a.x < b.x;
            break;
        }
        if (behind)
            addCorner();
    }
    while (side != sb)
        addCorner();
    if (border)
        border->AddSegment(previous, b);
}

// Decides how an end of A and a start of B at the same border position relate, by following both
// inwards until they part. 1 means the end joins the start directly, 0 that it must walk on round
// the border, -1 that the paths coincide as far as they are followed. Both parts need at least two
// points.
int CPixelAreaBuilder::TurnBetween(const CPart& partA, const CPart& partB, bool samePart)
{
    // A is walked backwards from its end, B forwards from its start.
    const auto nA = static_cast<std::int64_t>(partA.size());
    const auto nB = static_cast<std::int64_t>(partB.size());
    // Within one part the two walks share the points, so each stops at the middle instead of
    // running over the other.
    const std::int64_t limitA = samePart ? nA / 2 : 0;
    const std::int64_t limitB = samePart ? nA / 2 : nB - 1;
    std::int64_t ia = nA - 2;
    std::int64_t ib = 1;
    SPixelF c = partB.front();
    SPixelF c0 = c;
    bool moved = false;
    int t = 0;
    for (;;)
    {
        const SPixelF a = partA[static_cast<std::size_t>(ia)];
        const SPixelF b = partB[static_cast<std::size_t>(ib)];
        const bool canA = ia - 1 >= limitA;
        const bool canB = ib + 1 <= limitB;
        if (a == b)
        {
            if (canA && canB)
            {
                // c is the last point both paths share and c0 the one before it; together they
                // give the direction in which the shared stretch arrives at the fork.
                c0 = c;
                c = a;
                moved = true;
                --ia;
                ++ib;
            }
            else if (canA)
                --ia;
            else if (canB)
                ++ib;
            else
                return -1;
            continue;
        }
        // Positive when, at a point on the top border, A comes from the left and B leaves to the
        // right: a (40, 10), b (60, 10), c (50, 0) give 200.
        const double u = Cross(a, b, c);
        if (u > 0)
            t = 1;
        else if (u < 0)
            t = -1;
        else if (IsBetween(a, c, b))
        {
            if (!canA)
                return -1;
            --ia;
            continue;
        }
        else if (IsBetween(b, c, a))
        {
            if (!canB)
                return -1;
            ++ib;
            continue;
        }
        else
            t = 0;
        break;
    }
    if (!moved)
        return t > 0 ? 1 : 0;
    const SPixelF a = partA[static_cast<std::size_t>(ia)];
    const SPixelF b = partB[static_cast<std::size_t>(ib)];
    // After a shared stretch the turn at c alone is not enough: f and g tell on which side of the
    // line from c0 to c each branch leaves.
    const double f = Cross(b, c, c0);
    const double g = Cross(a, c, c0);
    if (f > 0 && t <= 0)
        return 0;
    if (f <= 0 && t > 0)
        return 1;
    return g > 0 ? 1 : 0;
}

// An end goes before nodes with the same key and a start after them, so at equal positions the end
// meets the start at once unless ResolveTies() swaps them. A point inside the clip is slid to the
// border for sorting only; the part keeps its own point.
void CPixelAreaBuilder::CBorderList::Add(std::int32_t part, SPixelF p, bool isStart)
{
    const auto left = static_cast<float>(m_clip.left), top = static_cast<float>(m_clip.top);
    const auto right = static_cast<float>(m_clip.right), bottom = static_cast<float>(m_clip.bottom);
    int side = 5;
    if (p.y == top)
        side = p.x != right ? 1 : 2;
    else if (p.x == left)
        side = 0;
    else if (p.y == bottom)
        side = 3;
    else if (p.x == right)
        side = 2;
    else
    {
        p = SlideToBorder(m_clip, p, m_direction);
        side = BorderSide(m_clip, p);
        if (side == 5)
            return;
    }
    std::vector<SBorderNode>& list = m_sides[side];
    const double key = WalkKey(side, p);
    const auto at = isStart ? std::find_if(list.begin(), list.end(),
                                           [&](const SBorderNode& n) { return WalkKey(side, {n.x, n.y}) > key; })
                            : std::find_if(list.begin(), list.end(),
                                           [&](const SBorderNode& n) { return WalkKey(side, {n.x, n.y}) >= key; });
    list.insert(at, SBorderNode{p.x, p.y, part, static_cast<std::uint8_t>(isStart ? 1 : 0), 0});
}

void CPixelAreaBuilder::CBorderList::Merge(const std::vector<CPart>& parts)
{
    m_merged.clear();
    // Top, right, bottom, left: chained this way the lists run once clockwise from the top left
    // corner, and Finish() treats the result as a circle.
    for (const int side : {1, 2, 3, 0})
        m_merged.insert(m_merged.end(), m_sides[side].begin(), m_sides[side].end());
    ResolveTies(parts);
}

// Compares each node with its predecessor around the circle and lets TurnBetween() settle an end
// and a start in the same place. Nodes are only marked during the loop and erased afterwards, so
// indices and references stay valid.
void CPixelAreaBuilder::CBorderList::ResolveTies(const std::vector<CPart>& parts)
{
    const std::size_t n = m_merged.size();
    if (n < 2)
        return;
    const auto otherNodeOf = [this](std::int32_t part, std::uint8_t isStart) -> SBorderNode* {
        for (SBorderNode& node : m_merged)
            if (node.part == part && node.isStart != isStart)
                return &node;
        return nullptr;
    };
    for (std::size_t ai = n; ai-- > 0;)
    {
        if (m_merged[ai].removed)
            continue;
        std::size_t di = ai;
        do
            di = (di + n - 1) % n;
        while (di != ai && m_merged[di].removed);
        if (di == ai)
            break;
        SBorderNode& a = m_merged[ai];
        SBorderNode& d = m_merged[di];
        if (a.isStart == d.isStart || a.x != d.x || a.y != d.y)
            continue;
        SBorderNode& e = a.isStart ? d : a;
        SBorderNode& s = a.isStart ? a : d;
        const CPart& partE = parts[static_cast<std::size_t>(e.part)];
        const CPart& partS = parts[static_cast<std::size_t>(s.part)];
        const bool same = e.part == s.part;
        const bool touching = !same && partE.back() == partS.front();
        const int turn = TurnBetween(partE, partS, same);
        if (turn == 1)
            continue;
        if (turn == 0)
        {
            // With the start now first, the end walks on around the border. If it comes back to
            // this same point, WalkBorder() needs the inclusive form to make the full circuit; the
            // flag then applies to the list's other walks too.
            std::swap(m_merged[ai], m_merged[di]);
            m_inclusive = true;
            continue;
        }
        if (same)
        {
            a.removed = d.removed = 1;
        }
        else if (touching)
        {
            SBorderNode* otherA = otherNodeOf(a.part, a.isStart);
            SBorderNode* otherD = otherNodeOf(d.part, d.isStart);
            a.removed = d.removed = 1;
            if (otherA)
                otherA->removed = 1;
            if (otherD)
                otherD->removed = 1;
        }
    }
    std::erase_if(m_merged, [](const SBorderNode& node) { return node.removed != 0; });
}

// After the join the chain goes by endPart, so the remaining end of startPart takes that number.
// Joining the end of part 2 to the start of part 5 labels the end of 5 as 2, and the ring closes
// when it meets the start of 2.
void CPixelAreaBuilder::CBorderList::RemovePair(std::size_t end, std::size_t start)
{
    const std::int32_t endPart = m_merged[end].part;
    const std::int32_t startPart = m_merged[start].part;
    if (endPart != startPart)
        for (std::size_t i = 0; i < m_merged.size(); ++i)
            if (i != end && m_merged[i].part == startPart && !m_merged[i].isStart)
                m_merged[i].part = endPart;
    m_merged.erase(m_merged.begin() + static_cast<std::ptrdiff_t>(std::max(end, start)));
    m_merged.erase(m_merged.begin() + static_cast<std::ptrdiff_t>(std::min(end, start)));
}

// Resets the crossing counters, so the caller's counting has to come after this call.
void CPixelAreaBuilder::Begin(const geo::RECT& clip, const SPixelF& direction, std::size_t expectedPoints)
{
    // The first part keeps its storage, so a builder used for ring after ring stops allocating.
    m_parts.resize(1);
    m_parts.front().clear();
    northCrossings = southCrossings = 0;
    m_clip = clip;
    m_direction = direction;
    m_last = {};
    m_lastCode = 0;
    m_parts.front().reserve(expectedPoints + 4);
}

void CPixelAreaBuilder::Push(const SPixelF& p)
{
    if (m_parts.empty())
        m_parts.emplace_back();
    PushPoint(m_parts.back(), p);
}

void CPixelAreaBuilder::EndPart()
{
    // A new part grows as it needs: handing each the old part's unused reservation would reserve the
    // whole ring again for every part.
    if (!m_parts.empty() && !m_parts.back().empty())
        m_parts.emplace_back();
    else if (m_parts.empty())
        m_parts.emplace_back();
    m_lastCode = 0;
}

// A start strictly inside is not stored: the closing LineTo() back to it does that, and Finish()
// joins the last run to the first. A start on the border is stored, because a part can begin
// there.
void CPixelAreaBuilder::MoveTo(const SPixelF& p)
{
    EndPart();
    m_last = p;
    m_lastCode = OutCode(m_clip, p);
    if (m_lastCode == 0 && BorderSide(m_clip, p) != 5)
        Push(p);
}

void CPixelAreaBuilder::LineTo(const SPixelF& p)
{
    const std::int32_t c = m_lastCode;
    const std::int32_t d = OutCode(m_clip, p);
    const SPixelF last = m_last;
    // A common bit puts both ends beyond the same side, so nothing of the segment can be visible.
    if ((c & d) == 0)
    {
        if (c != 0)
        {
            const SPixelF entry = ClipEndpoint(m_clip, p, last, c);
            // A segment with both ends outside can still miss the rectangle: with 0 to 100, from
            // (-50, 40) to (40, -50) the entry comes out as (0, -10) and is rejected.
            if (d == 0 || OutCode(m_clip, entry) == 0)
                Push(entry);
        }
        if (d != 0)
        {
            const SPixelF exit = ClipEndpoint(m_clip, last, p, d);
            if (c == 0 || OutCode(m_clip, exit) == 0)
            {
                Push(exit);
                EndPart();
            }
        }
        else
            Push(p);
    }
    m_last = p;
    m_lastCode = d;
}

void CPixelAreaBuilder::EmitWholeBorder(CPixelPolygons& out, CPixelPolylines* border) const
{
    out.AddRect(m_clip);
    if (border)
    {
        CPart scratch;
        const SPixelF topLeft{static_cast<float>(m_clip.left), static_cast<float>(m_clip.top)};
        WalkBorder(m_clip, scratch, border, topLeft, topLeft, true);
    }
}

// Turns the parts into rings. With at most one part, either the ring never left the rectangle and
// its points go out as they are, or nothing was visible and the counters decide: both odd means
// the rectangle lies inside.
void CPixelAreaBuilder::Finish(CPixelPolygons& out, CPixelPolylines* border)
{
    const bool enclosing = (northCrossings & 1) != 0 && (southCrossings & 1) != 0;
    if (m_parts.size() <= 1)
    {
        if (!m_parts.empty() && !m_parts.front().empty())
            out.AddRing(m_parts.front());
        else if (enclosing)
            EmitWholeBorder(out, border);
        return;
    }
    if (m_parts.back().empty())
        m_parts.pop_back();
    else if (BorderSide(m_clip, m_parts.front().front()) == 5 || BorderSide(m_clip, m_parts.back().back()) == 5)
    {
        // The ring started inside: its last run continues into its first.
        CPart& last = m_parts.back();
        last.insert(last.end(), m_parts.front().begin(), m_parts.front().end());
        m_parts.front() = std::move(last);
        m_parts.pop_back();
    }

    CBorderList list(m_clip, m_direction);
    for (std::size_t i = 0; i < m_parts.size(); ++i)
        if (m_parts[i].size() >= 2)
        {
            // Parts of a single point merely touch the rectangle and are left out; TurnBetween()
            // also reads each part's second point.
            list.AddStart(static_cast<std::int32_t>(i), m_parts[i].front());
            list.AddEnd(static_cast<std::int32_t>(i), m_parts[i].back());
        }
    list.Merge(m_parts);
    std::vector<SBorderNode>& nodes = list.Nodes();
    if (nodes.empty())
    {
        if (enclosing)
            EmitWholeBorder(out, border);
        return;
    }

    // Part i continues with part following[i]; tails[i] is the last part of the chain that starts at i.
    std::vector<std::int64_t> following(m_parts.size(), -1);
    std::vector<std::size_t> tails(m_parts.size());
    for (std::size_t i = 0; i < tails.size(); ++i)
        tails[i] = i;
    bool changed = false;
    int idlePasses = 0;
    std::size_t p = 0;
    // Each join removes two nodes, and passes that join nothing are limited in number, so the loop
    // ends even if some nodes cannot be paired.
    for (;;)
    {
        if (p >= nodes.size())
        {
            if (nodes.empty())
                break;
            if (changed)
                changed = false;
            else if (++idlePasses > 2)
                break;
            p = 0;
            continue;
        }
        const std::size_t n = nodes.size();
        if (nodes[p].isStart)
        {
            ++p;
            continue;
        }
        const std::size_t next = (p + 1) % n;
        const std::size_t prev = (p + n - 1) % n;
        std::size_t s = n;
        if (next != p && nodes[next].isStart)
            s = next;
        else if (prev != p && nodes[prev].isStart)
            s = prev;
        if (s == n)
        {
            ++p;
            continue;
        }
        const auto ia = static_cast<std::size_t>(nodes[p].part);
        const auto ib = static_cast<std::size_t>(nodes[s].part);
        CPart& head = m_parts[ia];
        CPart& tail = m_parts[tails[ia]];
        if (ia == ib)
        {
            if (!head.empty())
            {
                WalkBorder(m_clip, tail, border, tail.back(), head.front(), list.IsInclusive());
                std::size_t size = 0;
                for (auto i = static_cast<std::int64_t>(ia); i >= 0; i = following[static_cast<std::size_t>(i)])
                    size += m_parts[static_cast<std::size_t>(i)].size();
                CPart ring;
                ring.reserve(size);
                for (auto i = static_cast<std::int64_t>(ia); i >= 0; i = following[static_cast<std::size_t>(i)])
                    ring.insert(ring.end(), m_parts[static_cast<std::size_t>(i)].begin(),
                                m_parts[static_cast<std::size_t>(i)].end());
                out.AddRing(ring);
            }
            for (auto i = static_cast<std::int64_t>(ia); i >= 0; i = following[static_cast<std::size_t>(i)])
                m_parts[static_cast<std::size_t>(i)].clear();
        }
        else
        {
            // B's points follow A's: chained rather than copied, so joining many parts stays linear.
            if (!head.empty() && !m_parts[ib].empty())
                WalkBorder(m_clip, tail, border, tail.back(), m_parts[ib].front(), list.IsInclusive());
            following[tails[ia]] = static_cast<std::int64_t>(ib);
            tails[ia] = tails[ib];
        }
        list.RemovePair(p, s);
        changed = true;
        // p already names the node after the pair, unless the removed start lay before it and
        // shifted the rest down once more.
        if (s < p)
            --p;
    }
}
} // namespace vc

namespace vc
{
// Differences are taken in 64 bits and capped: x from -2000000000 to 2000000000 is 4000000000 wide
// and comes back as 2147483647.
SRect CPixelPolygons::GetBounds() const noexcept
{
    if (points.empty())
        return {};
    std::int64_t x0 = points.front().x;
    std::int64_t y0 = points.front().y;
    std::int64_t x1 = x0;
    std::int64_t y1 = y0;
    for (const SPoint& p : points)
    {
        x0 = std::min<std::int64_t>(x0, p.x);
        y0 = std::min<std::int64_t>(y0, p.y);
        x1 = std::max<std::int64_t>(x1, p.x);
        y1 = std::max<std::int64_t>(y1, p.y);
    }
    constexpr std::int64_t most = std::numeric_limits<std::int32_t>::max();
    return {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
            static_cast<std::int32_t>(std::min(x1 - x0, most)), static_cast<std::int32_t>(std::min(y1 - y0, most))};
}

// Tests each ring on its own, first by its box, then edge by edge, and last by parity, which finds
// a rectangle lying wholly inside the ring.
bool CPixelPolygons::IntersectsRect(const SRectF& r) const noexcept
{
    const double x0 = r.left;
    const double y0 = r.top;
    const double x1 = x0 + r.width;
    const double y1 = y0 + r.height;
    if (!(x0 <= x1 && y0 <= y1))
        return false;
    std::size_t start = 0;
    for (const std::int32_t count : counts)
    {
        // A count that does not fit the remaining points leaves no way to find the next ring, so
        // the search ends.
        if (count < 0 || static_cast<std::size_t>(count) > points.size() - start)
            break;
        const std::size_t n = static_cast<std::size_t>(count);
        // Most rings of a drawing list lie clear of the rectangle: their box settles it.
        std::int32_t bx0 = INT32_MAX, by0 = INT32_MAX, bx1 = INT32_MIN, by1 = INT32_MIN;
        for (std::size_t i = start; i < start + n; ++i)
        {
            bx0 = std::min(bx0, points[i].x);
            by0 = std::min(by0, points[i].y);
            bx1 = std::max(bx1, points[i].x);
            by1 = std::max(by1, points[i].y);
        }
        if (n == 0 || bx1 < x0 || bx0 > x1 || by1 < y0 || by0 > y1)
        {
            start += n;
            continue;
        }
        bool inside = false;
        for (std::size_t i = 0; i < n; ++i)
        {
            const SPoint& a = points[start + (i + n - 1) % n];
            const SPoint& b = points[start + i];
            if (SegmentMeetsRect(a.x, a.y, b.x, b.y, x0, y0, x1, y1))
                return true;
            // No edge meets the rectangle so far; the parity at one corner then holds for all of it.
            if ((a.y > y0) != (b.y > y0))
            {
                // The ends lie on different sides of y0, so the divisor is not zero. For a square
                // from 0 to 10 and a corner at (4, 4), the right edge flips the parity since 4 <
                // 10 and the left one does not, so the corner is inside.
                const double t = (y0 - a.y) / (static_cast<double>(b.y) - a.y);
                if (x0 < a.x + t * (static_cast<double>(b.x) - a.x))
                    inside = !inside;
            }
        }
        if (inside)
            return true;
        start += n;
    }
    return false;
}
} // namespace vc
