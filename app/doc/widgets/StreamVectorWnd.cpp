/*
 * Draws a compass with an arrow for the tidal stream at one time, labelled with rate and
 * direction. Update fetches the velocity and keeps it with its sine and cosine, and DrawCompass
 * turns that state into pixels for both the window and the copied picture. The positions come from
 * two functions that need no painter, one for the ring and one for the arrow and its labels.
 * Context menu and double-click both end in OnCommand. Attach subscribes to the value formats'
 * publisher, and the destructor has to leave it again.
 */
#include "doc/widgets/StreamVectorWnd.h"

#include "core/ApplicationValueFormats.h"
#include "doc/Doc.h"
#include "doc/Feature_Point.h"
#include "doc/PredictorStream.h"
#include "doc/widgets/StreamFormats.h"
#include "mfcx/widgets/CommandManager.h"
#include "mfcx/widgets/LogFont.h"
#include "mfcx/widgets/MenuTools.h"
#include "mfcx/widgets/WindowFacts.h"
#include "pmx/Colour.h"
#include "winx/widgets/Clipboard.h"
#include "winx/widgets/ParentBackground.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
// Metres per second in one knot, about 0.514; speeds reach ComputeStreamArrow in metres per
// second.
constexpr double kKnot = 1852.0 / 3600.0;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// A sine or cosine that is zero but for rounding counts as zero, so that it has both signs.
double Snap(double value)
{
    return std::abs(value) < 1e-12 ? 0.0 : value;
}

LOGFONTW PointFont(QPainter& dc, int points, int weight, std::uint8_t family)
{
    LOGFONTW font{};
    // A negative height asks for the character height without internal leading. Ten points at 96
    // dpi are 13.33 pixels, so the field becomes -13.
    font.lfHeight = -int(std::lround(double(points) * dc.device()->logicalDpiY() / 72));
    font.lfWeight = weight;
    font.lfCharSet = 1;          // DEFAULT_CHARSET
    font.lfClipPrecision = 0x12; // stroke precision, angles
    font.lfPitchAndFamily = family;
    return font;
}

// PointFont leaves the face name empty, so the face is given here and mapped to a family only when
// the converted font has none.
QFont MakeVectorFont(const LOGFONTW& logFont, const QString& face)
{
    QFont font = mfcx::MakeQFont(logFont);
    if (font.family().isEmpty())
        font.setFamily(mfcx::MapFaceName(face));
    return font;
}

enum EVAlign
{
    kTop,
    kBottom
};
enum EHAlign
{
    kLeft,
    kCenter,
    kRight
};

// The point is an anchor: h says which side of the text it marks, v whether it is the top or the
// bottom. Text is drawn from its baseline, hence the ascent or descent; a width of 31 centred on
// 100 starts at 85.
void TextAt(QPainter& dc, int x, int y, EHAlign h, EVAlign v, const QString& text)
{
    const QFontMetrics fm(dc.font(), dc.device());
    const int width = fm.horizontalAdvance(text);
    const int left = h == kLeft ? x : h == kCenter ? x - width / 2 : x - width;
    const int baseline = v == kTop ? y + fm.ascent() : y - fm.descent();
    dc.drawText(left, baseline, text);
}

COLORREF ToColorRef(const QColor& c)
{
    // A COLORREF keeps red in the lowest byte: red 255, green 128, blue 0 give 0x0080FF.
    return COLORREF(c.red()) | (COLORREF(c.green()) << 8) | (COLORREF(c.blue()) << 16);
}

QColor FromColorRef(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}
} // namespace

// L is the line height and w the pen width. A 300 by 200 area with L = 16 and w = 2 gives a square
// of 200 from x = 50, centre (150, 100), W = 200 - 32 = 168, R = 84 - 4 = 80 and r = 80 - 8 - 2 =
// 70. W is what remains between the letters and never falls below zero.
SCompassGeometry ComputeCompassGeometry(const QRect& rect, int L, int w)
{
    SCompassGeometry g;
    const int s = std::min(rect.width(), rect.height());
    g.square = QRect(rect.left() + (rect.width() - s) / 2, rect.top() + (rect.height() - s) / 2, s, s);
    g.cx = g.square.left() + s / 2;
    g.cy = g.square.top() + s / 2;
    g.W = std::max(0, s - 2 * L);
    g.R = int(g.W * 0.5) - L / 4;
    g.r = g.R - L / 2 - w;
    return g;
}

SStreamArrow ComputeStreamArrow(int cx, int cy, int W, int L, double speed, double sine, double cosine)
{
    SStreamArrow a;
    // Below the cut, or with a value that is not finite, there is no arrow and the rate stands in
    // the centre.
    if (!std::isfinite(speed) || !std::isfinite(sine) || !std::isfinite(cosine) || !IsDirectionShown(speed))
    {
        a.rateText = QPoint(cx, cy);
        return a;
    }
    a.shown = true;
    const double knots = std::abs(speed) / kKnot;
    // The root makes a quarter of the rate half as long: 1.75 knots give W / 2, and from 7 knots
    // the arrow fills W. The minimum of 20 pixels is applied last, so it holds even where W is
    // smaller.
    a.length = std::max(std::min(std::sqrt(knots / 7) * W, double(W)), 20.0);
    const double h = a.length / 2;
    // The middle of the arrow lies on the centre. Sine and cosine belong to a bearing clockwise
    // from north, and y grows downwards, so the cosine is subtracted for the tip.
    a.tip = QPointF(cx + h * sine, cy - h * cosine);
    a.tail = QPointF(cx - h * sine, cy + h * cosine);
    // u is a sixteenth of the arrow along its direction and n the same length to its right: for a
    // stream to the north u points up and n to the east.
    const QPointF u = (a.tip - a.tail) / 16;
    const QPointF n(-u.y(), u.x());
    const auto half = [&](const QPointF& m)
    {
        // Tip, barb, neck, tail corner and tail notch of one half. At a length of 160 the barb is
        // 60 pixels behind the tip and 30 to the side. Tip and notch lie on the axis, so the two
        // halves meet there.
        return std::array<QPointF, 5>{a.tip, a.tip - 6 * u + 3 * m, a.tip - 5 * u + m, a.tail + 2 * m,
                                      a.tail + u};
    };
    a.right = half(n);
    a.left = half(-n);
    // The sine of 180 degrees comes out near 1e-16, not 0; without the snap, south would count as
    // having opposite signs.
    const double s = Snap(sine), c = Snap(cosine);
    const int d = W / 4;
    const bool sameSign = (s >= 0 && c >= 0) || (s <= 0 && c <= 0);
    // The labels go to the corners the arrow leaves free. With W = 168 and L = 16, d is 42 and e
    // is 26: a stream to the north-east has its direction at lower right and its rate at upper
    // left. With opposite signs e is -26 and both change height.
    const int e = sameSign ? d - L : L - d;
    a.directionText = QPoint(cx + d, cy + e);
    a.rateText = QPoint(cx - d, cy - e);
    return a;
}

CStreamVectorWnd::CStreamVectorWnd(CPredictorStream* predictor) : m_predictor(predictor) {}

CStreamVectorWnd::~CStreamVectorWnd()
{
    LeavePublisher();
}

void CStreamVectorWnd::LeavePublisher()
{
    // The member is cleared before unsubscribing, so a second call does nothing.
    if (const auto formats = std::exchange(m_formats, nullptr))
        formats->Unsubscribe(this);
}

bool CStreamVectorWnd::Attach(int id, QWidget* page)
{
    if (!mfcx::TakeDlgItemPlace(this, page, id))
        return false;
    // Subscribes at most once, however often the window is attached; without formats or a
    // publisher it goes on unsubscribed.
    if (!m_formats)
        if (SValueFormats* formats = GetApplicationValueFormats(); formats && formats->publisher)
        {
            m_formats = formats->publisher;
            m_formats->Subscribe(this);
        }
    return true;
}

void CStreamVectorWnd::Update(const pvc::CDateTime& time)
{
    m_time = time;
    pvc::CVelocity velocity;
    // No predictor, a failed prediction and a component that is not finite all count as no
    // velocity. The sine and cosine then keep old values, which DrawCompass reads only when
    // m_valid is set.
    m_valid = m_predictor && m_predictor->GetVelocityAt(velocity, time) &&
              std::isfinite(velocity.GetEast()) && std::isfinite(velocity.GetNorth());
    m_velocity = m_valid ? velocity : pvc::CVelocity();
    if (m_valid)
    {
        m_knots = m_velocity.GetSpeed().GetValue(pvc::CSpeed::Knots);
        const pvc::CBrg direction = m_velocity.GetDirection();
        m_sin = direction.GetSin();
        m_cos = direction.GetCos();
    }
    // Repaints after a failure too, so that the previous arrow disappears.
    update();
}

std::array<QColor, 2> CStreamVectorWnd::ArrowShades(const QColor& face, const QColor& line)
{
    // Shades of a light face; on a dark one (the dark theme, a sheet at night) shades of the lines, which
    // stand out there as the face's own darker shades would not.
    const int hls = pmx::RGBToHLS(ToColorRef(face.lightness() < line.lightness() ? line : face));
    // DrawCompass fills the right half with the first shade and the left half with the second.
    return {FromColorRef(pmx::HLSToRGB(pmx::ScaleLuminance(hls, 0.6))),
            FromColorRef(pmx::HLSToRGB(pmx::ScaleLuminance(hls, 0.9)))};
}

void CStreamVectorWnd::DrawCompass(QPainter& dc, const QRect& rect, bool printing)
{
    dc.save();
    // Paper gets black on white whatever the theme's palette holds.
    const QColor line = printing ? QColor(Qt::black) : palette().color(QPalette::WindowText);
    const QColor face = printing ? QColor(Qt::white) : palette().color(QPalette::Button);
    const std::array<QColor, 2> shades = ArrowShades(face, line);

    const QFont textFont = MakeVectorFont(PointFont(dc, 10, 0, 0x22), u"Arial"_s);
    dc.setFont(textFont);
    const QFontMetrics fm(textFont, dc.device());
    const int height = fm.height();
    // The font's height plus its internal and external leading, neither counted below zero: height
    // 16, pixel size 13 and no leading give 19.
    const int L =
        height + std::max(0, height - std::max(textFont.pixelSize(), 0)) + std::max(0, fm.leading());
    const int w = std::max(height / 10, 2);

    if (!printing)
        winx::DrawParentBackground(dc, this, rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);

    const SCompassGeometry g = ComputeCompassGeometry(rect, L, w);
    dc.setFont(MakeVectorFont(PointFont(dc, 16, 700, 0x10), u"Times New Roman"_s));
    dc.setPen(line);
    const QRect& sq = g.square;
    TextAt(dc, g.cx, sq.top(), kCenter, kTop, u"N"_s);
    TextAt(dc, g.cx, sq.top() + sq.height(), kCenter, kBottom, u"S"_s);
    TextAt(dc, sq.left(), g.cy + L / 2, kLeft, kBottom, u"W"_s);
    TextAt(dc, sq.left() + sq.width(), g.cy + L / 2, kRight, kBottom, u"E"_s);
    dc.setFont(textFont);

    dc.setRenderHint(QPainter::Antialiasing, true);
    dc.setPen(QPen(line, w));
    // Angle 0 falls at the bottom here, as the cosine is added to y; 36 even ticks look the same
    // either way.
    for (int degrees = 0; degrees < 360; degrees += 10)
    {
        const double a = degrees * kRadiansPerDegree;
        dc.drawLine(QPointF(g.cx + g.r * std::sin(a), g.cy + g.r * std::cos(a)),
                    QPointF(g.cx + g.R * std::sin(a), g.cy + g.R * std::cos(a)));
    }
    dc.setBrush(Qt::NoBrush);
    dc.drawEllipse(QRectF(g.cx - g.r, g.cy - g.r, 2.0 * g.r, 2.0 * g.r));

    if (m_valid)
    {
        const double speed = m_velocity.GetSpeed().GetValue(pvc::CSpeed::MetresPerSecond);
        const SStreamArrow arrow = ComputeStreamArrow(g.cx, g.cy, g.W, L, speed, m_sin, m_cos);
        dc.setPen(Qt::NoPen);
        if (arrow.shown)
        {
            dc.setBrush(shades[0]);
            dc.drawPolygon(arrow.right.data(), int(arrow.right.size()), Qt::OddEvenFill);
            dc.setBrush(shades[1]);
            dc.drawPolygon(arrow.left.data(), int(arrow.left.size()), Qt::OddEvenFill);
        }
        // Polygons are drawn without a pen, so the pen must be set again or the text would not
        // appear.
        dc.setRenderHint(QPainter::Antialiasing, false);
        dc.setPen(line);
        const QString rate = FormatStreamRate(speed, true);
        if (arrow.shown)
        {
            TextAt(dc, arrow.directionText.x(), arrow.directionText.y(), kCenter, kBottom,
                   FormatStreamBearing(m_velocity.GetDirection(), 0, true));
            TextAt(dc, arrow.rateText.x(), arrow.rateText.y(), kCenter, kBottom, rate);
        }
        else
        {
            TextAt(dc, arrow.rateText.x(), arrow.rateText.y(), kCenter, kBottom, rate);
        }
    }
    dc.restore();
}

void CStreamVectorWnd::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    DrawCompass(dc, rect());
}

QImage CStreamVectorWnd::MakeCopyPicture()
{
    if (width() <= 0 || height() <= 0)
        return {};
    QImage image(size(), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    image.fill(palette().color(QPalette::Window));
    QPainter dc(&image);
    DrawCompass(dc, QRect(QPoint(0, 0), size()));
    // DrawCompass restores the painter on leaving, so font and pen are set anew for the station
    // names.
    dc.setFont(MakeVectorFont(PointFont(dc, 10, 0, 0x22), u"Arial"_s));
    dc.setPen(palette().color(QPalette::WindowText));
    const CFeature_Point* station = m_predictor ? m_predictor->GetFeature() : nullptr;
    if (station)
    {
        if (const CFeature_Point* reference = station->GetReferenceFeature())
            TextAt(dc, 1, 1, kLeft, kTop, reference->GetDisplayName(u" "_s));
        TextAt(dc, image.width() - 1, 1, kRight, kTop, station->GetDisplayName(u" "_s));
    }
    return image;
}

bool CStreamVectorWnd::OnCopy()
{
    // The picture first: without one the user's clipboard stays as it was.
    const QImage picture = MakeCopyPicture();
    if (picture.isNull())
        return false;
    winx::CClipboard clipboard;
    return clipboard.SetBitmap(picture);
}

void CStreamVectorWnd::OnScrollListAndChart()
{
    if (!m_predictor)
        return;
    CDoc::SelectAndScrollChart(m_predictor->GetFeature());
    CDoc::SelectFeature(m_predictor->GetFeature());
}

void CStreamVectorWnd::OnCommand(int id)
{
    if (id == kCopyId)
        OnCopy();
    else if (id == kScrollListAndChartId)
        OnScrollListAndChart();
}

QMenu* CStreamVectorWnd::GetContextMenu()
{
    // One menu serves all these windows. The guarded pointer turns null if the menu is deleted,
    // and the next call builds a new one.
    static QPointer<QMenu> menu;
    if (!menu)
    {
        menu = new QMenu;
        mfcx::CCommandManager::SetCommandId(menu->addAction(u"Copy"_s), kCopyId);
        mfcx::CCommandManager::SetCommandId(menu->addAction(u"Scroll List && Chart"_s),
                                            kScrollListAndChartId);
        mfcx::SetMenuDefaultItem(menu, kScrollListAndChartId);
    }
    return menu;
}

void CStreamVectorWnd::contextMenuEvent(QContextMenuEvent* event)
{
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? QCursor::pos() : event->globalPos();
    if (QAction* chosen = GetContextMenu()->exec(at))
        OnCommand(mfcx::CCommandManager::GetCommandId(chosen));
}

void CStreamVectorWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The command is queued so that it runs after this event has been handled, and it is dropped
    // if the window is destroyed first. The default entry set in GetContextMenu decides which
    // command it is.
    if (const int id = mfcx::GetMenuDefaultItem(GetContextMenu()); id != -1)
        QMetaObject::invokeMethod(
            this, [this, id] { OnCommand(id); }, Qt::QueuedConnection);
    mfcx::CXWnd::mouseDoubleClickEvent(event);
}
} // namespace hv
