/*
 * Draws a side view of a vessel between seabed and bridge, with a column of labels, some of them
 * clickable. SetData cleans the levels, stores them and turns them into positions, which are
 * fractions of the diagram's height. Each paint builds a layout in pixels from the window's size
 * and fonts, then draws labels, sea, vessel, bridge and warnings over one another in that order.
 * Painting also records the link rectangles and warning points, so the mouse handlers work from
 * what the last paint left behind. The levels must be set before a paint can show the diagram;
 * without them a message is drawn.
 */
#include "doc/widgets/ClearanceWnd.h"

#include "doc/PredictorPort.h"
#include "doc/PropSheet.h"
#include "doc/widgets/PortPageParts.h"
#include "doc/widgets/TideHeightWnd.h"
#include "mfcx/Icon2.h"
#include "mfcx/widgets/SelectedFont.h"
#include "pmx/DisplayPalette.h"
#include "winx/widgets/ParentBackground.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
// Beyond this many metres a level is taken as this many: no port or vessel comes near it, and the
// positions stay finite.
constexpr double kLevelLimit = 10000;

// Infinity becomes 0 just as NaN does, not the nearer limit. The ranges passed in this code all
// include 0, so the result stays within them.
double Sane(double value, double low, double high)
{
    return std::isfinite(value) ? std::clamp(value, low, high) : 0;
}

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
int Round(double x)
{
    // Positions are bounded, so the pixel always fits an int.
    return int(x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5));
}

double RoundTenth(double v)
{
    // Metres to one decimal: 3.27 becomes 32.7, then 33, then 3.3.
    return Round(v * 10) / 10.0;
}

// COLORREF keeps red in its lowest byte, so the channels are taken out one by one rather than
// passing the number to QColor.
QColor Adjusted(COLORREF c)
{
    const COLORREF a = pmx::GetDisplayPaletteSubject().AdjustColour(c);
    return QColor(GetRValue(a), GetGValue(a), GetBValue(a));
}

// The window's three fonts are of this size.
constexpr double kClearanceFontPoints = 10;

// The warning picture: a sign on white, white being transparent.
const mfcx::CIcon2& GetWarningIcon()
{
    // Built on the first call and kept for the life of the program, so later paints reuse the same
    // picture.
    static const mfcx::CIcon2* icon = []
    {
        // 72 × 32 is also the size DrawWarnings asks for when drawing; change the two together.
        // The point 36, 16 given to AddImage is the picture's middle.
        QImage image(72, 32, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        const QPolygonF sign{{36, 1}, {53, 30}, {19, 30}};
        p.setPen(QPen(QColor(200, 0, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(255, 210, 0));
        p.drawPolygon(sign);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRect(QRectF(34.5, 10, 3, 11));
        p.drawEllipse(QPointF(36, 25), 1.8, 1.8);
        // The painter has to let go of the image before the image is handed on.
        p.end();
        auto* made = new mfcx::CIcon2;
        made->AddImage(image, 36, 16, RGB(255, 255, 255));
        return made;
    }();
    return *icon;
}

// Draws rectangles and closed paths as the diagram does: filled with the colour, stroked with the pen.
void FillAndStroke(QPainter& dc, const QPainterPath& path, const QColor& fill)
{
    // The outline uses whatever pen the painter holds, so callers set the pen first. The painter's
    // brush plays no part.
    dc.fillPath(path, fill);
    dc.strokePath(path, dc.pen());
}

// Right and bottom are geometric edges here, not the last pixel inside as in a QRect.
QPainterPath RectPath(int left, int top, int right, int bottom)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QRectF(QPointF(left, top), QPointF(right, bottom))));
    path.closeSubpath();
    return path;
}

void DrawPortholes(QPainter& dc, int left, int top, int right, int bottom, int n, const QColor& fill)
{
    const double w = right - left, h = bottom - top;
    const double d = w / (3 * n) + 1;
    const double radius = std::min(d, h / 6);
    const double cy = (top + bottom) / 2.0;
    // In a very small window the box can have no height or a negative width. A step of 0 or less
    // would keep the loop below from reaching the right edge.
    if (!(d > 0) || !(radius > 0))
        return;
    dc.setBrush(fill);
    for (double cx = left + 2 * d; cx + radius < right; cx += 3 * d)
        dc.drawEllipse(QPointF(cx, cy), radius, radius);
    dc.setBrush(Qt::NoBrush);
}
} // namespace

// Cleaning twice changes nothing, so SetData can store clean levels and ComputeClearancePositions
// can still clean whatever it is given.
ClearanceLevels SanitiseClearanceLevels(const ClearanceLevels& levels)
{
    ClearanceLevels sane;
    for (std::size_t i = 0; i < sane.size(); ++i)
    {
        // A vessel's sizes below 0 mean nothing: taken as 0.
        const bool vessel = i == ClearanceDraught || i == ClearanceAllowance || i == ClearanceMast;
        // A draught of -2 becomes 0, while a tide of -2 stays, since water may stand below the
        // datum.
        sane[i] = Sane(levels[i], vessel ? 0 : -kLevelLimit, kLevelLimit);
    }
    return sane;
}

// Works in metres measured downwards from the top of the picture and divides by the total height E
// at the end. T is how far the obstruction's reference level lies below the top; chart datum is D1
// further down, and the seabed dd below that.
SClearancePositions ComputeClearancePositions(const ClearanceLevels& levels, double datumOffset)
{
    const ClearanceLevels sane = SanitiseClearanceLevels(levels);
    const double D0 = sane[ClearanceDepth], D1 = sane[ClearanceHighWater], D2 = sane[ClearanceObstruction];
    const double D3 = sane[ClearanceTide], D4 = sane[ClearanceDraught], D5 = sane[ClearanceAllowance];
    const double D6 = sane[ClearanceMast];
    const double offset = Sane(datumOffset, -kLevelLimit, kLevelLimit);

    // A drying seabed has a negative depth. It is held at -D1 so that it rises no higher than the
    // reference level: with D1 = 4, a depth of -6 counts as -4.
    double dd = std::max(D0, -D1);
    const double s = D4 + D5 + 0.1;
    // Water much deeper than the vessel needs is squeezed so the vessel stays large. With s = 2.1
    // a depth of 5 is drawn as 0.1 + 2.16 = 2.26, and a depth of 100 stops at 1.5 × 2.1 = 3.15. At
    // exactly 1.05 × s both forms agree, so nothing jumps as the levels change.
    if (dd > 1.05 * s)
        dd = std::min(0.02 * dd + 0.98 * 1.05 * s, 1.5 * s);
    double o = 0;
    if (D1 != 0)
    {
        const double y = std::max(D3 - D1, 1.0);
        // The height above the reference level that the masthead may need, afloat or resting on
        // the seabed, plus 0.1. Using at least one metre for y keeps w above the mast height.
        const double w = std::max(D6 + y, D6 + D4 - D1 - dd) + 0.1;
        o = D2;
        // The same squeeze as for the depth: with w = 13.1, an obstruction at 20 is drawn at
        // 13.88. The result stays above w, so a bridge the vessel clears is still drawn clear of
        // the masthead.
        if (D2 > 1.05 * w)
            o = std::min(0.02 * D2 + 0.98 * 1.05 * w, 1.5 * w);
    }
    const double a = std::max(o, D6);
    // span1 reaches from the highest thing above the reference level down to the seabed, span2
    // from masthead to keel. The larger one fills the diagram.
    const double span1 = D1 + a + std::max(dd, 0.0);
    const double span2 = D6 + D4 + std::max(-dd, 0.0);
    const double E = std::max(span1, span2);
    // When the vessel needs more height than the scene, the scene moves down by the difference.
    // With D1 = 0, mast 2, draught 1.5 and dd = 1, the spans are 3 and 3.5, so T is 2.5 and the
    // seabed lands on 3.5 / 3.5 = 1.
    const double T = a + std::max(span2 - span1, 0.0);
    // A tiny span could throw a position far off the window: the drawing needs them near it only.
    const auto f = [E](double v) { return E > 0 ? std::clamp(RoundTenth(v) / E, -4.0, 5.0) : 0.0; };

    SClearancePositions p;
    p.obstruction = f(T - o);
    p.datumLine = f(T);
    p.chartDatum = f(T + D1 + offset);
    p.seabed = f(D1 + T + dd);
    // A tide below the seabed puts the surface on the seabed line, so no water shows above the
    // ground.
    p.waterSurface = std::max(0.0, std::min(f(T + D1 - D3), p.seabed));
    // Distances grow downwards, so the smaller one is the higher. The vessel floats at the tide
    // unless its keel would go below the seabed; then it rests on the seabed.
    const double k = std::min(D1 + T + dd - D4, T + D1 - D3);
    p.waterline = f(k);
    // The tiny shifts keep the keel strictly below the waterline and the masthead strictly above
    // it, even for a vessel whose sizes are 0.
    p.keel = f(k + D4) + 1e-6;
    p.keelAllowance = f(k + D4 + D5) + 1e-6;
    p.masthead = f(k - D6) - 1e-6;
    return p;
}

// Places labels alternately from the top and the bottom, working towards the middle, and reserves
// room for those still waiting. With lineH 10, bound 100 and one-line labels at 50, 52 and 54, the
// first stays at 50, the last goes to 70 and the middle one to 60.
void DeclutterLabels(std::vector<SClearanceLabel>& labels, int lineH, int bound)
{
    // A position that is no number would break the sort: such a label goes to the top.
    for (SClearanceLabel& label : labels)
        if (std::isnan(label.y))
            label.y = 0;
    // Stable, so labels at the same height keep the order the caller gave them.
    std::stable_sort(labels.begin(), labels.end(),
                     [](const SClearanceLabel& a, const SClearanceLabel& b) { return a.y < b.y; });
    const int n = int(labels.size());
    const auto start = [bound](double y)
    {
        // Truncated to a pixel inside 0 … bound − 1 (0 for a column without room).
        return std::max(0.0, std::min(std::trunc(y), double(bound) - 1));
    };
    const auto linesOf = [&](int from, int to)
    {
        double sum = 0;
        for (int k = from; k < to; ++k)
            sum += labels[std::size_t(k)].lines;
        return sum;
    };
    // Labels i up to but not including j are still to be placed, and the free space for them runs
    // from topFill to bottomLimit.
    double topFill = 0, bottomLimit = bound;
    int i = 0, j = n;
    for (int pass = 0; pass < n; ++pass)
    {
        if (pass % 2 == 0)
        {
            SClearanceLabel& label = labels[std::size_t(i)];
            const double below = linesOf(i + 1, j);
            double y = std::max(start(label.y), topFill);
            // This limit is applied last and so wins over topFill. When the lines need more room
            // than bound, the column therefore grows out at the top: three lines of 10 in a bound
            // of 20 go to -10, 0 and 10.
            y = std::min(y, bottomLimit - lineH * below - lineH * label.lines);
            label.y = y;
            topFill = y + lineH * label.lines;
            ++i;
        }
        else
        {
            --j;
            SClearanceLabel& label = labels[std::size_t(j)];
            const double above = linesOf(i, j);
            // Leaves room above for the labels still to be placed; the next line then keeps this
            // one clear of those already set at the bottom.
            double y = std::max(start(label.y), topFill + lineH * above);
            y = std::min(y, bottomLimit - lineH * label.lines);
            label.y = y;
            bottomLimit = y;
        }
    }
}

// Pixel measures for a single paint, made by MakeLayout and handed to the drawing methods. X and Y
// turn fractions into pixels: with top 48 and bottom 380, Y(0.5) is 48 + 166 = 214.
struct CClearanceWnd::SLayout
{
    QRect client;
    // The diagram's and the label column's edges (right and bottom excluded).
    int left = 0, right = 0, top = 0, bottom = 0;
    int labelLeft = 0, labelRight = 0;
    int lineH = 0, cw = 0;
    QFont standard, underline, bold;
    QPen thick;

    int X(double x) const { return Round(left + x * (right - left)); }
    int Y(double y) const { return Round(top + y * (bottom - top)); }
};

CClearanceWnd::CClearanceWnd(CPredictor* predictor, QWidget* parent) : CXWnd(parent), m_predictor(predictor)
{
    // Without tracking, Qt reports moves only while a button is held, and the hand cursor would
    // not appear over links.
    setMouseTracking(true);
}

CClearanceWnd::~CClearanceWnd() = default;

const QString& CClearanceWnd::GetNotSetUpText()
{
    static const QString text = u"Clearance heights have not yet been set up for this port."_s;
    return text;
}

void CClearanceWnd::SetData(const ClearanceLevels& levels, bool obstructionAboveHat,
                            const pvc::CDistance& datumOffset)
{
    // What is shown is what is drawn: bad values as the drawing takes them.
    m_levels = SanitiseClearanceLevels(levels);
    m_hasData = true;
    m_obstructionAboveHat = obstructionAboveHat;
    // Kept in metres after the same cleaning as the levels, so the labels and the drawn chart
    // datum use one value.
    m_datumOffset =
        pvc::CDistance(Sane(datumOffset.GetValue(pvc::CDistance::Metres), -kLevelLimit, kLevelLimit),
                       pvc::CDistance::Metres);
    pvc::CDistance hat;
    const CPredictorPort* port = AsPort(m_predictor);
    // Read from the port here and then kept, so a change to the port's highest tide takes effect
    // at the next SetData.
    m_hatAvailable = port && port->GetHighestAstronomicalTide(hat);
    // Must come after the levels and the offset are stored, since it reads both.
    m_positions = ComputeClearancePositions(m_levels, m_datumOffset.GetValue(pvc::CDistance::Metres));
}

// Just the flag changes; the old levels and positions remain stored, and paintEvent does not draw
// from them while the flag is off.
void CClearanceWnd::ClearData()
{
    m_hasData = false;
}

bool CClearanceWnd::IsLinkKind(int kind) const
{
    switch (kind)
    {
    case LabelTide:
    case LabelChartDatum:
        return false;
    case LabelHighWater:
    case LabelHat:
        // The reference level is a link only when the port gives no highest astronomical tide of
        // its own.
        return !m_hatAvailable;
    default:
        // The range check matters because a link's kind is used as an index into m_visited.
        return kind >= 0 && kind < LabelKindCount;
    }
}

// An empty result means the label is left out of the column. A "$" in the text starts a second
// line, which DrawLabels splits off.
QString CClearanceWnd::GetLabelText(int kind) const
{
    const double offset = m_datumOffset.GetValue(pvc::CDistance::Metres);
    const double reference = m_levels[ClearanceHighWater];
    const auto with = [](const QString& format, double metres)
    { return format.arg(FormatShownHeight(metres)); };
    switch (kind)
    {
    case LabelDepth:
        // The shown datum lies the offset below the stored one, so depths shrink and heights grow:
        // with an offset of 0.3, a depth of 5.0 reads 4.7 and a tide of 2.0 reads 2.3. The
        // obstruction and the vessel's sizes are not measured from the datum and stay as they are.
        return with(u"Shallowest Depth %1"_s, m_levels[ClearanceDepth] - offset);
    case LabelHighWater:
    {
        // This test and the one for LabelHat are opposites, so at most one of the two labels
        // appears on the shared datum line.
        if (m_obstructionAboveHat || reference == 0)
            return {};
        const CPredictorPort* port = AsPort(m_predictor);
        const int type = port ? port->GetTideType() : 0;
        // Without a port the type is 0, which gives the wording that names both levels.
        QString format = type == 1 ? u"MHWS %1"_s : type == 2 ? u"MHHW %1"_s : u"MHWS (or MHHW) %1"_s;
        if (m_hatAvailable)
            format += u"$High Water Datum"_s;
        return with(format, reference + offset);
    }
    case LabelHat:
        if (!m_obstructionAboveHat || reference == 0)
            return {};
        return with(m_hatAvailable ? u"HAT %1$High Water Datum"_s : u"HAT %1"_s, reference + offset);
    case LabelObstruction:
        return reference == 0 ? QString() : with(u"Lowest Obstruction %1"_s, m_levels[ClearanceObstruction]);
    case LabelTide:
        return with(u"Height of Tide %1"_s, m_levels[ClearanceTide] + offset);
    case LabelDraught:
        return with(u"Vessel Draught %1"_s, m_levels[ClearanceDraught]);
    case LabelAllowance:
        return with(u"Under Keel Allowance %1"_s, m_levels[ClearanceAllowance]);
    case LabelMast:
        return with(u"Mast Height %1"_s, m_levels[ClearanceMast]);
    case LabelChartDatum:
        return u"Chart Datum"_s;
    default:
        return {};
    }
}

double CClearanceWnd::GetLabelPosition(int kind) const
{
    const SClearancePositions& p = m_positions;
    switch (kind)
    {
    case LabelDepth:
        return p.seabed;
    case LabelHighWater:
    case LabelHat:
        return p.datumLine;
    case LabelObstruction:
        return p.obstruction;
    case LabelTide:
        return p.waterSurface;
    case LabelDraught:
        return p.keel;
    case LabelAllowance:
        return p.keelAllowance;
    case LabelMast:
        return p.masthead;
    // Also serves LabelChartDatum, which has no case of its own.
    default:
        return p.chartDatum;
    }
}

CClearanceWnd::SLayout CClearanceWnd::MakeLayout(QPainter& dc) const
{
    SLayout l;
    l.client = rect();
    l.standard = mfcx::CSelectedFont<mfcx::Policy_Font_Std>::MakeFont(kClearanceFontPoints);
    l.underline = mfcx::CSelectedFont<mfcx::Policy_Font_Underline>::MakeFont(kClearanceFontPoints);
    l.bold = mfcx::CSelectedFont<mfcx::Policy_Font_Bold>::MakeFont(kClearanceFontPoints);
    const QFontMetrics fm(l.standard, dc.device());
    const int pixelSize = QFontInfo(l.standard).pixelSize();
    // The part of the font's height beyond its nominal size. It is added once more to spread the
    // lines: a height of 16 and a size of 13 give 19, plus the font's own leading.
    const int internalLeading = std::max(0, fm.height() - pixelSize);
    l.lineH = fm.height() + internalLeading + std::max(0, fm.leading());
    l.cw = fm.averageCharWidth();
    // The column is sized by a long sample label. DrawLabels starts its text 5.5 characters in,
    // which leaves half a character free at the right.
    const int width = fm.horizontalAdvance(u"Under Keel Allowance 00.0 ft"_s) + 6 * l.cw;
    const int cTop = 0, cBottom = height(), cRight = this->width();
    // The 12% left free at the top is also the height of the bridge band, so an obstruction at
    // position 0 still has room for its bridge.
    l.top = cTop + Round(0.12 * (cBottom - cTop));
    // Half a line is kept free below the diagram because a label at the very bottom is centred on
    // its level.
    l.bottom = cBottom - l.lineH / 2 - 10;
    l.left = 0;
    l.right = cRight - width;
    l.labelLeft = cRight - width;
    l.labelRight = cRight;
    QPen thick(Adjusted(RGB(0, 0, 0)), std::max(2, fm.height() / 10));
    thick.setCapStyle(Qt::FlatCap);
    l.thick = thick;
    return l;
}

void CClearanceWnd::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    const QRect c = rect();
    winx::DrawParentBackground(dc, this, c.left(), c.top(), c.left() + c.width(), c.top() + c.height());
    // Cleared before the early return below, so a window without data keeps no links from an
    // earlier paint.
    m_hotSpots.clear();
    m_warnings.clear();
    if (!m_hasData)
    {
        const QFontMetrics fm(font(), this);
        const QString& text = GetNotSetUpText();
        const QPoint centre(c.width() / 2, c.height() / 2);
        dc.setPen(palette().color(QPalette::WindowText));
        dc.drawText(QPoint(centre.x() - fm.horizontalAdvance(text) / 2, centre.y() - fm.descent()), text);
        return;
    }
    const SLayout l = MakeLayout(dc);
    DrawLabels(dc, l);
    dc.save();
    // Keeps the sea and the seabed's outline out of the label column. A QRect made from two
    // corners includes both, hence the -1.
    dc.setClipRect(QRect(QPoint(c.left(), c.top()), QPoint(l.right - 1, c.bottom())));
    DrawSeaAndSeabed(dc, l);
    dc.restore();
    DrawVessel(dc, l);
    if (m_levels[ClearanceHighWater] != 0)
        DrawBridge(dc, l);
    DrawWarnings(dc, l);
}

void CClearanceWnd::DrawLabels(QPainter& dc, const SLayout& l)
{
    const int height = l.bottom - l.top;
    std::vector<SClearanceLabel> labels;
    for (int kind = 0; kind < LabelKindCount; ++kind)
    {
        const QString text = GetLabelText(kind);
        if (text.isEmpty())
            continue;
        labels.push_back({text, height * GetLabelPosition(kind), kind, text.contains(u'$') ? 2 : 1});
    }
    // The extra line lets the last label start at the diagram's bottom; it is then drawn half a
    // line higher, centred there.
    DeclutterLabels(labels, l.lineH, height + l.lineH);
    // Back to kind order for drawing and for the hot spots. Each kind occurs once, so a plain sort
    // is enough.
    std::sort(labels.begin(), labels.end(),
              [](const SClearanceLabel& a, const SClearanceLabel& b) { return a.kind < b.kind; });

    const int cw = l.cw;
    const int V = l.labelLeft + cw / 2;
    const int textX = V + 5 * cw;
    const QColor windowText = palette().color(QPalette::WindowText);
    for (const SClearanceLabel& label : labels)
    {
        const int yText = l.top + int(label.y) - l.lineH / 2;
        const int yCentre = yText + label.lines * l.lineH / 2;
        const bool link = IsLinkKind(label.kind);
        const QFont& font = label.kind == LabelChartDatum ? l.bold : link ? l.underline : l.standard;
        QColor colour = windowText;
        if (link)
            colour =
                m_visited[std::size_t(label.kind)] ? Adjusted(RGB(128, 0, 128)) : Adjusted(RGB(0, 0, 255));
        const mfcx::CSelectedFont_Base selected(dc, font);
        dc.setPen(colour);
        const QFontMetrics fm(font, dc.device());
        const QStringList lines = label.text.split(u'$');
        int widest = 0, y = yText;
        for (const QString& line : lines)
        {
            // Qt places text by its baseline, so the ascent is added to the line's top.
            dc.drawText(QPoint(textX, y + fm.ascent()), line);
            widest = std::max(widest, fm.horizontalAdvance(line));
            y += l.lineH;
        }
        if (link)
            m_hotSpots.push_back(
                {QRect(QPoint(textX, yText),
                       QPoint(textX + widest - 1, yText + int(lines.size()) * fm.height() - 1)),
                 label.kind});

        // The leader starts at the true level, not at label.y, which may have been moved to make
        // room.
        const int yLevel = Round(l.top + height * GetLabelPosition(label.kind));
        QPainterPath leader(QPointF(V, yLevel));
        // The control points share the heights of the two ends, so the curve leaves and arrives
        // horizontally.
        leader.cubicTo(QPointF(V + 3 * cw, yLevel), QPointF(V + cw, yCentre), QPointF(V + 4 * cw, yCentre));
        dc.setRenderHint(QPainter::Antialiasing, true);
        dc.strokePath(leader, l.thick);
        dc.setRenderHint(QPainter::Antialiasing, false);
    }
}

void CClearanceWnd::DrawSeaAndSeabed(QPainter& dc, const SLayout& l) const
{
    const SClearancePositions& p = m_positions;
    const int x0 = l.X(0), x1 = l.X(1), floor = l.bottom + 4;
    // Water is filled right down to the floor; the seabed painted next covers its lower part.
    dc.fillRect(QRect(QPoint(x0, l.Y(p.waterSurface)), QPoint(x1 - 1, floor - 1)), Adjusted(RGB(5, 85, 165)));

    QPainterPath seabed;
    if (m_levels[ClearanceHighWater] == 0)
    {
        seabed.moveTo(x0, l.Y(p.seabed));
        seabed.lineTo(x1, l.Y(p.seabed));
    }
    else
    {
        // The bank at the left rises to the reference level.
        seabed.moveTo(x0, l.Y(p.datumLine));
        seabed.lineTo(l.X(0.05), l.Y(p.datumLine));
        // The bank flattens out at both ends and meets the seabed's level at the middle of the
        // diagram.
        seabed.cubicTo(l.X(0.4), l.Y(p.datumLine), l.X(-0.05), l.Y(p.seabed), l.X(0.5), l.Y(p.seabed));
        seabed.lineTo(x1, l.Y(p.seabed));
    }
    seabed.lineTo(x1, floor);
    seabed.lineTo(x0, floor);
    seabed.closeSubpath();
    dc.setRenderHint(QPainter::Antialiasing, true);
    dc.setPen(QPen(Qt::black, 1));
    FillAndStroke(dc, seabed, Adjusted(RGB(104, 10, 34)));
    dc.setRenderHint(QPainter::Antialiasing, false);
}

void CClearanceWnd::DrawVessel(QPainter& dc, const SLayout& l) const
{
    const SClearancePositions& p = m_positions;
    const bool bridge = m_levels[ClearanceHighWater] != 0;
    // u is the vessel's width and t its centre. With a bridge it spans 0.35 to 0.95, leaving the
    // left to the bank; without one, 0.1 to 0.9. DrawWarnings repeats these numbers and has to
    // match.
    const double u = bridge ? 0.6 : 0.8, t = bridge ? 0.65 : 0.5;
    // The height from waterline to masthead is split into four equal layers: topsides, two
    // deckhouses and the mast box.
    const double q = (p.waterline - p.masthead) / 4;
    dc.setPen(QPen(Qt::black, 1));
    dc.setBrush(Qt::NoBrush);
    const QColor white = Adjusted(RGB(255, 255, 255));

    // The under-keel arrow, upside down: its tip on the allowance line, its tail under the hull.
    {
        const double left = l.X(t - 0.05 * u), right = l.X(t + 0.05 * u);
        // The allowance line is normally the lower one, so top exceeds bottom and the arrow, whose
        // tip is at 0 in the unit shape, turns to point down.
        const double top = l.Y(p.keelAllowance), bottom = l.Y(p.keel) - 2;
        const QPointF unit[] = {{0.5, 0}, {1, 0.4}, {0.6, 0.3}, {0.6, 1}, {0.4, 1}, {0.4, 0.3}, {0, 0.4}};
        QPolygonF arrow;
        for (const QPointF& pt : unit)
            arrow << QPointF(Round(left + pt.x() * (right - left)), Round(top + pt.y() * (bottom - top)));
        QPainterPath path;
        path.addPolygon(arrow);
        path.closeSubpath();
        FillAndStroke(dc, path, white);
    }
    const int x1 = l.X(t - u / 2), x2 = l.X(t + u / 2) + 1;
    // Underwater hull.
    {
        const int y1 = l.Y(p.waterline), y2 = l.Y(p.keel);
        const QColor hull = Adjusted(RGB(165, 57, 5));
        QPainterPath path;
        path.addEllipse(QRectF(QPointF(x1, y1), QPointF(x2, y2)));
        path.addRect(QRectF(QPointF(x1, y1), QPointF(x2, y2 - (y2 - y1) / 2)));
        // The box squares off the upper half of the ellipse. With Qt's default odd-even rule, the
        // area where the two overlap would stay unfilled.
        path.setFillRule(Qt::WindingFill);
        dc.fillPath(path, hull);
    }
    // Topsides: outlined on the sides and top only.
    {
        const int left = l.X(t - u / 2), right = l.X(t + u / 2);
        const int top = l.Y(p.waterline - q), bottom = l.Y(p.waterline);
        dc.fillPath(RectPath(left, top, right, bottom), Adjusted(RGB(250, 2, 2)));
        dc.drawPolyline(
            QPolygon{QPoint(left, bottom), QPoint(left, top), QPoint(right, top), QPoint(right, bottom)});
    }
    // Deckhouses with portholes.
    {
        const int left = l.X(t - 0.4 * u), right = l.X(t + 0.4 * u);
        const int top = l.Y(p.waterline - 2 * q), bottom = l.Y(p.waterline - q);
        FillAndStroke(dc, RectPath(left, top, right, bottom), Adjusted(RGB(252, 143, 54)));
        DrawPortholes(dc, left, top, right, bottom, 6, white);
    }
    {
        const int left = l.X(t - u / 4), right = l.X(t + u / 4);
        const int top = l.Y(p.waterline - 3 * q), bottom = l.Y(p.waterline - 2 * q);
        FillAndStroke(dc, RectPath(left, top, right, bottom), Adjusted(RGB(247, 238, 229)));
        DrawPortholes(dc, left, top, right, bottom, 4, white);
    }
    // The mast box: two funnels, a mast and a yard.
    {
        const double left = l.X(t - u / 4), right = l.X(t + u / 4);
        const double top = l.Y(p.waterline - 4 * q), bottom = l.Y(p.waterline - 3 * q);
        const auto at = [&](double x, double y)
        { return QPoint(Round(left + x * (right - left)), Round(top + y * (bottom - top))); };
        const auto block = [&](QPointF a, QPointF b, COLORREF colour)
        {
            const QPoint pa = at(a.x(), a.y()), pb = at(b.x(), b.y());
            FillAndStroke(dc, RectPath(pa.x(), pa.y(), pb.x(), pb.y()), Adjusted(colour));
        };
        block({0.1, 0.7}, {0.3, 1}, RGB(20, 20, 5));
        block({0.6, 0.3}, {0.8, 1}, RGB(190, 3, 3));
        dc.setPen(l.thick);
        // The mast rises from the middle of the second funnel to the box's top, which is the
        // masthead position.
        dc.drawLine(at(0.7, 0.3), at(0.7, 0));
        dc.drawLine(at(0.6, 0.1), at(0.8, 0.1));
        dc.setPen(QPen(Qt::black, 1));
    }
}

// Draws a truss as high as the diagram's top margin. Its lower line works out to one pixel above
// the obstruction's level, whatever the band's height.
void CClearanceWnd::DrawBridge(QPainter& dc, const SLayout& l) const
{
    const int yo = l.Y(m_positions.obstruction) + 2;
    const QRect band(QPoint(l.client.left(), yo - (l.top - l.client.top())), QPoint(l.right - 1, yo - 1));
    if (band.width() <= 4 || band.height() <= 4)
        return;
    dc.save();
    dc.setClipRect(band);
    dc.setPen(l.thick);
    const int innerTop = band.top() + 2, innerBottom = band.top() + band.height() - 2;
    const int s = innerBottom - innerTop - 1;
    // A band 5 pixels high gives s = 0, and the loop below, which steps by s, would never end.
    if (s > 0)
    {
        const int bandRight = band.left() + band.width();
        const auto Yu = [&](double y) { return Round(innerTop + y * s); };
        // Used as the horizontal run of the slanting bars too, which makes them slope at 45
        // degrees.
        const int h = Yu(0.9) - Yu(0.1);
        bool mirrored = false;
        // Cells are as wide as they are high, and every second one is mirrored so that the bars
        // meet in pairs. The clip cuts off the last cell at the band's edge.
        for (int cell = band.left(); cell < bandRight; cell += s, mirrored = !mirrored)
        {
            // x measured from the cell's near edge: its left, or its right when mirrored.
            const int dir = mirrored ? -1 : 1;
            const int near = mirrored ? cell + s : cell;
            const auto Xu = [&](double x) { return near + dir * Round(x * s); };
            dc.drawLine(Xu(0), Yu(0), Xu(1), Yu(0));
            dc.drawLine(Xu(0), Yu(1), Xu(1), Yu(1));
            dc.drawPolyline(
                QPolygon{QPoint(Xu(0), Yu(0.1)), QPoint(Xu(0) + dir * h, Yu(0.9)), QPoint(Xu(0), Yu(0.9))});
            const int farEnd = Xu(0.2) + dir * h;
            dc.drawPolyline(QPolygon{QPoint(farEnd + dir * 2, Yu(0.1)), QPoint(Xu(0.2), Yu(0.1)),
                                     QPoint(farEnd, Yu(0.9))});
        }
    }
    dc.restore();
}

void CClearanceWnd::DrawWarnings(QPainter& dc, const SLayout& l)
{
    pvc::CDistance lower, upper;
    const CPredictorPort* port = AsPort(m_predictor);
    if (!port || !port->GetSafeHeightRange(lower, upper))
        return;
    const double tide = m_levels[ClearanceTide];
    const bool bridge = m_levels[ClearanceHighWater] != 0;
    const double u = bridge ? 0.6 : 0.8, t = bridge ? 0.65 : 0.5;
    // Equality counts: a tide exactly at the lower limit already shows the warning, and the same
    // holds for the upper limit below.
    if (lower.GetValue(pvc::CDistance::Metres) >= tide)
        m_warnings.push_back(QPoint(l.X(t), l.Y(m_positions.seabed)));
    if (bridge && tide >= upper.GetValue(pvc::CDistance::Metres))
    {
        const int left = l.X(t - u / 4), right = l.X(t + u / 4);
        // 0.7 across the mast box is where DrawVessel puts the mast.
        m_warnings.push_back(QPoint(Round(left + 0.7 * (right - left)), l.Y(m_positions.obstruction)));
    }
    for (const QPoint& at : m_warnings)
        GetWarningIcon().Draw(dc, 1, at, QSize(72, 32));
}

// The result points into m_hotSpots and is good only until the next paint rebuilds that list.
const SClearanceHotSpot* CClearanceWnd::HitTest(QPoint point) const
{
    for (const SClearanceHotSpot& spot : m_hotSpots)
        if (spot.rect.contains(point))
            return &spot;
    return nullptr;
}

void CClearanceWnd::mousePressEvent(QMouseEvent* event)
{
    const SClearanceHotSpot* spot =
        event->button() == Qt::LeftButton ? HitTest(event->position().toPoint()) : nullptr;
    if (!spot)
    {
        CXWnd::mousePressEvent(event);
        return;
    }
    // Copied out, since the calls below may lead to a repaint that rebuilds the list spot points
    // into.
    const int kind = spot->kind;
    m_visited[std::size_t(kind)] = true;
    // Repaints just the label, which takes on the visited colour.
    update(spot->rect);
    switch (kind)
    {
    case LabelDepth:
    case LabelObstruction:
    case LabelHighWater:
    case LabelHat:
        if (CPredictorPort* port = AsPort(m_predictor))
            if (CPropSheet* sheet = port->GetPropertySheet())
                sheet->SetActivePage(port->GetClearancePageIndex());
        break;
    case LabelDraught:
    case LabelAllowance:
    case LabelMast:
        if (m_vesselLink)
            m_vesselLink();
        break;
    default:
        break;
    }
}

void CClearanceWnd::mouseMoveEvent(QMouseEvent* event)
{
    if (HitTest(event->position().toPoint()))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    // Passed on in both cases, so the base class sees moves over links as well.
    CXWnd::mouseMoveEvent(event);
}
} // namespace hv
