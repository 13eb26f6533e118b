#pragma once
// The window-independent heart of the chart view: the projection between geographic positions and the
// view's pixels, the scale ladder, the drawing layers, the off-screen buffers that the draw thread
// fills, the scroll-bar model of an endless chart and the two tickers that give panning and zooming
// their feel (a delayed full redraw, and auto-scroll while dragging).
//
// Navigation never draws: it changes the projection, marks the layers stale and invalidates the
// window; the paint shows the old buffers where they now fall and may start the next pass.

#include "vcx/ChartDrawBuffers.h"
#include "vcx/ScaleLadder.h"

#include "geo/CylRect.h"
#include "geo/GeoPix.h"
#include "pvc/Brg.h"
#include "pvc/GeoPoint.h"
#include "winx/Ticker.h"

#include <memory>
#include <vector>

class QPainter;

namespace winx
{
class CDIBSection;
}

namespace vcx
{
// Scroll bars and their codes, as the window system numbers them.
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SB_BOTH = 3;
inline constexpr unsigned SB_LINEUP = 0;
inline constexpr unsigned SB_LINEDOWN = 1;
inline constexpr unsigned SB_PAGEUP = 2;
inline constexpr unsigned SB_PAGEDOWN = 3;
inline constexpr unsigned SB_THUMBPOSITION = 4;
inline constexpr unsigned SB_THUMBTRACK = 5;
inline constexpr unsigned SB_ENDSCROLL = 8;

struct SScrollInfo
{
    int nMin = 0;
    int nMax = 0;
    int nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};

// What the chart asks of the window that shows it. All on the user-interface thread except
// PostDrawMessage (see IDrawMessageTarget).
class IChartWindow : public IDrawMessageTarget
{
public:
    virtual geo::RECT GetClientRect() const = 0;
    // The whole window is to be painted again.
    virtual void InvalidateAll() = 0;
    // Paints pending invalid parts now.
    virtual void UpdateWindow() = 0;
    virtual bool GetScrollInfo(int bar, SScrollInfo& info) const = 0;
    virtual void SetScrollPageAndPos(int bar, int page, int pos) = 0;
    virtual void SetScrollPos(int bar, int pos) = 0;
    virtual void SetCapture() = 0;
    virtual void ReleaseCapture() = 0;
    virtual bool HasCapture() const = 0;
    // The cursor in client coordinates.
    virtual geo::POINT GetCursorPos() const = 0;
    virtual bool IsShiftDown() const = 0;
    virtual bool IsLeftButtonDown() const = 0;
    // A mouse move at the point, so that a drag in progress follows the moving chart.
    virtual void SendMouseMove(bool leftButton, bool shift, geo::POINT point) = 0;
    // Screen pixels per inch.
    virtual int GetLogPixelsX() const = 0;
    virtual geo::SIZE GetVirtualScreenSize() const = 0;
    // Width of a vertical and height of a horizontal scroll bar.
    virtual geo::SIZE GetScrollBarSize() const = 0;
};

class CChartBase
{
public:
    // The window outlives the chart.
    explicit CChartBase(IChartWindow* view);
    virtual ~CChartBase();
    CChartBase(const CChartBase&) = delete;
    CChartBase& operator=(const CChartBase&) = delete;

    // Hooks without callers in the chart.
    virtual void OnHookA() {}
    virtual void OnHookB() {}
    // Before any change of the projection, and after it took effect.
    virtual void BeginChange() = 0;
    virtual void EndChange() = 0;
    // The chart as the window would paint it, in a new bitmap of the size.
    virtual bool RenderToBitmap(winx::CDIBSection& bitmap, const geo::SIZE& size) = 0;
    // A failure of the draw thread, on the user-interface thread.
    virtual void OnDrawFailure(const std::shared_ptr<env::CInformationAboutException>& failure) = 0;
    // Scrolls the chart by pixels; doScroll false only answers whether it would. True when it moved.
    virtual bool ScrollBy(int dx, int dy, bool doScroll);

    // Builds everything once the window exists. Scales are denominators. A scale outside the range
    // becomes the nearer end of it; an invalid centre becomes the limits' centre.
    void Create(unsigned scale, const pvc::CGeoPoint& centre, const geo::SCylRect& limits,
                const pvc::CBrg& rotation, unsigned minScale, unsigned maxScale,
                const std::vector<vc::CDrawingLayer*>& layers, unsigned drawMessage);
    bool IsCreated() const { return m_initialised; }

    unsigned GetScale() const;
    pvc::CBrg GetRotation() const;
    geo::SCylRect GetVisibleCylRect() const;
    pvc::CGeoPoint GetCentreGeoPoint() const;
    CScaleLadder GetScaleLadder() const { return m_ladder; }
    vc::CDrawingLayer* GetLayer(int index) const { return m_layers[static_cast<std::size_t>(index)]; }
    const std::shared_ptr<geo::CGeoPix>& GetProjection() const { return m_projection; }
    // The projection option the chart keeps for its layers (2).
    int GetOption() const { return m_option; }
    int GetScreenResolution() const { return m_dpi; }

    bool SetDrawParameters(const vc::SDrawParameters& parameters);
    const vc::SDrawParameters& GetDrawParameters() const { return m_drawParameters; }

    // Navigation; a pixel of (-1, -1) stands for the centre of the client rectangle. True when the view
    // changed.
    bool SetScaleAt(unsigned scale, geo::POINT pixel);
    bool SetRotationAt(const pvc::CBrg& rotation, geo::POINT pixel);
    bool SetGeoPointAtPixel(const pvc::CGeoPoint& point, geo::POINT pixel);
    bool ZoomToRect(const geo::SCylRect& rect);

    // codes: the horizontal code in the low byte, the vertical one in the high byte (0xFF: none).
    bool OnScroll(unsigned scrollCodes, unsigned pos, bool doScroll);
    void UpdateScrollBar(int bar);

    void OnSize(bool grown, int cx, int cy);
    void OnLButtonDown(int x, int y);
    void OnLButtonUp();
    // A drag that scrolls on its own (a grab) ends the margin scrolling the button-down began.
    void StopAutoScroll() { m_autoScrollTicker.Stop(); }

    // Paints the chart. On screen: the buffers, which may start the next pass; when printing: every
    // layer at once, over the print area that PreparePrintArea set.
    void Draw(QPainter& painter, bool printing);
    // The draw message: reports the pass's failure, takes the buffer and invalidates.
    void OnDrawFinished();
    // Every layer stale and the window invalid: the next paint starts a new pass.
    void Redraw();
    // On window destruction: ends the draw thread.
    void StopDrawing();
    void FillClipBox(QPainter& painter) const;

    // The pixel size of the rectangle printed north up at the screen's physical scale; with
    // clampToScreen no larger than the virtual screen's area, else at most 8000 a side. The projection
    // is left as it was.
    geo::SIZE ComputePrintSize(const geo::SCylRect& rect, bool clampToScreen) const;
    // What a print draws: an area of that size about the centre (degrees), north up.
    void SetPrintArea(const geo::SIZE& size, double latitude, double longitude);
    const geo::RECT& GetPrintRect() const { return m_printRect; }

    // The two tickers' ticks.
    void OnTik(winx::TickerNumber<0>);
    void OnTik(winx::TickerNumber<1>);

    // For the window and its tests.
    const geo::RECT& GetClientRectangle() const { return m_client; }
    const geo::RECT& GetAutoScrollLimit() const { return m_autoScrollLimit; }
    const geo::RECT& GetAutoScrollRect() const { return m_autoScrollRect; }
    geo::POINT GetScrollPosition() const { return m_scrollPos; }
    geo::POINT GetPageStep() const { return m_pageStep; }
    geo::POINT GetLineStep() const { return m_lineStep; }
    geo::POINT GetPixelsScrolled() const { return m_scrolled; }
    bool IsRedrawPending() const { return m_redrawTicker.IsActive(); }
    bool IsAutoScrolling() const { return m_autoScrollTicker.IsActive(); }
    const std::shared_ptr<CChartDrawBuffers>& GetBuffers() const { return m_buffers; }

protected:
    IChartWindow* GetView() const { return m_view; }

private:
    geo::POINT Anchor(geo::POINT pixel) const;
    void SetAutoScrollLimit(const geo::RECT& client);
    void StartRedrawTicker();

    vc::SDrawParameters m_drawParameters;
    bool m_initialised = false;
    std::shared_ptr<geo::CGeoPix> m_projection;
    CScaleLadder m_ladder{50000, 250000000};
    geo::POINT m_scrollPos{100, 100};
    geo::POINT m_pageStep{10, 10};
    geo::POINT m_lineStep{1, 1};
    geo::POINT m_scrolled{0, 0};
    int m_dpi = 0;
    winx::CTicker<0, CChartBase> m_autoScrollTicker{this};
    winx::CTicker<1, CChartBase> m_redrawTicker{this};
    geo::RECT m_client;
    geo::RECT m_autoScrollLimit;
    geo::RECT m_autoScrollRect;
    geo::RECT m_printRect;
    std::vector<vc::CDrawingLayer*> m_layers;
    std::shared_ptr<CChartDrawBuffers> m_buffers = std::make_shared<CChartDrawBuffers>();
    IChartWindow* m_view;
    int m_option = 0;
    // The print area's centre, kept as the print job's two values.
    double m_printLatitude = 0;
    double m_printLongitude = 0;
};
} // namespace vcx
