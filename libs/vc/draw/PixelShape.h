#pragma once
// Pixel outlines with optional cut-outs, gathered part by part, and their regions: coverage of cells is
// united from them and asked whether it covers the view.

#include "vc/PixelAreaBuilder.h"
#include "vc/PixelPolylines.h"

#include <QRegion>

#include <memory>
#include <vector>

namespace vc
{
class CPixelShape
{
public:
    struct SPart
    {
        CPixelPolygons outline;
        CPixelPolygons cutOuts;
    };

    CPixelShape() = default;
    // Empty when the outline has no point.
    CPixelShape(const CPixelPolygons& outline, const CPixelPolygons& cutOuts);

    // Outline rings; they join the last part unless it has cut-outs.
    void AddPolygons(const CPixelPolygons& polygons);
    void Unite(const CPixelShape& other);
    const SRectF& GetBounds() const noexcept { return m_bounds; }
    const std::vector<SPart>& GetParts() const noexcept { return m_parts; }

    // Unites the shape into the region: outlines by the winding rule, cut-outs by even-odd.
    void AddToRegion(QRegion& region) const;
    bool IsRectCovered(const geo::RECT& r) const;
    // Empty pointer when either shape has no part.
    std::shared_ptr<QRegion> Intersect(const CPixelShape& other) const;

private:
    void UniteBounds(const SRectF& b) noexcept;
    std::vector<SPart> m_parts;
    SRectF m_bounds;
};
} // namespace vc
