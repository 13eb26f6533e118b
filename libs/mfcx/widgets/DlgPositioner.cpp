#include "mfcx/widgets/DlgPositioner.h"

#include "mfcx/widgets/SystemMetrics.h"

#include <QApplication>
#include <QLayout>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <map>
#include <vector>

namespace mfcx
{
namespace
{
int s_defaultMode = 3;
QPointer<QWidget> s_mainWindow;
// Last position per screen of the cascading modes 2, 3 and 4; grown only.
std::map<int, std::map<const QScreen*, QPoint>> s_lastPositions;

// The program's top-level windows in the order they were last shown, activated or raised.
class CTopLevelTracker : public QObject
{
public:
    static CTopLevelTracker& Instance()
    {
        static auto* tracker = new CTopLevelTracker; // lives as long as the application
        return *tracker;
    }

    QList<QWidget*> Order()
    {
        QList<QWidget*> order;
        for (const auto& w : m_order)
            if (w)
                order.push_back(w);
        // Windows never seen come below those seen, in the application's order.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!order.contains(w))
                order.push_back(w);
        return order;
    }

    void ToTop(QWidget* window)
    {
        std::erase_if(m_order, [&](const QPointer<QWidget>& w) { return !w || w == window; });
        m_order.insert(m_order.begin(), window);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto type = event->type();
        if ((type == QEvent::Show || type == QEvent::WindowActivate || type == QEvent::ZOrderChange) &&
            watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            ToTop(static_cast<QWidget*>(watched));
        return false;
    }

private:
    CTopLevelTracker()
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->installEventFilter(this);
    }
    std::vector<QPointer<QWidget>> m_order;
};

// A window that counts as one of the program's dialogs: a visible captioned top-level window.
bool IsCaptionedWindow(const QWidget* w)
{
    if (!w->isWindow() || !w->isVisible() || w->frameGeometry().isEmpty())
        return false;
    const Qt::WindowType type = w->windowType();
    return (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool) &&
           !w->windowFlags().testFlag(Qt::FramelessWindowHint);
}

int Distance(const QRect& r, QPoint p)
{
    const int dx = std::max({r.left() - p.x(), 0, p.x() - r.right()});
    const int dy = std::max({r.top() - p.y(), 0, p.y() - r.bottom()});
    return dx + dy;
}

// The frame round the window's client area as the window system reported it; none before that (on X11 until
// the window manager has framed the shown window).
QMargins MarginsOf(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    return handle && handle->handle() ? handle->frameMargins() : QMargins();
}

bool FrameKnown(const QWidget* window)
{
    return !MarginsOf(window).isNull();
}

// The frame the window will have: its own once the window system has reported it; before that (on X11
// until the window is first shown) that of another framed window of the program, since the window
// manager frames them alike; none for a frameless window or when no other is known.
QMargins ExpectedFrame(const QWidget* window, std::initializer_list<const QWidget*> likely)
{
    if (FrameKnown(window))
        return MarginsOf(window);
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return {};
    std::vector<const QWidget*> candidates;
    for (const QWidget* w : likely)
        if (w)
            candidates.push_back(w->window());
    for (const QWidget* w : QApplication::topLevelWidgets())
        candidates.push_back(w);
    for (const QWidget* w : candidates)
        if (w != window && IsCaptionedWindow(w) && FrameKnown(w))
            return MarginsOf(w);
    return {};
}

// The client size the window will be shown with: what its layout asks for, as showing it would make it.
QSize LaidOutSize(QWidget* window)
{
    window->ensurePolished();
    if (QLayout* layout = window->layout())
        layout->activate();
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    return window->size();
}

// Puts a shown window's frame at the point once the window system has framed it, kept inside the work area
// by the frame's real size: on X11 the window manager frames a window some time after it is shown, and
// until then the frame was a guess. Only the first framing is corrected; later moves are the user's.
class CFramePlacer : public QObject
{
public:
    static constexpr int kSettleMs = 2000;

    CFramePlacer(QWidget* window, QPoint point, QRect work, int topLimit)
        : QObject(window), m_window(window), m_point(point), m_work(work), m_topLimit(topLimit)
    {
        window->installEventFilter(this);
        QTimer::singleShot(kSettleMs, this, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // No event tells of the framing itself: the first one after it (a paint, at the latest) will do.
        if (watched != m_window || !m_window->isVisible() || event->type() == QEvent::Close ||
            !FrameKnown(m_window))
            return false;
        m_window->removeEventFilter(this);
        deleteLater();
        const QMargins frame = MarginsOf(m_window);
        const QSize size = m_window->size().grownBy(frame);
        const int x =
            std::max(std::min(m_point.x(), m_work.left() + m_work.width() - size.width()), m_work.left());
        const int y =
            std::max(std::min(m_point.y(), m_work.top() + m_work.height() - size.height()), m_topLimit);
        if (m_window->frameGeometry().topLeft() != QPoint(x, y))
            // The client area's geometry, size included: the window's own idea of its size may still be the
            // one it was first shown with while a resize is on its way.
            QTimer::singleShot(0, m_window,
                               [window = m_window, client = QPoint(x + frame.left(), y + frame.top())]
                               { window->setGeometry(QRect(client, window->size())); });
        return false;
    }

private:
    QWidget* m_window;
    QPoint m_point;
    QRect m_work;
    int m_topLimit;
};
} // namespace

QRect ScreenRect(const QWidget* widget)
{
    if (!widget)
        return {};
    return widget->isWindow() ? widget->frameGeometry()
                              : QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

QPoint PopupPosition(const QRect& control, QSize size, bool alignLeft)
{
    const QScreen* screen = CDlgMonitor::NearestScreen(control);
    const QRect m = screen ? screen->geometry() : control;
    const int right = m.x() + m.width();
    const int bottom = m.y() + m.height();
    int left = alignLeft ? control.x() : control.x() + control.width() - size.width();
    left = left < m.x() ? m.x() : std::min(left, right - size.width());
    int top = control.y() + control.height();
    if (top + size.height() > bottom)
        top = control.y() - size.height();
    // Taller than the room on either side: as much of it on the screen as will go, from its top.
    top = std::max(std::min(top, bottom - size.height()), m.y());
    return {left, top};
}

void CDlgPositioner::SetDefaultMode(int mode)
{
    s_defaultMode = mode == 0 ? 3 : mode;
}

int CDlgPositioner::GetDefaultMode()
{
    return s_defaultMode;
}

void CDlgPositioner::ForgetPositions()
{
    s_lastPositions.clear();
}

bool CDlgPositioner::CDoesRectHideOtherWindows::Covers() const
{
    const QRect inflated = m_candidate.adjusted(-3, -3, 3, 3);
    const auto windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [&](const QWidget* w) {
                           return w != m_placed && IsCaptionedWindow(w) &&
                                  inflated.contains(w->frameGeometry());
                       });
}

void CDlgMonitor::SetMainWindow(QWidget* window)
{
    s_mainWindow = window;
}

QWidget* CDlgMonitor::GetMainWindow()
{
    return s_mainWindow;
}

QScreen* CDlgMonitor::NearestScreen(const QWidget* window)
{
    return window ? NearestScreen(ScreenRect(window)) : QGuiApplication::primaryScreen();
}

QScreen* CDlgMonitor::NearestScreen(const QRect& rect)
{
    // The screen with the largest share of the rectangle; without one, the nearest to its centre.
    QScreen* nearest = QGuiApplication::primaryScreen();
    qint64 largest = 0;
    for (QScreen* screen : QGuiApplication::screens())
        if (const QRect common = screen->geometry() & rect;
            !common.isEmpty() && qint64(common.width()) * common.height() > largest)
        {
            largest = qint64(common.width()) * common.height();
            nearest = screen;
        }
    if (largest > 0)
        return nearest;
    const QPoint centre = rect.center();
    int best = INT_MAX;
    for (QScreen* screen : QGuiApplication::screens())
        if (const int d = Distance(screen->geometry(), centre); d < best)
        {
            best = d;
            nearest = screen;
        }
    return nearest;
}

QRect CDlgPositioner::CascadeArea(const QWidget* window, const QScreen* screen, QRect work) const
{
    if (m_mode < 2 || m_mode > 4)
        return work;
    // The cascades start at the main window's corner when it is shown on that screen: a main window that
    // does not fill the work area would otherwise have its menu bar covered by a cascade from the
    // screen's corner. The bottom stays the work area's.
    const QWidget* main = CDlgMonitor::GetMainWindow();
    if (!main || main == window || !main->isVisible() || main->isMinimized() ||
        CDlgMonitor::NearestScreen(main) != screen)
        return work;
    const QRect frame = ScreenRect(main) & work;
    if (frame.isEmpty())
        return work;
    return QRect(QPoint(frame.left(), frame.top()), QPoint(frame.right(), work.bottom()));
}

QPoint CDlgPositioner::Candidate(const QWidget* window, QScreen* screen, QRect work, QSize size,
                                 int topLimit) const
{
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    const int L = work.left();
    const int T = work.top();
    const int R = work.left() + work.width();
    const int B = work.top() + work.height();
    const int W = size.width();
    const int H = size.height();
    const auto fits = [&](QPoint p) { return p.x() <= R - W && p.y() <= B - H; };
    const QPoint edge(L, topLimit);
    const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    const auto last = [&](int mode) -> const QPoint*
    {
        const auto& positions = s_lastPositions[mode];
        const auto it = positions.find(screen);
        return it == positions.end() ? nullptr : &it->second;
    };
    switch (m_mode)
    {
    case 1:
    {
        const QPoint centred(L + (R - L - W) / 2, T + (B - T - H) / 2);
        QPoint p = centred;
        for (int attempt = 0; attempt < 10; ++attempt, p += QPoint(caption, caption))
            if (!CDoesRectHideOtherWindows(QRect(p, size), window).Covers())
                return p;
        return centred;
    }
    case 2:
    case 3:
        if (const QPoint* previous = last(m_mode))
        {
            const int y = previous->y() + 2 * caption;
            return {previous->x(), y > B - H ? topLimit : y};
        }
        return {m_mode == 2 ? L : R - W, topLimit};
    case 4:
        if (const QPoint* previous = last(4))
        {
            const QPoint p = *previous + QPoint(caption, caption);
            return fits(p) ? p : edge;
        }
        return edge;
    case 5:
        if (parent)
        {
            const QPoint p = ScreenRect(parent).topLeft() + QPoint(caption, caption);
            return fits(p) ? p : edge;
        }
        return edge;
    case 6:
        if (parent)
        {
            const QRect frame = ScreenRect(parent);
            const QPoint p(frame.left() + (frame.width() - W) / 2, frame.top() + (frame.height() - H) / 2);
            return fits(p) ? p : edge;
        }
        return edge;
    default:
        return {0, 0};
    }
}

bool CDlgPositioner::PositionWindow(QWidget* window, QWidget* reference, bool activate) const
{
    if (!window)
        return false;
    auto& tracker = CTopLevelTracker::Instance();
    if (window->isVisible())
    {
        if (window->isMinimized())
            window->showNormal();
        window->raise();
        tracker.ToTop(window);
        if (activate)
            window->activateWindow();
        return true;
    }
    if (m_mode == 0)
        return CDlgPositioner(s_defaultMode).PositionWindow(window, reference, activate);

    QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    QScreen* screen = (m_mode == 5 || m_mode == 6) && parent ? CDlgMonitor::NearestScreen(parent)
                      : reference                            ? CDlgMonitor::NearestScreen(reference)
                                                             : CDlgMonitor().GetScreen();
    if (!screen)
        return false;
    const QRect work = screen->availableGeometry();
    // Placed by the size it will show with, frame included; a hidden window's own size is only a default.
    const QMargins frame = ExpectedFrame(window, {parent, reference, CDlgMonitor::GetMainWindow()});
    const QSize size = LaidOutSize(window).grownBy(frame);
    const int right = work.left() + work.width();
    const int bottom = work.top() + work.height();
    const int belowCaption = 2 * GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENUSIZE);
    const QRect area = CascadeArea(window, screen, work);
    // Below the main window's caption and menu bar; where the window is too tall for the room under them,
    // as high as keeps it on the screen, but never above the work area's own limit.
    int topLimit = area.top() + belowCaption;
    if (topLimit > bottom - size.height())
        topLimit = std::max(bottom - size.height(), work.top() + belowCaption);
    QPoint p = Candidate(window, screen, area, size, topLimit);
    p.setX(std::max(std::min(p.x(), right - size.width()), work.left()));
    p.setY(std::max(std::min(p.y(), bottom - size.height()), topLimit));
    if (m_mode >= 2 && m_mode <= 4)
        s_lastPositions[m_mode][screen] = p;

    window->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    // A window not made yet takes a move as its frame's position, and so does one whose frame is known; one
    // made whose frame is not known yet (X11 before the first showing) takes it as its client area's.
    if (window->internalWinId() && !FrameKnown(window))
        window->move(p + QPoint(frame.left(), frame.top()));
    else
        window->move(p);
    window->show();
    // Shown is not yet in front on X11: a window manager keeps a new window it does not activate under
    // the active one.
    if (activate)
        window->activateWindow();
    // Put right once more by the frame the window system reports; on X11 that comes later.
    if (window->frameGeometry().topLeft() != p && (FrameKnown(window) || frame.isNull()))
        window->move(p);
    if (!FrameKnown(window) && !window->windowFlags().testFlag(Qt::FramelessWindowHint))
        new CFramePlacer(window, p, work,
                         topLimit); // owned by the window, gone once it has acted or the time is up
    tracker.ToTop(window);
    return true;
}

bool IsWindowObscured(const QWidget* window)
{
    if (!window)
        return false;
    const QRect frame = window->frameGeometry();
    for (const QWidget* above : CTopLevelTracker::Instance().Order())
    {
        if (above == window)
            return false;
        if (above->isVisible() && above->frameGeometry().intersects(frame))
            return true;
    }
    return false;
}

QList<QWidget*> TopLevelOrder()
{
    return CTopLevelTracker::Instance().Order();
}
} // namespace mfcx
