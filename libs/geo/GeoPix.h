#pragma once
// The projection between geographic positions and the pixels of one chart window. An object holds the
// whole view state and answers every conversion from it alone, so a Clone can go to the drawing thread
// while the window's own object keeps changing. Pixels are client coordinates: x right, y down.
//
// Setters take an anchor pixel ((-1, -1) = none: the change is about the window centre) and return true
// only when they changed the state. No operation throws; line and area operations empty their main output
// first and return whether it holds a point.
#include "geo/CylRect.h"
#include "geo/PixelRect.h"
#include "geo/Region.h"
#include "pvc/Brg.h"
#include "pvc/Distance.h"
#include "pvc/GeoPoint.h"

#include <cstdint>
#include <vector>

namespace vc
{
class CPixelPolylines;
class CPixelPolygons;
} // namespace vc

namespace geo
{
class CVectorChartLine;
class CVectorChartArea;
class CGeoLine;
class CCylPolygon;
class CGeoArea_Parametric;
class CGeoArea_Rhumb;

struct SPixelF
{
    float x = 0;
    float y = 0;
    friend bool operator==(const SPixelF&, const SPixelF&) = default;
};

inline constexpr POINT NoAnchor{-1, -1};

class CGeoPix
{
public:
    struct SCornerPositions
    {
        struct SCorner
        {
            std::int64_t lat = 0;
            std::int64_t lon = 0;
        };
        // Held in 32 bits as the stored pictures keep it.
        std::int32_t valid = 0;
        // Top-left, top-right, bottom-right, bottom-left; longitudes not wrapped, so the four stay
        // continuous across 180 degrees.
        SCorner corners[4];
    };

    CGeoPix() = default;
    CGeoPix(const CGeoPix&) = delete;
    CGeoPix& operator=(const CGeoPix&) = delete;
    virtual ~CGeoPix() = default;

    // Owned by the caller.
    virtual CGeoPix* Clone() const = 0;
    virtual bool SetPixelSize(const pvc::CDistance& size) = 0;
    virtual bool SetCentre(const pvc::CGeoPoint& position, const POINT& anchor) = 0;
    virtual bool SetScale(std::int32_t denominator, const POINT& anchor) = 0;
    virtual bool SetRotation(const pvc::CBrg& rotation, const POINT& anchor) = 0;
    virtual bool SetWindowSize(const SIZE& size) = 0;
    virtual bool ScrollBy(const SIZE& offset) = 0;
    virtual void SetMargin(std::int32_t pixels) = 0;
    virtual bool SetScaleMode(std::int32_t mode) = 0;
    // rect within the client rectangle, minus the excluded rectangle; an attached empty region when
    // nothing is left of rect.
    virtual void CreateClipRegion(CRgn& region, const RECT& rect) const = 0;
    // The same in device units through the caller's mapping; nothing attached when rect misses the
    // client rectangle.
    virtual void CreateDeviceClipRegion(CRgn& region, const RECT& rect, const SDeviceMapping& mapping) const = 0;
    virtual pvc::CDistance GetPixelSize() const = 0;
    virtual SCylRect& PixelRectToCylRect(SCylRect& out, const RECT& pixels, const RECT& margins) const = 0;
    virtual SCylRect GetCylRect() const = 0;
    virtual std::int32_t GetScale() const = 0;
    virtual pvc::CBrg GetRotation() const = 0;
    virtual bool IsReserved() const = 0;
    virtual SIZE GetWindowSize() const = 0;
    virtual std::int32_t GetScaleMode() const = 0;
    virtual pvc::CGeoPoint GetCentre() const = 0;
    virtual SCornerPositions GetCornerPositions() const = 0;
    virtual std::vector<POINT> CornerPositionsToPixels(const SCornerPositions& corners) const = 0;
    virtual RECT GetClientRect() const = 0;
    virtual bool GeoToPixelOriented(SPixelF& pixel, pvc::CBrg& screenDirection, pvc::CDistance& groundPerPixel,
                                    const SCylPoint& position, const pvc::CBrg& direction) const = 0;
    virtual bool GeoPointToPixelOriented(SPixelF& pixel, pvc::CBrg& screenDirection,
                                         pvc::CDistance& groundPerPixel, const pvc::CGeoPoint& position,
                                         const pvc::CBrg& direction, std::int32_t kind) const = 0;
    virtual bool GeoToPixel(SPixelF& pixel, const SCylPoint& position) const = 0;
    // kind 0 plain conversion (true), 1 visible, 2 the implementation's own acceptance, others false.
    virtual bool GeoPointToPixel(SPixelF& pixel, const pvc::CGeoPoint& position, std::int32_t kind) const = 0;
    virtual bool PixelToGeo(SCylPoint& position, const SPixelF& pixel) const = 0;
    virtual bool PixelToGeoPoint(pvc::CGeoPoint& position, const SPixelF& pixel) const = 0;
    virtual bool ProjectChartLine(vc::CPixelPolylines& out, const CVectorChartLine& line) const = 0;
    virtual bool ProjectGeoLine(vc::CPixelPolylines& out, const CGeoLine& line) const = 0;
    virtual bool CylRectToPixelRects(RECT& first, RECT& second, const SCylRect& area, std::int32_t mode) const = 0;
    virtual bool ProjectParametricAreaWithOutline(vc::CPixelPolygons& areas, vc::CPixelPolylines& outline,
                                                  const CGeoArea_Parametric& area) const = 0;
    virtual bool ProjectCylPolygonWithOutline(vc::CPixelPolygons& areas, vc::CPixelPolylines& outline,
                                              const CCylPolygon& polygon) const = 0;
    virtual bool ProjectRhumbPolygonWithOutline(vc::CPixelPolygons& areas, vc::CPixelPolylines& outline,
                                                const CGeoArea_Rhumb& polygon) const = 0;
    virtual bool ProjectChartAreaWithOutline(vc::CPixelPolygons& areas, vc::CPixelPolylines& outline,
                                             const CVectorChartArea& area) const = 0;
    virtual bool ProjectChartArea(vc::CPixelPolygons& areas, const CVectorChartArea& area) const = 0;
    virtual bool ProjectParametricArea(vc::CPixelPolygons& areas, const CGeoArea_Parametric& area) const = 0;
    virtual bool ProjectCylPolygon(vc::CPixelPolygons& areas, const CCylPolygon& polygon) const = 0;
    virtual bool ProjectRhumbPolygon(vc::CPixelPolygons& areas, const CGeoArea_Rhumb& polygon) const = 0;
};
} // namespace geo
