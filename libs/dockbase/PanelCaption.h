#pragma once
// The title bar of a panel. Docked: a gradient strip in the caption colours with the title in bold and a
// close button, a vertical strip at the left when the panel is docked at the top or bottom. Floating: the
// panel's frame draws and drives it (CXMiniDockFrameWnd).

#include <QWidget>

namespace dockbase
{
class CDockPanel;

class CPanelCaption : public QWidget
{
public:
    static constexpr int kCaptionSize = 18;

    explicit CPanelCaption(CDockPanel* panel);

    bool IsVertical() const;
    // The gradient strip and the close button, in this widget's coordinates.
    QRect StripRect() const;
    QRect CloseButtonRect() const;
    // The two ends of the gradient: the caption colour of the state, and the gradient colour when
    // gradient captions are on (with themes), else the same colour again.
    static std::pair<QColor, QColor> CaptionColours(bool active);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void PaintDocked(QPainter& painter);

    CDockPanel* m_panel;
    bool m_closePressed = false;
};
} // namespace dockbase
