/*
 * Lets a test follow a draw pass across two threads and run the chart without a real window. Fake
 * layers write to a shared, locked log, a gate can hold a layer inside its Draw while the test
 * acts, and the target wakes the test when the message is posted. The public switches of the
 * layers have no lock, so a test changes them only before a pass or once the draw has read them.
 * The fake window keeps scroll bars and input as plain values, and the sea and island layers paint
 * a simple map through the projection.
 */
#pragma once
// Fakes for the tests of the chart's draw runner, buffers and base: layers that record what they are
// asked on which thread, fill their clip with a colour, wait at a gate or throw; a message target that
// records the draw thread's posts.

#include "vc/GeoPixCylindrical.h"
#include "vc/draw/DrawingLayer.h"
#include "vcx/ChartBase.h"
#include "vcx/ChartDrawRunner.h"

#include "env/Exception.h"

#include <QColor>
#include <QPainter>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vcxtest
{
// Latitude comes first, and both values are geodetic degrees.
inline pvc::CGeoPoint Point(double lat, double lon)
{
    pvc::CGeoPoint p;
    p.SetLatLon(lat, lon, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
    return p;
}

inline pvc::CBrg Degrees(double degrees)
{
    return pvc::CBrg(degrees, pvc::CAngle::Degrees);
}

// A plain cylindrical projection of a window at a scale and centre.
inline std::shared_ptr<geo::CGeoPix> MakeProjection(int width, int height, int scale = 1000000,
                                                    double lat = 50, double lon = 0, double rotation = 0)
{
    auto p = std::make_shared<vc::CGeoPix_Cyl>();
    // A pixel of 1/96 inch is about 0.265 mm, the size that goes with the 96 dpi the tests pass to
    // the runner.
    p->SetPixelSize(pvc::CDistance(1.0 / 96, pvc::CDistance::Inches));
    p->SetWindowSize({width, height});
    p->SetScale(scale, geo::NoAnchor);
    p->SetCentre(Point(lat, lon), geo::NoAnchor);
    p->SetRotation(Degrees(rotation), geo::NoAnchor);
    return p;
}

// One line per call: "<layer> <operation>[ flag]" plus the thread it ran on.
struct SCall
{
    std::string text;
    std::thread::id thread;
    // Only Draw fills the rectangles and the pixel size; the other calls are logged with empty
    // ones and 0.
    geo::RECT rect;
    geo::RECT clip;
    double pixelMetres = 0;
};

// Written by the draw thread and the test's thread alike, so each access takes the lock.
class CCallLog
{
public:
    void Add(SCall call)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    // Returns a copy made under the lock, so a caller can walk through it while the draw thread
    // adds more.
    std::vector<SCall> Calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        // Calls() takes the lock itself. Locking here as well would deadlock, as std::mutex is not
        // recursive.
        for (const SCall& c : Calls())
            out.push_back(c.text);
        return out;
    }
    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_calls.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<SCall> m_calls;
};

// A gate a layer's Draw waits at until the test opens it.
class CGate
{
public:
    // Sets the flag under the lock and notifies after releasing it, so that a woken thread can go
    // on at once. The gate never closes again, and later draws pass straight through.
    void Open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_signal.notify_all();
    }
    // One condition variable serves both directions: it tells the test that a draw has arrived and
    // the draw that the gate is open. Hence notify_all, and a predicate in each wait.
    void Wait()
    {
        std::unique_lock lock(m_mutex);
        m_arrived = true;
        m_signal.notify_all();
        // The predicate covers a gate opened before the draw arrives, as well as spurious
        // wake-ups.
        m_signal.wait(lock, [this] { return m_open; });
    }
    // Until a Draw waits at the gate.
    bool WaitForArrival(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        // Returns false after the limit, so a pass that never arrives fails the test instead of
        // hanging it. The arrival is remembered and not reset, so use a new gate to catch a second
        // one.
        std::unique_lock lock(m_mutex);
        return m_signal.wait_for(lock, limit, [this] { return m_arrived; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_signal;
    bool m_open = false;
    bool m_arrived = false;
};

// A layer steered by its public members. Its Draw runs in a fixed order: log, gate, sleep, throw,
// fill.
class CFakeLayer : public vc::CDrawingLayer
{
public:
    CFakeLayer(std::string name, CCallLog& log, QColor colour = Qt::blue, bool worker = true)
        : m_name(std::move(name)), m_log(log), m_colour(colour), m_worker(worker)
    {
    }

    bool SetDrawParameters(const vc::SDrawParameters& parameters) override
    {
        Log("SetDrawParameters");
        // Compared before the new parameters replace the old; the first call is compared with
        // default ones.
        const bool changed = !parameters.IsSameAs(m_parameters);
        m_parameters = parameters;
        return changed;
    }
    void Invalidate() override
    {
        Log("Invalidate");
        m_needsPrepare = true;
    }
    void Prepare(const void* data, int level) override
    {
        // The untyped data must point to a geo::POINT, which is read without a check. A distance
        // of {3, -4} at level 96 is logged as "Prepare 3,-4 96".
        const auto* scrolled = static_cast<const geo::POINT*>(data);
        Log("Prepare " + std::to_string(scrolled->x) + "," + std::to_string(scrolled->y) + " " +
            std::to_string(level));
        m_needsPrepare = false;
    }
    void Draw(QPainter& painter, const geo::RECT& rect, const geo::RECT& clip, geo::CGeoPix& projection,
              bool flag) override
    {
        // The pixel size is read from the projection passed in, which is how a test sees that a
        // half pass works on a doubled one.
        SCall call{m_name + " Draw" + (flag ? " half" : ""), std::this_thread::get_id(), rect, clip,
                   pvc::Metres(projection.GetPixelSize())};
        // Logged before the gate and the throws, so a draw that is held up or fails still leaves
        // its entry.
        m_log.Add(call);
        if (m_gate)
            m_gate->Wait();
        if (m_sleep.count() > 0)
            std::this_thread::sleep_for(m_sleep);
        // Tested first, so it wins if both throw switches are set. Nothing is painted in either
        // case.
        if (m_throw)
            throw env::CExceptionUser(QStringLiteral("Layer failed"), QString::fromStdString(m_name),
                                      QStringLiteral("FakeLayer.cpp"), 7);
        if (m_throwForeign)
            throw std::runtime_error("foreign");
        // Takes right and bottom as width and height, so rect must start at 0,0. For 400 x 300
        // with an inset of 10 it fills 380 x 280 from (10, 10), leaving a border of 10 pixels. An
        // invalid colour paints nothing.
        if (m_colour.isValid())
            painter.fillRect(QRect(m_inset, m_inset, rect.right - 2 * m_inset, rect.bottom - 2 * m_inset),
                             m_colour);
    }
    void OnBufferTaken(bool complete) override
    {
        Log(std::string("OnBufferTaken") + (complete ? " full" : " half"));
    }
    bool NeedsPrepare() const override { return m_needsPrepare; }
    bool CanDrawOnWorkerThread() const override { return m_worker; }
    QString GetName() const override { return QString::fromStdString(m_name); }

    bool m_needsPrepare = true;
    bool m_throw = false;
    bool m_throwForeign = false;
    int m_inset = 0;
    std::chrono::milliseconds m_sleep{0};
    // Not owned; the gate must live until a draw waiting at it has returned.
    CGate* m_gate = nullptr;
    vc::SDrawParameters m_parameters;

private:
    void Log(const std::string& what)
    {
        m_log.Add({m_name + " " + what, std::this_thread::get_id(), {}, {}, 0});
    }

    std::string m_name;
    CCallLog& m_log;
    QColor m_colour;
    bool m_worker;
};

// PostDrawMessage is called from the draw thread while the test waits, so the list is guarded and
// each post wakes the waiting test.
class CFakeTarget : public vcx::IDrawMessageTarget
{
public:
    void PostDrawMessage(unsigned message) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_posts.push_back(message);
        }
        m_signal.notify_all();
    }
    // Until the count of posts reaches count; false on time-out.
    bool WaitForPosts(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        // Counts posts since the target was made, so a second pass is awaited with 2, not 1.
        std::unique_lock lock(m_mutex);
        return m_signal.wait_for(lock, limit, [&] { return m_posts.size() >= count; });
    }
    std::size_t PostCount()
    {
        std::lock_guard lock(m_mutex);
        return m_posts.size();
    }
    std::vector<unsigned> Posts()
    {
        std::lock_guard lock(m_mutex);
        return m_posts;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_signal;
    std::vector<unsigned> m_posts;
};

// Waits (briefly) until the runner's pass is finished; for the tests that expect no message.
inline bool WaitUntilFinished(const vcx::CChartDrawRunner& runner)
{
    // Up to 10000 pauses of at least 1 ms, so about ten seconds or more before giving up. The
    // state is asked once more at the end, so a finish during the last pause still counts.
    for (int i = 0; i < 10000 && !runner.IsFinished(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return runner.IsFinished();
}
} // namespace vcxtest

namespace vcxtest
{
// A window for the chart without a window: scroll bars, capture, cursor and keys set by the test; draw
// messages recorded.
class CFakeWindow : public vcx::IChartWindow
{
public:
    geo::RECT client{0, 0, 400, 300};
    // The bar argument of the scroll methods indexes this array directly, so it must be 0 or 1.
    vcx::SScrollInfo bars[2] = {{0, 9999, 0, 0, 0}, {0, 7999, 0, 0, 0}};
    int invalidations = 0;
    int updates = 0;
    bool capture = false;
    geo::POINT cursor{200, 150};
    bool shift = false;
    bool leftButton = true;
    std::vector<geo::POINT> mouseMoves;
    int dpi = 96;
    geo::SIZE screen{1920, 1080};
    CFakeTarget target;

    // Handed on to the inner target, so a test can wait for draw messages through
    // target.WaitForPosts.
    void PostDrawMessage(unsigned message) override { target.PostDrawMessage(message); }
    geo::RECT GetClientRect() const override { return client; }
    // Only counted; nothing is painted, so a test has to trigger the painting itself.
    void InvalidateAll() override { ++invalidations; }
    void UpdateWindow() override { ++updates; }
    bool GetScrollInfo(int bar, vcx::SScrollInfo& info) const override
    {
        info = bars[bar];
        return true;
    }
    // The range of the bar stays as it was; only page and position change.
    void SetScrollPageAndPos(int bar, int page, int pos) override
    {
        bars[bar].nPage = page;
        bars[bar].nPos = pos;
    }
    void SetScrollPos(int bar, int pos) override { bars[bar].nPos = pos; }
    void SetCapture() override { capture = true; }
    void ReleaseCapture() override { capture = false; }
    bool HasCapture() const override { return capture; }
    geo::POINT GetCursorPos() const override { return cursor; }
    bool IsShiftDown() const override { return shift; }
    bool IsLeftButtonDown() const override { return leftButton; }
    // Recorded, not delivered: the chart gets no mouse move from this call, and the two flags are
    // dropped.
    void SendMouseMove(bool, bool, geo::POINT point) override { mouseMoves.push_back(point); }
    int GetLogPixelsX() const override { return dpi; }
    geo::SIZE GetVirtualScreenSize() const override { return screen; }
    geo::SIZE GetScrollBarSize() const override { return {17, 17}; }
};
} // namespace vcxtest

#include <QPainterPath>
#include <QPolygonF>

namespace vcxtest
{
// Layers that draw the earth, for pictures of the chart: a sea filling what it is asked to draw and,
// on the user-interface thread, an island with a graticule every tenth of a degree around 50 N 0 E.
class CSeaLayer : public vc::CDrawingLayer
{
public:
    explicit CSeaLayer(QColor colour = QColor(170, 200, 230)) : m_colour(colour) {}
    bool SetDrawParameters(const vc::SDrawParameters&) override { return false; }
    void Invalidate() override { m_needsPrepare = true; }
    void Prepare(const void*, int) override { m_needsPrepare = false; }
    // Fills the clip, not the rectangle, so in a half pass the sea covers the doubled extent as
    // well.
    void Draw(QPainter& painter, const geo::RECT&, const geo::RECT& clip, geo::CGeoPix&, bool) override
    {
        if (m_delay.count() > 0)
            std::this_thread::sleep_for(m_delay);
        painter.fillRect(QRect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top),
                         m_colour);
    }
    void OnBufferTaken(bool) override {}
    bool NeedsPrepare() const override { return m_needsPrepare; }
    bool CanDrawOnWorkerThread() const override { return true; }
    QString GetName() const override { return QStringLiteral("sea"); }

    // Holds up each draw for this long; set it before the pass starts, as the draw thread reads it
    // without a lock.
    std::chrono::milliseconds m_delay{0};

private:
    QColor m_colour;
    bool m_needsPrepare = true;
};

class CIslandLayer : public vc::CDrawingLayer
{
public:
    // By default the island refuses the draw thread, so the runner paints it when the buffer is
    // taken and leaves it out of a half pass.
    explicit CIslandLayer(bool worker = false) : m_worker(worker) {}
    bool SetDrawParameters(const vc::SDrawParameters&) override { return false; }
    void Invalidate() override { m_needsPrepare = true; }
    void Prepare(const void*, int) override { m_needsPrepare = false; }
    void Draw(QPainter& painter, const geo::RECT&, const geo::RECT& clip, geo::CGeoPix& projection,
              bool) override
    {
        // Clip, pen and brush are changed below; the matching restore keeps them from leaking into
        // whatever is drawn next with this painter.
        painter.save();
        painter.setClipRect(QRect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top));
        // Each point goes through the projection, so the picture follows its scale, centre and
        // rotation.
        const auto pixel = [&](double lat, double lon)
        {
            geo::SPixelF p;
            projection.GeoPointToPixel(p, Point(lat, lon), 0);
            return QPointF(p.x, p.y);
        };
        // An island with a bay on its east side.
        const double outline[][2] = {{50.25, -0.30}, {50.30, 0.05}, {50.20, 0.30}, {50.05, 0.20},
                                     {50.02, 0.08},  {49.95, 0.25}, {49.80, 0.20}, {49.75, -0.10},
                                     {49.85, -0.35}, {50.05, -0.40}};
        QPolygonF island;
        for (const auto& v : outline)
            island << pixel(v[0], v[1]);
        painter.setPen(QPen(QColor(90, 70, 40), 2));
        painter.setBrush(QColor(230, 210, 150));
        // drawPolygon joins the last point to the first, so the outline need not repeat its start.
        painter.drawPolygon(island);
        painter.setPen(QPen(QColor(60, 60, 120), 1));
        // Gives 21 lines each way. For i = -10, 0 and 10 the meridians lie at -1, 0 and 1 degrees
        // and the parallels at 49, 50 and 51.
        for (int i = -10; i <= 10; ++i)
        {
            painter.drawLine(pixel(49.0, i / 10.0), pixel(51.0, i / 10.0));
            painter.drawLine(pixel(49.0 + (i + 10) / 10.0, -1.0), pixel(49.0 + (i + 10) / 10.0, 1.0));
        }
        // A red mark at 50 N 0 E.
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::red);
        // The radius is 4 pixels, not a distance on the earth, so the mark keeps its size at each
        // scale. Being drawn last, it stays on top of the graticule.
        painter.drawEllipse(pixel(50, 0), 4, 4);
        painter.restore();
    }
    void OnBufferTaken(bool) override {}
    bool NeedsPrepare() const override { return m_needsPrepare; }
    bool CanDrawOnWorkerThread() const override { return m_worker; }
    QString GetName() const override { return QStringLiteral("island"); }

private:
    bool m_worker;
    bool m_needsPrepare = true;
};
} // namespace vcxtest
