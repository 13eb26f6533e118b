#pragma once
// An image list whose images follow the display palette: the images as loaded are kept, and Rebuild
// makes the shown ones again (dimmed when icon dimming is on). The owner calls Rebuild when the palette
// changes.

#include "mfcx/widgets/ImageList.h"

namespace mfcx
{
class CXImageList : public CImageList
{
public:
    // The bitmap of the resource id cut into images of imageSize, maskColour transparent. False, the
    // list itself untouched, when no image came of it.
    bool LoadBitmap(int bitmapId, QSize imageSize, COLORREF maskColour);
    void Rebuild();

    const CImageList& Source() const { return m_source; }

private:
    CImageList m_source;
    int m_width = 0;
    int m_height = 0;
};
} // namespace mfcx
