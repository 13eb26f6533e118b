#pragma once
// The chart's three off-screen buffers and their draw runner. The front buffer holds the last
// full-resolution pass, the surroundings buffer the last half-resolution pass (twice the width and
// height at half the resolution) and the back buffer is the one being drawn. A paint places each by
// its geographic corners in the current projection, so panning, zooming and rotating show the old
// picture moved at once and the new one when the thread delivers it.

#include "vcx/ChartDrawRunner.h"

#include <memory>
#include <vector>

class QPainter;

namespace vcx
{
class CChartDrawBuffers
{
public:
    // Beyond this factor a buffer is not stretched: it would show nothing useful and cost much.
    static constexpr int kMaxStretch = 1000;

    CChartDrawBuffers() = default;
    // The runner goes first, so its thread has stopped before the buffers go.
    ~CChartDrawBuffers();
    CChartDrawBuffers(const CChartDrawBuffers&) = delete;
    CChartDrawBuffers& operator=(const CChartDrawBuffers&) = delete;

    // Makes the three buffers, each with a block of maxBytes reserved once, and a new runner; replaces
    // any earlier ones.
    void Create(std::size_t maxBytes, IDrawMessageTarget* view, unsigned message,
                const std::vector<vc::CDrawingLayer*>& layers);
    // Copies the buffers into the painter and, when the runner is idle, may start the next pass:
    // full when a layer needs preparing (half-resolution while a redraw is pending), half-resolution
    // when only the surroundings are older than the front buffer. A started pass resets scrolled.
    void Paint(QPainter& painter, const std::shared_ptr<geo::CGeoPix>& projection, const geo::RECT& client,
               geo::POINT& scrolled, int dpi, bool layersNeedPrepare, bool redrawPending);
    std::shared_ptr<env::CInformationAboutException> GetFailure() const;
    // After the draw message: a full buffer becomes the front buffer, a half-resolution one the
    // surroundings; the one it replaces becomes the back buffer.
    void TakeResult();
    void DrawNow(QPainter& painter, const std::shared_ptr<geo::CGeoPix>& projection, const geo::RECT& client,
                 const geo::RECT& print, geo::POINT scrolled, int dpi);
    // Drops the runner and with it the thread.
    void ReleaseRunner();

    // Whether one buffer alone covers the whole client rectangle where the projection places it; the
    // background under it need not be painted then.
    bool CoversClient(const geo::CGeoPix& projection, const geo::RECT& client) const;

    CChartDrawRunner* GetRunner() const { return m_runner.get(); }
    const std::shared_ptr<SChartDrawBuffer>& GetFront() const { return m_front; }
    const std::shared_ptr<SChartDrawBuffer>& GetSurroundings() const { return m_surroundings; }
    const std::shared_ptr<SChartDrawBuffer>& GetBack() const { return m_back; }

    // Draws one buffer where its corners fall in the projection, shifted by the offset: copied when it
    // fits pixel for pixel, stretched when it is only scaled, mapped by its three corners otherwise.
    static void DrawBuffer(QPainter& painter, const SChartDrawBuffer& buffer, const geo::CGeoPix& projection,
                           int offsetX, int offsetY);

private:
    // Rows per band of the surroundings around a turned front buffer, at least.
    static constexpr int kSurroundingsBandRows = 32;
    void DrawSurroundings(QPainter& painter, const std::shared_ptr<geo::CGeoPix>& projection,
                          const geo::RECT& client);

    std::shared_ptr<SChartDrawBuffer> m_front;
    std::shared_ptr<SChartDrawBuffer> m_surroundings;
    std::shared_ptr<SChartDrawBuffer> m_back;
    std::shared_ptr<CChartDrawRunner> m_runner;
};
} // namespace vcx
