// Obstructions, underwater rocks and wrecks: their depths, danger classes and symbols.
#include "s57/Feature.h"
#include "s57/SymbolNames.h"
#include "s57/VectorEdge.h"
#include "s57/VectorPoint.h"
#include "s57/VectorSounding.h"
#include "s57/draw/DangerDepths.h"
#include "s57/draw/DrawingList.h"
#include "s57/draw/ProcedureTables.h"
#include "s57/draw/TextFormat.h"

#include <cmath>

namespace s57
{
namespace
{
// S-57 attribute codes as CListOfAttributes looks them up, so each value must match the code
// stored in the cell. The three eM... codes are read as depths in metres next to the S-57 ones.
enum : std::uint32_t
{
    eCATOBS = 42,
    eCATWRK = 71,
    eEXPSOU = 93,
    eVALSOU = 179,
    eWATLEV = 187,
    eQUAPOS = 402,
    eMinDepth = 45103,
    eMaxLeastDepth = 45105,
    eMinLeastDepth = 45113,
};

// An enumerated attribute, -1 when absent.
int Enumerated(const CFeature& feature, std::uint32_t code)
{
    // Since -1 stands for a missing attribute, the callers' switches and comparisons can treat
    // absence as one more value.
    int value = -1;
    return feature.GetAttributes().GetInt(value, code) ? value : -1;
}

// Unreadable or not finite counts as absent.
bool Real(const CFeature& feature, std::uint32_t code, double& value)
{
    // When the stored number is NaN or infinite, value already holds it as this returns false.
    // Callers must therefore use value only after a true result, or overwrite it as the procedures
    // below do.
    return feature.GetAttributes().GetDouble(value, code) && std::isfinite(value);
}

// Colour tokens, used as indexes into the palette. Their values have to follow the palette's
// order.
enum : int
{
    eCHBLK = 25,
    eCHGRD = 26,
    eCHBRN = 33,
    eCSTLN = 46,
    eDEPVS = 54,
    eDEPIT = 55,
};

// Line style numbers passed to AddLineStyle and AddEdgeLineStyle.
enum : int
{
    eSOLD = 0,
    eDASH = 1,
    eDOTT = 2,
};

// Object class code that separates underwater rocks from the other features drawn by CSP_OBSTRN07.
constexpr int kUWTROC = 153;
// The heightUnit setting under which depths are built from sounding symbols; with other units they
// become number labels.
constexpr int kMetresAsSymbols = 12;

constexpr int Symbol(SymbolPoint s)
{
    return static_cast<int>(s);
}

// QUESMRK1 doubles as the "nothing chosen" result of SelectDangerSymbol and GetQualitySymbol.
// Callers compare with it before drawing, so it must not become the symbol of a real danger.
constexpr int kNoSymbol = Symbol(SymbolPoint::QUESMRK1);

// Picks the point symbol of a wreck with neither a sounding nor an isolated-danger symbol; either
// argument may be -1 for absent.
int WreckSymbol(int catwrk, int watlev)
{
    using enum SymbolPoint;
    // This test comes first so that category 4 or 5 wins over water level 3: catwrk 4 with watlev
    // 3 gives WRECKS01, not WRECKS05.
    if (watlev == 1 || watlev == 2 || watlev == 4 || watlev == 5 || catwrk == 4 || catwrk == 5)
        return Symbol(WRECKS01);
    if (watlev == 3)
        return Symbol(catwrk == 1 ? WRECKS04 : WRECKS05);
    return Symbol(WRECKS05);
}

// The hazard's own point symbol when it has neither an isolated-danger symbol nor a sounding.
int ObstructionSymbol(const CFeature& feature, int watlev)
{
    using enum SymbolPoint;
    if (static_cast<int>(feature.GetObjectClass()) == kUWTROC)
        return Symbol(watlev == 3 ? UWTROC03 : UWTROC04);
    // Category 6 is tested before the water level, so with watlev 4 it still gives OBSTRN01 and
    // not OBSTRN03.
    if (Enumerated(feature, eCATOBS) == 6)
        return Symbol(OBSTRN01);
    if (watlev == 1 || watlev == 2)
        return Symbol(OBSTRN11);
    if (watlev == 4 || watlev == 5)
        return Symbol(OBSTRN03);
    return Symbol(OBSTRN01);
}

// The symbol of a hazard with a sounding that is no isolated danger, and whether its depth goes with it.
std::pair<int, bool> SoundedObstructionSymbol(const CFeature& feature, int watlev, double depth,
                                              double safetyDepth)
{
    using enum SymbolPoint;
    // Only a depth strictly below the safety depth counts as deep. With a safety depth of 10, a
    // sounding of 15 gives DANGER02, while exactly 10 goes on to the rules by class, category and
    // water level.
    if (safetyDepth < depth)
        return {Symbol(DANGER02), true};
    // A shallow rock with water level 4 or 5 keeps its rock symbol and loses its depth; other
    // shallow rocks show DANGER01 with the depth.
    if (static_cast<int>(feature.GetObjectClass()) == kUWTROC)
        return watlev == 4 || watlev == 5 ? std::pair{Symbol(UWTROC04), false}
                                          : std::pair{Symbol(DANGER01), true};
    if (Enumerated(feature, eCATOBS) == 6)
        return {Symbol(DANGER01), true};
    if (watlev == 1 || watlev == 2)
        return {Symbol(OBSTRN11), false};
    if (watlev == 4 || watlev == 5)
        return {Symbol(DANGER03), true};
    return {Symbol(DANGER01), true};
}
} // namespace

// Both outputs are set on every path. Without eMinDepth, least becomes 0 and seabed stays
// kNoDepth. With 12.5 the seabed is 12.5, and least is 12.5 too only for water level 3 with
// exposition 1 or 3; otherwise least stays kNoDepth and the callers apply their defaults.
void GetDepthValues(double& least, double& seabed, const CFeature& feature)
{
    least = seabed = kNoDepth;
    double m = 0.0;
    if (!Real(feature, eMinDepth, m))
    {
        least = 0.0;
        return;
    }
    const int expsou = Enumerated(feature, eEXPSOU);
    seabed = m;
    if (Enumerated(feature, eWATLEV) == 3 && (expsou == 1 || expsou == 3))
        least = m;
}

// Stands in for a missing sounding. A least depth from GetDepthValues wins, then category 6, then
// the water level. A feature with no eMinDepth gets 0 from the first step, so its category and
// water level aren't consulted.
double GetObstructionDepth(const CFeature& feature)
{
    double least = kNoDepth, seabed = kNoDepth;
    GetDepthValues(least, seabed, feature);
    if (least != kNoDepth)
        return least;
    if (Enumerated(feature, eCATOBS) == 6)
        return 0.01;
    switch (Enumerated(feature, eWATLEV))
    {
    case -1:
    case 1:
    case 2:
    case 4:
        // Negative depths lie above the water, so these hazards pass the depth test of
        // GetDangerClass for any safety contour of -15 or deeper.
        return -15.0;
    case 3:
        return 0.01;
    case 5:
        return 0.0;
    default:
        return kNoDepth;
    }
}

// The wreck's counterpart of GetObstructionDepth: least depth first, then category, and the water
// level only if there is no category. Category 2 with water level 3 thus gives -15, not 0.
double GetWreckDepth(const CFeature& feature)
{
    double least = kNoDepth, seabed = kNoDepth;
    GetDepthValues(least, seabed, feature);
    if (least != kNoDepth)
        return least;
    const int catwrk = Enumerated(feature, eCATWRK);
    if (catwrk != -1)
    {
        if (catwrk != 1)
            return -15.0;
        if (seabed == kNoDepth)
            return 20.0;
        // Category 1 is taken as 66 m above the seabed, with 20 m as the floor. A seabed of 100
        // gives 34 and 86.2 gives 20.2, but 86.05 gives 20.05, which is under 20.1 and so becomes
        // 20.
        const double x = seabed - 66.0;
        return x >= 20.1 ? x : 20.0;
    }
    const int watlev = Enumerated(feature, eWATLEV);
    return watlev == 3 || watlev == 5 ? 0.0 : -15.0;
}

// Returns 4 for no isolated danger, 0 or 1 for one that gets the symbol, and 2 or 3 for the same
// two cases at water level 1 or 2. With a contour of 10 and a depth of 5, an eMaxLeastDepth of 20
// gives 0 or 2. Values of 9 for eMaxLeastDepth and 3 for eMinLeastDepth give 1 or 3 if
// shallowWaterDangers is set, else 4.
int GetDangerClass(const CFeature& feature, double depth, double safetyContour, bool shallowWaterDangers)
{
    // The negated comparison also sends a NaN depth or contour to class 4. A depth equal to the
    // contour goes on: 10 against 10 does, 10.01 doesn't.
    if (!(safetyContour >= depth))
        return 4;
    const int watlev = Enumerated(feature, eWATLEV);
    const bool dry = watlev == 1 || watlev == 2;
    double maxLeast = 0.0;
    if (Real(feature, eMaxLeastDepth, maxLeast) && maxLeast >= safetyContour)
        return dry ? 2 : 0;
    double minLeast = 0.0;
    // Reached when eMaxLeastDepth is missing or shallower than the contour. The comparison is
    // strict, so an eMinLeastDepth equal to the contour gives 4.
    if (!shallowWaterDangers || !Real(feature, eMinLeastDepth, minLeast) || !(safetyContour > minLeast))
        return 4;
    return dry ? 3 : 1;
}

// Besides choosing the symbol, this overwrites the drawing state of the current feature. It must
// run after the caller has set its own viewing group, or that would replace the group of the
// danger class.
int CDrawingList::SelectDangerSymbol(const CFeature* feature, double depth)
{
    // Made once: the defaults set some twenty thousand group bits.
    static const SChartDrawSettings defaults;
    const SChartDrawSettings& settings = m_Settings ? *m_Settings : defaults;
    switch (GetDangerClass(*feature, depth, pvc::Metres(settings.safetyContour), settings.isolatedDangers))
    {
    case 0:
        // Class 0 alone replaces m_Scamin, with the largest 32-bit int; the other classes keep the
        // feature's value.
        m_Scamin = 2147483647;
        m_DisplayPriority = 8;
        m_Radar = 1;
        m_ViewingGroup = 14010;
        return Symbol(SymbolPoint::ISODGR01);
    case 1:
        m_DisplayPriority = 8;
        m_Radar = 1;
        m_ViewingGroup = 24020;
        return Symbol(SymbolPoint::ISODGR01);
    // Classes 2 and 3 change priority and viewing group but return kNoSymbol, so the caller goes
    // on with its sounding and water-level rules. m_Radar keeps its value.
    case 2:
        m_DisplayPriority = 8;
        m_ViewingGroup = 14050;
        return kNoSymbol;
    case 3:
        m_DisplayPriority = 8;
        m_ViewingGroup = 24050;
        return kNoSymbol;
    // Class 4 leaves the state alone, so a viewing group of 34051 set for a sounding survives.
    default:
        return kNoSymbol;
    }
}

bool IsPoorPosition(const CListOfAttributes& attributes)
{
    int quapos = 0;
    return attributes.GetInt(quapos, eQUAPOS) && quapos >= 2 && quapos <= 9;
}

// Returns LOWACC01 when one spatial record of the feature has a poor position, else kNoSymbol. The
// position quality sits on the nodes and edges, not on the feature, hence the walk by primitive,
// which ends at the first poor edge.
int CDrawingList::GetQualitySymbol(const CFeature* feature) const
{
    if (!feature || !IsViewingGroupShown(31011))
        return kNoSymbol;
    // Every record of the feature counts, in the view or not.
    const geo::SCylRect& world = geo::SCylRect::World();
    bool poor = false;
    switch (feature->GetPrimitive())
    {
    case ePrimitivePoint:
        poor = IsPoorPosition(static_cast<const CFeature_Point*>(feature)->GetPoint().GetAttributes());
        break;
    case ePrimitiveSounding:
        poor = IsPoorPosition(static_cast<const CFeature_Sounding*>(feature)->GetSounding().GetAttributes());
        break;
    case ePrimitiveLine:
    {
        CFeature_Line::CEdgeIterator edges(*static_cast<const CFeature_Line*>(feature), true, world);
        while (!poor && edges.Next())
            poor = IsPoorPosition(edges.GetEdge()->GetAttributes());
        break;
    }
    case ePrimitiveArea:
    {
        CFeature_Area::CEdgeIterator edges(*static_cast<const CFeature_Area*>(feature), true, world);
        // Usage 3 marks a boundary cut by the data limit in S-57. Such an edge isn't a surveyed
        // outline, so its quality doesn't count.
        while (!poor && edges.Next())
            poor = edges.GetUsage() != 3 && IsPoorPosition(edges.GetEdge()->GetAttributes());
        break;
    }
    default:
        break;
    }
    return poor ? Symbol(SymbolPoint::LOWACC01) : kNoSymbol;
}

// A null position means an area, whose depth is placed by the area variants of the same calls. The
// gate on small texts sits here, so callers needn't test it for the depth to stay hidden.
void CDrawingList::AddHazardSounding(const CFeature* feature, const geo::SCylPoint* position, double depth)
{
    if (!ShowsSmallTexts())
        return;
    static const SChartDrawSettings defaults;
    const int unit = (m_Settings ? *m_Settings : defaults).heightUnit;
    const pvc::CDistance value(depth, pvc::CDistance::Metres);
    if (unit == kMetresAsSymbols)
    {
        std::vector<int> symbols;
        if (!MakeSoundingSymbols(symbols, feature, depth))
            return;
        if (position)
            AddSoundingSymbols(*position, symbols, value);
        else
            AddAreaSoundingSymbols(feature, symbols, value);
        return;
    }
    SNumberLabel label;
    if (!MakeSoundingLabel(label, feature, unit, depth))
        return;
    if (position)
        AddNumberLabel(*position, label, value);
    else
        AddAreaNumberLabel(feature, label, value);
}

// The order matters: the depth, then the danger class, which may override the viewing group, then
// drawing by primitive. An isolated danger shows its symbol and no depth; otherwise a sounding
// decides, and failing that the category and water level.
void CDrawingList::CSP_OBSTRN07(const CFeature* feature)
{
    if (!feature)
        return;
    double depth = 0.0;
    const bool sounded = Real(*feature, eVALSOU, depth);
    if (sounded)
        m_ViewingGroup = 34051;
    else
        depth = GetObstructionDepth(*feature);
    const int sym = SelectDangerSymbol(feature, depth);
    const bool isolated = sym != kNoSymbol;
    static const SChartDrawSettings defaults;
    const double safetyDepth = pvc::Metres((m_Settings ? *m_Settings : defaults).safetyDepth);
    const int watlev = Enumerated(*feature, eWATLEV);
    const geo::SCylRect view = m_Projection ? m_Projection->GetCylRect() : geo::SCylRect{};

    switch (feature->GetPrimitive())
    {
    case ePrimitivePoint:
    {
        const geo::SCylPoint p = static_cast<const CFeature_Point*>(feature)->GetPoint().GetPosition();
        const int q = GetQualitySymbol(feature);
        if (isolated)
            AddUnrotatedSymbolAt(p, sym);
        else if (sounded)
        {
            const auto [symbol, withDepth] = SoundedObstructionSymbol(*feature, watlev, depth, safetyDepth);
            AddUnrotatedSymbolAt(p, symbol);
            if (withDepth)
                AddHazardSounding(feature, &p, depth);
        }
        else
            AddUnrotatedSymbolAt(p, ObstructionSymbol(*feature, watlev));
        if (q != kNoSymbol)
            AddUnrotatedSymbolAt(p, q);
        break;
    }
    case ePrimitiveLine:
    {
        CFeature_Line::CEdgeIterator edges(*static_cast<const CFeature_Line*>(feature), true, view);
        // Dashed needs a sounding deeper than the safety depth on a hazard that isn't isolated; a
        // default depth from GetObstructionDepth never makes the line dashed.
        const int style = !isolated && sounded && safetyDepth < depth ? eDASH : eDOTT;
        while (edges.Next())
        {
            const CVector_Edge& edge = *edges.GetEdge();
            if (IsPoorPosition(edge.GetAttributes()))
                AddEdgeComplexLine(edge,
                                   static_cast<int>(isolated ? SymbolLine::LOWACC41 : SymbolLine::LOWACC31),
                                   edges.IsForward());
            else
                AddEdgeLineStyle(edge, style, 2, eCHBLK, edges.IsForward());
        }
        geo::SCylPoint mid{0, 0};
        if (isolated)
        {
            // A line without a mid point keeps its edges and drops the symbol.
            if (GetMidPoint(*feature, mid.lat, mid.lon))
                AddUnrotatedSymbolAt(mid, sym);
        }
        else if (sounded && ShowsSmallTexts() && GetMidPoint(*feature, mid.lat, mid.lon))
            AddHazardSounding(feature, &mid, depth);
        break;
    }
    case ePrimitiveArea:
    {
        const int q = GetQualitySymbol(feature);
        if (isolated)
        {
            AddAreaColour(feature, eDEPVS, 0);
            AddAreaPattern(feature, static_cast<int>(SymbolArea::FOULAR01));
            AddLineStyle(feature, eDOTT, 2, eCHBLK);
            AddSimpleSymbol(feature, sym);
        }
        else if (sounded)
        {
            if (safetyDepth < depth)
                AddLineStyle(feature, eDASH, 2, eCHGRD);
            else
                AddLineStyle(feature, eDOTT, 2, eCHBLK);
            AddHazardSounding(feature, nullptr, depth);
        }
        else if (Enumerated(*feature, eCATOBS) == 6)
        {
            AddAreaPattern(feature, static_cast<int>(SymbolArea::FOULAR01));
            AddLineStyle(feature, eDOTT, 2, eCHBLK);
        }
        else if (watlev == 1 || watlev == 2)
        {
            AddAreaColour(feature, eCHBRN, 0);
            AddLineStyle(feature, eSOLD, 2, eCSTLN);
        }
        else if (watlev == 4)
        {
            AddAreaColour(feature, eDEPIT, 0);
            AddLineStyle(feature, eDASH, 2, eCSTLN);
        }
        else
        {
            AddAreaColour(feature, eDEPVS, 0);
            AddLineStyle(feature, eDOTT, 2, eCHBLK);
        }
        if (q != kNoSymbol)
            AddSimpleSymbol(feature, q);
        break;
    }
    default:
        break;
    }
}

// Follows the steps of CSP_OBSTRN07 with wreck defaults and symbols. Line primitives stage nothing
// here, though the viewing group and danger state are still set.
void CDrawingList::CSP_WRECKS05(const CFeature* feature)
{
    if (!feature)
        return;
    double depth = 0.0;
    const bool sounded = Real(*feature, eVALSOU, depth);
    if (sounded)
        m_ViewingGroup = 34051;
    else
        depth = GetWreckDepth(*feature);
    const int sym = SelectDangerSymbol(feature, depth);
    const bool isolated = sym != kNoSymbol;
    const int q = GetQualitySymbol(feature);
    static const SChartDrawSettings defaults;
    const double safetyDepth = pvc::Metres((m_Settings ? *m_Settings : defaults).safetyDepth);
    const int watlev = Enumerated(*feature, eWATLEV);

    switch (feature->GetPrimitive())
    {
    case ePrimitivePoint:
    {
        const geo::SCylPoint p = static_cast<const CFeature_Point*>(feature)->GetPoint().GetPosition();
        if (isolated)
            AddUnrotatedSymbolAt(p, sym);
        else if (sounded)
            AddUnrotatedSymbolAt(
                p, Symbol(safetyDepth >= depth ? SymbolPoint::DANGER01 : SymbolPoint::DANGER02));
        else
            AddUnrotatedSymbolAt(p, WreckSymbol(Enumerated(*feature, eCATWRK), watlev));
        if (q != kNoSymbol)
            AddUnrotatedSymbolAt(p, q);
        if (!isolated && sounded)
            AddHazardSounding(feature, &p, depth);
        break;
    }
    case ePrimitiveArea:
    {
        // Black and dotted is the default that an isolated danger keeps. A sounding changes just
        // the style, while a wreck with neither takes style and colour from the water level.
        int style = eDOTT, colour = eCHBLK;
        if (!isolated && sounded)
            style = safetyDepth < depth ? eDASH : eDOTT;
        else if (!isolated)
        {
            style = watlev == 1 || watlev == 2 ? eSOLD : watlev == 4 ? eDASH : eDOTT;
            colour = eCSTLN;
        }
        // Edges truncated by the data limit are drawn too.
        CFeature_Area::CEdgeIterator edges(*static_cast<const CFeature_Area*>(feature), true,
                                           m_Projection ? m_Projection->GetCylRect() : geo::SCylRect{});
        while (edges.Next())
        {
            const CVector_Edge& edge = *edges.GetEdge();
            int quapos = 0;
            // A missing value, 1, 10 and 11 give the plain line. Unlike obstruction lines, wreck
            // edges use LOWACC41 whether or not the danger is isolated.
            if (edge.GetAttributes().GetInt(quapos, eQUAPOS) && quapos != 1 && quapos != 10 && quapos != 11)
                AddEdgeComplexLine(edge, static_cast<int>(SymbolLine::LOWACC41), edges.IsForward());
            else
                AddEdgeLineStyle(edge, style, 2, colour, edges.IsForward());
        }
        geo::SPixelF point;
        double area = 0;
        // The boundary is staged before this check, so an area with no label point keeps its
        // outline and skips the rest, fill included.
        if (!GetAreaLabelPoint(point, area, feature, {0, 0}))
            return;
        if (sounded)
        {
            if (isolated)
                AddSimpleSymbol(feature, sym);
            else
                AddHazardSounding(feature, nullptr, depth);
        }
        else
        {
            // Only a wreck without a sounding is filled, also when it is an isolated danger.
            AddAreaColour(feature, watlev == 1 || watlev == 2 ? eCHBRN : watlev == 4 ? eDEPIT : eDEPVS, 0);
            if (isolated)
                AddSimpleSymbol(feature, sym);
        }
        if (q != kNoSymbol)
            AddSimpleSymbol(feature, q);
        break;
    }
    default:
        break;
    }
}
} // namespace s57
