/*
 * Captures drawing through Qt's paint engine interface: QPainter reports state changes to
 * updateState and then calls a draw method, which joins the remembered state to the geometry in an
 * SDrawCall. The device owns the engine, and the engine holds the list that Calls and Clear work
 * on. The painter's transform is not read, so points stay as the engine was given them.
 */
#include "testing/drawrec/DrawRecorder.h"

#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>

namespace zvtest
{
class CDrawRecorder::CEngine final : public QPaintEngine
{
public:
    // With all features claimed, QPainter passes gradients, transforms and the like on instead of
    // emulating them with other calls, which would then be recorded in place of the original.
    CEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // Only the parts flagged dirty are taken; the others keep their earlier value, which still
    // holds for later draw calls.
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & DirtyPen)
            m_pen = state.pen();
        if (state.state() & DirtyBrush)
            m_brush = state.brush();
        if (state.state() & DirtyHints)
            m_antialiased = state.renderHints().testFlag(QPainter::Antialiasing);
        if (state.state() & (DirtyClipEnabled | DirtyClipPath | DirtyClipRegion))
            m_clipped = state.isClipEnabled() && state.clipOperation() != Qt::NoClip;
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        SDrawCall call = Make(mode == PolylineMode ? SDrawCall::ePolyline : SDrawCall::ePolygon);
        call.points = QPolygonF(QVector<QPointF>(points, points + count));
        // Only WindingMode gives a winding fill; odd-even, convex and polyline calls are all
        // recorded as Qt::OddEvenFill.
        call.fillRule = mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill;
        calls.push_back(std::move(call));
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override
    {
        QVector<QPointF> f;
        f.reserve(count);
        for (int i = 0; i < count; ++i)
            f.push_back(points[i]);
        drawPolygon(f.constData(), count, mode);
    }
    void drawPath(const QPainterPath& path) override
    {
        SDrawCall call = Make(SDrawCall::ePath);
        // Curves are flattened and subpaths joined into one polygon, so the number of points is
        // not that of the path's elements.
        call.points = path.toFillPolygon();
        call.fillRule = path.fillRule();
        calls.push_back(std::move(call));
    }
    void drawRects(const QRectF* rects, int count) override
    {
        // Each rectangle gets a record of its own: three in one call make three entries, each a
        // closed polygon of five points.
        for (int i = 0; i < count; ++i)
        {
            SDrawCall call = Make(SDrawCall::eRects);
            call.points = QPolygonF(rects[i]);
            calls.push_back(std::move(call));
        }
    }
    void drawRects(const QRect* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            const QRectF r(rects[i]);
            drawRects(&r, 1);
        }
    }
    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            SDrawCall call = Make(SDrawCall::eLines);
            call.points = QPolygonF({lines[i].p1(), lines[i].p2()});
            calls.push_back(std::move(call));
        }
    }
    void drawLines(const QLine* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            const QLineF l(lines[i]);
            drawLines(&l, 1);
        }
    }
    void drawEllipse(const QRectF& r) override
    {
        SDrawCall call = Make(SDrawCall::eEllipse);
        // Only the bounding rectangle is kept, not the curve.
        call.points = QPolygonF(r);
        calls.push_back(std::move(call));
    }
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override
    {
        SDrawCall call = Make(SDrawCall::eImage);
        call.points = QPolygonF(r);
        calls.push_back(std::move(call));
    }
    void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {
        SDrawCall call = Make(SDrawCall::eImage);
        call.points = QPolygonF(r);
        calls.push_back(std::move(call));
    }
    void drawTextItem(const QPointF& p, const QTextItem&) override
    {
        SDrawCall call = Make(SDrawCall::eText);
        // Only the position is kept; the text itself is not recorded.
        call.points = QPolygonF({p});
        calls.push_back(std::move(call));
    }

    std::vector<SDrawCall> calls;

private:
    SDrawCall Make(SDrawCall::EKind kind) const
    {
        SDrawCall call;
        call.kind = kind;
        call.penStyle = m_pen.style();
        call.penColour = m_pen.color();
        call.penWidth = m_pen.widthF();
        // dashPattern also returns a pattern for the built-in dash styles, so dashes is filled for
        // custom ones only.
        if (m_pen.style() == Qt::CustomDashLine)
            call.dashes = m_pen.dashPattern();
        call.cap = m_pen.capStyle();
        call.join = m_pen.joinStyle();
        call.miterLimit = m_pen.miterLimit();
        call.brushStyle = m_brush.style();
        call.brushColour = m_brush.color();
        call.antialiased = m_antialiased;
        call.clipped = m_clipped;
        return call;
    }

    QPen m_pen;
    QBrush m_brush;
    bool m_antialiased = false;
    bool m_clipped = false;
};

CDrawRecorder::CDrawRecorder(int width, int height)
    : m_width(width)
    , m_height(height)
    , m_engine(std::make_unique<CEngine>())
{
}

// Defined here because unique_ptr needs the complete CEngine to delete it.
CDrawRecorder::~CDrawRecorder() = default;

QPaintEngine* CDrawRecorder::paintEngine() const
{
    return m_engine.get();
}

const std::vector<SDrawCall>& CDrawRecorder::Calls() const noexcept
{
    return m_engine->calls;
}

void CDrawRecorder::Clear()
{
    m_engine->calls.clear();
}

// Describes a 96 dpi device. Millimetres are pixels * 25.4 / 96 in whole numbers, multiplied first
// and rounded down: 100 pixels give 25400 / 960 = 26.
int CDrawRecorder::metric(PaintDeviceMetric metric) const
{
    switch (metric)
    {
    case PdmWidth:
        return m_width;
    case PdmHeight:
        return m_height;
    case PdmWidthMM:
        return m_width * 254 / 960;
    case PdmHeightMM:
        return m_height * 254 / 960;
    case PdmNumColors:
        return 1 << 24;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 96;
    case PdmDevicePixelRatio:
        return 1;
    // This metric is the ratio in fixed point, so a ratio of 1 is the scale factor itself.
    case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
    default:
        return 0;
    }
}
} // namespace zvtest
