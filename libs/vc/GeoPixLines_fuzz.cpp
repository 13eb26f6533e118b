// Fuzz bytes into a view state of either projection family and a ring of positions, then every built
// line and area operation (chart, coverage, parametric and rhumb-line areas). Each must end, and every
// pixel it hands out must be finite.
#include "geo/CylPolygon.h"
#include "geo/GeoAreaParametric.h"
#include "geo/GeoAreaRhumb.h"
#include "geo/GreatCircleLine.h"
#include "vc/ChartLineFixture.h"
#include "vc/GeoPixCylindrical.h"
#include "vc/GeoPixTan.h"
#include "vc/PixelAreaBuilder.h"
#include "vc/PixelPolylines.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Hands out the input bytes in order without owning them. When fewer bytes remain than a value
// needs, it returns zero and drops the rest: with three bytes left, a four-byte read gives 0 and
// Empty turns true. Inputs of any length therefore run the whole target, and loops on Empty end.
class CReader
{
public:
    CReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    template <class T>
    T Take()
    {
        T v{};
        if (m_size >= sizeof(T))
        {
            // The input has no particular alignment, so the value is copied out rather than read
            // through a cast pointer.
            std::memcpy(&v, m_data, sizeof(T));
            m_data += sizeof(T);
            m_size -= sizeof(T);
        }
        else
            m_size = 0;
        return v;
    }
    bool Empty() const { return m_size == 0; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};

// Aborting is what makes the fuzzer record the input as a failure.
void CheckFinite(const vc::CPixelPolylines& out)
{
    for (const auto& p : out.points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            std::abort();
}
} // namespace

// The order of the reads is the input format: 41 bytes for the view, then eight for each position.
// Reordering or resizing a read changes what saved inputs mean.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CReader in(data, size);
    const auto family = in.Take<std::uint8_t>() % 3;
    std::unique_ptr<geo::CGeoPix> view;
    if (family == 0)
        view = std::make_unique<vc::CGeoPix_Cyl>();
    else if (family == 1)
        view = std::make_unique<vc::CGeoPix_MercatorWGS84>();
    else
        view = std::make_unique<vc::CGeoPix_Tan>();
    // The remainder runs from 0 to 2047, so windows of zero width or height are tried too.
    const auto w = in.Take<std::uint16_t>() % 2048;
    const auto h = in.Take<std::uint16_t>() % 2048;
    view->SetWindowSize({w, h});
    // The double is a raw bit pattern, so NaN, infinities and negative sizes reach the setter. The
    // rotation and centre below are read the same way.
    view->SetPixelSize(pvc::CDistance(in.Take<double>(), pvc::CDistance::Metres));
    view->SetScale(in.Take<std::int32_t>(), geo::NoAnchor);
    view->SetRotation(pvc::CBrg(in.Take<double>(), pvc::CAngle::Degrees), geo::NoAnchor);
    pvc::CGeoPoint centre;
    centre.SetLatLon(in.Take<double>(), in.Take<double>(), 0, pvc::CAngle::Degrees, true);
    view->SetCentre(centre, geo::NoAnchor);

    // Sixteen positions at most keep every input quick; the positions themselves are raw.
    std::vector<geo::SCylPoint> ring;
    while (!in.Empty() && ring.size() < 16)
    {
        // Braces guarantee that the latitude is read before the longitude. If only four bytes are
        // left, they become the latitude and the longitude is zero.
        geo::SCylPoint p{in.Take<std::int32_t>(), in.Take<std::int32_t>()};
        // Out-of-range values are pinned to the limit, not wrapped: a longitude of 2000000000, or
        // 200 degrees, becomes Lon180.
        p.lat = static_cast<std::int32_t>(std::clamp<std::int64_t>(p.lat, -geo::Lat90, geo::Lat90));
        p.lon = static_cast<std::int32_t>(std::clamp<std::int64_t>(p.lon, -geo::Lon180, geo::Lon180));
        ring.push_back(p);
    }

    vc::CPixelPolylines lines;
    vctest::CListChartLine line(ring);
    view->ProjectChartLine(lines, line);
    CheckFinite(lines);
    if (ring.size() >= 2)
    {
        const geo::CGeoLine_GreatCircle gc(geo::ToGeoPoint(ring[0]), geo::ToGeoPoint(ring[1]));
        view->ProjectGeoLine(lines, gc);
        CheckFinite(lines);
    }
    vc::CPixelPolygons areas;
    vc::CPixelPolylines outline;
    // The flag follows the parity of the ring size, so inputs of different lengths cover both
    // settings.
    vctest::CListChartArea area(ring, ring.size() % 2 == 0);
    view->ProjectChartAreaWithOutline(areas, outline, area);
    CheckFinite(outline);
    std::vector<pvc::CGeoPoint> positions;
    for (const auto& p : ring)
        positions.push_back(geo::ToGeoPoint(p));
    const geo::CCylPolygon polygon(positions);
    view->ProjectCylPolygonWithOutline(areas, outline, polygon);
    CheckFinite(outline);
    view->ProjectCylPolygon(areas, polygon);
    // A polygon needs at least one point, so more counts than points means the two arrays
    // disagree.
    if (!areas.counts.empty() && static_cast<std::size_t>(areas.counts.size()) > areas.points.size())
        std::abort();
    if (!areas.counts.empty() && static_cast<std::size_t>(areas.counts.size()) > areas.points.size())
        std::abort();

    const geo::CGeoArea_Parametric parametric(positions);
    view->ProjectParametricAreaWithOutline(areas, outline, parametric);
    CheckFinite(outline);
    view->ProjectParametricArea(areas, parametric);
    // The ring as rhumb-line edges, every other one drawn; an odd first latitude makes the first edge
    // an arc about the second position.
    std::vector<geo::CGeoArea_Rhumb::CArcPoint> vertices;
    for (std::size_t i = 0; i < positions.size(); ++i)
        vertices.emplace_back(positions[i], pvc::CGeoPoint(), static_cast<std::uint8_t>(i % 2));
    if (positions.size() >= 2 && (ring[0].lat & 1) != 0)
    {
        auto& arc = vertices[0];
        arc.isArc = true;
        arc.clockwise = (ring[0].lon & 1) != 0;
        arc.centre = positions[1];
        // With only two positions the arc ends where it starts.
        const pvc::CGeoPoint& end = positions.size() > 2 ? positions[2] : positions[0];
        // Uses the centre and direction, so both must be set first.
        arc.midPoint = geo::CGeoArea_Rhumb::ArcMidPoint(arc.centre, arc.point, end, arc.clockwise);
        // The second position now serves as the arc's centre and must not remain a vertex.
        // Positions P0 to P3 become an arc from P0 about P1 to P2, followed by P3.
        vertices.erase(vertices.begin() + 1);
    }
    const geo::CGeoArea_Rhumb rhumb(vertices);
    view->ProjectRhumbPolygonWithOutline(areas, outline, rhumb);
    CheckFinite(outline);
    view->ProjectRhumbPolygon(areas, rhumb);
    if (!areas.counts.empty() && static_cast<std::size_t>(areas.counts.size()) > areas.points.size())
        std::abort();

    geo::RECT a, b;
    // A byte is left here only if the ring filled up at sixteen positions; otherwise the input is
    // used up and the last argument is 0.
    view->CylRectToPixelRects(a, b, polygon.GetBounds(), in.Take<std::uint8_t>() % 3);
    return 0;
}
