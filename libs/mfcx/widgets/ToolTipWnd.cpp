/*
 * Qt events on the target become window messages, and WindowProc turns those into showing,
 * refreshing or hiding one bubble. m_tracking records that a hover has been asked for, and m_shown
 * that one has fired and its point still holds. While m_shown is set, moves inside the tolerance
 * change nothing; a move beyond it ends the hover and asks for the next one. Content comes from
 * the derived class through Update, which alone decides between showing and hiding.
 */
#include "mfcx/widgets/ToolTipWnd.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <cstdlib>

namespace mfcx
{
using winx::LPARAM;
using winx::LRESULT;
using winx::WPARAM;

namespace
{
// Each coordinate keeps its low 16 bits, x in the lower half: (-1, 5) becomes 0x0005FFFF. Values
// outside -32768 to 32767 do not survive the trip.
LPARAM PointParam(const QPoint& p)
{
    return LPARAM((std::uint32_t(std::uint16_t(p.x()))) | (std::uint32_t(std::uint16_t(p.y())) << 16));
}

// The 16-bit casts bring the sign back, so 0xFFFF reads as -1 and not 65535; points left of or
// above the origin depend on it.
QPoint ParamPoint(LPARAM lParam)
{
    return {std::int16_t(lParam & 0xFFFF), std::int16_t((lParam >> 16) & 0xFFFF)};
}
} // namespace

// Turns the target's Qt mouse events into the window messages the procedure handles, and plays the
// platform's hover tracking with a timer restarted at every move until it fires.
class CToolTipWnd_Impl::CEventWatch : public QObject
{
public:
    explicit CEventWatch(CToolTipWnd_Impl& owner) : m_owner(owner)
    {
        m_hover.setSingleShot(true);
        m_hover.setInterval(kHoverMs);
        connect(&m_hover, &QTimer::timeout, this,
                [this] { m_owner.WindowProc(WM_MOUSEHOVER, 0, PointParam(Cursor())); });
    }

    // Moves the filter from the old target to the new one; null only detaches. The old connections
    // go first, or the former target would still drive the owner.
    void Watch(QWidget* target)
    {
        if (m_target)
        {
            m_target->removeEventFilter(this);
            m_target->disconnect(this);
        }
        m_target = target;
        // A hover pending for the old target must not fire for the new one.
        m_hover.stop();
        if (target)
        {
            // Without tracking, Qt sends moves only while a button is held.
            target->setMouseTracking(true);
            target->installEventFilter(this);
            connect(target, &QObject::destroyed, this, [this] { m_owner.WindowProc(WM_DESTROY, 0, 0); });
        }
    }

    // A hover request: the mouse must now rest for the hover time.
    void Track() { m_hover.start(); }
    void Cancel() { m_hover.stop(); }
    QTimer& HoverTimer() { return m_hover; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_target)
            return false;
        switch (event->type())
        {
        case QEvent::MouseMove:
            // A timer that has already fired stays quiet here; only Track starts it again, so one
            // request gives one hover.
            if (m_hover.isActive())
                m_hover.start(); // the hover time starts again at every move
            m_owner.WindowProc(WM_MOUSEMOVE, 0,
                               PointParam(static_cast<QMouseEvent*>(event)->position().toPoint()));
            break;
        case QEvent::Leave:
            m_hover.stop();
            m_owner.WindowProc(WM_MOUSELEAVE, 0, 0);
            break;
        case QEvent::Wheel:
            // The wheel passes a global point, which WindowProc looks up with widgetAt; moves pass
            // target coordinates.
            m_owner.WindowProc(WM_MOUSEWHEEL, 0,
                               PointParam(static_cast<QWheelEvent*>(event)->globalPosition().toPoint()));
            break;
        case QEvent::ContextMenu:
            m_owner.WindowProc(WM_CONTEXTMENU, 0, 0);
            break;
        case QEvent::Resize:
            m_owner.WindowProc(WM_SIZE, 0, 0);
            break;
        default:
            break;
        }
        // False lets the target handle the event as usual.
        return false;
    }

private:
    QPoint Cursor() const { return m_target ? m_target->mapFromGlobal(QCursor::pos()) : QPoint(); }

    CToolTipWnd_Impl& m_owner;
    QPointer<QWidget> m_target;
    QTimer m_hover;
};

CToolTipWnd_Impl::CToolTipWnd_Impl(int alignment, int tolerance, bool live, bool noTheme)
    : m_bubble(0, alignment, noTheme), m_tolerance(tolerance), m_live(live),
      m_watch(std::make_unique<CEventWatch>(*this))
{
}

CToolTipWnd_Impl::~CToolTipWnd_Impl()
{
    // The sources of callbacks are cut before any member goes, since they call into this object.
    m_ticker.Stop();
    m_watch->Watch(nullptr);
    CSubclassWnd::Attach(nullptr);
}

bool CToolTipWnd_Impl::Attach(QWidget* target)
{
    m_target = target;
    CSubclassWnd::Attach(target);
    m_watch->Watch(target);
    return m_bubble.Create(target);
}

bool CToolTipWnd_Impl::CursorShowing() const
{
    if (const QCursor* cursor = QApplication::overrideCursor(); cursor && cursor->shape() == Qt::BlankCursor)
        return false;
    return m_target == nullptr || m_target->cursor().shape() != Qt::BlankCursor;
}

void CToolTipWnd_Impl::HideBubble()
{
    if (m_bubble.IsCreated())
        m_bubble.hide();
}

// Needs text, a point inside the target and, for a live tooltip, a visible cursor; otherwise the
// bubble is hidden and OnHideToolTip runs, even if nothing was showing. With the target's corner
// at global (100, 200), point (30, 40) puts the bubble at (146, 256).
void CToolTipWnd_Impl::Update(const QPoint& point, const SToolTipContent& content)
{
    if (!m_bubble.IsCreated() || m_target == nullptr)
        return;
    if (!content.text.isEmpty() && m_target->rect().contains(point) && (!m_live || CursorShowing()))
    {
        m_bubble.Show(m_target->mapToGlobal(point) + QPoint(16, 16), content.text, content.images);
        OnShowToolTip(point.x(), point.y());
    }
    else
    {
        m_bubble.hide();
        OnHideToolTip();
    }
}

void CToolTipWnd_Impl::OnHover()
{
    m_hoverPoint = m_target->mapFromGlobal(QCursor::pos());
    Update(m_hoverPoint, GetHoverToolTip(m_hoverPoint.x(), m_hoverPoint.y()));
    // Set even when the content was empty, which keeps move tooltips off until the mouse leaves
    // the tolerance.
    m_shown = true;
    if (m_live)
        m_ticker.StartSeconds(1);
}

// Asks again for the same hover point, so the text follows changing data under a resting mouse.
void CToolTipWnd_Impl::OnTik(winx::TickerNumber<1>)
{
    if (m_shown && m_target)
        Update(m_hoverPoint, GetHoverToolTip(m_hoverPoint.x(), m_hoverPoint.y()));
}

LRESULT CToolTipWnd_Impl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_target == nullptr)
        return DefWindowProc(message, wParam, lParam);
    switch (message)
    {
    case WM_MOUSEMOVE:
    {
        const QPoint point = ParamPoint(lParam);
        // A repeated move to the same point would only ask for the same content again.
        if (point == m_lastMovePoint)
            break;
        m_lastMovePoint = point;
        // The axes are tested separately: with tolerance 3 and a hover at (50, 50), (53, 47) keeps
        // the tooltip and (54, 50) ends it.
        if (m_shown && (std::abs(m_hoverPoint.x() - point.x()) > m_tolerance ||
                        std::abs(m_hoverPoint.y() - point.y()) > m_tolerance))
        {
            m_shown = false;
            if (m_live)
                m_ticker.Stop();
            HideBubble();
            OnHideToolTip();
            // Cleared so that the next block asks for a new hover within this same move.
            m_tracking = false;
        }
        if (!m_tracking)
        {
            m_watch->Track();
            m_tracking = true;
        }
        if (!m_shown)
            Update(point, GetMoveToolTip(point.x(), point.y()));
        break;
    }
    case WM_MOUSEHOVER:
        OnHover();
        break;
    case WM_MOUSEWHEEL:
        // Turning the wheel may change what lies under a still mouse, so the hover content is
        // fetched at once.
        if (QApplication::widgetAt(ParamPoint(lParam)) == m_target)
            OnHover();
        break;
    case WM_SIZE:
        // What lies under the hover point changed with the size: the shown text no longer tells of it.
        if (!m_shown && (!m_bubble.IsCreated() || !m_bubble.isVisible()))
            break;
        [[fallthrough]];
    case WM_MOUSELEAVE:
        m_tracking = false;
        HideBubble();
        // Forgetting the last point lets a return to that very point count as a move.
        m_lastMovePoint = QPoint(-1, -1);
        m_shown = false;
        m_ticker.Stop();
        OnHideToolTip();
        break;
    case WM_CONTEXTMENU:
        HideBubble();
        OnHideToolTip();
        break;
    case WM_DESTROY:
        // The target is going: nothing may reach it any more.
        m_ticker.Stop();
        m_shown = false;
        m_tracking = false;
        HideBubble();
        m_watch->Watch(nullptr);
        // From here on WindowProc only forwards, so the dead pointer is not used.
        m_target = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProc(message, wParam, lParam);
}
} // namespace mfcx
