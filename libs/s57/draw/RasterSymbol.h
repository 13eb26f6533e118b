#pragma once
// A symbol drawn from an image (a bitmap or an icon group of the program's resources) with its pivot on
// the anchor pixel. Owned by the presentation-library entry that uses it; used by the thread that draws.

#include "mfcx/Icon2.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

class QPainter;

namespace s57
{
class CRasterSymbol
{
public:
    CRasterSymbol() = default;
    CRasterSymbol(const CRasterSymbol&) = delete;
    CRasterSymbol& operator=(const CRasterSymbol&) = delete;

    // A bitmap whose transparent colour becomes transparent; its size is the image's own. False, with
    // no image kept, when the resource does not load.
    bool LoadBitmap(const QString& resource, COLORREF transparent, int pivotX, int pivotY);
    // The icon group's image nearest the size, drawn at that size.
    bool LoadIconGroup(const QString& resource, int pivotX, int pivotY, QSize size);
    void Release();

    bool HasImage() const { return m_image != nullptr; }
    QPoint GetPivot() const { return m_pivot; }
    QSize GetSize() const { return m_size; }

    // Draws the image with its pivot on the anchor; nothing without an image.
    void Draw(QPainter& painter, QPoint anchor) const;
    // What Draw covers; empty without an image.
    QRect GetDrawnRect(QPoint anchor) const;

private:
    // Where the image's centre goes.
    QPointF Centre(QPoint anchor) const;

    std::unique_ptr<mfcx::CIcon2> m_image;
    QPoint m_pivot;
    QSize m_size;
    // What Draw covers at the origin, where the drawing list places every image: asked for each one drawn.
    QRect m_originRect;
};
} // namespace s57
