// Lines: pens from line styles, free lines (point lists, arcs, legs), edge lines shared by the features
// of a cell and drawn once by the highest display priority, and stroking them.
#include "s57/ColourTokens.h"
#include "s57/Feature.h"
#include "s57/PresentationLibrary.h"
#include "s57/VectorEdge.h"
#include "s57/draw/DrawContext.h"
#include "s57/draw/DrawingList.h"
#include "s57/draw/FeatureEdges.h"
#include "s57/draw/LineStroker.h"
#include "vc/GeoPixAdaptors.h"
#include "vc/draw/StrokeOutline.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace s57
{
namespace
{
// Colour index that draws nothing. The add operations drop an instruction in it, and a simple line
// whose colour1 holds it counts as hidden, which lets GetEdgeLine hand it out again.
constexpr int kTransparent = 20;
// Pixels per line-width unit (0.3 mm) at one pixel per inch.
constexpr float kLineUnit = 0.011810938f;

// Leaves out a last part of fewer than two points.
void DropShortLastPart(vc::CPixelPolylines& polylines)
{
    if (!polylines.counts.empty() && polylines.counts.back() < 2)
    {
        // The points go before their count is popped: DrawParts finds each part by adding up the
        // counts, so both lists have to shrink together.
        polylines.RemoveLastPoints(static_cast<std::size_t>(polylines.counts.back()));
        polylines.counts.pop_back();
    }
}

double Wrap360(double a)
{
    // fmod keeps the sign of its argument, so -90 stays -90 here and becomes 270 below. A full 360
    // becomes 0.
    a = std::fmod(a, 360.0);
    return a < 0 ? a + 360.0 : a;
}

// Centre pixel, screen bearing towards the second position, ground metres per pixel at the centre.
bool GeoToPixel(const geo::CGeoPix& projection, const geo::SCylPoint& centre, const geo::SCylPoint& towards,
                geo::SPixelF& c, double& bearing, double& metresPerPixel)
{
    geo::SPixelF q;
    projection.GeoToPixel(c, centre);
    projection.GeoToPixel(q, towards);
    // A position that does not project to a finite pixel fails the whole call, and the callers
    // then make no line.
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(q.x) || !std::isfinite(q.y))
        return false;
    const double dx = static_cast<double>(q.x) - c.x;
    const double dy = static_cast<double>(q.y) - c.y;
    // Screen y grows downwards, hence -dy: bearings run clockwise from straight up, so dx = 1, dy
    // = 0 gives 90. Two positions on one pixel have no direction and get 0.
    bearing = dx == 0 && dy == 0 ? 0.0 : Wrap360(std::atan2(dx, -dy) * 180.0 / M_PI);
    geo::SPixelF ignored;
    pvc::CBrg screen;
    pvc::CDistance ground;
    projection.GeoToPixelOriented(ignored, screen, ground, centre, pvc::CBrg(0.0, pvc::CAngle::Degrees));
    metresPerPixel = pvc::Metres(ground);
    // A scale of 0 marks an unusable one. MakeArc and MakeLeg test for it before dividing and then
    // use a length of 0.
    if (!std::isfinite(metresPerPixel))
        metresPerPixel = 0;
    return true;
}

// Inverse of the bearing in GeoToPixel: bearing 90 and length 50 move x by +50 and leave y as it
// is.
geo::SPixelF AtBearing(const geo::SPixelF& c, double bearing, double length)
{
    const double a = bearing * M_PI / 180.0;
    return {static_cast<float>(c.x + std::sin(a) * length), static_cast<float>(c.y - std::cos(a) * length)};
}

// Runs clockwise from the bearing of start to that of end; the distances of start and end from the
// centre do not matter, as the radius comes separately. With ground set the radius is in metres on
// the chart, otherwise in metres on the screen.
bool MakeArc(vc::CPixelPolylines& polylines, const geo::CGeoPix& projection, const geo::SCylPoint& centre,
             const geo::SCylPoint& start, const geo::SCylPoint& end, double radius, int resolution, bool ground)
{
    polylines.Clear();
    geo::SPixelF c;
    double b1 = 0;
    double b2 = 0;
    double m = 0;
    double unused = 0;
    if (!GeoToPixel(projection, centre, start, c, b1, m) || !GeoToPixel(projection, centre, end, c, b2, unused))
        return false;
    // An arc across straight up has its end bearing below its start: 348 to 12 becomes 348 to 372,
    // a sweep of 24.
    if (b1 > b2)
        b2 += 360;
    const double sweep = Wrap360(b2 - b1);
    // Truncation makes the steps 5 degrees or a little more: a sweep of 24 gives 4 steps of 6 and
    // so 5 points. The minimum of 1 keeps the division below valid when both bearings are equal;
    // that case yields two coincident points, not a full circle.
    const int n = std::max(static_cast<int>(sweep / 5), 1);
    const double step = Wrap360(sweep / n);
    // On the screen, 0.0254 m at 100 pixels per inch is a radius of 100 pixels. On the ground the
    // metres are divided by the metres per pixel.
    const double r = ground ? (m == 0 ? 0 : radius / m) : radius / 0.0254 * resolution;
    // Each point turns the direction of the one before by the step: one sine and cosine for the arc
    // instead of one for each point (sectored lights draw tens of thousands of arcs).
    double sine = std::sin(b1 * M_PI / 180.0);
    double cosine = std::cos(b1 * M_PI / 180.0);
    const double stepSine = std::sin(step * M_PI / 180.0);
    const double stepCosine = std::cos(step * M_PI / 180.0);
    geo::SPixelF previous{static_cast<float>(c.x + sine * r), static_cast<float>(c.y - cosine * r)};
    for (int k = 1; k <= n; ++k)
    {
        // Sum formulas for the sine and cosine of the angle plus the step. The new sine waits in
        // its own variable because the cosine line still needs the old one.
        const double turnedSine = sine * stepCosine + cosine * stepSine;
        cosine = cosine * stepCosine - sine * stepSine;
        sine = turnedSine;
        const geo::SPixelF next{static_cast<float>(c.x + sine * r), static_cast<float>(c.y - cosine * r)};
        // The segment starts at exactly the point where the last one ended, which keeps the arc
        // one connected part.
        polylines.AddSegment(previous, next);
        previous = next;
    }
    DropShortLastPart(polylines);
    return !polylines.IsEmpty();
}

// A straight line from the centre along the bearing of the direction position, which gives the
// bearing and not the length. On the screen 0.0127 m at 100 pixels per inch is 50 pixels; a length
// of 0 still makes a line of two coincident points.
bool MakeLeg(vc::CPixelPolylines& polylines, const geo::CGeoPix& projection, const geo::SCylPoint& centre,
             const geo::SCylPoint& direction, double length, int resolution, bool ground)
{
    polylines.Clear();
    geo::SPixelF c;
    double b = 0;
    double m = 0;
    if (!GeoToPixel(projection, centre, direction, c, b, m))
        return false;
    const double l = ground ? (m == 0 ? 0 : length / m) : length / 0.0254 * resolution;
    polylines.AddSegment(c, AtBearing(c, b, l));
    DropShortLastPart(polylines);
    return !polylines.IsEmpty();
}

// A complex line does not count as hidden whatever its colour1 holds, so hiding a line means
// clearing complex as well as setting the colour.
bool IsHidden(const CDrawingList::CLineData& line) noexcept
{
    return line.complex == 0 && line.colour1 == kTransparent;
}
} // namespace

// Sets up a simple one-stroke line and clears what a complex or two-stroke style left in the
// object, since GetEdgeLine hands out lines that were styled before. The pen is kept between 1 and
// 100 pixels: width 2 at 96 pixels per inch gives 2.27, width 0 gives 1.
void CDrawingList::CLineData::SetStyle(int lineStyle, float width, int colour, int newResolution)
{
    complex = 0;
    style = nullptr;
    resolution = newResolution;
    const float w = std::clamp(static_cast<float>(newResolution) * width * kLineUnit, 1.0f, 100.0f);
    width1 = w;
    // Dash lengths count in pen widths, as QPen's dash pattern does, so the base in pixels is
    // divided by the pen: 12 / 2.27 gives 5. The minimum of 2 keeps the half taken below at 1 or
    // more.
    const auto length = [w](float base) {
        const int d = std::min(static_cast<int>(base / w), 100);
        return d <= 2 ? 2 : d;
    };
    switch (lineStyle)
    {
    case 0:
        // The gap of 0 is what makes the line solid; the stroker then ignores the dash.
        dash = 100;
        gap = 0;
        break;
    case 1:
    {
        const int d = length(12.0f);
        dash = d;
        gap = d / 2;
        break;
    }
    case 2:
    {
        const int d = length(4.0f);
        // Here the gap takes the full length and the dash half of it: a pen of 1.13 pixels gives 4
        // / 1.13 = 3, so a dash of 1 and a gap of 3.
        gap = d;
        dash = d / 2;
        break;
    }
    default:
        break;
    }
    colour1 = colour;
    colour2 = kTransparent;
}

// Fewer than two points make no segment, so the result is false and the line stays empty.
bool CDrawingList::CLineObject::SetPolyline(const std::vector<geo::SPixelF>& points)
{
    polylines.Clear();
    for (std::size_t i = 1; i < points.size(); ++i)
        polylines.AddSegment(points[i - 1], points[i]);
    DropShortLastPart(polylines);
    return !polylines.IsEmpty();
}

// The resolution passed on is 0 because a ground radius is scaled by the projection alone.
bool CDrawingList::CLineObject::SetArc(const geo::CGeoPix& projection, const geo::SCylPoint& centre,
                                       const geo::SCylPoint& start, const geo::SCylPoint& end, double radius)
{
    return MakeArc(polylines, projection, centre, start, end, radius, 0, true);
}

bool CDrawingList::CLineObject::SetArcOnScreen(const geo::CGeoPix& projection, const geo::SCylPoint& centre,
                                               const geo::SCylPoint& start, const geo::SCylPoint& end, double radius,
                                               int newResolution)
{
    return MakeArc(polylines, projection, centre, start, end, radius, newResolution, false);
}

bool CDrawingList::CLineObject::SetLeg(const geo::CGeoPix& projection, const geo::SCylPoint& centre,
                                       const geo::SCylPoint& direction, double length)
{
    return MakeLeg(polylines, projection, centre, direction, length, 0, true);
}

bool CDrawingList::CLineObject::SetLegOnScreen(const geo::CGeoPix& projection, const geo::SCylPoint& centre,
                                               const geo::SCylPoint& direction, double length, int newResolution)
{
    return MakeLeg(polylines, projection, centre, direction, length, newResolution, false);
}

// Settles style, width and colour in turn, from the feature's attribute if the instruction names
// one, else from the literal. A value that neither gives ends the instruction without a line.
void CDrawingList::ExecuteLineStyle(const CFeature* feature, const CSymbology::CDrawInfoLS& instruction)
{
    const CListOfAttributes& attributes = feature->GetAttributes();
    const char16_t* text = nullptr;
    int style = -1;
    if (instruction.style.fromAttribute && attributes.FindValue(static_cast<std::uint32_t>(instruction.style.attributeCode), text))
    {
        const QString value = BlockText(text);
        // A text other than these three leaves -1, so the literal style still gets its chance.
        style = value == QLatin1String("SOLD") ? 0 : value == QLatin1String("DASH") ? 1 : value == QLatin1String("DOTT") ? 2 : -1;
    }
    if (style < 0)
    {
        if (!instruction.style.hasLiteral)
            return;
        style = instruction.style.value;
    }
    int width = 0;
    if (!(instruction.width.fromAttribute &&
          attributes.GetInt(width, static_cast<std::uint32_t>(instruction.width.attributeCode))))
    {
        if (!instruction.width.hasLiteral)
            return;
        width = instruction.width.value;
    }
    // Unlike style and width, an attribute that is present decides the colour for good: the
    // literal is not tried when its token gives -1.
    int colour = -1;
    if (instruction.colour.fromAttribute &&
        attributes.FindValue(static_cast<std::uint32_t>(instruction.colour.attributeCode), text))
        colour = FindColourToken(BlockText(text));
    else if (instruction.colour.hasLiteral)
        colour = instruction.colour.value;
    else
        return;
    if (colour == -1)
        return;
    const int primitive = feature->GetPrimitive();
    if (primitive == ePrimitiveLine || primitive == ePrimitiveArea)
        AddLineStyle(feature, style, width, colour);
}

void CDrawingList::AddLineStyle(const CFeature* feature, int style, int width, int colour)
{
    // Checked once for the feature, since StyleEdgeLine does not check again. A transparent line
    // let through would take over the edge at its priority and hide the lines already there.
    if (!feature || !m_Projection || !IsViewingGroupShown(static_cast<unsigned>(m_ViewingGroup)) || colour == kTransparent)
        return;
    ForEachViewEdge(feature, m_Projection->GetCylRect(),
                [&](const CVector_Edge& edge, bool forward)
                { StyleEdgeLine(edge, style, width, colour, forward); });
}

// Needs no colour test: a complex line is drawn with the symbol of its line style and not with a
// colour index.
void CDrawingList::AddComplexLine(const CFeature* feature, int lineStyle)
{
    if (!feature || !m_Projection || !IsViewingGroupShown(static_cast<unsigned>(m_ViewingGroup)))
        return;
    ForEachViewEdge(feature, m_Projection->GetCylRect(),
                [&](const CVector_Edge& edge, bool forward)
                { StyleEdgeComplexLine(edge, lineStyle, forward); });
}

// Picks the line of an edge that the current instruction may style, or null if it must draw
// nothing. First is the line in m_EdgeLines, and the edge's visible lines share its priority: with
// first at 3, an instruction at 2 gets null, one at 6 gets first, and one at 3 gets a further
// line. The caller must set displayPriority and the style at once, because the next call compares
// against that priority and the returned line may hold old values.
CDrawingList::CEdgeLineObject* CDrawingList::GetEdgeLine(const CVector_Edge& edge)
{
    const void* key = &edge;
    // Looking up an unknown edge inserts a null entry, and known refers to that entry: it is
    // filled on success and has to be erased on failure.
    CEdgeLineObject*& known = m_EdgeLines[key];
    const auto stage = [&](CEdgeLineObject* line) {
        line->edge = key;
        m_Current.edgeLines.PushBack(line);
        return line;
    };
    if (!known)
    {
        CEdgeLineObject* line = NewEdgeLineObject();
        // Set explicitly because a node from the free list keeps its old directions. The points
        // are stored one way whichever way the feature runs; the caller notes the feature's
        // direction in wantedDirection.
        line->wantedDirection = 1;
        line->storedDirection = 1;
        vc::CGeoPix_Edge_Line adaptor(edge, true);
        if (!m_Projection || !m_Projection->ProjectChartLine(line->polylines, adaptor) || line->polylines.IsEmpty())
        {
            // Nothing was staged yet, so the node goes back empty to the free list. With the entry
            // erased, a later instruction on this edge tries the projection afresh.
            line->polylines.Clear();
            m_FreeLists.edgeLines.PushFront(line);
            m_EdgeLines.erase(key);
            return nullptr;
        }
        known = line;
        return stage(line);
    }
    CEdgeLineObject* first = known;
    if (first->displayPriority > m_DisplayPriority)
        return nullptr;
    std::vector<CEdgeLineObject*>* others = m_EdgeOtherLines.empty() ? nullptr : m_EdgeOtherLines.Find(key);
    if (first->displayPriority < m_DisplayPriority)
    {
        if (others)
            for (CEdgeLineObject* other : *others)
            {
                // These lines are already staged in the current list, so they stay there and are
                // made invisible instead. They serve as spares for later instructions of equal
                // priority.
                other->complex = 0;
                other->colour1 = kTransparent;
            }
        // First is staged already and keeps its points; staging it again would put one node into
        // the list twice.
        return first;
    }
    if (others)
        for (CEdgeLineObject* other : *others)
            if (IsHidden(*other))
                return other;
    CEdgeLineObject* line = NewEdgeLineObject();
    // The points are copied rather than projected again, so the stored direction has to be copied
    // with them.
    line->wantedDirection = first->wantedDirection;
    line->storedDirection = first->storedDirection;
    line->polylines = first->polylines;
    (others ? *others : m_EdgeOtherLines[key]).push_back(line);
    return stage(line);
}

// Entry for a caller that has the edge and its direction at hand. It makes the same tests as
// AddLineStyle because StyleEdgeLine relies on them.
void CDrawingList::AddEdgeLineStyle(const CVector_Edge& edge, int style, int width, int colour, bool forward)
{
    if (IsViewingGroupShown(static_cast<unsigned>(m_ViewingGroup)) && colour != kTransparent)
        StyleEdgeLine(edge, style, width, colour, forward);
}

void CDrawingList::AddEdgeComplexLine(const CVector_Edge& edge, int lineStyle, bool forward)
{
    if (IsViewingGroupShown(static_cast<unsigned>(m_ViewingGroup)))
        StyleEdgeComplexLine(edge, lineStyle, forward);
}

void CDrawingList::StyleEdgeLine(const CVector_Edge& edge, int style, int width, int colour, bool forward)
{
    if (CEdgeLineObject* line = GetEdgeLine(edge))
    {
        // Written at once, as GetEdgeLine weighs the next instruction on this edge against it.
        line->displayPriority = m_DisplayPriority;
        line->wantedDirection = forward ? 1 : 0;
        line->SetStyle(style, static_cast<float>(width), colour, m_PassSymbolDpi);
    }
}

void CDrawingList::StyleEdgeComplexLine(const CVector_Edge& edge, int lineStyle, bool forward)
{
    if (CEdgeLineObject* line = GetEdgeLine(edge))
    {
        line->displayPriority = m_DisplayPriority;
        line->wantedDirection = forward ? 1 : 0;
        // Complex is tested before the colour, so a spare line that still has a transparent
        // colour1 becomes visible again through this flag.
        line->complex = 1;
        CPresentationLibrary* const library = GetPresentationLibrary();
        // Without a library the style stays null: the line holds its place at its priority but the
        // stroker draws nothing for it.
        line->style = library ? library->GetLineStyles().GetSymbol(lineStyle) : nullptr;
        line->resolution = m_PassSymbolDpi;
    }
}

void CDrawingList::AddEdgeDoubleLine(const CVector_Edge& edge, int outerWidth, int outerColour, int innerWidth,
                                     int innerColour, bool forward)
{
    // An inner TRNSP only leaves the second stroke out; an outer one would make a line that hides the
    // edge's other lines and draws nothing.
    if (!IsViewingGroupShown(static_cast<unsigned>(m_ViewingGroup)) || outerColour == kTransparent)
        return;
    CEdgeLineObject* line = GetEdgeLine(edge);
    if (!line)
        return;
    line->displayPriority = m_DisplayPriority;
    line->wantedDirection = forward ? 1 : 0;
    line->complex = 0;
    // Widths are cut to whole pixels: at 100 pixels per inch 1 unit is 1.18 and gives 1, 2 units
    // are 2.36 and give 2.
    const auto pixels = [this](int w) {
        return std::trunc(std::clamp(static_cast<float>(w) * static_cast<float>(m_PassSymbolDpi) * kLineUnit, 1.0f, 100.0f));
    };
    const float inner = pixels(innerWidth);
    line->width2 = inner;
    // The outer stroke shows at least one pixel on each side of the inner: outer 1 and inner 2
    // units give max(1, 2 + 2) = 4 pixels.
    line->width1 = std::max(pixels(outerWidth), inner + 2);
    line->dash = 100;
    line->gap = 0;
    line->colour1 = outerColour;
    line->colour2 = innerColour;
}

// The points are in pixels already, so unlike arcs and legs this works without a projection.
void CDrawingList::AddPixelPolyline(const std::vector<geo::SPixelF>& points, int style, float width, int colour)
{
    if (!IsViewingGroupShown(static_cast<unsigned>(m_ViewingGroup)) || colour == kTransparent)
        return;
    CLineObject* line = NewLineObject();
    if (!line->SetPolyline(points))
    {
        // The object was taken but not staged; handing it back here keeps it from being lost.
        m_FreeLists.lines.PushFront(line);
        return;
    }
    line->SetStyle(style, width, colour, m_PassSymbolDpi);
    m_Current.lines.PushBack(line);
}

void CDrawingList::AddArc(const geo::SCylPoint& centre, const geo::SCylPoint& start, const geo::SCylPoint& end,
                          double radius, bool ground, int style, float width, int colour)
{
    if (!m_Projection || !IsViewingGroupShown(static_cast<unsigned>(m_ViewingGroup)) || colour == kTransparent)
        return;
    CLineObject* line = NewLineObject();
    // Ground lengths scale with the chart, screen lengths with the pass's symbol resolution, so
    // the latter keep their size when the chart scale changes.
    const bool made = ground ? line->SetArc(*m_Projection, centre, start, end, radius)
                             : line->SetArcOnScreen(*m_Projection, centre, start, end, radius, m_PassSymbolDpi);
    if (!made)
    {
        m_FreeLists.lines.PushFront(line);
        return;
    }
    line->SetStyle(style, width, colour, m_PassSymbolDpi);
    m_Current.lines.PushBack(line);
}

void CDrawingList::AddLeg(const geo::SCylPoint& centre, const geo::SCylPoint& direction, double length, bool ground,
                          int style, float width, int colour)
{
    if (!m_Projection || !IsViewingGroupShown(static_cast<unsigned>(m_ViewingGroup)) || colour == kTransparent)
        return;
    CLineObject* line = NewLineObject();
    const bool made = ground ? line->SetLeg(*m_Projection, centre, direction, length)
                             : line->SetLegOnScreen(*m_Projection, centre, direction, length, m_PassSymbolDpi);
    if (!made)
    {
        m_FreeLists.lines.PushFront(line);
        return;
    }
    line->SetStyle(style, width, colour, m_PassSymbolDpi);
    m_Current.lines.PushBack(line);
}

// Pixel rectangle that covers the line with its pen or symbols. A line without points gives an
// empty rectangle with no margin.
geo::RECT CDrawingList::GetLineExtent(const CLineData& line)
{
    if (line.polylines.IsEmpty())
        return {0, 0, 0, 0};
    const vc::SRectF b = line.polylines.GetBounds();
    int m = 2;
    if (line.complex == 0)
        m = static_cast<int>(line.width1 * 0.5f + 2.0f);
    else if (line.style)
    {
        const CSymbol::SBox& box = line.style->GetBox();
        // Half the symbol's height, brought to pixels, on each side: a height of 1000 at
        // resolution 100 gives 39, halved to 19, plus 2 is 21.
        m = static_cast<int>((box.bottom - box.top) * 0.0003937008 * line.resolution + 0.5) / 2 + 2;
    }
    // The 1 added on the right and bottom makes up for the fraction cut off there: bounds of 0 to
    // 10 with a margin of 4 become -4 to 15.
    return {static_cast<std::int32_t>(b.left) - m, static_cast<std::int32_t>(b.top) - m,
            static_cast<std::int32_t>(b.left + b.width) + 1 + m, static_cast<std::int32_t>(b.top + b.height) + 1 + m};
}

void CDrawingList::RenderLine(const CLineData& line, CDrawContext& dc)
{
    // The temporary stroker lives for this one line, and its destructor gives the painter back its
    // state.
    CLineStroker(dc).Stroke(line);
}

namespace
{
// Shared by the pens, the canvas and the outline, so that sharp corners are treated alike
// whichever way a part is drawn.
constexpr qreal kMiterLimit = 10;
} // namespace

CLineStroker::CLineStroker(CDrawContext& dc)
    : m_dc(dc)
    , m_painter(dc.Painter())
{
}

CLineStroker::~CLineStroker()
{
    Finish();
}

// Gives the painter back as it was before the first simple line. Calling it again does nothing, so
// the destructor may follow an earlier call. The remembered pen is forgotten too, because after
// the restore the painter no longer has it.
void CLineStroker::Finish()
{
    if (!m_saved)
        return;
    m_painter.restore();
    m_saved = false;
    m_pen = {};
    m_canvas.reset();
    m_smooth.reset();
}

void CLineStroker::Stroke(const CDrawingList::CLineData& line)
{
    if (line.complex != 0)
    {
        // The symbols of a complex line see the painter as the bucket left it, as a line alone would.
        if (line.style)
        {
            Finish();
            line.style->DrawAlongPolylines(m_dc, line.polylines, line.resolution);
        }
        return;
    }
    if (line.colour1 == kTransparent)
        return;
    // One save serves a whole run of simple lines; it is undone by the next complex line with a
    // style or by the destructor.
    if (!m_saved)
    {
        m_painter.save();
        m_painter.setBrush(Qt::NoBrush);
        m_saved = true;
        m_canvas.emplace(m_painter);
        m_smooth.emplace(m_painter);
    }
    const auto colour = [this](int index) { return m_dc.GetColour(255, CDrawContext::PaletteColour(index)); };
    // A solid line passes a dash of 0 whatever its own dash says, so equal solid pens get equal
    // keys.
    SetPen({colour(line.colour1), line.width1, line.gap != 0 ? line.dash : 0, line.gap});
    DrawParts(line.polylines);
    // The inner stroke goes over the outer along the same points, leaving the outer visible as a
    // border on both sides.
    if (line.colour2 != kTransparent)
    {
        SetPen({colour(line.colour2), line.width2, 0, 0});
        DrawParts(line.polylines);
    }
}

void CLineStroker::ChangePen(const SPenKey& key)
{
    m_pen = key;
    // The painter strokes a wide solid pen by filling its stroker's outline with the pen's colour, winding;
    // the outline here is the same to the last bit. Thin pens have a path of their own.
    m_outlined = key.gap == 0 && key.width > 1 && std::isfinite(key.width) &&
                 m_painter.testRenderHint(QPainter::Antialiasing) &&
                 m_painter.deviceTransform().type() == QTransform::TxNone;
    // While outlining, the brush carries the line's colour and the pen is off; FillOutline counts
    // on this state and puts it back when it has to change it.
    if (m_outlined)
    {
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(QColor::fromRgba(key.colour));
        return;
    }
    m_painter.setBrush(Qt::NoBrush);
    QPen pen(QColor::fromRgba(key.colour), static_cast<qreal>(key.width));
    // Flat caps keep each dash at its length; square or round ones would reach into the gaps.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(kMiterLimit);
    if (key.gap != 0)
        pen.setDashPattern({static_cast<qreal>(key.dash), static_cast<qreal>(key.gap)});
    m_painter.setPen(pen);
}

void CLineStroker::DrawParts(const vc::CPixelPolylines& polylines)
{
    // The canvas is offered solid pens only, as it is given a width but no dash pattern.
    const bool direct = m_pen.gap == 0 && m_canvas->IsUsable();
    std::size_t start = 0;
    for (const std::int32_t count : polylines.counts)
    {
        // Stops at a count that is negative or runs past the points, since the parts after it
        // could not be located. Start stays within the points, so the subtraction cannot wrap.
        if (count < 0 || static_cast<std::size_t>(count) > polylines.points.size() - start)
            break;
        const geo::SPixelF* from = polylines.points.data() + start;
        // Moved on before the part is drawn or skipped, so that the next part starts at its own
        // points in either case.
        start += static_cast<std::size_t>(count);
        // A part the canvas refuses falls through to the painter below.
        if (count < 2 || (direct && m_canvas->StrokePolyline(from, count, m_pen.width, kMiterLimit, m_pen.colour)))
            continue;
        // A plain buffer that only grows: a part is a handful of points, so the polygon's own checks on
        // resizing cost as much as the copy.
        if (m_part.size() < static_cast<std::size_t>(count))
            m_part.resize(static_cast<std::size_t>(count));
        QPointF* part = m_part.data();
        for (std::int32_t i = 0; i < count; ++i)
            part[i] = QPointF(from[i].x, from[i].y);
        if (m_outlined)
        {
            FillOutline(part, count);
            continue;
        }
        m_painter.drawPolyline(part, count);
    }
}

void CLineStroker::FillOutline(const QPointF* part, int count)
{
    const auto width = static_cast<double>(m_pen.width);
    QPointF corner;
    QPointF opposite;
    // A box goes through the painter's own stroke: its fill of a box may take another way.
    if (vc::StrokeOutlineBox(part, count, width, corner, opposite))
    {
        // The painter's pen is off at this point, so the colour is taken from the brush.
        QPen pen(m_painter.brush().color(), width);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setMiterLimit(kMiterLimit);
        m_painter.setPen(pen);
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawPolyline(part, count);
        // Back to the state ChangePen set up, as the next part may be filled as an outline again.
        m_painter.setBrush(pen.color());
        m_painter.setPen(Qt::NoPen);
        return;
    }
    // StrokeOutline gets a bare pointer without a size, so the buffer must hold the largest
    // outline for this count beforehand.
    const auto capacity = static_cast<std::size_t>(vc::StrokeOutlineCapacity(count));
    if (m_outline.size() < capacity)
        m_outline.resize(capacity);
    const int size = vc::StrokeOutline(part, count, width, kMiterLimit, m_outline.data());
    // The painter fills the polygon when m_smooth declines it. Winding fill keeps places solid
    // where the outline overlaps itself, such as at tight bends; the odd-even rule could leave
    // holes there.
    if (size > 0 && !m_smooth->FillPolygon(m_outline.data(), size, m_pen.colour, Qt::WindingFill))
        m_painter.drawPolygon(m_outline.data(), size, Qt::WindingFill);
}
} // namespace s57
