// The clearance diagram: where its lines go for ports deep and drying, with and without a bridge; the
// labels spread apart; their texts and links; the warning icons; and bad levels drawn without harm.

#include "doc/widgets/ClearanceWnd.h"

#include "core/AccessValueFormats.h"
#include "core/ApplicationValueFormats.h"
#include "core/FormatterDBs.h"
#include "doc/widgets/PortPageTesting.h"
#include "doc/widgets/TideHeightWnd.h"
#include "doc/widgets/PageTestHelpers.h"
#include "pmx/DisplayPalette.h"
#include "testing/TemporaryRegistry.h"
#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/WidgetTest.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>

using namespace Qt::StringLiterals;

namespace
{
using hv::SClearanceLabel;

TEST(ClearancePositions, FollowTheLevelsWithCompressionAndGrounding)
{
    // Expected values worked out independently from the drawing rules.
    const struct
    {
        const char* name;
        hv::ClearanceLevels levels; // depth, reference, obstruction, tide, draught, allowance, mast
        double offset;
        // obstruction, datum line, chart datum, seabed, water surface, waterline, keel, allowance, masthead
        std::array<double, 9> p;
    } cases[] = {
        {"plain",
         {2.5, 0, 0, 1.5, 2, 0.5, 10},
         0,
         {0.8, 0.8, 0.8, 1, 0.68, 0.68, 0.840001, 0.880001, -0.120001}},
        // Beyond 1.05 × (draught + allowance + 0.1) only 2 % of the excess is drawn ...
        {"deep",
         {20, 0, 0, 1.5, 2, 0.5, 10},
         0,
         {0.764794958, 0.764794958, 0.764794958, 1.0018814, 0.650075715, 0.650075715, 0.803035706,
          0.841275454, -0.114720244}},
        // ... and never more than 1.5 × that sum.
        {"very deep",
         {500, 0, 0, 1.5, 2, 0.5, 10},
         0,
         {0.71942446, 0.71942446, 0.71942446, 1, 0.611510791, 0.611510791, 0.755396683, 0.791367906,
          -0.107914669}},
        {"bridge",
         {4, 5, 30, 2, 2, 0.5, 12},
         0.3,
         {0, 0.645743361, 0.888469588, 0.998383352, 0.783135565, 0.783135565, 0.874731368, 0.897630069,
          0.233565747}},
        // A high bridge is compressed against the vessel's air draught, and capped.
        {"high bridge",
         {4, 5, 200, 2, 2, 0.5, 12},
         0,
         {0, 0.693473032, 0.891608184, 0.998601166, 0.812354123, 0.812354123, 0.891609184, 0.911422699,
          0.336828758}},
        {"highest bridge",
         {4, 5, 1000, 2, 2, 0.5, 12},
         0,
         {0, 0.718836434, 0.901282229, 0.999802959, 0.828303911, 0.828303911, 0.901283229, 0.919527809,
          0.386784086}},
        // A drying port: the grounded vessel fits, its masthead at the top, the water on the seabed.
        {"drying",
         {-2, 1, 3, 0.5, 2, 0.5, 30},
         0,
         {0.878787879, 0.96969697, 1, 0.96969697, 0.96969697, 0.909090909, 0.96969797, 0.984849485, -1e-06}},
        // The tide too low: the keel sits on the seabed, the waterline above the water.
        {"aground",
         {2.5, 0, 0, -1, 2, 0.5, 10},
         0,
         {0.8, 0.8, 0.8, 1, 0.88, 0.84, 1.000001, 1.040001, 0.039999}},
        // Nothing to show: every position at the top.
        {"empty", {0, 0, 0, 0, 0, 0, 0}, 0, {0, 0, 0, 0, 0, 0, 1e-06, 1e-06, -1e-06}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const hv::SClearancePositions p = hv::ComputeClearancePositions(c.levels, c.offset);
        const double got[] = {p.obstruction, p.datumLine, p.chartDatum,    p.seabed,  p.waterSurface,
                              p.waterline,   p.keel,      p.keelAllowance, p.masthead};
        for (std::size_t i = 0; i < 9; ++i)
            EXPECT_NEAR(got[i], c.p[i], 1e-8) << i;
    }
}

TEST(ClearancePositions, BadLevelsGiveFinitePositionsNearTheWindow)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const hv::ClearanceLevels cases[] = {
        {nan, nan, nan, nan, nan, nan, nan},
        {inf, -inf, inf, -inf, inf, inf, inf},
        {-1e300, 1e300, -1e300, 1e300, -5, -3, -20},
        {1e6, 2, -500, 1, 3, 1, 10},    // an obstruction far below the seabed
        {0.01, 0, 0, 0.01, 0, 0, 0.01}, // a span of a few centimetres
        {-3, 0, 0, -3, 0, 0, 0},
    };
    for (const auto& levels : cases)
    {
        const hv::SClearancePositions p = hv::ComputeClearancePositions(levels, nan);
        for (double v : {p.obstruction, p.datumLine, p.chartDatum, p.seabed, p.waterSurface, p.waterline,
                         p.keel, p.keelAllowance, p.masthead})
        {
            EXPECT_TRUE(std::isfinite(v));
            EXPECT_GE(v, -4.0001);
            EXPECT_LE(v, 5.0001);
        }
    }
}

std::vector<SClearanceLabel> Labels(std::initializer_list<std::pair<double, int>> yAndLines)
{
    std::vector<SClearanceLabel> labels;
    int kind = 0;
    for (const auto& [y, lines] : yAndLines)
        labels.push_back({QString(), y, kind++, lines});
    return labels;
}

TEST(DeclutterLabels, SpreadsCloseLabelsAsNearTheirLevelsAsRoomAllows)
{
    const struct
    {
        const char* name;
        std::vector<SClearanceLabel> labels;
        int bound;
        std::vector<double> expected; // by kind
    } cases[] = {
        {"apart", Labels({{10, 1}, {50, 1}, {90, 1}}), 200, {10, 50, 90}},
        // The upper keeps its place and the lower starts one line below it.
        {"close", Labels({{40, 1}, {45.7, 1}}), 200, {40, 55}},
        // A two-line label pushes the next one two lines down.
        {"two lines", Labels({{40, 2}, {45, 1}}), 200, {40, 70}},
        // Near the bottom of the column the upper one goes up instead.
        {"bottom", Labels({{190, 1}, {195, 1}}), 200, {170, 185}},
        // Out-of-range starts are clamped into the column.
        {"outside", Labels({{-30, 1}, {500, 1}}), 200, {0, 185}},
        // Given in any order: sorted by position first; of three close ones the last placed gives way.
        {"unsorted", Labels({{100, 1}, {20, 1}, {104, 1}}), 200, {89, 20, 104}},
        // A crowd in the middle fans out both ways.
        {"crowd", Labels({{100, 1}, {100, 1}, {100, 1}, {100, 1}}), 200, {100, 115, 130, 145}},
    };
    for (auto c : cases)
    {
        SCOPED_TRACE(c.name);
        hv::DeclutterLabels(c.labels, 15, c.bound);
        ASSERT_EQ(c.labels.size(), c.expected.size());
        for (const SClearanceLabel& label : c.labels)
            EXPECT_EQ(label.y, c.expected[std::size_t(label.kind)]) << label.kind;
    }
}

TEST(DeclutterLabels, EndsForAnyInputAndNeverOverlapsWhereTheyFit)
{
    std::mt19937 random(94);
    std::uniform_real_distribution<double> where(-100, 400);
    const double odd[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 1e300};
    for (int round = 0; round < 500; ++round)
    {
        const int n = int(random() % 10);
        const int lineH = 1 + int(random() % 20);
        const int bound = int(random() % 300) - 5;
        std::vector<SClearanceLabel> labels;
        int lines = 0;
        for (int k = 0; k < n; ++k)
        {
            const double y = random() % 7 == 0 ? odd[random() % 4] : where(random);
            labels.push_back({QString(), y, k, 1 + int(random() % 2)});
            lines += labels.back().lines;
        }
        hv::DeclutterLabels(labels, lineH, bound);
        ASSERT_EQ(int(labels.size()), n);
        for (const SClearanceLabel& label : labels)
            ASSERT_TRUE(std::isfinite(label.y));
        if (lines * lineH > bound)
            continue;
        // Room for all: in order, inside the column, none over the next.
        for (std::size_t k = 0; k < labels.size(); ++k)
        {
            EXPECT_GE(labels[k].y, 0);
            EXPECT_LE(labels[k].y + labels[k].lines * lineH, bound);
            if (k + 1 < labels.size())
            {
                EXPECT_LE(labels[k].y + labels[k].lines * lineH, labels[k + 1].y);
            }
        }
    }
}

class ClearanceWnd : public zvtest::WidgetTest
{
protected:
    void SetUp() override
    {
        m_formats.registries = hv::CreateFormatterDBs();
        m_formats.verticalDatum = 0;
        hv::SetApplicationValueFormats(&m_formats);
    }
    void TearDown() override
    {
        hv::SetApplicationValueFormats(nullptr);
        WidgetTest::TearDown();
    }
    static void Click(QWidget& w, QPoint at)
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), w.mapToGlobal(QPointF(at)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &press);
    }
    static std::vector<int> HotKinds(const hv::CClearanceWnd& w)
    {
        std::vector<int> kinds;
        for (const hv::SClearanceHotSpot& spot : w.GetHotSpots())
            kinds.push_back(spot.kind);
        return kinds;
    }

    zvtest::TemporaryRegistry m_registry;
    CInterestSubject_DisplayPalette m_palette;
    hv::SValueFormats m_formats;
    std::unique_ptr<hv::CFeature_Point> m_station = zvtest::MakePortStation(u"100,DOVER"_s, u"England"_s);
};

int CountColours(const QImage& image)
{
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

using zvtest::pages::M;

TEST_F(ClearanceWnd, LabelsFollowTheReferenceLevelTideTypeAndDatumOffset)
{
    using L = hv::EClearanceLabel;
    const struct
    {
        int tideType;
        bool hat; // the predictor answers HAT
        bool aboveHat;
        double reference;
        std::map<int, QString> texts; // kinds not listed are not shown, besides the four always shown
        std::vector<int> links;
    } cases[] = {
        {1, true, false, 4.5, {{L::LabelHighWater, u"MHWS 5.0 m$High Water Datum"_s}}, {0, 3, 5, 6, 7}},
        {2, true, false, 4.5, {{L::LabelHighWater, u"MHHW 5.0 m$High Water Datum"_s}}, {0, 3, 5, 6, 7}},
        {0, false, false, 4.5, {{L::LabelHighWater, u"MHWS (or MHHW) 5.0 m"_s}}, {0, 1, 3, 5, 6, 7}},
        {1, true, true, 5.5, {{L::LabelHat, u"HAT 6.0 m$High Water Datum"_s}}, {0, 3, 5, 6, 7}},
        {1, false, true, 5.5, {{L::LabelHat, u"HAT 6.0 m"_s}}, {0, 2, 3, 5, 6, 7}},
        // No reference level: no bridge, no obstruction and no high-water label.
        {1, true, true, 0, {}, {0, 5, 6, 7}},
    };
    for (const auto& c : cases)
    {
        zvtest::CScriptedPortPredictor port(m_station.get());
        port.Script().tideType = c.tideType;
        if (!c.hat)
            port.Script().levels[zvtest::CScriptedPort::Hat].reset();
        hv::CClearanceWnd w(&port);
        // The displayed datum lies 0.5 m below the stored one.
        w.SetData({7, c.reference, 20, 1.2, 3.5, 0.8, 25}, c.aboveHat, M(0.5));
        EXPECT_EQ(w.IsHatAvailable(), c.hat);
        EXPECT_EQ(w.GetLabelText(L::LabelDepth), u"Shallowest Depth 6.5 m"_s);
        EXPECT_EQ(w.GetLabelText(L::LabelTide), u"Height of Tide 1.7 m"_s);
        EXPECT_EQ(w.GetLabelText(L::LabelDraught), u"Vessel Draught 3.5 m"_s);
        EXPECT_EQ(w.GetLabelText(L::LabelAllowance), u"Under Keel Allowance 0.8 m"_s);
        EXPECT_EQ(w.GetLabelText(L::LabelMast), u"Mast Height 25.0 m"_s);
        EXPECT_EQ(w.GetLabelText(L::LabelChartDatum), u"Chart Datum"_s);
        EXPECT_EQ(w.GetLabelText(L::LabelObstruction),
                  c.reference != 0 ? u"Lowest Obstruction 20.0 m"_s : QString());
        for (int kind : {L::LabelHighWater, L::LabelHat})
            EXPECT_EQ(w.GetLabelText(kind), c.texts.count(kind) ? c.texts.at(kind) : QString()) << kind;

        // The painted links are the shown kinds whose values are entered elsewhere.
        w.resize(640, 360);
        w.show();
        w.grab();
        EXPECT_EQ(HotKinds(w), c.links);
    }
}

TEST_F(ClearanceWnd, LinksTurnVisitedAndOpenTheirPages)
{
    zvtest::CScriptedPortPredictor port(m_station.get());
    port.Script().levels[zvtest::CScriptedPort::Hat].reset();
    hv::CClearanceWnd w(&port);
    int vessel = 0;
    w.SetVesselLinkHandler([&] { ++vessel; });
    w.SetData({7, 5.5, 20, 1.2, 3.5, 0.8, 25}, true, M(0));
    w.resize(640, 360);
    w.show();
    w.grab();
    const auto spotOf = [&](int kind)
    {
        for (const hv::SClearanceHotSpot& spot : w.GetHotSpots())
            if (spot.kind == kind)
                return spot.rect;
        return QRect();
    };
    const QImage before = w.grab().toImage();
    const QRect draught = spotOf(hv::LabelDraught);
    ASSERT_FALSE(draught.isEmpty());
    // The hand over a link only.
    for (const auto& [at, shape] :
         {std::pair{draught.center(), Qt::PointingHandCursor}, std::pair{QPoint(2, 2), Qt::ArrowCursor},
          std::pair{spotOf(hv::LabelDepth).center(), Qt::PointingHandCursor},
          std::pair{QPoint(150, 200), Qt::ArrowCursor}})
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), w.mapToGlobal(QPointF(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &move);
        EXPECT_EQ(w.cursor().shape(), shape) << at.x() << ',' << at.y();
    }
    Click(w, draught.center());
    EXPECT_EQ(vessel, 1);
    EXPECT_TRUE(w.IsVisited(hv::LabelDraught));
    // Its text is drawn in the visited colour from now on; the others keep theirs.
    const QImage after = w.grab().toImage();
    EXPECT_NE(after.copy(draught), before.copy(draught));
    const QRect mast = spotOf(hv::LabelMast);
    EXPECT_EQ(after.copy(mast), before.copy(mast));
    EXPECT_FALSE(w.IsVisited(hv::LabelMast));

    // A click beside every link does nothing; the HAT link (no HAT from the data) has no sheet to open.
    Click(w, QPoint(1, 1));
    Click(w, spotOf(hv::LabelHat).center());
    EXPECT_TRUE(w.IsVisited(hv::LabelHat));
    EXPECT_EQ(vessel, 1);
    for (int kind : {hv::LabelTide, hv::LabelChartDatum})
        EXPECT_TRUE(spotOf(kind).isEmpty());
}

TEST_F(ClearanceWnd, WarningsMarkTheSeabedAndTheBridgeAtTheSafeLimits)
{
    const struct
    {
        double reference;
        bool range;
        double lower, upper;
        bool seabed, mast;
    } cases[] = {
        {5, true, 0.5, 8, false, false},   {5, true, 1.2, 8, true, false}, // the lower limit reached
        {5, true, 0.5, 1.2, false, true},  {5, true, 3, 1, true, true},
        {0, true, 0.5, 1.2, false, false}, // no bridge, no warning at the mast
        {5, false, 3, 1, false, false},    // no range set
    };
    for (const auto& c : cases)
    {
        zvtest::CScriptedPortPredictor port(m_station.get());
        port.SetSafeHeightRange(c.range, M(c.lower), M(c.upper));
        hv::CClearanceWnd w(&port);
        w.SetData({7, c.reference, 20, 1.2, 3.5, 0.8, 25}, true, M(0));
        w.resize(640, 360);
        w.show();
        w.grab();
        const std::vector<QPoint>& warnings = w.GetWarnings();
        ASSERT_EQ(warnings.size(), std::size_t(c.seabed) + std::size_t(c.mast));
        // The seabed's mark low in the picture, the bridge's high, both left of the labels.
        if (c.seabed)
        {
            EXPECT_GT(warnings.front().y(), w.height() * 3 / 4);
        }
        if (c.mast)
        {
            EXPECT_LT(warnings.back().y(), w.height() / 2);
        }
        for (const QPoint& at : warnings)
            EXPECT_LT(at.x(), w.GetHotSpots().front().rect.left());
    }
}

TEST_F(ClearanceWnd, BadLevelsAndNoDataPaintWithoutHarm)
{
    zvtest::CScriptedPortPredictor port(m_station.get());
    hv::CClearanceWnd w(&port);
    w.resize(400, 240);
    w.show();
    // Not set up: the message only.
    const QImage empty = w.grab().toImage();
    EXPECT_TRUE(w.GetHotSpots().empty());
    EXPECT_GT(CountColours(empty), 1);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        hv::ClearanceLevels levels;
        // What the diagram takes them as, and so shows.
        hv::ClearanceLevels taken;
    } bad[] = {
        {{nan, nan, nan, nan, nan, nan, nan}, {0, 0, 0, 0, 0, 0, 0}},
        {{1e300, -1e300, 1e300, -1e300, 1e300, 1e300, 1e300},
         {10000, -10000, 10000, -10000, 10000, 10000, 10000}},
        // An obstruction below the seabed, a vessel of negative sizes.
        {{-50, 3, -80, 0, -2, -1, -5}, {-50, 3, -80, 0, 0, 0, 0}},
    };
    for (const auto& [levels, taken] : bad)
    {
        w.SetData(levels, false, M(nan));
        EXPECT_EQ(w.GetLevels(), taken);
        EXPECT_EQ(w.GetLabelText(hv::LabelDepth), u"Shallowest Depth "_s + hv::FormatShownHeight(taken[0]));
        for (const QSize size : {QSize(400, 240), QSize(30, 10), QSize(1, 1)})
        {
            w.resize(size);
            w.grab();
        }
        EXPECT_TRUE(w.HasData());
    }
    w.ClearData();
    EXPECT_FALSE(w.HasData());
}
} // namespace

namespace
{
TEST_F(ClearanceWnd, PicturesMatchTheGoldensByDayAndNight)
{
    QPalette dark;
    dark.setColor(QPalette::Button, QColor(45, 45, 48));
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(220, 220, 220));
    const QPalette light = QApplication::palette();
    const struct
    {
        const char16_t* golden;
        bool night;
        hv::ClearanceLevels levels;
        double lower, upper;
    } cases[] = {
        // Clear of the bottom and the bridge.
        {u"app/doc/widgets/golden/ClearanceBridgeDay.png", false, {7, 5.5, 20, 3.1, 3.5, 0.8, 18}, -2.7, 7.5},
        {u"app/doc/widgets/golden/ClearanceBridgeNight.png",
         true,
         {7, 5.5, 20, 3.1, 3.5, 0.8, 18},
         -2.7,
         7.5},
        // Too high a tide for the bridge and too low for the bottom at once.
        {u"app/doc/widgets/golden/ClearanceProblemDay.png", false, {3, 5.5, 14, 1.5, 3.5, 0.8, 18}, 1.6, 1.4},
        {u"app/doc/widgets/golden/ClearanceProblemNight.png",
         true,
         {3, 5.5, 14, 1.5, 3.5, 0.8, 18},
         1.6,
         1.4},
        // No bridge, and a drying port with the vessel aground.
        {u"app/doc/widgets/golden/ClearanceOpenDay.png", false, {12, 0, 0, 2.4, 3.5, 0.8, 18}, -7.7, 1000},
        {u"app/doc/widgets/golden/ClearanceDryingDay.png", false, {-1, 4, 30, 0.3, 1.5, 0.3, 12}, 2.8, 1000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(QString::fromUtf16(c.golden).toStdString());
        m_palette.SetPaletteSettings({c.night ? 4 : 0, 1.0, 1.0}, false);
        QApplication::setPalette(c.night ? dark : light);
        zvtest::CScriptedPortPredictor port(m_station.get());
        port.SetSafeHeightRange(true, M(c.lower), M(c.upper));
        hv::CClearanceWnd w(&port);
        w.SetData(c.levels, true, M(0));
        w.resize(560, 320);
        w.show();
        const QImage shown = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(zvtest::MatchesGolden(shown, QString::fromUtf16(c.golden)));
    }
    m_palette.SetPaletteSettings({}, false);
    QApplication::setPalette(light);
}
} // namespace
