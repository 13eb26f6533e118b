/*
 * Draw lays the line out and stores the link's rectangle and text; the mouse methods then work on
 * that stored layout, so they react to nothing before the first Draw. A move has to be passed on
 * before the cursor request, which reads only the hover flag.
 */
#include "mfcx/widgets/TextLink.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

namespace mfcx
{
namespace
{
QColor FromColourRef(unsigned colour)
{
    // The lowest byte is red, so 0x00FF0000 gives (0, 0, 255), blue.
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

int Width(const QFontMetrics& metrics, const QString& text)
{
    return text.isEmpty() ? 0 : metrics.horizontalAdvance(text);
}
} // namespace

CTextLink::CTextLink(ClickAction action) : m_action(std::move(action)) {}

void CTextLink::SetFont(const QFont& font)
{
    m_font = font;
    m_font->setUnderline(true);
}

void CTextLink::Draw(QPainter& painter, int x, int y, const QString& prefix, const QString& linkText,
                     const QString& suffix, unsigned alignment)
{
    // The first painter's font is kept; later painter fonts change only prefix and suffix.
    if (!m_font)
        SetFont(painter.font());
    m_linkText = linkText;
    if (linkText.isEmpty())
    {
        // Clears the old rectangle so that a vanished link cannot be clicked.
        m_linkRect = QRect();
        return;
    }
    const QFontMetrics plain(painter.font());
    const QFontMetrics link(*m_font, painter.device());
    const int prefixWidth = Width(plain, prefix);
    const int linkWidth = Width(link, linkText);
    const int suffixWidth = Width(plain, suffix);
    const int sum = prefixWidth + linkWidth + suffixWidth;
    // With widths 20, 30 and 15, x = 100 becomes 35 here, or 68 when centred.
    if (alignment == TA_RIGHT)
        x -= sum;
    else if (alignment == TA_CENTER)
        x -= sum / 2;
    m_linkRect = QRect(x + prefixWidth, y, linkWidth, link.height());

    // Text is placed by its top, as with top alignment; Qt draws at the baseline.
    const QFont oldFont = painter.font();
    const QPen oldPen = painter.pen();
    if (!prefix.isEmpty())
        painter.drawText(x, y + plain.ascent(), prefix);
    painter.setFont(*m_font);
    painter.setPen(FromColourRef(m_visited ? kVisitedColour : kLinkColour));
    painter.drawText(x + prefixWidth, y + link.ascent(), linkText);
    painter.setPen(oldPen);
    painter.setFont(oldFont);
    if (!suffix.isEmpty())
        painter.drawText(x + prefixWidth + linkWidth, y + plain.ascent(), suffix);
}

void CTextLink::OnMouseMove(const QPoint& point)
{
    m_hovered = m_linkRect.contains(point);
}

bool CTextLink::OnClick(const QPoint& point, QWidget* view)
{
    if (!m_linkRect.contains(point))
        return false;
    if (!m_action)
        throw std::bad_function_call();
    // A copy, because the action may cause a redraw that replaces the member.
    const QString text = m_linkText;
    // The action runs on visited links too.
    if (m_action(text) && !m_visited)
    {
        // Only schedules a repaint, which sees the flag set below.
        if (view)
            view->update();
        m_visited = true;
    }
    return true;
}

bool CTextLink::OnSetCursor(QWidget* view) const
{
    if (!m_hovered || view == nullptr)
        return false;
    view->setCursor(Qt::PointingHandCursor);
    return true;
}
} // namespace mfcx
