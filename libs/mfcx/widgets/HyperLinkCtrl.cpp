/*
 * Paints an edit's text as a link and turns a left press into a call to the owner. The click
 * callback's result decides whether the link becomes visited, which in turn selects the colour at
 * the next paint. The other mouse and focus handlers do nothing, so the base edit never sees those
 * events.
 */
#include "mfcx/widgets/HyperLinkCtrl.h"

#include "winx/widgets/ParentBackground.h"

#include <QMouseEvent>
#include <QPainter>

namespace mfcx
{
COLORREF GetDefaultLinkColour(bool visited)
{
    return visited ? RGB(128, 0, 128) : RGB(0, 0, 255);
}

CHyperLinkCtrl::CHyperLinkCtrl(ClickCallback onClick, ColourCallback colour, QWidget* parent)
    : CXEdit(parent), m_onClick(std::move(onClick)), m_colour(std::move(colour))
{
    setFocusPolicy(Qt::NoFocus);
    // Read-only resets the cursor, so it goes first.
    setReadOnly(true);
    setCursor(Qt::PointingHandCursor);
}

CHyperLinkCtrl::~CHyperLinkCtrl() = default;

void CHyperLinkCtrl::paintEvent(QPaintEvent*)
{
    // The font is built once and kept, so SetUnderline has an effect only before the first paint.
    if (!m_linkFont)
    {
        QFont link = font();
        link.setUnderline(m_underline);
        m_linkFont = link;
    }
    QPainter painter(this);
    winx::DrawParentBackground(painter, this, 0, 0, width(), height());
    painter.setFont(*m_linkFont);
    const COLORREF c = m_colour ? m_colour(m_visited) : GetDefaultLinkColour(m_visited);
    // A COLORREF holds red in its lowest byte: RGB(0, 0, 255) is 0xFF0000, so blue comes from bits
    // 16 to 23.
    painter.setPen(QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    const Qt::Alignment horizontal = (alignment() & Qt::AlignRight) ? Qt::AlignRight : Qt::AlignLeft;
    painter.drawText(rect(), int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), text());
}

void CHyperLinkCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_onClick && m_onClick(text()))
    {
        m_visited = true;
        update();
    }
}

// Swallowed, so the control never selects text or shows a caret.
void CHyperLinkCtrl::mouseReleaseEvent(QMouseEvent*) {}
void CHyperLinkCtrl::mouseDoubleClickEvent(QMouseEvent*) {}
void CHyperLinkCtrl::mouseMoveEvent(QMouseEvent*) {}
void CHyperLinkCtrl::focusInEvent(QFocusEvent*) {}
} // namespace mfcx
