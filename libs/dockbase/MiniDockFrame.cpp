/*
 * Draws the caption of a floating panel and turns mouse input on it into window commands. Paint
 * and the mouse handlers compute the button rectangles with the same two functions, so what is
 * drawn and what is hit agree. A press only sets a flag; the release over the same button queues a
 * command, and the menu's actions send theirs directly, both ending in OnSysCommand. The maximised
 * flag, shared by painting, menu and mouse, decides which glyph and command apply and whether the
 * panel may be dragged.
 */
#include "dockbase/MiniDockFrame.h"

#include "dockbase/DockMainFrameBase.h"
#include "dockbase/DockPanel.h"
#include "dockbase/PanelCaption.h"
#include "env/ContextScope.h"
#include "mfcx/widgets/SystemMetrics.h"
#include "win/Types.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace dockbase
{
namespace
{
// The line is passed in by the caller because __LINE__ written here would be the same for every
// text.
QString Text(const char16_t* text, int line)
{
    return QString::fromUtf16(env::TranslateText(text, __FILE__, line));
}

QColor SysColour(int index)
{
    const COLORREF c = mfcx::GetSysColor(index);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

constexpr int kButton = CPanelCaption::kCaptionSize - 3;

// Light edges at the top and left with dark ones at the bottom and right look raised; pressed
// swaps the two. The dark or light second pair is drawn last and so owns the corners it shares
// with the first.
void DrawButtonFrame(QPainter& painter, const QRect& button, bool pressed)
{
    painter.fillRect(button, SysColour(mfcx::COLOR_BTNFACE));
    const QColor light = SysColour(mfcx::COLOR_BTNHIGHLIGHT);
    const QColor dark = SysColour(mfcx::COLOR_BTNSHADOW);
    painter.setPen(pressed ? dark : light);
    painter.drawLine(button.topLeft(), button.topRight());
    painter.drawLine(button.topLeft(), button.bottomLeft());
    painter.setPen(pressed ? light : dark);
    painter.drawLine(button.bottomLeft(), button.bottomRight());
    painter.drawLine(button.topRight(), button.bottomRight());
}
} // namespace

// The panel is the QObject parent, so it deletes this object and m_panel stays valid for the
// object's lifetime.
CXMiniDockFrameWnd::CXMiniDockFrameWnd(CDockPanel* panel) : QObject(panel), m_panel(panel)
{
}

CXMiniDockFrameWnd::~CXMiniDockFrameWnd()
{
    // The menu was made without a parent, so nothing else deletes it; its actions go with it.
    delete m_menu;
}

QRect CXMiniDockFrameWnd::CloseButtonRect(const QRect& caption)
{
    const int offset = (caption.height() - kButton) / 2;
    // right() is the last pixel inside the rectangle, hence the + 1: the button ends exactly
    // offset pixels before the caption's edge. With a caption of kCaptionSize + 2 the spare height
    // is 5, so offset is 2, leaving 2 pixels above and 3 below.
    return QRect(caption.right() - offset - kButton + 1, caption.top() + offset, kButton, kButton);
}

QRect CXMiniDockFrameWnd::MaximiseButtonRect(const QRect& caption)
{
    const QRect close = CloseButtonRect(caption);
    // One button width plus 2 to the left, which leaves two blank pixels between the buttons.
    return close.translated(-kButton - 2, 0);
}

bool CXMiniDockFrameWnd::IsCaptionActive() const
{
    const QWidget* active = QApplication::activeWindow();
    const QWidget* main = m_panel->GetFrame() ? m_panel->GetFrame()->window() : nullptr;
    // The test for a null active window matters: with no frame main is null too, and the two would
    // compare equal while another application is in front.
    return m_panel->IsActivePanel() && active && (active == main || active == m_panel);
}

void CXMiniDockFrameWnd::Paint(QPainter& painter, const QRect& caption) const
{
    const bool active = IsCaptionActive();
    painter.fillRect(caption, SysColour(active ? mfcx::COLOR_ACTIVECAPTION : mfcx::COLOR_INACTIVECAPTION));
    const QRect maximise = MaximiseButtonRect(caption);
    const QRect close = CloseButtonRect(caption);

    painter.setFont(mfcx::GetSystemFont(mfcx::ESystemFont::caption));
    painter.setPen(SysColour(mfcx::COLOR_CAPTIONTEXT));
    // The text starts 4 pixels in and ends one blank pixel before the maximise button; a longer
    // title is cut with an ellipsis to that width.
    const QRect text(caption.left() + 4, caption.top(), maximise.left() - 1 - caption.left() - 4, caption.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(m_panel->windowTitle(), Qt::ElideRight, text.width()));

    DrawButtonFrame(painter, maximise, m_maxPressed);
    DrawButtonFrame(painter, close, m_closePressed);
    painter.save();
    painter.setPen(SysColour(mfcx::COLOR_BTNTEXT));
    // drawRect's outline is one pixel wider and higher than its rectangle, so 3 and -4 give equal
    // margins of 3. A pressed button's glyph moves one pixel right and down.
    const QRect glyph = maximise.adjusted(3, 3, -4, -4).translated(m_maxPressed ? 1 : 0, m_maxPressed ? 1 : 0);
    if (m_maximised)
    {
        // Restore: two overlapping windows.
        const QRect back = glyph.adjusted(3, 0, 0, -3);
        const QRect front = glyph.adjusted(0, 3, -3, 0);
        painter.drawRect(back);
        // Filling the front window first hides the part of the back one that it covers.
        painter.fillRect(front, SysColour(mfcx::COLOR_BTNFACE));
        painter.drawRect(front);
        painter.drawLine(front.topLeft() + QPoint(0, 1), front.topRight() + QPoint(0, 1));
    }
    else
    {
        painter.drawRect(glyph);
        painter.drawLine(glyph.topLeft() + QPoint(0, 1), glyph.topRight() + QPoint(0, 1));
    }
    const QRectF cross = QRectF(close).adjusted(4, 4, -4, -4).translated(m_closePressed ? 1 : 0, m_closePressed ? 1 : 0);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(SysColour(mfcx::COLOR_BTNTEXT), 1.6));
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
    // Undoes the pen and the antialiasing, so the caller's painter does not keep them.
    painter.restore();
}

QMenu* CXMiniDockFrameWnd::GetSystemMenu()
{
    // Built once; m_maximise, m_restore and m_allowDocking are null until then, so
    // UpdateMenuStates may run only after this block.
    if (!m_menu)
    {
        m_menu = new QMenu;
        m_allowDocking = m_menu->addAction(Text(u"Allow Docking", __LINE__));
        m_allowDocking->setCheckable(true);
        connect(m_allowDocking, &QAction::triggered, this, [this] { OnSysCommand(ID_ALLOW_DOCKING); });
        connect(m_menu->addAction(Text(u"Close", __LINE__)), &QAction::triggered, this,
                [this] { OnSysCommand(SC_CLOSE); });
        m_menu->addSeparator();
        m_maximise = m_menu->addAction(Text(u"Maximize\tShift +", __LINE__));
        connect(m_maximise, &QAction::triggered, this, [this] { OnSysCommand(SC_MAXIMIZE); });
        m_restore = m_menu->addAction(Text(u"Restore\tShift -", __LINE__));
        connect(m_restore, &QAction::triggered, this, [this] { OnSysCommand(SC_RESTORE); });
    }
    UpdateMenuStates();
    return m_menu;
}

void CXMiniDockFrameWnd::UpdateMenuStates()
{
    m_maximise->setEnabled(!m_maximised);
    m_restore->setEnabled(m_maximised);
    // A checkable action flips its own mark when clicked, so the mark is set again from the
    // panel's dock style, where any alignment bit means docking is allowed.
    m_allowDocking->setChecked(m_panel->GetDockStyle() & CBRS_ALIGN_ANY);
}

bool CXMiniDockFrameWnd::OnSysCommand(int command)
{
    // Maximising twice or restoring an unmaximised panel does nothing but still counts as handled.
    // The first guard keeps the saved rectangle from being overwritten by the maximised one.
    switch (command)
    {
    case ID_ALLOW_DOCKING:
        m_panel->OnPanelCommand(ID_ALLOW_DOCKING);
        return true;
    case SC_MAXIMIZE:
        if (!m_maximised)
            Maximise();
        return true;
    case SC_RESTORE:
        if (m_maximised)
            Restore();
        return true;
    case SC_CLOSE:
        // The frame's close: the view goes back to the document and the panel closes.
        m_panel->hide();
        mfcx::SendMessage(m_panel, WM_DOCK_CLOSEPANEL, 0, 0);
        return true;
    default:
        return false;
    }
}

void CXMiniDockFrameWnd::Maximise()
{
    if (!m_panel->isFloating())
        return;
    // The screen under the panel's centre wins, so a panel lying across two screens fills the one
    // its middle is on. A centre outside all screens falls back to the panel's own screen.
    QScreen* screen = QGuiApplication::screenAt(m_panel->frameGeometry().center());
    if (!screen)
        screen = m_panel->screen();
    if (!screen)
        return;
    // Must be taken before the panel is resized. It is geometry(), without the window frame,
    // because setGeometry in Restore expects the same kind of rectangle.
    m_restoreRect = m_panel->geometry();
    m_maximised = true;
    m_panel->setGeometry(screen->availableGeometry());
    m_panel->GetCaption()->update();
}

void CXMiniDockFrameWnd::Restore()
{
    // Cleared before the geometry changes, so code that runs on the move or resize already sees a
    // normal panel.
    m_maximised = false;
    m_panel->setGeometry(m_restoreRect);
    if (m_panel->GetFrame())
        m_panel->GetFrame()->FloatControlBar(m_panel, m_restoreRect.topLeft());
    m_panel->GetCaption()->update();
}

// Arms a button or claims the press; the command itself waits for the release. Presses of other
// mouse buttons are left to the caller.
bool CXMiniDockFrameWnd::MousePress(QMouseEvent* event, const QRect& caption)
{
    if (event->button() != Qt::LeftButton)
        return false;
    const QPoint at = event->position().toPoint();
    if (MaximiseButtonRect(caption).contains(at))
        m_maxPressed = true;
    else if (CloseButtonRect(caption).contains(at))
        m_closePressed = true;
    else if (!m_maximised)
    {
        mfcx::SendMessage(m_panel, WM_DOCK_ACTIVATE, 1, 0);
        return false; // a drag of the panel
    }
    // A maximised frame stays where it is.
    return true;
}

bool CXMiniDockFrameWnd::MouseMove(QMouseEvent* event, const QRect& caption)
{
    const QPoint at = event->position().toPoint();
    // A drag begun on a button, or passing over one, is kept from the panel so that it does not
    // move the window.
    if (event->buttons() & Qt::LeftButton)
    {
        if (m_maxPressed || MaximiseButtonRect(caption).contains(at))
            return true;
        if (m_closePressed || CloseButtonRect(caption).contains(at))
            return true;
    }
    return m_maximised;
}

bool CXMiniDockFrameWnd::MouseRelease(QMouseEvent* event, const QRect& caption)
{
    const QPoint at = event->position().toPoint();
    if (m_maxPressed)
    {
        m_maxPressed = false;
        // Releasing outside the button cancels. The command is chosen now but runs from the event
        // loop, after this mouse event is finished, and is dropped if this object is deleted
        // first.
        if (MaximiseButtonRect(caption).contains(at))
            QMetaObject::invokeMethod(
                this, [this, command = m_maximised ? SC_RESTORE : SC_MAXIMIZE] { OnSysCommand(command); },
                Qt::QueuedConnection);
        return true;
    }
    if (m_closePressed)
    {
        m_closePressed = false;
        if (CloseButtonRect(caption).contains(at))
            QMetaObject::invokeMethod(this, [this] { OnSysCommand(SC_CLOSE); }, Qt::QueuedConnection);
        return true;
    }
    return m_maximised;
}

// Over a button the double click is swallowed. Elsewhere it restores a maximised panel, and
// maximises a normal one only if docking is not allowed.
bool CXMiniDockFrameWnd::MouseDoubleClick(QMouseEvent* event, const QRect& caption)
{
    const QPoint at = event->position().toPoint();
    if (MaximiseButtonRect(caption).contains(at) || CloseButtonRect(caption).contains(at))
        return true;
    if (m_maximised)
        OnSysCommand(SC_RESTORE);
    else if (!(m_panel->GetDockStyle() & CBRS_ALIGN_ANY))
        OnSysCommand(SC_MAXIMIZE);
    else
        return false; // the panel docks
    return true;
}
} // namespace dockbase
