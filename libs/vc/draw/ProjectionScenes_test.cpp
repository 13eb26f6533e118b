// Golden images of projected scenes: what the projections hand the drawing code, filled and stroked
// without antialiasing, so a change in any pixel of their output shows. ZV_UPDATE_GOLDENS=1
// (tools/update_projection_goldens.sh) rewrites them; look at every one before committing it.
#include "geo/CylPolygon.h"
#include "geo/GeoAreaParametric.h"
#include "geo/GeoAreaRhumb.h"
#include "geo/GreatCircleLine.h"
#include "geo/RhumbLine.h"
#include "testing/TestData.h"
#include "testing/drawrec/DrawingGolden.h"
#include "vc/ChartLineFixture.h"
#include "vc/GeoPixCylindrical.h"
#include "vc/GeoPixTan.h"
#include "vc/draw/PixelDraw.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using geo::NoAnchor;

// Holds the one QGuiApplication that the suite paints under. The tests share nothing else: each
// builds its own view and scene.
class ProjectionScenes : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The application keeps referring to argc and argv for as long as it lives, so they are
        // static, not locals of this function.
        static int argc = 1;
        static char name[] = "vc_draw_tests";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            s_app = std::make_unique<QGuiApplication>(argc, argv);
    }
    // Destroys the application when the suite ends, not during static destruction. If another one
    // already existed, s_app is null and nothing happens.
    static void TearDownTestSuite() { s_app.reset(); }
    static std::unique_ptr<QGuiApplication> s_app;
};
std::unique_ptr<QGuiApplication> ProjectionScenes::s_app;

::testing::AssertionResult MatchesGolden(const QImage& actual, const QString& relativePath)
{
    return zvtest::MatchesDrawingGolden(actual, relativePath);
}

constexpr int Width = 400;
constexpr int Height = 300;

// Takes latitude first, then longitude, in degrees; west and south are negative.
pvc::CGeoPoint Geo(double lat, double lon)
{
    pvc::CGeoPoint p;
    p.SetLatLon(lat, lon, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, true);
    return p;
}

// A white canvas with the client rectangle's outline; the scene paints on it.
class CScene
{
public:
    // Gives the view its window size, equal to the image, before the test sets scale and centre,
    // so projected pixels land on the image one to one. The painter stays open on the image until
    // Finish.
    explicit CScene(geo::CGeoPix& view) : m_image(Width, Height, QImage::Format_RGB32)
    {
        view.SetWindowSize({Width, Height});
        m_image.fill(Qt::white);
        m_painter.begin(&m_image);
        m_painter.setRenderHint(QPainter::Antialiasing, false);
    }
    // Fills the inside only and draws no border, so what shows of an edge's course comes from a
    // separate Stroke. Later calls paint over earlier ones, which makes the order of calls part of
    // the golden image.
    void Fill(const vc::CPixelPolygons& areas, QColor colour)
    {
        QPainterPath path;
        vc::AddToPath(path, areas);
        m_painter.fillPath(path, colour);
    }
    void Stroke(const vc::CPixelPolylines& lines, QColor colour, int width = 1)
    {
        m_painter.setPen(QPen(colour, width));
        vc::Draw(m_painter, lines);
    }
    void FillRect(const geo::RECT& r, QColor colour)
    {
        // The right and bottom sides are exclusive, so width and height are plain differences:
        // {280, 10, 390, 90} fills 110 x 80 pixels.
        m_painter.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), colour);
    }
    // Ends the painting before the image is read, so it is the last call on a scene. The reference
    // points into the scene and lives no longer than it.
    const QImage& Finish()
    {
        m_painter.end();
        return m_image;
    }

private:
    // The image is declared before the painter and so destroyed after it. A test that a failed
    // ASSERT ends before Finish thus never leaves the painter on a dead image.
    QImage m_image;
    QPainter m_painter;
};

TEST_F(ProjectionScenes, MercatorChartAreaAcrossTheAntimeridian)
{
    vc::CGeoPix_MercatorWGS84 view;
    CScene scene(view);
    view.SetScale(90000000, NoAnchor);
    view.SetCentre(Geo(10, 180), NoAnchor);
    auto cyl = [](double lat, double lon) { return geo::ToCylPoint(Geo(lat, lon)); };
    // Neighbouring corners lie on both sides of 180, such as 172 and -178: 10 degrees apart the
    // short way, 350 the long way. A side taken the long way would sweep across the whole window.
    vctest::CListChartArea area({cyl(0, 170), cyl(25, 172), cyl(18, -178), cyl(30, -165), cyl(-5, -168), cyl(5, 179)},
                                false);
    vc::CPixelPolygons areas;
    vc::CPixelPolylines border;
    ASSERT_TRUE(view.ProjectChartAreaWithOutline(areas, border, area));
    scene.Fill(areas, QColor(120, 170, 230));
    scene.Stroke(border, Qt::black);
    // Crosses 180 in its middle segment, from 175 to -170, and is painted after the area so that
    // it lies on top.
    vctest::CListChartLine line({cyl(-10, 160), cyl(0, 175), cyl(-8, -170), cyl(15, -150)});
    vc::CPixelPolylines lines;
    ASSERT_TRUE(view.ProjectChartLine(lines, line));
    scene.Stroke(lines, QColor(200, 0, 0), 2);
    EXPECT_TRUE(MatchesGolden(scene.Finish(), "libs/vc/draw/golden/mercator_chart_area_180.png"));
}

TEST_F(ProjectionScenes, RotatedPlainViewWithAnInsetExclusion)
{
    vc::CGeoPix_Cyl view;
    CScene scene(view);
    view.SetScaleMode(1);
    view.SetScale(50000000, NoAnchor);
    view.SetCentre(Geo(40, -10), NoAnchor);
    view.SetRotation(pvc::CBrg(30, pvc::CAngle::Degrees), NoAnchor);
    view.SetExcludedRect({280, 10, 390, 90});
    // The last corner makes the polygon concave: at 8 west the straight line between its
    // neighbours runs near 36.6 north, while the corner lies at 41. The fill must leave that notch
    // open.
    const geo::CCylPolygon polygon({Geo(35, -20), Geo(48, -18), Geo(45, 0), Geo(38, 2), Geo(41, -8)});
    vc::CPixelPolygons areas;
    vc::CPixelPolylines outline;
    ASSERT_TRUE(view.ProjectCylPolygonWithOutline(areas, outline, polygon));
    scene.Fill(areas, QColor(150, 210, 150));
    scene.Stroke(outline, QColor(0, 100, 0));
    vc::CPixelPolylines lines;
    ASSERT_TRUE(view.ProjectGeoLine(lines, geo::CGeoLine_GreatCircle(Geo(30, -40), Geo(55, 25))));
    scene.Stroke(lines, QColor(200, 0, 0), 2);
    // What the clip region leaves out shows grey.
    scene.FillRect(view.GetExcludedRect(), QColor(180, 180, 180));
    EXPECT_TRUE(MatchesGolden(scene.Finish(), "libs/vc/draw/golden/plain_rotated_inset.png"));
}

TEST_F(ProjectionScenes, TangentViewOnTheNorthPole)
{
    vc::CGeoPix_Tan view;
    CScene scene(view);
    view.SetScale(150000000, NoAnchor);
    // Puts the pole, where all meridians meet, in the middle of the window.
    view.SetCentre(Geo(90, 0), NoAnchor);
    const geo::CCylPolygon polygon({Geo(65, -30), Geo(80, -30), Geo(80, 40), Geo(65, 40)});
    vc::CPixelPolygons areas;
    vc::CPixelPolylines outline;
    ASSERT_TRUE(view.ProjectCylPolygonWithOutline(areas, outline, polygon));
    scene.Fill(areas, QColor(230, 200, 120));
    scene.Stroke(outline, QColor(120, 80, 0));
    vc::CPixelPolylines lines;
    // The ends lie 170 degrees of longitude apart, so the great circle climbs over the polar
    // region and passes about 6 degrees from the pole. A line following the longitudes instead
    // would bend round it in a wide curve.
    ASSERT_TRUE(view.ProjectGeoLine(lines, geo::CGeoLine_GreatCircle(Geo(50, 0), Geo(20, 170))));
    scene.Stroke(lines, QColor(200, 0, 0), 2);
    EXPECT_TRUE(MatchesGolden(scene.Finish(), "libs/vc/draw/golden/tangent_north_pole.png"));
}

TEST_F(ProjectionScenes, RhumbAreaWithArcsAcrossTheAntimeridian)
{
    vc::CGeoPix_MercatorWGS84 view;
    CScene scene(view);
    view.SetScale(60000000, NoAnchor);
    view.SetCentre(Geo(-32, 180), NoAnchor);
    // A sector: two rhumb lines from the centre and an arc of the rhumb circle between them, across 180.
    const pvc::CGeoPoint centre = Geo(-30, 176);
    const pvc::CDistance radius(900000, pvc::CDistance::Metres);
    // The point on the rhumb circle at a bearing from the centre, so the sector's corners and its
    // arc share one radius.
    auto on = [&](double bearing) {
        return geo::CGeoLine_Rhumb(centre, pvc::CBrg(bearing, pvc::CAngle::Degrees), radius).GetEnd();
    };
    using V = geo::CGeoArea_Rhumb::CArcPoint;
    // The arc point holds the arc's start; the arc ends at the next point of the list. Bearings 20
    // and 160 end near longitude 179, while due east the circle reaches about 185, so it is the
    // arc that crosses 180.
    V arc(on(20), {}, 1);
    arc.isArc = true;
    arc.clockwise = true;
    arc.centre = centre;
    // Must be given the same ends and the same turning sense as the arc, or the middle would lie
    // on the other side of the circle.
    arc.midPoint = geo::CGeoArea_Rhumb::ArcMidPoint(centre, on(20), on(160), true);
    const geo::CGeoArea_Rhumb sector({V(centre, {}, 1), arc, V(on(160), {}, 0)});
    vc::CPixelPolygons areas;
    vc::CPixelPolylines outline;
    ASSERT_TRUE(view.ProjectRhumbPolygonWithOutline(areas, outline, sector));
    scene.Fill(areas, QColor(200, 160, 220));
    scene.Stroke(outline, QColor(90, 0, 120), 2);
    // A whole rhumb circle west of 180.
    V circle(Geo(-36, 170), {}, 1);
    // A single arc point closes on itself and makes a whole circle. Its middle is then opposite
    // its start: 36 and 42 south, each 3 degrees from the centre at 39.
    circle.isArc = true;
    circle.centre = Geo(-39, 170);
    circle.midPoint = Geo(-42, 170);
    vc::CPixelPolygons disc;
    vc::CPixelPolylines rim;
    ASSERT_TRUE(view.ProjectRhumbPolygonWithOutline(disc, rim, geo::CGeoArea_Rhumb({circle})));
    scene.Fill(disc, QColor(250, 220, 150));
    scene.Stroke(rim, Qt::black);
    EXPECT_TRUE(MatchesGolden(scene.Finish(), "libs/vc/draw/golden/rhumb_area_180.png"));
}

TEST_F(ProjectionScenes, ParametricAreaInTheTangentView)
{
    vc::CGeoPix_Tan view;
    CScene scene(view);
    view.SetScale(45000000, NoAnchor);
    view.SetCentre(Geo(60, 10), NoAnchor);
    // Great-circle sides and one three-point arc; the western side is not outlined. The area reaches
    // beyond the window, so it is cut to the view's outline area.
    geo::CGeoArea_Parametric area;
    // The last list names sides 0 to 4 of the six. Side 5, from (56, 0) back to (64, -5), is
    // missing from it, so the area is filled up to that side but no line is drawn there.
    area.Build({Geo(64, -5), Geo(66, 10), Geo(62, 30), Geo(55, 25), Geo(52, 12), Geo(56, 0)}, {4}, {0, 1, 2, 3, 4});
    vc::CPixelPolygons areas;
    vc::CPixelPolylines outline;
    ASSERT_TRUE(view.ProjectParametricAreaWithOutline(areas, outline, area));
    scene.Fill(areas, QColor(140, 200, 220));
    scene.Stroke(outline, QColor(0, 60, 120), 2);
    EXPECT_TRUE(MatchesGolden(scene.Finish(), "libs/vc/draw/golden/parametric_tangent.png"));
}
} // namespace
