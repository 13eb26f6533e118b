/*
 * Places a loaded image so that its pivot pixel falls on an anchor, and reports the rectangle it
 * covers. Either load sets the image, pivot, size and rectangle at the origin together. Drawing
 * and measuring then share one centre calculation, so they agree on the place.
 */
#include "s57/draw/RasterSymbol.h"

namespace s57
{
namespace
{
// Dims with the display palette's level, as chart symbols are dimmed for dusk and night.
constexpr int kDimWithPalette = 1;
} // namespace

bool CRasterSymbol::LoadBitmap(const QString& resource, COLORREF transparent, int pivotX, int pivotY)
{
    if (!m_image)
        m_image = std::make_unique<mfcx::CIcon2>();
    if (!m_image->LoadBitmapResource(resource, transparent))
    {
        // A failed load also drops the image loaded before, but pivot and size keep their old
        // values.
        m_image.reset();
        return false;
    }
    m_pivot = QPoint(pivotX, pivotY);
    m_size = m_image->GetSize();
    // Centre reads the pivot and size, so both must be set before this.
    m_originRect = m_image->GetBounds(Centre(QPoint(0, 0)), m_size);
    return true;
}

bool CRasterSymbol::LoadIconGroup(const QString& resource, int pivotX, int pivotY, QSize size)
{
    if (!m_image)
        m_image = std::make_unique<mfcx::CIcon2>();
    if (!m_image->LoadIconGroup(resource))
    {
        m_image.reset();
        return false;
    }
    m_pivot = QPoint(pivotX, pivotY);
    m_size = size;
    m_originRect = m_image->GetBounds(Centre(QPoint(0, 0)), m_size);
    return true;
}

void CRasterSymbol::Release()
{
    m_image.reset();
    m_originRect = QRect();
}

QPointF CRasterSymbol::Centre(QPoint anchor) const
{
    // Pivot (15, 3) of a 16 x 16 image at anchor (100, 100) gives centre (93, 105), thus top left
    // (85, 97). The halves are whole numbers: a width of 15 gives 7.
    return QPointF(m_size.width() / 2 + anchor.x() - m_pivot.x(),
                   m_size.height() / 2 + anchor.y() - m_pivot.y());
}

void CRasterSymbol::Draw(QPainter& painter, QPoint anchor) const
{
    if (m_image)
        m_image->Draw(painter, kDimWithPalette, Centre(anchor), m_size);
}

QRect CRasterSymbol::GetDrawnRect(QPoint anchor) const
{
    if (anchor.isNull())
        return m_image ? m_originRect : QRect();
    return m_image ? m_image->GetBounds(Centre(anchor), m_size) : QRect();
}
} // namespace s57
