// Shoreline constructions and the quality of positions.
#include "geo/CylRect.h"
#include "s57/Feature.h"
#include "s57/SymbolNames.h"
#include "s57/VectorEdge.h"
#include "s57/VectorPoint.h"
#include "s57/VectorSounding.h"
#include "s57/draw/DrawingList.h"
#include "s57/draw/FeatureEdges.h"
#include "s57/draw/ProcedureTables.h"

namespace s57
{
namespace
{
// Attribute codes; QUAPOS is read from an edge, the others from the feature.
enum : std::uint32_t
{
    eCATSLC = 60,
    eCONDTN = 81,
    eCONRAD = 82,
    eWATLEV = 187,
    eQUAPOS = 402,
};

enum : int
{
    eSOLD = 0,
    eDASH = 1,
    eCHMGF = 32,
    eCSTLN = 46,
    eCOALNE = 30,
    // The viewing group of the low-accuracy marks.
    eLowAccuracyGroup = 31011,
};

int LowAccuracyLine()
{
    return static_cast<int>(SymbolLine::LOWACC21);
}

int LowAccuracySymbol()
{
    return static_cast<int>(SymbolPoint::LOWACC01);
}
} // namespace

// Tries condition, category and water level in that order and returns the first that has a class,
// or 0. The feature must not be null.
int GetShorelineClass(const CFeature* feature)
{
    const CListOfAttributes& a = feature->GetAttributes();
    int v = 0;
    // A condition other than 1 or 2 does not end the search: condition 3 with category 6 gives
    // class 3.
    if (a.GetInt(v, eCONDTN) && (v == 1 || v == 2))
        return v;
    if (a.GetInt(v, eCATSLC))
    {
        if (v == 6)
            return 3;
        if (v == 15)
            return 4;
        if (v == 16)
            return 5;
    }
    // Water levels 2 to 4 become classes 6 to 8, so 3 gives 7. Values outside that range have no
    // class.
    if (a.GetInt(v, eWATLEV) && v >= 2 && v <= 4)
        return v + 4;
    return 0;
}

// Classes 1 and 2 are thin dashed lines, 3 to 5 wide solid ones, and 7 and 8 dashed ones of middle
// width.
void CDrawingList::AddShorelineEdge(const CVector_Edge& edge, int shorelineClass, bool forward)
{
    switch (shorelineClass)
    {
    case 1:
    case 2:
        AddEdgeLineStyle(edge, eDASH, 1, eCSTLN, forward);
        break;
    case 3:
    case 4:
    case 5:
        AddEdgeLineStyle(edge, eSOLD, 4, eCSTLN, forward);
        break;
    case 7:
    case 8:
        AddEdgeLineStyle(edge, eDASH, 2, eCSTLN, forward);
        break;
    // Classes 0 and 6 come here, so a shoreline without a class is still drawn as a solid line.
    default:
        AddEdgeLineStyle(edge, eSOLD, 2, eCSTLN, forward);
        break;
    }
}

// The projection supplies the rectangle for the edge walk, so nothing is drawn without one.
void CDrawingList::AddQualityEdges(const CFeature* feature)
{
    if (!feature || !m_Projection)
        return;
    int conrad = 0;
    const bool radarConspicuous = feature->GetObjectClass() == eCOALNE &&
                                  feature->GetAttributes().GetInt(conrad, eCONRAD) && conrad == 1;
    ForEachViewEdge(feature, m_Projection->GetCylRect(),
                    [&](const CVector_Edge& edge, bool forward)
                    {
                        // Poor position is decided for each edge and comes before radar
                        // conspicuity, so one line can mix styles and a poor edge never gets the
                        // double line.
                        if (IsPoorPosition(edge.GetAttributes()))
                            AddEdgeComplexLine(edge, LowAccuracyLine(), forward);
                        else if (radarConspicuous)
                            AddEdgeDoubleLine(edge, 3, eCHMGF, 1, eCSTLN, forward);
                        else
                            AddEdgeLineStyle(edge, eSOLD, 1, eCSTLN, forward);
                    });
}

// A point gets at most the low-accuracy symbol. Other primitives are drawn edge by edge, by class
// or with the low-accuracy line.
void CDrawingList::CSP_SLCONS04(const CFeature* feature)
{
    if (!feature || !m_Projection)
        return;
    if (feature->GetPrimitive() == ePrimitivePoint)
    {
        if (const int symbol = GetQualitySymbol(feature); symbol == LowAccuracySymbol())
            AddUnrotatedSymbolAt(static_cast<const CFeature_Point*>(feature)->GetPoint().GetPosition(), symbol);
        return;
    }
    // The class belongs to the whole feature, so it is worked out once before the walk.
    const int shorelineClass = GetShorelineClass(feature);
    ForEachViewEdge(feature, m_Projection->GetCylRect(),
                    [&](const CVector_Edge& edge, bool forward)
                    {
                        int quapos = 0;
                        const CListOfAttributes& a = edge.GetAttributes();
                        // A QUAPOS that does not read as a number is no surveyed position either.
                        const bool surveyed =
                            !a.Has(eQUAPOS) ||
                            (a.GetInt(quapos, eQUAPOS) && (quapos == 1 || quapos == 10 || quapos == 11));
                        // An edge without QUAPOS, or with 1, 10 or 11, keeps its class style; 4 or
                        // 12 replaces it.
                        if (surveyed)
                            AddShorelineEdge(edge, shorelineClass, forward);
                        else
                            AddEdgeComplexLine(edge, LowAccuracyLine(), forward);
                    });
}

// Lines show their quality along the edges, other primitives through one symbol.
void CDrawingList::CSP_QUAPOS01(const CFeature* feature)
{
    if (!feature)
        return;
    if (feature->GetPrimitive() == ePrimitiveLine)
    {
        AddQualityEdges(feature);
        return;
    }
    if (GetQualitySymbol(feature) != LowAccuracySymbol())
        return;
    // A point has an exact position for the mark; for the rest AddSimpleSymbol places it.
    if (feature->GetPrimitive() == ePrimitivePoint)
        AddUnrotatedSymbolAt(static_cast<const CFeature_Point*>(feature)->GetPoint().GetPosition(),
                             LowAccuracySymbol());
    else
        AddSimpleSymbol(feature, LowAccuracySymbol());
}
} // namespace s57
