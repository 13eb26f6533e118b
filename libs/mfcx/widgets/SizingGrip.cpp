/*
 * Places a scroll-bar-sized grip by its far corner and answers hit tests in screen coordinates.
 */
#include "mfcx/widgets/SizingGrip.h"

#include "mfcx/widgets/SystemMetrics.h"

namespace mfcx
{
bool CSizingGrip::Create(QPoint corner, QWidget* parent)
{
    if (!parent)
        return false;
    // Changing the parent hides a widget, so show has to come after this.
    setParent(parent);
    const int width = GetSystemMetrics(SM_CXVSCROLL);
    const int height = GetSystemMetrics(SM_CYHSCROLL);
    setGeometry(corner.x() - width, corner.y() - height, width, height);
    show();
    return true;
}

bool CSizingGrip::HitTest(QPoint screenPoint) const
{
    return isVisible() && QRect(mapToGlobal(QPoint(0, 0)), size()).contains(screenPoint);
}
} // namespace mfcx
