// The exact parts of seeded polygons, against those recorded from the straightforward implementation
// the faster one replaced (libs/vc/testdata/split_recorded.txt): vertex numbers, order and the cut
// points added. Run with ZV_RECORD_SPLITS=<file> to write the digests instead of checking them.
#include "testing/TestData.h"
#include "vc/Polygon.h"
#include "vc/SplitFuzzInput.h"
#include "vc/SplitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>
#include <string>

namespace
{
using geo::SCylPoint;

// A running 64-bit FNV-1a hash: the order of the values matters as much as the values, so equal
// parts listed in another order give another digest.
class CDigest
{
public:
    void Add(std::int64_t v)
    {
        // Bytes are taken by shifting, lowest first, so the result does not depend on the
        // machine's byte order. A narrower negative argument is sign-extended before it gets here.
        for (int k = 0; k < 8; ++k)
        {
            m_hash ^= static_cast<std::uint64_t>(v >> (8 * k)) & 0xFF;
            m_hash *= 1099511628211ULL;
        }
    }
    std::uint64_t Get() const noexcept { return m_hash; }

private:
    std::uint64_t m_hash = 14695981039346656037ULL;
};

// Each count goes in ahead of its items, so the grouping is hashed too: parts {1, 2} {3} feed 2,
// 2, 1, 2, 1, 3, while {1} {2, 3} feed 2, 1, 1, 2, 2, 3. Call it after the cut, when the polygon
// holds its final vertices.
void AddParts(CDigest& digest, const vc::CPolygon& polygon, const std::vector<vc::CPolygon::SPart>& parts)
{
    digest.Add(static_cast<std::int64_t>(parts.size()));
    for (const auto& part : parts)
    {
        digest.Add(static_cast<std::int64_t>(part.vertices.size()));
        for (std::int32_t v : part.vertices)
            digest.Add(v);
    }
    digest.Add(static_cast<std::int64_t>(polygon.GetVertices().size()));
    for (const auto& v : polygon.GetVertices())
    {
        digest.Add(v.unwrappedLat);
        digest.Add(v.unwrappedLon);
        digest.Add(v.key);
    }
}

// A ragged perimeter round many small holes of a few shapes, one to a cell of a lattice, cut on a
// grid: bridges between holes, thin faces and straight cut points.
vc::CPolygon Holes(std::mt19937& random, int& lonSpacing, int& latSpacing)
{
    std::uniform_int_distribution<int> jitter(-3000, 3000), count(3, 24), shape(0, 3);
    constexpr std::int32_t D = 1000000;
    std::vector<std::vector<SCylPoint>> rings(1);
    const int sides = 40 + static_cast<int>(random() % 200);
    for (int k = 0; k < sides; ++k)
    {
        // The minus sign runs the perimeter the opposite way round to the holes below, whose angle
        // grows with k.
        const double a = -2 * std::numbers::pi * k / sides;
        const double r = 10 * D + jitter(random) * 100;
        rings[0].push_back({static_cast<std::int32_t>(r * std::sin(a)), static_cast<std::int32_t>(r * std::cos(a))});
    }
    std::vector<SCylPoint> cells;
    // The farthest centre lies 6 * sqrt(2), about 8.5 D, from the origin. With the largest hole
    // radius of 0.45 D that stays inside the perimeter, whose vertices come no nearer than 9.7 D.
    for (int y = -6; y <= 6; ++y)
        for (int x = -6; x <= 6; ++x)
            cells.push_back({y * D, x * D});
    // Taking cells from the front of the shuffled list gives each hole its own: at most 64 are
    // used of 169.
    std::shuffle(cells.begin(), cells.end(), random);
    const int holes = 5 + static_cast<int>(random() % 60);
    for (int h = 0; h < holes; ++h)
    {
        const SCylPoint c = cells[static_cast<std::size_t>(h)];
        const int n = count(random);
        const int kind = shape(random);
        // Kind 3 leaves neighbours about 0.1 D apart, the other kinds at least 0.4 D. Kind 1 pulls
        // in every odd vertex to make a star, and kind 2 shakes the latitudes.
        const double r = (kind == 3 ? 0.45 : 0.3) * D;
        std::vector<SCylPoint> ring;
        for (int k = 0; k < n; ++k)
        {
            const double a = 2 * std::numbers::pi * k / n;
            const double s = kind == 1 ? (k % 2 ? 0.4 : 1.0) : 1.0;
            ring.push_back({c.lat + static_cast<std::int32_t>(r * s * std::sin(a)) + (kind == 2 ? jitter(random) : 0),
                            c.lon + static_cast<std::int32_t>(r * s * std::cos(a))});
        }
        rings.push_back(std::move(ring));
    }
    const int spacings[] = {D / 2, D, 3 * D, 0x7fffffff};
    lonSpacing = spacings[random() % 4];
    latSpacing = spacings[random() % 4];
    return vc::testing::MakePolygon(rings);
}

// A square of side x side islands a little out of round, as archipelago cells have them, cut on a grid
// of the spacing: most islands are bridged to a neighbour or to a cut line, in chains that grow as they
// merge, some past cut lines that refuse the nearest pairs.
vc::CPolygon Archipelago(std::mt19937& random, int side)
{
    constexpr std::int32_t Square = 9000000, Radius = 100000;
    const std::int32_t step = Square / side;
    std::uniform_int_distribution<int> jitter(-step / 8, step / 8);
    std::vector<std::vector<SCylPoint>> rings{{{0, 0}, {Square, 0}, {Square, Square}, {0, Square}}};
    for (int i = 0; i < side * side; ++i)
    {
        // Row i / side, column i % side: island 23 at side 20 sits in row 1, column 3. Braces
        // evaluate left to right, so latitude draws its jitter first; a change of that order would
        // change the digests.
        const SCylPoint c{(i / side) * step + step / 2 + jitter(random),
                          (i % side) * step + step / 2 + jitter(random)};
        rings.push_back(vc::testing::WavyIsland(c, Radius, 24, i));
    }
    vc::CPolygon polygon = vc::testing::MakePolygon(rings);
    polygon.OrientRings();
    return polygon;
}

// One generator with a fixed seed feeds all three groups in turn, so an extra or missing draw
// changes the polygons that follow it. cutHoles is only added to; the caller sets it to zero.
std::vector<std::string> Digests(int& cutHoles)
{
    std::vector<std::string> out;
    std::mt19937 random(4242);
    std::vector<std::uint8_t> bytes;
    for (int round = 0; round < 400; ++round)
    {
        bytes.resize(random() % 400);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(random());
        // Byte 1 holds the decoder's flags, and bit 8 sorts each ring by angle. Even rounds thus
        // get mostly simple rings, while odd rounds keep whatever bit was drawn.
        if (bytes.size() > 1 && round % 2 == 0)
            bytes[1] |= 8;
        vc::testing::SSplitInput input = vc::testing::DecodeSplitInput(bytes.data(), bytes.size());
        CDigest digest;
        vc::CPolygon ring;
        // Five bytes or fewer are used up by the decoder's header and leave no ring to copy. The
        // first ring's vertices start at index 0, so its count is enough to find them.
        if (!input.polygon.GetRings().empty())
            for (std::int32_t k = 0; k < input.polygon.GetRings()[0].count; ++k)
                ring.AddPoint(input.polygon.GetVertices()[static_cast<std::size_t>(k)].Position(), 0);
        std::vector<vc::CPolygon::SPart> parts;
        // The returned flag is hashed as well, so success and refusal differ even with equal
        // parts.
        digest.Add(ring.SplitAtSelfIntersections(parts, nullptr, nullptr));
        AddParts(digest, ring, parts);
        input.polygon.Split(parts, input.lonSpacing, input.latSpacing, nullptr, nullptr);
        // Both cuts share one digest, so a mismatch in a "random" line can come from either.
        AddParts(digest, input.polygon, parts);
        out.push_back("random " + std::to_string(round) + ' ' + std::to_string(digest.Get()));
    }
    for (int round = 0; round < 60; ++round)
    {
        int lonSpacing = 0, latSpacing = 0;
        vc::CPolygon polygon = Holes(random, lonSpacing, latSpacing);
        std::vector<vc::CPolygon::SPart> parts;
        polygon.Split(parts, lonSpacing, latSpacing, nullptr, nullptr);
        cutHoles += parts.size() > 1;
        CDigest digest;
        AddParts(digest, polygon, parts);
        out.push_back("holes " + std::to_string(round) + ' ' + std::to_string(digest.Get()));
    }
    const struct
    {
        int side, spacing;
    } archipelagos[] = {{20, 2000000}, {20, 1000000}, {12, 0x7fffffff}, {30, 1000000}, {20, 4000000}};
    // Side and spacing both go into the label, as side 20 occurs with three spacings.
    for (const auto& a : archipelagos)
    {
        vc::CPolygon polygon = Archipelago(random, a.side);
        std::vector<vc::CPolygon::SPart> parts;
        vc::testing::CRecordingLogger log;
        polygon.Split(parts, a.spacing, a.spacing, &log, nullptr);
        EXPECT_TRUE(log.texts.isEmpty()) << a.side << ' ' << qPrintable(log.texts.join('|'));
        CDigest digest;
        AddParts(digest, polygon, parts);
        out.push_back("archipelago " + std::to_string(a.side) + ' ' + std::to_string(a.spacing) + ' ' +
                      std::to_string(digest.Get()));
    }
    return out;
}

TEST(SplitRecorded, PartsAreTheRecordedOnes)
{
    int cutHoles = 0;
    const std::vector<std::string> digests = Digests(cutHoles);
    // The holed polygons reach the bridging and merging paths, not just refusals.
    EXPECT_GT(cutHoles, 30);
    // Recording comes after the cutHoles check, so that check runs in this mode too. The skip then
    // leaves the test before anything is compared.
    if (const char* path = std::getenv("ZV_RECORD_SPLITS"))
    {
        std::ofstream file(path);
        for (const std::string& line : digests)
            file << line << '\n';
        GTEST_SKIP() << "recorded " << digests.size() << " digests";
    }
    std::istringstream file(zvtest::ReadSourceFile("libs/vc/testdata/split_recorded.txt").toStdString());
    std::vector<std::string> expected;
    for (std::string line; std::getline(file, line);)
        if (!line.empty())
            expected.push_back(line);
    // Fatal, because the loop below indexes both lists by the same k.
    ASSERT_EQ(expected.size(), digests.size());
    for (std::size_t k = 0; k < digests.size(); ++k)
        EXPECT_EQ(digests[k], expected[k]);
}
} // namespace
