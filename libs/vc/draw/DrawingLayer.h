#pragma once
// One layer of the chart's picture (the sea background, the chart, the stations). The chart view
// prepares every layer on the user-interface thread before each drawing cycle, its draw thread draws
// the leading layers that allow it into an off-screen buffer, and the remaining layers are drawn on the
// user-interface thread into that buffer when the view takes it.

#include "geo/GeoPix.h"
#include "geo/PixelRect.h"

#include <QString>

#include <cmath>

class QPainter;

namespace vc
{
// The display palette selection: a palette number (0 and 1 light, others dark) and the saturation and
// luminance factors it is derived with.
struct SDrawParameters
{
    int mode = 0;
    double a = 1.0;
    double b = 1.0;

    // Equal mode and both factors within 1e-6: not a change worth a redraw.
    bool IsSameAs(const SDrawParameters& other) const noexcept
    {
        return mode == other.mode && std::abs(a - other.a) < 1e-6 && std::abs(b - other.b) < 1e-6;
    }
    // Modes 0 and 1 are painted on white, any other on black.
    bool IsLight() const noexcept { return mode == 0 || mode == 1; }
};

class CDrawingLayer
{
public:
    CDrawingLayer() = default;
    CDrawingLayer(const CDrawingLayer&) = delete;
    CDrawingLayer& operator=(const CDrawingLayer&) = delete;
    virtual ~CDrawingLayer() = default;

    // The display palette changed; true when this layer takes it as a change.
    virtual bool SetDrawParameters(const SDrawParameters& parameters) = 0;
    // Forget prepared state so that the next drawing prepares again.
    virtual void Invalidate() = 0;
    // On the user-interface thread before each drawing cycle and before printing. From the chart view
    // data is a const geo::POINT*: the pixels the view scrolled since the last cycle; level is the
    // screen's dots per inch.
    virtual void Prepare(const void* data, int level) = 0;
    // Draws into the painter. When rect is the whole target the painter has no clip and no transform,
    // so a layer may take direct paths into its pixels; a layer that needs the clip (printing) sets it.
    // flag: true for a half-resolution pass of the draw thread and for the layers drawn when a full
    // buffer is taken.
    virtual void Draw(QPainter& painter, const geo::RECT& rect, const geo::RECT& clip,
                      geo::CGeoPix& projection, bool flag) = 0;
    // The view has taken a finished buffer; complete: it was a full-resolution one.
    virtual void OnBufferTaken(bool complete) = 0;
    // True when the layer must be prepared and drawn again.
    virtual bool NeedsPrepare() const = 0;
    // True when the draw thread may draw the layer; the first layer answering false and all after it
    // are drawn on the user-interface thread.
    virtual bool CanDrawOnWorkerThread() const = 0;
    // Shown in the draw thread's context lines ("Drawing layer: " + name).
    virtual QString GetName() const = 0;
};
} // namespace vc
