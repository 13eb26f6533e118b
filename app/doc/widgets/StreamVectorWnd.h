#pragma once
// The "Stream" page's picture: a compass rose with an arrow for the tidal stream at the prediction time,
// its length growing with the square root of the rate up to 7 knots, its head where the stream runs,
// and the direction and rate written in the two quadrants the arrow leaves free. Copy puts the picture,
// captioned with the station's and its reference port's names, on the clipboard.

#include "core/AccessValueFormats.h"
#include "mfcx/widgets/XWnd.h"
#include "pvc/DateTime.h"
#include "pvc/Velocity.h"

#include <QColor>
#include <QImage>
#include <QPointF>

#include <array>
#include <memory>

class QMenu;
class QPainter;

namespace hv
{
class CPredictorStream;

// Where the rose goes in a rectangle: the square of the rectangle's shorter side centred in it, its
// centre, the square shrunk by a line height L on every side (width W) and the rose's radii.
struct SCompassGeometry
{
    QRect square;
    int cx = 0, cy = 0;
    int W = 0;
    int R = 0, r = 0;
};
SCompassGeometry ComputeCompassGeometry(const QRect& rect, int L, int w);

// The arrow of a stream and where its texts go (their bottom centres).
struct SStreamArrow
{
    // False below 0.05 knot: no arrow, no direction, the rate alone at the centre.
    bool shown = false;
    double length = 0;
    QPointF tip, tail;
    // Right-hand (dark) and left-hand (light) halves, looking along the stream.
    std::array<QPointF, 5> right{}, left{};
    QPoint directionText, rateText;
};
// speed in m/s; sine and cosine of the direction (clockwise from north, screen y down).
SStreamArrow ComputeStreamArrow(int cx, int cy, int W, int L, double speed, double sine, double cosine);

class CStreamVectorWnd : public mfcx::CXWnd, public pmx::CSubscriber<CAccess_ValueFormats_Publisher>
{
public:
    static constexpr int kCopyId = 57634;
    static constexpr int kScrollListAndChartId = 32866;

    explicit CStreamVectorWnd(CPredictorStream* predictor);
    ~CStreamVectorWnd() override;

    // Takes the place and id of the page's item (which goes) and joins the value-format publisher;
    // false when the page has no such item.
    bool Attach(int id, QWidget* page);

    // Asks the predictor for the velocity at the time and repaints. A velocity that is no number counts
    // as no answer.
    void Update(const pvc::CDateTime& time);
    // Units changed: the texts are formatted again.
    void OnPublished(CAccess_ValueFormats_Publisher&) override { update(); }

    // The rose, and the arrow and texts when there is a velocity; printing draws black on white.
    void DrawCompass(QPainter& dc, const QRect& rect, bool printing = false);
    // The picture of the client size with its captions; null when it cannot be made.
    QImage MakeCopyPicture();
    // The picture on the clipboard; the clipboard is left as it was when there is no picture.
    bool OnCopy();
    void OnScrollListAndChart();
    void OnCommand(int id);
    // Copy and Scroll List && Chart (the default).
    static QMenu* GetContextMenu();

    bool IsValid() const { return m_valid; }
    const pvc::CVelocity& GetVelocity() const { return m_velocity; }
    double GetRateKnots() const { return m_knots; }
    const pvc::CDateTime& GetTime() const { return m_time; }
    // The two shades of the arrow, luminance × 0.6 and × 0.9: of the face colour, or of the line colour
    // where the face is the darker of the two.
    static std::array<QColor, 2> ArrowShades(const QColor& face, const QColor& line);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void LeavePublisher();

    CPredictorStream* m_predictor;
    pvc::CDateTime m_time;
    pvc::CVelocity m_velocity;
    bool m_valid = false;
    double m_knots = 0;
    double m_sin = 0, m_cos = 1;
    std::shared_ptr<CAccess_ValueFormats_Publisher> m_formats;
};
} // namespace hv
