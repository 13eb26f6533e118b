#pragma once
// The triangular grip in a resizable window's corner; dragging it resizes the top-level window.

#include <QSizeGrip>

namespace mfcx
{
class CSizingGrip : public QSizeGrip
{
public:
    CSizingGrip() : QSizeGrip(nullptr) {}

    // A child of parent, a scroll bar's width and height in size, whose far corner is the point (in the
    // parent's client coordinates); shown. Its corner of the window follows from where it lies.
    bool Create(QPoint corner, QWidget* parent);
    // Whether the grip is visible and the screen point lies on it.
    bool HitTest(QPoint screenPoint) const;
};
} // namespace mfcx
