#pragma once
// The window that carries the chart: a scroll area whose viewport shows the chart base's buffers
// through the double buffer, turns the mouse wheel into ladder steps of the scale, keeps its scroll
// bars as the endless chart's thumb-in-the-middle model, and prints and previews the visible area at
// the screen's physical scale. The application's chart view derives from it, makes the layers and
// calls Create; it also implements BeginChange, EndChange and OnDrawFailure.

#include "vcx/ChartBase.h"

#include "mfcx/widgets/DoubleBuffer.h"

#include <QAbstractScrollArea>

class QPrinter;

namespace mfcx
{
class CPrintPreviewWnd;
}

namespace vcx
{
class CChartView : public QAbstractScrollArea,
                   public CChartBase,
                   public mfcx::CDoubleBuffer_View,
                   private IChartWindow
{
public:
    // Wheel deltas of one notch.
    static constexpr int kWheelDelta = 120;
    // The print margins, in hundredths of a millimetre.
    static constexpr int kPrintMargin = 1000;

    explicit CChartView(QWidget* parent = nullptr);
    ~CChartView() override;

    // Once the layers exist. The scroll range is scrollFactor times the primary screen's work area; the
    // chart is not bounded by it.
    void Create(unsigned scale, const pvc::CGeoPoint& centre, const geo::SCylRect& limits,
                const pvc::CBrg& rotation, unsigned minScale, unsigned maxScale,
                const std::vector<vc::CDrawingLayer*>& layers, int scrollFactor);

    // Zooms along the ladder about the point (screen coordinates); at most two steps per call.
    void HandleMouseWheel(unsigned flags, short delta, QPoint screenPoint);
    // Adds delta to the remainder and takes whole notches out of it; a delta against the remainder's
    // sign replaces it.
    static int TakeWheelNotches(int& remainder, int delta);
    int GetWheelRemainder() const { return m_wheelRemainder; }

    bool RenderToBitmap(winx::CDIBSection& bitmap, const geo::SIZE& size) override;

    // Printing: lays the rectangle out over pages at the screen's physical scale, north up.
    bool PreparePrint(mfcx::SPrintInfo& info, const geo::SCylRect& rect, const mfcx::SMargins& margins,
                      bool flag);
    // The visible area, with the standard margins.
    bool OnPreparePrinting(mfcx::SPrintInfo& info);
    // The File commands: print the visible area to the printer, or show it in a preview window (owned by
    // this view, deleted when closed).
    bool FilePrint(QPrinter& printer);
    mfcx::CPrintPreviewWnd* FilePrintPreview();

protected:
    void OnDraw(QPainter& painter) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    // IChartWindow
    void PostDrawMessage(unsigned message) override;
    geo::RECT GetClientRect() const override;
    void InvalidateAll() override;
    void UpdateWindow() override;
    bool GetScrollInfo(int bar, SScrollInfo& info) const override;
    void SetScrollPageAndPos(int bar, int page, int pos) override;
    void SetScrollPos(int bar, int pos) override;
    void SetCapture() override;
    void ReleaseCapture() override;
    bool HasCapture() const override;
    geo::POINT GetCursorPos() const override;
    bool IsShiftDown() const override;
    bool IsLeftButtonDown() const override;
    void SendMouseMove(bool leftButton, bool shift, geo::POINT point) override;
    int GetLogPixelsX() const override;
    geo::SIZE GetVirtualScreenSize() const override;
    geo::SIZE GetScrollBarSize() const override;

    void OnDrawMessage(unsigned message);
    void OnScrollAction(int bar, int action);
    void OnSliderReleased(int bar);
    QScrollBar* Bar(int bar) const;

    int m_wheelRemainder = 0;
    unsigned m_drawMessage = kChartDrawMessage;
    // The whole range of each bar (nMax - nMin + 1 in the window system's terms).
    int m_scrollTotal[2] = {0, 0};
};
} // namespace vcx
