#pragma once
// Strokes the simple lines of a bucket one after another. Lines of one style follow each other, so the
// pen is only rebuilt when it changes and the point buffer is reused; the caller saves the painter
// before a run and restores it after.
#include "s57/draw/DrawingList.h"

#include <QPolygonF>

#include <cstdint>

class QPainter;

namespace s57
{
class CLineStroker
{
public:
    explicit CLineStroker(CDrawContext& dc);
    // Nothing for complex lines (their symbols stroke them) and for hidden ones.
    void Stroke(const CDrawingList::CLineData& line);

private:
    struct SPenKey
    {
        std::uint32_t colour = 0;
        float width = -1;
        int dash = 0;
        int gap = 0;
        friend bool operator==(const SPenKey&, const SPenKey&) = default;
    };
    void SetPen(const SPenKey& key);
    void DrawParts(const vc::CPixelPolylines& polylines);

    CDrawContext& m_dc;
    QPainter& m_painter;
    SPenKey m_pen;
    QPolygonF m_part;
};
} // namespace s57
