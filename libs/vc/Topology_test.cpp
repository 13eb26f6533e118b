/*
 * Tests edges, faces, the iterators that walk them and the adaptors that hand out their vertices,
 * on integer coordinates of 10000000 units to a degree. Each test builds its nodes, edges and
 * faces through a local STopology, then compares what the library answers with an expected point
 * list, rectangle or verdict. Small shapes have their answers written out by hand, the ring cases
 * bring theirs along as data, and the random tests work the answer out a second way, through the
 * iterators or a union of segment rectangles. The random tests start from fixed seeds, so a
 * failing round comes back when the same build runs again.
 */
#include "vc/GeoPixAdaptors.h"
#include "vc/RingExpectations.h"
#include "vc/Topology.h"
#include "vc/TopologyFixture.h"

#include <QTextStream>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <utility>

namespace
{
using geo::SCylPoint;

// Latitude comes first: P(0, 100) lies 100 units east of the origin, not north of it.
SCylPoint P(std::int32_t lat, std::int32_t lon)
{
    return {lat, lon};
}

// The sides go north, south, east, west, so Rect(3, 0, 0, 0) covers latitudes 0 to 3 on the single
// longitude 0.
geo::SCylRect Rect(std::int32_t n, std::int32_t s, std::int32_t e, std::int32_t w)
{
    geo::SCylRect r;
    r.Set(n, s, e, w, 10000000);
    return r;
}

using vctest::STopology;

// Takes the iterator by value: the tables of cases are const, and advancing a copy leaves their
// iterators at the start.
std::vector<SCylPoint> Walk(vc::CEdgeVertexIterator it)
{
    std::vector<SCylPoint> out;
    // An iterator begins before its first vertex, so Next must succeed before each GetPoint, the
    // first included.
    while (it.Next())
        out.push_back(it.GetPoint());
    return out;
}

TEST(Topology, EdgeVertexIteration)
{
    STopology t;
    const vc::CEdge& bare = *t.Edge(P(0, 0), {}, P(1, 1));
    // Vertices 0 to 3 lie at latitudes 0 to 3, so the latitudes in the expected lists are also
    // vertex indexes.
    const vc::CEdge& edge = *t.Edge(P(0, 0), {P(1, 0), P(2, 0)}, P(3, 0));
    struct SCase
    {
        const char* name;
        vc::CEdgeVertexIterator it;
        std::vector<SCylPoint> expected;
    };
    // The longer constructor takes a start index, a number of vertices and a direction, and goes
    // round past either end of the edge: 3, 3, true gives vertices 3, 0, 1, and 1, 3, false gives
    // 1, 0, 3. The highest index is 3, so a start of 4 gives nothing at all.
    const SCase cases[] = {
        {"no intermediates", vc::CEdgeVertexIterator(bare, true), {P(0, 0), P(1, 1)}},
        {"no intermediates backwards", vc::CEdgeVertexIterator(bare, false), {P(1, 1), P(0, 0)}},
        {"whole forwards", vc::CEdgeVertexIterator(edge, true), {P(0, 0), P(1, 0), P(2, 0), P(3, 0)}},
        {"whole backwards", vc::CEdgeVertexIterator(edge, false), {P(3, 0), P(2, 0), P(1, 0), P(0, 0)}},
        {"from the end across the start", vc::CEdgeVertexIterator(edge, 3, 3, true), {P(3, 0), P(0, 0), P(1, 0)}},
        {"backwards from 1 across the start", vc::CEdgeVertexIterator(edge, 1, 3, false), {P(1, 0), P(0, 0), P(3, 0)}},
        {"backwards in the middle", vc::CEdgeVertexIterator(edge, 2, 2, false), {P(2, 0), P(1, 0)}},
        {"start out of range", vc::CEdgeVertexIterator(edge, 4, 2, true), {}},
        {"empty", vc::CEdgeVertexIterator(), {}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Walk(c.it), c.expected) << c.name;
    EXPECT_EQ(edge.GetBoundingCylRect(), Rect(3, 0, 0, 0));

    vc::CEdge loose;
    EXPECT_TRUE(loose.GetBoundingCylRect().IsEmpty()) << "no nodes, no rectangle";
    // Both ends are still walked without nodes, each as a default point, although the rectangle is
    // empty.
    EXPECT_EQ(Walk(vc::CEdgeVertexIterator(loose, true)), (std::vector<SCylPoint>{SCylPoint{}, SCylPoint{}}));
}

TEST(Topology, LocateAndFaceIteration)
{
    STopology t;
    // A 100-unit square cut into three edges.
    const std::vector<SCylPoint> square{P(0, 0), P(100, 0), P(100, 50), P(100, 100), P(0, 100), P(0, 50)};
    const vc::CFace& face = *t.RingFace(square);
    EXPECT_EQ(face.GetBoundingCylRect(), Rect(100, 0, 100, 0));
    struct SCase
    {
        SCylPoint p;
        // Locate's answer: 0 outside, 1 on the boundary, 2 inside.
        int where;
    };
    // Boundary probes are not only vertices: (40, 0) and (100, 70) lie partway along a segment.
    // (1, 99) is one unit inside two sides at once, while (50, 101) and (-1, 50) are one unit
    // outside.
    for (const SCase& c : {SCase{P(0, 0), 1}, SCase{P(100, 50), 1}, SCase{P(40, 0), 1}, SCase{P(100, 70), 1},
                           SCase{P(50, 50), 2}, SCase{P(1, 99), 2}, SCase{P(50, 101), 0}, SCase{P(-1, 50), 0},
                           SCase{P(50, -1800000000), 0}})
        EXPECT_EQ(face.Locate(c.p), c.where) << c.p.lat << " " << c.p.lon;
    EXPECT_TRUE(face.ContainsNode(vc::CNode(P(100, 100))));
    EXPECT_FALSE(face.ContainsNode(vc::CNode(P(200, 100))));

    std::vector<SCylPoint> walked;
    for (vc::CFaceVertexIterator it(face, true, geo::SCylRect::World()); it.Next();)
        walked.push_back(it.GetPoint());
    // Neighbouring edges share a node, yet each corner comes out once and the first is not
    // repeated at the end.
    EXPECT_EQ(walked, square);
    walked.clear();
    for (vc::CFaceVertexIterator it(face, false, geo::SCylRect::World()); it.Next();)
        walked.push_back(it.GetPoint());
    EXPECT_EQ(walked, (std::vector<SCylPoint>{P(0, 50), P(0, 100), P(100, 100), P(100, 50), P(100, 0), P(0, 0)}));
    int uses = 0;
    // The clip lies on latitude 100 from longitude 51 to 100. The stretch from (0, 0) to (100, 50)
    // stops one unit short of it, and the way back from (0, 100) to (0, 0) stays on latitude 0.
    for (vc::CFaceEdgeIterator it(face, true, Rect(100, 100, 100, 51)); it.Next();)
        ++uses;
    EXPECT_EQ(uses, 1) << "only the second use reaches the clip";

    // Clipped away, each use of three vertices gives only its first and last.
    const vc::CFace& nine = *t.RingFace(
        {P(0, 0), P(50, 0), P(100, 0), P(100, 50), P(100, 100), P(50, 100), P(0, 100), P(0, 60), P(0, 30)});
    walked.clear();
    // The face ends at longitude 100 and this clip begins at 900, so all of its uses are clipped
    // away.
    vc::CFaceVertexIterator far(nine, true, Rect(10, 10, 1000, 900));
    while (far.Next())
        walked.push_back(far.GetPoint());
    // The middle vertices (50, 0), (100, 100) and (0, 60) are the ones left out.
    EXPECT_EQ(walked, (std::vector<SCylPoint>{P(0, 0), P(100, 0), P(100, 50), P(50, 100), P(0, 100), P(0, 30)}));
    // The count ignores the clip: it stays 3 + 3 + 3 although only six vertices were walked.
    EXPECT_EQ(far.GetVertexCount(), 9);
    // A use's count is signed: its size is the number of vertices it gives to the ring, and a
    // negative one runs against the edge's own direction.
    std::vector<int> backwards;
    for (vc::CFaceEdgeIterator it(nine, false, geo::SCylRect::World()); it.Next();)
        backwards.push_back(it.GetUse().count);
    EXPECT_EQ(backwards, (std::vector<int>{3, -3, 3}));

    // A face reaching a pole casts its ray away from it, even from a point nearer the polar side: a ray
    // that way would end on the polar edge.
    const vc::CFace& polar = *t.RingFace({P(800000000, 0), P(900000000, 0), P(900000000, 100000000), P(800000000, 100000000)});
    const vc::CFace& southern =
        *t.RingFace({P(-900000000, 0), P(-800000000, 0), P(-800000000, 100000000), P(-900000000, 100000000)});
    // The face runs from 80 degrees north to the pole. The first probe is midway, the second one
    // degree from the pole, and the third on the pole itself, which is a side of the face and so
    // counts as boundary.
    EXPECT_EQ(polar.Locate(P(850000000, 50000000)), 2);
    EXPECT_EQ(polar.Locate(P(890000000, 50000000)), 2);
    EXPECT_EQ(polar.Locate(P(900000000, 50000000)), 1);
    EXPECT_EQ(southern.Locate(P(-890000000, 50000000)), 2);
    EXPECT_EQ(southern.Locate(P(-810000000, 50000000)), 2);
    EXPECT_EQ(southern.Locate(P(-900000000, 50000000)), 1);
    // One unit east of the side at longitude 100000000 is already outside.
    EXPECT_EQ(southern.Locate(P(-890000000, 100000001)), 0);
}

// Squares with fifty positions a side, one of them across 180 degrees, cut into edges of several lengths
// used both ways: most of each boundary lies to one side of a probe's ray, and the probes on a vertex or
// a segment deep within such a stretch are on the boundary all the same.
TEST(Topology, LocateAlongLongBoundaries)
{
    constexpr std::int32_t Degree = 10000000;
    // Takes a full turn off a longitude past 180 degrees, so 185 becomes -175, while 180 itself is
    // kept. It needs 64 bits, since a full turn of 3600000000 units does not fit in 32.
    const auto wrap = [](std::int64_t lon)
    { return static_cast<std::int32_t>(lon > geo::Lon180 ? lon - 2 * std::int64_t{geo::Lon180} : lon); };
    const auto square = [&](std::int32_t west)
    {
        std::vector<SCylPoint> ring;
        // A fifth of a degree, so fifty steps make a side of ten degrees. Each loop stops one step
        // before the far corner and leaves it to the next, which puts the corners at positions 0,
        // 50, 100 and 150 of a ring of 200 with no vertex doubled.
        const std::int32_t step = Degree / 5;
        for (int k = 0; k < 50; ++k) // west side, going north
            ring.push_back(P(10 * Degree + k * step, west));
        for (int k = 0; k < 50; ++k) // north side, going east
            ring.push_back(P(20 * Degree, wrap(std::int64_t{west} + std::int64_t{k} * step)));
        for (int k = 0; k < 50; ++k) // east side, going south
            ring.push_back(P(20 * Degree - k * step, wrap(std::int64_t{west} + 10 * std::int64_t{Degree})));
        for (int k = 0; k < 50; ++k) // south side, going west
            ring.push_back(P(10 * Degree, wrap(std::int64_t{west} + (50 - k) * std::int64_t{step})));
        return ring;
    };
    struct SCase
    {
        std::int32_t west;
        double lat, lon; // degrees
        int where;
    };
    // Vertices fall on multiples of 0.2 degrees: longitude 15.2 on the north side hits one, 15.1
    // lies between two. The square starting at 175 ends at -175, so -175.5 is inside it and -174.5
    // outside.
    const SCase cases[] = {
        {10 * Degree, 15, 15, 2},      {10 * Degree, 15, 25, 0},      {10 * Degree, 25, 15, 0},
        {10 * Degree, 5, 15, 0},       {10 * Degree, 5, 10.1, 0},     {10 * Degree, 20, 15.2, 1},
        {10 * Degree, 20, 15.1, 1},    {10 * Degree, 10, 10, 1},      {10 * Degree, 15, 10, 1},
        {10 * Degree, 14.9, 10, 1},    {10 * Degree, 10, 19.9, 1},    {10 * Degree, 19.99, 19.99, 2},
        {175 * Degree, 15, 179.9, 2},  {175 * Degree, 15, -179.9, 2}, {175 * Degree, 15, 170, 0},
        {175 * Degree, 5, 179, 0},     {175 * Degree, 20, -178, 1},   {175 * Degree, 20, 180, 1},
        {175 * Degree, 12, -175.5, 2}, {175 * Degree, 12, -174.5, 0},
    };
    // Each list holds the ring positions where an edge begins. {0} leaves the whole ring to one
    // edge; the last list makes edges of 7, 7, 7, 78, 51, 1, 48 and 1 steps.
    for (const std::vector<std::size_t>& cuts :
         {std::vector<std::size_t>{0}, std::vector<std::size_t>{0, 66, 133},
          std::vector<std::size_t>{0, 7, 14, 21, 99, 150, 151, 199}})
        for (const SCase& c : cases)
        {
            STopology t;
            const vc::CFace& face = *t.CutFace(square(c.west), cuts);
            // Rounded rather than truncated: a product such as 15.2 * Degree need not be exact in
            // a double, and cutting it off could put the probe one unit away from the place meant.
            const SCylPoint p = P(static_cast<std::int32_t>(std::lround(c.lat * Degree)),
                                  static_cast<std::int32_t>(std::lround(c.lon * Degree)));
            EXPECT_EQ(face.Locate(p), c.where) << c.lat << " " << c.lon << " cut " << cuts.size();
        }
}

TEST(Topology, OverlapOfUsesOfOneEdge)
{
    STopology t;
    std::vector<SCylPoint> middle;
    for (int k = 1; k <= 8; ++k)
        middle.push_back(P(k * 10, (k % 2) * 10));
    // Ten vertices, numbered 0 to 9, zigzagging between longitudes 0 and 10.
    vc::CEdge* edge = t.Edge(P(0, 0), middle, P(90, 0));
    struct SCase
    {
        int s1, c1, s2, c2;
        bool overlap;
    };
    // Each use is a start index and a signed count, going round past the ends. 2,3 takes vertices
    // 2, 3, 4 and overlaps 4,2 at vertex 4, while 2,2 stops at 3 and does not; 8,4 takes 8, 9, 0,
    // 1 and so meets 0,2. Uses in opposite directions are not an overlap, though 2,3 and 4,-2
    // share vertices 3 and 4, and neither are two uses of one single vertex.
    const SCase cases[] = {
        {2, 3, 4, 2, true},  {2, 2, 4, 2, false}, {8, 4, 0, 2, true}, {8, 2, 0, 2, false},
        {4, -3, 2, -2, true}, {4, -2, 2, -2, false}, {2, 3, 4, -2, false}, {2, 1, 2, 1, false},
    };
    for (const SCase& c : cases)
    {
        // New faces for each case, as AddEdgeUse adds to what a face already has; the edge is
        // shared by all of them.
        vc::CFace* a = t.Face();
        vc::CFace* b = t.Face();
        a->AddEdgeUse(edge, static_cast<std::uint16_t>(c.s1), static_cast<std::int16_t>(c.c1));
        b->AddEdgeUse(edge, static_cast<std::uint16_t>(c.s2), static_cast<std::int16_t>(c.c2));
        EXPECT_EQ(a->Intersects(*b), c.overlap) << c.s1 << "," << c.c1 << " " << c.s2 << "," << c.c2;
    }
    EXPECT_TRUE(t.faces[0]->Intersects(*t.faces[0]));
}

TEST(Topology, AgreesWithGeos)
{
    const auto cases = vctest::ReadRingCases();
    // The cases carry their own verdicts: Locate's 0, 1 or 2 for a probe, and 1 for a line or
    // another ring that meets the face.
    for (const auto& c : cases)
    {
        SCOPED_TRACE("case" + c.name);
        STopology t;
        const vc::CFace& face = *t.RingFace(c.clean);
        for (const auto& probe : c.probes)
            EXPECT_EQ(face.Locate(probe.points[0]), probe.verdict) << probe.points[0].lat << " " << probe.points[0].lon;
        for (const auto& line : c.lines)
        {
            // A line of three points becomes an edge with one intermediate vertex.
            const vc::CEdge& edge = *t.Edge(line.points[0], {line.points[1]}, line.points[2]);
            EXPECT_EQ(face.Intersects(edge), line.verdict == 1);
        }
        for (const auto& other : c.others)
        {
            const vc::CFace& o = *t.RingFace(other.points);
            // Asked both ways round, since the answer must not depend on which face is the caller.
            EXPECT_EQ(face.Intersects(o), other.verdict == 1);
            EXPECT_EQ(o.Intersects(face), other.verdict == 1);
        }
    }
}

TEST(Topology, ReferencesAndAdaptors)
{
    // Releasing the last holder frees the face, its edges and their nodes.
    static int alive = 0;
    // Counts the nodes now in existence. The counter is static because the members of a local
    // class cannot use an ordinary local variable of the function around it.
    struct SCountedNode : vc::CNode
    {
        explicit SCountedNode(SCylPoint p) : vc::CNode(p) { ++alive; }
        ~SCountedNode() override { --alive; }
    };
    {
        // The inner scope ends the topology's life before the count of living nodes is checked
        // after it.
        STopology t;
        auto* a = new SCountedNode(P(0, 0));
        auto* b = new SCountedNode(P(0, 100));
        vc::CFace* face = t.Face();
        // Takes vertices 0 and 1 of this edge, a and (100, 50). Its far end b comes from the next
        // use, which starts there, so the ring has 2 + 1 = 3 vertices.
        face->AddEdgeUse(t.Edge(a, {P(100, 50)}, b), 0, 2);
        face->AddEdgeUse(t.Edge(b, {}, a), 0, 1);
        // One reference from each of the two edges that end at this node.
        EXPECT_EQ(a->GetReferenceCount(), 2);
        EXPECT_EQ(t.edges[0]->GetReferenceCount(), 2);
        EXPECT_EQ(alive, 2);

        vc::CGeoPix_Edge_Line line(*t.edges[0], false);
        // The edge reaches longitude 100 at most and this rectangle begins at 400: with nothing to
        // draw, the answer is null rather than an empty enumerator.
        EXPECT_EQ(line.GetVertexEnumerator(Rect(10, 10, 500, 400)), nullptr);
        const auto* r = line.GetVertexEnumerator(geo::SCylRect::World());
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->vertexCount, 3);
        std::vector<SCylPoint> got;
        for (SCylPoint p; r->enumerator->Next(p);)
            got.push_back(p);
        EXPECT_EQ(got, (std::vector<SCylPoint>{P(0, 100), P(100, 50), P(0, 0)}));

        vc::CGeoPix_Face_Area area(*face);
        // The second rectangle spans 400 to 500 both ways, clear of a triangle whose coordinates
        // end at 100, so the answer is null.
        EXPECT_EQ(area.GetVertexEnumerator(Rect(10, 10, 10, 10), Rect(500, 400, 500, 400), Rect(10, 10, 10, 10)), nullptr);
        // At latitude 20 the triangle reaches from longitude 10 to 90, and further on both sides
        // below that, so latitudes 10 to 20 between longitudes 40 and 60 lie wholly inside it and
        // covers is true. The whole world cannot lie inside, hence false further down.
        const auto* ar = area.GetVertexEnumerator(Rect(20, 10, 60, 40), Rect(20, 10, 60, 40), geo::SCylRect::World());
        ASSERT_NE(ar, nullptr);
        EXPECT_TRUE(ar->covers);
        EXPECT_EQ(ar->vertexCount, 3);
        got.clear();
        for (SCylPoint p; ar->enumerator->Next(p);)
            got.push_back(p);
        EXPECT_EQ(got, (std::vector<SCylPoint>{P(0, 0), P(100, 50), P(0, 100)}));
        EXPECT_FALSE(area.GetVertexEnumerator(geo::SCylRect::World(), geo::SCylRect::World(), geo::SCylRect::World())->covers);
    }
    EXPECT_EQ(alive, 0);
}

// The edge line reads the edge itself rather than through the iterator: it must hand out the same
// vertices in the same order, and start over when asked again.
TEST(Topology, EdgeLineEnumeratesAsTheIterator)
{
    std::mt19937 random(7);
    STopology t;
    const auto point = [&] {
        return P(static_cast<std::int32_t>(random() % 1000000) - 500000, static_cast<std::int32_t>(random() % 1000000) - 500000);
    };
    for (int round = 0; round < 400; ++round)
    {
        // Between none and six intermediate vertices, so edges of only two nodes come up as well.
        std::vector<SCylPoint> middle(random() % 7);
        for (SCylPoint& p : middle)
            p = point();
        const vc::CEdge& edge = *t.Edge(point(), middle, point());
        for (const bool forwards : {true, false})
        {
            std::vector<SCylPoint> expected;
            for (vc::CEdgeVertexIterator it(edge, forwards); it.Next();)
                expected.push_back(it.GetPoint());
            vc::CGeoPix_Edge_Line line(edge, forwards);
            // The second pass asks the same adaptor again, which must begin at the first vertex
            // and not where the first pass ended.
            for (int pass = 0; pass < 2; ++pass)
            {
                const auto* r = line.GetVertexEnumerator(geo::SCylRect::World());
                ASSERT_NE(r, nullptr);
                EXPECT_EQ(r->vertexCount, static_cast<int>(expected.size()));
                std::vector<SCylPoint> got;
                for (SCylPoint p; r->enumerator->Next(p);)
                    got.push_back(p);
                EXPECT_EQ(got, expected) << "round " << round << (forwards ? " forwards" : " backwards");
                SCylPoint p;
                // Once the vertices have run out, a further call must go on returning false.
                EXPECT_FALSE(r->enumerator->Next(p));
            }
        }
    }
}

// The face area also reads uses and edges itself. Against the iterator over random uses: counts of
// either sign, zero and beyond one round of the edge, starts past the edge, missing nodes and edges,
// and clip rectangles that leave some edges out (first and last vertex only).
TEST(Topology, FaceAreaEnumeratesAsTheIterator)
{
    std::mt19937 random(11);
    STopology t;
    const auto coordinate = [&] { return vctest::OddCoordinate(random); };
    const std::vector<vc::CEdge*> pool = vctest::OddEdges(t, random, 60);
    for (int round = 0; round < 600; ++round)
    {
        vc::CFace* face = t.Face();
        vctest::AddOddUses(*face, pool, random);
        const std::int32_t n = coordinate(), w = coordinate();
        // About one round in four is unclipped; the others use a square of 400000 units whose
        // north-west corner is drawn at random.
        const geo::SCylRect clip = random() % 4 == 0 ? geo::SCylRect::World() : Rect(n, n - 400000, w + 400000, w);
        std::vector<SCylPoint> expected;
        for (vc::CFaceVertexIterator it(*face, true, clip); it.Next();)
            expected.push_back(it.GetPoint());
        // The announced vertexCount is the sum of the uses' sizes, whatever the clip leaves out: a
        // clipped use of 5 counts 5 but gives two vertices. It is therefore compared with this sum
        // and not with the number of vertices walked.
        int bound = 0;
        for (const vc::CFace::SEdgeUse& use : face->GetEdgeUses())
            bound += use.Magnitude();
        vc::CGeoPix_Face_Area area(*face);
        for (int pass = 0; pass < 2; ++pass)
        {
            const auto* r = area.GetVertexEnumerator(geo::SCylRect(), geo::SCylRect::World(), clip);
            // A face can come out with no rectangle at all. The call above must still cope with
            // it, but what it returns is not compared.
            if (face->GetBoundingCylRect().IsEmpty())
                continue;
            ASSERT_NE(r, nullptr) << "round " << round;
            EXPECT_EQ(r->vertexCount, bound);
            std::vector<SCylPoint> got;
            for (SCylPoint p; r->enumerator->Next(p);)
                got.push_back(p);
            EXPECT_EQ(got, expected) << "round " << round << " pass " << pass;
            SCylPoint p;
            EXPECT_FALSE(r->enumerator->Next(p));
        }
    }
}

TEST(Topology, Dumps)
{
    STopology t;
    const vc::CFace& face = *t.RingFace({P(10000000, 20000000), P(-30000000, 20000000), P(-30000000, -1795000000),
                                         P(10000000, -1795000000), P(10000000, 0)});
    QString text;
    QTextStream out(&text);
    t.edges[0]->GetStartNode()->Dump(out, 1);
    face.Dump(out, 2);
    out.flush();
    // The dump must equal the stored text character for character, so a change of its format needs
    // the same change in that file.
    EXPECT_EQ(text, QString::fromUtf8(zvtest::ReadSourceFile("libs/vc/testdata/face_dump.txt")));
}
} // namespace

// The edge's rectangle against the union of its segments' rectangles, the definition it shortens, on
// random chains near and across 180 degrees, with long steps, out-of-range longitudes and the extremes.
TEST(Topology, EdgeRectangleIsTheUnionOfItsSegments)
{
    std::mt19937 random(33);
    const std::int32_t lons[] = {-geo::Lon180, geo::Lon180, 0, geo::Lon180 / 2, -geo::Lon180 / 2,
                                 geo::Lon180 - 1, -geo::Lon180 + 1, geo::UnsetCoordinate, INT32_MAX};
    STopology t;
    // Returns the outcome instead of checking it here, so that each caller can name its own round
    // or jump when it fails.
    const auto expectUnion = [&](const SCylPoint& start, const std::vector<SCylPoint>& middle, const SCylPoint& end)
    {
        // Starts empty, so the first union gives the first segment's own rectangle.
        geo::SCylRect expected;
        SCylPoint prev = start;
        for (const SCylPoint& p : middle)
        {
            expected = expected.Union(geo::SCylRect(prev, p));
            prev = p;
        }
        // Without intermediate vertices prev is still the start, and this is the edge's only
        // segment.
        expected = expected.Union(geo::SCylRect(prev, end));
        return t.Edge(start, middle, end)->GetBoundingCylRect() == expected;
    };
    // Across 180 degrees either way, and half a turn in one step.
    const std::int32_t near = geo::Lon180 - 100;
    // The two longitudes are each 100 units short of 180 degrees, so the short way between them is
    // 200 units across it, not nearly a full turn.
    EXPECT_TRUE(expectUnion(P(0, -near), {}, P(1, near)));
    EXPECT_TRUE(expectUnion(P(0, near), {}, P(1, -near)));
    EXPECT_TRUE(expectUnion(P(0, near - 50), {P(2, near), P(3, -near)}, P(1, -near + 50)));
    // From 90 degrees west to 90 east both ways round are equally long, so edge and segment have
    // to settle on the same one.
    EXPECT_TRUE(expectUnion(P(0, -geo::Lon180 / 2), {}, P(1, geo::Lon180 / 2)));
    // One step from longitude a to b at every place along chains of several lengths.
    const std::pair<std::int32_t, std::int32_t> jumps[] = {
        {near, -near},          {-near, near},           {geo::Lon180, -geo::Lon180}, {-geo::Lon180, geo::Lon180},
        {0, geo::Lon180 / 2},   {0, geo::Lon180 / 2 - 1}, {0, -geo::Lon180 / 2},      {0, -geo::Lon180 / 2 + 1},
        {geo::Lon180, geo::Lon180 + 1}, {-geo::Lon180, -geo::Lon180 - 1}, {0, INT32_MAX}, {5, 5}};
    for (const auto& [a, b] : jumps)
        for (int n : {2, 3, 4, 5, 8, 9})
            for (int k = 0; k <= n + 2; ++k)
            {
                // Vertices before position k stand at longitude a, the others at b. With n = 2 and
                // k = 2 the chain runs a, a, b, b; k = 0 and k = n + 2 leave it on one longitude
                // without a jump. The copies of a and b are there because a lambda could not
                // capture structured bindings before C++20.
                const auto at = [&, a = a, b = b](int j) { return P(j * 1000 - 3000, j < k ? a : b); };
                std::vector<SCylPoint> middle;
                for (int j = 1; j <= n; ++j)
                    middle.push_back(at(j));
                EXPECT_TRUE(expectUnion(at(0), middle, at(n + 1))) << a << " to " << b << " at " << k << " of " << n;
            }
    // Short chains first, then long ones.
    for (int round = 0; round < 40000; ++round)
    {
        // Kinds 0 to 2 wander with steps of growing size; kind 3 takes its longitudes from the
        // list of special ones alone.
        const int kind = round % 4;
        std::int32_t lon = static_cast<std::int32_t>(static_cast<std::int64_t>(random() % 3600000001u) - geo::Lon180);
        const auto step = [&]
        {
            // The wandering kinds also leap to a special longitude about once in fifty steps.
            if (kind == 3 || random() % 50 == 0)
                return lons[random() % std::size(lons)];
            // The largest spread is 100 degrees either way. The next longitude is worked out in 64
            // bits, because 1800000000 + 1000000000 no longer fits in 32, and is then brought back
            // into range by a full turn.
            const std::int64_t spread = kind == 0 ? 1000 : kind == 1 ? 100000000 : 1000000000;
            std::int64_t next = lon + static_cast<std::int64_t>(random() % (2 * spread + 1)) - spread;
            if (next > geo::Lon180)
                next -= geo::FullTurn;
            if (next < -geo::Lon180)
                next += geo::FullTurn;
            return static_cast<std::int32_t>(next);
        };
        const auto point = [&]
        {
            // Stored before P reads it, so each point carries on from the one before and the
            // points form a chain.
            lon = step();
            return P(static_cast<std::int32_t>(random() % 1800000001u) - 900000000, lon);
        };
        // Start, middle and end are drawn in separate statements because point() moves lon along:
        // as arguments of one call, start and end could be drawn in either order.
        const SCylPoint start = point();
        // Up to 5 intermediate vertices in the first 20000 rounds, up to 39 after that.
        std::vector<SCylPoint> middle(random() % (round < 20000 ? 6 : 40));
        for (SCylPoint& p : middle)
            p = point();
        const SCylPoint end = point();
        ASSERT_TRUE(expectUnion(start, middle, end)) << "round " << round;
    }
}
