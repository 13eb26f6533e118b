// The light procedure: sector legs and arcs, flares with their descriptions, all-round circles.
#include "pvc/DateTimeSpan.h"
#include "s57/SymbologyValueLists.h"
#include "s57/ColourTokens.h"
#include "s57/Feature.h"
#include "s57/ListValue.h"
#include "s57/SymbolNames.h"
#include "s57/VectorPoint.h"
#include "s57/draw/DrawingList.h"
#include "s57/draw/LightDescription.h"
#include "s57/draw/TextFormat.h"

#include <algorithm>
#include <cmath>

namespace s57
{
namespace
{
enum : std::uint32_t
{
    eCATLIT = 37,
    eCOLOUR = 75,
    eHEIGHT = 95,
    eLITCHR = 107,
    eLITVIS = 108,
    eORIENT = 117,
    eSECTR1 = 136,
    eSECTR2 = 137,
    eSIGGRP = 141,
    eSIGPER = 142,
    eSTATUS = 149,
    eVALNMR = 178,
};

enum : int
{
    eLightCHBLK = 25,
    eOUTLW = 79,
};

// Stays below kFlareRange, so a light without a range is drawn as a flare and not as a circle.
constexpr double kDefaultRange = 16668.0; // 9 nautical miles
// Compared with a strict less-than: a light of exactly 10 miles already gets the circle.
constexpr double kFlareRange = 18520.0;   // 10 nautical miles

int LightSymbol(SymbolPoint s)
{
    return static_cast<int>(s);
}

// A number the chart gives for the code; false when absent, unreadable or not finite.
bool GetNumber(const CFeature* feature, std::uint32_t code, double& value)
{
    // Read into a local first, so on failure the caller's variable keeps its default. The height
    // and period of the description rely on that.
    double v = 0;
    if (!feature->GetAttributes().GetDouble(v, code) || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// Starts from an empty list; the light procedure takes an empty result as the attribute being
// absent.
CListValue GetListAttribute(const CFeature* feature, std::uint32_t code)
{
    CListValue list;
    feature->GetAttributes().GetList(list, code);
    return list;
}

bool Meets(const CListValue& list, std::initializer_list<unsigned> set)
{
    return std::any_of(set.begin(), set.end(), [&](unsigned v) { return list.Contains(v); });
}

double Normalise360(double a)
{
    // fmod keeps the sign of its argument, so -90 stays -90 and needs the added turn to become
    // 270, while 450 becomes 90.
    a = std::fmod(a, 360.0);
    return a < 0 ? a + 360.0 : a;
}

// A position a short way from p along the bearing: the add operations take a direction as a second
// position. Small enough that the Mercator view keeps the bearing.
geo::SCylPoint Towards(const geo::SCylPoint& p, double bearing)
{
    constexpr double step = 10000.0; // 1e-3 degree
    const double a = bearing * M_PI / 180.0;
    const double latitude = static_cast<double>(p.lat) * 1e-7 * M_PI / 180.0;
    // A degree of longitude shrinks with the cosine of the latitude, so the eastward step is
    // widened to keep the bearing: at 60 degrees the factor is 2. The floor of 0.01 limits it to
    // 100 near the poles, where the cosine goes to zero.
    const double stretch = 1.0 / std::max(std::cos(latitude), 0.01);
    geo::SCylPoint q = p;
    // Clamped while still a double, because converting a value outside the int32 range is
    // undefined. The latitude bounds are 90 degrees in units of 1e-7 degree.
    q.lat = static_cast<std::int32_t>(std::clamp(p.lat + std::cos(a) * step, -900000000.0, 900000000.0));
    q.lon = static_cast<std::int32_t>(
        std::clamp(p.lon + std::sin(a) * step * stretch, -2147483647.0, 2147483647.0));
    return q;
}

// Flares by colour, in the order of the light colour: red, green, white-yellow-orange, other.
int FlareSymbol(const CListValue& colour, bool alternative)
{
    // The first match wins, so a light with colours 4 and 1 gets the green flare although it is
    // also white.
    if (colour.Contains(3))
        return LightSymbol(alternative ? SymbolPoint::lights21 : SymbolPoint::LIGHTS11);
    if (colour.Contains(4))
        return LightSymbol(alternative ? SymbolPoint::lights22 : SymbolPoint::LIGHTS12);
    if (colour.Intersects(values::kLightColoursWhiteYellowOrange))
        return LightSymbol(alternative ? SymbolPoint::lights23 : SymbolPoint::LIGHTS13);
    return LightSymbol(alternative ? SymbolPoint::litdef21 : SymbolPoint::LITDEF11);
}
} // namespace

// The branches run from the most specific to the most general, and the first that applies ends the
// procedure: flood, spot and strip symbols, then sectors, then flares with text, then the
// all-round circle. Only the line of a directional light is added without returning.
void CDrawingList::CSP_LIGHTS06(const CFeature* feature)
{
    // The primitive check is what makes the cast to CFeature_Point below valid.
    if (!feature || feature->GetPrimitive() != ePrimitivePoint)
        return;
    const geo::SCylPoint light = static_cast<const CFeature_Point*>(feature)->GetPoint().GetPosition();
    const std::pair<int, int> pair{light.lat, light.lon};
    // Each half goes through uint32 first. Otherwise a negative longitude would be sign-extended
    // and overwrite the latitude in the upper 32 bits.
    const std::uint64_t key = (std::uint64_t(std::uint32_t(light.lat)) << 32) | std::uint32_t(light.lon);
    // Recorded before any branch can return, so lights that draw nothing further count too. The
    // key set keeps the list free of duplicates, in order of first appearance.
    if (m_LightPairKeys.insert(key).second)
        m_LightPairs.push_back(pair);

    const bool alternative = m_Settings && m_Settings->alternativeStyle;
    double valnmr = 0;
    // Kept apart from range, so the description can leave the range out when the default is used
    // for drawing.
    const bool hasRange = GetNumber(feature, eVALNMR, valnmr);
    const double range = hasRange ? valnmr * 1852.0 : kDefaultRange;

    const CListValue category = GetListAttribute(feature, eCATLIT);
    const bool directional = category.Intersects(values::kLightCategoriesDirectional);
    double orient = 0;
    const bool hasOrient = GetNumber(feature, eORIENT, orient);
    if (!category.GetValues().empty())
    {
        if (category.Intersects(values::kLightCategoriesFloodSpot))
        {
            AddSymbolAt(light, LightSymbol(SymbolPoint::LIGHTS82), 0, false, 1.0);
            return;
        }
        if (category.Contains(9))
        {
            AddSymbolAt(light, LightSymbol(SymbolPoint::LIGHTS81), 0, false, 1.0);
            return;
        }
        // ORIENT is a bearing from seaward, so 90 draws the line towards 270. A given range of
        // zero or less would leave no line, hence the default.
        if (directional && hasOrient)
            AddLeg(light, Towards(light, Normalise360(orient + 180.0)), range > 0 ? range : kDefaultRange,
                   true, 1, 1, eLightCHBLK);
    }

    CListValue colour = GetListAttribute(feature, eCOLOUR);
    // Gives the flare and arc colour something to work on. The description reads the attribute
    // afresh, so this substitute never shows up in the text.
    if (colour.GetValues().empty())
        colour.Assign(QStringLiteral("12"));
    int character = 0;
    feature->GetAttributes().GetInt(character, eLITCHR);
    const double k = GetSymbolScaleFactor();
    const int lightColour = GetLightColour(colour);

    double sector1 = 0;
    double sector2 = 0;
    // Equal limits, or limits a full turn apart such as 10 and 370, bound no sector; such a light
    // goes on to the flare or circle.
    if (GetNumber(feature, eSECTR1, sector1) && GetNumber(feature, eSECTR2, sector2) &&
        std::fabs(sector1 - sector2) >= 0.001 && std::fabs(std::fabs(sector1 - sector2) - 360.0) >= 0.001)
    {
        if (sector1 == 360.0)
            sector1 = 0;
        if (sector2 == 360.0)
            sector2 = 0;
        if (sector2 <= sector1)
            sector2 += 360.0;
        // A sector light of too short a range for the scale draws nothing at all, whereas an
        // all-round one falls back to a flare below.
        if (range < m_CellMetresPerInch)
            return;
        // Sectors are bearings from seaward: legs and arc lie on the far side of the light.
        const geo::SCylPoint leg1 = Towards(light, Normalise360(sector1 + 180.0));
        const geo::SCylPoint leg2 = Towards(light, Normalise360(sector2 + 180.0));
        const bool fullLength = m_Settings && m_Settings->fullLightSectors;
        // Length and flag must change together: with true the length is metres on the ground, with
        // false metres on the display, here 25 mm.
        AddLeg(light, leg1, fullLength ? range : 0.025, fullLength, 1, 1, eLightCHBLK);
        AddLeg(light, leg2, fullLength ? range : 0.025, fullLength, 1, 1, eLightCHBLK);
        const double radius = (HasExtendedArcRadius(feature) ? 0.025 : 0.020) * k;
        const CListValue visibility = GetListAttribute(feature, eLITVIS);
        // The broader outline is staged before the coloured arc, so that it shows as a border on
        // both sides. An obscured sector gets a single dashed arc instead.
        if (!visibility.Intersects(values::kLightVisibilitiesObscured))
        {
            AddArc(light, leg1, leg2, radius, false, 0, static_cast<float>(4 * k), eOUTLW);
            AddArc(light, leg1, leg2, radius, false, 0, static_cast<float>(2 * k), lightColour);
        }
        else
            AddArc(light, leg1, leg2, radius, false, 1, static_cast<float>(k), eLightCHBLK);
        return;
    }

    // Categories 5 and 6 and character 12 are flares at any range.
    if (range < kFlareRange || Meets(category, {5, 6}) || character == 12 || range < m_CellMetresPerInch)
    {
        // Only white, yellow or orange lights lean the other way, which keeps them apart from a
        // coloured flare at the same point.
        const bool leansRight =
            HasMultipleUnsectoredLights(feature) && colour.Intersects(values::kLightColoursWhiteYellowOrange);
        const int flare = FlareSymbol(colour, alternative);
        if (!directional)
            AddSymbolAt(light, flare, leansRight ? 45 : 135, false, 1.0);
        else if (hasOrient)
        {
            AddSymbolAt(light, flare, Normalise360(orient + 180.0), true, 1.0);
            QString bearing;
            const bool oneDecimal = m_Settings && m_Settings->oneDecimalBearings;
            // The width counts the decimal point: 45.25 gives 045.2 or 045, and 90 gives 090.
            AppendFormattedDouble(bearing, oneDecimal ? u"%05.1lf" : u"%03.0lf", orient);
            bearing += alternative ? QStringLiteral("\u00B0") : QStringLiteral(" deg");
            AddTextAt(light, bearing, 3, 3, 3, u"15110", 3, 1, eLightCHBLK, 22);
        }
        else
            AddSymbolAt(light, LightSymbol(SymbolPoint::QUESMRK1), 0, false, 1.0);

        if (IsTextGroupShown(23))
        {
            double height = 0;
            double period = 0;
            GetNumber(feature, eHEIGHT, height);
            GetNumber(feature, eSIGPER, period);
            const char16_t* signalGroup = nullptr;
            const QString groups =
                feature->GetAttributes().FindValue(eSIGGRP, signalGroup) ? BlockText(signalGroup) : QString();
            // The period is turned from seconds into days for the time span. A range of 0 tells
            // the description to omit it.
            QString text = GetLightDescription(
                category, character, groups, GetListAttribute(feature, eCOLOUR),
                pvc::CDateTimeSpan::FromDays(period / 86400.0), height, hasRange ? range : 0,
                GetListAttribute(feature, eSTATUS), m_Settings ? m_Settings->heightUnit : 12,
                m_Settings ? m_Settings->rangeUnit : 12);
            if (category.Contains(17))
                text.prepend(QStringLiteral("Emer. "));
            if (!text.isEmpty())
            {
                // Rank moves the text by lines so that lights at one point do not overprint.
                // Leaning right, rank 2 gives -1, as does no rank; otherwise rank 3 gives 2 and no
                // rank 0.
                const int rank = GetUnsectoredLightRank(feature);
                if (leansRight)
                    AddTextAt(light, text, 3, 1, 3, u"15110", 2, rank != 0 ? rank - 3 : -1, eLightCHBLK, 23);
                else
                    AddTextAt(light, text, 3, 2, 3, u"15110", 2, rank != 0 ? rank - 1 : 0, eLightCHBLK, 23);
            }
        }
        return;
    }

    const double radius = (alternative ? 0.016 : 0.026) * k;
    const geo::SCylPoint start = Towards(light, 0.0);
    // Stops just short of the full turn, since 360 would be the same direction as the start and
    // leave the arc without extent.
    const geo::SCylPoint end = Towards(light, 359.9);
    AddArc(light, start, end, radius, false, 0, static_cast<float>(4 * k), eOUTLW);
    AddArc(light, start, end, radius, false, 0, static_cast<float>(2 * k), lightColour);
}
} // namespace s57
