#pragma once
// Strokes the lines of a bucket one after another. Lines of one style follow each other, so the painter
// is saved once for a run of simple lines, the pen is only rebuilt when it changes and the point buffer
// is reused; the painter is restored before a complex line and when the stroker finishes. Solid wide
// lines go straight into the image when the painter's state allows it, with the painter's pixels; when it
// paints them smooth, their outline is built here and filled, which is what the painter's stroker does
// at far greater cost, and the fill too goes straight into the image where it can.
#include "s57/draw/DrawingList.h"
#include "vc/draw/CoverageFill.h"
#include "vc/draw/SpanFill.h"

#include <QPointF>

#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

namespace s57
{
class CLineStroker
{
public:
    explicit CLineStroker(CDrawContext& dc);
    ~CLineStroker();
    CLineStroker(const CLineStroker&) = delete;
    CLineStroker& operator=(const CLineStroker&) = delete;
    // Complex lines are drawn by the symbols of their style; hidden ones not at all.
    void Stroke(const CDrawingList::CLineData& line);
    // Restores the painter; the stroker can go on after it.
    void Finish();

private:
    struct SPenKey
    {
        std::uint32_t colour = 0;
        float width = -1;
        int dash = 0;
        int gap = 0;
        friend bool operator==(const SPenKey&, const SPenKey&) = default;
    };
    // Lines of a run share their pen: the common answer is inline.
    void SetPen(const SPenKey& key)
    {
        if (!(key == m_pen))
            ChangePen(key);
    }
    void ChangePen(const SPenKey& key);
    void DrawParts(const vc::CPixelPolylines& polylines);
    void FillOutline(const QPointF* part, int count);

    CDrawContext& m_dc;
    QPainter& m_painter;
    SPenKey m_pen;
    bool m_saved = false;
    std::vector<QPointF> m_part;
    // Whether the pen's parts are filled from their outline, with the pen's colour as the painter's brush.
    bool m_outlined = false;
    std::vector<QPointF> m_outline;
    std::optional<vc::CSpanCanvas> m_canvas;
    std::optional<vc::CCoverageCanvas> m_smooth;
};
} // namespace s57
