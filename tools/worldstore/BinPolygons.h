#pragma once
// Closed polygons of one shoreline bin. A bin holds shoreline segments, each open (from one side of the
// bin to another) or closed, and the levels of its four corners; level n is the inside of n nested
// shorelines (1 land, 2 lake, 3 island in a lake, 4 pond on such an island). The polygons of a level are
// the parts of the bin at exactly that level: segments of the level and of the next one, closed along the
// bin's sides where the walk round the sides says the level lies.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace worldstore
{
// Bin-relative units: 0 at the south-west corner, kBinSpan at the bin's east and north sides.
constexpr std::int32_t kBinSpan = 65535;

struct SPoint
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(SPoint a, SPoint b) = default;
};

// Sides: 0 south, 1 east, 2 north, 3 west; kNoSide for a closed segment.
constexpr int kNoSide = 4;

struct SSegment
{
    int level = 1;
    int entry = kNoSide;
    int exit = kNoSide;
    std::vector<SPoint> points;
};

struct SBin
{
    // South-west, south-east, north-east, north-west.
    std::array<int, 4> cornerLevels{};
    std::vector<SSegment> segments;
};

// A ring; along[i] tells whether the stretch from point i to point i + 1 (the last to the first) runs along
// the bin's sides rather than along a shoreline.
struct SRing
{
    std::vector<SPoint> points;
    std::vector<bool> along;
};

// An outer ring, clockwise, and its holes, anticlockwise (north up).
struct SPolygon
{
    int level = 1;
    SRing outer;
    std::vector<SRing> holes;
};

struct SBinResult
{
    std::vector<SPolygon> polygons;
    // What did not fit: corners whose level disagrees with the walk along the sides, segments whose far
    // end does not continue the walk, holes in no outer ring.
    std::vector<std::string> problems;
};

// The polygons of levels 1 to 4.
SBinResult BuildBinPolygons(const SBin& bin);

// Which polygons of the source to leave out: those the resolution collapsed (their area here less than
// minMicroFraction millionths of their area at full resolution; the source's thinning turns small lakes and
// islands into slivers drawn as strokes), and every polygon within one left out. parents[i] is the polygon
// holding polygon i, or -1.
std::vector<bool> CollapsedPolygons(const std::vector<int>& microFractions, const std::vector<int>& parents,
                                    int minMicroFraction);

// Twice the signed area, positive anticlockwise.
double TwiceArea(const std::vector<SPoint>& points);
} // namespace worldstore
