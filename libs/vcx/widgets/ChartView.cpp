/*
 * Joins the chart model in CChartBase to a Qt scroll area and to the double buffer that paints and
 * prints it. Wheel, mouse buttons, resizing and scroll bar actions become calls on the base, while
 * the IChartWindow methods here give it repainting, scroll bar values, mouse capture and screen
 * metrics. A message from the draw thread is queued to the user-interface thread and ends in
 * OnDrawFinished. Painting and printing both use OnDraw, which tells them apart by IsPrinting.
 * Create has to come first: before it, input events are not passed to the chart and painting just
 * fills the background.
 */
#include "vcx/widgets/ChartView.h"

#include "mfcx/widgets/PrintPreview.h"
#include "winx/draw/DIBSection.h"

#include "env/Boundary.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

namespace vcx
{
namespace
{
// Packs a scroll code for OnScroll: the horizontal code sits in the low byte and 0xFF fills the
// vertical one, so a code of 3 gives 0xFF03. VerticalCode mirrors this and gives 0x03FF.
unsigned HorizontalCode(unsigned code)
{
    return 0xFF00 | code;
}

unsigned VerticalCode(unsigned code)
{
    return (code << 8) | 0xFF;
}
} // namespace

CChartView::CChartView(QWidget* parent) : QAbstractScrollArea(parent), CChartBase(this)
{
    // Qt does not erase the viewport before a paint event, so the painting has to cover every
    // pixel itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (const int bar : {SB_HORZ, SB_VERT})
    {
        QScrollBar* scrollBar = Bar(bar);
        // Qt emits actionTriggered after moving the slider position but before the value follows
        // it. OnScrollAction relies on that gap to put the thumb back.
        connect(scrollBar, &QAbstractSlider::actionTriggered, this,
                [this, bar](int action) { OnScrollAction(bar, action); });
        connect(scrollBar, &QAbstractSlider::sliderReleased, this, [this, bar] { OnSliderReleased(bar); });
    }
}

CChartView::~CChartView()
{
    // The thread draws the derived view's layers: it ends before anything of the view goes.
    StopDrawing();
}

void CChartView::Create(unsigned scale, const pvc::CGeoPoint& centre, const geo::SCylRect& limits,
                        const pvc::CBrg& rotation, unsigned minScale, unsigned maxScale,
                        const std::vector<vc::CDrawingLayer*>& layers, int scrollFactor)
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QSize work = primary ? primary->availableGeometry().size() : QSize(1024, 768);
    // Set before the base's Create, because GetScrollInfo reports failure while a total is 0. A
    // scrollFactor of 10 on a 1024 x 768 work area gives 10240 and 7680; the lower bound of 1
    // keeps the totals positive for a factor of 0 or less.
    m_scrollTotal[SB_HORZ] = std::max(1, scrollFactor * work.width());
    m_scrollTotal[SB_VERT] = std::max(1, scrollFactor * work.height());
    CChartBase::Create(scale, centre, limits, rotation, minScale, maxScale, layers, m_drawMessage);
}

QScrollBar* CChartView::Bar(int bar) const
{
    return bar == SB_HORZ ? horizontalScrollBar() : verticalScrollBar();
}

// Deltas of one sign add up until they reach kWheelDelta. The division truncates towards zero, so
// both directions need a full 120. Once a notch is complete the rest is dropped, not carried over:
// 96 and then 48 make 144, which gives one notch and a remainder of 0.
int CChartView::TakeWheelNotches(int& remainder, int delta)
{
    if ((delta > 0 && remainder < 0) || (delta < 0 && remainder > 0))
        remainder = delta;
    else
        remainder += delta;
    const int notches = remainder / kWheelDelta;
    if (notches != 0)
        remainder = 0;
    return notches;
}

void CChartView::HandleMouseWheel(unsigned /*flags*/, short delta, QPoint screenPoint)
{
    // Until the wheel has turned each way once, the vertical thumb is nudged by one without a redraw,
    // as the window system's first wheel messages expect a scroll bar that moves.
    static bool noStepForwards = true;
    // Both flags are static and so shared by all the views of the process. The nudge goes through
    // setValue, which does not emit actionTriggered, so OnScrollAction does not run and the chart
    // stays where it is.
    static bool noStepBackwards = true;
    if (noStepForwards || noStepBackwards)
    {
        QScrollBar* vertical = Bar(SB_VERT);
        if (delta > 0)
        {
            vertical->setValue(vertical->value() - 1);
            noStepForwards = false;
        }
        else
        {
            vertical->setValue(vertical->value() + 1);
            noStepBackwards = false;
        }
    }
    const int notches = TakeWheelNotches(m_wheelRemainder, delta);
    if (notches == 0)
        return;
    const QPoint client = viewport()->mapFromGlobal(screenPoint);
    geo::POINT anchor{client.x(), client.y()};
    // With the pointer outside the viewport there is no chart point under it to hold still, so the
    // zoom is not tied to it.
    if (!viewport()->rect().contains(client))
        anchor = geo::NoAnchor;
    // Forwards zooms in; never more than two steps at once.
    const int steps = std::clamp(-notches, -2, 2);
    const CScaleLadder ladder = GetScaleLadder();
    bool found = false;
    unsigned scale = 0;
    // A least step count of 0 lets the ladder take fewer steps near its ends. Two notches forwards
    // from 750000 are -2 steps, by way of 500000 to 400000; at the minimum scale the same call
    // returns the minimum.
    ladder.Step(found, scale, GetScale(), steps, 0);
    if (found)
        SetScaleAt(scale, anchor);
}

bool CChartView::RenderToBitmap(winx::CDIBSection& bitmap, const geo::SIZE& size)
{
    return CDoubleBuffer_Base::RenderToBitmap(bitmap, viewport(), QRect(0, 0, size.cx, size.cy));
}

// Sizes the print area, sets it about the rectangle's centre and hands the job to the double
// buffer. The centre travels with the job as two owner values, latitude then longitude in degrees;
// OnDraw reads them back in that order, so both places have to change together. Returns false
// before Create or for an empty rectangle.
bool CChartView::PreparePrint(mfcx::SPrintInfo& info, const geo::SCylRect& rect,
                              const mfcx::SMargins& margins, bool /*flag*/)
{
    if (!IsCreated() || rect.IsEmpty())
        return false;
    const geo::SIZE size = ComputePrintSize(rect, false);
    const pvc::CGeoPoint centre = rect.GetCentreGeoPoint();
    const double latitude = centre.GetLatitude(pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees);
    const double longitude = centre.GetLongitude(pvc::CAngle::Degrees);
    SetPrintArea(size, latitude, longitude);
    return PreparePrinting(info, GetProjection()->GetPixelSize(), QRect(0, 0, size.cx, size.cy), margins.left,
                           margins.top, margins.right, margins.bottom, true, {latitude, longitude});
}

bool CChartView::OnPreparePrinting(mfcx::SPrintInfo& info)
{
    return PreparePrint(info, GetVisibleCylRect(), {kPrintMargin, kPrintMargin, kPrintMargin, kPrintMargin},
                        true);
}

bool CChartView::FilePrint(QPrinter& printer)
{
    mfcx::SPrintInfo info;
    if (!OnPreparePrinting(info))
        return false;
    // The local info is not passed on: what PrintDocument needs was stored in the double buffer by
    // PreparePrinting, so OnPreparePrinting has to succeed first.
    return PrintDocument(viewport(), printer, false);
}

mfcx::CPrintPreviewWnd* CChartView::FilePrintPreview()
{
    mfcx::SPrintInfo info;
    if (!OnPreparePrinting(info))
        return nullptr;
    auto* preview = new mfcx::CPrintPreviewWnd(*this, viewport(), nullptr, this);
    // A widget with a parent would otherwise be embedded in this view. Since closing deletes the
    // window, a caller must not keep the returned pointer beyond that; the result is null when
    // there is nothing to print.
    preview->setWindowFlag(Qt::Window);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->show();
    return preview;
}

void CChartView::OnDraw(QPainter& painter)
{
    if (!IsCreated())
    {
        // Nothing of the chart yet; never leave what the shared bitmap held before.
        FillClipBox(painter);
        return;
    }
    if (IsPrinting())
    {
        // The print job's values: the centre the area is printed about.
        const mfcx::CDoubleBufferParams& params = GetPrintParams();
        // A job without exactly the two centre values from PreparePrint draws nothing.
        if (params.ownerValues.size() != 2)
            return;
        // Set again for each draw from the job's own values, so a page does not depend on what the
        // view's print area was last set to.
        SetPrintArea({params.area.width(), params.area.height()}, params.ownerValues[0],
                     params.ownerValues[1]);
        CChartBase::Draw(painter, true);
        return;
    }
    CChartBase::Draw(painter, false);
}

void CChartView::paintEvent(QPaintEvent* event)
{
    Paint(viewport(), GetSharedScreenBitmap(viewport()->size()), event);
}

void CChartView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
}

bool CChartView::viewportEvent(QEvent* event)
{
    // Handled here because the size that counts is the viewport's, without frame and scroll bars.
    if (event->type() == QEvent::Resize && IsCreated())
    {
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        const geo::RECT& old = GetClientRectangle();
        // Worked out before OnSize because old is a reference to the base's rectangle. Growth in
        // one direction is enough: from 320 x 240 to 300 x 260 counts as grown.
        const bool grown = old.right - old.left < size.width() || old.bottom - old.top < size.height();
        BeginChange();
        OnSize(grown, size.width(), size.height());
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void CChartView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && IsCreated())
    {
        const QPoint p = event->position().toPoint();
        OnLButtonDown(p.x(), p.y());
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void CChartView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && IsCreated())
        OnLButtonUp();
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void CChartView::wheelEvent(QWheelEvent* event)
{
    // Qt gives the angle in eighths of a degree, 120 for a usual notch of 15 degrees. The clamp
    // keeps the cast to short from changing the sign of a very large delta.
    const int delta = std::clamp(event->angleDelta().y(), -32768, 32767);
    if (delta != 0 && IsCreated())
        HandleMouseWheel(0, static_cast<short>(delta), event->globalPosition().toPoint());
    // Accepted even when the chart ignores it, so that a parent widget does not scroll instead.
    event->accept();
}

void CChartView::scrollContentsBy(int, int)
{
    // The chart scrolls through its own model; a moving thumb does not shift the picture.
}

void CChartView::OnScrollAction(int bar, int action)
{
    if (!IsCreated())
        return;
    QScrollBar* scrollBar = Bar(bar);
    unsigned code;
    unsigned pos = 0;
    // The down codes also stand for right on the horizontal bar, and the up codes for left. Just
    // the dragged thumb carries a position; actions not listed, such as SliderToMinimum, leave the
    // chart alone.
    switch (action)
    {
    case QAbstractSlider::SliderSingleStepAdd:
        code = SB_LINEDOWN;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        code = SB_LINEUP;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = SB_PAGEDOWN;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = SB_PAGEUP;
        break;
    case QAbstractSlider::SliderMove:
        code = SB_THUMBTRACK;
        pos = static_cast<unsigned>(std::max(scrollBar->sliderPosition(), 0));
        break;
    default:
        return;
    }
    OnScroll(bar == SB_HORZ ? HorizontalCode(code) : VerticalCode(code), pos, true);
    if (code != SB_THUMBTRACK)
    {
        // The thumb stays in the middle: the chart moved instead.
        const geo::POINT stored = GetScrollPosition();
        // Qt copies the slider position to the value once this handler returns, so restoring the
        // position here cancels the bar's own step.
        scrollBar->setSliderPosition(bar == SB_HORZ ? stored.x : stored.y);
    }
}

void CChartView::OnSliderReleased(int bar)
{
    if (IsCreated())
        OnScroll(bar == SB_HORZ ? HorizontalCode(SB_ENDSCROLL) : VerticalCode(SB_ENDSCROLL), 0, true);
}

void CChartView::OnDrawMessage(unsigned message)
{
    if (message != m_drawMessage)
        return;
    env::RunAtBoundary(__FILE__, __LINE__, [this] { OnDrawFinished(); });
}

void CChartView::PostDrawMessage(unsigned message)
{
    // From the draw thread: queued for the user-interface thread, dropped if the view has gone.
    QMetaObject::invokeMethod(
        this, [this, message] { OnDrawMessage(message); }, Qt::QueuedConnection);
}

geo::RECT CChartView::GetClientRect() const
{
    const QRect r = viewport()->rect();
    return {0, 0, r.width(), r.height()};
}

void CChartView::InvalidateAll()
{
    // Just schedules a paint event, so several calls before the next one are merged; UpdateWindow
    // paints before it returns.
    viewport()->update();
}

void CChartView::UpdateWindow()
{
    viewport()->repaint();
}

bool CChartView::GetScrollInfo(int bar, SScrollInfo& info) const
{
    if (m_scrollTotal[bar] <= 0)
        return false;
    const QScrollBar* scrollBar = Bar(bar);
    info.nMin = 0;
    // The maximum is inclusive: a total of 10240 gives 0 to 10239.
    info.nMax = m_scrollTotal[bar] - 1;
    info.nPage = scrollBar->pageStep();
    info.nPos = scrollBar->value();
    info.nTrackPos = scrollBar->sliderPosition();
    return true;
}

void CChartView::SetScrollPageAndPos(int bar, int page, int pos)
{
    QScrollBar* scrollBar = Bar(bar);
    scrollBar->setPageStep(std::max(page, 1));
    scrollBar->setSingleStep(std::max(page / 10, 1));
    // The range comes before the value, since setValue clamps to the range in force. With a total
    // of 10240 and a page of 320 the thumb can reach 9920; a page as large as the total leaves the
    // range 0 to 0.
    scrollBar->setRange(0, std::max(m_scrollTotal[bar] - page, 0));
    scrollBar->setValue(pos);
}

void CChartView::SetScrollPos(int bar, int pos)
{
    Bar(bar)->setValue(pos);
}

void CChartView::SetCapture()
{
    viewport()->grabMouse();
}

void CChartView::ReleaseCapture()
{
    // A grab held by another widget is left alone.
    if (HasCapture())
        viewport()->releaseMouse();
}

bool CChartView::HasCapture() const
{
    return QWidget::mouseGrabber() == viewport();
}

geo::POINT CChartView::GetCursorPos() const
{
    const QPoint p = viewport()->mapFromGlobal(QCursor::pos());
    return {p.x(), p.y()};
}

bool CChartView::IsShiftDown() const
{
    // Asks the window system for the keys held at this moment, whereas mouseButtons below reflects
    // the events Qt has received so far.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

bool CChartView::IsLeftButtonDown() const
{
    return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
}

void CChartView::SendMouseMove(bool leftButton, bool shift, geo::POINT point)
{
    const QPointF local(point.x, point.y);
    // The point is in viewport coordinates. A move event names no button as its cause; the held
    // button goes into the button state instead. sendEvent delivers before it returns, so the
    // event can live on the stack.
    QMouseEvent move(QEvent::MouseMove, local, viewport()->mapToGlobal(local), Qt::NoButton,
                     leftButton ? Qt::LeftButton : Qt::NoButton, shift ? Qt::ShiftModifier : Qt::NoModifier);
    QApplication::sendEvent(viewport(), &move);
}

int CChartView::GetLogPixelsX() const
{
    return viewport()->logicalDpiX();
}

geo::SIZE CChartView::GetVirtualScreenSize() const
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QSize size = primary ? primary->virtualGeometry().size() : QSize(1024, 768);
    return {size.width(), size.height()};
}

geo::SIZE CChartView::GetScrollBarSize() const
{
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return {extent, extent};
}
} // namespace vcx
