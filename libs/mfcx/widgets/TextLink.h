#pragma once
// One clickable part of a line that a window draws itself: the window draws prefix, link and suffix
// through Draw and forwards its mouse moves, clicks and cursor requests. The link is underlined and blue,
// purple once its action succeeded.

#include <QFont>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class QPainter;
class QWidget;

namespace mfcx
{
// Horizontal text alignments of Draw's point, as a device context's text alignment.
inline constexpr unsigned TA_LEFT = 0;
inline constexpr unsigned TA_RIGHT = 2;
inline constexpr unsigned TA_CENTER = 6;

class CTextLink
{
public:
    using ClickAction = std::function<bool(const QString& linkText)>;

    static constexpr unsigned kLinkColour = 0x00FF0000;    // COLORREF: blue
    static constexpr unsigned kVisitedColour = 0x00800080; // COLORREF: purple

    explicit CTextLink(ClickAction action);

    // The link font becomes an underlined copy of the font.
    void SetFont(const QFont& font);

    // Draws at (x, y), the top of the line; x is the left, right or centre of the whole text by the
    // alignment (other values count as left).
    void Draw(QPainter& painter, int x, int y, const QString& prefix, const QString& linkText,
              const QString& suffix, unsigned alignment = TA_LEFT);

    void OnMouseMove(const QPoint& point);
    // Whether the point was on the link. A successful action marks the link visited and repaints the
    // view. An empty action throws std::bad_function_call.
    bool OnClick(const QPoint& point, QWidget* view);
    // Gives the view the hand cursor while the link is hovered; false (cursor left alone) otherwise.
    bool OnSetCursor(QWidget* view) const;

    const QRect& GetLinkRect() const { return m_linkRect; }
    const QString& GetLinkText() const { return m_linkText; }
    bool IsVisited() const { return m_visited; }
    bool IsHovered() const { return m_hovered; }

private:
    std::optional<QFont> m_font;
    QString m_linkText;
    bool m_visited = false;
    bool m_hovered = false;
    QRect m_linkRect;
    ClickAction m_action;
};
} // namespace mfcx
