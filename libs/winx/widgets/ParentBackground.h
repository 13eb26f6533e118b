#pragma once
// Painting a control's background the way its parent paints behind it.

class QPainter;
class QWidget;

namespace winx
{
// The control-colour request a parent answers with the brush for a static control's background:
// wParam the QPainter*, lParam the QWidget*; the answer is a const QBrush* the parent keeps, or 0.
inline constexpr unsigned WM_CTLCOLORSTATIC = 0x0138;

// Fills the rectangle (right and bottom excluded): white on a printer; else the brush the window's
// parent answers to WM_CTLCOLORSTATIC; else the palette's button colour. The painter's brush is kept.
void DrawParentBackground(QPainter& painter, QWidget* window, int left, int top, int right, int bottom);
} // namespace winx
