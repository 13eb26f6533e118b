#pragma once
// Scrolling the chart by holding the left button on an empty spot: inside the window the chart follows
// the pointer; outside it scrolls on its own, the faster the farther the pointer is from the window's edge,
// towards where the pointer lies from the start point. A click that hardly moved (and had no Ctrl) clears
// the selection. The chart view makes one at a button-down and deletes it after the button-up.

#include "winx/Ticker.h"

#include <QPoint>
#include <QRect>

class QWidget;

namespace vcx
{
class CChartBase;
}

namespace hv
{
// Pixels per step of the automatic scrolling for a pointer d pixels outside the window's edge.
double GrabScrollSpeed(double d);

// What the scroller needs of the chart view.
class IGrabScrollView
{
public:
    virtual ~IGrabScrollView() = default;
    virtual QWidget* GetGrabWindow() = 0;
    virtual void OnScrollBy(int dx, int dy) = 0;
    virtual void StopAutoScroll() = 0;
    // Moves the chart so that the position under one pixel comes to lie under another.
    virtual void MoveGeoPointUnderPixel(QPoint from, QPoint to) = 0;
};

// A chart base and its window as such a view.
class CChartGrabView : public IGrabScrollView
{
public:
    CChartGrabView(QWidget* window, vcx::CChartBase* chart) : m_window(window), m_chart(chart) {}
    QWidget* GetGrabWindow() override { return m_window; }
    void OnScrollBy(int dx, int dy) override;
    void StopAutoScroll() override;
    void MoveGeoPointUnderPixel(QPoint from, QPoint to) override;

private:
    QWidget* m_window;
    vcx::CChartBase* m_chart;
};

class CGrabScroll_NoDragger
{
public:
    static constexpr double kTickSeconds = 0.075;
    // Below this many pixels in both directions a drag counts as a click.
    static constexpr int kClickPixels = 20;

    // Captures the mouse for the view and starts the ticker.
    CGrabScroll_NoDragger(IGrabScrollView* view, QPoint start, bool ctrlHeld);
    ~CGrabScroll_NoDragger();
    CGrabScroll_NoDragger(const CGrabScroll_NoDragger&) = delete;
    CGrabScroll_NoDragger& operator=(const CGrabScroll_NoDragger&) = delete;

    void OnMouseMove(QPoint point);
    // Ends the drag; a click without Ctrl clears the selection.
    void OnLButtonUp();
    // Touch panning from the gesture's previous point to its current one.
    void OnGesturePan(QPoint previous, QPoint current);
    void OnTik(winx::TickerNumber<1>);

    // Where the line from the start point to the point leaves the client rectangle, in whole pixels.
    static QPoint BorderPoint(QPoint start, QPoint point, const QRect& client);
    // The scroll step for a pointer outside.
    static QPoint AutoScrollStep(QPoint start, QPoint current, const QRect& client);

    int GetTotalX() const { return m_totalX; }
    int GetTotalY() const { return m_totalY; }
    bool IsInside() const { return m_inside; }
    bool IsTicking() const { return m_ticker.IsActive(); }

private:
    QRect Client() const;
    void Scroll(QPoint step);

    IGrabScrollView* m_view;
    QPoint m_start, m_current, m_lastInside, m_previous;
    bool m_inside;
    bool m_ctrl;
    int m_totalX = 0;
    int m_totalY = 0;
    winx::CTicker<1, CGrabScroll_NoDragger> m_ticker{this};
};
} // namespace hv
