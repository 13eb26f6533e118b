#pragma once
// An image list: images of one size, appended in order, as the icon holders and palette-following
// lists take and give them.

#include "mfcx/Icon2.h"
#include "win/Types.h"

#include <QImage>
#include <QSize>

#include <vector>

class QPainter;

namespace mfcx
{
class CImageList
{
public:
    // Empty, for images of that size.
    void Create(QSize imageSize);
    void DeleteImageList();
    QSize GetImageSize() const { return m_size; }
    int GetImageCount() const { return int(m_images.size()); }
    // Premultiplied ARGB32; a null image for an index out of range.
    QImage GetImage(int index) const;

    // Cuts bitmap into images of the list's size, left to right; pixels of maskColour become
    // transparent. Returns the index of the first image added, -1 when none fits.
    int AddMasked(const QImage& bitmap, COLORREF maskColour);
    // index -1 appends the icon's image (scaled to the list's size); else replaces that image. -1 for a
    // null icon or an index out of range.
    int ReplaceIcon(int index, HICON icon);
    // Draws image index with its top left at point; mask only: its opaque pixels black.
    void Draw(QPainter& painter, int index, QPoint point, bool maskOnly = false) const;

private:
    QSize m_size;
    std::vector<QImage> m_images;
};
} // namespace mfcx
