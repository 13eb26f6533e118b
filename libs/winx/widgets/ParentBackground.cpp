/*
 * Paints the area behind a control from the first source that applies, returning once it has
 * filled: the device, then the parent through a message, then a palette.
 */
#include "winx/widgets/ParentBackground.h"

#include "winx/MessageEvent.h"

#include <QBrush>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QWidget>

namespace winx
{
void DrawParentBackground(QPainter& painter, QWidget* window, int left, int top, int right, int bottom)
{
    // Corners become a size: 2, 2, 8, 6 gives 6 by 4 pixels, so column 8 stays untouched.
    const QRect rect(left, top, right - left, bottom - top);
    if (painter.device() && painter.device()->devType() == QInternal::Printer)
    {
        painter.fillRect(rect, Qt::white);
        return;
    }
    if (window && window->parentWidget())
    {
        const LRESULT answer =
            SendMessage(window->parentWidget(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(&painter),
                        reinterpret_cast<LPARAM>(window));
        if (answer)
        {
            painter.fillRect(rect, *reinterpret_cast<const QBrush*>(answer));
            return;
        }
    }
    // The face the window inherits: a sheet at night passes its own down.
    const QPalette palette = window ? window->palette() : QGuiApplication::palette();
    // The Active group keeps the face the same in an inactive window.
    painter.fillRect(rect, palette.color(QPalette::Active, QPalette::Button));
}
} // namespace winx
