/*
 * Provides the base for toolbar widgets that host controls, and helpers that put checkable and
 * two-part command buttons on a toolbar. The base makes its controls on first show, filters their
 * mouse presses so that customising picks up the whole widget, and answers tooltip requests by hit
 * test, then text lookup. Customise mode, the flag telling whether a button survived its press and
 * the table of command checks are shared by the whole process.
 */
#include "otx/WndBtnBase.h"

#include "mfcx/widgets/CmdTarget.h"
#include "mfcx/widgets/CommandManager.h"
#include "mfcx/widgets/Resources.h"
#include "mfcx/widgets/SystemMetrics.h"
#include "otx/CustomizeDialog.h"
#include "winx/widgets/UxTheme.h"

#include <QAction>
#include <QCoreApplication>
#include <QFontInfo>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <qdrawutil.h>

namespace otx
{
namespace
{
std::map<int, bool>& CheckTable()
{
    static std::map<int, bool> table;
    return table;
}

// Takes a press on the arrow half of a two-part button and routes the arrow's command instead of
// showing the button's menu (an empty one, there for the arrow only).
class CArrowPress : public QObject
{
public:
    // Owned by the button, so it goes when the button does; the command manager is only watched,
    // and once it is gone presses pass through to the button.
    CArrowPress(QToolButton* button, mfcx::CCommandManager& commands, int command)
        : QObject(button), m_button(button), m_commands(&commands), m_command(command)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched != m_button || (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
                                    type != QEvent::MouseButtonRelease))
            return false;
        // The press that closed the open menu comes again to the button under it: it only closes, and the
        // button, shown down meanwhile, takes no click.
        if (m_dropped)
            return true;
        // Only a press starts the arrow command, so outside a running one the release is the
        // button's own.
        if (type == QEvent::MouseButtonRelease)
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !m_button->isEnabled() || !m_commands ||
            !ArrowRect().contains(mouse->position().toPoint()))
            return false;
        // The command may destroy the button and this filter with it, so no member is touched
        // afterwards unless this pointer still holds.
        const QPointer<CArrowPress> self(this);
        // Raised before the command runs, since a menu it opens can run an event loop that
        // delivers further presses here.
        m_dropped = true;
        m_button->setDown(true);
        m_commands->Execute(m_command);
        if (self)
        {
            m_dropped = false;
            if (m_button)
                m_button->setDown(false);
        }
        // Swallowed even if the button is gone; otherwise the button's own handler would open the
        // empty menu.
        return true;
    }

private:
    // The style gives a separate arrow rectangle only for a button said to have a menu and a
    // menu-button popup, so both features are set by hand.
    QRect ArrowRect() const
    {
        QStyleOptionToolButton option;
        option.initFrom(m_button);
        option.features = QStyleOptionToolButton::MenuButtonPopup | QStyleOptionToolButton::HasMenu;
        option.subControls = QStyle::SC_ToolButton | QStyle::SC_ToolButtonMenu;
        option.toolButtonStyle = m_button->toolButtonStyle();
        option.iconSize = m_button->iconSize();
        return m_button->style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu,
                                                 m_button);
    }

    QPointer<QToolButton> m_button;
    QPointer<mfcx::CCommandManager> m_commands;
    int m_command;
    bool m_dropped = false;
};

// Raised by a press and lowered by the destructor. It lives outside the object so that it can
// still be read after the button is gone.
bool g_alive = false;
bool g_customizeMode = false;

// A widget's rectangle in the coordinates of one of its ancestors.
QRect RectIn(const QWidget* ancestor, const QWidget* w)
{
    return QRect(w->mapTo(ancestor, QPoint(0, 0)), w->size());
}
} // namespace

void SetCustomizeMode(bool on)
{
    g_customizeMode = on;
}

bool IsCustomizeMode()
{
    return g_customizeMode;
}

CWndBtnBase::CWndBtnBase(QWidget* parent) : QWidget(parent) {}

CWndBtnBase::~CWndBtnBase()
{
    g_alive = false;
    // The controls go later, in QWidget's destructor, when the table is gone.
    for (const auto& entry : m_toolTips)
        disconnect(entry.first, &QObject::destroyed, this, nullptr);
}

bool CWndBtnBase::IsAlive()
{
    return g_alive;
}

void CWndBtnBase::SetButtonStyle(unsigned style)
{
    m_style = style;
    update();
}

QRect CWndBtnBase::GetControlRect() const
{
    // Two pixels are left free on each side: a 100 by 24 button gives its control 96 by 20 at 2,2.
    return QRect(QPoint(0, 0), size()).adjusted(2, 2, -2, -2);
}

QFont CWndBtnBase::GetControlFont() const
{
    QFont font = mfcx::GetSystemFont(mfcx::ESystemFont::iconTitle);
    const int pixels = QFontInfo(font).pixelSize();
    // The smallest of the system size, the cap and the height inside the 2-pixel margins. A height
    // of 16 allows at most 12; a height of 3 would give -1, so 1 is the floor, as a pixel size
    // must be positive.
    font.setPixelSize(std::max(1, std::min({pixels, kMaxFontPixels, height() - 4})));
    return font;
}

void CWndBtnBase::AddToolTip(QWidget* control, int stringId, bool own)
{
    // There is one slot for the widget's own tip, so a later call replaces it; the other tips are
    // kept per control.
    if (own)
    {
        m_ownToolWindow = control;
        m_ownToolId = stringId;
    }
    else
    {
        // The second value is true only for a control not seen before, so a repeated call changes
        // the text id without connecting again. Erasing on destruction keeps dead pointers out of
        // the hit test.
        if (m_toolTips.insert_or_assign(control, stringId).second)
            connect(control, &QObject::destroyed, this, [this, control] { m_toolTips.erase(control); });
    }
}

int CWndBtnBase::OnToolHitTest(QPoint point, SToolInfo* info) const
{
    // The result is 1 for a hit and -1 for none; info may be null and is left alone on a miss.
    if (!AreToolBarToolTipsOn())
        return -1;
    // Controls with a tip of their own go before the widget's, so they win where the rectangles
    // overlap.
    for (const auto& [control, id] : m_toolTips)
        if (RectIn(this, control).contains(point))
        {
            if (info)
                *info = {TTF_IDISHWND | TTF_CENTERTIP, const_cast<CWndBtnBase*>(this), control, id,
                         RectIn(this, control)};
            return 1;
        }
    if (m_ownToolWindow && RectIn(this, m_ownToolWindow).contains(point))
    {
        if (info)
            *info = {TTF_CENTERTIP, const_cast<CWndBtnBase*>(this), nullptr, m_ownToolId,
                     RectIn(this, m_ownToolWindow)};
        return 1;
    }
    return -1;
}

std::optional<QString> CWndBtnBase::OnToolTipText(const SToolInfo& info) const
{
    int id = 0;
    // For a control, the id comes from the table as it is now, not from the info, so a control
    // removed since the hit test gives no text.
    if (info.flags & TTF_IDISHWND)
    {
        const auto found = m_toolTips.find(info.idWindow);
        if (found == m_toolTips.end())
            return std::nullopt;
        id = found->second;
    }
    else if (info.stringId == m_ownToolId && m_ownToolWindow)
        id = m_ownToolId;
    else
        return std::nullopt;
    QString text = mfcx::GetToolTipText(id);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

bool CWndBtnBase::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip)
    {
        // Controls without a tooltip of their own pass the request up to here.
        const auto* help = static_cast<QHelpEvent*>(event);
        SToolInfo info;
        std::optional<QString> text;
        if (OnToolHitTest(help->pos(), &info) == 1)
            text = OnToolTipText(info);
        // The rectangle limits the tip to its control: it goes when the mouse leaves it. With no
        // text, a tip left from a neighbouring control is taken down.
        if (text)
            QToolTip::showText(help->globalPos(), *text, this, info.rect);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

bool CWndBtnBase::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && watched != this &&
        watched->isWidgetType())
    {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (IsCustomizeMode() || (mouse->modifiers() & Qt::AltModifier))
        {
            // So a hosted control is picked up like the button itself.
            const QPointF pos = static_cast<QWidget*>(watched)->mapTo(this, mouse->position());
            // Posted, not sent, so the button handles the press after the control's event is
            // finished. A press at 5,5 in a control placed at 10,2 arrives as 15,7. The event
            // queue owns and deletes the new event.
            QCoreApplication::postEvent(this,
                                        new QMouseEvent(type, pos, mouse->globalPosition(), mouse->button(),
                                                        mouse->buttons(), mouse->modifiers()));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CWndBtnBase::paintEvent(QPaintEvent* event)
{
    // With the style bit set the edge is left unpainted; otherwise four strips are filled and the
    // middle is not touched.
    m_lastPaintFlag = (m_style & kPaintFlagStyle) != 0;
    if (!m_lastPaintFlag)
    {
        QPainter painter(this);
        const QColor face = palette().color(QPalette::Button);
        const int w = width();
        const int h = height();
        painter.fillRect(0, 0, w, kBandWidth, face);
        painter.fillRect(0, h - kBandWidth, w, kBandWidth, face);
        painter.fillRect(0, 0, kBandWidth, h, face);
        painter.fillRect(w - kBandWidth, 0, kBandWidth, h, face);
    }
    QWidget::paintEvent(event);
}

void CWndBtnBase::mousePressEvent(QMouseEvent* event)
{
    // Both are copied to locals before the base handler, so the test after it needs no member of a
    // button that may be gone.
    const bool alt = (event->modifiers() & Qt::AltModifier) != 0;
    const bool customizing = IsCustomizeMode();
    g_alive = true;
    QWidget::mousePressEvent(event);
    // The press may have destroyed the button: only the process-wide flag is safe to read here.
    if (g_alive && alt && !customizing)
        update();
}

void CWndBtnBase::DrawBorder(QPainter& painter, const QRect& rect) const
{
    // A sunken frame of one dark and one light line, 2 pixels in all under a theme; without one, a
    // middle line makes it 3.
    const bool themed = winx::CUxTheme().IsAppThemed();
    qDrawShadeRect(&painter, rect, palette(), true, 1, themed ? 0 : 1);
}

void CWndBtnBase::showEvent(QShowEvent* event)
{
    // The first placement makes the controls, once, whether or not that works.
    if (!m_created)
    {
        // Set before the call, so a show event raised while the controls are being made does not
        // make them twice.
        m_created = true;
        CreateControls();
        // Reaches children at any depth, but only those that exist now; a control added later does
        // not pass its presses on.
        for (QWidget* child : findChildren<QWidget*>())
            child->installEventFilter(this);
    }
    QWidget::showEvent(event);
}

bool GetToolbarCheck(int id)
{
    // An id never set is added as unchecked, so asking about it gives false.
    return CheckTable()[id];
}

QAction* AddCheckButton(QToolBar* toolbar, mfcx::CCommandManager& commands, int id)
{
    QAction* action = commands.Action(id);
    action->setCheckable(true);
    // Taken from the table, so a button added after the command's state was set starts out in that
    // state.
    action->setChecked(GetToolbarCheck(id));
    toolbar->addAction(action);
    return action;
}

QAction* AddTwoPartButton(QToolBar* toolbar, mfcx::CCommandManager& commands, int id, int arrowCommand)
{
    QAction* action = commands.Action(id);
    toolbar->addAction(action);
    // The toolbar makes its button when the action is added, so the lookup has to follow it. An
    // action shown by another kind of widget gets no arrow.
    if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action)))
    {
        button->setMenu(new QMenu(button));
        // Splits the button: the body still triggers the action for id, while the filter turns
        // arrow presses into arrowCommand.
        button->setPopupMode(QToolButton::MenuButtonPopup);
        button->installEventFilter(new CArrowPress(button, commands, arrowCommand));
    }
    return action;
}

void UpdateToolbarCheck(mfcx::CCmdUI& ui, bool checked)
{
    ui.SetCheck(checked ? 1 : 0);
    // One action per command stands for every toolbar button and menu item, so they all follow.
    CheckTable()[ui.m_nID] = checked;
}
} // namespace otx
