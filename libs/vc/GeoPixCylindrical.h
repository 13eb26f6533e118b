#pragma once
// The chart window's cylindrical projections: plain (equirectangular) and Mercator on WGS84. One template
// holds everything; the policy only turns a latitude into the vertical map ordinate and back. Longitudes
// are unwrapped relative to the centre longitude by one turn plus one unit (3600000001), so that a
// position just across 180 degrees never lands exactly on the centre's own meridian.
#include "geo/GeoAreaParametric.h"
#include "geo/GeoPix.h"
#include "vc/RoundFloat.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <vector>

namespace vc
{
class CEdge;
class CPixelAreaBuilder;
class CFace;

struct CGeoPix_Cylindrical_ProjectionPolicyCyl
{
    static constexpr bool conformal = false;
    static double Ordinate(double latitude) noexcept { return latitude; }
    static double Latitude(double ordinate) noexcept { return ordinate; }
    // The ordinate where it needs no call, else false.
    static bool TryOrdinateInLine(double latitude, double& ordinate) noexcept
    {
        ordinate = latitude;
        return true;
    }
};

struct CGeoPix_Cylindrical_ProjectionPolicyMercatorWGS84
{
    static constexpr bool conformal = true;
    // Isometric latitude of a geodetic one, both in degrees; latitudes beyond the poles count as the pole.
    static double Ordinate(double latitude) noexcept;
    static double Latitude(double ordinate) noexcept;

    // Below TableLimit degrees the ordinate comes from a table of cubics, one per hundredth of a degree,
    // each as c0 + t (c1 + t (c2 + t c3)).
    struct SCubic
    {
        double c0, c1, c2, c3;
    };
    static constexpr double TableLimit = 84.0;
    // Set once the table is built, so the one-point conversions read it without a static's guard.
    static inline std::atomic<const SCubic*> builtTable{nullptr};
    static double FromTable(const SCubic* table, double latitude, double a) noexcept
    {
        const double u = a * 100;
        const auto i = static_cast<int>(u);
        const double t = u - i;
        const SCubic& c = table[static_cast<std::size_t>(i)];
        const double value = c.c0 + t * (c.c1 + t * (c.c2 + t * c.c3));
        return latitude < 0 ? -value : value;
    }
    // The ordinate where it needs no call, else false: the one-point conversions then hand the whole
    // point to an out-of-line copy, so their own code keeps no registers across a call.
    static bool TryOrdinateInLine(double latitude, double& ordinate) noexcept
    {
        const double a = std::abs(latitude);
        const SCubic* table = builtTable.load(std::memory_order_acquire);
        if (!(a < TableLimit) || table == nullptr) [[unlikely]]
            return false;
        ordinate = FromTable(table, latitude, a);
        return true;
    }
};

// The conversions every point takes, shared by the header's in-line code and the projections.
namespace cylpix
{
// Far inside the int64 range, so sums and differences of such values cannot overflow either.
inline constexpr double Int64Limit = 4.0e18;

inline std::int64_t ToInt64Truncated(double v) noexcept
{
    if (std::isnan(v))
        return 0;
    return static_cast<std::int64_t>(std::clamp(v, -Int64Limit, Int64Limit));
}

inline std::int32_t SaturateInt32(std::int64_t v) noexcept
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

using vc::RoundFloat;
} // namespace cylpix

template <class Policy>
class CGeoPix_Cylindrical : public geo::CGeoPix
{
public:
    struct SClipZone
    {
        geo::RECT pixels;
        geo::SCylRect covering;
        std::int64_t east = 0;
        std::int64_t west = 0;
        std::int32_t centreLat = 0;
        std::int64_t centreLon = 0;
    };
    struct SClipVertex
    {
        geo::SCylPoint position;
        std::int64_t unwrappedLon = 0;
        // 1 north of the zone, 2 south, 4 east, 8 west; 0 inside (limits inclusive).
        std::int32_t zoneCode = 0;
    };

    // An empty rectangle gives the whole world.
    explicit CGeoPix_Cylindrical(const geo::SCylRect& limits);

    // Nothing is recomputed: nothing else depends on it.
    bool SetExcludedRect(const geo::RECT& rect) noexcept;
    geo::RECT GetExcludedRect() const noexcept { return m_excluded; }
    geo::SCylRect GetLimits() const noexcept { return m_limits; }
    std::int32_t GetMargin() const noexcept { return m_margin; }
    // The fixed-point fast path: the nearest pixel of a position (saturated at the int32 limits).
    [[gnu::always_inline]] geo::POINT CylToPixel(const geo::SCylPoint& position) const noexcept;
    // CylToPixel, and GeoToPixel's pixel, of each position in one call, for callers that project many:
    // each pixel is the one the single call gives. As many as both spans hold.
    void CylToPixels(std::span<geo::POINT> pixels, std::span<const geo::SCylPoint> positions) const noexcept;
    void CylToPixelsF(std::span<geo::SPixelF> pixels, std::span<const geo::SCylPoint> positions) const noexcept;
    bool IsIsotropic() const noexcept { return m_isotropic; }
    double GetLatitudeScaleFactor() const noexcept { return m_latFactor; }
    double GetLongitudeScaleFactor() const noexcept { return m_lonFactor; }
    const SClipZone& GetExtentZone() const noexcept { return m_extentZone; }
    const SClipZone& GetClientZone() const noexcept { return m_clientZone; }
    geo::SPixelF GetRotationVector() const noexcept { return m_rotationVector; }
    // Mode 0 the mid latitude of the view, 1 none, 2 mode 0 blended to 1 between 1:1000000 and
    // 1:25000000; others 1. Degrees in.
    static double ScaleFactor(std::int32_t mode, double latitude, double halfExtent, std::uint32_t scale) noexcept;
    // The pixel of a latitude and an already unwrapped longitude.
    geo::POINT CornerToPixel(std::int64_t lat, std::int64_t lon) const noexcept;
    // By one turn plus one unit, as above; in line, since every projected vertex asks.
    std::int64_t Unwrap(std::int32_t lon) const noexcept
    {
        if (m_centre.lon > 0 && lon < m_centre.lon - geo::Lon180)
            return std::int64_t{lon} + 3600000001;
        if (m_centre.lon < 0 && lon > m_centre.lon + geo::Lon180)
            return std::int64_t{lon} - 3600000001;
        return lon;
    }

    geo::CGeoPix* Clone() const override;
    bool SetPixelSize(const pvc::CDistance& size) override;
    bool SetCentre(const pvc::CGeoPoint& position, const geo::POINT& anchor) override;
    bool SetScale(std::int32_t denominator, const geo::POINT& anchor) override;
    bool SetRotation(const pvc::CBrg& rotation, const geo::POINT& anchor) override;
    bool SetWindowSize(const geo::SIZE& size) override;
    bool ScrollBy(const geo::SIZE& offset) override;
    void SetMargin(std::int32_t pixels) override;
    bool SetScaleMode(std::int32_t mode) override;
    void CreateClipRegion(geo::CRgn& region, const geo::RECT& rect) const override;
    void CreateDeviceClipRegion(geo::CRgn& region, const geo::RECT& rect,
                                const geo::SDeviceMapping& mapping) const override;
    pvc::CDistance GetPixelSize() const override { return m_pixelSize; }
    geo::SCylRect& PixelRectToCylRect(geo::SCylRect& out, const geo::RECT& pixels,
                                      const geo::RECT& margins) const override;
    geo::SCylRect GetCylRect() const override { return m_visible; }
    std::int32_t GetScale() const override { return m_scale; }
    pvc::CBrg GetRotation() const override { return m_rotation; }
    bool IsReserved() const override { return false; }
    geo::SIZE GetWindowSize() const override { return {m_width, m_height}; }
    std::int32_t GetScaleMode() const override { return m_scaleMode; }
    pvc::CGeoPoint GetCentre() const override { return geo::ToGeoPoint(m_centre); }
    SCornerPositions GetCornerPositions() const override;
    std::vector<geo::POINT> CornerPositionsToPixels(const SCornerPositions& corners) const override;
    geo::RECT GetClientRect() const override { return {0, 0, m_width, m_height}; }
    bool GeoToPixelOriented(geo::SPixelF& pixel, pvc::CBrg& screenDirection, pvc::CDistance& groundPerPixel,
                            const geo::SCylPoint& position, const pvc::CBrg& direction) const override;
    bool GeoPointToPixelOriented(geo::SPixelF& pixel, pvc::CBrg& screenDirection, pvc::CDistance& groundPerPixel,
                                 const pvc::CGeoPoint& position, const pvc::CBrg& direction,
                                 std::int32_t kind) const override;
    bool GeoToPixel(geo::SPixelF& pixel, const geo::SCylPoint& position) const override;
    bool GeoPointToPixel(geo::SPixelF& pixel, const pvc::CGeoPoint& position, std::int32_t kind) const override;
    bool PixelToGeo(geo::SCylPoint& position, const geo::SPixelF& pixel) const override;
    bool PixelToGeoPoint(pvc::CGeoPoint& position, const geo::SPixelF& pixel) const override;

    // The drawing rectangle grown by ten pixels of ground as a parametric area that parametric areas
    // are cut to; empty when it would reach nearly all longitudes.
    const geo::CGeoArea_Parametric& GetViewArea() const noexcept { return m_viewArea; }

    // Lines and areas are clipped to their zones and split at the meridian opposite the centre.
    bool ProjectChartLine(CPixelPolylines& out, const geo::CVectorChartLine& line) const override;
    bool ProjectGeoLine(CPixelPolylines& out, const geo::CGeoLine& line) const override;
    bool CylRectToPixelRects(geo::RECT& first, geo::RECT& second, const geo::SCylRect& area,
                             std::int32_t mode) const override;
    bool ProjectParametricAreaWithOutline(CPixelPolygons& areas, CPixelPolylines& outline,
                                          const geo::CGeoArea_Parametric& area) const override;
    bool ProjectCylPolygonWithOutline(CPixelPolygons& areas, CPixelPolylines& outline,
                                      const geo::CCylPolygon& polygon) const override;
    bool ProjectRhumbPolygonWithOutline(CPixelPolygons& areas, CPixelPolylines& outline,
                                        const geo::CGeoArea_Rhumb& polygon) const override;
    bool ProjectChartAreaWithOutline(CPixelPolygons& areas, CPixelPolylines& outline,
                                     const geo::CVectorChartArea& area) const override;
    bool ProjectChartArea(CPixelPolygons& areas, const geo::CVectorChartArea& area) const override;
    bool ProjectParametricArea(CPixelPolygons& areas, const geo::CGeoArea_Parametric& area) const override;
    bool ProjectCylPolygon(CPixelPolygons& areas, const geo::CCylPolygon& polygon) const override;
    bool ProjectRhumbPolygon(CPixelPolygons& areas, const geo::CGeoArea_Rhumb& polygon) const override;

private:
    struct SPos64
    {
        std::int64_t lat = 0;
        std::int64_t lon = 0;
    };

    struct SLineNode
    {
        geo::SCylPoint position;
        pvc::CGeoPoint point;
        geo::SPixelF pixel;
    };

    void CopyStateFrom(const CGeoPix_Cylindrical& other);
    SClipVertex MakeClipVertex(const geo::SCylPoint& p, const SClipZone& zone) const noexcept;
    SClipVertex MakeClipVertexUnwrapped(std::int32_t lat, std::int64_t unwrappedLon, const SClipZone& zone) const noexcept;
    // The two above in line, for the line projections' loop over every vertex.
    SClipVertex ClipVertexInLine(std::int32_t lat, std::int64_t unwrappedLon, const SClipZone& zone) const noexcept;
    SClipVertex ClipVertexInLine(const geo::SCylPoint& p, const SClipZone& zone) const noexcept;
    geo::SCylPoint ClipToZone(const SClipVertex& r, SClipVertex q, const SClipZone& zone) const noexcept;
    geo::SCylPoint ClipAtAntimeridian(const SClipVertex& a, const SClipVertex& b, const SClipZone& zone) const noexcept;
    void FlushRun(CPixelPolylines& out, std::vector<geo::SCylPoint>& run) const;
    void AddLineSegment(CPixelPolylines& out, std::vector<geo::SCylPoint>& run, const SClipVertex& a,
                        const SClipVertex& b, const SClipZone& zone) const;
    void AddAreaSegment(CPixelAreaBuilder& builder, const SClipVertex& a, const SClipVertex& b, const SClipZone& zone,
                        bool counting) const;
    bool ProjectChartAreaInto(CPixelPolygons& areas, CPixelPolylines* border, const geo::CVectorChartArea& area) const;
    // The clip of a chart line or area over the vertices next(p) gives, one at a time.
    template <class Next>
    bool ProjectChartLineFrom(CPixelPolylines& out, int vertexCount, Next&& next) const;
    template <class Next>
    bool ProjectChartAreaFrom(CPixelPolygons& areas, CPixelPolylines* border, int vertexCount, bool covers,
                              Next&& next) const;
    // What those give for vertices wholly inside the zone, where the clip changes nothing, in one sweep;
    // false, and the output as it was, for anything else.
    bool ProjectLineInsideZone(CPixelPolylines& out, std::span<const geo::SCylPoint> vertices) const;
    bool ProjectRingInsideZone(CPixelPolygons& areas, std::span<const geo::SCylPoint> vertices) const;
    // The same for a face read straight from its uses, when it lies inside the zone, takes no crossing
    // count and every used edge meets the drawing zone: true with the ring appended, else false with
    // areas as it was. leaves is set when it read every vertex of every use and the ring leaves the zone,
    // which tells that ProjectRingInsideZone would refuse the face's vertices too.
    bool ProjectFaceInsideZone(CPixelPolygons& areas, const CFace& face, bool& leaves) const;
    // For those sweeps, per vertex: whether it lies inside the zone's covering no more than half a turn
    // from the vertex before, and its pixel, the longitude unwrapped once for both.
    [[gnu::always_inline]] static bool SweepInside(const SClipZone& zone, std::int32_t lat, std::int64_t lon,
                                                   std::int64_t previousLon) noexcept
    {
        return (lat <= zone.covering.north) & (lat >= zone.covering.south) & (lon <= zone.east) &
               (lon >= zone.west) & (std::abs(lon - previousLon) <= geo::Lon180);
    }
    [[gnu::always_inline]] geo::SPixelF SweepPixel(std::int32_t lat, std::int64_t lon) const noexcept
    {
        double ordinate;
        if (!Policy::TryOrdinateInLine(lat / 1e7, ordinate)) [[unlikely]]
            ordinate = Policy::Ordinate(lat / 1e7);
        return ProjectUnwrappedF(lon, ordinate);
    }
    // Both of the above for the next vertex of a sweep.
    [[gnu::always_inline]] geo::SPixelF SweepVertex(const geo::SCylPoint& p, std::int64_t& previousLon,
                                                    bool& inside) const noexcept
    {
        const std::int64_t lon = Unwrap(p.lon);
        inside &= SweepInside(m_extentZone, p.lat, lon, previousLon);
        previousLon = lon;
        return SweepPixel(p.lat, lon);
    }
    // ProjectLineInsideZone for an edge line, its vertices read straight from the edge, without a copy;
    // false, and the output as it was, also for an edge too long for its buffer.
    bool ProjectEdgeInsideZone(CPixelPolylines& out, const CEdge& edge, bool forwards) const;
    // Fills edge's points for the edge ending at vertex i (its start left out) and answers whether it
    // is drawn.
    using EdgeSource = std::function<bool(std::size_t i, std::vector<pvc::CGeoPoint>& points)>;
    void ProjectRingPiece(CPixelPolygons& areas, const std::vector<pvc::CGeoPoint>& ring) const;
    void ProjectPieceWithOutline(CPixelPolygons& areas, CPixelPolylines& outline, std::size_t vertexCount,
                                 const EdgeSource& edge) const;
    bool ProjectParametricInto(CPixelPolygons& areas, CPixelPolylines* outline,
                               const geo::CGeoArea_Parametric& area) const;
    bool ProjectRhumbInto(CPixelPolygons& areas, CPixelPolylines* outline, const geo::CGeoArea_Rhumb& polygon) const;
    SLineNode MakeLineNode(const pvc::CGeoPoint& point) const noexcept;
    void ProjectGeoLineSpan(CPixelPolylines& out, const geo::CGeoLine& line, const SLineNode& na,
                            const SLineNode& nb, double previousDeviation, std::int32_t budget) const;
    void Recalculate();
    void PlaceAt(const geo::SCylPoint& position, const geo::POINT& anchor);
    SClipZone MakeClipZone(const geo::RECT& rect, std::int32_t margin) const;
    geo::SPixelF CylToPixelF(const geo::SCylPoint& position) const noexcept;
    geo::SPixelF ProjectF(const geo::SCylPoint& position) const noexcept;
    [[gnu::always_inline]] geo::SPixelF ProjectF(const geo::SCylPoint& position,
                                                 double ordinate) const noexcept;
    [[gnu::always_inline]] geo::SPixelF ProjectUnwrappedF(std::int64_t unwrappedLon, double ordinate) const noexcept;
    geo::POINT ProjectFixed(const geo::SCylPoint& position) const noexcept;
    [[gnu::always_inline]] geo::POINT ProjectFixed(const geo::SCylPoint& position,
                                                   double ordinate) const noexcept;
    // The one-point conversions where the ordinate needs a call (near the poles, or before first use).
    [[gnu::noinline]] geo::POINT CylToPixelOutOfLine(const geo::SCylPoint& position) const noexcept;
    [[gnu::noinline]] bool GeoToPixelOutOfLine(geo::SPixelF& pixel, const geo::SCylPoint& position) const noexcept;
    geo::SPixelF ClipVertexToPixelF(const SClipVertex& vertex) const noexcept;
    SPos64 PixelToCyl64(const geo::SPixelF& pixel) const noexcept;
    [[gnu::always_inline]] geo::POINT FixedToPixel(std::int64_t dLat, std::int64_t dLon) const noexcept;
    // FixedToPixel where both differences lie within (-2^31, 2^31).
    [[gnu::always_inline]] geo::POINT FixedToPixel64(std::int64_t dLat, std::int64_t dLon) const noexcept;
    [[gnu::noinline]] geo::POINT WideFixedToPixel(std::int64_t dLat, std::int64_t dLon) const noexcept;
    template <class T>
    std::int64_t FixedScaled(T acc) const noexcept;
    double OrdinateOf(double latitudeDegrees) const noexcept;
    [[gnu::always_inline]] bool IsVisible(const geo::SCylPoint& position,
                                          const geo::SPixelF& pixel) const noexcept;
    void LocalDirectionAndScale(pvc::CBrg& screen, pvc::CDistance& groundPerPixel, const geo::SCylPoint& p,
                                const pvc::CBrg& direction, bool isotropic) const noexcept;
    bool ComputeIsotropic() const noexcept;
    double DegreesPerPixel() const noexcept;
    double HalfPixelMetres() const noexcept;

    geo::SCylRect m_limits;
    std::int32_t m_scaleMode = 2;
    std::int32_t m_scale = 10000;
    pvc::CDistance m_pixelSize{0.0002, pvc::CDistance::Metres};
    geo::SCylPoint m_centre{0, 0};
    double m_centreOrdinate = 0;
    std::int32_t m_width = 1000;
    std::int32_t m_height = 1000;
    std::int32_t m_centreX = 500;
    std::int32_t m_centreY = 500;
    geo::RECT m_client;
    pvc::CBrg m_rotation;
    geo::SPixelF m_rotationVector;
    geo::RECT m_excluded;
    bool m_isotropic = true;
    double m_latFactor = 1;
    double m_lonFactor = 1;
    geo::SCylRect m_visible;
    std::int32_t m_margin = 20;
    SClipZone m_extentZone;
    SClipZone m_clientZone;
    SClipZone m_drawingZone;
    geo::CGeoArea_Parametric m_viewArea;
    std::int32_t m_fixedShift = 32;
    std::int32_t m_fixedRounding = 0;
    // ((1 << shift) - 1) - 2 * rounding: what a negative sum adds before the shift, worked out once.
    std::int64_t m_fixedNegativeBias = 4294967295;
    std::int32_t m_fixedXLon = 0;
    std::int32_t m_fixedXLat = 0;
    std::int32_t m_fixedYLon = 0;
    std::int32_t m_fixedYLat = 0;
    double m_xFromLon = 0;
    double m_xFromLat = 0;
    double m_yFromLon = 0;
    double m_yFromLat = 0;
    double m_lonFromDx = 0;
    double m_lonFromDy = 0;
    double m_latFromDx = 0;
    double m_latFromDy = 0;
};

// Per point, in line: callers projecting many points pay no call, and the single-point and span
// conversions share this code, so both give the same pixels.
template <class Policy>
inline geo::SPixelF CGeoPix_Cylindrical<Policy>::ProjectF(const geo::SCylPoint& p,
                                                          double ordinate) const noexcept
{
    return ProjectUnwrappedF(Unwrap(p.lon), ordinate);
}

template <class Policy>
inline geo::SPixelF CGeoPix_Cylindrical<Policy>::ProjectUnwrappedF(std::int64_t unwrappedLon,
                                                                   double ordinate) const noexcept
{
    const auto dLon = static_cast<double>(unwrappedLon - m_centre.lon);
    const double dLat = (ordinate - m_centreOrdinate) * 1e7;
    return {static_cast<float>(dLat * m_xFromLat + dLon * m_xFromLon + m_centreX),
            static_cast<float>(dLat * m_yFromLat + dLon * m_yFromLon + m_centreY)};
}

template <class Policy>
inline geo::POINT CGeoPix_Cylindrical<Policy>::ProjectFixed(const geo::SCylPoint& p,
                                                            double ordinate) const noexcept
{
    const double lat = (ordinate - m_centreOrdinate) * 1e7;
    const std::int64_t dLon = Unwrap(p.lon) - m_centre.lon;
    // Within these bounds the truncated latitude needs neither the NaN test nor the clamp, and
    // FixedToPixel would take its 64-bit path; NaN fails them and goes the whole way.
    constexpr std::int64_t Small = std::int64_t{1} << 31;
    constexpr auto SmallF = static_cast<double>(Small);
    if (lat > -SmallF && lat < SmallF && dLon > -Small && dLon < Small) [[likely]]
        return FixedToPixel64(static_cast<std::int64_t>(lat), dLon);
    return FixedToPixel(cylpix::ToInt64Truncated(lat), dLon);
}

template <class Policy>
inline geo::POINT CGeoPix_Cylindrical<Policy>::FixedToPixel(std::int64_t dLat,
                                                            std::int64_t dLon) const noexcept
{
    constexpr std::int64_t Small = std::int64_t{1} << 31;
    if (dLat > -Small && dLat < Small && dLon > -Small && dLon < Small) [[likely]]
        return FixedToPixel64(dLat, dLon);
    return WideFixedToPixel(dLat, dLon);
}

template <class Policy>
inline geo::POINT CGeoPix_Cylindrical<Policy>::FixedToPixel64(std::int64_t dLat,
                                                              std::int64_t dLon) const noexcept
{
    // Two products below 2^62 each: the sum fits 64 bits, the usual case by far.
    const std::int64_t accX = std::int64_t{m_fixedXLat} * dLat + std::int64_t{m_fixedXLon} * dLon;
    const std::int64_t accY = std::int64_t{m_fixedYLat} * dLat + std::int64_t{m_fixedYLon} * dLon;
    return {cylpix::SaturateInt32(FixedScaled(accX) + m_centreX),
            cylpix::SaturateInt32(FixedScaled(accY) + m_centreY)};
}

template <class Policy>
template <class T>
inline std::int64_t CGeoPix_Cylindrical<Policy>::FixedScaled(T acc) const noexcept
{
    // (acc + R) >> shift when acc >= 0, else -((R - acc) >> shift), that is (acc + 2^shift - 1 - R) >> shift:
    // the sign picks the addend without a branch, which the points' signs would mislead half the time.
    const T negative = acc >> (sizeof(T) * 8 - 1); // all ones or none
    const T rounding = m_fixedRounding;
    const T bias = rounding + (negative & T{m_fixedNegativeBias});
    const T r = (acc + bias) >> m_fixedShift;
    const T limit = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int64_t>(std::clamp<T>(r, -limit - 1, limit));
}

template <class Policy>
inline geo::POINT CGeoPix_Cylindrical<Policy>::CylToPixel(const geo::SCylPoint& p) const noexcept
{
    double ordinate;
    if (!Policy::TryOrdinateInLine(p.lat / 1e7, ordinate)) [[unlikely]]
        return CylToPixelOutOfLine(p);
    return ProjectFixed(p, ordinate);
}

template <class Policy>
inline bool CGeoPix_Cylindrical<Policy>::IsVisible(const geo::SCylPoint& p,
                                                   const geo::SPixelF& pixel) const noexcept
{
    if (!m_visible.Contains(p))
        return false;
    const double x = cylpix::RoundFloat(pixel.x);
    const double y = cylpix::RoundFloat(pixel.y);
    return geo::PtInRect(m_client, x, y) && !geo::PtInRect(m_excluded, x, y);
}

template <class Policy>
inline bool CGeoPix_Cylindrical<Policy>::GeoToPixel(geo::SPixelF& pixel, const geo::SCylPoint& position) const
{
    double ordinate;
    if (!Policy::TryOrdinateInLine(position.lat / 1e7, ordinate)) [[unlikely]]
        return GeoToPixelOutOfLine(pixel, position);
    pixel = ProjectF(position, ordinate);
    return IsVisible(position, pixel);
}

extern template class CGeoPix_Cylindrical<CGeoPix_Cylindrical_ProjectionPolicyCyl>;
extern template class CGeoPix_Cylindrical<CGeoPix_Cylindrical_ProjectionPolicyMercatorWGS84>;

class CGeoPix_Cyl final : public CGeoPix_Cylindrical<CGeoPix_Cylindrical_ProjectionPolicyCyl>
{
public:
    explicit CGeoPix_Cyl(const geo::SCylRect& limits = {});
    ~CGeoPix_Cyl() override;
};

class CGeoPix_MercatorWGS84 final : public CGeoPix_Cylindrical<CGeoPix_Cylindrical_ProjectionPolicyMercatorWGS84>
{
public:
    explicit CGeoPix_MercatorWGS84(const geo::SCylRect& limits = {});
    ~CGeoPix_MercatorWGS84() override;
};
} // namespace vc
