// The stream header and the "Stream" page: the arrow's geometry worked out from its rules, the window's
// answer to failed and absurd velocities, the copied picture (and the clipboard kept when there is no
// picture), and the header's link to the reference port.

#include "doc/widgets/StreamVectorWnd.h"

#include "core/ApplicationValueFormats.h"
#include "core/FormatterDBs.h"
#include "doc/Doc.h"
#include "doc/PredictorPort.h"
#include "doc/PropSheet.h"
#include "doc/widgets/PredictorPages.h"
#include "doc/widgets/StreamFormats.h"
#include "doc/widgets/StreamHeaderDlg.h"
#include "doc/widgets/StreamPageVector.h"
#include "doc/widgets/StreamTesting.h"
#include "doc/widgets/PageTestHelpers.h"
#include "mfcx/widgets/WindowFacts.h"
#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/WidgetTest.h"
#include "winx/widgets/Clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;
namespace st = zvtest::stations;

namespace
{
using zvtest::pages::kKnot;
constexpr double kPi = 3.14159265358979323846;

// A point of the north-going arrow of length 200 about (150, 150), turned clockwise by the bearing and
// scaled to the length.
QPointF Turned(QPointF north, double bearing, double length)
{
    // k scales the 200-long pattern to the length. With y growing downwards this rotation runs
    // clockwise: the tip (150, 50) gives x = 0, y = -100, and a bearing of 90 takes it to (250,
    // 150), due east.
    const double a = bearing * kPi / 180, k = length / 200;
    const double x = (north.x() - 150) * k, y = (north.y() - 150) * k;
    return {150 + x * std::cos(a) - y * std::sin(a), 150 + x * std::sin(a) + y * std::cos(a)};
}

// The tolerance absorbs the rounding of sine and cosine, which reach the window's code and Turned
// by different arithmetic; exact comparison would fail on turned bearings.
void ExpectNear(QPointF actual, QPointF expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
}

// Gives the window tests a cell of stream stations and the value formats that the texts are
// written with. The application keeps a pointer to m_formats, so TearDown must withdraw it before
// the fixture's members go.
class StreamVector : public zvtest::WidgetTest
{
protected:
    void SetUp() override
    {
        st::Load(m_cell, zvtest::StreamCell());
        m_formats.registries = hv::CreateFormatterDBs();
        hv::SetApplicationValueFormats(&m_formats);
    }
    void TearDown() override
    {
        // Widgets waiting for deleteLater are destroyed first, while the formats and the page
        // makers they may still refer to are in place.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // HeaderLinksTheReferencePortOnce installs station pages; emptying the makers keeps them
        // out of the tests that follow.
        hv::SetStationPageMakers({});
        hv::SetApplicationValueFormats(nullptr);
        WidgetTest::TearDown();
    }
    hv::CFeature_Point* Station(const char16_t* number)
    {
        return st::ByNumber(m_cell, QString::fromUtf16(number));
    }

    hv::CDoc m_doc;
    hv::SValueFormats m_formats;
    hv::CCell_AreaData m_cell{hv::CAreaNumber(1), 3};
};

TEST(StreamArrow, LengthHeadAndTextsFollowRateAndBearing)
{
    // The north-going arrow of the full length: A (150, 50), B (150, 250), u = (0, -12.5), n = (12.5, 0).
    const std::array<QPointF, 5> northRight = {QPointF(150, 50), QPointF(187.5, 125), QPointF(162.5, 112.5),
                                               QPointF(175, 250), QPointF(150, 237.5)};
    // Both halves share the first and last points, which lie on the axis. The right half is A, A +
    // 3n - 6u, A + n - 5u, B + 2n, B + u, so its barb is (150 + 37.5, 50 + 75) = (187.5, 125); the
    // left half takes -n for n, which gives (112.5, 125).
    const std::array<QPointF, 5> northLeft = {QPointF(150, 50), QPointF(112.5, 125), QPointF(137.5, 112.5),
                                              QPointF(125, 250), QPointF(150, 237.5)};
    // With W = 200 the length is 200 * sqrt(knots / 7): 1 knot gives 200 * 0.37796 = 75.59. The
    // ends are bounded: 0.05 knot would come to 16.9 but is drawn 20 long, and 12 knots stays at
    // the 200 of 7 knots.
    const struct
    {
        double knots;
        bool shown;
        double length;
    } rates[] = {
        {0.04, false, 0}, {0.05, true, 20}, {1, true, 75.592894601845}, {7, true, 200}, {12, true, 200}};
    // At 45 degrees the arrow fills the upper right and lower left, so the direction goes to the
    // lower right, (200, 184), and the rate to the upper left. At 359.9 it leans the other way and
    // the direction moves to the upper right. Bearings along an axis share the layout of 45; at
    // 180 the computed sine is only about 1e-16 away from zero, and such a residue must not move
    // the texts.
    const struct
    {
        double bearing;
        // Where the direction text goes; the rate text mirrors it through the centre.
        QPoint direction;
    } bearings[] = {
        {0, {200, 184}}, {45, {200, 184}}, {90, {200, 184}}, {180, {200, 184}}, {359.9, {200, 116}}};
    for (const auto& r : rates)
        for (const auto& b : bearings)
        {
            SCOPED_TRACE(testing::Message() << r.knots << " kn " << b.bearing << " deg");
            const double a = b.bearing * kPi / 180;
            const hv::SStreamArrow arrow =
                hv::ComputeStreamArrow(150, 150, 200, 16, r.knots * kKnot, std::sin(a), std::cos(a));
            ASSERT_EQ(arrow.shown, r.shown);
            // Without an arrow only the rate's place is defined by the rules, so the comparison of
            // points and direction text is left out.
            if (!r.shown)
            {
                EXPECT_EQ(arrow.rateText, QPoint(150, 150));
                continue;
            }
            EXPECT_NEAR(arrow.length, r.length, 1e-9);
            ExpectNear(arrow.tip, Turned({150, 50}, b.bearing, r.length));
            ExpectNear(arrow.tail, Turned({150, 250}, b.bearing, r.length));
            for (std::size_t i = 0; i < 5; ++i)
            {
                ExpectNear(arrow.right[i], Turned(northRight[i], b.bearing, r.length));
                ExpectNear(arrow.left[i], Turned(northLeft[i], b.bearing, r.length));
            }
            EXPECT_EQ(arrow.directionText, b.direction);
            // Twice the centre (150, 150) less the direction's place is its mirror image: (300 -
            // 200, 300 - 184) = (100, 116).
            EXPECT_EQ(arrow.rateText, QPoint(300, 300) - b.direction);
        }
    // Exactly 0.05 knot has its arrow, a hair below has none; no number is no arrow at all.
    EXPECT_TRUE(hv::ComputeStreamArrow(0, 0, 100, 10, 0.025722222222222226, 0, 1).shown);
    // The two speeds are about 2.6e-17 m/s apart, so a cut compared with a tolerance would fail
    // here.
    EXPECT_FALSE(hv::ComputeStreamArrow(0, 0, 100, 10, 0.0257222222222222, 0, 1).shown);
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    // NaN makes every ordered comparison false, so a bare "below the cut" test would let it
    // through, and infinity passes any lower limit. The sine is tried as well, since a usable
    // speed with a direction that is no number still gives no points to draw.
    EXPECT_FALSE(hv::ComputeStreamArrow(0, 0, 100, 10, nan, 0, 1).shown);
    EXPECT_FALSE(hv::ComputeStreamArrow(0, 0, 100, 10, inf, 0, 1).shown);
    EXPECT_FALSE(hv::ComputeStreamArrow(0, 0, 100, 10, 1, nan, 1).shown);
}

TEST(StreamArrow, RoseTakesTheShorterSideCentred)
{
    // With L = 16 a side of 200 leaves W = 200 - 2 * 16 = 168, and the radii are 168 / 2 - 4 = 80
    // and 80 - 10 = 70. The centre is the left or top edge plus half the side: 0 + 100, not the 99
    // that QRect::center() gives for 200 pixels. In the 10-pixel square W stops at 0 instead of
    // -22, but the radii are not held back and become -4 and -14, so drawing code must expect
    // negative radii.
    const struct
    {
        QRect rect;
        QRect square;
        int cx, cy, W, R, r;
    } cases[] = {
        {{0, 0, 200, 300}, {0, 50, 200, 200}, 100, 150, 168, 80, 70},
        {{10, 20, 300, 200}, {60, 20, 200, 200}, 160, 120, 168, 80, 70},
        {{0, 0, 10, 10}, {0, 0, 10, 10}, 5, 5, 0, -4, -14},
    };
    for (const auto& c : cases)
    {
        const hv::SCompassGeometry g = hv::ComputeCompassGeometry(c.rect, 16, 2);
        EXPECT_EQ(g.square, c.square);
        EXPECT_EQ(g.cx, c.cx);
        EXPECT_EQ(g.cy, c.cy);
        EXPECT_EQ(g.W, c.W);
        EXPECT_EQ(g.R, c.R);
        EXPECT_EQ(g.r, c.r);
    }
}

TEST(StreamArrow, DirectionOnlyFromTheCut)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The cut itself counts as shown, and the sign of a rate does not matter: -0.06 knot passes. A
    // diamond needs only one of its two rates to reach the cut, so 0.02 and 0.05 knot show it
    // although the spring rate alone does not. A spring rate that is no number hides the direction
    // of the single rate but not that of the diamond.
    const struct
    {
        double spring, neap;
        bool rates, diamond;
    } cases[] = {
        {0.04 * kKnot, 0.01 * kKnot, false, false},
        {0.025722222222222226, 0, true, true},
        {0.02 * kKnot, 0.05 * kKnot, false, true},
        {-0.06 * kKnot, 0, true, true},
        {nan, 0, false, true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(hv::IsDirectionShown(c.spring), c.rates) << c.spring;
        EXPECT_EQ(hv::IsDiamondDirectionShown(c.spring, c.neap), c.diamond) << c.spring << ' ' << c.neap;
    }
}

TEST_F(StreamVector, FailedOrAbsurdVelocitiesLeaveOnlyTheRose)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    // The "failed" row carries the same good rate and bearing as the first, so only its result
    // code can make the velocity invalid.
    const struct
    {
        const char* name;
        double rate, bearing;
        tagResultCode code;
        bool valid;
    } cases[] = {
        {"good", 1.0, 90, Result_Success, true},
        {"failed", 1.0, 90, Result_NotInitialised, false},
        {"rate no number", nan, 90, Result_Success, false},
        {"rate infinite", inf, 90, Result_Success, false},
        {"bearing infinite", 1.0, inf, Result_Success, false},
    };
    const pvc::CDateTime time = pvc::CDateTime::FromOleDate(45914.25, pvc::CTimeZone::GetDefault(), 2);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The window keeps a plain pointer to its predictor, so the stream is declared first and
        // outlives it.
        zvtest::CTestStream stream(Station(u"T1"));
        zvtest::CScriptedStream& script = stream.Script();
        script.rate = c.rate;
        script.bearing = c.bearing;
        script.code = c.code;
        hv::CStreamVectorWnd wnd(&stream);
        wnd.resize(240, 200);
        wnd.Update(time);
        EXPECT_EQ(wnd.IsValid(), c.valid);
        // The time asked for is kept even when the answer is rejected, while the velocity falls
        // back to its default value.
        EXPECT_EQ(wnd.GetTime(), time);
        if (c.valid)
        {
            // The script's rate is in m/s: 1.0 is about 1.94 knots. Bearing 90 puts the whole of
            // it into the east component.
            EXPECT_NEAR(wnd.GetRateKnots(), 1.0 / kKnot, 1e-9);
            EXPECT_NEAR(wnd.GetVelocity().GetEast(), 1.0, 1e-9);
        }
        else
            EXPECT_EQ(wnd.GetVelocity(), pvc::CVelocity());
        // Drawing never fails, with or without an arrow.
        QImage image(240, 200, QImage::Format_RGB32);
        // Declared after the image, so the painter ends before the image it paints on is
        // destroyed.
        QPainter dc(&image);
        wnd.DrawCompass(dc, image.rect(), true);
    }
    // Without a server object there is no velocity either.
    hv::CStreamVectorWnd none(nullptr);
    none.Update(pvc::CDateTime::Now());
    EXPECT_FALSE(none.IsValid());
}

TEST_F(StreamVector, CopyPutsACaptionedPictureOrLeavesTheClipboard)
{
    zvtest::CTestStream stream(Station(u"T1"));
    stream.Script();
    hv::CStreamVectorWnd wnd(&stream);
    wnd.Update(pvc::CDateTime::Now());
    {
        // The block ends this clipboard object's life before OnCopy turns to the clipboard itself.
        winx::CClipboard clipboard;
        ASSERT_TRUE(clipboard.SetText(u"the user's text"_s));
    }
    // No picture of a window without area: the text stays.
    wnd.resize(0, 0);
    EXPECT_TRUE(wnd.MakeCopyPicture().isNull());
    EXPECT_FALSE(wnd.OnCopy());
    {
        QString text;
        ASSERT_TRUE(winx::CClipboard(true).GetText(text));
        EXPECT_EQ(text, u"the user's text"_s);
    }
    wnd.resize(300, 200);
    const QImage picture = wnd.MakeCopyPicture();
    ASSERT_EQ(picture.size(), QSize(300, 200));
    EXPECT_TRUE(wnd.OnCopy());
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(300, 200));
    // The captions: the reference port at the top left, the station at the top right, on a background
    // that is the same at both corners without them.
    const QRgb blank = picture.pixel(150, 199);
    bool left = false, right = false;
    for (int y = 1; y < 14; ++y)
        for (int x = 1; x < 30; ++x)
        {
            // One differing pixel is enough: this shows that something is written in the corner,
            // not what it says.
            left = left || picture.pixel(x, y) != blank;
            right = right || picture.pixel(299 - x, y) != blank;
        }
    EXPECT_TRUE(left);
    EXPECT_TRUE(right);
}

TEST_F(StreamVector, HeaderLinksTheReferencePortOnce)
{
    hv::InstallStationPages(nullptr);
    // T1 has a reference port that its link names and opens; T2 has none, so its link shows the
    // placeholder and a click must open nothing.
    const struct
    {
        const char16_t* number;
        QString link;
    } cases[] = {{u"T1", u"Dover"_s}, {u"T2", u"<<none>>"_s}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(QString::fromUtf16(c.number).toStdString());
        zvtest::CTestStream stream(Station(c.number));
        stream.Script();
        ASSERT_TRUE(stream.OpenPropertySheet(nullptr, false));
        auto* header = dynamic_cast<hv::CStreamHeaderDlg*>(stream.GetPropertySheet()->GetHeaderWnd());
        ASSERT_NE(header, nullptr);
        hv::CFeaturePointHyperLink& link = header->GetLink();
        ASSERT_TRUE(link.IsAttached());
        EXPECT_EQ(link.text(), c.link);
        EXPECT_EQ(mfcx::GetDlgItem(header, hv::IDC_HEADER_LINK), &link);
        EXPECT_FALSE(header->GetPositionText().isEmpty());
        header->Refresh();
        // Refreshing must keep the same link object under its id rather than put a second one in
        // its place.
        EXPECT_EQ(mfcx::GetDlgItem(header, hv::IDC_HEADER_LINK), &link);

        hv::CFeature_Point* port = Station(u"P1");
        const bool opens = c.link != u"<<none>>"_s;
        // A click on the link, as the user gives it.
        QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(2, link.height() / 2));
        EXPECT_EQ(port->IsPropertySheetOpen(), opens);
        // The port's sheet is closed after each try. Left open, it would satisfy the next check
        // without OnClick having done anything, and would fail the T2 case, which expects it
        // closed.
        if (port->IsPropertySheetOpen())
            port->GetPredictor()->DestroyPropertySheet();
        EXPECT_EQ(link.OnClick(link.text()), opens);
        EXPECT_EQ(port->IsPropertySheetOpen(), opens);
        if (port->IsPropertySheetOpen())
            port->GetPredictor()->DestroyPropertySheet();
        // The header and its link belong to this sheet, so neither reference may be used after
        // this line.
        stream.DestroyPropertySheet();
    }
    // A port's predictor gets no stream panel.
    hv::CPredictorPortHarmonic port(Station(u"P1"));
    EXPECT_EQ(hv::MakeStreamHeader(port, nullptr), nullptr);
}

TEST_F(StreamVector, PageAsksAgainAtEveryRefresh)
{
    zvtest::CTestStream stream(Station(u"T1"));
    zvtest::CScriptedStream& script = stream.Script();
    hv::CStreamPageVector page(&stream);
    page.OnInitPage();
    ASSERT_NE(page.GetVector(), nullptr);
    EXPECT_EQ(mfcx::GetDlgItem(&page, hv::CStreamPageVector::kVectorId), page.GetVector());
    const pvc::CDateTime first = pvc::CDateTime::FromOleDate(45914.25, pvc::CTimeZone::GetDefault(), 2);
    hv::SetPredictionTime(first, nullptr);
    page.RefreshFromModel();
    EXPECT_EQ(page.GetVector()->GetTime(), first);
    EXPECT_TRUE(page.GetVector()->IsValid());
    // The page may have asked more than once by now, so the count is taken here and only the
    // difference is checked: one refresh makes exactly one request.
    const int calls = script.velocityCalls;
    script.code = Result_NotInitialised;
    page.RefreshFromModel();
    EXPECT_EQ(script.velocityCalls, calls + 1);
    // The prediction time has not changed, so this also shows that an earlier good answer for the
    // same time is not kept when the new request fails.
    EXPECT_FALSE(page.GetVector()->IsValid());
}
} // namespace

namespace
{
// The rose with a north-east stream of 2 knots, in the application's light palette and a dark one.
TEST_F(StreamVector, LooksAsItsGoldenInLightAndDarkPalettes)
{
    zvtest::CTestStream stream(Station(u"T1"));
    zvtest::CScriptedStream& script = stream.Script();
    script.rate = 2 * kKnot;
    script.bearing = 45;
    // A dark face with light text is the case in which ArrowShades starts from the line colour
    // instead of the face colour, so the two goldens cover both of its choices.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(60, 60, 64));
    const struct
    {
        const char* name;
        std::optional<QPalette> palette;
    } cases[] = {{"light", std::nullopt}, {"dark", dark}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The palette is application-wide. It is set before the widgets are created and put back
        // right after the picture is taken, so that neither the next case nor another test
        // inherits the dark one.
        const QPalette light = QApplication::palette();
        if (c.palette)
            QApplication::setPalette(*c.palette);
        QWidget page;
        // The page fills itself with the palette's window colour, so the golden also shows the
        // rose against the background it stands on.
        page.setAutoFillBackground(true);
        page.resize(320, 260);
        // The page becomes the owner through setParent and deletes the window at the end of each
        // pass.
        auto* wnd = new hv::CStreamVectorWnd(&stream);
        wnd->setParent(&page);
        wnd->setGeometry(10, 10, 300, 240);
        // The current moment does not unsettle the golden, because the script fixes the rate and
        // bearing whatever the time.
        wnd->Update(pvc::CDateTime::Now());
        // grab() renders the page and its child without the page being shown on a screen.
        const QImage image = page.grab().toImage();
        QApplication::setPalette(light);
        EXPECT_TRUE(zvtest::MatchesGolden(image, u"app/doc/widgets/golden/stream_vector_"_s +
                                                     QString::fromLatin1(c.name) + u".png"_s));
    }
}
} // namespace
