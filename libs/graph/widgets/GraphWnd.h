#pragma once
// An x/y graph of one or more data series in a child window. It chooses the value ranges (both always
// include 0), lays a plot rectangle out inside the window with room for tick marks, labels and a
// caption, and draws axis lines, grid, tick marks on up to six sides, labels (a label that would run
// into its left neighbour is left out), captions and the data into an off-screen picture, which painting
// copies. The picture goes to the clipboard as it is; DrawInRect draws the graph into any rectangle of
// any device, a printer page included.
//
// Everything a concrete graph may change is a virtual operation with a default: the data, ranges, sides,
// label digits and formats, colours, font, marker shapes and extra drawing. The data may hold NaN and
// infinities (they keep the point's previous position), a constant series, one point or none.

#include "graph/TickMark.h"
#include "mfcx/widgets/CmdTarget.h"
#include "mfcx/widgets/DoubleBuffer.h"
#include "mfcx/widgets/TextAlign.h"
#include "mfcx/widgets/XWnd.h"
#include "win/LogFont.h"
#include "win/Types.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <vector>

class QPainter;

namespace graph
{
using mfcx::TA_BOTTOM;
using mfcx::TA_CENTER;
using mfcx::TA_LEFT;
using mfcx::TA_RIGHT;
using mfcx::TA_TOP;

// The sides that carry tick marks: 0 left, 1 right (y axis); 2 top, 3 bottom, 4 the line y = 0 (x axis);
// 5 the line x = 0 (y axis).
enum ESide
{
    SideLeft = 0,
    SideRight = 1,
    SideTop = 2,
    SideBottom = 3,
    SideXZero = 4,
    SideYZero = 5,
    SideCount = 6
};

class CSideSet
{
public:
    constexpr CSideSet(UINT flags = 0) : m_flags(flags) {}
    constexpr bool Has(int side) const { return (m_flags & (1u << side)) != 0; }
    constexpr bool Any(UINT flags) const { return (m_flags & flags) != 0; }
    constexpr UINT Flags() const { return m_flags; }

private:
    UINT m_flags;
};

// Sides 0, 1, 5 lie on the y axis, the others on x.
constexpr int AxisOfSide(int side)
{
    return side == SideLeft || side == SideRight || side == SideYZero ? 1 : 0;
}

// A rectangle as GDI keeps it: right and bottom just outside.
struct SRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
    static SRect FromQRect(const QRect& r)
    {
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    friend bool operator==(const SRect&, const SRect&) = default;
};

// The figures of a device's font that the layout uses, as a TEXTMETRIC has them.
struct STextMetrics
{
    int height = 0; // ascent + descent
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;

    static STextMetrics Of(const QPainter& dc);
};

class CGraphWnd : public mfcx::CXWnd, public mfcx::CCmdTarget
{
public:
    using CFormatRealSimple = graph::CFormatRealSimple;

    // A marker drawn at each data point: its shape rendered once into a small image, drawn per point.
    class CPointMarker
    {
    public:
        // Size in hundredths of an inch on the device; false when already created.
        bool Create(QPainter& dc, int cx, int cy);
        // 0 triangle up, 1 triangle down, 2 circle, 3 square, 4 plus, 5 solid (drawn opaque).
        void SetShape(COLORREF colour, int shape);
        void Draw(const QPoint& point);

        int GetWidth() const { return m_width; }
        int GetHeight() const { return m_height; }

    private:
        QPainter* m_target = nullptr;
        QImage m_image;
        int m_width = 0;
        int m_height = 0;
        bool m_created = false;
    };

    explicit CGraphWnd(QWidget* parent = nullptr);
    ~CGraphWnd() override;
    CGraphWnd(const CGraphWnd&) = delete;
    CGraphWnd& operator=(const CGraphWnd&) = delete;

    // Average character widths reserved per x tick mark.
    virtual int GetXLabelChars();
    virtual SRect CalcPlotRect(SRect area, QPainter& dc);
    virtual int GetSeriesCount();
    virtual int GetPointCount(int series);
    virtual double GetValue(int series, int index, int axis);
    // The smallest and largest finite value of the axis; 0 .. 1 without one, widened by 0.5 each way
    // when all are equal (0 .. 1 near zero).
    virtual void GetDataRange(float& min, float& max, int axis);
    virtual SRect AdjustAreaRect(SRect area, QPainter& dc);
    virtual QString GetBottomCaption(int which);
    virtual QString GetTopCaption();
    virtual UINT GetTopCaptionAlign();
    virtual CSideSet GetAxisLines();
    virtual int GetMaxTickCount(int axis);
    virtual double GetMinTickStep(int axis);
    virtual CSideSet GetTickSides();
    virtual CSideSet GetLabelSides();
    virtual bool ShowGrid(int axis, bool printing);
    virtual int GetLabelDigits(int axis);
    virtual int GetSideLabelDigits(int side);
    virtual void FormatTickLabels(int axis, CTickMarkList& list);
    virtual void FormatSideLabels(int side, CTickMarkList& list);
    virtual const LOGFONTW* GetFont(QPainter& dc);
    // Hundredths of an inch.
    virtual QSize GetMarkerSize(bool printing);
    virtual int GetMarkerShape(bool printing, int series);
    virtual COLORREF GetSeriesColour(int series);
    // After the data, outside the plot's clipping.
    virtual void DrawOverlay(QPainter& dc);
    // On the window after the off-screen picture was copied.
    virtual void DrawOnPaint(QPainter& dc);
    virtual void DrawBackground(QPainter& dc, const SRect& area);
    virtual COLORREF GetBackgroundColour();
    virtual COLORREF GetAxisColour();
    virtual COLORREF GetGridColour();
    // Inside the plot's clipping.
    virtual void DrawData(QPainter& dc);
    virtual void Draw(QPainter& dc);
    // On the copy before it goes to the clipboard.
    virtual void DrawOnCopy(QPainter& dc, int cx, int cy);
    virtual void Print(QPainter& dc, const mfcx::SPrintInfo* info);
    // The ranges from the data; owners call it after the data changed.
    virtual void Rescale();

    // Marks the graph stale and repaints; owners call it when what the overrides read has changed.
    void Refresh();
    // Draws the whole graph laid out in the rectangle; the window's own picture becomes stale.
    void DrawInRect(QPainter& dc, const QRect& rect, int page);
    float ValueToPixel(float value, int axis) const;
    float PixelToValue(int pixel, int axis) const;
    // The off-screen picture to the clipboard as it is (ID_EDIT_COPY).
    void OnEditCopy();

    // What was drawn last: the layout and the picture.
    const QImage& GetPicture() const { return m_buffer; }
    const SRect& GetPlotRect() const { return m_plot; }
    const SRect& GetAreaRect() const { return m_area; }
    const CTickMarkList& GetTickList(int side) const { return m_ticks[std::size_t(side)]; }
    const std::vector<std::vector<QPointF>>& GetSeriesPoints() const { return m_points; }
    float GetMinimum(int axis) const { return m_minimum[axis]; }
    float GetRange(int axis) const { return m_range[axis]; }
    bool IsValid() const { return m_valid; }

    // Half away from zero.
    static int Round(double v);
    // The Qt font of the graph's font description.
    static QFont GraphFont(const LOGFONTW& logFont);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

    void BuildTickMarks(QPainter& dc);
    void MapToPixels();
    void DrawAxisLines(QPainter& dc);
    void DrawTickMarks(QPainter& dc);
    void DrawTickList(QPainter& dc, int position, int side, bool labels);
    void DrawCaptions(QPainter& dc);
    bool UpdateBuffer();
    static bool IsPrinting(const QPainter& dc);
    // Text placed as GDI's TextOut places it for the alignment flags.
    static void TextOut(QPainter& dc, int x, int y, UINT align, const QString& text);

    std::vector<std::vector<QPointF>> m_points;
    std::array<float, 2> m_range{1, 1};
    std::array<float, 2> m_scale{1, 1};
    std::array<float, 2> m_minimum{0, 0};
    std::array<QPointF, 2> m_zeroStart{};
    std::array<QPointF, 2> m_zeroEnd{};
    SRect m_area;
    SRect m_plot;
    std::array<CTickMarkList, SideCount> m_ticks;
    std::array<int, 2> m_maxTickCount{0, 0};
    QImage m_buffer;
    bool m_valid = false;

private:
    enum class EOrder
    {
        AxesFirst,
        TicksFirst
    };
    void DrawGraph(QPainter& dc, EOrder order);
    // Which points of each series have had a finite position.
    std::vector<std::vector<bool>> m_placed;
};
} // namespace graph
