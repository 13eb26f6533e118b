/*
 * Paints a panel's title strip and sorts its mouse events between the strip, the floating frame
 * and the panel. Each handler first asks the panel for its mini frame: if there is one, painting
 * and input go to it with the whole widget as caption, otherwise the docked strip and its single
 * close button are used. Events nobody claims are ignored, which in Qt passes them to the parent,
 * the panel, for dragging, floating and docking. The docked layout runs from the orientation to
 * the strip, and from the strip to the button and the text.
 */
#include "dockbase/PanelCaption.h"

#include "dockbase/DockMainFrameBase.h"
#include "dockbase/DockPanel.h"
#include "dockbase/MiniDockFrame.h"
#include "env/ContextScope.h"
#include "mfcx/widgets/SystemMetrics.h"
#include "win/Types.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace dockbase
{
namespace
{
QColor CaptionSysColour(int index)
{
    const COLORREF c = mfcx::GetSysColor(index);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The caption font: bold, 8.6 points at 96 dots per inch, made once; the painter turns it for the
// vertical strip.
const QFont& CaptionFont()
{
    static const QFont font = [] {
        QFont f(QStringLiteral("Tahoma"));
        f.setBold(true);
        // Integer arithmetic in tenths of a point: 86 * 96 / 720 is 8256 / 720, which gives 11
        // pixels.
        f.setPixelSize(86 * 96 / 720);
        return f;
    }();
    return font;
}

void DrawCloseGlyph(QPainter& painter, const QRect& button, const QColor& colour, bool pressed)
{
    painter.save();
    QPen pen(colour, 1.6);
    painter.setPen(pen);
    painter.setRenderHint(QPainter::Antialiasing);
    // The cross keeps 4 pixels from the button's edges and moves one pixel right and down while
    // pressed.
    const QRectF glyph = QRectF(button).adjusted(4, 4, -4, -4).translated(pressed ? 1 : 0, pressed ? 1 : 0);
    painter.drawLine(glyph.topLeft(), glyph.bottomRight());
    painter.drawLine(glyph.topRight(), glyph.bottomLeft());
    painter.restore();
}
} // namespace

CPanelCaption::CPanelCaption(CDockPanel* panel) : QWidget(panel), m_panel(panel)
{
}

bool CPanelCaption::IsVertical() const
{
    // A floating panel is horizontal even when its vertical title bar feature is set.
    return !m_panel->isFloating() && m_panel->features().testFlag(QDockWidget::DockWidgetVerticalTitleBar);
}

QSize CPanelCaption::sizeHint() const
{
    // Only the thickness is meaningful, 60 being a modest length along the panel's edge; it must
    // match the offsets in StripRect.
    return IsVertical() ? QSize(kCaptionSize + 2, 60) : QSize(60, kCaptionSize + 2);
}

QRect CPanelCaption::StripRect() const
{
    const QRect r = rect();
    // Both corners are inside the rectangle, so the strip is kCaptionSize - 1 thick. In the hinted
    // thickness of kCaptionSize + 2 that leaves two blank pixels before it and one after.
    return IsVertical() ? QRect(QPoint(r.left() + 2, r.top() + 4), QPoint(r.left() + kCaptionSize, r.bottom() - 1))
                        : QRect(QPoint(r.left() + 3, r.top() + 2), QPoint(r.right() - 2, r.top() + kCaptionSize));
}

QRect CPanelCaption::CloseButtonRect() const
{
    const QRect strip = StripRect();
    const int size = kCaptionSize - 3;
    // The button is two pixels smaller than the strip is thick, so one pixel shows on either side.
    // It sits at the top of a vertical strip and at the right end of a horizontal one.
    return IsVertical() ? QRect(strip.left() + 1, strip.top() + 1, size, size)
                        : QRect(strip.right() - size, strip.top() + 1, size, size);
}

// Without themes both colours are the same, so the gradient fill comes out flat.
std::pair<QColor, QColor> CPanelCaption::CaptionColours(bool active)
{
    const QColor first = CaptionSysColour(active ? mfcx::COLOR_ACTIVECAPTION : mfcx::COLOR_INACTIVECAPTION);
    const QColor second = mfcx::IsThemed()
                              ? CaptionSysColour(active ? mfcx::COLOR_GRADIENTACTIVECAPTION : mfcx::COLOR_GRADIENTINACTIVECAPTION)
                              : first;
    return {first, second};
}

void CPanelCaption::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (CXMiniDockFrameWnd* frame = m_panel->GetMiniFrame())
        frame->Paint(painter, rect());
    else
        PaintDocked(painter);
}

void CPanelCaption::PaintDocked(QPainter& painter)
{
    const QRect strip = StripRect();
    const bool vertical = IsVertical();
    // The active colours need both the active panel and the main window in front; a panel without
    // a frame is drawn inactive.
    const bool active = m_panel->IsActivePanel() && m_panel->GetFrame() &&
                        QApplication::activeWindow() == m_panel->GetFrame()->window();
    const auto [first, second] = CaptionColours(active);
    FillGradient(painter, strip, 1000, first, second, !vertical);

    const QRect button = CloseButtonRect();
    const QColor text = CaptionSysColour(mfcx::COLOR_CAPTIONTEXT);
    DrawCloseGlyph(painter, button, text, m_closePressed);

    painter.setFont(CaptionFont());
    painter.setPen(text);
    constexpr int kMargin = 3;
    if (vertical)
    {
        // Three pixels stay free below the button and a little more at the strip's end. With the
        // button ending at 16 and the strip at 100, the text runs from 19 to 96.
        const QRect textRect(strip.left(), button.bottom() + kMargin, strip.width(),
                             strip.bottom() - kMargin - button.bottom() - kMargin);
        painter.save();
        // The clip is set before the painter is turned, while textRect still means widget
        // coordinates.
        painter.setClipRect(textRect);
        // With the origin at the bottom left and a quarter turn anticlockwise, the title reads
        // upwards. The text rectangle therefore starts at 0, 0 and has width and height exchanged.
        painter.translate(textRect.left(), textRect.bottom());
        painter.rotate(-90);
        painter.drawText(QRect(0, 0, textRect.height(), textRect.width()), Qt::AlignLeft | Qt::AlignVCenter,
                         m_panel->windowTitle());
        painter.restore();
    }
    else
    {
        const QRect textRect(strip.left() + kMargin, strip.top(), button.left() - kMargin - strip.left() - kMargin,
                             strip.height());
        // A title that is too long is cut off here, without an ellipsis.
        painter.setClipRect(textRect);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, m_panel->windowTitle());
    }
}

void CPanelCaption::mousePressEvent(QMouseEvent* event)
{
    if (CXMiniDockFrameWnd* frame = m_panel->GetMiniFrame())
    {
        // Returning without ignore() keeps the event accepted, so the panel does not see it;
        // update() shows the pressed button.
        if (frame->MousePress(event, rect()))
            return update();
    }
    else if (event->button() == Qt::LeftButton && CloseButtonRect().contains(event->position().toPoint()))
    {
        // Only arms the button; mouseReleaseEvent closes the panel if the pointer is still on it.
        m_closePressed = true;
        return update();
    }
    if (m_panel->GetView())
        mfcx::SendMessage(m_panel, WM_DOCK_ACTIVATE, 1, 0);
    event->ignore(); // the panel drags itself
}

void CPanelCaption::mouseMoveEvent(QMouseEvent* event)
{
    if (CXMiniDockFrameWnd* frame = m_panel->GetMiniFrame(); frame && frame->MouseMove(event, rect()))
        return update();
    event->ignore();
}

void CPanelCaption::mouseReleaseEvent(QMouseEvent* event)
{
    if (CXMiniDockFrameWnd* frame = m_panel->GetMiniFrame())
    {
        if (frame->MouseRelease(event, rect()))
            return update();
    }
    else if (m_closePressed)
    {
        // The flag is cleared and the repaint requested before the close command, so nothing here
        // touches the caption after the panel has acted on it. A release away from the button only
        // cancels.
        m_closePressed = false;
        update();
        if (CloseButtonRect().contains(event->position().toPoint()))
            m_panel->OnCloseCommand();
        return;
    }
    event->ignore();
}

void CPanelCaption::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (CXMiniDockFrameWnd* frame = m_panel->GetMiniFrame(); frame && frame->MouseDoubleClick(event, rect()))
        return update();
    event->ignore(); // the panel floats or docks
}

void CPanelCaption::contextMenuEvent(QContextMenuEvent* event)
{
    if (CXMiniDockFrameWnd* frame = m_panel->GetMiniFrame())
    {
        // A right click on a button opens no menu, yet is still consumed by the return below.
        if (!CXMiniDockFrameWnd::MaximiseButtonRect(rect()).contains(event->pos()) &&
            !CXMiniDockFrameWnd::CloseButtonRect(rect()).contains(event->pos()))
            frame->GetSystemMenu()->popup(event->globalPos());
        return;
    }
    if (m_panel->GetView())
        mfcx::SendMessage(m_panel, WM_DOCK_ACTIVATE, 1, 0);
    // The docked bar's own menu: docking permission and closing.
    auto* menu = new QMenu(this);
    // This menu is made anew for each click and deletes itself on closing, unlike the floating
    // frame's menu, which is kept. Its check mark is therefore read from the dock style once,
    // here.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* allow = menu->addAction(QString::fromUtf16(env::TranslateText(u"Allow Docking", __FILE__, __LINE__)));
    allow->setCheckable(true);
    allow->setChecked(m_panel->GetDockStyle() & CBRS_ALIGN_ANY);
    // The panel is both the connection's context and the captured pointer, so the handler does not
    // use the caption and is disconnected if the panel is deleted.
    connect(allow, &QAction::triggered, m_panel, [panel = m_panel] { panel->OnPanelCommand(ID_ALLOW_DOCKING); });
    connect(menu->addAction(QString::fromUtf16(env::TranslateText(u"Close", __FILE__, __LINE__))),
            &QAction::triggered, m_panel, [panel = m_panel] { panel->OnPanelCommand(ID_HIDE_PANEL); });
    menu->popup(event->globalPos());
}
} // namespace dockbase
