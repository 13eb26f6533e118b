// The extreme statistics page over a scripted port: the extremes of a span, the three tables of a year
// with empty days and months, local days across clock changes, and when the page works them out again.

#include "doc/widgets/PortPageExtremeStats.h"
#include "doc/widgets/PortPageTesting.h"

#include "core/AccessValueFormats.h"
#include "core/ApplicationValueFormats.h"
#include "core/FormatterDBs.h"
#include "doc/Interests.h"
#include "doc/widgets/PageTestHelpers.h"
#include "pvcui/DateTimeFormatter.h"
#include "pvcui/DateTimeFormatterDB.h"
#include "rtf/Document.h"
#include "testing/ScopedEnv.h"
#include "testing/widgets/WidgetTest.h"

#include <QLabel>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace
{
using zvtest::pages::At;
using zvtest::pages::Utc;

// The server's dates carry times to well under a second.
::testing::AssertionResult Near(const pvc::CDateTime& a, const pvc::CDateTime& b)
{
    // The difference of two dates is in days, so 86400 turns it into seconds.
    if (std::fabs((a - b).GetValue()) * 86400 < 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (a - b).GetValue() * 86400 << " s apart";
}

using zvtest::pages::Text;

// The flags differ from those of Low only by the bit 1. GetExtremes looks at time and height
// alone.
zvtest::SScriptedEvent High(const pvc::CDateTime& t, double h)
{
    return {t, h, 1 | 2 | 8};
}

zvtest::SScriptedEvent Low(const pvc::CDateTime& t, double h)
{
    return {t, h, 2 | 8};
}

// Gives each test its own value formats, UTC as the page's zone and 14 March 2025 as the
// prediction time. These are application-wide settings, so the time and mode found before are kept
// and put back afterwards.
class ExtremeStatsPage : public zvtest::WidgetTest
{
protected:
    void SetUp() override
    {
        m_formats.registries = hv::CreateFormatterDBs();
        m_formats.verticalDatum = 0;
        hv::SetApplicationValueFormats(&m_formats);
        m_mode = hv::GetTimeZoneMode();
        hv::SetTimeZoneMode(0, nullptr);
        // The old time has to be read before the new one is set, or TearDown would restore the
        // test's own.
        m_time = hv::GetPredictionTime();
        hv::SetPredictionTime(At(2025, 3, 14, 10, 47), nullptr);
    }
    void TearDown() override
    {
        hv::SetPredictionTime(m_time, nullptr);
        hv::SetTimeZoneMode(m_mode, nullptr);
        // The application holds a pointer to a member of this fixture, so it is cleared before the
        // fixture goes away.
        hv::SetApplicationValueFormats(nullptr);
        WidgetTest::TearDown();
    }
    // The running number gives every station of the test run its own identifier, so no two share
    // one.
    std::unique_ptr<hv::CFeature_Point> Station(const QString& objectName = u"100,DOVER"_s,
                                                const QString& inform = u"England"_s)
    {
        return zvtest::MakePortStation(objectName, inform, u"021"_s,
                                       s57::LongForeignPointer{554, std::uint32_t(++s_next), 1});
    }
    // Makes the expected text with the same formatter as the page, so the tests compare heights
    // and not a way of writing them. The datum offset is for the caller to add.
    static QString Height(double metres)
    {
        const auto db = CAccess_ValueFormats(*hv::GetApplicationValueFormats()).GetHeightNoUnitsFormatterDB();
        return pvcui::FormatDistance(pvc::CDistance(metres, pvc::CDistance::Metres), *db->Get(db->unit));
    }
    // Uses the same formatter arguments as BuildDocument; other ones could give a text that the
    // tables never hold.
    static QString Date(const pvc::CDateTime& t, const pvc::CTimeZone& zone = Utc())
    {
        const auto db = hv::GetApplicationDateTimes();
        QString text;
        db->Get(1, 2, zone, db->GetLocale(), db->GetDstMode())->Format(text, t);
        return text;
    }
    // Brings the page up and leads to its first refresh; later changes of the settings are
    // expected to reach it without a further call.
    static void Open(hv::CPortPageExtremeStats& page)
    {
        page.EnsureInitialised();
        page.OnSetActive();
        page.show();
    }
    static QString Shown(const hv::CPortPageExtremeStats& page)
    {
        return page.GetRichText()->GetView()->toPlainText();
    }

    hv::SValueFormats m_formats;
    int m_mode = 0;
    pvc::CDateTime m_time;
    static inline int s_next = 0;
};

// Calls GetExtremes directly on a page that was never opened, as it needs only the port and the
// span.
TEST_F(ExtremeStatsPage, ExtremesOfASpanKeepTheEarlierOfEqualHeights)
{
    // The span is 23 hours, which rounds up to a request for one whole day.
    const pvc::CDateTime start = At(2025, 3, 14, 0), end = At(2025, 3, 14, 23);
    const struct
    {
        const char* what;
        std::vector<zvtest::SScriptedEvent> events;
        pvc::CDateTime highest, lowest; // unset: no event
    } cases[] = {
        {"no event", {}, {}, {}},
        {"one event", {High(At(2025, 3, 14, 4), 3.1)}, At(2025, 3, 14, 4), At(2025, 3, 14, 4)},
        {"equal heights",
         {High(At(2025, 3, 14, 1), 3), Low(At(2025, 3, 14, 7), -0.5), High(At(2025, 3, 14, 13), 3),
          Low(At(2025, 3, 14, 19), -0.5)},
         At(2025, 3, 14, 1),
         At(2025, 3, 14, 7)},
        {"a later one higher and lower",
         {High(At(2025, 3, 14, 1), 3), Low(At(2025, 3, 14, 7), 1), High(At(2025, 3, 14, 13), 3.2),
          Low(At(2025, 3, 14, 19), 0.9)},
         At(2025, 3, 14, 13),
         At(2025, 3, 14, 19)},
        // The span is 23 hours (a short local day): what the day's whole-day request brings past it
        // belongs to the next.
        {"past the end and before the start",
         {High(At(2025, 3, 13, 23, 30), 9), Low(At(2025, 3, 14, 2), 1), High(At(2025, 3, 14, 8), 3),
          Low(At(2025, 3, 14, 23), -9)},
         At(2025, 3, 14, 8),
         At(2025, 3, 14, 2)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto station = Station();
        zvtest::CScriptedPortPredictor port(station.get());
        port.Script().events = c.events;
        const hv::CPortPageExtremeStats page(&port);
        const hv::SExtremes e = page.GetExtremes(start, end);
        EXPECT_EQ(e.timeOfHighest, c.highest);
        EXPECT_EQ(e.timeOfLowest, c.lowest);
        // One expected time is enough here, since an event sets both extremes or neither is set.
        EXPECT_EQ(e.HasEvents(), !c.highest.IsUninitialised());
    }
}

// Every day of 2025 but January, June and 5 and 6 March has two high and two low waters; a day's second
// high and low water equal its first.
std::vector<zvtest::SScriptedEvent> YearOfEvents()
{
    std::vector<zvtest::SScriptedEvent> events;
    for (pvc::CDateTime day = At(2025, 1, 1, 0); day < At(2026, 1, 1, 0); day = day.AddLocalDay(Utc()))
    {
        int y, m, d;
        day.GetDate(y, m, d, Utc(), pvc::CDateTime::AutomaticDst);
        if (m == 1 || m == 6 || (m == 3 && (d == 5 || d == 6)))
            continue;
        // Highs run from 3.0 to 3.6 m in a cycle of seven days, lows from 1.0 down to 0.6 m in one
        // of five. For 1 February, day 32, that is 3 + 4 * 0.1 = 3.4 m and 1 - 2 * 0.1 = 0.8 m.
        const int n = day.GetDayOfYear(Utc(), pvc::CDateTime::AutomaticDst);
        const double high = 3 + (n % 7) * 0.1, low = 1 - (n % 5) * 0.1;
        // Highs come at 3 and 15 o'clock and lows at 9 and 21, so the list is in time order as it
        // is built.
        for (int hour : {3, 15})
        {
            events.push_back(High(day + pvc::CDateTimeSpan::FromDays(hour / 24.0), high));
            events.push_back(Low(day + pvc::CDateTimeSpan::FromDays((hour + 6) / 24.0), low));
        }
    }
    return events;
}

// Follows one year from the stored extremes through the document's tables and titles to the text
// in the view.
TEST_F(ExtremeStatsPage, TablesOfAYearWithEmptyMonthsAndDays)
{
    // The part after the two tildes is what the view is expected to show as notes below the
    // tables.
    const auto station = Station(u"1421A,OOSTENDE"_s, u"Belgium~~Mind the sandbanks"_s);
    zvtest::CScriptedPortPredictor port(station.get());
    port.Script().events = YearOfEvents();
    hv::CPortPageExtremeStats page(&port);
    Open(page);
    const double offset = pvc::Metres(port.GetDatumOffset());
    // With an offset of zero, the height checks below would pass even if the page forgot to add
    // it.
    ASSERT_NE(offset, 0);

    // The months: none in January and June; the annual extremes from the others alone, though an empty
    // record's zero lies below every low water.
    const auto& monthly = page.GetMonthly();
    ASSERT_EQ(monthly.size(), 12u);
    for (std::size_t m = 0; m < 12; ++m)
        EXPECT_EQ(monthly[m].HasEvents(), m != 0 && m != 5) << m;
    // Finds the first day of the month whose day of the year leaves the given remainder. Remainder
    // 6 of 7 has the top high and 4 of 5 the bottom low; in February both first meet on day 34,
    // the 3rd. It must be a remainder that occurs, as the loop has no end.
    const auto first = [](int month, int residue, int modulus, int hour)
    {
        for (pvc::CDateTime day = At(2025, month, 1, 0);; day = day.AddLocalDay(Utc()))
            if (day.GetDayOfYear(Utc(), pvc::CDateTime::AutomaticDst) % modulus == residue)
                return day + pvc::CDateTimeSpan::FromDays(hour / 24.0);
    };
    EXPECT_TRUE(Near(monthly[1].timeOfHighest, first(2, 6, 7, 3)));
    EXPECT_DOUBLE_EQ(monthly[1].highest, 3.6);
    EXPECT_TRUE(Near(monthly[1].timeOfLowest, first(2, 4, 5, 9)));
    EXPECT_DOUBLE_EQ(monthly[1].lowest, 0.6);
    // Later months reach 3.6 and 0.6 m as well, so this also checks that the year keeps the
    // earliest of equal months.
    EXPECT_EQ(page.GetAnnual().timeOfHighest, monthly[1].timeOfHighest);
    EXPECT_EQ(page.GetAnnual().timeOfLowest, monthly[1].timeOfLowest);

    // The days of March: 29 rows, the 5th and the 6th missing, each the day's first events.
    const auto& daily = page.GetDaily();
    ASSERT_EQ(daily.size(), 29u);
    // Index 3 is still the 4th, but index 4 is already the 7th, because the empty days have no
    // record.
    EXPECT_TRUE(Near(daily[3].timeOfHighest, At(2025, 3, 4, 3)));
    EXPECT_TRUE(Near(daily[4].timeOfHighest, At(2025, 3, 7, 3)));
    EXPECT_TRUE(Near(daily[4].timeOfLowest, At(2025, 3, 7, 9)));

    // A second document is filled directly, so that rows, widths and styles can be read before
    // they become text. The page has already been opened and holds its extremes and offset.
    rtf::Document document(true, true);
    page.BuildDocument(document);
    ASSERT_EQ(document.tables.size(), 3u);
    // The rows are one for the year, 12 - 2 = 10 months and 31 - 2 = 29 days; only the monthly
    // table has a fifth column, for the name.
    const struct
    {
        std::size_t rows;
        std::vector<int> widths;
    } tables[] = {
        {1, {2000, 1000, 2000, 1000}}, {10, {1200, 2000, 1000, 2000, 1000}}, {29, {2000, 1000, 2000, 1000}}};
    for (std::size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const rtf::Table& table = document.tables[i];
        EXPECT_EQ(table.rows.size(), tables[i].rows);
        EXPECT_EQ(table.columnWidths, tables[i].widths);
        EXPECT_EQ(table.cellPadding, 72);
        EXPECT_EQ(table.borderWidth, 5);
        EXPECT_FALSE(table.repeatHeader);
        for (const auto& row : table.rows)
            for (const rtf::Paragraph& cell : row)
            {
                // A second run would mean that a cell had been filled twice.
                ASSERT_EQ(cell.runs.size(), 1u);
                EXPECT_EQ(cell.runs[0].style, "styleTable");
            }
    }
    const auto cells = [](const rtf::Table& table, std::size_t row)
    {
        std::vector<std::string> texts;
        for (const rtf::Paragraph& cell : table.rows[row])
            texts.push_back(Text(cell));
        return texts;
    };
    // The expected cells in the order of the table, lowest before highest. The records are in the
    // station's datum, so the offset is added here too.
    const auto row = [&](const hv::SExtremes& e)
    {
        return std::vector<std::string>{
            Date(e.timeOfLowest).toStdString(), Height(e.lowest + offset).toStdString(),
            Date(e.timeOfHighest).toStdString(), Height(e.highest + offset).toStdString()};
    };
    EXPECT_EQ(cells(document.tables[0], 0), row(page.GetAnnual()));
    std::vector<std::string> february = row(monthly[1]);
    february.insert(february.begin(), "February");
    EXPECT_EQ(cells(document.tables[1], 0), february);
    EXPECT_EQ(Text(document.tables[1].rows[4][0]), "July"); // June is left out
    EXPECT_EQ(cells(document.tables[2], 4), row(daily[4]));

    // The section titles in bold, each table followed by an empty paragraph.
    std::vector<std::string> titles;
    // Paragraphs without runs are the spacers after the tables; they are passed over here and
    // counted below.
    for (const rtf::Paragraph& p : document.paragraphs)
        if (!p.runs.empty())
        {
            EXPECT_EQ(p.runs[0].style, "styleBold");
            titles.push_back(Text(p));
        }
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Annual extremes for 2025 (m)", "Monthly extremes for 2025 (m)",
                                        "Daily extremes for March 2025 (m)"}));
    // Three titles and three spacers. The notes are not among them, as RefreshFromModel adds those
    // and BuildDocument does not.
    EXPECT_EQ(document.paragraphs.size(), 6u);

    const QString shown = Shown(page);
    EXPECT_TRUE(shown.contains(u"Mind the sandbanks"_s)) << shown.toStdString();
    EXPECT_EQ(page.GetFooter()->text(), port.GetHeightsDatumText());
    EXPECT_EQ(page.GetCaption(), u"Extremes"_s);
}

// The script is left empty, so no month gets a record and the annual extremes stay unset, which
// stops BuildDocument before its first title.
TEST_F(ExtremeStatsPage, AYearWithoutEventsShowsOnlyTheNotes)
{
    const auto station = Station(u"100,DOVER"_s, u"England~~Mind the ferries"_s);
    zvtest::CScriptedPortPredictor port(station.get());
    hv::CPortPageExtremeStats page(&port);
    Open(page);
    EXPECT_TRUE(page.GetDaily().empty());
    EXPECT_FALSE(page.GetAnnual().HasEvents());
    EXPECT_EQ(Shown(page).trimmed(), u"Mind the ferries"_s);
    // Shows that the sections themselves are missing, not just hidden: the document gets neither a
    // title nor a spacer.
    rtf::Document document(true, true);
    page.BuildDocument(document);
    EXPECT_TRUE(document.paragraphs.empty());
    EXPECT_TRUE(document.tables.empty());
}

// Local days run from local midnight to local midnight, 23 or 25 hours across a clock change: an event
// just after midnight belongs to the new day, one in the long day's last hour to that day.
TEST_F(ExtremeStatsPage, LocalDaysAcrossClockChanges)
{
    // The zone must be in place before the mode is switched, since mode 1 makes the page work in
    // local time.
    zvtest::CScopedEnv tz("TZ", "Europe/London");
    hv::SetTimeZoneMode(1, nullptr);
    // On 30 March London is already an hour ahead, so 23:30 UTC is 00:30 on the 31st. On 26
    // October the clocks have gone back, so 23:30 UTC is still 23:30 that day, in its 25th hour.
    const struct
    {
        const char* what;
        pvc::CDateTime time; // of the prediction
        pvc::CDateTime event;
        int day; // its local day of the month
        std::size_t days;
    } cases[] = {
        {"spring forward", At(2025, 3, 10, 12), At(2025, 3, 30, 23, 30), 31, 31},
        {"fall back", At(2025, 10, 10, 12), At(2025, 10, 26, 23, 30), 26, 31},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A zone made without arguments is the local one, here London through TZ.
        const pvc::CTimeZone london;
        const auto station = Station();
        zvtest::CScriptedPortPredictor port(station.get());
        int y, m, d;
        c.time.GetDate(y, m, d, london, pvc::CDateTime::AutomaticDst);
        // A low water at each local noon, and one high water.
        for (int day = 1; day <= int(c.days); ++day)
            port.Script().events.push_back(
                Low(pvc::CDateTime::FromLocalDateTime(y, m, day, 12, 0, 0, 0, london,
                                                      pvc::CDateTime::AutomaticDst),
                    1));
        port.Script().events.push_back(High(c.event, 5));
        // The high water was added last. Sorting restores the time order, on which keeping the
        // earlier of equal heights depends.
        std::sort(port.Script().events.begin(), port.Script().events.end(),
                  [](const auto& a, const auto& b) { return a.time < b.time; });
        hv::SetPredictionTime(c.time, nullptr);
        hv::CPortPageExtremeStats page(&port);
        Open(page);
        const auto& daily = page.GetDaily();
        ASSERT_EQ(daily.size(), c.days);
        for (std::size_t i = 0; i < daily.size(); ++i)
        {
            EXPECT_EQ(daily[i].timeOfLowest.GetDay(london, pvc::CDateTime::AutomaticDst), int(i) + 1);
            // At 5 m the event beats the day's low water of 1 m, so it must be the highest of its
            // own day and of no other. The other days have their noon event as the highest too.
            EXPECT_EQ(bool(Near(daily[i].timeOfHighest, c.event)), int(i) + 1 == c.day) << i;
        }
        EXPECT_TRUE(Shown(page).contains(Date(c.event, london))) << Shown(page).toStdString();
    }
    // Done while TZ still names London; TearDown runs only after the local variables of this test
    // are gone.
    hv::SetTimeZoneMode(0, nullptr);
}

// What makes the page ask the predictor again, and what only rewrites the text.
TEST_F(ExtremeStatsPage, WorkedOutAgainOnlyForAnotherMonthZoneOrDatum)
{
    const auto station = Station(u"1421A,OOSTENDE"_s);
    zvtest::CScriptedPortPredictor port(station.get());
    port.Script().events = YearOfEvents();
    hv::CPortPageExtremeStats page(&port);
    Open(page);
    // A calculation asks the port once for each day and once for each month: 43 times for March,
    // 42 for April. The year takes no request of its own.
    const int march = 31 + 12, april = 30 + 12; // the days of the month and the months
    // Initialising, activating and showing the page together must lead to one calculation, not
    // several.
    EXPECT_EQ(port.Script().hwlwCalls, march);
    const double offset = pvc::Metres(port.GetDatumOffset());

    // Declared outside the steps, so that the zone set in one of them stays in force for those
    // after it.
    std::optional<zvtest::CScopedEnv> tokyo;
    // The steps build on each other: feet, the other datum and Tokyo stay set once chosen, which
    // is why the later titles end in (ft). A step counts the requests it causes and names a title
    // that must then be shown.
    const struct
    {
        const char* what;
        std::function<void()> change;
        int calls;
        QString shows;
    } steps[] = {
        {"a time in the same month", [] { hv::SetPredictionTime(At(2025, 3, 30, 23, 59), nullptr); }, 0,
         u"Daily extremes for March 2025 (m)"_s},
        {"feet",
         [this]
         {
             // The page is not called here; it has to hear of the new unit through the publisher.
             // Metres are kept inside, so only the text changes.
             CAccess_ValueFormats(m_formats).ApplyHeightUnits(1);
             m_formats.publisher->Publish();
         },
         0, u"Daily extremes for March 2025 (ft)"_s},
        {"another datum",
         [this]
         {
             m_formats.verticalDatum = 1;
             m_formats.publisher->Publish();
         },
         march, u"Monthly extremes for 2025 (ft)"_s},
        {"another zone, the same month there",
         [&tokyo]
         {
             // The time is still 30 March 23:59 UTC, which is 08:59 on 31 March in Tokyo. The
             // month stays the same, so the zone alone must cause the new calculation.
             tokyo.emplace("TZ", "Asia/Tokyo");
             hv::SetTimeZoneMode(1, nullptr);
         },
         march, u"Daily extremes for March 2025 (ft)"_s},
        {"another month", [] { hv::SetPredictionTime(At(2025, 4, 1, 0), nullptr); }, april,
         u"Daily extremes for April 2025 (ft)"_s},
        // Tokyo's 2026 holds only the events of the last hours of 2025 in UTC: no day of April has one.
        {"the same month of another year", [] { hv::SetPredictionTime(At(2026, 4, 1, 0), nullptr); }, april,
         u"Monthly extremes for 2026 (ft)"_s},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.what);
        // The counter runs on through all the steps, so only the difference belongs to this one.
        const int before = port.Script().hwlwCalls;
        s.change();
        EXPECT_EQ(port.Script().hwlwCalls - before, s.calls);
        EXPECT_TRUE(Shown(page).contains(s.shows)) << Shown(page).toStdString();
        if (std::string(s.what) == "another datum")
        {
            // The stored heights are the station's own and do not move with the datum; the shown
            // text has to carry the new offset.
            const double moved = pvc::Metres(port.GetDatumOffset());
            EXPECT_NE(moved, offset);
            EXPECT_TRUE(Shown(page).contains(Height(page.GetAnnual().highest + moved)));
        }
    }
    // After the last step no day of April 2026 has an event, so the daily section must be gone and
    // not left over from April 2025.
    EXPECT_FALSE(Shown(page).contains(u"Daily"_s));
    // The low water of 31 December 2025 at 21:00 UTC falls on 1 January 2026 at 06:00 in Tokyo, so
    // January has a record although the script ends with 2025 in UTC.
    EXPECT_EQ(page.GetMonthly()[0].timeOfHighest.GetYear(pvc::CTimeZone(), pvc::CDateTime::AutomaticDst),
              2026);
    hv::SetTimeZoneMode(0, nullptr);
}
// A datum offset a few millimetres away is a change that works the tables out again; less than a
// millimetre is none.
TEST(ExtremeStatsOffsetChange, CountsWholeMillimetres)
{
    // A NaN offset must not count as a change against itself, or every refresh would work the
    // tables out again.
    const double nan = std::nan("");
    // The sign is that of built minus new. From 1.25 to 1.2535 m is -3.5 mm and is cut to -3, 0.9
    // mm is cut to 0, and the 1e15 mm of the last row stop at INT_MAX.
    const struct
    {
        double built, offset;
        int change;
    } cases[] = {
        {0, 0.003, -3},  {0.003, 0, 3}, {1.25, 1.2535, -3}, {0, 0.0009, 0},
        {nan, nan, 0},   {nan, 0, -1},  {0, nan, 1},        {0, -1e12, INT_MAX},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.built << " to " << c.offset);
        // The function is static, so these cases need neither a page nor the settings of the
        // fixture.
        EXPECT_EQ(hv::CPortPageExtremeStats::OffsetChange(pvc::CDistance(c.built, pvc::CDistance::Metres),
                                                          pvc::CDistance(c.offset, pvc::CDistance::Metres)),
                  c.change);
    }
}
} // namespace
