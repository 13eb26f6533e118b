// Point symbols of the drawing list: where each kind of feature gets its symbol, its rotation against
// the view and its size, and how the symbol lists are painted.
#include "s57/Feature.h"
#include "s57/PresentationLibrary.h"
#include "s57/VectorPoint.h"
#include "s57/draw/DrawContext.h"
#include "s57/draw/DrawingList.h"
#include "s57/draw/RasterSymbol.h"
#include "s57/draw/SymbolDraw.h"
#include "s57/draw/TextFormat.h"

#include <QPainter>

#include <cmath>

namespace s57
{
namespace
{
// Sounding digit symbols at one point, each mapped to the depth when the pass records hits.
void StageDigits(CDrawingList& list, CDrawingList::SChain<CDrawingList::CSymbolObject>& chain,
                 const geo::SPixelF& position, const std::vector<int>& symbols, const pvc::CDistance& depth,
                 bool recordHits)
{
    // A missing library doesn't stop the staging: each digit still gets an object, with a null
    // symbol and an empty name, which RenderSymbols passes over.
    CPresentationLibrary* const library = list.GetPresentationLibrary();
    const int dpi = list.GetResolutions().symbol;
    for (const int symbol : symbols)
    {
        const CSymbol* object = library ? library->GetPointSymbols().GetSymbol(symbol) : nullptr;
        CDrawingList::CSymbolObject* added = list.NewSymbolObject();
        added->Set(object, object ? object->GetName() : QString(), dpi);
        added->icon = nullptr;
        added->rotation = 0;
        added->position = position;
        chain.PushBack(added);
        // Each digit carries the depth, so a hit on any one of them can report the whole
        // sounding's value.
        if (recordHits)
            list.SetObjectValue(added, depth);
    }
}

// In degrees, the unit in which symbol rotations are staged.
double ViewRotation(const geo::CGeoPix& projection)
{
    return projection.GetRotation().GetValue(pvc::CAngle::Degrees);
}
} // namespace

// Stages one symbol for a feature in the current symbol list, at a point chosen by the feature's
// geometry. A hidden viewing group, a geometry not handled here or a position that can't be found
// stages nothing.
void CDrawingList::AddSymbol(const CFeature* feature, int symbol, double rotation, bool geographic, double scale)
{
    if (!feature || !m_Projection || !IsViewingGroupShown(static_cast<unsigned>(m_ViewingGroup)))
        return;
    CPresentationLibrary* const library = GetPresentationLibrary();
    const CSymbol* object = library ? library->GetPointSymbols().GetSymbol(symbol) : nullptr;
    // Kept as a double until the size is final, so that scale and style factor are both applied
    // before the one truncation to int.
    const double resolution = m_SymbolDpi * scale;
    geo::SPixelF position;
    switch (feature->GetPrimitive())
    {
    case ePrimitivePoint:
        // A failed projection drops the symbol, as it does for a point outside the view.
        if (!m_Projection->GeoToPixel(position, static_cast<const CFeature_Point*>(feature)->GetPoint().GetPosition()))
            return;
        break;
    case ePrimitiveLine:
    {
        // The mid point comes from the feature's attributes; a line without one gets no symbol.
        geo::SCylPoint mid{0, 0};
        if (!GetMidPoint(*feature, mid.lat, mid.lon) || !m_Projection->GeoToPixel(position, mid))
            return;
        break;
    }
    case ePrimitiveArea:
    {
        // The label point must still lie inside the area once moved by the symbol's anchor.
        geo::SPixelF offset;
        if (object)
        {
            // Taken at the scaled resolution, since the anchor's distance in pixels grows with the
            // symbol.
            const geo::POINT anchor = object->GetAnchorPixels(resolution);
            offset = {static_cast<float>(anchor.x), static_cast<float>(anchor.y)};
        }
        double area = 0;
        if (!GetAreaLabelPoint(position, area, feature, offset))
            return;
        // A label point inside the clip rectangle is pushed past its edge; with an empty rectangle
        // it stays where it is.
        position = MovePointOutOfClipRect(position);
        break;
    }
    case ePrimitiveSounding:
        if (!m_Projection->GeoToPixel(position,
                                      static_cast<const CFeature_Sounding*>(feature)->GetBoundingCylRect().GetCentre()))
            return;
        break;
    default:
        return;
    }
    double size = resolution;
    // The alternative style shrinks or enlarges by symbol number. A factor of 0.8 at 96 dpi gives
    // 76.8, staged as 76.
    if (m_Settings && m_Settings->alternativeStyle)
        size *= GetSymbolSizeFactor(symbol);
    CSymbolObject* added = NewSymbolObject();
    added->Set(object, object ? object->GetName() : QString(), static_cast<int>(size));
    added->icon = nullptr;
    // A geographic angle is relative to north, so the view's own turn is taken off: 90 on a view
    // rotated by 30 is drawn at 60. A screen angle is used unchanged.
    added->rotation = static_cast<float>(geographic ? rotation - ViewRotation(*m_Projection) : rotation);
    added->position = position;
    m_Current.symbols.PushBack(added);
}

void CDrawingList::AddSimpleSymbol(const CFeature* feature, int symbol)
{
    AddSymbol(feature, symbol, 0, false, 1);
}

// Stages a symbol at a given position instead of one derived from a feature, so there is no label
// point search and no move out of the clip rectangle.
void CDrawingList::AddSymbolAt(const geo::SCylPoint& position, int symbol, double rotation, bool geographic,
                               double scale)
{
    if (!m_Projection || !IsViewingGroupShown(static_cast<unsigned>(m_ViewingGroup)))
        return;
    geo::SPixelF pixel;
    double screen = rotation;
    // One projection call yields both the pixel and the bearing's direction on the screen, so the
    // view's rotation must not be subtracted again. The ground distance per pixel is a by-product
    // that isn't used.
    if (geographic)
    {
        pvc::CBrg direction;
        pvc::CDistance groundPerPixel;
        m_Projection->GeoToPixelOriented(pixel, direction, groundPerPixel, position, pvc::CBrg(rotation, pvc::CAngle::Degrees));
        screen = direction.GetValue(pvc::CAngle::Degrees);
    }
    else
        m_Projection->GeoToPixel(pixel, position);
    CPresentationLibrary* const library = GetPresentationLibrary();
    const CSymbol* object = library ? library->GetPointSymbols().GetSymbol(symbol) : nullptr;
    double size = m_SymbolDpi * scale;
    if (m_Settings && m_Settings->alternativeStyle)
        size *= GetSymbolSizeFactor(symbol);
    CSymbolObject* added = NewSymbolObject();
    added->Set(object, object ? object->GetName() : QString(), static_cast<int>(size));
    added->icon = nullptr;
    added->rotation = static_cast<float>(screen);
    added->position = pixel;
    m_Current.symbols.PushBack(added);
}

void CDrawingList::AddUnrotatedSymbolAt(const geo::SCylPoint& position, int symbol)
{
    AddSymbolAt(position, symbol, 0, false, 1);
}

// Stages a raster icon in the same list as the vector symbols, so both are painted in one run and
// in the order they were added.
void CDrawingList::AddIconAt(const geo::SCylPoint& position, const CRasterSymbol* icon)
{
    if (!m_Projection || !IsViewingGroupShown(static_cast<unsigned>(m_ViewingGroup)))
        return;
    geo::SPixelF pixel;
    m_Projection->GeoToPixel(pixel, position);
    CSymbolObject* added = NewSymbolObject();
    // With no symbol set, RenderSymbols has just the icon to draw; a null icon leaves an object
    // that paints nothing.
    added->Set(nullptr, QString(), m_SymbolDpi);
    added->icon = icon;
    added->hasIcon = icon != nullptr;
    if (icon)
    {
        // The rectangle is relative to the icon's pivot at (0, 0). Right and bottom are built from
        // width and height because QRect::right() is one less than left plus width. A 10 by 10
        // image with its pivot at (5, 5) gives {-5, -5, 5, 5}.
        const QRect r = icon->GetDrawnRect(QPoint(0, 0));
        added->iconRect = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    added->rotation = 0;
    added->position = pixel;
    m_Current.symbols.PushBack(added);
}

// Digits of a sounding go to the upper symbols, apart from the ordinary list that
// AddAreaSoundingSymbols fills.
void CDrawingList::AddSoundingSymbols(const geo::SCylPoint& position, const std::vector<int>& symbols,
                                      const pvc::CDistance& depth)
{
    if (!m_Projection || !IsViewingGroupShown(static_cast<unsigned>(m_ViewingGroup)))
        return;
    geo::SPixelF pixel;
    m_Projection->GeoToPixel(pixel, position);
    // The digit symbols carry their own offsets, so all of them share the sounding's point.
    StageDigits(*this, m_Current.upperSymbols, pixel, symbols, depth, m_RecordHits);
}

void CDrawingList::AddAreaSoundingSymbols(const CFeature* feature, const std::vector<int>& symbols,
                                          const pvc::CDistance& depth)
{
    if (!feature || !IsViewingGroupShown(static_cast<unsigned>(m_ViewingGroup)))
        return;
    geo::SPixelF point;
    double area = 0;
    // A zero offset is passed, as several digits share the point and no single anchor would fit
    // them all.
    if (!GetAreaLabelPoint(point, area, feature, {}))
        return;
    point = MovePointOutOfClipRect(point);
    StageDigits(*this, m_Current.symbols, point, symbols, depth, m_RecordHits);
}

// The extent is in view pixels around the object's position; an object with neither symbol nor
// icon gives {-1, -1, -1, -1}.
geo::RECT CDrawingList::GetSymbolExtent(const CSymbolObject& object)
{
    return object.GetRect();
}

// Paints from head to tail, so where symbols overlap the one added later ends up on top.
void CDrawingList::RenderSymbols(const SChain<CSymbolObject>& symbols, CDrawContext& dc)
{
    for (const CSymbolObject* object = symbols.head; object; object = object->next)
    {
        // An icon takes precedence over a symbol and is drawn upright on a whole pixel, while a
        // symbol keeps its fractional position and its rotation.
        if (object->hasIcon && object->icon)
            object->icon->Draw(dc.Painter(), QPoint(static_cast<int>(std::lround(object->position.x)),
                                                    static_cast<int>(std::lround(object->position.y))));
        else if (object->symbol)
            object->symbol->DrawAt(dc, object->position, object->rotation, object->size);
    }
}
} // namespace s57
