#pragma once
// The tangent-plane view: the oblique stereographic projection of a sphere touching the window centre,
// so the neighbourhood of the centre keeps its shape at every latitude, poles included. Positions more
// than 120 degrees away are folded back towards the centre so every position has a finite pixel. The
// rotation is only stored and handed to the area builder; the map itself is not turned.
#include "geo/GeoAreaParametric.h"
#include "geo/GeoPix.h"
#include "geo/Vector3.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vc
{
class CPixelAreaBuilder;

class CGeoPix_Tan final : public geo::CGeoPix
{
public:
    struct SClipZone
    {
        geo::RECT pixels;
        geo::CVector3 centre;
        geo::SCylRect covering;
        std::int32_t antimeridianA = 0;
        std::int32_t west = 0;
        std::int32_t east = 0;
        std::int32_t antimeridianB = 0;
        std::int32_t north = 0;
        std::int32_t south = 0;
    };
    struct SClipVertex
    {
        // 1 north of the zone, 2 south, 4 west, 8 east (the other way round from the cylindrical zones);
        // 0 inside the covering rectangle.
        SClipVertex(const geo::SCylPoint& p, const SClipZone& zone) noexcept;
        geo::SCylPoint position;
        std::int32_t zoneCode = 0;
    };

    struct SNode
    {
        geo::CVector3 vector;
        pvc::CGeoPoint point;
        geo::SPixelF pixel;
    };

    CGeoPix_Tan();
    ~CGeoPix_Tan() override;

    std::int32_t GetMargin() const noexcept { return m_margin; }
    double GetDiameter() const noexcept { return m_diameter; }
    const SClipZone& GetMarginZone() const noexcept { return m_marginZone; }
    const SClipZone& GetWindowZone() const noexcept { return m_windowZone; }
    geo::SPixelF GetBorderDirection() const noexcept { return m_borderDirection; }
    SClipZone MakeClipZone(std::int32_t margin) const;
    // The parametric area through eight positions around the window and its margin: what parametric
    // areas are cut to.
    const geo::CGeoArea_Parametric& GetOutlineArea() const noexcept { return m_outlineArea; }
    // The unit vector under a pixel; near is true on the hemisphere facing the viewer.
    geo::CVector3 PixelToVector(const geo::SPixelF& pixel, bool& near) const noexcept;
    // The forward projection in double, fold included.
    void VectorToPixel(double& x, double& y, const geo::CVector3& v) const noexcept;

    geo::CGeoPix* Clone() const override;
    bool SetPixelSize(const pvc::CDistance& size) override;
    bool SetCentre(const pvc::CGeoPoint& position, const geo::POINT& anchor) override;
    bool SetScale(std::int32_t denominator, const geo::POINT& anchor) override;
    bool SetRotation(const pvc::CBrg& rotation, const geo::POINT& anchor) override;
    bool SetWindowSize(const geo::SIZE& size) override;
    bool ScrollBy(const geo::SIZE& offset) override;
    void SetMargin(std::int32_t pixels) override;
    bool SetScaleMode(std::int32_t) override { return false; }
    void CreateClipRegion(geo::CRgn& region, const geo::RECT& rect) const override;
    void CreateDeviceClipRegion(geo::CRgn& region, const geo::RECT& rect,
                                const geo::SDeviceMapping& mapping) const override;
    pvc::CDistance GetPixelSize() const override { return m_pixelSize; }
    geo::SCylRect& PixelRectToCylRect(geo::SCylRect& out, const geo::RECT& pixels,
                                      const geo::RECT& margins) const override;
    geo::SCylRect GetCylRect() const override { return m_window; }
    std::int32_t GetScale() const override { return static_cast<std::int32_t>(m_scale); }
    pvc::CBrg GetRotation() const override { return m_rotation; }
    bool IsReserved() const override { return false; }
    geo::SIZE GetWindowSize() const override { return {m_width, m_height}; }
    std::int32_t GetScaleMode() const override { return 0; }
    pvc::CGeoPoint GetCentre() const override;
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

    bool ProjectChartLine(CPixelPolylines& out, const geo::CVectorChartLine& line) const override;
    bool ProjectGeoLine(CPixelPolylines& out, const geo::CGeoLine& line) const override;
    bool CylRectToPixelRects(geo::RECT& first, geo::RECT& second, const geo::SCylRect& area,
                             std::int32_t mode) const override;
    // Coverage polygons and chart areas are built; parametric and rhumb areas wait for their own
    // clipping and densification and give nothing yet.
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

    // Deepest subdivision of the last segment projection (for the benchmark's report).
    static constexpr int MaxSubdivisionDepth = 40;

private:
    void Recalculate();
    void PlaceAt(const geo::SCylPoint& position, const geo::POINT& anchor);
    bool IsVisible(const geo::SCylPoint& position, const geo::SPixelF& pixel) const noexcept;
    geo::SPixelF ToPixelF(const geo::SCylPoint& position) const noexcept;
    geo::SCylPoint PixelToCyl(const geo::SPixelF& pixel, bool& near) const noexcept;
    SNode MakeNode(const pvc::CGeoPoint& point) const noexcept;
    void ProjectGeoLineSpan(CPixelPolylines& out, const geo::CGeoLine& line, const SNode& p, const SNode& q,
                            double previousDeviation, std::int32_t budget) const;
    void ProjectSegmentToArea(CPixelAreaBuilder& builder, const SClipVertex& s, const SClipVertex& e,
                              int depth) const;
    void AddAreaSegment(CPixelAreaBuilder& builder, const SClipVertex& s, const SClipVertex& e) const;
    void AddAreaSegmentCounting(CPixelAreaBuilder& builder, const SClipVertex& s, const SClipVertex& e,
                                const SClipZone& zone) const;
    bool ProjectChartAreaInto(CPixelPolygons& areas, CPixelPolylines* border, const geo::CVectorChartArea& area) const;
    // Fills points for the edge ending at vertex i (its start left out) and answers whether it is drawn.
    using EdgeSource = std::function<bool(std::size_t i, std::vector<pvc::CGeoPoint>& points)>;
    void ProjectRingPiece(CPixelPolygons& areas, const std::vector<pvc::CGeoPoint>& ring) const;
    void ProjectPieceWithOutline(CPixelPolygons& areas, CPixelPolylines& outline, std::size_t vertexCount,
                                 const EdgeSource& edge) const;
    bool ProjectParametricInto(CPixelPolygons& areas, CPixelPolylines* outline,
                               const geo::CGeoArea_Parametric& area) const;
    bool ProjectRhumbInto(CPixelPolygons& areas, CPixelPolylines* outline, const geo::CGeoArea_Rhumb& polygon) const;
    void AddLineSegment(CPixelPolylines& out, const SClipVertex& s, const SClipVertex& e) const;
    void ProjectSegmentToPolylines(CPixelPolylines& out, const SClipVertex& s, const SClipVertex& e,
                                   int depth) const;

    std::uint32_t m_scale = 10000;
    pvc::CDistance m_pixelSize{0.0002, pvc::CDistance::Metres};
    geo::CVector3 m_centre{1, 0, 0};
    std::int32_t m_width = 1000;
    std::int32_t m_height = 1000;
    std::int32_t m_centreX = 500;
    std::int32_t m_centreY = 500;
    geo::RECT m_client;
    pvc::CBrg m_rotation;
    geo::SPixelF m_borderDirection;
    geo::SCylRect m_window;
    std::int32_t m_margin = 20;
    SClipZone m_marginZone;
    SClipZone m_windowZone;
    geo::CMatrix3 m_toLocal;
    geo::CMatrix3 m_toWorld;
    double m_diameter = 0;
    geo::CGeoArea_Parametric m_outlineArea;
};

// The position halfway in latitude and longitude, the short way round across 180 degrees.
geo::SCylPoint MidPosition(const geo::SCylPoint& s, const geo::SCylPoint& e) noexcept;
} // namespace vc
