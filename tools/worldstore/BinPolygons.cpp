/*
 * Turns the shorelines crossing a square bin, with the levels at its corners, into polygons with
 * holes for levels 1 to 4. BuildBinPolygons sorts the points where shorelines meet the sides,
 * walks the sides to find the level after each, then traces rings by following sides and
 * shorelines in turn. Rings are cleaned, split where they touch themselves and oriented before
 * holes are given to them. Contradictions in the data are listed in the result's problems, and the
 * work goes on. CollapsedPolygons is separate: it picks the polygons to leave out for their own
 * size or that of one they lie under.
 */
#include "BinPolygons.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <map>

namespace worldstore
{
namespace
{
constexpr std::int64_t kPerimeter = 4 * std::int64_t{kBinSpan};
// Corner k lies k * kBinSpan along the sides, the order in which cornerLevels is read too.
constexpr std::array<SPoint, 4> kCorners{SPoint{0, 0}, SPoint{kBinSpan, 0}, SPoint{kBinSpan, kBinSpan},
                                         SPoint{0, kBinSpan}};

// Distance along the sides, anticlockwise from the south-west corner.
std::int64_t AlongSides(SPoint p, int side)
{
    // Sides 2 and 3 run towards smaller coordinates, so they count down: on side 2, x = s - 5
    // gives 2s + 5. Neighbouring sides agree on a shared corner except the south-west one, which
    // is 0 from side 0 but the full perimeter, 4s, from side 3.
    const std::int64_t s = kBinSpan;
    switch (side)
    {
    case 0:
        return p.x;
    case 1:
        return s + p.y;
    case 2:
        return 2 * s + (s - p.x);
    default:
        return 3 * s + (s - p.y);
    }
}

// One end of a shoreline on the sides. A segment that crosses the bin has two of these, one for
// its entry and one for its exit.
struct SEvent
{
    // Distance from AlongSides.
    std::int64_t t = 0;
    std::size_t segment = 0;
    bool entry = true;
    // Clockwise from the way back along the sides to the shoreline's first step into the bin, 0 to pi.
    double turn = 0;
};

// Shorelines that meet the sides at one point (two lobes of land pinched there) must be met by the walk in
// the order they leave that point, swept from the way back along the sides to the way ahead: an order by
// anything else closes each lobe with the other's shoreline.
double Turn(std::int64_t t, SPoint at, SPoint next)
{
    // The side behind the point: at a corner the one before it.
    constexpr std::array<SPoint, 4> kBack{SPoint{-1, 0}, SPoint{0, -1}, SPoint{1, 0}, SPoint{0, 1}};
    // Taking 1 off puts a corner on the side before it: t = kBinSpan gives side 0. At t = 0 the
    // division would give side 0 as well, hence the separate case for side 3.
    const SPoint back = kBack[static_cast<std::size_t>(t < 1 ? 3 : (t - 1) / kBinSpan % 4)];
    const std::int64_t x = std::int64_t{next.x} - at.x, y = std::int64_t{next.y} - at.y;
    // The cross and dot products with the way back give the angle. On the bottom side, where back
    // is (-1, 0), a step straight up gives pi / 2 and a step to the right gives pi. If next equals
    // at, both are zero and so is the angle.
    return std::atan2(static_cast<double>(x * back.y - y * back.x),
                      static_cast<double>(x * back.x + y * back.y));
}

// Counts the edges crossed by a ray from p towards larger x; an odd number means inside.
bool Contains(const std::vector<SPoint>& ring, SPoint p)
{
    bool inside = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
    {
        const SPoint a = ring[i], b = ring[j];
        // One comparison is strict and the same for both ends, so a vertex level with p is not
        // counted twice, and a level edge is skipped, which keeps the division below from dividing
        // by zero.
        if ((a.y > p.y) != (b.y > p.y))
        {
            const double x =
                a.x + static_cast<double>(p.y - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y);
            if (p.x < x)
                inside = !inside;
        }
    }
    return inside;
}

// Drops repeated points (a stretch of no length takes the flag of the stretch after it) and spikes, where
// the ring runs out and straight back along the same line: the source has such slivers a unit wide where a
// shoreline touches a bin side.
void DropRepeats(SRing& ring)
{
    // along[i] describes the stretch from point i to the next one, so both lists must lose the
    // same index together.
    const auto erase = [&](std::size_t i)
    {
        ring.points.erase(ring.points.begin() + static_cast<std::ptrdiff_t>(i));
        ring.along.erase(ring.along.begin() + static_cast<std::ptrdiff_t>(i));
    };
    bool changed = true;
    // The scan restarts after each removal, because taking a point out can bring two equal points
    // together or leave a new spike.
    while (changed && ring.points.size() > 2)
    {
        changed = false;
        const std::size_t n = ring.points.size();
        for (std::size_t i = 0; i < n; ++i)
        {
            const std::size_t previous = (i + n - 1) % n, next = (i + 1) % n;
            const SPoint a = ring.points[previous], b = ring.points[i], c = ring.points[next];
            if (b == c)
            {
                erase(i);
                changed = true;
                break;
            }
            const std::int64_t cross =
                std::int64_t{b.x - a.x} * (c.y - b.y) - std::int64_t{b.y - a.y} * (c.x - b.x);
            const std::int64_t dot =
                std::int64_t{b.x - a.x} * (c.x - b.x) + std::int64_t{b.y - a.y} * (c.y - b.y);
            // Same line, opposite direction. With a = (0, 0), b = (5, 0), c = (2, 0) the cross
            // product is 0 and the dot product -15, so b goes. A point part way along a straight
            // stretch has a positive dot product and stays.
            if (cross == 0 && dot < 0)
            {
                // The stretch that replaces the two runs along the sides only if both did.
                ring.along[previous] = ring.along[previous] && ring.along[i];
                erase(i);
                changed = true;
                break;
            }
        }
    }
    // Too few points to enclose anything: the ring is emptied, and callers test the size.
    if (ring.points.size() < 3)
        ring.points.clear(), ring.along.clear();
}

// A ring that passes a point twice (two shorelines meeting a bin side at the same point) as two rings.
std::vector<SRing> SplitPinches(SRing ring)
{
    std::vector<SRing> done;
    std::vector<SRing> todo{std::move(ring)};
    // Both parts of a split go back on the list, as either may pass another point twice. Each has
    // fewer points than the ring it came from, so the loop ends.
    while (!todo.empty())
    {
        SRing current = std::move(todo.back());
        todo.pop_back();
        std::map<std::pair<std::int32_t, std::int32_t>, std::size_t> seen;
        bool split = false;
        for (std::size_t j = 0; j < current.points.size() && !split; ++j)
        {
            const auto [it, added] = seen.try_emplace({current.points[j].x, current.points[j].y}, j);
            if (added)
                continue;
            const std::size_t i = it->second;
            SRing first, second;
            for (std::size_t k = 0; k < current.points.size(); ++k)
            {
                // The points from i up to but not including j form one ring, the rest the other,
                // so each gets the shared point once. A B C D B E, with i = 1 and j = 4, becomes B
                // C D and A B E.
                SRing& part = k >= i && k < j ? first : second;
                part.points.push_back(current.points[k]);
                part.along.push_back(current.along[k]);
            }
            for (SRing* part : {&first, &second})
            {
                DropRepeats(*part);
                if (part->points.size() >= 3)
                    todo.push_back(std::move(*part));
            }
            split = true;
        }
        if (!split)
            done.push_back(std::move(current));
    }
    return done;
}

void Orient(SRing& ring, bool clockwise)
{
    const double area = TwiceArea(ring.points);
    // A negative area means clockwise; a ring already the right way round is left alone.
    if ((area < 0) == clockwise)
        return;
    const std::size_t n = ring.points.size();
    SRing reversed;
    reversed.points.assign(ring.points.rbegin(), ring.points.rend());
    reversed.along.resize(n);
    // A flag belongs to the stretch after its point, so reversing shifts the flags by one against
    // the points. With four points, the new flags are the old 2, 1, 0 and 3. The extra n keeps the
    // unsigned index from going below zero.
    for (std::size_t i = 0; i < n; ++i)
        reversed.along[i] = ring.along[(2 * n - 2 - i) % n];
    ring = std::move(reversed);
}

// For a shoreline that never meets the sides, so no stretch is flagged as running along them.
SRing Closed(const SSegment& segment)
{
    SRing ring;
    ring.points = segment.points;
    ring.along.assign(ring.points.size(), false);
    return ring;
}
} // namespace

// The shoelace sum, positive for an anticlockwise ring: the unit square from (0, 0) by way of (1,
// 0) gives 2. An empty list gives 0, as the loop does not run.
double TwiceArea(const std::vector<SPoint>& points)
{
    double sum = 0;
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
        sum +=
            static_cast<double>(points[j].x) * points[i].y - static_cast<double>(points[i].x) * points[j].y;
    return sum;
}

// Outer rings come out clockwise and holes anticlockwise, with the polygons in rising order of
// level. A ring that cannot be closed is left out and reported, and the others are still returned.
SBinResult BuildBinPolygons(const SBin& source)
{
    // A shoreline point on a side that is not where the shoreline enters or leaves would make the ring touch
    // itself there: such points move one unit into the bin.
    SBin bin = source;
    for (SSegment& segment : bin.segments)
        for (std::size_t i = 0; i < segment.points.size(); ++i)
        {
            // Only the two ends of a crossing shoreline may stay on a side, and they must, since
            // AlongSides measures them there. A closed shoreline has no such ends, so all its
            // points are moved.
            const bool end = segment.entry != kNoSide && (i == 0 || i + 1 == segment.points.size());
            if (!end)
            {
                SPoint& p = segment.points[i];
                p.x = std::clamp(p.x, 1, kBinSpan - 1);
                p.y = std::clamp(p.y, 1, kBinSpan - 1);
            }
        }
    SBinResult result;
    std::vector<SEvent> events;
    for (std::size_t s = 0; s < bin.segments.size(); ++s)
    {
        const SSegment& segment = bin.segments[s];
        // Closed shorelines make no events; they are picked up per level further down.
        if (segment.entry == kNoSide || segment.exit == kNoSide || segment.points.empty())
            continue;
        const std::size_t n = segment.points.size();
        const std::int64_t in = AlongSides(segment.points.front(), segment.entry);
        const std::int64_t out = AlongSides(segment.points.back(), segment.exit);
        double inTurn = Turn(in, segment.points.front(), segment.points[n > 1 ? 1 : 0]);
        // At the exit the first step into the bin is the one back to the last point but one.
        double outTurn = Turn(out, segment.points.back(), segment.points[n > 1 ? n - 2 : 0]);
        // A shoreline leaving and rejoining the sides at one point closes either way round: it keeps its
        // place among the others as one, entry first.
        if (in == out)
            inTurn = outTurn = std::min(inTurn, outTurn);
        events.push_back({in, s, true, inTurn});
        events.push_back({out, s, false, outTurn});
    }
    std::sort(events.begin(), events.end(),
              [](const SEvent& a, const SEvent& b)
              {
                  if (a.t != b.t)
                      return a.t < b.t;
                  if (a.turn != b.turn)
                      return a.turn < b.turn;
                  // The last tie-break makes the order complete and puts a segment's entry before
                  // its exit when both share a point and turn.
                  return a.segment != b.segment ? a.segment < b.segment : a.entry && !b.entry;
              });

    // The level just after each event, walking anticlockwise from the south-west corner; crossing a
    // shoreline of level j moves between j - 1 and j.
    std::vector<int> after(events.size());
    {
        int depth = bin.cornerLevels[0];
        int corner = 1;
        // Compares the walk's level with the given one at each corner passed before upTo. A
        // mismatch is only reported; the walk carries on with its own level.
        const auto checkCorners = [&](std::int64_t upTo)
        {
            for (; corner < 4 && corner * std::int64_t{kBinSpan} < upTo; ++corner)
                if (depth != bin.cornerLevels[static_cast<std::size_t>(corner)])
                    result.problems.push_back(
                        "corner " + std::to_string(corner) + " at level " +
                        std::to_string(bin.cornerLevels[static_cast<std::size_t>(corner)]) + ", walk says " +
                        std::to_string(depth));
        };
        for (std::size_t i = 0; i < events.size(); ++i)
        {
            checkCorners(events[i].t);
            if (corner < 4 && corner * std::int64_t{kBinSpan} == events[i].t)
                ++corner; // a shoreline through the corner itself: its level says nothing
            const int level = bin.segments[events[i].segment].level;
            // Meeting a level 2 shoreline at depth 2 leads down to 1; at any other depth it leads
            // to 2.
            depth = depth == level ? level - 1 : level;
            after[i] = depth;
        }
        // Past the end of the perimeter, so that the corners after the last event are checked, or
        // all three when there are no events.
        checkCorners(kPerimeter + 1);
        if (!events.empty() && depth != bin.cornerLevels[0])
            result.problems.push_back("walk does not return to the south-west corner's level");
    }
    // Where each segment's other end is among the events.
    std::vector<std::array<std::size_t, 2>> ends(bin.segments.size());
    // Slot 0 holds the position of the segment's entry, slot 1 that of its exit.
    for (std::size_t i = 0; i < events.size(); ++i)
        ends[events[i].segment][events[i].entry ? 0 : 1] = i;

    // Each level gets its own rings from the same events. The area at exactly this level is
    // bounded by shorelines of this level and of the one above, so those are the two kinds used
    // below.
    for (int level = 1; level <= 4; ++level)
    {
        std::vector<SPolygon> outers;
        std::vector<SRing> holes;
        // No shoreline meets the sides, so they lie at one level all round and the whole square is
        // that level's outer ring.
        if (events.empty() && bin.cornerLevels[0] == level)
        {
            SRing ring;
            ring.points.assign(kCorners.begin(), kCorners.end());
            ring.along.assign(4, true);
            outers.push_back({level, std::move(ring), {}});
        }
        std::vector<bool> visited(events.size(), false);
        for (std::size_t start = 0; start < events.size(); ++start)
        {
            // A ring starts from an event followed by a stretch of side at this level, unless an
            // earlier ring has taken it.
            if (visited[start] || after[start] != level)
                continue;
            SRing ring;
            std::size_t current = start;
            bool closed = false;
            // Limits the number of laps, so that contradictory data cannot keep the walk going for
            // ever.
            for (std::size_t guard = 0; guard <= events.size(); ++guard)
            {
                visited[current] = true;
                const std::size_t next = (current + 1) % events.size();
                const std::int64_t from = events[current].t;
                // After the last event the walk wraps to the first, a perimeter further on. From
                // 3.5 spans to a first event at 0.5, the target becomes 4.5.
                const std::int64_t to = next > current ? events[next].t : events[next].t + kPerimeter;
                ring.points.push_back(
                    bin.segments[events[current].segment]
                        .points[events[current].entry
                                    ? 0
                                    : bin.segments[events[current].segment].points.size() - 1]);
                ring.along.push_back(true);
                // Counts past 4 because of the wrap: between 3.5 and 4.5 spans, c = 4 matches and
                // adds corner 0. A corner that is itself an event is not strictly between and is
                // not added twice.
                for (std::int64_t c = 1; c <= 8; ++c)
                {
                    const std::int64_t t = c * kBinSpan;
                    if (t > from && t < to)
                    {
                        ring.points.push_back(kCorners[static_cast<std::size_t>(c % 4)]);
                        ring.along.push_back(true);
                    }
                }
                const SEvent& arrive = events[next];
                const SSegment& segment = bin.segments[arrive.segment];
                const int segmentLevel = segment.level;
                if (segmentLevel != level && segmentLevel != level + 1)
                {
                    result.problems.push_back("level " + std::to_string(level) +
                                              " meets a shoreline of level " + std::to_string(segmentLevel));
                    break;
                }
                visited[next] = true;
                const std::size_t n = segment.points.size();
                // An entry is followed forwards, an exit backwards. The far end is left out: the
                // next lap adds it with the flag for the side that follows, or it is the starting
                // point, already in the ring.
                for (std::size_t k = 0; k + 1 < n; ++k)
                {
                    ring.points.push_back(segment.points[arrive.entry ? k : n - 1 - k]);
                    ring.along.push_back(false);
                }
                current = ends[arrive.segment][arrive.entry ? 1 : 0];
                // The side beyond the shoreline's far end must be at this level again, or the ring
                // could not continue there.
                if (after[current] != level)
                {
                    result.problems.push_back("shoreline of level " + std::to_string(segmentLevel) +
                                              " does not lead back along the sides");
                    break;
                }
                if (current == start)
                {
                    closed = true;
                    break;
                }
                if (visited[current])
                {
                    result.problems.push_back("walk meets an earlier ring");
                    break;
                }
            }
            // A walk that broke off leaves closed false, and its partial ring is dropped.
            if (closed)
                outers.push_back({level, std::move(ring), {}});
        }
        for (const SSegment& segment : bin.segments)
            if (segment.entry == kNoSide && segment.points.size() >= 3)
            {
                if (segment.level == level)
                    outers.push_back({level, Closed(segment), {}});
                else if (segment.level == level + 1)
                    holes.push_back(Closed(segment));
            }
        {
            std::vector<SPolygon> split;
            for (SPolygon& outer : outers)
            {
                // Cleaned before splitting, so that neighbouring equal points are not taken for a
                // pinch.
                DropRepeats(outer.outer);
                for (SRing& part : SplitPinches(std::move(outer.outer)))
                {
                    Orient(part, true);
                    split.push_back({level, std::move(part), {}});
                }
            }
            outers = std::move(split);
        }
        // Done before holes are placed, so that none is given to a ring that is then removed.
        std::erase_if(outers, [](const SPolygon& p)
                      { return p.outer.points.size() < 3 || TwiceArea(p.outer.points) == 0; });
        for (SRing& hole : holes)
        {
            DropRepeats(hole);
            if (hole.points.size() < 3 || TwiceArea(hole.points) == 0)
                continue;
            Orient(hole, false);
            // Only the hole's first point is tested, and the first ring that contains it takes the
            // hole.
            auto owner =
                std::find_if(outers.begin(), outers.end(),
                             [&](const SPolygon& p) { return Contains(p.outer.points, hole.points[0]); });
            if (owner == outers.end())
                result.problems.push_back("hole of level " + std::to_string(level + 1) + " in no ring");
            else
                owner->holes.push_back(std::move(hole));
        }
        for (SPolygon& outer : outers)
            result.polygons.push_back(std::move(outer));
    }
    return result;
}
} // namespace worldstore

namespace worldstore
{
// True for a polygon whose own fraction is below the minimum or that has such a polygon among its
// ancestors. With fractions 50, 5, 80, parents -1, 0, 1 and a minimum of 10, the second is too
// small and the third goes with it: false, true, true.
std::vector<bool> CollapsedPolygons(const std::vector<int>& microFractions, const std::vector<int>& parents,
                                    int minMicroFraction)
{
    const std::size_t n = microFractions.size();
    // 0 unknown, 1 kept, 2 left out, 3 being decided (a parent chain that loops keeps its polygons).
    std::vector<std::uint8_t> state(n, 0);
    // The polygons passed on the way up from i, which all share the verdict found at the end.
    std::vector<std::size_t> chain;
    for (std::size_t i = 0; i < n; ++i)
    {
        std::size_t at = i;
        // Stops at the first polygon already decided, so no parent chain is climbed twice.
        while (state[at] == 0)
        {
            if (microFractions[at] < minMicroFraction)
            {
                state[at] = 2;
                break;
            }
            state[at] = 3;
            chain.push_back(at);
            // A missing, negative or out-of-range parent makes this polygon the top of its chain.
            const int parent = at < parents.size() ? parents[at] : -1;
            if (parent < 0 || static_cast<std::size_t>(parent) >= n)
                break;
            at = static_cast<std::size_t>(parent);
        }
        // The walk ended at a polygon left out, or else at a kept one, at the top or in a loop;
        // the last three all count as kept.
        const std::uint8_t verdict = state[at] == 2 ? 2 : 1;
        for (const std::size_t c : chain)
            state[c] = verdict;
        chain.clear();
    }
    std::vector<bool> collapsed(n);
    for (std::size_t i = 0; i < n; ++i)
        collapsed[i] = state[i] == 2;
    return collapsed;
}
} // namespace worldstore
