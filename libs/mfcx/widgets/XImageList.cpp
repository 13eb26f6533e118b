/*
 * Loads a bitmap into a source list of unmodified images and derives the shown list from it.
 * Rebuild starts from the source again, so repeated palette changes do not add up.
 */
#include "mfcx/widgets/XImageList.h"

#include "mfcx/widgets/Resources.h"
#include "mfcx/widgets/SizedIcon.h"

namespace mfcx
{
bool CXImageList::LoadBitmap(int bitmapId, QSize imageSize, COLORREF maskColour)
{
    m_source.Create(imageSize);
    m_width = imageSize.width();
    m_height = imageSize.height();
    const QString path = CResourceRegistry::Instance().ImagePath(bitmapId);
    const QImage bitmap = path.isEmpty() ? QImage() : QImage(path);
    if (!bitmap.isNull())
        m_source.AddMasked(bitmap, maskColour);
    if (m_source.GetImageCount() == 0)
        return false;
    Rebuild();
    return true;
}

void CXImageList::Rebuild()
{
    Create(QSize(m_width, m_height));
    for (int i = 0; i < m_source.GetImageCount(); ++i)
    {
        CSizedIcon holder;
        holder.SetFromImageList(m_source, i, false, 2);
        // Index -1 appends, which keeps the shown images in the source's order.
        ReplaceIcon(-1, holder.GetHIcon());
    }
}
} // namespace mfcx
