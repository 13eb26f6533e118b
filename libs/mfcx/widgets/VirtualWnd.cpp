/*
 * Two kinds of child window paint here: one shows a keyed and dimmed picture, the other scrolls a
 * table drawn into an off-screen image. In the table, a scroll, resize, palette or data change
 * does not draw; it adjusts the position or marks the content stale and asks for an update, and
 * paintEvent does the drawing. The scroll bar mirrors m_position, and its signals are blocked
 * whenever the code sets it, so that only outside changes come back as scroll commands.
 */
#include "mfcx/widgets/VirtualWnd.h"

#include "winx/widgets/ParentBackground.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace mfcx
{
namespace
{
// Stays 0 until a palette notification arrives; every bitmap window reads it when painting.
double g_dimmingLevel = 0;
}

CBitmapWnd::CBitmapWnd(QWidget* parent) : CXWnd(parent)
{
    pmx::GetDisplayPaletteSubject().Subscribe(this);
}

CBitmapWnd::~CBitmapWnd()
{
    // The subject was given this pointer, so it must be withdrawn before the window goes.
    pmx::GetDisplayPaletteSubject().Unsubscribe(this);
}

double CBitmapWnd::GetDimmingLevel()
{
    return g_dimmingLevel;
}

void CBitmapWnd::SetBitmap(const QString& resource, int alignment, unsigned transparentColour)
{
    m_alignment = alignment;
    m_colourKeyOn = true;
    // A COLORREF holds red in its lowest byte, a QRgb in its third: 0x00FF8000 becomes 0xFF0080FF.
    m_keyColour = qRgb(int(transparentColour & 0xFF), int((transparentColour >> 8) & 0xFF),
                       int((transparentColour >> 16) & 0xFF));
    if (!resource.isEmpty())
    {
        m_bitmap = QImage(resource);
        if (m_bitmap.isNull())
            return;
        // Reached only for a readable picture; after a failed load the size stays that of the
        // earlier one.
        m_width = m_bitmap.width();
        m_height = m_bitmap.height();
    }
    update();
}

void CBitmapWnd::OnInterestChanged(void*)
{
    const int palette = pmx::GetDisplayPaletteSubject().GetPaletteSettings().type;
    g_dimmingLevel = palette == 3 ? 0.25 : palette == 4 || palette == 5 ? 0.5 : 0.0;
    update();
}

void CBitmapWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect client = rect();
    painter.setClipRect(client);
    winx::DrawParentBackground(painter, this, 0, 0, client.width(), client.height());
    if (m_bitmap.isNull())
        return;
    // right() is the last pixel, hence the + 1: a client 100 wide and a picture 32 wide give 50 -
    // 16 = 34.
    const QPoint topLeft = m_alignment == 1 ? QPoint((client.left() + client.right() + 1) / 2 - m_width / 2,
                                                     (client.top() + client.bottom() + 1) / 2 - m_height / 2)
                                            : QPoint(0, 0);
    // The colour key and the dimming translation, as one pass over the picture.
    QImage shown = m_bitmap.copy(0, 0, m_width, m_height).convertToFormat(QImage::Format_ARGB32);
    // Level 0.25 lowers each channel by 64 and 0.5 by 128; at 128, a channel of 200 becomes 72 and
    // one of 100 stops at 0.
    const int lower = int(g_dimmingLevel * 255 + 0.5);
    for (int y = 0; y < shown.height(); ++y)
    {
        auto* line = reinterpret_cast<QRgb*>(shown.scanLine(y));
        for (int x = 0; x < shown.width(); ++x)
        {
            const QRgb pixel = line[x];
            // The key is compared with the undimmed colour, and only for opaque pixels; a match
            // becomes fully transparent and shows the parent's background.
            if (m_colourKeyOn && (pixel | 0xFF000000) == m_keyColour && qAlpha(pixel) == 255)
                line[x] = 0;
            else if (lower > 0)
                line[x] = qRgba(std::max(qRed(pixel) - lower, 0), std::max(qGreen(pixel) - lower, 0),
                                std::max(qBlue(pixel) - lower, 0), qAlpha(pixel));
        }
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(topLeft, shown);
}

CVirtualWnd::CVirtualWnd(QWidget* parent) : CXWnd(parent)
{
    // Qt need not erase first, since paintEvent covers the whole client area with the image.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CVirtualWnd::SetScrollBar(QScrollBar* scrollBar, bool horizontal)
{
    if (m_scrollBar)
        m_scrollBar->disconnect(this);
    m_scrollBar = scrollBar;
    m_horizontal = horizontal;
    if (scrollBar)
        connect(scrollBar, &QScrollBar::valueChanged, this,
                [this](int value)
                {
                    if (value != m_position)
                        OnScrollCommand(SB_THUMBTRACK, value);
                });
}

void CVirtualWnd::SetBarPosition()
{
    // Unblocked, setValue would send valueChanged back into the scroll handling.
    const QSignalBlocker quiet(m_scrollBar);
    m_scrollBar->setValue(m_position);
}

// Fetches the page size, and the total only if the content changed, then fits position and bar to
// them. With 100 units at position 90, a page growing to 20 pulls the position back to 80.
void CVirtualWnd::UpdateScrollBar(bool contentChanged)
{
    if (!m_scrollBar)
        return;
    GetExtent(m_total, m_page, !contentChanged);
    m_page = std::min(m_page, m_total);
    if (m_total - m_position < m_page)
        m_position = std::max(m_total - m_page, 0);
    const QSignalBlocker quiet(m_scrollBar);
    if (m_page < m_total)
    {
        m_scrollBar->setEnabled(true);
        // Qt's range ends at the last first-visible unit, not at the last unit.
        m_scrollBar->setRange(0, m_total - m_page);
        m_scrollBar->setPageStep(std::max(m_page, 1));
        m_scrollBar->setSingleStep(1);
        m_scrollBar->setValue(m_position);
    }
    else
    {
        m_scrollBar->setEnabled(false);
    }
}

// Moves by code and clamps to 0 up to total less page, so the last page stays full. Codes not
// listed leave the position alone.
void CVirtualWnd::OnScrollCommand(int code, int thumbPosition)
{
    if (!m_scrollBar)
        return;
    int position = m_position;
    switch (code)
    {
    case SB_LINEUP:
        position -= 1;
        break;
    case SB_LINEDOWN:
        position += 1;
        break;
    case SB_PAGEUP:
        position -= m_page;
        break;
    case SB_PAGEDOWN:
        position += m_page;
        break;
    case SB_THUMBTRACK:
        position = thumbPosition;
        break;
    default:
        break;
    }
    if (position < 0)
        position = 0;
    else if (m_total - position < m_page)
        position = std::max(m_total - m_page, 0);
    // A command that runs into either end costs no redraw.
    if (position == m_position)
        return;
    m_position = position;
    SetBarPosition();
    m_contentStale = true;
    update();
}

void CVirtualWnd::InvalidateContent()
{
    m_contentStale = true;
    UpdateScrollBar(true);
    update();
}

void CVirtualWnd::changeEvent(QEvent* event)
{
    CXWnd::changeEvent(event);
    // The picture was drawn in the colours it inherited (a sheet at night passes its own).
    if (event->type() == QEvent::PaletteChange)
    {
        m_contentStale = true;
        update();
    }
}

void CVirtualWnd::resizeEvent(QResizeEvent* event)
{
    CXWnd::resizeEvent(event);
    m_contentStale = true;
    // Only a change across the scroll direction changes the layout; along it only the page changes.
    UpdateScrollBar(CrossExtent() != m_crossExtent);
    // Stored after the comparison above, ready for the next resize.
    m_crossExtent = CrossExtent();
}

void CVirtualWnd::paintEvent(QPaintEvent*)
{
    // The first paint always does the full layout, because the size is settled by then.
    if (m_layoutPending)
    {
        m_crossExtent = CrossExtent();
        m_layoutPending = false;
        UpdateScrollBar(true);
    }
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    // The size test also catches a move to a screen of another pixel ratio: 600 x 120 at 1.5 needs
    // 900 x 180.
    if (m_contentStale || m_offScreen.size() != pixels)
    {
        m_offScreen = QImage(pixels, QImage::Format_RGB32);
        // With the ratio set, DrawContent keeps working in widget coordinates.
        m_offScreen.setDevicePixelRatio(ratio);
        m_offScreen.fill(palette().color(QPalette::Base));
        QPainter memory(&m_offScreen);
        DrawContent(memory);
        m_contentStale = false;
    }
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_offScreen);
}

// Holds the last painted state in device pixels, and is a null image before the first paint.
QImage CVirtualWnd::CopyToBitmap() const
{
    return m_offScreen.copy();
}
} // namespace mfcx
