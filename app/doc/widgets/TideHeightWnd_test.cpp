// The tide height graph's body against a scripted predictor: where a span starts, one sample per column
// with failed columns left as gaps, the height range that never shrinks, the safe heights and the day
// and night shading from the sun.

#include "doc/widgets/TideHeightWnd.h"
#include "doc/widgets/PageTestHelpers.h"

#include "core/FormatterDBs.h"
#include "mfcx/widgets/SimplePrintProcessor.h"
#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/WidgetTest.h"

#include <QApplication>
#include <QImage>
#include <QPalette>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

namespace
{
using zvtest::pages::Utc;

// On the minute exactly.
using zvtest::pages::At;

double HoursBetween(const pvc::CDateTime& a, const pvc::CDateTime& b)
{
    return (a - b).GetValue() * 24;
}

struct CFakeFeature
{
    pvc::CGeoPoint position;
    QString name = QStringLiteral("Dover");
    pvc::CGeoPoint GetPosition() const { return position; }
    QString GetDisplayName(const QString&) const { return name; }
};

// Answers as the test sets them; a height function giving nothing is a failed prediction.
struct CFakePredictor
{
    std::function<std::optional<double>(const pvc::CDateTime&)> height = [](const pvc::CDateTime&)
    { return std::optional<double>(1.0); };
    double datumOffset = 0;
    std::optional<double> hat;
    std::optional<double> hhw;
    CFakeFeature feature;
    int heightCalls = 0;

    bool GetHeightAt(pvc::CDistance& out, const pvc::CDateTime& t)
    {
        ++heightCalls;
        const std::optional<double> h = height(t);
        if (h)
            out = pvc::CDistance(*h, pvc::CDistance::Metres);
        return h.has_value();
    }
    QString datumName;
    QString GetDatumName() const { return datumName; }
    pvc::CDistance GetDatumOffset() const { return pvc::CDistance(datumOffset, pvc::CDistance::Metres); }
    bool GetHighestAstronomicalTide(pvc::CDistance& out) const { return Level(hat, out); }
    bool GetHighestHighWater(pvc::CDistance& out) const { return Level(hhw, out); }
    pvc::CTimeZone GetEffectiveZoneTime() { return Utc(); }
    const CFakeFeature* GetFeature() const { return &feature; }

    static bool Level(const std::optional<double>& level, pvc::CDistance& out)
    {
        if (level)
            out = pvc::CDistance(*level, pvc::CDistance::Metres);
        return level.has_value();
    }
};

using CGraph = hv::CTideHeightWndImpl<CFakePredictor>;

class TideHeightWnd : public zvtest::WidgetTest
{
protected:
    std::pair<float, float> Range(CGraph& graph)
    {
        float min = 0, max = 0;
        graph.GetDataRange(min, max, 1);
        return {min, max};
    }
};

TEST_F(TideHeightWnd, SpanStartsOnItsGridOfHoursFromLocalMidnight)
{
    // A zone an hour and a half east keeps the grid local.
    pvc::CTimeZone east = Utc();
    east.Bias = -90;
    struct SCase
    {
        int span;
        int hour, minute;
        double startHour; // local hours from the day's midnight
    } const cases[] = {
        {3, 5, 20, 5}, {6, 0, 0, 0},     {12, 23, 59, 23}, {24, 3, 40, 0},   {24, 4, 10, 3},
        {24, 6, 0, 6}, {24, 14, 59, 12}, {24, 17, 0, 15},  {24, 23, 59, 18}, {48, 6, 30, 0},
        {48, 7, 0, 6}, {48, 17, 0, 12},  {48, 18, 0, 18},  {96, 23, 0, 0},   {744, 12, 0, 0},
    };
    for (const pvc::CTimeZone* zone : {&Utc(), static_cast<const pvc::CTimeZone*>(&east)})
        for (const SCase& c : cases)
        {
            const pvc::CDateTime asked = pvc::CDateTime::FromLocalDateTime(
                2025, 3, 10, c.hour, c.minute, 0, 0, *zone, pvc::CDateTime::AutomaticDst);
            const pvc::CDateTime midnight =
                asked.Truncate(pvc::CDateTime::Day, *zone, pvc::CDateTime::AutomaticDst);
            EXPECT_NEAR(HoursBetween(hv::PlaceGraphStart(asked, c.span, *zone), midnight), c.startHour, 1e-6)
                << "span " << c.span << " at " << c.hour << ":" << c.minute << " bias " << zone->Bias;
        }
}

TEST_F(TideHeightWnd, OneSamplePerColumnAtItsOwnInstantWithTheDatumOffset)
{
    CFakePredictor port;
    const pvc::CDateTime start = At(2025, 3, 10, 0);
    // Height = hours from the start, so each sample shows the instant it was taken for.
    port.height = [&](const pvc::CDateTime& t) { return std::optional<double>(HoursBetween(t, start)); };
    port.datumOffset = 0.5;
    CGraph graph(&port);
    graph.resize(240, 120);
    graph.SetPeriod(At(2025, 3, 10, 2, 30), 24, false, 0, 0);

    EXPECT_EQ(graph.GetStart(), start);
    ASSERT_EQ(graph.GetSamples().size(), 240u);
    ASSERT_EQ(graph.GetPointCount(0), 240);
    for (int i : {0, 1, 120, 239})
    {
        EXPECT_NEAR(graph.GetSamples()[std::size_t(i)], 0.1 * i + 0.5, 1e-6) << i;
        EXPECT_NEAR(graph.GetValue(0, i, 0), 0.1 * i, 1e-9) << i;
    }
    EXPECT_THROW(graph.GetValue(0, 240, 1), std::out_of_range);

    // A resize samples the new width.
    graph.resize(100, 120);
    graph.Resample(graph.GetPointCount(0));
    EXPECT_EQ(graph.GetSamples().size(), 100u);
    EXPECT_NEAR(graph.GetSamples()[99], 24.0 * 99 / 100 + 0.5, 1e-6);
}

TEST_F(TideHeightWnd, FailedHeightsAreGapsNotZero)
{
    CFakePredictor port;
    const pvc::CDateTime start = At(2025, 3, 10, 0);
    // A drying port whose prediction fails in the middle third of the day.
    port.height = [&](const pvc::CDateTime& t) -> std::optional<double>
    {
        const double h = HoursBetween(t, start);
        if (h > 7.95 && h < 15.95)
            return std::nullopt;
        return 3.0;
    };
    CGraph graph(&port);
    graph.resize(240, 160);
    graph.SetPeriod(start, 24, false, 0, 0);
    const auto& samples = graph.GetSamples();
    EXPECT_EQ(samples[79], 3.0);
    EXPECT_TRUE(std::isnan(samples[80]));
    EXPECT_TRUE(std::isnan(samples[159]));
    EXPECT_EQ(samples[160], 3.0);
    // The range is made of the valid samples only.
    EXPECT_NEAR(Range(graph).first, 0, 1e-6);
    EXPECT_NEAR(Range(graph).second, 1.05 * 3, 1e-5);

    // Nothing of the curve is drawn in the gap's columns (a higher top brings the curve below the title).
    port.hat = 6;
    graph.Rescale();
    graph.show();
    graph.grab();
    const QImage picture = graph.GetPicture();
    ASSERT_FALSE(picture.isNull());
    const graph::SRect plot = graph.GetPlotRect();
    const auto darkIn = [&](int x)
    {
        int dark = 0;
        // Above the bottom axis's tick marks.
        for (int y = plot.top + 30; y < plot.bottom - 10; ++y)
            if (qGray(picture.pixel(x, y)) < 170)
                ++dark;
        return dark;
    };
    const auto column = [&](int i) { return graph::CGraphWnd::Round(graph.ValueToPixel(float(0.1 * i), 0)); };
    EXPECT_GT(darkIn(column(40)), 0);
    EXPECT_EQ(darkIn(column(120)), 0);
    EXPECT_GT(darkIn(column(200)), 0);
}

TEST_F(TideHeightWnd, HeightRangeHoldsZeroAndTheHighestLevelsAndNeverShrinks)
{
    CFakePredictor port;
    double amplitude = 4;
    port.height = [&](const pvc::CDateTime& t)
    { return std::optional<double>(5 + amplitude * std::sin(t.GetValue() * 24 * 2 * M_PI / 12.42)); };
    CGraph graph(&port);

    // No width: nothing sampled and the range is 0 to 1.
    graph.resize(0, 100);
    graph.SetPeriod(At(2025, 3, 10, 0), 24, false, 0, 0);
    EXPECT_TRUE(graph.GetSamples().empty());
    EXPECT_EQ(Range(graph), std::make_pair(0.0f, 1.0f));

    graph.resize(300, 100);
    graph.SetPeriod(At(2025, 3, 10, 0), 24, false, 0, 0);
    auto [min, max] = Range(graph);
    EXPECT_EQ(min, 0.0f); // every height is positive, 0 stays at the bottom
    EXPECT_NEAR(max, 1.05 * 9, 0.01);

    // The highest astronomical tide above the curve lifts the top; a missing one counts 0.
    port.hat = 12;
    EXPECT_NEAR(Range(graph).second, 1.05 * 12, 1e-4);
    port.hat.reset();
    port.hhw = 10;
    EXPECT_NEAR(Range(graph).second, 1.05 * 10, 1e-4);
    port.hhw.reset();

    // A calmer period keeps the earlier extremes, a deeper one widens the bottom.
    amplitude = 1;
    graph.SetPeriod(At(2025, 3, 12, 0), 3, false, 0, 0);
    EXPECT_NEAR(Range(graph).second, 1.05 * 9, 0.01);
    amplitude = 7;
    graph.SetPeriod(At(2025, 3, 13, 0), 24, false, 0, 0);
    std::tie(min, max) = Range(graph);
    EXPECT_NEAR(min, 1.05 * -2, 0.01);
    EXPECT_NEAR(max, 1.05 * 12, 0.01);

    // Predictions that all fail leave the range as it was.
    port.height = [](const pvc::CDateTime&) { return std::optional<double>(); };
    graph.SetPeriod(At(2025, 3, 14, 0), 24, false, 0, 0);
    EXPECT_EQ(Range(graph), std::make_pair(min, max));
}

TEST_F(TideHeightWnd, SafeHeightsTakeTheDatumOffsetAndNeedUpperAboveLower)
{
    CFakePredictor port;
    port.datumOffset = -0.25;
    CGraph graph(&port);
    graph.resize(50, 50);
    struct SCase
    {
        bool on;
        double lower, upper;
        bool shown;
    } const cases[] = {
        {true, 1, 4, true},
        {false, 1, 4, false},
        {true, 4, 4, false},
        {true, 4, 1, false},
    };
    for (const SCase& c : cases)
    {
        graph.SetPeriod(At(2025, 3, 10, 0), 24, c.on, c.lower, c.upper);
        EXPECT_EQ(graph.HasSafeHeights(), c.shown) << c.on << " " << c.lower << " " << c.upper;
        EXPECT_DOUBLE_EQ(graph.GetLowerSafeHeight(), c.lower - 0.25);
        EXPECT_DOUBLE_EQ(graph.GetUpperSafeHeight(), c.upper - 0.25);
    }
}

TEST_F(TideHeightWnd, ShadingFollowsTheSunsCrossingsAtThePort)
{
    const auto place = [](double lat, double lon)
    {
        pvc::CGeoPoint p;
        p.SetLatLon(lat, lon, 0, pvc::CAngle::Degrees, false);
        return p;
    };
    const auto states = [](const std::vector<hv::SDayNightSegment>& segments)
    {
        std::vector<int> s;
        for (const auto& segment : segments)
            s.push_back(segment.state);
        return s;
    };

    // Greenwich at the March equinox, from midnight: night, dawn's three crossings, dusk's three.
    const auto day = hv::ComputeDayNightSegments(At(2025, 3, 20, 0), 24, place(51.48, 0));
    EXPECT_EQ(states(day), (std::vector<int>{4, 0, 1, 2, 6, 5, 4}));
    ASSERT_EQ(day.size(), 7u);
    EXPECT_NEAR(day[3].hours, 6.0, 0.25); // sunrise about 06:00 UTC
    EXPECT_NEAR(day[4].hours, 18.2, 0.25);
    for (std::size_t i = 1; i < day.size(); ++i)
        EXPECT_LT(day[i - 1].hours, day[i].hours);

    // Started at noon the first state is day; started in civil twilight it is twilight.
    EXPECT_EQ(hv::ComputeDayNightSegments(At(2025, 3, 20, 12), 3, place(51.48, 0)).front().state, 3);
    EXPECT_EQ(hv::ComputeDayNightSegments(At(2025, 3, 20, 18, 30), 1, place(51.48, 0)).front().state, 6);

    // Midsummer far north: the sun never sets, one day segment.
    EXPECT_EQ(states(hv::ComputeDayNightSegments(At(2025, 6, 21, 0), 48, place(78.2, 15.6))),
              std::vector<int>{3});
    // No position: plain day.
    EXPECT_EQ(states(hv::ComputeDayNightSegments(At(2025, 6, 21, 0), 24, pvc::CGeoPoint())),
              std::vector<int>{3});
}

TEST_F(TideHeightWnd, TimeTicksTakeTheStepWithTheMostIntervalsThatFit)
{
    struct SCase
    {
        int span, maxCount;
        double step; // hours; 0: no marks
        int marks;
    } const cases[] = {
        {24, 10, 3, 9},                         // 8 intervals of 3 h beat 6 of 4 h
        {24, 30, 1, 25},                        // 24 intervals of an hour
        {3, 10, 1.0 / 3, 10},                   // 9 intervals of 20 minutes
        {3, 20, 1.0 / 6, 19}, {168, 10, 24, 8}, // a week in days
        {744, 20, 48, 16},                      // 31 days in twos: 15.5 intervals, the marks stop at 30 days
        {744, 10, 0, 0},                        // nothing fits
        {24, 0, 0, 0},
    };
    for (const SCase& c : cases)
    {
        graph::CTickMarkList list;
        list.AddTail(graph::CTickMark{99, 0, {}});
        hv::BuildTimeTicks(list, c.span, c.maxCount);
        ASSERT_EQ(list.GetCount(), c.marks) << c.span << " " << c.maxCount;
        if (c.marks > 1)
        {
            EXPECT_EQ(list[0].value, 0.0f);
            EXPECT_NEAR(list[1].value, c.step, 1e-5) << c.span << " " << c.maxCount;
            EXPECT_LE(list[c.marks - 1].value, float(c.span) + 1e-3f);
        }
    }
}

TEST_F(TideHeightWnd, ShadeTablesKeepTheBaseForDayAndDimTheNight)
{
    const COLORREF face = RGB(240, 240, 240);
    const hv::CShadeTable table = hv::MakeShadeTable(face);
    EXPECT_EQ(table[2], face);
    EXPECT_EQ(table[3], face);
    const auto grey = [](COLORREF c) { return int(GetRValue(c)) + GetGValue(c) + GetBValue(c); };
    // Night darkest, twilights between.
    EXPECT_LT(grey(table[4]), grey(table[0]));
    EXPECT_EQ(table[0], table[5]);
    EXPECT_EQ(table[1], table[6]);
    EXPECT_LT(grey(table[0]), grey(table[1]));
    EXPECT_LT(grey(table[1]), grey(face));
}

TEST_F(TideHeightWnd, PictureShadesNightAndHatchesTheCurveBeyondTheSafeHeights)
{
    CFakePredictor port;
    port.feature.position.SetLatLon(51.48, 0, 0, pvc::CAngle::Degrees, false);
    const pvc::CDateTime start = At(2025, 3, 20, 0);
    // Low water at 06:00 at 0.5 m, high water at 18:00 at 4.5 m.
    port.height = [&](const pvc::CDateTime& t)
    { return std::optional<double>(2.5 + 2 * std::sin((HoursBetween(t, start) - 12) * M_PI / 12)); };
    CGraph graph(&port);
    graph.resize(480, 240);
    graph.SetPeriod(start, 24, true, 1, 4);
    // Before any layout the curve has no points: safe heights draw nothing and throw nothing.
    {
        QImage image(480, 240, QImage::Format_RGB32);
        QPainter dc(&image);
        EXPECT_NO_THROW(graph.DrawBackground(dc, graph::SRect{0, 0, 480, 240}));
    }
    graph.show();
    graph.grab();
    const QImage picture = graph.GetPicture();
    const graph::SRect plot = graph.GetPlotRect();
    const auto x = [&](double hours) { return graph::CGraphWnd::Round(graph.ValueToPixel(float(hours), 0)); };
    const auto y = [&](double metres)
    { return graph::CGraphWnd::Round(graph.ValueToPixel(float(metres), 1)); };
    // Night at 02:00 is darker than noon, a row just under the plot's top where nothing else is drawn.
    const int top = plot.top + 2;
    EXPECT_LT(qGray(picture.pixel(x(2), top)), qGray(picture.pixel(x(12), top)));
    // Between the lines and the curve at 06:00 (0.5 m, below the lower limit of 1 m) the column is
    // hatched; at 12:00 (2.5 m) between the limits it is not.
    const QRgb hatched = picture.pixel(x(6), y(0.75));
    const QRgb plain = picture.pixel(x(12), y(0.75));
    EXPECT_NE(hatched, plain);
    EXPECT_LT(qGray(hatched), qGray(plain));
    // Above the upper limit (4 m) at 18:00 (4.5 m).
    EXPECT_LT(qGray(picture.pixel(x(18), y(4.25))), qGray(picture.pixel(x(12), y(4.25))));
}

TEST_F(TideHeightWnd, DateRowOnlyWhenTheSpanCrossesMidnight)
{
    CFakePredictor port;
    CGraph graph(&port);
    graph.resize(400, 200);
    graph.show();
    int oneDayBottom = 0;
    struct SCase
    {
        int span;
        int hour;
        bool oneDay;
    } const cases[] = {{12, 6, true},  {3, 20, true},  {24, 0, false},
                       {3, 22, false}, {48, 0, false}, {6, 18, false}};
    for (const SCase& c : cases)
    {
        graph.SetPeriod(At(2025, 3, 20, c.hour), c.span, false, 0, 0);
        graph.grab();
        EXPECT_EQ(graph.IsOneDay(), c.oneDay) << c.span << " at " << c.hour;
        if (c.oneDay)
            oneDayBottom = graph.GetPlotRect().bottom;
        else
            EXPECT_LT(graph.GetPlotRect().bottom, oneDayBottom) << c.span << " at " << c.hour;
    }
}

TEST_F(TideHeightWnd, SafeHeightLabelsSitInsideTheLimitsOrOutsideWhenTheLinesAreClose)
{
    // Plot 0 to 200, text lines of 10, pen 1, the axis title at 5.
    using L = hv::SSafeLabels::SLabel;
    struct SCase
    {
        const char* name;
        int yl, yu;
        L lower, upper;
        int title;
    } const cases[] = {
        {"far apart: labels inside the band", 150, 50, {true, 149, true}, {true, 51, false}, 5},
        {"closer than two lines: labels outside", 100, 85, {true, 101, false}, {true, 84, true}, 5},
        {"upper off the top", 100, -5, {true, 99, true}, {}, 5},
        {"lower off the bottom", 200, 80, {}, {true, 81, false}, 5},
        {"upper label under the title's line pushes it down",
         150,
         8,
         {true, 149, true},
         {true, 9, false},
         25},
        {"both close near the top: the title passes both", 30, 14, {true, 31, false}, {true, 13, true}, 45},
    };
    for (const SCase& c : cases)
    {
        const hv::SSafeLabels labels = hv::PlaceSafeLabels(c.yl, c.yu, 0, 200, 10, 1, 5);
        EXPECT_EQ(labels.lower, c.lower) << c.name;
        EXPECT_EQ(labels.upper, c.upper) << c.name;
        EXPECT_EQ(labels.titleTop, c.title) << c.name;
    }
}

TEST_F(TideHeightWnd, AxisTitleNamesTheUnitAndTheDatum)
{
    EXPECT_EQ(hv::MakeHeightAxisTitle(pvc::CDistance::Metres, {}), QStringLiteral("Tidal Height (Metres)"));
    EXPECT_EQ(hv::MakeHeightAxisTitle(pvc::CDistance::Metres, QStringLiteral("LAT")),
              QStringLiteral("Tidal Height (Metres) above LAT"));
    EXPECT_EQ(hv::MakeHeightAxisTitle(pvc::CDistance::Feet, {}), QStringLiteral("Tidal Height (Feet)"));
}

TEST_F(TideHeightWnd, ReadoutGivesTheTimeAndHeightAndSaysWhenTheHeightFailed)
{
    CFakePredictor port;
    const pvc::CDateTime start = At(2025, 3, 20, 0);
    port.datumOffset = 0.25;
    port.height = [&](const pvc::CDateTime& t) -> std::optional<double>
    {
        if (HoursBetween(t, start) > 12)
            return std::nullopt;
        return 2.0;
    };
    CGraph graph(&port);
    graph.resize(240, 120);
    graph.SetPeriod(start, 24, false, 0, 0);
    const QString time = hv::CFormatTime(start, Utc()).Format(6);
    EXPECT_FALSE(time.isEmpty());
    EXPECT_EQ(graph.ReadoutAt(6), time + QStringLiteral(" 2.3 m"));
    // A drying port's failed prediction is not read out as a level.
    EXPECT_EQ(graph.ReadoutAt(18),
              hv::CFormatTime(start, Utc()).Format(18) + QStringLiteral(" height not available"));
}

TEST_F(TideHeightWnd, CursorLineAndBalloonGoTwoTicksAfterTheMouseLeft)
{
    CFakePredictor port;
    CGraph graph(&port);
    graph.resize(240, 120);
    graph.show();
    graph.SetPeriod(At(2025, 3, 20, 0), 24, false, 0, 0);
    graph.grab();
    EXPECT_EQ(graph.GetCursorColumn(), -1);
    graph.ShowReadoutAt(QPoint(100, 50));
    EXPECT_EQ(graph.GetCursorColumn(), 100);
    // The mouse is elsewhere: one tick keeps the cursor, the second removes it.
    graph.OnTik(winx::TickerNumber<1>{});
    EXPECT_EQ(graph.GetCursorColumn(), 100);
    graph.OnTik(winx::TickerNumber<1>{});
    EXPECT_EQ(graph.GetCursorColumn(), -1);
    EXPECT_FALSE(graph.GetBalloon().isVisible());
    // A refresh puts the cursor away too.
    graph.ShowReadoutAt(QPoint(100, 50));
    graph.SetPeriod(At(2025, 3, 20, 0), 24, false, 0, 0);
    EXPECT_EQ(graph.GetCursorColumn(), -1);
}

TEST_F(TideHeightWnd, PrintingSamplesTheBodyAndEachSideHasItsFont)
{
    CFakePredictor port;
    CGraph graph(&port);
    graph.resize(240, 120);
    graph.SetPeriod(At(2025, 3, 20, 0), 24, false, 0, 0);
    port.heightCalls = 0;
    mfcx::CSimplePrinter& printer = graph;
    printer.BeginPrinting({QRect(0, 0, 1500, 900), true});
    EXPECT_EQ(graph.GetSamples().size(), 1500u);
    EXPECT_EQ(port.heightCalls, 1500);
    EXPECT_FALSE(printer.HasMorePages());
    printer.EndPrinting();
    EXPECT_EQ(graph.GetSamples().size(), 240u);

    QImage image(100, 100, QImage::Format_RGB32);
    QPainter dc(&image);
    const int dpi = image.logicalDpiY();
    EXPECT_EQ(printer.GetFont(dc)->lfHeight, -graph::CGraphWnd::Round(10.0 * dpi / 72));
    EXPECT_EQ(static_cast<graph::CGraphWnd&>(graph).GetFont(dc)->lfHeight,
              -graph::CGraphWnd::Round(8.0 * dpi / 72));
}

TEST_F(TideHeightWnd, ListensToTheTimeZoneFromMadeToGone)
{
    CFakePredictor port;
    auto& monitor = hv::CInterest_TimeZone::GetMonitor();
    const std::size_t before = monitor.GetListenerCount();
    {
        CGraph graph(&port);
        EXPECT_TRUE(monitor.IsListening(&graph));
        EXPECT_EQ(monitor.GetListenerCount(), before + 1);
    }
    EXPECT_EQ(monitor.GetListenerCount(), before);
}

TEST_F(TideHeightWnd, UnitChangeShowsTheSameRangeInFeet)
{
    hv::SValueFormats formats;
    formats.registries = hv::CreateFormatterDBs();
    hv::SetApplicationValueFormats(&formats);
    {
        CFakePredictor port;
        port.height = [](const pvc::CDateTime&) { return std::optional<double>(2.0); };
        CGraph graph(&port);
        graph.resize(120, 100);
        graph.SetPeriod(At(2025, 3, 20, 0), 24, false, 0, 0);
        EXPECT_NEAR(graph.GetMinimum(1) + graph.GetRange(1), 1.05 * 2, 1e-4);
        EXPECT_EQ(graph.GetHeightAxisTitle(), QStringLiteral("Tidal Height (Metres)"));
        // Publishing the change rescales the graph; the samples stay in metres.
        ASSERT_TRUE(CAccess_ValueFormats(formats).ApplyHeightUnits(1));
        formats.publisher->Publish();
        EXPECT_NEAR(graph.GetMinimum(1) + graph.GetRange(1), 1.05 * 2 / 0.3048, 1e-3);
        EXPECT_NEAR(graph.GetValue(0, 0, 1), 2 / 0.3048, 1e-9);
        EXPECT_EQ(graph.GetHeightAxisTitle(), QStringLiteral("Tidal Height (Feet)"));
        EXPECT_EQ(graph.ReadoutAt(1),
                  hv::CFormatTime(graph.GetStart(), Utc()).Format(1) + u' ' + hv::FormatShownHeight(2.0));
        EXPECT_NE(hv::FormatShownHeight(2.0), QStringLiteral("2.0 m"));
    }
    hv::SetApplicationValueFormats(nullptr);
}

TEST_F(TideHeightWnd, DayAndWeekWithSafeHeightsMatchTheGoldensInLightAndDarkPalettes)
{
    CFakePredictor port;
    port.feature.position.SetLatLon(51.48, 0, 0, pvc::CAngle::Degrees, false);
    const pvc::CDateTime start = At(2025, 3, 20, 0);
    // A semi-diurnal tide between 0.5 and 4.5 m, and a dry hour a day: a gap in the curve.
    port.height = [&](const pvc::CDateTime& t) -> std::optional<double>
    {
        const double hours = HoursBetween(t, start);
        if (std::fmod(hours, 24) >= 20 && std::fmod(hours, 24) < 21)
            return std::nullopt;
        return 2.5 + 2 * std::sin(hours * 2 * M_PI / 12.42);
    };
    QPalette dark;
    dark.setColor(QPalette::Button, QColor(45, 45, 48));
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(220, 220, 220));
    dark.setColor(QPalette::WindowText, QColor(220, 220, 220));
    const QPalette light = QApplication::palette();
    const struct
    {
        int span;
        bool dark;
        const char16_t* golden;
    } cases[] = {
        {24, false, u"app/doc/widgets/golden/GraphDayLight.png"},
        {168, false, u"app/doc/widgets/golden/GraphWeekLight.png"},
        {24, true, u"app/doc/widgets/golden/GraphDayDark.png"},
        {168, true, u"app/doc/widgets/golden/GraphWeekDark.png"},
    };
    for (const auto& c : cases)
    {
        QApplication::setPalette(c.dark ? dark : light);
        CGraph graph(&port);
        graph.resize(480, 260);
        graph.show();
        graph.SetPeriod(start, c.span, true, 1, 4);
        const QImage shown = graph.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(zvtest::MatchesGolden(shown, QString::fromUtf16(c.golden)));
    }
    QApplication::setPalette(light);
}
} // namespace
