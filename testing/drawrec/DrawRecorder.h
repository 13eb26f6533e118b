#pragma once
// A paint device that paints nothing and records each call a QPainter makes on it, with the pen, brush,
// fill rule and antialiasing in force, so that tests can compare what a drawing did call by call.

#include <QColor>
#include <QPaintDevice>
#include <QPolygonF>
#include <QVector>

#include <memory>
#include <vector>

namespace zvtest
{
struct SDrawCall
{
    enum EKind
    {
        ePolygon,
        ePolyline,
        ePath,
        eRects,
        eLines,
        eEllipse,
        eImage,
        eText
    };
    EKind kind = ePolygon;
    QPolygonF points;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    // No pen: style Qt::NoPen.
    Qt::PenStyle penStyle = Qt::NoPen;
    QColor penColour;
    qreal penWidth = 0;
    QVector<qreal> dashes;
    Qt::PenCapStyle cap = Qt::SquareCap;
    Qt::PenJoinStyle join = Qt::BevelJoin;
    qreal miterLimit = 2;
    // No brush: style Qt::NoBrush.
    Qt::BrushStyle brushStyle = Qt::NoBrush;
    QColor brushColour;
    bool antialiased = false;
    // Drawn under a clip (pattern symbols are clipped to their area).
    bool clipped = false;
};

class CDrawRecorder : public QPaintDevice
{
public:
    CDrawRecorder(int width, int height);
    ~CDrawRecorder() override;
    CDrawRecorder(const CDrawRecorder&) = delete;
    CDrawRecorder& operator=(const CDrawRecorder&) = delete;

    QPaintEngine* paintEngine() const override;
    const std::vector<SDrawCall>& Calls() const noexcept;
    void Clear();

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class CEngine;
    int m_width;
    int m_height;
    std::unique_ptr<CEngine> m_engine;
};
} // namespace zvtest
