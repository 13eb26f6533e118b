/*
 * Keeps a row of images and hands them out by index. Create sets the common size that AddMasked
 * cuts by and ReplaceIcon scales to, so it comes before either of them; Draw paints an image or
 * its black and white mask.
 */
#include "mfcx/widgets/ImageList.h"

#include <QPainter>

namespace mfcx
{
void CImageList::Create(QSize imageSize)
{
    m_size = imageSize;
    m_images.clear();
}

void CImageList::DeleteImageList()
{
    // The size stays, so images can be added again without another Create.
    m_images.clear();
}

QImage CImageList::GetImage(int index) const
{
    return index >= 0 && index < GetImageCount() ? m_images[std::size_t(index)] : QImage();
}

int CImageList::AddMasked(const QImage& bitmap, COLORREF maskColour)
{
    if (m_size.isEmpty() || bitmap.height() < m_size.height())
        return -1;
    const QImage source = bitmap.convertToFormat(QImage::Format_ARGB32);
    // The key is fully opaque, so a pixel of the same colour with partial alpha does not match and
    // stays.
    const QRgb key = qRgb(GetRValue(maskColour), GetGValue(maskColour), GetBValue(maskColour));
    const int first = GetImageCount();
    // Only whole images are taken: a bitmap 50 wide with images 16 wide gives those at 0, 16 and
    // 32, and the last 2 columns are dropped.
    for (int left = 0; left + m_size.width() <= source.width(); left += m_size.width())
    {
        QImage image = source.copy(QRect(QPoint(left, 0), m_size));
        for (int y = 0; y < image.height(); ++y)
        {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (row[x] == key)
                    row[x] = 0;
        }
        m_images.push_back(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    return GetImageCount() > first ? first : -1;
}

int CImageList::ReplaceIcon(int index, HICON icon)
{
    if (!icon || index < -1 || index >= GetImageCount())
        return -1;
    QImage image = icon->Image();
    // Without a size set, the icon's image is kept as it is.
    if (image.size() != m_size && !m_size.isEmpty())
        image = image.scaled(m_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (index == -1)
    {
        m_images.push_back(std::move(image));
        return GetImageCount() - 1;
    }
    m_images[std::size_t(index)] = std::move(image);
    return index;
}

void CImageList::Draw(QPainter& painter, int index, QPoint point, bool maskOnly) const
{
    QImage image = GetImage(index);
    if (image.isNull())
        return;
    if (maskOnly)
    {
        // Opaque pixels black, the rest white, as a mask shows.
        QImage mask(image.size(), QImage::Format_ARGB32_Premultiplied);
        // Half-transparent pixels are split at 128: alpha 128 turns black, 127 white.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                mask.setPixel(x, y, qAlpha(image.pixel(x, y)) >= 128 ? 0xFF000000 : 0xFFFFFFFF);
        image = std::move(mask);
    }
    painter.drawImage(point, image);
}
} // namespace mfcx
