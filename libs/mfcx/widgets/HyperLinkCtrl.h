#pragma once
// An edit turned into a clickable link: its text drawn underlined in the link colour over the parent's
// background, with the hand cursor. A left click hands the text to the owner; when the owner followed
// the link it is drawn as visited. The control never takes the focus or selects text.

#include "mfcx/widgets/XWnd.h"
#include "win/Types.h"

#include <QFont>

#include <functional>
#include <optional>

namespace mfcx
{
// Blue for a link not yet followed, purple for a visited one.
COLORREF GetDefaultLinkColour(bool visited);

class CHyperLinkCtrl : public CXEdit
{
public:
    using ClickCallback = std::function<bool(const QString& text)>;
    using ColourCallback = std::function<COLORREF(bool visited)>;

    CHyperLinkCtrl(ClickCallback onClick, ColourCallback colour, QWidget* parent = nullptr);
    ~CHyperLinkCtrl() override;

    bool IsVisited() const { return m_visited; }
    void SetUnderline(bool underline) { m_underline = underline; }
    // The link font, made from the control's font at the first paint.
    const std::optional<QFont>& GetLinkFont() const { return m_linkFont; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    std::optional<QFont> m_linkFont;
    bool m_visited = false;
    bool m_underline = true;
    ClickCallback m_onClick;
    ColourCallback m_colour;
};
} // namespace mfcx
