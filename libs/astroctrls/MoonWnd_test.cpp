// The moon disc: the share of lit pixels follows the illuminated fraction, the lit side faces the bright
// limb turned by the parallactic angle, the picture turns a quarter turn at 90 degrees, and the window's
// pictures at the principal phases.

#include "astroctrls/MoonWnd.h"

#include "astro/MoonPhase.h"
#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/WidgetTest.h"

#include <QImage>
#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A white disc of radius 50 on black, 100 x 100, as the shipped picture is laid out.
QImage WhiteDisc()
{
    QImage image(100, 100, QImage::Format_ARGB32);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
        {
            const double X = x - 50 + 0.5, Y = 50 - y - 0.5;
            image.setPixel(x, y, X * X + Y * Y <= 2500 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        }
    return image;
}

struct SLit
{
    int count = 0;
    double x = 0, y = 0; // centroid, x right and y up from the centre
};

SLit CountLit(const QImage& image)
{
    SLit lit;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qRed(image.pixel(x, y)) > 0)
            {
                ++lit.count;
                lit.x += x - 50 + 0.5;
                lit.y += 50 - y - 0.5;
            }
    if (lit.count > 0)
    {
        lit.x /= lit.count;
        lit.y /= lit.count;
    }
    return lit;
}

QImage Shaded(const QImage& moon, double k, double chi, double q)
{
    QImage shaded(moon.width(), moon.height(), QImage::Format_ARGB32);
    AstroCtrls::CMoonWnd::Shade(moon, shaded, k, chi, q);
    return shaded;
}
} // namespace

TEST(MoonShade, LitShareFollowsTheFractionAtAnyAngle)
{
    const QImage disc = WhiteDisc();
    const int total = CountLit(disc).count;
    for (double k : {0.0, 0.03, 0.25, 0.4, 0.5, 0.6, 0.75, 0.97, 1.0})
        for (double chi : {0.0, 75.0, 250.0})
            for (double q : {0.0, -40.0, 90.0})
            {
                const double share = double(CountLit(Shaded(disc, k, chi, q)).count) / total;
                EXPECT_NEAR(share, k, 0.02) << "k " << k << " chi " << chi << " q " << q;
            }
}

TEST(MoonShade, LitSideFacesTheBrightLimbFromTheZenith)
{
    const QImage disc = WhiteDisc();
    struct SCase
    {
        double chi, q;
        double dx, dy; // direction of the lit half
    };
    const SCase cases[] = {
        {0, 0, 0, 1},     // bright limb north, north up: top
        {90, 0, -1, 0},   // east is on the left as seen in the sky
        {270, 0, 1, 0},   // west on the right
        {90, 90, 0, 1},   // the limb angle counts from the zenith: chi - q
        {180, 90, -1, 0}, // 90 from the zenith: left
        {0, 180, 0, -1},
    };
    for (const SCase& c : cases)
    {
        for (double k : {0.25, 0.5})
        {
            const SLit lit = CountLit(Shaded(disc, k, c.chi, c.q));
            ASSERT_GT(lit.count, 0);
            const double length = std::hypot(lit.x, lit.y);
            EXPECT_NEAR(lit.x / length, c.dx, 0.02) << c.chi << " " << c.q << " k " << k;
            EXPECT_NEAR(lit.y / length, c.dy, 0.02) << c.chi << " " << c.q << " k " << k;
        }
    }
}

TEST(MoonShade, FullAndNewShowTheWholePictureOrNothing)
{
    const QImage disc = WhiteDisc();
    const QImage full = Shaded(disc, 1.0, 30, 0);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(full.pixel(x, y), disc.pixel(x, y) | 0xFF000000u) << x << "," << y;
    EXPECT_EQ(CountLit(Shaded(disc, 0.0, 30, 10)).count, 0);
}

TEST(MoonShade, ParallacticAngleTurnsThePictureAQuarterTurn)
{
    // A picture with no symmetry: a gradient across the disc.
    QImage moon = WhiteDisc();
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (qRed(moon.pixel(x, y)) > 0)
                moon.setPixel(x, y, qRgb(2 * x + 20, 2 * y + 20, 128));
    const QImage upright = Shaded(moon, 1.0, 0, 0);
    const QImage turned = Shaded(moon, 1.0, 0, 90);
    EXPECT_EQ(upright, moon.convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(turned, upright.transformed(QTransform().rotate(90)));
    EXPECT_NE(turned, upright);
}

class MoonWnd : public zvtest::WidgetTest
{
};

TEST_F(MoonWnd, ShippedPicturesLoadAndTheDiscFollowsTheFraction)
{
    AstroCtrls::CMoonWnd wnd;
    const QImage& shaded = wnd.GetShadedPicture();
    ASSERT_FALSE(shaded.isNull());
    EXPECT_EQ(shaded.size(), QSize(100, 100));
    // The four phases after 20 August 2018 seen from 51.5 N 0: the full moon shows the whole disc, the new
    // moon almost none of it.
    pvc::CGeoPoint place;
    place.SetLatLon(51.5, 0, 0, 0, false);
    wnd.SetPosition(place);
    const astro::CMoonPhaseSet phases = astro::GetNextPhases(
        pvc::CDateTime::FromLocalDateTime(2018, 8, 20, 0, 0, 0, 0, pvc::CTimeZone::GetDefault(), 2), 4);
    ASSERT_EQ(phases.size(), 4u);
    int fullCount = -1, newCount = -1;
    for (const astro::CMoonPhase& phase : phases)
    {
        wnd.SetTime(phase.time);
        const int lit = CountLit(wnd.GetShadedPicture()).count;
        if (phase.type == astro::CMoonPhase::FullMoon)
            fullCount = lit;
        if (phase.type == astro::CMoonPhase::NewMoon)
            newCount = lit;
    }
    EXPECT_GT(fullCount, 7600); // about pi * 50 * 50 pixels
    // The new moon passes up to about 5 degrees from the sun: a sliver of 0.2 % at most.
    EXPECT_LT(newCount, 25);
}

TEST_F(MoonWnd, PhasesMatchTheGoldens)
{
    pvc::CGeoPoint place;
    place.SetLatLon(51.5, 0, 0, 0, false);
    const pvc::CDateTime from =
        pvc::CDateTime::FromLocalDateTime(2018, 8, 20, 0, 0, 0, 0, pvc::CTimeZone::GetDefault(), 2);
    const char* const names[] = {"new", "first", "full", "last"};
    for (const astro::CMoonPhase& phase : astro::GetNextPhases(from, 4))
    {
        AstroCtrls::CMoonWnd wnd;
        wnd.resize(180, 140);
        wnd.SetPosition(place);
        wnd.SetTime(phase.time);
        const QImage shown = wnd.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(zvtest::MatchesGolden(
            shown, QString("libs/astroctrls/golden/moon_%1.png").arg(names[phase.type])));
    }
    // The first quarter with the picture turned a quarter turn.
    QImage moon(":/astroctrls/moon.bmp");
    ASSERT_FALSE(moon.isNull());
    moon = moon.convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(zvtest::MatchesGolden(Shaded(moon, 0.5, 270, 90), "libs/astroctrls/golden/moon_turned.png"));
}
