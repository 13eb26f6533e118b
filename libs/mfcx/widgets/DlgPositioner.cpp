#include "mfcx/widgets/DlgPositioner.h"

#include "mfcx/widgets/SystemMetrics.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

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
} // namespace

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
    return std::any_of(windows.begin(), windows.end(), [&](const QWidget* w) {
        return w != m_placed && IsCaptionedWindow(w) && inflated.contains(w->frameGeometry());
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
    QScreen* nearest = QGuiApplication::primaryScreen();
    if (!window)
        return nearest;
    const QPoint centre = window->frameGeometry().center();
    int best = INT_MAX;
    for (QScreen* screen : QGuiApplication::screens())
        if (const int d = Distance(screen->geometry(), centre); d < best)
        {
            best = d;
            nearest = screen;
        }
    return nearest;
}

QPoint CDlgPositioner::Candidate(const QWidget* window, QScreen* screen, QRect work, QSize size, int topLimit) const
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
    const QWidget* parent = window->parentWidget();
    const auto last = [&](int mode) -> const QPoint* {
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
            const QPoint p = parent->frameGeometry().topLeft() + QPoint(caption, caption);
            return fits(p) ? p : edge;
        }
        return edge;
    case 6:
        if (parent)
        {
            const QRect frame = parent->frameGeometry();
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

    QWidget* parent = window->parentWidget();
    QScreen* screen = (m_mode == 5 || m_mode == 6) && parent ? CDlgMonitor::NearestScreen(parent)
                      : reference                             ? CDlgMonitor::NearestScreen(reference)
                                                              : CDlgMonitor().GetScreen();
    if (!screen)
        return false;
    const QRect work = screen->availableGeometry();
    if (window->isWindow())
        window->winId(); // the frame size is known once the native window exists
    const QSize size = window->frameGeometry().size();
    const int topLimit = work.top() + 2 * GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENUSIZE);
    QPoint p = Candidate(window, screen, work, size, topLimit);
    const int right = work.left() + work.width();
    const int bottom = work.top() + work.height();
    p.setX(std::max(std::min(p.x(), right - size.width()), work.left()));
    p.setY(std::max(std::min(p.y(), bottom - size.height()), topLimit));
    if (m_mode >= 2 && m_mode <= 4)
        s_lastPositions[m_mode][screen] = p;

    window->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    window->move(p);
    window->show();
    if (window->frameGeometry().topLeft() != p)
        window->move(p);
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
