// Coverage, restriction, shoreline, position-quality, symbol-instruction and topmark procedures.
#include "s57/SymbologyValueLists.h"
#include "s57/Feature.h"
#include "s57/ListValue.h"
#include "s57/Symbology.h"
#include "s57/SymbolNames.h"
#include "s57/draw/DrawingList.h"
#include "s57/draw/ProcedureTables.h"

#include <QString>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>

namespace s57
{
namespace
{
// Attribute codes passed to the lookups on a feature's attribute list.
enum : std::uint32_t
{
    eCATREA = 56,
    eCSCALE = 80,
    eRESTRN = 131,
    eTOPSHP = 171,
    eSYMINS = 192,
    ecscale = 45109,
    eofficl = 45110,
};

// Three kinds of number share this enum: a line style, two colour tokens and an object class. Each
// makes sense only in the argument or comparison it is used for.
enum : int
{
    eRestrictionSOLD = 0,
    eCHGRD = 26,
    eCHMGD = 31,
    eM_CSCL = 301,
};

// How deep symbol instructions of features are executed within each other on this thread: a feature's
// own instructions can name an attribute whose value calls them again.
thread_local int t_syminsDepth = 0;

using Set = const CListValue&;
using namespace s57::values;
// The entry, anchoring, fishing and other lists choose the symbol family. The lists after them
// choose the variant within it: strong (61), informative (71) or plain (51).
const CListValue& kEntry = kRestrictionsEntry;
const CListValue& kAnchor = kRestrictionsAnchoring;
const CListValue& kFish = kRestrictionsFishing;
const CListValue& kOther = kRestrictionsOther;
const CListValue& kR1 = kRestrictionsStrongForEntry;
const CListValue& kR2 = kRestrictionsStrongForAnchoring;
const CListValue& kR3 = kRestrictionsStrongForFishing;
const CListValue& kInfo = kRestrictionsInformative;
const CListValue& kC1 = kAreaCategoriesStrong;
const CListValue& kC2 = kAreaCategoriesInformative;

// A null list meets nothing, so callers can pass an absent attribute without checking it first.
bool Meets(const CListValue* list, Set set)
{
    return list && list->Intersects(set);
}

int Symbol(SymbolPoint s)
{
    return static_cast<int>(s);
}

int Line(SymbolLine s)
{
    return static_cast<int>(s);
}
} // namespace

// The families are tried in a fixed order and the first match wins, so entry outranks anchoring,
// then fishing, then the rest. For "7,1" the 7 selects the entry family and the 1 is a strong
// value for it, which gives ENTRES61. The 1 alone would give ACHRES51.
int GetRestrictionSymbol(const CListValue& restrictions)
{
    using enum SymbolPoint;
    const CListValue* r = &restrictions;
    if (Meets(r, kEntry))
        return Symbol(Meets(r, kR1) ? ENTRES61 : Meets(r, kInfo) ? ENTRES71 : ENTRES51);
    if (Meets(r, kAnchor))
        return Symbol(Meets(r, kR2) ? ACHRES61 : Meets(r, kInfo) ? ACHRES71 : ACHRES51);
    // A fishing restriction is made strong here by a value from kOther, as in "24,13", while
    // GetRestrictedAreaSymbology asks kR3 instead.
    if (Meets(r, kFish))
        return Symbol(Meets(r, kOther) ? FSHRES61 : Meets(r, kInfo) ? FSHRES71 : FSHRES51);
    if (Meets(r, kOther))
        return Symbol(Meets(r, kInfo) ? CTYARE71 : CTYARE51);
    // Reached when no value belongs to a family. One informative value is enough for INFARE51, as
    // with "9"; "28" falls through to RSRDEF51.
    return Symbol(Meets(r, kInfo) ? INFARE51 : RSRDEF51);
}

// Null means that the attribute is absent, which is not the same as a list without a known value.
// Categories can strengthen a symbol chosen by the restrictions, but they choose one by themselves
// only when restrictions is null.
SRestrictedArea GetRestrictedAreaSymbology(const CListValue* restrictions, const CListValue* categories)
{
    using enum SymbolPoint;
    const CListValue* r = restrictions;
    const CListValue* c = categories;
    // The three kinds of restriction that pick a strong, an informative or a plain symbol.
    const auto pick = [&](Set strong, SymbolPoint s61, SymbolPoint s71, SymbolPoint s51, SymbolLine line)
    {
        // Strong is tested before informative, and either list can supply it. Restriction 8 with
        // category 1 gives ENTRES61 through the category; restriction 7 with category 4 gives
        // ENTRES71.
        const SymbolPoint s = Meets(r, strong) || Meets(c, kC1)  ? s61
                              : Meets(r, kInfo) || Meets(c, kC2) ? s71
                                                                 : s51;
        return SRestrictedArea{Symbol(s), Line(line), true};
    };
    if (Meets(r, kEntry))
        return pick(kR1, ENTRES61, ENTRES71, ENTRES51, SymbolLine::ENTRES51);
    if (Meets(r, kAnchor))
        return pick(kR2, ACHRES61, ACHRES71, ACHRES51, SymbolLine::ACHRES51);
    if (Meets(r, kFish))
        return pick(kR3, FSHRES61, FSHRES71, FSHRES51, SymbolLine::FSHRES51);
    const int other = Line(SymbolLine::CTYARE51);
    // This family has no 61 symbol, so a strong category changes nothing here. Only an informative
    // value in either list turns CTYARE51 into CTYARE71.
    if (Meets(r, kOther))
        return {Symbol(Meets(r, kInfo) || Meets(c, kC2) ? CTYARE71 : CTYARE51), other, true};
    // Restrictions that are present but in no family end the search, and the categories are
    // ignored. "28" with category 1 gives RSRDEF51, though category 1 without restrictions gives
    // CTYARE51.
    if (r)
        return {Symbol(Meets(r, kInfo) ? INFARE51 : RSRDEF51), other, false};
    if (!c)
        return {Symbol(RSRDEF51), other, false};
    // With categories alone, a strong one selects the CTYARE pair and an informative one beside it
    // the 71 variant: "1" gives CTYARE51 and "1,4" gives CTYARE71.
    if (Meets(c, kC1))
        return {Symbol(Meets(c, kC2) ? CTYARE71 : CTYARE51), other, false};
    return {Symbol(Meets(c, kC2) ? INFARE51 : RSRDEF51), other, false};
}

void CDrawingList::AddRestrictionSymbol(const CFeature* feature, const CListValue& restrictions)
{
    AddSimpleSymbol(feature, GetRestrictionSymbol(restrictions));
}

// Stages nothing when the feature has no restrictions to read; priority and boundary are left
// alone.
void CDrawingList::CSP_RESTRN01(const CFeature* feature)
{
    CListValue restrictions;
    if (feature && feature->GetAttributes().GetList(restrictions, eRESTRN))
        AddRestrictionSymbol(feature, restrictions);
}

void CDrawingList::CSP_RESARE04(const CFeature* feature)
{
    if (!feature || feature->GetPrimitive() != ePrimitiveArea)
        return;
    CListValue restrictions;
    CListValue categories;
    // The two results are kept because a missing attribute must reach the choice below as null,
    // not as an empty list.
    const bool hasRestrictions = feature->GetAttributes().GetList(restrictions, eRESTRN);
    const bool hasCategories = feature->GetAttributes().GetList(categories, eCATREA);
    const SRestrictedArea area = GetRestrictedAreaSymbology(hasRestrictions ? &restrictions : nullptr,
                                                            hasCategories ? &categories : nullptr);
    // The priority is changed only for areas that ask for it; otherwise the one already set stays.
    if (area.priority6)
        m_DisplayPriority = 6;
    // Without settings the plain line is used: style 1, two units wide, in colour 31.
    if (m_Settings && m_Settings->symbolizedBoundaries)
        AddComplexLine(feature, area.boundary);
    else
        AddLineStyle(feature, 1, 2, eCHMGD);
    AddSimpleSymbol(feature, area.symbol);
}

int GetTopmarkSymbol(int shape, bool floating)
{
    using enum SymbolPoint;
    struct SRow
    {
        SymbolPoint floating, rigid;
    };
    // By TOPSHP 1-32.
    static constexpr std::array<SRow, 32> rows{{
        {TOPMAR02, TOPMAR22}, {TOPMAR04, TOPMAR24}, {TOPMAR10, TOPMAR30}, {TOPMAR12, TOPMAR32},
        {TOPMAR13, TOPMAR33}, {TOPMAR14, TOPMAR34}, {TOPMAR65, TOPMAR85}, {TOPMAR17, TOPMAR86},
        {TOPMAR16, TOPMAR36}, {TOPMAR08, TOPMAR28}, {TOPMAR07, TOPMAR27}, {TOPMAR14, TOPMAR14},
        {TOPMAR05, TOPMAR25}, {TOPMAR06, TOPMAR26}, {TMARDEF2, TOPMAR88}, {TMARDEF2, TOPMAR87},
        {TMARDEF2, TMARDEF1}, {TOPMAR10, TOPMAR30}, {TOPMAR13, TOPMAR33}, {TOPMAR14, TOPMAR34},
        {TOPMAR13, TOPMAR33}, {TOPMAR14, TOPMAR34}, {TOPMAR14, TOPMAR34}, {TOPMAR02, TOPMAR22},
        {TOPMAR04, TOPMAR24}, {TOPMAR10, TOPMAR30}, {TOPMAR17, TOPMAR86}, {TOPMAR18, TOPMAR89},
        {TOPMAR02, TOPMAR22}, {TOPMAR17, TOPMAR86}, {TOPMAR14, TOPMAR14}, {TOPMAR10, TOPMAR30},
    }};
    // This check must come before the subtraction below, since a shape of 0 or less would turn
    // into a huge unsigned index.
    if (shape < 1 || shape > static_cast<int>(rows.size()))
        return Symbol(floating ? TMARDEF2 : TMARDEF1);
    // Shapes count from 1 and rows from 0: shape 7 reads row 6, TOPMAR65 floating and TOPMAR85
    // rigid.
    const SRow& row = rows[static_cast<std::size_t>(shape - 1)];
    return Symbol(floating ? row.floating : row.rigid);
}

void CDrawingList::CSP_TOPMAR01(const CFeature* feature)
{
    if (!feature)
        return;
    int shape = 0;
    // A missing shape gets the question mark, while one that is present but unreadable gets the
    // default topmark further down.
    if (!feature->GetAttributes().Has(eTOPSHP))
    {
        AddSimpleSymbol(feature, Symbol(SymbolPoint::QUESMRK1));
        return;
    }
    // An unreadable shape is no row of the table: the default mark.
    if (!feature->GetAttributes().GetInt(shape, eTOPSHP))
        shape = 0;
    AddSimpleSymbol(feature, GetTopmarkSymbol(shape, IsFloatingLight(feature)));
}

// Runs the instructions stored in the feature's own attribute, with the executing entry as the
// base for the rest. A nested call returns at once and stages nothing, which stops a feature whose
// instructions lead back here from recursing without end.
void CDrawingList::CSP_SYMINS02(const CFeature* feature, const CSymbology& entry)
{
    if (!feature || t_syminsDepth > 0)
        return;
    const char16_t* value = nullptr;
    if (!feature->GetAttributes().FindValue(eSYMINS, value))
    {
        AddNewObjectSymbology(feature);
        return;
    }
    const CSymbology own(entry, QString::fromUtf16(value), false, GetPresentationLibrary(), false);
    if (!own.GetInstructions().empty())
    {
        // The executing entry adds the feature's information and date marks once it ends, so the
        // feature's own instructions run without them; all is put back however they end.
        struct SRestore
        {
            // The member initialisers save the current values, so this object has to be built
            // before the lines below change them. Its destructor also undoes the depth increment
            // that follows.
            CDrawingList& list;
            const SChartDrawSettings* settings = list.m_Settings;
            bool marks = list.m_ShowInformationMarks;
            ~SRestore()
            {
                list.m_Settings = settings;
                list.m_ShowInformationMarks = marks;
                --t_syminsDepth;
            }
        } restore{*this};
        ++t_syminsDepth;
        m_ShowInformationMarks = false;
        std::optional<SChartDrawSettings> withoutDateMarks;
        // The settings are reached through a pointer to const, so the date marks are switched off
        // in a local copy. That copy has to live until ExecuteSymbology returns.
        if (m_Settings && m_Settings->dateDependentMarks)
        {
            withoutDateMarks.emplace(*m_Settings);
            withoutDateMarks->dateDependentMarks = false;
            m_Settings = &*withoutDateMarks;
        }
        ExecuteSymbology(feature, own);
    }
    // Instructions that parsed before an error have been drawn by now, and the new-object symbol
    // is added to them. "SY(NORTHAR1);XX(1);SY(LIGHTS11)" leaves NORTHAR1 and the new-object
    // symbol.
    if (!own.IsParsed())
        AddNewObjectSymbology(feature);
}

void CDrawingList::CSP_DATCVR03(const CFeature* feature)
{
    if (!feature || feature->GetPrimitive() != ePrimitiveArea)
        return;
    // The cast relies on the primitive check above.
    const CVector_Areas& areas = static_cast<const CFeature_Area*>(feature)->GetAreas();
    const CListOfAttributes& attributes = feature->GetAttributes();
    const bool coverage = feature->IsCoverage();
    if (coverage)
        AddTextClipArea(areas);
    // With the cell option set, a coverage area feeds the data coverage and nothing else follows:
    // no scale, boundary or change of priority.
    if (m_CellOption)
    {
        if (coverage)
            AddDataCoverageArea(areas);
        return;
    }
    std::uint32_t scale = 0;
    if (coverage)
    {
        // An unreadable scale skips this step alone; the boundary below is still drawn. The last
        // argument tells a coverage scale (true) from a compilation scale (false).
        if (attributes.GetUnsigned(scale, ecscale))
            AddScaleCoverage(areas, scale, true);
        // Data counts as unofficial only when the attribute reads as 0. Absent or unreadable, it
        // leaves the area official.
        int official = 1;
        const bool unofficial = attributes.GetInt(official, eofficl) && official == 0;
        m_DisplayPriority = 3;
        m_Radar = 1;
        // The unofficial boundary ignores the symbolized-boundaries setting, which matters only in
        // the other branch.
        if (unofficial)
        {
            MarkUnofficialData();
            m_ViewingGroup = 11060;
            AddComplexLineOnAreaOutline(feature, Line(SymbolLine::NONHODAT));
        }
        else
        {
            m_ViewingGroup = 21030;
            if (m_Settings && m_Settings->symbolizedBoundaries)
                AddComplexLine(feature, Line(SymbolLine::SCLBDY51));
            else
                AddLineStyle(feature, eRestrictionSOLD, 1, eCHGRD);
        }
        return;
    }
    // A compilation scale area draws nothing; it just records its scale.
    if (feature->GetObjectClass() == eM_CSCL && attributes.GetUnsigned(scale, eCSCALE))
        AddScaleCoverage(areas, scale, false);
}
} // namespace s57
