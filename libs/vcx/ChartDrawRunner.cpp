/*
 * Runs chart drawing passes on one long-lived thread and hands each finished buffer back to the
 * user-interface thread. Start prepares the layers and sets the pass up, ThreadProc wakes and
 * RunPass draws, and the posted message leads to TakeResult, which completes the picture and frees
 * the runner for the next Start. Two flags mark the stages: a running pass is neither idle nor
 * finished, a pass waiting to be taken is finished but not idle. The mutex guards the wake-up and
 * the finished signal, not the drawing itself.
 */
#include "vcx/ChartDrawRunner.h"

#include "env/Boundary.h"
#include "env/ContextScope.h"

#include <QPainter>

#include <algorithm>
#include <cstdint>

#include <pthread.h>

namespace vcx
{
// The size is clamped before it is narrowed to 32 bits; otherwise 4 GiB plus 1 byte would wrap to
// a block of 1 byte.
SChartDrawBuffer::SChartDrawBuffer(std::size_t maxBytes)
    : bitmap(static_cast<std::uint32_t>(std::min<std::size_t>(maxBytes, UINT32_MAX)))
{
}

CChartDrawRunner::CChartDrawRunner(IDrawMessageTarget* view, unsigned message,
                                   const std::vector<vc::CDrawingLayer*>* layers)
    : m_view(view), m_message(message), m_layers(layers)
{
}

// The stop flag and the wake signal are set together, so a waiting thread wakes and returns while
// a drawing one stops before its next layer. Only after the join is an untaken buffer dropped,
// since the thread uses it until then.
CChartDrawRunner::~CChartDrawRunner()
{
    if (m_thread.joinable())
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop.store(true, std::memory_order_release);
            m_wakeSignalled = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    if (!IsIdle())
        Release();
}

void CChartDrawRunner::Start(std::shared_ptr<SChartDrawBuffer> buffer, const geo::CGeoPix& projection,
                             const geo::RECT& client, geo::POINT scrolled, int dpi)
{
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (width <= 0 || height <= 0 || !buffer || !IsIdle())
        return;
    // The bitmap first: a size it cannot make (beyond what memory allows) draws nothing and starts nothing.
    if (!buffer->bitmap.Create(QSize(width, height), 32))
        return;
    // Each layer gets the same local copy of the scroll offset, so a change made by one layer
    // reaches the next but not the caller.
    for (vc::CDrawingLayer* layer : *m_layers)
        layer->Prepare(&scrolled, dpi);
    m_buffer = std::move(buffer);
    m_rect = {0, 0, width, height};
    // The pass works on its own clone, because a half-resolution pass changes the pixel size.
    m_projection.reset(projection.Clone());
    m_buffer->time = SChartDrawBuffer::Clock::now();
    m_failure.reset();
    m_idle.store(false, std::memory_order_release);
    m_finished.store(false, std::memory_order_release);
    {
        std::lock_guard lock(m_mutex);
        m_wakeSignalled = true;
    }
    // The first pass creates the thread. The wake signal is already set, so the new thread's first
    // wait returns at once.
    if (m_thread.joinable())
        m_wake.notify_one();
    else
        m_thread = std::thread(&CChartDrawRunner::ThreadProc, this);
}

void CChartDrawRunner::ThreadProc()
{
    // Named, so that a look at the process tells its threads apart.
    pthread_setname_np(pthread_self(), "zv-chart-draw");
    for (;;)
    {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_wakeSignalled; });
            m_wakeSignalled = false;
        }
        // Must come before RunPass: the destructor's wake brings no pass, and the buffer may
        // already be gone.
        if (m_stop.load(std::memory_order_acquire))
            return;
        RunPass();
    }
}

void CChartDrawRunner::RunPass()
{
    geo::RECT draw = m_rect;
    const bool half = !m_buffer->full;
    if (half)
    {
        // Twice the width and height about the same centre: the same bitmap shows four times the area.
        const int w = m_rect.right, h = m_rect.bottom;
        // For a 200 by 100 client this gives {-100, -50, 300, 150}, which is 400 by 200 around the
        // same centre (100, 50). Rounding up keeps odd sizes exact: a width of 5 runs from -2 to
        // 8.
        const int hw = (w + 1) / 2, hh = (h + 1) / 2;
        draw = {hw - w, hh - h, hw + w, hh + h};
        m_projection->SetPixelSize(
            pvc::CDistance(2 * pvc::Metres(m_projection->GetPixelSize()), pvc::CDistance::Metres));
    }
    QImage& image = m_buffer->bitmap.GetImage();
    image.fill(Qt::black);
    std::shared_ptr<env::CInformationAboutException> failure;
    {
        QPainter painter(&image);
        for (std::size_t i = 0; i < m_layers->size(); ++i)
        {
            vc::CDrawingLayer* layer = (*m_layers)[i];
            // Leaves the loop instead of skipping the layer, so that no later layer is drawn
            // beneath one that must wait for TakeResult.
            if (m_stop.load(std::memory_order_acquire) || !layer->CanDrawOnWorkerThread())
                break;
            // Everything is caught here: nothing may leave the thread, and the view must still get its
            // message so that the pass is taken and the failure shown.
            try
            {
                env::ConvertExceptions(__FILE__, __LINE__,
                                       [&]
                                       {
                                           env::CContextScope scope(
                                               QStringLiteral("Drawing layer: ") + layer->GetName(),
                                               QStringLiteral("layerIndex++(%1)").arg(i), __FILE__, __LINE__);
                                           layer->Draw(painter, m_rect, draw, *m_projection, half);
                                       });
            }
            catch (const env::CExceptionBase& e)
            {
                failure = std::make_shared<env::CInformationAboutException>(e);
            }
            catch (const env::CExceptionWin32& e)
            {
                failure = std::make_shared<env::CInformationAboutException>(e);
            }
            catch (...)
            {
                failure = std::make_shared<env::CInformationAboutException>(
                    env::CExceptionUser(QStringLiteral("An unknown problem occurred"), QString(),
                                        QStringLiteral(__FILE__), __LINE__));
            }
            if (failure)
                break;
        }
    }
    // Read after the pixel size was doubled, so a half-resolution buffer records the corners of
    // its wider extent. The painter is closed by now, leaving the image free for the other thread.
    m_buffer->corners = m_projection->GetCornerPositions();
    {
        // Setting the flag under the mutex keeps DrawNow from missing the signal between its test
        // and its sleep. The failure is stored first, so whoever sees the flag can read it.
        std::lock_guard lock(m_mutex);
        m_failure = std::move(failure);
        m_finished.store(true, std::memory_order_release);
    }
    m_finishedSignal.notify_all();
    if (!m_stop.load(std::memory_order_acquire))
        m_view->PostDrawMessage(m_message);
}

std::shared_ptr<env::CInformationAboutException> CChartDrawRunner::GetFailure() const
{
    // Both tests are needed, as the finished flag is also true before the first pass and after a
    // release.
    if (!IsFinished() || IsIdle())
        return {};
    return m_failure;
}

std::shared_ptr<SChartDrawBuffer> CChartDrawRunner::TakeResult()
{
    // A message of a pass already taken (or of a runner since replaced) finds nothing to take.
    if (IsIdle() || !IsFinished() || !m_buffer)
        return {};
    // Holds its own reference, because the release on exit drops the member's.
    std::shared_ptr<SChartDrawBuffer> result = m_buffer;
    // Idle again even when a layer drawn here fails, or the chart would never draw again.
    struct SReleaseOnExit
    {
        CChartDrawRunner* runner;
        ~SReleaseOnExit() { runner->Release(); }
    } release{this};
    if (result->full)
    {
        // Repeats the test RunPass used to find where the thread's share ended, so a layer's
        // answer must not change in between.
        std::size_t first = 0;
        while (first < m_layers->size() && (*m_layers)[first]->CanDrawOnWorkerThread())
            ++first;
        if (first < m_layers->size())
        {
            QPainter painter(&result->bitmap.GetImage());
            for (std::size_t i = first; i < m_layers->size(); ++i)
                (*m_layers)[i]->Draw(painter, m_rect, m_rect, *m_projection, true);
        }
    }
    for (vc::CDrawingLayer* layer : *m_layers)
        layer->OnBufferTaken(result->full);
    return result;
}

// Idle is set last, once the old pass is cleared, as it lets Start accept a new one. The finished
// flag stays true, so DrawNow does not wait.
void CChartDrawRunner::Release()
{
    m_buffer.reset();
    m_failure.reset();
    m_idle.store(true, std::memory_order_release);
}

void CChartDrawRunner::DrawNow(QPainter& painter, geo::CGeoPix& projection, const geo::RECT& client,
                               const geo::RECT& print, geo::POINT scrolled, int dpi)
{
    {
        // Returns at once when no pass is running. A finished pass is not taken here and still
        // waits for TakeResult.
        std::unique_lock lock(m_mutex);
        m_finishedSignal.wait(lock, [this] { return m_finished.load(std::memory_order_acquire); });
    }
    for (vc::CDrawingLayer* layer : *m_layers)
    {
        layer->Prepare(&scrolled, dpi);
        layer->Draw(painter, client, print, projection, false);
    }
}
} // namespace vcx
