#include "s57/DerivedAttributes.h"

#include "s57/Cell.h"
#include "s57/Feature.h"
#include "s57/LoadCell.h"
#include "s57/SpatialTesting.h"
#include "s57/ThreadTesting.h"
#include "s57/VectorEdge.h"
#include "s57/VectorPoint.h"

#include "env/Numbers.h"
#include "testing/TestData.h"

#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;
using s57::CFeature;

namespace
{
constexpr std::uint16_t BOYLAT = 17, CAUSWY = 26, DEPARE = 42, DEPCNT = 43, LNDARE = 71, LIGHTS = 75, MORFAC = 84,
                        OBSTRN = 86, SLCONS = 122, WRECKS = 159, M_COVR = 302, COALNE = 30;
constexpr std::uint16_t CATLIT = 37, CATMOR = 40, DRVAL1 = 87, SECTR1 = 136, SECTR2 = 137, VALDCO = 174,
                        VALNMR = 178, WATLEV = 187;
constexpr std::int32_t Minute = 166667;

// The value of the first entry with the code, or "-" when there is none.
QString Value(const s57::CListOfAttributes& list, std::uint16_t code)
{
    const char16_t* value = nullptr;
    return list.FindValue(code, value) ? s57::BlockText(value) : u"-"_s;
}

class DerivedAttributes : public s57test::SpatialFeatures
{
protected:
    void Run(const QString& name = u"GB5X01SW"_s, bool official = true)
    {
        geo::SCylRect extent;
        s57::Group1Set group1;
        for (const CFeature* f : m_cell.GetDiscreteFeatures())
        {
            extent = extent.Union(s57::GetFeatureExtent(*f));
            if (f->IsGroup1())
                group1.insert(f);
        }
        m_cell.SetExtent(extent);
        m_cell.BuildSpatialIndex();
        s57::AddDerivedAttributes(m_cell, group1, name, official);
    }
    template <class T> T* Add(T* feature)
    {
        m_cell.AddDiscreteFeature(feature);
        return feature;
    }

    s57::CCell m_cell;
};
} // namespace

TEST_F(DerivedAttributes, UnsectoredLightsAtOnePointAreRankedByRange)
{
    auto* first = Add(Point(LIGHTS, 0, 0, {{VALNMR, "10"}}));
    s57::CVector_Point* node = &first->GetPoint();
    auto* longer = Add(PointOn(LIGHTS, node, {{VALNMR, "15"}}));
    auto* plain = Add(PointOn(LIGHTS, node));
    auto* emergency = Add(PointOn(LIGHTS, node, {{VALNMR, "9"}, {CATLIT, "17"}}));
    auto* sector = Add(PointOn(LIGHTS, node, {{SECTR1, "10"}, {SECTR2, "20"}}));
    auto* alone = Add(Point(LIGHTS, Minute, Minute, {{VALNMR, "4"}}));
    Run();
    EXPECT_EQ(Value(node->GetAttributes(), s57::eAttrMultipleLights), u""_s);
    EXPECT_EQ(Value(longer->GetAttributes(), s57::eAttrLightRangeRank), u"1"_s);
    EXPECT_EQ(Value(first->GetAttributes(), s57::eAttrLightRangeRank), u"2"_s);
    EXPECT_EQ(Value(plain->GetAttributes(), s57::eAttrLightRangeRank), u"3"_s);
    EXPECT_EQ(Value(emergency->GetAttributes(), s57::eAttrLightRangeRank), u"4"_s);
    EXPECT_EQ(Value(sector->GetAttributes(), s57::eAttrLightRangeRank), u"-"_s);
    EXPECT_EQ(Value(alone->GetAttributes(), s57::eAttrLightRangeRank), u"-"_s);
    EXPECT_EQ(Value(alone->GetPoint().GetAttributes(), s57::eAttrMultipleLights), u"-"_s);
}

// The part worked out ahead keeps its own list; one that does not name the cell's features turn by turn is
// refused before anything is written, and one that does gives what the plain run gives.
TEST_F(DerivedAttributes, ALookAheadOfOtherFeaturesIsRefused)
{
    auto* buoy = Add(Point(BOYLAT, 0, 0));
    auto* coast = Add(Line(COALNE, {{0, Minute}, {Minute, Minute}}));
    m_cell.SetExtent(geo::SCylRect(geo::SCylPoint{0, 0}, geo::SCylPoint{Minute, Minute}));
    m_cell.BuildSpatialIndex();
    const std::vector<CFeature*> order = m_cell.GetDiscreteFeatures();
    // The look-ahead's list backwards: positions that name each feature there, or wrongly.
    const std::vector<CFeature*> backwards{order[1], order[0]};
    struct SCase
    {
        const char* what;
        std::vector<CFeature*> list;
        std::vector<std::uint32_t> positions;
        bool refused;
    };
    const SCase cases[] = {{"a feature short", {order[0]}, {}, true},
                           {"positions naming the other feature", backwards, {0, 1}, true},
                           {"a position past the list", backwards, {1, 2}, true},
                           {"positions short", backwards, {1}, true},
                           {"positions naming each feature", backwards, {1, 0}, false}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        s57::CDerivedAttributesAhead ahead(c.list);
        if (c.refused)
            EXPECT_THROW(s57::AddDerivedAttributes(m_cell, {}, u"GB5X01SW"_s, true, ahead, c.positions), std::logic_error);
        else
            s57::AddDerivedAttributes(m_cell, {}, u"GB5X01SW"_s, true, ahead, c.positions);
        EXPECT_EQ(Value(buoy->GetPoint().GetAttributes(), s57::eAttrFloating), c.refused ? u"-"_s : u""_s);
        EXPECT_EQ(Value(coast->GetAttributes(), s57::eAttrMidPoint) != u"-"_s, !c.refused);
    }
}

TEST_F(DerivedAttributes, SectorsOverlappedByAWiderOneGetTheExtendedArc)
{
    struct SCase
    {
        const char *v, *u, *x, *w;
        bool first, second;
    };
    const SCase cases[] = {{"350", "10", "0", "90", true, false},
                           {"0", "90", "0", "90", true, true},
                           {"0", "90", "180", "270", false, false},
                           {"270", "300", "200", "10", true, false}};
    std::int32_t lat = 0;
    std::vector<std::tuple<CFeature*, CFeature*, const SCase*>> made;
    for (const SCase& c : cases)
    {
        auto* a = Add(Point(LIGHTS, lat, 0, {{SECTR1, c.v}, {SECTR2, c.u}}));
        auto* b = Add(PointOn(LIGHTS, &a->GetPoint(), {{SECTR1, c.x}, {SECTR2, c.w}}));
        made.emplace_back(a, b, &c);
        lat += Minute;
    }
    Run();
    for (const auto& [a, b, c] : made)
    {
        EXPECT_EQ(a->GetAttributes().Has(s57::eAttrExtendedArc), c->first) << c->v << ' ' << c->u;
        EXPECT_EQ(b->GetAttributes().Has(s57::eAttrExtendedArc), c->second) << c->x << ' ' << c->w;
    }
}

TEST_F(DerivedAttributes, ObstructionsTakeTheDepthsOfTheAreasUnderThem)
{
    group = 1;
    Add(Area(DEPARE, 0, 0, 10 * Minute, 10 * Minute, {{DRVAL1, "-2"}}));
    group = 2;
    Add(Area(DEPARE, 20 * Minute, 0, 30 * Minute, 10 * Minute, {{DRVAL1, "5"}}));
    Add(Area(DEPARE, 20 * Minute, 0, 30 * Minute, 5 * Minute, {{DRVAL1, "12.5"}}));
    // Depths between those two, or drying in a group 2 area, change none of the wreck's three values.
    Add(Area(DEPARE, 20 * Minute, 0, 30 * Minute, 4 * Minute, {{DRVAL1, "8"}}));
    Add(Area(DEPARE, 20 * Minute, 0, 30 * Minute, 3 * Minute, {{DRVAL1, "-1"}}));
    Add(Area(DEPARE, 24 * Minute, 1 * Minute, 26 * Minute, 3 * Minute, {{DRVAL1, "5"}}));
    // A depth of 0 is the least non-drying depth.
    Add(Area(DEPARE, 40 * Minute, 0, 50 * Minute, 10 * Minute, {{DRVAL1, "0"}}));
    auto* drying = Add(Point(OBSTRN, 5 * Minute, 5 * Minute));
    auto* deep = Add(Point(WRECKS, 25 * Minute, 2 * Minute));
    auto* outside = Add(Point(OBSTRN, 15 * Minute, 5 * Minute));
    auto* awash = Add(Point(OBSTRN, 45 * Minute, 5 * Minute));
    Run();
    const auto values = [](const CFeature* f)
    {
        const auto& a = f->GetAttributes();
        return Value(a, s57::eAttrMinGroup1Depth) + u'|' + Value(a, s57::eAttrMinLeastDepth) + u'|' +
               Value(a, s57::eAttrMaxLeastDepth);
    };
    EXPECT_EQ(values(drying), u"-2.00|-|-2.00"_s);
    EXPECT_EQ(values(deep), u"-|5.00|12.50"_s);
    EXPECT_EQ(values(outside), u"-|-|-"_s);
    EXPECT_EQ(values(awash), u"-|0.00|0.00"_s);
}

// Many overlapping areas of repeated depths, drying, zero and deep, Group 1 or not, under obstructions
// of every primitive, some on an area's border: each obstruction's three values are those of a test of
// every feature of the cell against it.
TEST_F(DerivedAttributes, ObstructionDepthsAreThoseOfEveryFeatureTheyMeet)
{
    constexpr std::uint16_t DRGARE = 46, UNSARE = 154;
    std::mt19937 random(8128);
    const auto cell = [&](int most)
    { return static_cast<std::int32_t>(random() % static_cast<unsigned>(most)) * Minute; };
    const char* const depths[] = {"-3", "-1", "0", "0", "2.5", "5", "5", "10", "20", "1000000"};
    const std::uint16_t classes[] = {DEPARE, DEPARE, DRGARE, UNSARE, LNDARE};
    for (int k = 0; k < 60; ++k)
    {
        group = random() % 3 == 0 ? 2 : 1;
        const std::int32_t s = cell(12), w = cell(12);
        const std::uint16_t objl = classes[random() % std::size(classes)];
        Add(Area(objl, s, w, s + Minute + cell(6), w + Minute + cell(6),
                 {{DRVAL1, depths[random() % std::size(depths)]}}));
    }
    group = 2;
    std::vector<CFeature*> obstructions;
    for (int k = 0; k < 40; ++k)
    {
        const std::uint16_t objl = k % 2 ? WRECKS : OBSTRN;
        const std::int32_t lat = cell(18), lon = cell(18);
        if (k % 4 == 0)
            obstructions.push_back(Add(Area(objl, lat, lon, lat + Minute / 2, lon + Minute / 3)));
        else if (k % 4 == 1)
            obstructions.push_back(Add(Line(objl, {{lat, lon}, {lat + Minute / 2, lon + 2 * Minute}})));
        else
            obstructions.push_back(Add(Point(objl, lat + (k % 4 == 2 ? Minute / 2 : 0), lon)));
    }
    const std::vector<CFeature*> all = m_cell.GetDiscreteFeatures();
    Run();
    const double unset = s57::UnsetDepth.GetValue(pvc::CDistance::Metres);
    const auto text = [](double v, double none)
    { return v == none ? u"-"_s : env::FormatDouble(v, 2, env::DoubleStyle::Fixed); };
    int met = 0;
    for (const CFeature* o : obstructions)
    {
        double group1 = unset, least = unset, greatest = -unset;
        for (const CFeature* g : all)
        {
            const bool isGroup1 = g->IsGroup1() && g->GetObjectClass() != UNSARE;
            const bool isDepthArea = g->GetObjectClass() == DEPARE || g->GetObjectClass() == DRGARE;
            double depth = 0;
            if (g == o || !(isGroup1 || isDepthArea) || !g->GetAttributes().GetDouble(depth, DRVAL1) ||
                !s57::GeometriesIntersect(*o, *g))
                continue;
            ++met;
            if (isGroup1)
                group1 = std::min(group1, depth);
            if (isDepthArea && depth >= 0)
                least = std::min(least, depth);
            if (isDepthArea)
                greatest = std::max(greatest, depth);
        }
        const auto& a = o->GetAttributes();
        EXPECT_EQ(Value(a, s57::eAttrMinGroup1Depth) + u'|' + Value(a, s57::eAttrMinLeastDepth) + u'|' +
                      Value(a, s57::eAttrMaxLeastDepth),
                  text(group1, unset) + u'|' + text(least, unset) + u'|' + text(greatest, -unset))
            << IdOf(*o);
    }
    // The layout puts most obstructions over several areas.
    EXPECT_GT(met, 2 * static_cast<int>(obstructions.size()));
}

TEST_F(DerivedAttributes, EdgesCarryTheDepthsOnTheirSidesAndWhatBordersThem)
{
    s57test::CTopology& t = m_topology;
    auto* sw = t.Node(0, 0);
    auto* nw = t.Node(10 * Minute, 0);
    auto* s = t.Node(0, 10 * Minute);
    auto* n = t.Node(10 * Minute, 10 * Minute);
    auto* se = t.Node(0, 20 * Minute);
    auto* ne = t.Node(10 * Minute, 20 * Minute);
    // The contour runs north along the shared edge 1; the rest of each square is its own.
    s57::CVector_Edge* contour = t.Edge(1, s, n, {{5 * Minute, 10 * Minute}});
    s57::CVector_Edge* shore = t.Edge(2, n, nw);
    t.Edge(3, nw, sw);
    t.Edge(4, sw, s);
    s57::CVector_Edge* east = t.Edge(5, n, ne);
    t.Edge(6, ne, se);
    t.Edge(7, se, s);
    const CFeature* shallow = Add(Edges<s57::CFeature_Area>(3, DEPARE, {4, 1, 2, 3}, {{DRVAL1, "5"}}));
    Add(Edges<s57::CFeature_Area>(3, DEPARE, {7, 6, 5, 1}, {{DRVAL1, "10"}}));
    Add(Edges<s57::CFeature_Line>(2, DEPCNT, {1}, {{VALDCO, "10"}}));
    Add(Edges<s57::CFeature_Line>(2, COALNE, {2}));
    Add(Edges<s57::CFeature_Area>(3, LNDARE, {2}));
    // Truncated by the data limit: no side from this area.
    Add(Edges<s57::CFeature_Area>(3, DEPARE, {5}, {{DRVAL1, "20"}}, 3));
    // A mid-point the edge already has is kept, and no second one is added.
    east->GetAttributes().Append(s57::eAttrMidPoint, u"given");
    Run();
    using Pairs = std::vector<s57::CListOfAttributes::SPair>;
    EXPECT_EQ(east->GetAttributes().GetPairs(),
              (Pairs{{s57::eAttrMidPoint, u"given"_s}, {s57::eAttrEdgeDepths, u"v10.0AbDX"_s}}));
    // Side A is the depth of the area met first, in the cell's order once indexed.
    const auto& list = m_cell.GetDiscreteFeatures();
    const bool shallowFirst = std::find_if(list.begin(), list.end(), [](const CFeature* f) { return f->GetObjectClass() == DEPARE; }) ==
                              std::find(list.begin(), list.end(), shallow);
    EXPECT_EQ(Value(contour->GetAttributes(), s57::eAttrEdgeDepths), shallowFirst ? u"10.0V5.0A10.0BDX"_s : u"10.0V10.0A5.0BDX"_s);
    EXPECT_EQ(Value(shore->GetAttributes(), s57::eAttrEdgeDepths), u"v5.0AbWXl"_s);
    EXPECT_EQ(Value(east->GetAttributes(), s57::eAttrEdgeDepths), u"v10.0AbDX"_s);
    // One mid-point for the contour edge however many features meet it.
    int midpoints = 0;
    for (int i = 0; i < contour->GetAttributes().GetCount(); ++i)
        midpoints += contour->GetAttributes().GetCode(i) == s57::eAttrMidPoint;
    EXPECT_EQ(midpoints, 1);
    EXPECT_EQ(Value(contour->GetAttributes(), s57::eAttrMidPoint), u"833335,1666670"_s);
    EXPECT_EQ(contour->GetAttributes().GetCode(0), s57::eAttrMidPoint); // the mid-point, then the depths
    EXPECT_EQ(contour->GetAttributes().GetCode(1), s57::eAttrEdgeDepths);
}

TEST_F(DerivedAttributes, EdgeDepthTextsWriteEveryValueAsTheFixedFormat)
{
    // Contour and side values as the cell may state them: rounding ties, negatives and -0, tiny and huge
    // values, and one past what a float holds; each is written as "%.1f" of its depth in metres.
    const char* const values[] = {"0",      "-0",    "0.05",  "0.25",   "-0.25",   "-0.04", "9.95",
                                  "123.45", "1e-300", "-7.5", "1e15",  "123456789012345678", "1e300",
                                  "-1.7976931348623157e308"};
    s57test::CTopology& t = m_topology;
    std::vector<std::pair<s57::CVector_Edge*, QString>> edges;
    std::uint32_t id = 1;
    for (const char* value : values)
    {
        const std::int32_t lon = static_cast<std::int32_t>(id) * Minute;
        s57::CVector_Edge* edge = t.Edge(id, t.Node(0, lon), t.Node(Minute, lon));
        Add(Edges<s57::CFeature_Line>(2, DEPCNT, {id}, {{VALDCO, value}}));
        Add(Edges<s57::CFeature_Area>(3, DEPARE, {id}, {{DRVAL1, value}}));
        const QString metres = env::FormatDouble(
            pvc::CDistance(std::strtod(value, nullptr), pvc::CDistance::Metres).GetValue(pvc::CDistance::Metres), 1,
            env::DoubleStyle::Fixed);
        edges.emplace_back(edge, metres + u'V' + metres + u"AbDX"_s);
        ++id;
    }
    Run();
    for (const auto& [edge, expected] : edges)
        EXPECT_EQ(Value(edge->GetAttributes(), s57::eAttrEdgeDepths), expected);
}

TEST_F(DerivedAttributes, EdgeDepthTextsOfManyValuesMatchTheFixedFormat)
{
    // Random depths of one to three decimals, quarters (ties in tenths) and eighths, from tiny to where
    // the product by ten is no longer exact, either sign: each edge's text writes them as "%.1f" does.
    std::mt19937_64 random(5);
    s57test::CTopology& t = m_topology;
    std::vector<std::pair<s57::CVector_Edge*, QString>> edges;
    std::uint32_t id = 1;
    for (int round = 0; round < 1500; ++round)
    {
        const std::uint64_t digits = random() % (round % 5 == 0 ? 10000000000000000ull : 100000);
        const double scale = round % 7 == 0   ? 4
                             : round % 3 == 0 ? 8
                                              : std::pow(10.0, static_cast<double>(random() % 4));
        const double value = (random() % 2 ? -1.0 : 1.0) * static_cast<double>(digits) / scale;
        const std::int32_t lon = static_cast<std::int32_t>(id) * 1000;
        s57::CVector_Edge* edge = t.Edge(id, t.Node(0, lon), t.Node(Minute, lon));
        Add(Edges<s57::CFeature_Area>(3, DEPARE, {id}, {{DRVAL1, env::FormatDouble(value, 17, env::DoubleStyle::General).toStdString()}}));
        const double metres =
            pvc::CDistance(value, pvc::CDistance::Metres).GetValue(pvc::CDistance::Metres);
        edges.emplace_back(edge, u'v' + env::FormatDouble(metres, 1, env::DoubleStyle::Fixed) + u"AbDX"_s);
        ++id;
    }
    Run();
    for (const auto& [edge, expected] : edges)
        EXPECT_EQ(Value(edge->GetAttributes(), s57::eAttrEdgeDepths), expected);
}

TEST_F(DerivedAttributes, LandEdgesShorelineConstructionsAndWaterLevels)
{
    s57test::CTopology& t = m_topology;
    s57::CVector_Edge* land = t.Edge(1, t.Node(0, 0), t.Node(Minute, 0));
    s57::CVector_Edge* dry = t.Edge(2, t.Node(0, Minute), t.Node(Minute, Minute));
    s57::CVector_Edge* awash = t.Edge(3, t.Node(0, 2 * Minute), t.Node(Minute, 2 * Minute));
    Add(Edges<s57::CFeature_Area>(3, LNDARE, {1}));
    Add(Edges<s57::CFeature_Line>(2, CAUSWY, {2}, {{WATLEV, "x"}}));
    Add(Edges<s57::CFeature_Line>(2, CAUSWY, {3}, {{WATLEV, "3"}}));
    // Truncated by the data limit: no shoreline construction.
    s57::CVector_Edge* cut = t.Edge(4, t.Node(0, 3 * Minute), t.Node(Minute, 3 * Minute));
    Add(Edges<s57::CFeature_Line>(2, SLCONS, {4}, {}, 3));
    // Water level 6 marks like 1 and 2.
    s57::CVector_Edge* level6 = t.Edge(5, t.Node(0, 4 * Minute), t.Node(Minute, 4 * Minute));
    Add(Edges<s57::CFeature_Line>(2, CAUSWY, {5}, {{WATLEV, "6"}}));
    // Land with a shoreline construction on it is not drawn as bare land.
    s57::CVector_Edge* builtUp = t.Edge(6, t.Node(0, 5 * Minute), t.Node(Minute, 5 * Minute));
    Add(Edges<s57::CFeature_Area>(3, LNDARE, {6}));
    Add(Edges<s57::CFeature_Line>(2, SLCONS, {6}));
    // A depth area without its depth counts as 1 m drying.
    s57::CVector_Edge* unknownDepth = t.Edge(7, t.Node(0, 6 * Minute), t.Node(Minute, 6 * Minute));
    Add(Edges<s57::CFeature_Area>(3, DEPARE, {7}));
    Run();
    EXPECT_EQ(Value(land->GetAttributes(), s57::eAttrEdgeDepths), u"vabWXl"_s);
    EXPECT_EQ(Value(dry->GetAttributes(), s57::eAttrEdgeDepths), u"vabDXs"_s);
    EXPECT_EQ(Value(awash->GetAttributes(), s57::eAttrEdgeDepths), u"-"_s);
    EXPECT_EQ(Value(cut->GetAttributes(), s57::eAttrEdgeDepths), u"-"_s);
    EXPECT_EQ(Value(level6->GetAttributes(), s57::eAttrEdgeDepths), u"vabDXs"_s);
    EXPECT_EQ(Value(builtUp->GetAttributes(), s57::eAttrEdgeDepths), u"vabDXls"_s);
    EXPECT_EQ(Value(unknownDepth->GetAttributes(), s57::eAttrEdgeDepths), u"v-1.0AbDX"_s);
}

TEST_F(DerivedAttributes, FloatingAidsMidPointsAndCoverage)
{
    auto* buoy = Add(Point(BOYLAT, 0, 0));
    auto* mooring = Add(Point(MORFAC, Minute, 0, {{CATMOR, "7"}}));
    auto* pile = Add(Point(MORFAC, 2 * Minute, 0, {{CATMOR, "1"}}));
    auto* line = Add(Line(COALNE, {{0, 0}, {0, 1000000}, {0, 3000000}}));
    auto* still = Add(Line(COALNE, {{Minute, Minute}, {Minute, Minute}}));
    auto* coverage = Add(Area(M_COVR, 0, 0, 3 * Minute, 3000000, {{18, "1"}}));
    m_cell.SetCompilationScale(22000);
    Run(u"GB5X01SW"_s, true);
    EXPECT_EQ(Value(buoy->GetPoint().GetAttributes(), s57::eAttrFloating), u""_s);
    EXPECT_EQ(Value(mooring->GetPoint().GetAttributes(), s57::eAttrFloating), u""_s);
    EXPECT_EQ(Value(pile->GetPoint().GetAttributes(), s57::eAttrFloating), u"-"_s);
    EXPECT_EQ(Value(line->GetAttributes(), s57::eAttrMidPoint), u"0,1500000"_s);
    EXPECT_EQ(Value(still->GetAttributes(), s57::eAttrMidPoint), u"-"_s);
    const auto& a = coverage->GetAttributes();
    EXPECT_EQ(Value(a, s57::eAttrCompilationScale) + u'|' + Value(a, s57::eAttrOfficial) + u'|' + Value(a, s57::eAttrCellName),
              u"22000|1|GB5X01SW"_s);
}

namespace
{
// The mid-point text as first written: every step measured for the length, then again while walking to
// the half; "-" for a path of zero length.
QString PlainMidPoint(const std::vector<geo::SCylPoint>& points, const geo::SCylRect& rect)
{
    const auto radians = [](std::int32_t cyl) { return cyl / 1e7 * std::numbers::pi / 180.0; };
    const double k = std::cos(radians(rect.GetCentre().lat));
    double length = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        length += std::hypot(radians(points[i].lat) - radians(points[i - 1].lat),
                             (radians(points[i].lon) - radians(points[i - 1].lon)) * k);
    if (!(length > 0) || k == 0)
        return u"-"_s;
    const double half = length / 2;
    double sum = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
    {
        const double lat1 = radians(points[i - 1].lat), lon1 = radians(points[i - 1].lon);
        const double lat2 = radians(points[i].lat), lon2 = radians(points[i].lon);
        const double s = std::hypot(lat2 - lat1, (lon2 - lon1) * k);
        if (sum + s < half && i + 1 < points.size())
        {
            sum += s;
            continue;
        }
        const double t = s > 0 ? (half - sum) / s : 0;
        const double lat = lat1 + (lat2 - lat1) * t;
        const double lon = (lon1 * k + (lon2 * k - lon1 * k) * t) / k;
        return env::FormatInt(geo::LatitudeToCyl(lat * 180.0 / std::numbers::pi, 0)) + u',' +
               env::FormatInt(geo::LongitudeToCyl(lon * 180.0 / std::numbers::pi, 0));
    }
    return u"-"_s;
}

// 2 to 40 points, tiny to wide, with repeated points; every 17th path has zero length.
std::vector<geo::SCylPoint> RandomPath(std::mt19937& random, int round)
{
    const std::int32_t spread = round % 3 == 0 ? 50 : round % 3 == 1 ? 300000 : 300000000;
    const std::int32_t lat0 = static_cast<std::int32_t>(random() % 1200000000u) - 600000000;
    const std::int32_t lon0 = static_cast<std::int32_t>(static_cast<std::int64_t>(random() % 2400000000u) - 1200000000);
    std::vector<geo::SCylPoint> points;
    const int n = 2 + static_cast<int>(random() % 39);
    for (int k = 0; k < n; ++k)
    {
        if (k > 0 && random() % 5 == 0)
        {
            points.push_back(points.back());
            continue;
        }
        points.push_back({lat0 + static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(spread)),
                          lon0 + static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(spread))});
    }
    if (round % 17 == 0)
        points.assign(static_cast<std::size_t>(n), points.front());
    return points;
}
} // namespace

TEST_F(DerivedAttributes, MidPointsOfRandomPathsMatchTheTwoPassWalk)
{
    // Lines of 2 to 40 points, wide and tiny, with repeated points and runs of zero length, on edges run
    // either way: the line's and its edge's mid-points are those of the plain two-pass walk over their
    // own orders, to the last digit.
    std::mt19937 random(31337);
    for (int round = 0; round < 400; ++round)
    {
        const std::vector<geo::SCylPoint> points = RandomPath(random, round);
        // Every other line runs its edge backwards: the edge's own order is then the reverse.
        const bool reversed = round % 2 == 1;
        s57::CFeature_Line* line = Line(COALNE, points, {}, reversed);
        s57::AddLineMidpoint(*line);
        EXPECT_EQ(Value(line->GetAttributes(), s57::eAttrMidPoint), PlainMidPoint(points, line->GetBoundingCylRect()))
            << round;
        s57::CFeature_Line::CEdgeIterator edges(*line, true, geo::SCylRect::World());
        ASSERT_TRUE(edges.Next());
        s57::CVector_Edge& edge = *edges.GetEdge();
        s57::AddEdgeMidpoint(m_cell, edge);
        const std::vector<geo::SCylPoint> edgeOrder = reversed ? std::vector<geo::SCylPoint>(points.rbegin(), points.rend()) : points;
        EXPECT_EQ(Value(edge.GetAttributes(), s57::eAttrMidPoint), PlainMidPoint(edgeOrder, edge.GetBoundingCylRect()))
            << round;
    }
}

TEST_F(DerivedAttributes, MidPointsOfLinesOfSeveralEdgesFollowThePositionIterator)
{
    // Lines of 2 to 5 edges, all run forwards or all backwards, whose edges meet at shared nodes or leave
    // gaps: the mid-point is the two-pass walk over the positions the line's iterator gives.
    std::mt19937 random(2718);
    s57test::CTopology& t = m_topology;
    std::uint32_t id = 1;
    for (int round = 0; round < 300; ++round)
    {
        const int count = 2 + static_cast<int>(random() % 4);
        const auto near = [&](std::int32_t v) { return v + static_cast<std::int32_t>(random() % 200000) - 100000; };
        geo::SCylPoint at{near(static_cast<std::int32_t>(random() % 1000000000) - 500000000),
                          near(static_cast<std::int32_t>(random() % 2000000000) - 1000000000)};
        std::vector<std::uint32_t> ids;
        for (int e = 0; e < count; ++e)
        {
            if (random() % 4 == 0)
                at = {near(at.lat), near(at.lon)}; // a gap: this edge starts elsewhere
            s57::CVector_Point* a = t.Node(at.lat, at.lon);
            std::vector<geo::SCylPoint> inner(random() % 6);
            for (geo::SCylPoint& p : inner)
                p = at = {near(at.lat), near(at.lon)};
            at = {near(at.lat), near(at.lon)};
            t.Edge(id, a, t.Node(at.lat, at.lon), std::move(inner));
            ids.push_back(id++);
        }
        s57::CFeature_Line* line = Edges<s57::CFeature_Line>(2, COALNE, ids, {}, 1, round % 3 == 0 ? 2 : 1);
        std::vector<geo::SCylPoint> positions;
        for (s57::CFeature_Line::CPositionIterator it(*line, true, geo::SCylRect::World()); it.Next();)
            positions.push_back(it.GetPosition());
        s57::AddLineMidpoint(*line);
        EXPECT_EQ(Value(line->GetAttributes(), s57::eAttrMidPoint), PlainMidPoint(positions, line->GetBoundingCylRect()))
            << round;
    }
}

TEST_F(DerivedAttributes, DepthContourEdgesTakeTheirOwnMidPoints)
{
    // Depth contours of one edge each, some run backwards: the line's and the edge's mid-points are each
    // their own two-pass walk in their own order, and the edge has at most one.
    std::mt19937 random(4711);
    std::vector<std::pair<s57::CFeature_Line*, std::vector<geo::SCylPoint>>> lines;
    for (int round = 0; round < 120; ++round)
    {
        std::vector<geo::SCylPoint> points = RandomPath(random, round);
        lines.emplace_back(Add(Line(DEPCNT, points, {{VALDCO, "5"}}, round % 3 == 2)), std::move(points));
    }
    Run();
    for (std::size_t k = 0; k < lines.size(); ++k)
    {
        const auto& [line, points] = lines[k];
        EXPECT_EQ(Value(line->GetAttributes(), s57::eAttrMidPoint), PlainMidPoint(points, line->GetBoundingCylRect()))
            << k;
        s57::CFeature_Line::CEdgeIterator edges(*line, true, geo::SCylRect::World());
        ASSERT_TRUE(edges.Next());
        const s57::CVector_Edge& edge = *edges.GetEdge();
        const bool reversed = k % 3 == 2;
        const QString expected =
            PlainMidPoint(reversed ? std::vector<geo::SCylPoint>(points.rbegin(), points.rend()) : points,
                          edge.GetBoundingCylRect());
        EXPECT_EQ(Value(edge.GetAttributes(), s57::eAttrMidPoint), expected) << k;
        int midpoints = 0;
        for (int i = 0; i < edge.GetAttributes().GetCount(); ++i)
            midpoints += edge.GetAttributes().GetCode(i) == s57::eAttrMidPoint;
        EXPECT_EQ(midpoints, expected == u"-"_s ? 0 : 1) << k;
        // The mid-point comes before the depths, which come last.
        const s57::CListOfAttributes& list = edge.GetAttributes();
        ASSERT_GE(list.GetCount(), 1 + midpoints) << k;
        EXPECT_EQ(list.GetCode(list.GetCount() - 1), s57::eAttrEdgeDepths) << k;
        if (midpoints)
        {
            EXPECT_EQ(list.GetCode(list.GetCount() - 2), s57::eAttrMidPoint) << k;
        }
    }
}

TEST(EdgeDepthTable, KeepsEachEdgesFactsInTheOrderFirstMetThroughGrowth)
{
    // Enough edges for the slots to be rebuilt several times, met in a scrambled order and some met again
    // later: every edge has one entry, its facts survive the rebuilds, and the entries stay in the order
    // the edges were first met.
    std::vector<s57::CVector_Edge> edges(5000);
    std::vector<std::size_t> order(edges.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(17));
    s57::CEdgeDepthTable table;
    for (const std::size_t i : order)
    {
        s57::SEdgeDepthInfo& info = table[&edges[i]];
        EXPECT_EQ(info.sideA, s57::UnsetDepth) << i;
        EXPECT_FALSE(info.land) << i;
        info.sideA = pvc::CDistance(static_cast<double>(i), pvc::CDistance::Metres);
    }
    for (std::size_t i = 0; i < edges.size(); i += 3)
        table[&edges[i]].land = true;
    ASSERT_EQ(table.size(), edges.size());
    std::size_t k = 0;
    for (const auto& [edge, info] : table)
    {
        const std::size_t i = order[k++];
        EXPECT_EQ(edge, &edges[i]);
        EXPECT_EQ(info.sideA.GetValue(pvc::CDistance::Metres), static_cast<double>(i));
        EXPECT_EQ(info.land, i % 3 == 0) << i;
    }
}

namespace
{
QString LoadAndDump(const QString& path, double tolerance, int workers)
{
    const s57test::CThreadedLoads threads(workers);
    s57::CCell cell;
    s57::SLoadCellRequest request;
    request.path = path;
    request.tolerance = tolerance;
    s57::LoadCell(cell, request);
    QString text;
    QTextStream out(&text);
    cell.DumpText(out);
    out.flush();
    return text;
}
} // namespace

TEST(DerivedAttributesOnWorkers, MidPointsMatchTheOneThreadLoad)
{
    for (const char* stem : {"harbour-cell", "gdal-cell", "maker-cell", "edges-cell", "station-cell"})
        for (const double tolerance : {0.0, 0.00003})
        {
            SCOPED_TRACE(testing::Message() << stem << " at " << tolerance);
            const QString path = zvtest::SourceFile(u"testing/iso8211/cells/"_s + QString::fromLatin1(stem) + u".000"_s);
            const QString alone = LoadAndDump(path, tolerance, 0);
            ASSERT_TRUE(alone.contains(u"midpnt"_s) || std::string_view(stem) != "harbour-cell") << "no mid-points to compare";
            EXPECT_EQ(LoadAndDump(path, tolerance, 3), alone);
        }
}
