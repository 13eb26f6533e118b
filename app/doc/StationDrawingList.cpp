/*
 * Puts the program's stations, area frames and land into the chart's drawing list. While the
 * library is built, the colour tokens, procedure names, vector symbols and bitmaps are defined;
 * the symbology then names a procedure, and the list is called back with its number for each
 * feature to draw. Ports and streams pass a scale test, add an icon or symbol, and add prediction
 * texts only where there is room for them. Those texts need the prediction context to be set
 * beforehand. Stations drawn are either collected or checked against the view's map, so that the
 * view learns when its map is out of date.
 */
#include "doc/StationDrawingList.h"

#include "core/AreaNumber.h"
#include "core/ApplicationValueFormats.h"
#include "doc/Doc.h"
#include "doc/Feature_Point.h"
#include "doc/Interests.h"
#include "doc/StationIcons.h"
#include "doc/StationText.h"
#include "geo/CylRect.h"
#include "pvc/Speed.h"
#include "s57/Feature.h"
#include "s57/VectorPoint.h"

#include "s57/PresentationLibrary.h"
#include "s57/ColourTokens.h"
#include "s57/SymbolLookup.h"
#include "s57/Symbology.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace hv
{
namespace
{
// Colour tokens, except the last two, which are text groups. The value of eStationText must stay
// the index under which DefineStationColours defines "hvtext", or the labels lose their colour.
enum : int
{
    eChblk = 25,
    eStationText = 105,
    eChgrd = 26,
    eChwht = 34,
    eLanda = 44,
    eCstln = 46,
    eStationTextGroup = 23,
    eAreaTextGroup = 1
};

// On an area frame this attribute carries the area number, which DrawArea reads as an integer.
constexpr std::uint32_t kAttrInform = 102;
constexpr std::uint32_t kAttrScamin = 133;
constexpr std::uint16_t kOutlinedLandAgency = 39578;
constexpr int kClassLand = 71;

// The largest display scale at which the feature is shown. INT_MAX stands for no limit: it passes
// the scale test and the label test at any scale.
int GetScamin(const s57::CFeature& feature)
{
    // Plain digits are read in place: a chart frame asks every station.
    const char16_t* text = nullptr;
    if (!feature.GetAttributes().FindValue(kAttrScamin, text))
        return INT_MAX;
    if (std::uint32_t digits = 0; s57::ReadPlainDigits(text, digits))
        return static_cast<int>(digits);
    // Values that are not plain digits take the slower general reading; if that fails too, the
    // feature has no limit.
    int scamin = INT_MAX;
    if (!feature.GetAttributes().GetInt(scamin, kAttrScamin))
        scamin = INT_MAX;
    return scamin;
}
} // namespace

CStationImages& CStationImages::Instance()
{
    static CStationImages images;
    return images;
}

// An image's place in m_images is its number's place in kResources, so the table alone decides
// which picture a number gets.
s57::CRasterSymbol& CStationImages::Get(int resource)
{
    for (std::size_t i = 0; i < std::size(kResources); ++i)
        if (kResources[i] == resource)
            return m_images[i];
    return m_none;
}

void CStationImages::Load()
{
    // White is the bitmaps' transparent colour. The marks stand to the upper right of the station, the
    // notice mark hangs from it, and the port images are centred on it.
    const COLORREF white = RGB(255, 255, 255);
    // Get is used to load as well as to draw, so a number absent from kResources would load into
    // the shared empty image and then show for any unknown number.
    for (const int mark : {223, 224, 221, 222})
        Get(mark).LoadBitmap(QStringLiteral(":/hv/stations/%1.bmp").arg(mark), white, -9, 4);
    Get(340).LoadBitmap(QStringLiteral(":/hv/stations/340.bmp"), white, 0, 0);
    for (const int port : {355, 356})
        Get(port).LoadIconGroup(QStringLiteral(":/hv/stations/%1.ico").arg(port), 8, 8, QSize(16, 16));
}

void CStationImages::Release()
{
    for (s57::CRasterSymbol& image : m_images)
        image.Release();
}

namespace
{
// Shared by the process and indexed by EStationSymbol. Defining the symbols in a second library
// overwrites the values found in the first.
std::array<int, static_cast<std::size_t>(EStationSymbol::Count)> g_symbols = []
{
    std::array<int, static_cast<std::size_t>(EStationSymbol::Count)> symbols{};
    symbols.fill(-1);
    return symbols;
}();

using P = s57::CSymbol::SPoint;
using C = s57::CSymbol::SCommand;

struct SVectorSymbolDefinition
{
    const char* name;
    const char* description;
    s57::CSymbol::SBox box;
    std::vector<P> points;
    std::vector<C> commands;
};

// The rows must stand in the order of EStationSymbol, because DefineStationSymbols stores the
// value of row i under enumerator i. A row inserted here without its enumerator would shift the
// symbols after it.
std::vector<SVectorSymbolDefinition> StationSymbolDefinitions()
{
    const s57::CSymbol::SBox portBox{-25, -25, 25, 25};
    const std::vector<P> port{{-12, -12}, {12, -12}, {12, 12}, {-12, 12}, {12, -10}, {12, 12}, {-10, 12}};
    // The port has seven points, 0 to 6, so the four added ones are 7 to 10. The extra command
    // below therefore starts at 7 and takes 4; a new point in the port outline would need that
    // start moved.
    std::vector<P> custom = port;
    custom.insert(custom.end(), {{-5, -6}, {-5, 6}, {5, 6}, {5, -6}});
    // The colour is one of the tokens 101 to 103 of DefineStationColours, so the ports share one
    // outline and differ in fill.
    const auto portCommands = [](int colour) {
        return std::vector<C>{{1, colour, 0, 0}, {6, 0, 4, 0}, {0, 25, 3, 0}, {2, 4, 3, 0}};
    };
    std::vector<C> customCommands = portCommands(101);
    customCommands.push_back({2, 7, 4, 0});
    const s57::CSymbol::SBox arrowBox{-21, -60, 21, 60};
    const std::vector<P> arrow{{4, 60}, {4, -40}, {15, -35}, {0, -60}, {-15, -35}, {-4, -40}, {-4, 60}};
    const std::vector<C> arrowCommands{{1, 25, 2, 0}, {6, 0, 7, 0}};
    return {
        {"hvprtp01", "Havrun standard port", portBox, port, portCommands(103)},
        {"hvprts01", "Havrun secondary port (harmonic)", portBox, port, portCommands(102)},
        {"hvprtn01", "Havrun secondary port (non-harmonic)", portBox, port, portCommands(101)},
        {"hvprtc01", "Havrun custom port (harmonic)", portBox, custom, customCommands},
        {"hvprtc02", "Havrun custom port (on-harmonic)", portBox, custom, customCommands},
        {"hvstrh01", "Havrun tidal rate vector arrow", arrowBox, arrow, arrowCommands},
        {"hvstrn01", "Havrun tidal rate vector arrow (non-harmonic)", arrowBox, arrow, arrowCommands},
        {"hvdmnd01",
         "Havrun tidal diamond (non-harmonic)",
         {-15, -15, 15, 15},
         {{0, -10}, {10, 0}, {0, 10}, {-10, 0}},
         {{1, 104, 0, 0}, {6, 0, 4, 0}}},
    };
}
} // namespace

int GetStationSymbol(EStationSymbol symbol)
{
    // The checked access throws for Count, which is one past the last symbol.
    return g_symbols.at(static_cast<std::size_t>(symbol));
}

int DefineVectorSymbol(const QString& name, const s57::CSymbol::SBox& box, const QString& description,
                       std::vector<s57::CSymbol::SPoint> points,
                       const std::vector<s57::CSymbol::SCommand>& compact, s57::CPresentationLibrary& library)
{
    std::vector<s57::CSymbol::SCommand> commands;
    commands.reserve(compact.size());
    for (const s57::CSymbol::SCommand& command : compact)
        commands.push_back(s57::CSymbol::SCommand::Convert(command));
    auto symbol = std::make_unique<s57::CSymbol>(
        QStringLiteral("VectorSymbol"), name, box, description, QString(), 254, std::move(points),
        std::vector<s57::SSymbolRef>(), std::vector<QString>(), std::move(commands));
    // A name already held keeps its first symbol.
    s57::AddPointSymbol(library.GetPointSymbols(), std::move(symbol), name);
    // Looked up by name instead of taken from the add, so the value is right whether this symbol
    // or an earlier one holds the name.
    return s57::FindPointSymbolByName(library.GetPointSymbols(), name);
}

void CDrawingList::DefineStationSymbols(s57::CPresentationLibrary& library)
{
    const auto definitions = StationSymbolDefinitions();
    for (std::size_t i = 0; i < definitions.size(); ++i)
    {
        const SVectorSymbolDefinition& d = definitions[i];
        g_symbols[i] = DefineVectorSymbol(QString::fromLatin1(d.name), d.box,
                                          QString::fromLatin1(d.description), d.points, d.commands, library);
    }
}

void CDrawingList::DefineStationColours(s57::CPresentationLibrary& library)
{
    const struct
    {
        int index;
        const char16_t* name;
        COLORREF day, dusk, night;
    } tokens[] = {
        {101, u"hvyel", RGB(255, 255, 0), RGB(92, 92, 0), RGB(64, 64, 0)},
        {102, u"hvblu", RGB(0, 0, 255), RGB(0, 0, 92), RGB(0, 0, 64)},
        {103, u"hvred", RGB(255, 0, 0), RGB(92, 0, 0), RGB(64, 0, 0)},
        {104, u"hvstrm", RGB(230, 128, 255), RGB(102, 0, 128), RGB(68, 0, 85)},
        // The station labels: black by day, light at dusk and night, where the chart's black (and the
        // dimmed text greys) sink into the dark land and water and the labels' halo.
        {105, u"hvtext", RGB(0, 0, 0), RGB(0xD0, 0xD0, 0xD0), RGB(0x99, 0x99, 0x99)},
    };
    // A repeated definition keeps the first: the answers are not looked at.
    for (const auto& t : tokens)
    {
        // The token's name is registered apart from any library; its day, dusk and night colours
        // go into this library only.
        s57::RegisterColourToken(t.index, QString::fromUtf16(t.name));
        library.DefineColour(t.index, t.day, t.dusk, t.night);
    }
    // These numbers are the ones ExecuteExtensionProcedure switches on; a change here must be made
    // there too.
    s57::CSymbology::RegisterProcedure(1, QStringLiteral("hvport01"));
    s57::CSymbology::RegisterProcedure(2, QStringLiteral("hvstrm01"));
    s57::CSymbology::RegisterProcedure(3, QStringLiteral("hvarea01"));
    s57::CSymbology::RegisterProcedure(4, QStringLiteral("hvland01"));
    DefineStationSymbols(library);
    CStationImages::Instance().Load();
}

void CDrawingList::DefineStationSymbology(s57::CPresentationLibrary& library)
{
    // Area, plain tables only, priority 1, over radar, display base, viewing group 12010.
    library.AddSymbology(kClassLand,
                         std::make_shared<s57::CSymbology>(3, true, 1, true, 0, 12010,
                                                           s57::CSymbology::AttributeCombination(),
                                                           QStringLiteral("CS(hvland01)"), &library),
                         0, true);
}

void CDrawingList::ReleaseStationIcons()
{
    CStationImages::Instance().Release();
}

CDrawingList::CDrawingList(const StationMap* viewStations, bool* viewStationsCurrent)
    : m_ViewStations(viewStations), m_ViewStationsCurrent(viewStationsCurrent)
{
}

CDrawingList::~CDrawingList() = default;

// The formatters are shared, so they live as long as the list uses them. Without heights no
// summary is made and ports and streams are drawn without prediction text; velocities may be null.
void CDrawingList::SetPredictionContext(const pvc::CDateTime& time, int timeZoneMode,
                                        std::shared_ptr<const pvcui::CDistanceFormatter> heights,
                                        std::shared_ptr<const pvcui::CVelocityFormatter> velocities)
{
    m_PredictionTime = time;
    m_TimeZoneMode = timeZoneMode;
    m_HeightFormatter = std::move(heights);
    m_VelocityFormatter = std::move(velocities);
}

void CDrawingList::SetCollectMode(bool collecting)
{
    m_Collecting = collecting;
    // Both switches clear the set, so the collected stations must be read before collecting is
    // turned off.
    m_Collected.clear();
}

std::vector<const CFeature_Point*> CDrawingList::GetCollectedStations() const
{
    // The order is that of a hash set and means nothing.
    return {m_Collected.begin(), m_Collected.end()};
}

// The flag is only ever cleared here; setting it again is up to its owner. With a flag but no map,
// any station counts as lacking.
void CDrawingList::NoteDrawnStation(const CFeature_Point* station)
{
    if (m_Collecting)
        m_Collected.insert(station);
    else if (m_ViewStationsCurrent && (!m_ViewStations || !m_ViewStations->contains(station)))
        *m_ViewStationsCurrent = false;
}

void CDrawingList::ExecuteExtensionProcedure(const s57::CFeature* feature, int number)
{
    if (!feature)
        return;
    switch (number)
    {
    case 1:
    case 2:
        // Chart cells carry the station classes too; only the program's own stations are drawn. The
        // run-time class tells them in a few compares, where a cast to a class of two bases searches.
        if (feature->IsKindOf(ARCH_RUNTIME_CLASS(CFeature_Point)))
        {
            const auto& station = static_cast<const CFeature_Point&>(*feature);
            number == 1 ? DrawPort(station) : DrawStream(station);
        }
        break;
    case 3:
        DrawArea(*feature);
        break;
    case 4:
        DrawLand(*feature);
        break;
    default:
        break;
    }
}

// With a limit of 50,000 and a display scale of 60,000, an unselected station is refused, while a
// selected one raises m_Scamin to 60,000 and is drawn.
bool CDrawingList::PassesScamin(const CFeature_Point& station, int scamin)
{
    const int scale = GetDisplayScale();
    if (scale <= scamin)
        return true;
    if (!station.IsSelected())
        return false;
    // A selected station stays however far out the view is; its objects must pass the commit's test too.
    m_Scamin = scale;
    return true;
}

bool CDrawingList::GetSummary(const CFeature_Point& station, int& state, QString& text) const
{
    // The caller's state and text are left as they were, which is why callers start with a state
    // of 4, meaning no mark.
    if (!m_HeightFormatter)
        return false;
    const CPredictorTimeZone zone(station.GetPredictor(), m_TimeZoneMode);
    return station.GetPredictionSummary(state, text, m_PredictionTime, 0, zone, *m_HeightFormatter,
                                        m_VelocityFormatter.get());
}

void CDrawingList::DrawPort(const CFeature_Point& station)
{
    // This limit comes before PassesScamin, so it hides selected ports as well.
    const int scale = GetDisplayScale();
    if (scale > 100000000)
        return;
    const int scamin = GetScamin(station);
    if (!PassesScamin(station, scamin))
        return;
    const geo::SCylPoint position = station.GetPoint().GetPosition();
    const bool zvMethod = station.GetKind() == 4;
    CStationImages& images = CStationImages::Instance();
    if (m_UseIcons)
        AddIconAt(position, &images.Get(zvMethod ? 355 : 356));
    else
        AddUnrotatedSymbolAt(position, GetStationSymbol(zvMethod ? EStationSymbol::PortStandard
                                                                 : EStationSymbol::PortSecondary));
    // Labels appear only well inside the station's limit: at 1:50,000 it must be at least 200,000.
    // A port without a limit is labelled at any scale below 1,000,000.
    const bool showTexts = scale < 1000000 && static_cast<long long>(scamin) >= 4LL * scale;
    // The summary is worked out only when a state mark or a text will use it. In vector mode
    // without texts, the port is neither predicted nor noted as drawn.
    if (m_UseIcons || showTexts)
    {
        int state = 4;
        QString text;
        if (GetSummary(station, state, text))
        {
            if (showTexts)
            {
                // Both lines share the placement and differ in vertical offset, 1 for the name and
                // 2 for the prediction, so they do not overlap.
                const SLabelPlacement place = GetStationLabelPlacement(station);
                AddText(&station, station.GetStationName(), place.hJust, 2, 3, u"15106", place.xOffset, 1,
                        eStationText, eStationTextGroup);
                AddText(&station, text, place.hJust, 2, 3, u"15106", place.xOffset, 2, eStationText,
                        eStationTextGroup);
            }
            // Drawn in vector mode too, but only once a summary was made.
            if (HasPortNotice(station.GetStationName()))
                AddIconAt(position, &images.Get(340));
            // Indexed by state: 0 gives 221, 1 gives 223, 2 gives 222 and 3 gives 224. This order
            // differs from that of kResources.
            static constexpr int stateImages[] = {221, 223, 222, 224};
            if (m_UseIcons && state >= 0 && state < 4)
                AddIconAt(position, &images.Get(stateImages[state]));
        }
        // Outside the summary test, so a port whose prediction failed is still noted.
        NoteDrawnStation(&station);
    }
    if (station.IsSelected())
        SetBoxOutline(eChgrd, 3);
}

float CDrawingList::GetDiamondFactor(int scale)
{
    if (scale >= 2000000)
        return 0.25f;
    // The curve meets both fixed ends without a jump: 1,750,000 / 1,750,000 is 1 at 250,000, and
    // 3,500,000 / 14,000,000 is 0.25 at 2,000,000. In between, 1,000,000 gives about 0.36.
    if (scale > 250000)
        return static_cast<float>((scale + 1500000.0) / (7.0 * scale));
    return 1.0f;
}

float CDrawingList::GetArrowLength(double knots, float factor)
{
    if (knots < 0.05)
        return 0.0f;
    // The square root keeps strong streams from filling the chart: at factor 1, 1 knot gives 1.06
    // and 4 knots give 2.06. Rates from 0.05 to 0.1 count as 0.1, so a weak stream still shows a
    // short arrow.
    return static_cast<float>(std::sqrt(std::max(knots, 0.1)) * factor + 0.06);
}

void CDrawingList::DrawStream(const CFeature_Point& station)
{
    const int scale = GetDisplayScale();
    if (scale > 10000000)
        return;
    int scamin = GetScamin(station);
    if (!PassesScamin(station, scamin))
        return;
    const geo::SCylPoint position = station.GetPoint().GetPosition();
    const float factor = GetDiamondFactor(scale);
    float direction = 0.0f;
    float length = 0.0f;
    const pvc::CVelocity velocity = station.GetStreamVelocityAt(m_PredictionTime);
    const double knots = velocity.GetSpeed().GetValue(pvc::CSpeed::Knots);
    // The same threshold as in GetArrowLength. Below it direction and length stay 0, so no arrow
    // is drawn and the label keeps its usual side.
    if (knots >= 0.05)
    {
        direction = static_cast<float>(velocity.GetDirection().GetValue(pvc::CAngle::Degrees));
        length = GetArrowLength(knots, factor);
    }
    // Only stations of this kind get an arrow; others show the diamond alone.
    if (station.GetKind() == 5)
    {
        if (length > 0.01f)
            AddSymbolAt(position, GetStationSymbol(EStationSymbol::ArrowNonHarmonic), direction, true,
                        length);
        // Halved after the scale test, so only the label is affected: a limit of 400,000 shows the
        // text up to 1:50,000 instead of 1:100,000, while the diamond stays as before.
        scamin /= 2;
    }
    AddSymbol(&station, GetStationSymbol(EStationSymbol::Diamond), 0.0, false, factor);
    if (static_cast<long long>(scamin) >= 4LL * scale)
    {
        // Both bounds are exclusive: 135 degrees moves the label to -1, while 90 and 180 leave it
        // at 1.
        const int yOffset = direction > 90.0f && direction < 180.0f ? -1 : 1;
        const SLabelPlacement place = GetStationLabelPlacement(station);
        int state = 4;
        QString text;
        if (GetSummary(station, state, text))
            AddText(&station, text, place.hJust, 2, 3, u"15108", place.xOffset, yOffset, eStationText,
                    eStationTextGroup);
    }
    // Noted even without a label, unlike ports, because the velocity above was asked of the
    // station in any case.
    NoteDrawnStation(&station);
    if (station.IsSelected())
        SetBoxOutline(eChgrd, 3);
}

namespace
{
// The issue date as the application shows dates (date style 1, no time, in UTC); without an application
// the registry's own defaults.
QString FormatIssueDate(const pvc::CDateTime& date)
{
    const std::shared_ptr<pvcui::CDateTimeFormatterDB> db = GetApplicationDateTimes();
    // Stays empty when no formatter is found.
    QString text;
    if (const auto formatter = db->Get(1, 0, pvc::CTimeZone::GetDefault(), db->GetLocale(), db->GetDstMode()))
        formatter->Format(text, date);
    return text;
}
} // namespace

// Area frames take over where streams end: at 1:10,000,000 streams are still drawn and frames are
// not, and beyond it the reverse holds.
void CDrawingList::DrawArea(const s57::CFeature& feature)
{
    // Unsigned: a pass without a scale yet (-1) counts as the smallest scale.
    if (static_cast<std::uint32_t>(GetDisplayScale()) <= 10000000u)
        return;
    int area = 0;
    // Without a readable area number the frame is drawn with no name or date.
    if (feature.GetAttributes().GetInt(area, kAttrInform))
    {
        AddText(&feature, CAreaNumber::GetShortName(area), 1, 2, 3, u"16120", 0, 0, eChblk, eAreaTextGroup);
        const CDoc* doc = CDoc::GetCurrent();
        const pvc::CDateTime date = doc ? doc->GetAreaCellDate(area) : pvc::CDateTime();
        if (!date.IsUninitialised())
            AddText(&feature, QStringLiteral("Issued ") + FormatIssueDate(date), 1, 2, 3, u"14110", 0, 2,
                    eChblk, eAreaTextGroup);
    }
    AddLineStyle(&feature, 0, 1, eChblk);
}

void CDrawingList::DrawLand(const s57::CFeature& feature)
{
    int colour = eLanda;
    // The primitive is tested first because the cast is valid only for areas. The test uses the
    // southern edge of the bounding box, so land reaching past -60 is white as a whole, while
    // exactly -60 keeps the land colour.
    if (feature.GetPrimitive() == s57::ePrimitiveArea &&
        static_cast<const s57::CFeature_Area&>(feature).GetBoundingCylRect().GetSouth(0) < -60.0)
        colour = eChwht;
    AddAreaColour(&feature, colour, 0);
    // Land of other agencies is filled without a coastline.
    if (feature.GetLongName().AGEN == kOutlinedLandAgency)
        AddLineStyle(&feature, 0, 1, eCstln);
}

SLabelPlacement GetStationLabelPlacement(const CFeature_Point& station)
{
    // Justification and offset change together, so that the text runs away from the station on
    // either side.
    if (station.GetLabelSide() == 1)
        return {2, -1};
    return {3, 1};
}
} // namespace hv
