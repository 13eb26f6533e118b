// The graph, high and low water, heights and levels pages of a port's sheet over a scripted server:
// what each page hands its graph or table, the footers and level texts, and the lazy refresh.

#include "doc/widgets/PortPageAbsolutes.h"
#include "doc/widgets/PortPageExtreme.h"
#include "doc/widgets/PortPageGraph.h"
#include "doc/widgets/PortPageHeightsTable.h"
#include "doc/widgets/PortPageTesting.h"
#include "doc/widgets/TideHeightWnd.h"
#include "doc/widgets/TideExtremeWnd.h"
#include "doc/widgets/TideHeightsTableWnd.h"

#include "core/AccessValueFormats.h"
#include "core/ApplicationValueFormats.h"
#include "core/FormatterDBs.h"
#include "doc/Interests.h"
#include "doc/widgets/PageTestHelpers.h"
#include "testing/widgets/WidgetTest.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace
{
using zvtest::pages::Utc;

// On the minute exactly.
using zvtest::pages::At;

// The difference counts days, so 1440 minutes a day turns it into minutes. The sign is kept, which
// lets the caller compare against zero with a tiny tolerance instead of asking for exact equality
// of computed times.
double SignedMinutes(const pvc::CDateTime& a, const pvc::CDateTime& b)
{
    return (a - b).GetValue() * 1440;
}

// The high and low water lines of the copied fixed-width text.
QStringList EventLines(const hv::CTideExtremeWnd& table)
{
    // "Low" carries two spaces so that it is as wide as "High" with one. Both prefixes must match
    // the table's padding exactly, or the line is dropped here and the callers' counts come out
    // short.
    QStringList lines;
    for (const QString& line : table.GetFixedText().split(u"\r\n"_s))
        if (line.startsWith(u"High "_s) || line.startsWith(u"Low  "_s))
            lines << line;
    return lines;
}

// The copied line of the heights table's first sample: the one after its day's date.
QString FirstSampleLine(const hv::CTideHeightsTableWnd& table)
{
    const QStringList lines = table.GetFixedText().split(u"\r\n"_s);
    // The date is formatted in the table's own zone, since it has to match the heading line
    // character for character. The first day must hold at least one sample.
    const QString date = hv::FormatShownDate(table.GetDays().front().front().time, table.GetZone());
    const qsizetype at = lines.indexOf(date);
    // A heading that is not found, or that is the last line, gives an empty string. The caller's
    // endsWith check then fails with a readable message instead of an index running out of range.
    return at >= 0 && at + 1 < lines.size() ? lines[at + 1] : QString();
}

// Puts known formats, time zone mode and prediction time into application-wide state that the
// pages read, and restores or clears them afterwards. Predictors and pages are locals of the
// tests, so they are destroyed before TearDown runs and before the station they point to goes
// away.
class PortPages : public zvtest::WidgetTest
{
protected:
    void SetUp() override
    {
        // The formats are filled in before their address is registered, so nothing can read them
        // half set up.
        m_formats.registries = hv::CreateFormatterDBs();
        m_formats.verticalDatum = 0;
        hv::SetApplicationValueFormats(&m_formats);
        // The old mode and time must be read before they are overwritten, because TearDown puts
        // these saved values back.
        m_mode = hv::GetTimeZoneMode();
        hv::SetTimeZoneMode(0, nullptr);
        m_time = hv::GetPredictionTime();
        // 10:47 lies on no hour and on no sampling interval, so the expected starts in the tests
        // show how a page rounds: 09:00 for the day graph, 10:45 for five-minute heights, midnight
        // for the high and low water table.
        hv::SetPredictionTime(At(2025, 3, 14, 10, 47), nullptr);
    }
    void TearDown() override
    {
        hv::SetPredictionTime(m_time, nullptr);
        hv::SetTimeZoneMode(m_mode, nullptr);
        // The registered pointer refers to a member of this fixture, so it has to be cleared
        // before the fixture is destroyed.
        hv::SetApplicationValueFormats(nullptr);
        WidgetTest::TearDown();
    }
    // Publishes a change of the height unit (1 feet, 0 metres).
    void SetFeet(bool feet)
    {
        // The unit is stored first and published second, so a page that reads the formats while
        // handling the notification finds the new unit.
        CAccess_ValueFormats(m_formats).ApplyHeightUnits(feet ? 1 : 0);
        m_formats.publisher->Publish();
    }
    // The page made and shown once, as the sheet does.
    template <class Page> static void Open(Page& page)
    {
        // Initialising comes first because activation works on the child widgets. Tests that
        // compare sizes or count calls take their baseline only after this whole sequence.
        page.EnsureInitialised();
        page.OnSetActive();
        page.show();
    }

    hv::SValueFormats m_formats;
    int m_mode = 0;
    pvc::CDateTime m_time;
    // The text after "~~" is the station's note, which the pages repeat in their footers or text.
    // Predictors receive this station as a raw pointer, so it must outlive them.
    std::unique_ptr<hv::CFeature_Point> m_station =
        zvtest::MakePortStation(u"100,DOVER"_s, u"England~~Keep clear of the ferries"_s);
};

TEST_F(PortPages, GraphPageGivesTheGraphItsSpanAndSafeHeights)
{
    // Every duration of the combo, and an unknown index counting as six hours.
    const int spans[] = {3, 6, 12, 24, 48, 96, 168, 336, 504, 672, 744};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(hv::CPortPageGraph::GetSpanHours(i), spans[i]) << i;
    // -1 is also what a combo box reports when nothing is selected; 11 is the first index past the
    // eleven durations.
    EXPECT_EQ(hv::CPortPageGraph::GetSpanHours(-1), 6);
    EXPECT_EQ(hv::CPortPageGraph::GetSpanHours(11), 6);

    // Safe heights are switched on only when a range is set and its lower bound is below its upper
    // one. Equal bounds (2.0 and 2.0) and reversed bounds (3.0 and 1.0) both give the "no safe
    // heights" message. With a usable range no message is written, so the station's note moves up
    // to the first line.
    const struct
    {
        bool set;
        double lower, upper;
        QString firstLine;
        bool safeOn;
    } cases[] = {
        {false, 0, 0, u"No clearance heights or depths have been set"_s, false},
        {true, 2.0, 2.0, u"There are no safe heights of tide"_s, false},
        {true, 3.0, 1.0, u"There are no safe heights of tide"_s, false},
        {true, 1.0, 3.0, u"Keep clear of the ferries"_s, true},
    };
    for (const auto& c : cases)
    {
        zvtest::CScriptedPortPredictor port(m_station.get());
        port.SetSafeHeightRange(c.set, pvc::CDistance(c.lower, pvc::CDistance::Metres),
                                pvc::CDistance(c.upper, pvc::CDistance::Metres));
        hv::CPortPageGraph page(&port);
        Open(page);
        // Index 3 is the default duration, which the span table above maps to 24 hours.
        EXPECT_EQ(page.GetDurationIndex(), 3);
        hv::CTideHeightWnd& graph = *page.GetGraph();
        EXPECT_EQ(graph.GetSpan(), 24);
        EXPECT_EQ(graph.GetStart(), At(2025, 3, 14, 9));
        EXPECT_EQ(graph.HasSafeHeights(), c.safeOn) << c.firstLine.toStdString();
        // The footer joins its lines with CR LF. The order is an optional message, then the note,
        // with the datum sentence last, so the first and last lines can be checked by position
        // while the note is looked up anywhere.
        const QStringList lines = page.GetFooter()->text().split(u"\r\n"_s);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.front(), c.firstLine);
        EXPECT_EQ(lines.back(), port.GetHeightsDatumText());
        EXPECT_TRUE(lines.contains(u"Keep clear of the ferries"_s));
    }
}

TEST_F(PortPages, GraphPageRefreshesOnceWhenShownAgain)
{
    zvtest::CScriptedPortPredictor port(m_station.get());
    hv::CPortPageGraph page(&port);
    Open(page);
    // The counter is read after opening, so the sampling done by the first display is not counted
    // against the later refresh.
    const int calls = port.Script().heightCalls;
    // The graph asks for one height per pixel column, so its width is the number of calls one
    // resampling costs. The check that it exceeds 100 keeps the count from being met by a graph
    // that was never laid out.
    const int width = page.GetGraph()->width();
    EXPECT_GT(width, 100);

    // Another page is active: a new duration and a new time wait.
    page.OnKillActive();
    page.GetDurationCombo()->setCurrentIndex(6);
    // The handler is called directly, so the test does not depend on which combo signal would have
    // triggered it.
    page.OnSelchangeDuration();
    hv::SetPredictionTime(At(2025, 3, 20, 13), nullptr);
    // An inactive page keeps its old span and asks the server for no heights, even though two
    // separate changes have arrived.
    EXPECT_EQ(page.GetGraph()->GetSpan(), 24);
    EXPECT_EQ(port.Script().heightCalls, calls);

    // Activation applies both waiting changes together. Refreshing once for the duration and once
    // for the time would cost twice the width in calls, which the count below would show.
    page.OnSetActive();
    EXPECT_EQ(page.GetDurationIndex(), 6);
    EXPECT_EQ(page.GetGraph()->GetSpan(), 168);
    // Over a span of a week the graph starts at midnight of the prediction day, although the time
    // is 13:00. The 24-hour graph of the previous test starts within the day instead.
    EXPECT_EQ(page.GetGraph()->GetStart(), At(2025, 3, 20, 0));
    EXPECT_EQ(port.Script().heightCalls, calls + width) << "one resampling";

    // While active, the time moves the graph at once.
    hv::SetPredictionTime(At(2025, 3, 22, 13), nullptr);
    EXPECT_EQ(page.GetGraph()->GetStart(), At(2025, 3, 22, 0));
}

TEST_F(PortPages, LongNotesMakeTheFooterTallerAndTheGraphShorter)
{
    zvtest::CScriptedPortPredictor plain(m_station.get());
    hv::CPortPageGraph short_(&plain);
    Open(short_);
    // The page with the short note supplies the reference sizes; the second page differs only in
    // its station's note.
    const int graphHeight = short_.GetGraph()->height();
    const int footerHeight = short_.GetFooter()->height();
    EXPECT_GE(footerHeight, short_.GetDurationCombo()->height()) << "never below the combo";
    EXPECT_EQ(short_.GetFooter()->geometry().bottom() + 1 - footerHeight, short_.GetFooter()->y());

    QString note;
    // The repeated sentence contains no line breaks, so the additional footer height has to come
    // from word wrapping.
    for (int i = 0; i < 12; ++i)
        note += u"A long note on the port that takes a whole line. "_s;
    const auto station = zvtest::MakePortStation(u"100,DOVER"_s, u"England~~"_s + note);
    zvtest::CScriptedPortPredictor noted(station.get());
    hv::CPortPageGraph long_(&noted);
    Open(long_);
    const int grown = long_.GetFooter()->height() - footerHeight;
    EXPECT_GT(grown, 0);
    // The graph gives up exactly the pixels the footer gains. With the equal bottom edges checked
    // next, this shows that the footer grows upwards and the page itself keeps its size.
    EXPECT_EQ(long_.GetGraph()->height(), graphHeight - grown);
    EXPECT_EQ(long_.GetFooter()->geometry().bottom(), short_.GetFooter()->geometry().bottom());

    // The layout knows: a taller page keeps the footer's height and gives the graph the rest.
    long_.resize(long_.width(), long_.height() + 30);
    EXPECT_EQ(long_.GetFooter()->height(), footerHeight + grown);
    EXPECT_EQ(long_.GetGraph()->height(), graphHeight - grown + 30);
}

TEST_F(PortPages, ExtremePageListsTheDaysFromLocalMidnightAndSaysWhatIsMissing)
{
    zvtest::CScriptedPortPredictor port(m_station.get());
    auto& script = port.Script();
    // The third value packs three things: bit 0 is set for high water, the two bits from bit 1
    // grade the height and the two bits from bit 3 grade the time, where 2 means approximate. The
    // low water at 10:20 is thus 0 + 4 + 8 = 12, and the last high water is 1 + 2 + 16 = 19.
    script.events = {
        {At(2025, 3, 13, 23), 1.0, 0 | (1 << 1) | (1 << 3)},     // the day before
        {At(2025, 3, 14, 4, 10), 5.0, 1 | (1 << 1) | (1 << 3)},  // high water
        {At(2025, 3, 14, 10, 20), 0.8, 0 | (2 << 1) | (1 << 3)}, // low water, height approximate
        {At(2025, 3, 20, 23, 50), 4.9, 1 | (1 << 1) | (2 << 3)}, // last day, time approximate
        {At(2025, 3, 21, 0, 10), 1.0, 0 | (1 << 1) | (1 << 3)},  // after the table
    };
    script.approximate = true;
    hv::CPortPageExtreme page(&port, true);
    Open(page);
    const hv::CTideExtremeWnd& table = *page.GetTable();
    EXPECT_EQ(table.GetFirstDayStart(), At(2025, 3, 14, 0));
    // Seven days from midnight on the 14th end at midnight on the 21st. The event at 23:00 on the
    // 13th and the one at 00:10 on the 21st fall outside, which leaves three of the five.
    ASSERT_EQ(table.GetEvents().size(), 3u);
    EXPECT_EQ(table.GetEvents()[0].time, At(2025, 3, 14, 4, 10));
    EXPECT_EQ(table.GetEvents()[2].time, At(2025, 3, 20, 23, 50));
    const QStringList lines = EventLines(table);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(u"High 04:10"_s)) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(u"Low  10:20"_s)) << lines[1].toStdString();
    // The mark follows the very value that is approximate: behind the height here, and directly
    // behind the time in the next check.
    EXPECT_TRUE(lines[1].endsWith(u"0.8 m"_s + hv::GetApproximateMark())) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(u"23:50"_s + hv::GetApproximateMark())) << lines[2].toStdString();

    const struct
    {
        bool approximate, heightAvailable;
        QStringList first;
    } footers[] = {
        {false, true, {u"Keep clear of the ferries"_s}},
        {true,
         true,
         {hv::GetApproximateMark() + u" Prediction approximate"_s, u"Keep clear of the ferries"_s}},
        {false,
         false,
         {u"Insufficient source data inhibits the computation of full predictions for this tidal station"_s,
          u"Keep clear of the ferries"_s}},
    };
    // The footer text is built straight from the predictor, so changing the script is enough and
    // the open page needs no refresh.
    for (const auto& f : footers)
    {
        script.approximate = f.approximate;
        script.heightAvailable = f.heightAvailable;
        const QStringList footer = hv::CPortPageExtreme::MakeFooterText(&port).split(u"\r\n"_s);
        // Only the leading lines are compared, which proves that a prediction message comes before
        // the note and that none appears when the prediction is complete and exact.
        EXPECT_EQ(footer.mid(0, f.first.size()), f.first);
        EXPECT_EQ(footer.back(), port.GetHeightsDatumText());
    }

    // A failed answer leaves the seven days empty.
    script.hwlwWorks = false;
    // Moving the time makes the active page ask again, this time in vain. The old events must
    // disappear, while the days are still laid out from the new midnight on the 15th.
    hv::SetPredictionTime(At(2025, 3, 15, 1), nullptr);
    EXPECT_TRUE(table.GetEvents().empty());
    EXPECT_TRUE(EventLines(table).empty());
    EXPECT_EQ(table.GetDays().size(), 7u);
    EXPECT_EQ(table.GetDays().front().start, At(2025, 3, 15, 0));
}

TEST_F(PortPages, ExtremePageFooterShortensTableAndScrollBarAlike)
{
    QString note;
    for (int i = 0; i < 10; ++i)
        note += u"A long note on the port that takes a whole line. "_s;
    const auto station = zvtest::MakePortStation(u"100,DOVER"_s, u"England~~"_s + note);
    zvtest::CScriptedPortPredictor plain(m_station.get()), noted(station.get());
    // Events stand a quarter of a day apart, so the first 28 fall into the seven days and the rest
    // lie beyond. The flags 0x0B are 1 + 2 + 8, a high water with neither value approximate. These
    // rows give the scroll bar something to scroll.
    for (int i = 0; i < 40; ++i)
        noted.Script().events.push_back(
            {At(2025, 3, 14, 0) + pvc::CDateTimeSpan::FromDays(i / 4.0), 1.0, 0x0B});
    hv::CPortPageExtreme a(&plain, true), b(&noted, true);
    Open(a);
    Open(b);
    const int d = b.GetFooter()->height() - a.GetFooter()->height();
    EXPECT_GT(d, 0);
    // Table and bar stand side by side above the footer, so both must lose the same number of
    // pixels; otherwise the bar would no longer match the visible part of the table.
    EXPECT_EQ(a.GetTable()->height() - b.GetTable()->height(), d);
    EXPECT_EQ(a.GetScrollBar()->height() - b.GetScrollBar()->height(), d);
    EXPECT_EQ(b.GetTable()->height(), b.GetScrollBar()->height());

    // The bar scrolls the table's block rows.
    b.grab();
    const int last = b.GetScrollBar()->maximum();
    // With a maximum of zero the scroll check below would pass without any movement.
    ASSERT_GT(last, 0);
    b.GetScrollBar()->setValue(last);
    EXPECT_EQ(b.GetTable()->GetScrollPosition(), last);
}

TEST_F(PortPages, HeightsPageStartsHourlyAndAnIntervalShowsAtOnce)
{
    zvtest::CScriptedPortPredictor port(m_station.get());
    // A drying hour each day: no height.
    port.Script().height = [](const pvc::CDateTime& t) -> std::optional<double>
    {
        if (t.GetHour(Utc(), 2) == 3)
            return std::nullopt;
        return 2 + std::sin(t.ToOleDate(Utc(), 2) * 12);
    };
    port.SetSafeHeightRange(true, pvc::CDistance(1, pvc::CDistance::Metres),
                            pvc::CDistance(2.5, pvc::CDistance::Metres));
    hv::SetPredictionTime(At(2025, 3, 14, 10, 47), nullptr);
    hv::CPortPageHeightsTable page(&port);
    Open(page);
    const hv::CTideHeightsTableWnd& table = *page.GetTable();
    EXPECT_EQ(page.GetIntervalCombo()->currentText(), u"1 Hour"_s);
    EXPECT_EQ(page.GetIntervalCombo()->count(), 5);
    // Seven days of 24 hourly samples.
    EXPECT_EQ(table.GetSampleCount(), 168u);
    EXPECT_TRUE(table.IsSafeRangeOn());
    EXPECT_EQ(table.GetSafeLower(), 1);
    EXPECT_EQ(table.GetSafeUpper(), 2.5);

    // The count is the 10080 minutes of seven days divided by the interval, for example 10080 / 20
    // = 504. The start is 10:47 rounded down to a multiple of the interval: 10:45 for 5 minutes,
    // 10:40 for 10 and 20, 10:30 for 30 and 10:00 for 60.
    const struct
    {
        int index, minutes;
        std::size_t count;
        pvc::CDateTime first;
    } intervals[] = {
        {0, 5, 2016, At(2025, 3, 14, 10, 45)}, {1, 10, 1008, At(2025, 3, 14, 10, 40)},
        {2, 20, 504, At(2025, 3, 14, 10, 40)}, {3, 30, 336, At(2025, 3, 14, 10, 30)},
        {4, 60, 168, At(2025, 3, 14, 10, 0)},
    };
    for (const auto& c : intervals)
    {
        page.GetIntervalCombo()->setCurrentIndex(c.index);
        page.OnSelendokInterval();
        EXPECT_EQ(table.GetInterval(), c.minutes);
        EXPECT_EQ(table.GetSampleCount(), c.count) << c.minutes;
        EXPECT_NEAR(SignedMinutes(table.GetDays().front().front().time, c.first), 0, 1e-6) << c.minutes;
        // Eight local days: the first and the last partial.
        EXPECT_EQ(table.GetDays().size(), 8u) << c.minutes;
        for (const auto& day : table.GetDays())
            for (const auto& s : day)
            {
                // The script is asked again for the sample's own time, which checks validity and
                // height together. A time without a height must be stored as invalid and not as
                // some number.
                const std::optional<double> h = port.Script().height(s.time);
                ASSERT_EQ(s.valid, h.has_value());
                if (h)
                {
                    ASSERT_NEAR(s.height, *h, 1e-9);
                }
            }
    }
    // A failed hour shows its time alone.
    const QStringList lines = table.GetFixedText().split(u"\r\n"_s);
    // The loop ended with the hourly interval, so the first match is the 03:00 row. Searching
    // needs the named list above, because both iterators must come from the same live object.
    const auto failed =
        std::find_if(lines.begin(), lines.end(), [](const QString& l) { return l.contains(u"03:00"_s); });
    ASSERT_NE(failed, lines.end());
    EXPECT_EQ(failed->trimmed(), u"03:00"_s);

    // The interval lives in this page only: a new page starts hourly again.
    hv::CPortPageHeightsTable other(&port);
    Open(other);
    EXPECT_EQ(other.GetTable()->GetSampleCount(), 168u);
}

TEST_F(PortPages, HeightsPageFollowsTheUnits)
{
    zvtest::CScriptedPortPredictor port(m_station.get());
    hv::CPortPageHeightsTable page(&port);
    Open(page);
    // The scripted 1.5 m is 1.5 / 0.3048 = 4.92 ft, shown as 4.9 ft. The page stays open
    // throughout, so the new text has to come from the published change.
    EXPECT_TRUE(FirstSampleLine(*page.GetTable()).endsWith(u"1.5 m"_s))
        << FirstSampleLine(*page.GetTable()).toStdString();
    SetFeet(true);
    EXPECT_TRUE(FirstSampleLine(*page.GetTable()).endsWith(u"4.9 ft"_s))
        << FirstSampleLine(*page.GetTable()).toStdString();
    SetFeet(false);
}

TEST_F(PortPages, LevelsAreLabelledByTideTypeWithTheDatumOffset)
{
    // A station whose datum lies 0.5 m below the levels' datum.
    const auto station = zvtest::MakePortStation(u"1421A,OOSTENDE"_s, u"Belgium"_s);
    zvtest::CScriptedPortPredictor port(station.get());
    ASSERT_NEAR(pvc::Metres(port.GetDatumOffset()), -0.5, 1e-12);
    auto& script = port.Script();
    const struct
    {
        int type;
        QString typeLine;
        QStringList labels;
    } cases[] = {
        {1,
         u"The tide type is Semi-Diurnal."_s,
         {u"HAT"_s, u"MHWS"_s, u"MHWN"_s, u"MSL "_s, u"MLWN"_s, u"MLWS"_s, u"LAT"_s}},
        {2,
         u"The tide type is Diurnal."_s,
         {u"HAT"_s, u"MHHW"_s, u"MLHW"_s, u"MSL "_s, u"MHLW"_s, u"MLLW"_s, u"LAT"_s}},
        {0,
         u"The tide type is Unknown."_s,
         {u"HAT"_s, u"MHHW or MHWS"_s, u"MLHW or MHWN"_s, u"MSL \t"_s, u"MHLW or MLWN"_s, u"MLLW or MLWS"_s,
          u"LAT"_s}},
    };
    const double values[] = {5.0, 4.0, 3.0, 2.5, 2.0, 1.0, 0.5};
    // The scripted levels are raised by half a metre, and the offset of -0.5 takes it off again:
    // 5.5 becomes the 5.0 expected for HAT. A page that ignored the offset would show every level
    // 0.5 m too high.
    for (std::size_t i = 0; i < 7; ++i)
        script.levels[i] = values[i] + 0.5;
    for (const auto& c : cases)
    {
        // The type is set before the page is made, so each pass reads it from the start.
        script.tideType = c.type;
        hv::CPortPageAbsolutes page(&port);
        Open(page);
        const QString text = page.MakeText();
        // The edit control returns plain line feeds, while MakeText separates lines with CR LF.
        // The replacement works on a copy because it changes the string in place.
        EXPECT_EQ(page.GetEdit()->toPlainText(), QString(text).replace(u"\r\n"_s, u"\n"_s));
        const QStringList lines = text.split(u"\r\n"_s);
        // Thirteen lines are the source note, a blank, the tide type, a blank, seven levels, a
        // blank and the datum sentence. This station has no note; one would add a line before the
        // datum sentence and shift the fixed indices below.
        ASSERT_EQ(lines.size(), 13);
        EXPECT_EQ(lines[0], hv::CPortPageAbsolutes::GetSourceNote(0));
        EXPECT_EQ(lines[1], QString());
        EXPECT_EQ(lines[2], c.typeLine);
        EXPECT_EQ(lines[3], QString());
        for (int i = 0; i < 7; ++i)
        {
            const QString& line = lines[4 + i];
            EXPECT_TRUE(line.startsWith(c.labels[i] + u'\t')) << line.toStdString();
            // Mean sea level, index 3, may appear with two decimals or one, as 2.50 or 2.5. For
            // the other levels both alternatives ask for the same single decimal.
            EXPECT_TRUE(line.endsWith(QString::number(values[i], 'f', i == 3 ? 2 : 1) + u" m"_s) ||
                        line.endsWith(QString::number(values[i], 'f', 1) + u" m"_s))
                << line.toStdString();
        }
        EXPECT_EQ(lines[11], QString());
        EXPECT_EQ(lines[12], port.GetHeightsDatumText());
    }
    // Two tabs before the value of an unknown type's mean sea level.
    EXPECT_TRUE(hv::CPortPageAbsolutes(&port)
                    .FormatLevel(hv::CPortPageAbsolutes::GetLevelLabel(3, 0), 1, true)
                    .startsWith(u"MSL \t\t"_s));
}

TEST_F(PortPages, LevelsLeaveOutWhatTheServerCannotGive)
{
    auto& notes = m_station; // with notes
    zvtest::CScriptedPortPredictor port(notes.get());
    auto& script = port.Script();
    // A missing value and a NaN are treated alike: the whole line is left out, label included.
    script.levels[zvtest::CScriptedPort::Hlw] = std::nullopt;
    script.levels[zvtest::CScriptedPort::Llw] = std::nullopt;
    script.levels[zvtest::CScriptedPort::Msl] = std::numeric_limits<double>::quiet_NaN();
    hv::CPortPageAbsolutes page(&port);
    Open(page);
    // Only level lines contain a tab, so the text before the first tab is the label. Comparing the
    // whole list also checks that the remaining levels keep their order.
    QStringList labels;
    for (const QString& line : page.MakeText().split(u"\r\n"_s))
        if (line.contains(u'\t'))
            labels << line.section(u'\t', 0, 0);
    EXPECT_EQ(labels, (QStringList{u"HAT"_s, u"MHWS"_s, u"MHWN"_s, u"LAT"_s}));
    EXPECT_TRUE(
        page.MakeText().contains(u"\r\n\r\nKeep clear of the ferries\r\n"_s + port.GetHeightsDatumText()));

    // A unit change re-formats every level.
    SetFeet(true);
    EXPECT_TRUE(page.GetEdit()->toPlainText().contains(u"HAT\t18.0 ft"_s))
        << page.GetEdit()->toPlainText().toStdString();
    SetFeet(false);

    // Without a server object nothing but the notes and the datum sentence.
    port.DropServer();
    // The page is told directly to read again, since this test publishes no change after dropping
    // the server.
    page.RefreshFromModel();
    EXPECT_FALSE(page.GetEdit()->toPlainText().contains(u'\t'));
    // The tide type line stays even without a server and uses the same wording as type 0.
    EXPECT_TRUE(page.GetEdit()->toPlainText().contains(u"The tide type is Unknown."_s));
}

TEST_F(PortPages, SourceNotesByStationKind)
{
    const auto own = zvtest::MakePortStation(u"100,DOVER"_s, u""_s, u"0H1"_s);
    // The source note depends on the station kind, so the test stops here if the made station is
    // not of kind 4.
    ASSERT_EQ(own->GetKind(), 4);
    // The lengths pin the exact extent of the two wordings, 208 characters for kind 4 and 159 for
    // kinds 0 to 3. An edit to either text has to be matched here.
    EXPECT_EQ(hv::CPortPageAbsolutes::GetSourceNote(4).size(), 208);
    EXPECT_TRUE(hv::CPortPageAbsolutes::GetSourceNote(4).contains(u"the national tide authority"_s));
    for (int kind : {0, 1, 2, 3})
        EXPECT_EQ(hv::CPortPageAbsolutes::GetSourceNote(kind).size(), 159) << kind;
    zvtest::CScriptedPortPredictor port(own.get());
    hv::CPortPageAbsolutes page(&port);
    Open(page);
    EXPECT_TRUE(
        page.GetEdit()->toPlainText().startsWith(hv::CPortPageAbsolutes::GetSourceNote(4) + u"\n\n"_s));
}
} // namespace
