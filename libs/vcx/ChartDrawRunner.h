#pragma once
// The chart's draw thread. A pass draws the leading layers that allow it into an off-screen buffer on
// the thread, then tells the view through its draw message; the view takes the result on the
// user-interface thread, where the remaining layers are drawn into the buffer (full passes only).
//
// Ownership passes by the flags: the user-interface thread touches the buffer, the projection clone
// and the layers only while the runner is idle or finished; the thread only between Start and setting
// finished. At most one pass is in flight.

#include "vc/draw/DrawingLayer.h"
#include "winx/draw/DIBSection.h"

#include "env/InformationAboutException.h"
#include "geo/GeoPix.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QPainter;

namespace vcx
{
// Where the draw thread's message goes. PostDrawMessage is called on the draw thread and must only queue
// the message for the user-interface thread.
class IDrawMessageTarget
{
public:
    virtual ~IDrawMessageTarget() = default;
    virtual void PostDrawMessage(unsigned message) = 0;
};

// The message the chart view gets when a pass is done (the window system's private message 0x465).
inline constexpr unsigned kChartDrawMessage = 0x0400 + 101;

struct SChartDrawBuffer
{
    using Clock = std::chrono::steady_clock;

    // Reserves the block that every later section of the buffer is placed in.
    explicit SChartDrawBuffer(std::size_t maxBytes);

    winx::CDIBSection bitmap;
    // Where the bitmap lies on the earth: the corners of the projection that drew it.
    geo::CGeoPix::SCornerPositions corners;
    // When the pass that filled it was started.
    Clock::time_point time = Clock::now();
    // A full-resolution pass; false for a half-resolution pass over twice the extent.
    bool full = true;
};

class CChartDrawRunner
{
public:
    // The layers belong to the chart and outlive the runner; so does the target.
    CChartDrawRunner(IDrawMessageTarget* view, unsigned message,
                     const std::vector<vc::CDrawingLayer*>* layers);
    // Stops the thread after the layer it is drawing and joins it.
    ~CChartDrawRunner();
    CChartDrawRunner(const CChartDrawRunner&) = delete;
    CChartDrawRunner& operator=(const CChartDrawRunner&) = delete;

    // User-interface thread, only while idle. Nothing for an empty client rectangle (or one the buffer
    // cannot hold). Prepares every layer, clones the projection and wakes the thread.
    void Start(std::shared_ptr<SChartDrawBuffer> buffer, const geo::CGeoPix& projection,
               const geo::RECT& client, geo::POINT scrolled, int dpi);
    bool IsIdle() const { return m_idle.load(std::memory_order_acquire); }
    bool IsFinished() const { return m_finished.load(std::memory_order_acquire); }
    // The failure caught in the thread during the current pass, once it is finished.
    std::shared_ptr<env::CInformationAboutException> GetFailure() const;
    // After the draw message: draws the layers the thread may not draw (full passes), tells every layer
    // and hands the buffer back; null when no finished pass is waiting.
    std::shared_ptr<SChartDrawBuffer> TakeResult();
    // Forgets the pass: drops buffer and failure and becomes idle.
    void Release();
    // Printing: waits for the running pass to finish, then draws every layer into the painter.
    void DrawNow(QPainter& painter, geo::CGeoPix& projection, const geo::RECT& client, const geo::RECT& print,
                 geo::POINT scrolled, int dpi);

private:
    void ThreadProc();
    void RunPass();

    IDrawMessageTarget* m_view;
    unsigned m_message;
    const std::vector<vc::CDrawingLayer*>* m_layers;
    geo::RECT m_rect;
    std::unique_ptr<geo::CGeoPix> m_projection;
    std::shared_ptr<SChartDrawBuffer> m_buffer;
    std::atomic<bool> m_idle{true};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{true};
    // The wake event (auto-reset) and the finished signal DrawNow waits for.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_finishedSignal;
    bool m_wakeSignalled = false;
    std::thread m_thread;
    std::shared_ptr<env::CInformationAboutException> m_failure;
};
} // namespace vcx
