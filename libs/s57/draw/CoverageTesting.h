/*
 * Turns rings of screen pixels into the bytes of a complete S-57 cell that a test can load.
 * RingCellBytes writes the header records, then all nodes, then the edges and last the features,
 * and joins them by ids computed from a ring's position in the vector. A view converts the pixels
 * to positions, so drawing the cell with the same view brings the shapes back to where they were
 * given. Box supplies the common rectangular ring.
 */
#pragma once
// Cells of polygon features given by their pixel rings in a view, for the coverage and chart-draw tests.

#include "s57/draw/DrawTesting.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace s57test
{
constexpr std::uint16_t eM_COVR = 302;

struct SRing
{
    // The defaults describe a coverage area, so a ring of another class has to give its own
    // attributes, or an empty list.
    std::uint16_t objl = eM_COVR;
    std::vector<geo::POINT> pixels; // clockwise on the screen
    std::vector<std::pair<std::uint16_t, std::string>> attributes{{18, "1"}};
    std::uint8_t prim = 3; // 1 a point at the first pixel, 2 a line along the ring, 3 the area
    std::vector<std::pair<std::uint16_t, std::string>> nodeAttributes{};
    // With a point: a sounding at each pixel, depths in decimetres.
    std::vector<std::int32_t> depths{};
};

// One node at each ring's first pixel and one closed edge through the rest; point features get a node only.
inline std::string RingCellBytes(const geo::CGeoPix& view, const std::vector<SRing>& rings)
{
    std::string b = w::CellDdr().Build() +
                    w::Record(1).Field("DSID", w::Dsid()).Field("DSSI", w::Dssi()).Build() +
                    w::Record(2).Field("DSPM", w::Dspm()).Build();
    const auto geo = [&](const geo::POINT& p)
    {
        // The inverse of drawing: from a pixel to the latitude and longitude the record stores.
        geo::SCylPoint c;
        view.PixelToGeo(c, {static_cast<float>(p.x), static_cast<float>(p.y)});
        return std::pair<std::int32_t, std::int32_t>{c.lat, c.lon};
    };
    // Records 1 and 2 are written above. The number runs on through nodes, edges and features
    // without starting again.
    std::uint16_t record = 3;
    for (std::size_t i = 0; i < rings.size(); ++i)
    {
        auto node = w::Record(record++);
        // 110 is an isolated node, for points, and 120 a connected node, on which an edge can
        // start and end.
        node.Field("VRID", w::Vrid(rings[i].prim == 1 ? 110 : 120, static_cast<std::uint32_t>(i + 1)));
        if (!rings[i].nodeAttributes.empty())
            node.Field("ATTV", w::Attributes(rings[i].nodeAttributes));
        if (rings[i].depths.empty())
        {
            // Uses the first pixel, so a ring without depths needs at least one.
            b += node.Field("SG2D", w::Sg2d({geo(rings[i].pixels.front())})).Build();
            continue;
        }
        std::vector<std::array<std::int32_t, 3>> soundings;
        // Stops at the shorter of the two lists, so a pixel without a depth is dropped, and so is
        // a depth without a pixel.
        for (std::size_t k = 0; k < rings[i].pixels.size() && k < rings[i].depths.size(); ++k)
        {
            const auto [lat, lon] = geo(rings[i].pixels[k]);
            soundings.push_back({lat, lon, rings[i].depths[k]});
        }
        b += node.Field("SG3D", w::Sg3d(soundings)).Build();
    }
    for (std::size_t i = 0; i < rings.size(); ++i)
    {
        if (rings[i].prim == 1)
            continue;
        std::vector<std::pair<std::int32_t, std::int32_t>> inner;
        // Starts at 1 because the first pixel is already the node. For a box the node is the top
        // left corner and the edge holds the other three.
        for (std::size_t k = 1; k < rings[i].pixels.size(); ++k)
            inner.push_back(geo(rings[i].pixels[k]));
        const auto node = static_cast<std::uint32_t>(i + 1);
        // Both pointers name the same node, as beginning and as end, which closes the edge without
        // repeating a position. Edge ids are 101 + i: ring 0 has node 1 and edge 101.
        b += w::Record(record++)
                 .Field("VRID", w::Vrid(130, static_cast<std::uint32_t>(101 + i)))
                 .Field("VRPT", w::Vrpt({{120, node, 255, 255, 1, 255}, {120, node, 255, 255, 2, 255}}))
                 .Field("SG2D", w::Sg2d(inner))
                 .Build();
    }
    for (std::size_t i = 0; i < rings.size(); ++i)
    {
        const SRing& r = rings[i];
        w::SFrid frid;
        frid.rcid = static_cast<std::uint32_t>(i + 1);
        frid.prim = r.prim;
        frid.objl = r.objl;
        // Areas go into group 1, points and lines into group 2.
        frid.grup = r.prim == 3 ? 1 : 2;
        // A point refers to its node and the others to their edge, with the ids computed as above.
        // Only an area marks the edge as its outer boundary; a line gives 255 there.
        const std::vector<w::SPointer> pointers =
            r.prim == 1
                ? std::vector<w::SPointer>{{110, static_cast<std::uint32_t>(i + 1), 255, 255, 255, 255}}
                : std::vector<w::SPointer>{{130, static_cast<std::uint32_t>(101 + i), 1,
                                            static_cast<std::uint8_t>(r.prim == 3 ? 1 : 255), 255, 255}};
        b += w::Record(record++)
                 .Field("FRID", w::Frid(frid))
                 .Field("FOID", w::Foid(550, static_cast<std::uint32_t>(i + 1), 1))
                 .Field("ATTF", w::Attributes(r.attributes))
                 .Field("FSPT", w::Fspt(pointers))
                 .Build();
    }
    return b;
}

inline std::vector<geo::POINT> Box(std::int32_t left, std::int32_t top, std::int32_t right,
                                   std::int32_t bottom)
{
    // Clockwise on the screen, as SRing asks, starting at the top left, which becomes the node.
    return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}
} // namespace s57test
