// Depth areas coloured against the mariner's contours, the safety contour on their boundaries, depth
// contours with their labels, and soundings as digit symbols or number labels.
#include "s57/SymbologyValueLists.h"
#include "s57/Feature.h"
#include "s57/ListValue.h"
#include "s57/SymbolNames.h"
#include "s57/VectorEdge.h"
#include "s57/VectorPoint.h"
#include "s57/VectorSounding.h"
#include "s57/draw/ChartDrawSettings.h"
#include "s57/draw/DrawingList.h"
#include "s57/draw/EdgeDepths.h"
#include "s57/draw/ProcedureTables.h"
#include "s57/draw/TextFormat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace s57
{
namespace
{
// Attribute codes as the lookups in CListOfAttributes take them. The values must match the data,
// so they are fixed numbers and not a running count.
enum : std::uint32_t
{
    eDRVAL1 = 87,
    eDRVAL2 = 88,
    eQUASOU = 125,
    eRESTRN = 131,
    eDepthSTATUS = 149,
    eTECSOU = 156,
    eVALDCO = 174,
    eMidPoint = 45108,
    eEdgeDepths = 45114,
};

// Colour numbers handed to the area fills and line styles. AddDepthAreaColour also compares the
// one it chose against four of them to decide on the shallow pattern.
enum : int
{
    eCHGRF = 27,
    eDEPSC = 49,
    eDEPCN = 50,
    eDEPDW = 51,
    eDEPMD = 52,
    eDEPMS = 53,
    eDepthDEPVS = 54,
    eDepthDEPIT = 55,
    edepvd = 90,
    edepsd = 91,
    edepss = 92,
    edepus = 93,
};

enum : int
{
    eDepthSOLD = 0,
    eDepthDASH = 1,
};

// Object class that CSP_DEPARE03 handles beyond a plain depth area: it gets a pattern, a dashed
// outline and any restriction symbol.
constexpr int kDRGARE = 46;
// Value of the heightUnit setting that draws depths as digit symbols from the metre value. Other
// units go through the number labels.
constexpr int kDepthMetresAsSymbols = 12;
// In this unit labels show whole numbers and no tenths digit.
constexpr int kFeet = 7;
// The most a number label's eleven characters can show, in tenths.
constexpr long long kLargestLabelTenths = 999999999999LL;
// Digit symbols show at most five places; larger depths keep their last five.
constexpr long long kLargestSymbolTenths = 999999999LL;

// Rounds 10 x half away from zero, clamped to ±limit; false for a value that is not a number.
bool RoundTenths(double x, long long limit, long long& out)
{
    // NaN and infinity have no usable llround result, so they are refused here and out is left
    // untouched.
    if (!std::isfinite(x))
        return false;
    const double tenths = x * 10.0;
    const auto bound = static_cast<double>(limit);
    // The limits are tested on the double first, because llround of a value outside long long has
    // no defined result. With room to spare, 3.25 gives 32.5 and then 33, and -3.25 gives -33.
    out = tenths >= bound ? limit : tenths <= -bound ? -limit : std::llround(tenths);
    return true;
}

// True when the list holds at least one of the values. A missing attribute counts as not met.
bool ListMeets(const CListOfAttributes& attributes, std::uint32_t code,
               std::initializer_list<unsigned> values)
{
    CListValue list;
    if (!attributes.GetList(list, code))
        return false;
    for (const unsigned v : values)
        if (list.Contains(v))
            return true;
    return false;
}

bool ListMeets(const CListOfAttributes& attributes, std::uint32_t code, const CListValue& values)
{
    CListValue list;
    return attributes.GetList(list, code) && list.Intersects(values);
}

// Sounding digit symbols by set (0 SOUNDG, 1 SOUNDS, 2 SAFCON), position group and digit.
const std::array<std::array<int, 100>, 3>& DigitSymbols()
{
    // Built on the first call and kept, so the 300 name lookups are done once and not for each
    // digit drawn.
    static const auto table = []
    {
        std::array<std::array<int, 100>, 3> t{};
        const std::array<QString, 3> sets{QStringLiteral("SOUNDG"), QStringLiteral("SOUNDS"),
                                          QStringLiteral("SAFCON")};
        // The symbol name is the set followed by the position group and the digit. Index 57 of set
        // 0 is therefore SOUNDG57: group 5, digit 7.
        for (std::size_t s = 0; s < sets.size(); ++s)
            for (int i = 0; i < 100; ++i)
                t[s][static_cast<std::size_t>(i)] = static_cast<int>(
                    FindBuiltinPointSymbol(sets[s] + QString::number(i / 10) + QString::number(i % 10)));
        return t;
    }();
    return table;
}

// The group must be 0 to 9 and the digit not negative, or the index leaves the row. The remainder
// lets callers pass a number whose last digit is wanted: group 2 with 14 gives index 24.
int Digit(int set, long long group, long long digit)
{
    return DigitSymbols()[static_cast<std::size_t>(set)][static_cast<std::size_t>(group * 10 + digit % 10)];
}

// The digits of n, then the tenths digit as a lowered last character where the scheme shows it.
void FillLabel(CDrawingList::SNumberLabel& label, long long e, bool tenths)
{
    // The sign is dropped here. MakeSoundingLabel shows it by the underline, and MakeContourLabel
    // does not pass negative values on.
    const long long whole = std::llabs(e) / 10;
    const int lowered = static_cast<int>(std::llabs(e) % 10);
    QString text = QString::number(whole);
    label.loweredLast = 0;
    // Below 10 the tenth is shown even when it is zero, from 10 up to 31 only when it is not, and
    // from 31 on it is cut off without rounding. So 50 gives "50" with the 0 lowered, 125 gives
    // "125" with the 5 lowered, 120 gives "12" and 319 gives "31".
    if (tenths && (std::llabs(e) < 100 || (std::llabs(e) < 310 && lowered != 0)))
    {
        text += QChar(u'0' + lowered);
        label.loweredLast = 1;
    }
    label.SetText(text);
}
} // namespace

// Reads a compact text in which a number comes before the letter that says where it goes.
// "10V5A20.5B" gives value 10, sideA 5 and sideB 20.5. A lower-case v, a or b sets that field to
// kNone, and the remaining letters set flags.
SEdgeDepths ParseEdgeDepths(QStringView text)
{
    SEdgeDepths d;
    double number = 0.0, scale = 0.0;
    bool negative = false;
    // Hands over the number read so far and clears the state, so the next number starts from zero
    // without an old sign or decimal place.
    const auto take = [&]
    {
        const double v = negative ? -number : number;
        number = 0.0;
        scale = 0.0;
        negative = false;
        return v;
    };
    for (const QChar c : text)
    {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
        {
            // A scale of zero means no point has been seen yet. After the point each digit is
            // worth a tenth of the one before: "2.5" becomes 2, then 2 + 5 x 0.1.
            if (scale == 0.0)
                number = number * 10.0 + (u - u'0');
            else
            {
                number += (u - u'0') * scale;
                scale /= 10.0;
            }
            continue;
        }
        switch (u)
        {
        case u'.':
            scale = 0.1;
            break;
        case u'-':
            negative = true;
            break;
        case u'V':
            d.value = take();
            // This number in the text stands for no value and is turned into kNone, so that
            // callers have one test to make.
            if (d.value == 1000000.0)
                d.value = SEdgeDepths::kNone;
            break;
        case u'A':
            d.sideA = take();
            break;
        case u'B':
            d.sideB = take();
            break;
        case u'v':
            // The number is taken and thrown away, so digits standing before a letter that needs
            // none do not run into the next number. The flag letters below do the same.
            take(), d.value = SEdgeDepths::kNone;
            break;
        case u'a':
            take(), d.sideA = SEdgeDepths::kNone;
            break;
        case u'b':
            take(), d.sideB = SEdgeDepths::kNone;
            break;
        case u'X':
            take(), d.x = true;
            break;
        case u'l':
            take(), d.l = true;
            break;
        case u'p':
            take(), d.p = true;
            break;
        case u's':
            take(), d.s = true;
            break;
        case u'W':
            take(), d.w = true;
            break;
        case u'D':
            take(), d.w = false;
            break;
        // Other characters are skipped and leave the number being read as it is.
        default:
            break;
        }
    }
    return d;
}

// Returns false and leaves depths unchanged when the edge does not carry the attribute.
// CSP_DEPARE03 passes over such an edge.
bool GetEdgeDepths(const CListOfAttributes& attributes, SEdgeDepths& depths)
{
    const char16_t* value = nullptr;
    if (!attributes.FindValue(eEdgeDepths, value))
        return false;
    depths = ParseEdgeDepths(BlockText(value));
    return true;
}

// Picks the fill from the area's shallow and deep limits, given in metres, and adds a pattern
// where the water is not past the safety contour. A missing m_Settings falls back on the defaults.
void CDrawingList::AddDepthAreaColour(double drval1, double drval2, const CFeature* feature)
{
    // Made once: the defaults set some twenty thousand group bits.
    static const SChartDrawSettings defaults;
    const SChartDrawSettings& s = m_Settings ? *m_Settings : defaults;
    // The shallow limit may lie on the contour but the deep one must be past it. With a contour of
    // 10, an area of 10 to 20 is beyond it, while 5 to 10 and 10 to 10 are not.
    const auto beyond = [&](const pvc::CDistance& c)
    { return drval1 >= pvc::Metres(c) && drval2 > pvc::Metres(c); };
    const auto beyondValue = [&](double c) { return drval1 >= c && drval2 > c; };
    int colour = eDepthDEPIT;
    switch (s.depthShadeMode)
    {
    // Two shades of water parted by the safety contour, and a third colour for areas not wholly
    // past zero.
    case 1:
        colour = beyond(s.safetyContour) ? eDEPDW : beyondValue(0.0) ? eDepthDEPVS : eDepthDEPIT;
        break;
    // The main contours are tried from deep to shallow, and a further contour then splits the band
    // that was found. With safety 10, deep 30 and furtherContours[2] at 20, an area of 20 to 30
    // fails the deep test, passes the safety test and the split, and gets edepsd.
    case 2:
        if (beyond(s.deepContour))
            colour = beyond(s.furtherContours[3]) ? eDEPDW : edepvd;
        else if (beyond(s.safetyContour))
            colour = beyond(s.furtherContours[2]) ? edepsd : eDEPMD;
        else if (beyond(s.shallowContour))
            colour = beyond(s.furtherContours[1]) ? edepss : eDEPMS;
        else if (beyondValue(0.0))
            colour = beyond(s.furtherContours[0]) ? edepus : eDepthDEPVS;
        break;
    // The first contour passed wins, so the order from deep to shallow must be kept: an area
    // beyond the deep contour would normally pass the later tests too.
    default:
        colour = beyond(s.deepContour)      ? eDEPDW
                 : beyond(s.safetyContour)  ? eDEPMD
                 : beyond(s.shallowContour) ? eDEPMS
                 : beyondValue(0.0)         ? eDepthDEPVS
                                            : eDepthDEPIT;
        break;
    }
    AddAreaColour(feature, colour, 0);
    // These four colours are the ones given past the safety or the deep contour, whatever the
    // shade mode. A new deep colour must be added here, or its areas would get the shallow
    // pattern.
    const bool deep = colour == eDEPDW || colour == eDEPMD || colour == edepvd || colour == edepsd;
    if (!deep && IsViewingGroupShown(23010))
        AddAreaPattern(feature, static_cast<int>(SymbolArea::DIAMOND1));
}

// Builds the label of a contour given in metres, in the wanted unit. Only a value that is not
// finite gives false. A negative or too large one gives true, with no digits filled in.
bool CDrawingList::MakeContourLabel(SNumberLabel& label, int unit, double value)
{
    label = SNumberLabel{};
    label.mode = 2;
    const double v = pvc::CDistance(value, pvc::CDistance::Metres).GetValue(unit);
    long long e = 0;
    // Feet are rounded to whole numbers before the tenths are made. 10 m is 32.8 ft, which becomes
    // 33 and then 330; without this step the tenths would be cut off and the label would read 32.
    if (!RoundTenths(unit == kFeet ? std::round(v) : v, kLargestLabelTenths, e))
        return false;
    // After rounding, the tenths digit is already zero unless the value was clamped to the limit,
    // which ends in 9.
    if (unit == kFeet)
        e = e / 10 * 10;
    if (e < 0 || e > 999990)
        return true;
    FillLabel(label, e, unit != kFeet);
    return true;
}

// Fills the list with safety contour digits for a value in metres. It stays empty for a negative,
// too large or not finite value, and the callers then add no symbols.
void CDrawingList::MakeContourSymbols(std::vector<int>& symbols, double value)
{
    symbols.clear();
    long long b = 0;
    if (!RoundTenths(value, kLargestSymbolTenths, b) || b < 0 || b > 999990)
        return;
    // c holds the whole metres and t the tenths. The position group depends on how many digits
    // there are, so that they stand side by side around the point. 12.5 takes the middle path:
    // groups 2, 1 and 5 with digits 1, 2 and 5.
    const long long c = b / 10, t = b % 10;
    constexpr int k = 2;
    if (b < 100)
    {
        symbols.push_back(Digit(k, 0, c));
        if (t != 0)
            symbols.push_back(Digit(k, 6, t));
    }
    else if (b < 310 && t != 0)
        symbols.insert(symbols.end(), {Digit(k, 2, b / 100), Digit(k, 1, c % 10), Digit(k, 5, t)});
    else if (c < 100)
        symbols.insert(symbols.end(), {Digit(k, 2, c / 10), Digit(k, 1, c % 10)});
    else if (c < 1000)
        symbols.insert(symbols.end(),
                       {Digit(k, 8, c / 100), Digit(k, 0, (c / 10) % 10), Digit(k, 9, c % 10)});
    else if (c < 10000)
        symbols.insert(symbols.end(), {Digit(k, 3, c / 1000), Digit(k, 2, (c / 100) % 10),
                                       Digit(k, 1, (c / 10) % 10), Digit(k, 7, c % 10)});
    else
        symbols.insert(symbols.end(),
                       {Digit(k, 4, (c / 10000) % 10), Digit(k, 3, (c / 1000) % 10),
                        Digit(k, 2, (c / 100) % 10), Digit(k, 1, (c / 10) % 10), Digit(k, 7, c % 10)});
}

// Works out how a sounding is to look: shallow against the safety depth, swept, and of low
// accuracy. Low accuracy comes from the feature's own attributes or, failing that, from the
// position quality of its geometry.
CDrawingList::SSoundingFlags CDrawingList::GetSoundingFlags(const CFeature* feature, double depth) const
{
    SSoundingFlags flags;
    static const SChartDrawSettings defaults;
    // A depth equal to the safety depth counts as shallow. CSP_SOUNDG03 repeats this comparison
    // for each sounding, so the two must stay alike.
    flags.shallow = pvc::Metres((m_Settings ? *m_Settings : defaults).safetyDepth) >= depth;
    const CListOfAttributes& attributes = feature->GetAttributes();
    flags.swept = ListMeets(attributes, eTECSOU, values::kSoundingTechniquesSwept);
    flags.lowAccuracy = ListMeets(attributes, eQUASOU, values::kSoundingQualitiesUncertain) ||
                        ListMeets(attributes, eDepthSTATUS, {18});
    // The attributes have settled it, so the walk over the geometry is spared.
    if (flags.lowAccuracy)
        return flags;
    const geo::SCylRect view = m_Projection ? m_Projection->GetCylRect() : geo::SCylRect{};
    switch (feature->GetPrimitive())
    {
    case ePrimitivePoint:
        flags.lowAccuracy =
            IsPoorPosition(static_cast<const CFeature_Point*>(feature)->GetPoint().GetAttributes());
        break;
    case ePrimitiveSounding:
        flags.lowAccuracy =
            IsPoorPosition(static_cast<const CFeature_Sounding*>(feature)->GetSounding().GetAttributes());
        break;
    case ePrimitiveLine:
    {
        // One poorly placed edge marks the whole line, and the loop stops at the first one found.
        CFeature_Line::CEdgeIterator edges(*static_cast<const CFeature_Line*>(feature), true, view);
        while (!flags.lowAccuracy && edges.Next())
            flags.lowAccuracy = IsPoorPosition(edges.GetEdge()->GetAttributes());
        break;
    }
    case ePrimitiveArea:
    {
        CFeature_Area::CEdgeIterator edges(*static_cast<const CFeature_Area*>(feature), true, view);
        // Edges of usage 3 do not count towards the area's accuracy, just as CSP_DEPARE03 draws
        // nothing along them.
        while (!flags.lowAccuracy && edges.Next())
            flags.lowAccuracy = edges.GetUsage() != 3 && IsPoorPosition(edges.GetEdge()->GetAttributes());
        break;
    }
    default:
        break;
    }
    return flags;
}

bool CDrawingList::MakeSoundingLabel(SNumberLabel& label, const CFeature* feature, int unit,
                                     double depth) const
{
    return MakeSoundingLabel(label, GetSoundingFlags(feature, depth), unit, depth);
}

bool CDrawingList::MakeSoundingSymbols(std::vector<int>& symbols, const CFeature* feature, double depth) const
{
    return MakeSoundingSymbols(symbols, GetSoundingFlags(feature, depth), depth);
}

// Unlike a contour label, a sounding label keeps negative depths, and it returns false only for a
// depth that is not finite.
bool CDrawingList::MakeSoundingLabel(SNumberLabel& label, const SSoundingFlags& flags, int unit, double depth)
{
    label = SNumberLabel{};
    const double v = pvc::CDistance(depth, pvc::CDistance::Metres).GetValue(unit);
    long long e = 0;
    if (!RoundTenths(unit == kFeet && std::isfinite(v) ? std::round(v) : v, kLargestLabelTenths, e))
        return false;
    if (unit == kFeet)
        e = e / 10 * 10;
    label.mode = flags.shallow ? 0 : 1;
    // The sign is taken after rounding, so a depth that rounds to zero is not underlined: -0.1 m
    // in feet is -0.3, which becomes 0.
    label.underline = e < 0 ? 1 : 0;
    label.bracket = flags.swept ? 1 : 0;
    label.circle = flags.lowAccuracy ? 1 : 0;
    FillLabel(label, e, unit != kFeet);
    return true;
}

bool CDrawingList::MakeSoundingSymbols(std::vector<int>& symbols, const SSoundingFlags& flags, double depth)
{
    // CSP_SOUNDG03 passes the same vector for every sounding, so the digits of the last one must
    // go first.
    symbols.clear();
    long long tenths = 0;
    if (!RoundTenths(depth, kLargestSymbolTenths, tenths))
        return false;
    // Chooses the row of the digit table: SOUNDS for shallow depths, SOUNDG for the others.
    const int k = flags.shallow ? 1 : 0;
    // The bar over a swept depth and the circle round a depth of low accuracy, not the digits 1 and 2.
    if (flags.swept)
        symbols.push_back(static_cast<int>(flags.shallow ? SymbolPoint::SOUNDSB1 : SymbolPoint::SOUNDGB1));
    if (flags.lowAccuracy)
        symbols.push_back(static_cast<int>(flags.shallow ? SymbolPoint::SOUNDSC2 : SymbolPoint::SOUNDGC2));
    if (depth < 0)
        symbols.push_back(static_cast<int>(SymbolPoint::SOUNDSA1));
    const long long w = std::llabs(tenths), g = w / 10;
    // Below 10 the tenth is always drawn, even a zero, unlike the contour digits: 4.0 gives digit
    // 4 in group 1 and 0 in group 5. 23.0 has no tenth to show and falls through to the two-digit
    // case, while 31.4 is cut to 31.
    if (w < 100)
        symbols.insert(symbols.end(), {Digit(k, 1, g), Digit(k, 5, w % 10)});
    else if (w < 310 && w % 10 != 0)
        symbols.insert(symbols.end(), {Digit(k, 2, w / 100), Digit(k, 1, g % 10), Digit(k, 5, w % 10)});
    else if (g < 100)
        symbols.insert(symbols.end(), {Digit(k, 1, g / 10), Digit(k, 0, g % 10)});
    else if (g < 1000)
        symbols.insert(symbols.end(),
                       {Digit(k, 2, g / 100), Digit(k, 1, (g / 10) % 10), Digit(k, 0, g % 10)});
    else if (g < 10000)
        symbols.insert(symbols.end(), {Digit(k, 2, g / 1000), Digit(k, 1, (g / 100) % 10),
                                       Digit(k, 0, (g / 10) % 10), Digit(k, 4, g % 10)});
    else
        symbols.insert(symbols.end(),
                       {Digit(k, 3, (g / 10000) % 10), Digit(k, 2, (g / 1000) % 10),
                        Digit(k, 1, (g / 100) % 10), Digit(k, 0, (g / 10) % 10), Digit(k, 4, g % 10)});
    return true;
}

// Fills the area first, then walks its edges and draws the safety contour where the water changes
// from one side of it to the other. Labels are added along the way where there is room.
void CDrawingList::CSP_DEPARE03(const CFeature* feature)
{
    if (feature->GetPrimitive() != ePrimitiveArea)
        return;
    const CListOfAttributes& attributes = feature->GetAttributes();
    double d1 = -1.0, d2 = 0.0;
    // Without a shallow limit the area is taken to lie above zero depth, which leads to the
    // shallowest colour.
    if (!attributes.GetDouble(d1, eDRVAL1))
        d1 = -1.0;
    // The small step keeps the deep limit past the shallow one. With d1 at 10 and a contour of 10,
    // the deep limit of 10.01 still puts the area beyond the contour.
    if (!attributes.GetDouble(d2, eDRVAL2))
        d2 = d1 + 0.01;
    AddDepthAreaColour(d1, d2, feature);
    if (static_cast<int>(feature->GetObjectClass()) == kDRGARE)
    {
        AddAreaPattern(feature, static_cast<int>(SymbolArea::DRGARE01));
        AddLineStyle(feature, eDepthDASH, 1, eCHGRF);
        CListValue restrictions;
        if (attributes.GetList(restrictions, eRESTRN))
            AddRestrictionSymbol(feature, restrictions);
    }
    // This must come before the edge loop, which overwrites m_DisplayPriority and m_Radar with the
    // values for the safety contour.
    CommitFeature(feature, m_DisplayPriority, m_Radar != 0);

    static const SChartDrawSettings defaults;
    const SChartDrawSettings& settings = m_Settings ? *m_Settings : defaults;
    const double safety = pvc::Metres(settings.safetyContour);
    const bool shallowSide = safety > d1;
    const auto none = [](double v) { return v == SEdgeDepths::kNone; };
    CFeature_Area::CEdgeIterator edges(*static_cast<const CFeature_Area*>(feature), true,
                                       m_Projection ? m_Projection->GetCylRect() : geo::SCylRect{});
    while (edges.Next())
    {
        if (edges.GetUsage() == 3)
            continue;
        const CVector_Edge& edge = *edges.GetEdge();
        SEdgeDepths e;
        if (!GetEdgeDepths(edge.GetAttributes(), e))
            continue;
        // The edge is itself the safety contour when its value matches to within a centimetre. It
        // then needs no comparison of the two sides.
        const bool onContour = std::abs(e.value - safety) < 0.01;
        if (!onContour)
        {
            // The side whose depth differs from this area's d1 is the neighbour. The edge is drawn
            // when the safety depth falls between the two: with safety 10, areas of 5 and 20 are
            // parted by it, but 5 and 8 are not.
            const double n = std::abs(e.sideA - d1) >= 0.01 ? e.sideA : e.sideB;
            bool draw = false;
            // With no depth known across the edge, only an area on the deep side draws it, and
            // then only if the edge's flags allow it.
            if (none(n))
                draw = !shallowSide && ((e.x && e.l && !e.p && !e.s) || (!e.x && e.w));
            else if (safety > n)
                draw = !shallowSide;
            else
                draw = shallowSide;
            if (!draw)
                continue;
        }
        // An edge between two depth areas is drawn by the area on its side A.
        if (!none(e.sideA) && !none(e.sideB) && std::abs(e.sideA - d1) >= 0.01 &&
            (!m_RecordHits || onContour))
            continue;
        // These members are set for the line about to be added and are not put back afterwards, so
        // code that runs later must not count on the feature's own values.
        m_Scamin = 2147483647;
        m_Radar = 1;
        m_ViewingGroup = 13010;
        m_DisplayPriority = m_RecordHits ? 4 : 8;
        AddEdgeLineStyle(edge, IsPoorPosition(edge.GetAttributes()) ? eDepthDASH : eDepthSOLD, 2, eDEPSC,
                         edges.IsForward());
        geo::SCylPoint mid;
        // TakeContourLabelPlace has to stay last, since it marks the place as used. Tried earlier,
        // it would block later labels on behalf of an edge that gets none.
        if (none(e.value) || !IsViewingGroupShown(33021) || !ShowsSmallTexts() ||
            !GetMidPointOfContext(edge.GetAttributes(), mid.lat, mid.lon) ||
            !TakeContourLabelPlace(mid, e.value))
            continue;
        const pvc::CDistance depth(e.value, pvc::CDistance::Metres);
        if (settings.heightUnit == kDepthMetresAsSymbols)
        {
            std::vector<int> symbols;
            MakeContourSymbols(symbols, e.value);
            if (!symbols.empty())
                AddSoundingSymbols(mid, symbols, depth);
        }
        else
        {
            SNumberLabel label;
            if (MakeContourLabel(label, settings.heightUnit, e.value))
                AddNumberLabel(mid, label, depth);
        }
    }
}

// Keeps labels of the same value from crowding. Both contour procedures share m_ContourLabels, so
// a label placed by one holds back the other. A point that cannot be projected is let through and
// not recorded.
bool CDrawingList::TakeContourLabelPlace(const geo::SCylPoint& position, double value)
{
    geo::SPixelF p;
    if (!m_Projection || !m_Projection->GeoToPixel(p, position) || !std::isfinite(p.x) || !std::isfinite(p.y))
        return true;
    // An inch and a half: on a paper chart a contour's value comes back about as often.
    const float spacing = std::max(1.5f * static_cast<float>(m_NumberDpi), 1.0f);
    // The mask cuts the sign bits off a negative y, which would otherwise flip the half that holds
    // x.
    const auto key = [](std::int64_t x, std::int64_t y)
    { return (static_cast<std::uint64_t>(x) << 32) ^ static_cast<std::uint64_t>(y & 0xFFFFFFFF); };
    // The clamp comes before the cast because a float too large for the integer type has no
    // defined result. It also keeps the cell numbers within the 32 bits the key has for them.
    const auto sx = static_cast<std::int64_t>(std::floor(std::clamp(p.x / spacing, -1e9f, 1e9f)));
    const auto sy = static_cast<std::int64_t>(std::floor(std::clamp(p.y / spacing, -1e9f, 1e9f)));
    // Cells are as wide as the spacing, so a label nearer than that must lie in this cell or one
    // of its eight neighbours.
    for (std::int64_t y = sy - 1; y <= sy + 1; ++y)
        for (std::int64_t x = sx - 1; x <= sx + 1; ++x)
        {
            const auto found = m_ContourLabels.find(key(x, y));
            if (found == m_ContourLabels.end())
                continue;
            // Both tests must hold: contours of different value may have labels close together. At
            // 96 dpi the spacing is 144 pixels, so a second 10 placed 100 pixels from the first is
            // refused.
            for (const auto& [at, v] : found->second)
                if (std::abs(v - value) < 0.01 && std::hypot(at.x - p.x, at.y - p.y) < spacing)
                    return false;
        }
    m_ContourLabels[key(sx, sy)].emplace_back(p, value);
    return true;
}

// Draws the contour's edges in a first pass, then goes over them again to place labels at their
// mid-points.
void CDrawingList::CSP_DEPCNT03(const CFeature* feature)
{
    if (feature->GetPrimitive() != ePrimitiveLine)
        return;
    const CFeature_Line& line = *static_cast<const CFeature_Line*>(feature);
    const geo::SCylRect view = m_Projection ? m_Projection->GetCylRect() : geo::SCylRect{};
    {
        CFeature_Line::CEdgeIterator edges(line, true, view);
        while (edges.Next())
            AddEdgeLineStyle(*edges.GetEdge(),
                             IsPoorPosition(edges.GetEdge()->GetAttributes()) ? eDepthDASH : eDepthSOLD, 1, eDEPCN,
                             edges.IsForward());
    }
    if (!IsViewingGroupShown(33022))
        return;
    static const SChartDrawSettings defaults;
    const int unit = (m_Settings ? *m_Settings : defaults).heightUnit;
    double value = 0.0;
    // A contour without a value is labelled as zero.
    if (!feature->GetAttributes().GetDouble(value, eVALDCO))
        value = 0.0;
    // The value belongs to the whole contour, so its symbols or label are made once and reused for
    // each edge.
    std::vector<int> symbols;
    SNumberLabel label;
    bool hasLabel = false;
    if (unit == kDepthMetresAsSymbols)
        MakeContourSymbols(symbols, value);
    else
        hasLabel = MakeContourLabel(label, unit, value);
    const pvc::CDistance depth(value, pvc::CDistance::Metres);
    CFeature_Line::CEdgeIterator edges(line, true, view);
    while (edges.Next())
    {
        geo::SCylPoint mid;
        // The mid-point is looked up first, so an edge without one does not use up a place.
        if (!GetMidPointOfContext(edges.GetEdge()->GetAttributes(), mid.lat, mid.lon) ||
            !TakeContourLabelPlace(mid, value))
            continue;
        // If the value gave no symbols, hasLabel is still false in this unit, and nothing is
        // added.
        if (unit == kDepthMetresAsSymbols && !symbols.empty())
            AddSoundingSymbols(mid, symbols, depth);
        else if (hasLabel)
            AddNumberLabel(mid, label, depth);
    }
}

// Adds a symbol group or a number label for each sounding in view. The tests at the top skip the
// whole feature when its group or small texts are hidden.
void CDrawingList::CSP_SOUNDG03(const CFeature* feature)
{
    if (feature->GetPrimitive() != ePrimitiveSounding ||
        !IsViewingGroupShown(static_cast<unsigned>(m_ViewingGroup)) || !ShowsSmallTexts())
        return;
    static const SChartDrawSettings defaults;
    const SChartDrawSettings& settings = m_Settings ? *m_Settings : defaults;
    const int unit = settings.heightUnit;
    const double safetyDepth = pvc::Metres(settings.safetyDepth);
    // The feature's flags but the shallow one do not change from sounding to sounding.
    SSoundingFlags flags = GetSoundingFlags(feature, 0.0);
    std::vector<int> symbols;
    SNumberLabel label;
    CVector_Sounding::CSoundingIterator soundings(
        static_cast<const CFeature_Sounding*>(feature)->GetSounding(),
        m_Projection ? m_Projection->GetCylRect() : geo::SCylRect{});
    while (soundings.Next())
    {
        const CVector_Sounding::SSounding& sounding = soundings.Get();
        // Replaces the flag worked out above for a depth of 0.0, which was only a placeholder, so
        // this must come before the symbols or label are made.
        flags.shallow = safetyDepth >= sounding.depth;
        const pvc::CDistance depth(sounding.depth, pvc::CDistance::Metres);
        if (unit == kDepthMetresAsSymbols)
        {
            if (MakeSoundingSymbols(symbols, flags, sounding.depth))
                AddSoundingSymbols(sounding.position, symbols, depth);
        }
        else if (MakeSoundingLabel(label, flags, unit, sounding.depth))
            AddNumberLabel(sounding.position, label, depth);
    }
}
} // namespace s57
