#pragma once
// Bases of the property pages' child windows.
//
// CBitmapWnd shows one picture on its parent's background, with a transparent colour, dimmed for the
// twilight and night palettes.
//
// CVirtualWnd is the base of the scrolling table windows: it owns an off-screen image of its client area
// and a scroll bar given by its page; the derived window says how many units (rows or columns) there are
// and how many fit, and draws the visible ones. The image is redrawn only on the first paint after a
// scroll, a resize or a data change; other paints copy it.

#include "mfcx/widgets/XWnd.h"
#include "pmx/DisplayPalette.h"

#include <QImage>
#include <QPointer>

class QScrollBar;

namespace mfcx
{
class CBitmapWnd : public CXWnd, public pmx::CInterestObserver<pmx::CInterestSubject_DisplayPaletteInterface>
{
public:
    explicit CBitmapWnd(QWidget* parent = nullptr);
    ~CBitmapWnd() override;

    // Alignment 1 centres the picture, any other value puts it at the top-left. The transparent colour
    // is a COLORREF. A resource path loads a new picture (one that cannot be read is still held, drawing
    // nothing, and no repaint is asked for); an empty path keeps the held one.
    void SetBitmap(const QString& resource, int alignment, unsigned transparentColour);

    void OnInterestChanged(void* hint) override;

    // Shared by every bitmap window: how much red, green and blue (0-1) are lowered.
    static double GetDimmingLevel();

    const QImage& GetBitmap() const { return m_bitmap; }
    QSize GetBitmapSize() const { return {m_width, m_height}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_alignment = 0;
    bool m_colourKeyOn = true;
    QRgb m_keyColour = 0xFF000000;
    int m_width = 32;
    int m_height = 32;
    QImage m_bitmap;
};

class CVirtualWnd : public CXWnd
{
public:
    // Scroll codes forwarded by the owning page.
    static constexpr int SB_LINEUP = 0;
    static constexpr int SB_LINEDOWN = 1;
    static constexpr int SB_PAGEUP = 2;
    static constexpr int SB_PAGEDOWN = 3;
    static constexpr int SB_THUMBPOSITION = 4;
    static constexpr int SB_THUMBTRACK = 5;

    explicit CVirtualWnd(QWidget* parent = nullptr);

    // Called once by the owning page; moving the bar scrolls the table.
    void SetScrollBar(QScrollBar* scrollBar, bool horizontal);
    void OnScrollCommand(int code, int thumbPosition);
    // The derived window's data or format changed.
    void InvalidateContent();
    int GetScrollPosition() const { return m_position; }
    // A copy of the off-screen image at the client size.
    QImage CopyToBitmap() const;

protected:
    // For the current client size: the units that fit in page; unless pageOnly, the layout is recomputed
    // and the number of units stored in total.
    virtual void GetExtent(int& total, int& page, bool pageOnly) = 0;
    // Draws the units from GetScrollPosition on; the painter covers the client area.
    virtual void DrawContent(QPainter& painter) = 0;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void UpdateScrollBar(bool contentChanged);
    void SetBarPosition();
    int CrossExtent() const { return m_horizontal ? height() : width(); }

    QPointer<QScrollBar> m_scrollBar;
    QImage m_offScreen;
    bool m_horizontal = false;
    bool m_layoutPending = true;
    bool m_contentStale = true;
    int m_total = 0;
    int m_page = 0;
    int m_crossExtent = 0;
    int m_position = 0;
};
} // namespace mfcx
