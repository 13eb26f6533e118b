// The tide-over periods page over a scripted port: its sentences and heading, the periods against an
// analytic tide to the minute, the styles of its runs, and the height box: its default, its conversion
// when the units or the datum change, and a box that reads nothing usable.

#include "doc/widgets/PortPageStats.h"
#include "doc/widgets/PortPageTesting.h"

#include "core/AccessValueFormats.h"
#include "core/ApplicationValueFormats.h"
#include "core/FormatterDBs.h"
#include "doc/Interests.h"
#include "doc/widgets/PageTestHelpers.h"
#include "mfcx/widgets/Message.h"
#include "pvcui/DateTimeFormatter.h"
#include "pvcui/DateTimeFormatterDB.h"
#include "pvcui/widgets/DistanceCtrl.h"
#include "rtf/Document.h"
#include "testing/widgets/WidgetTest.h"

#include <QLabel>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

using namespace Qt::StringLiterals;

namespace
{
using zvtest::pages::At;
using zvtest::pages::M;
using zvtest::pages::Text;
using zvtest::pages::Utc;

// Midnight of the day on which SetUp puts the prediction time, so the scripted tide and an opened
// page's window begin together.
const pvc::CDateTime kStart = At(2025, 3, 14, 0);
// This is 745.2 minutes, not a whole number, so the crossings fall at a different fraction of a
// minute from one cycle to the next.
constexpr double kPeriodHours = 12.42;

// A semi-diurnal tide between 0.5 and 3.5 m, rising through 2 m at the window's start.
std::optional<double> StatsTide(const pvc::CDateTime& t)
{
    // The difference of two times is in days, hence the 24. A quarter cycle in, at 3.105 hours,
    // the sine is 1 and the height 3.5 m.
    const double hours = (t - kStart).GetValue() * 24;
    return 2 + 1.5 * std::sin(2 * std::numbers::pi * hours / kPeriodHours);
}

// Gives each test its own value formats, zone mode 0 and a fixed prediction time. These are
// settings of the whole application, so the earlier mode and time are kept in members and put back
// at the end.
class TideOverPage : public zvtest::WidgetTest
{
protected:
    void SetUp() override
    {
        m_formats.registries = hv::CreateFormatterDBs();
        m_formats.verticalDatum = 0;
        hv::SetApplicationValueFormats(&m_formats);
        m_mode = hv::GetTimeZoneMode();
        hv::SetTimeZoneMode(0, nullptr);
        m_time = hv::GetPredictionTime();
        // A time well inside the day: an opened page has to go back to midnight by itself to agree
        // with kStart.
        hv::SetPredictionTime(At(2025, 3, 14, 10, 47), nullptr);
    }
    void TearDown() override
    {
        hv::SetPredictionTime(m_time, nullptr);
        hv::SetTimeZoneMode(m_mode, nullptr);
        // The application holds a pointer to a member of this fixture, which must be withdrawn
        // before the fixture is destroyed.
        hv::SetApplicationValueFormats(nullptr);
        WidgetTest::TearDown();
    }
    // The counter gives each station a long name of its own, and with it its own record in the
    // per-port store, so nothing kept for one test's port is found by another's.
    std::unique_ptr<hv::CFeature_Point> Station(const QString& objectName = u"100,DOVER"_s,
                                                const QString& inform = u"England"_s)
    {
        return zvtest::MakePortStation(objectName, inform, u"021"_s,
                                       s57::LongForeignPointer{553, std::uint32_t(++s_next), 1});
    }
    // Uses the unit the application's height formatters have at the moment of the call, so an
    // expectation made after a change of units is in the new unit.
    static QString Height(double metres)
    {
        const auto db = CAccess_ValueFormats(*hv::GetApplicationValueFormats()).GetHeightFormatterDB();
        return pvcui::FormatDistance(M(metres), *db->Get(db->unit));
    }
    static QString Date(const pvc::CDateTime& t)
    {
        const auto db = hv::GetApplicationDateTimes();
        QString text;
        db->Get(1, 2, Utc(), db->GetLocale(), db->GetDstMode())->Format(text, t);
        return text;
    }
    // Initialisation has to come first: it binds the height box and gives it the value that a
    // refresh reads.
    static void Open(hv::CPortPageStats& page)
    {
        page.EnsureInitialised();
        page.OnSetActive();
        page.show();
    }
    static QString Shown(const hv::CPortPageStats& page)
    {
        return page.GetRichText()->GetView()->toPlainText();
    }

    hv::SValueFormats m_formats;
    int m_mode = 0;
    pvc::CDateTime m_time;
    static inline int s_next = 0;
};

// BuildDocument is called on a page that was not opened, so the height and the start are the
// test's own and the box plays no part. The heights 3.6 and 0.4 lie just outside the tide's range
// of 0.5 to 3.5 m, which makes one never exceeded and the other exceeded throughout.
TEST_F(TideOverPage, HeadingAndSentenceForEachOutcome)
{
    const QString heading =
        u"Predicted periods when the tide is over %1 (entered below)%2 for the next 30 days."_s;
    const struct
    {
        const char* what;
        QString number;
        double height;
        bool failAtStart;
        QString sentence; // %1: the height shown
    } cases[] = {
        {"above the highest tide", u"100,DOVER"_s, 3.6, false, u"The water level is never over %1"_s},
        {"below the lowest tide", u"100,DOVER"_s, 0.4, false, u"The water level is always over %1"_s},
        {"no height at the start", u"100,DOVER"_s, 2, true, u"Unable to predict heights for this port"_s},
        {"a named datum below the station's", u"1421A,OOSTENDE"_s, 3.6, false,
         u"The water level is never over %1"_s},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto station = Station(c.number);
        zvtest::CScriptedPortPredictor port(station.get());
        port.Script().height = [&](const pvc::CDateTime& t)
        { return c.failAtStart && t == kStart ? std::nullopt : StatsTide(t); };
        hv::CPortPageStats page(&port);
        rtf::Document document(true, true);
        page.BuildDocument(document, kStart, c.height);
        // The heading, the sentence and the empty closing paragraph.
        ASSERT_EQ(document.paragraphs.size(), 3u);
        EXPECT_TRUE(document.tables.empty());
        // The height goes in over the station's datum but is written over the chosen one, so the
        // offset is added as the page adds it.
        const QString shown = Height(c.height + pvc::Metres(port.GetDatumOffset()));
        const QString datum = port.GetDatumName();
        EXPECT_EQ(Text(document.paragraphs[0]),
                  heading.arg(shown, datum.isEmpty() ? QString() : u" above "_s + datum).toStdString());
        // Uses replace and not arg because one of the sentences has no %1, for which arg would
        // print a warning. The copy is needed since replace changes the string in place.
        EXPECT_EQ(Text(document.paragraphs[1]), QString(c.sentence).replace(u"%1"_s, shown).toStdString());
        EXPECT_TRUE(document.paragraphs[2].runs.empty());
        // One prediction a minute for 30 days of 1440 minutes is 43200. A failure at the first
        // minute ends the scan after that single call.
        EXPECT_EQ(port.Script().heightCalls, c.failAtStart ? 1 : 43200);
    }
}

// The first minute strictly over and the last one, from where the tide crosses the height: a failed
// minute ends a period, and never starts one.
TEST_F(TideOverPage, PeriodsAreTheAnalyticCrossingsToTheMinute)
{
    const double height = 3;
    // Solving 2 + 1.5 sin x = 3 gives sin x = 2/3, so the tide rises through 3 m about 1.442 hours
    // into a cycle. By symmetry it falls through it the same time before the half cycle, at about
    // 4.768 hours.
    const double rise = kPeriodHours * std::asin(2.0 / 3) / (2 * std::numbers::pi); // hours into a cycle
    const double fall = kPeriodHours / 2 - rise;
    const auto minute = [](double hours) { return kStart + pvc::CDateTimeSpan::FromDays(hours / 24); };
    std::vector<hv::SPeriod> expected;
    for (int k = 0; rise + k * kPeriodHours < 30 * 24; ++k)
    {
        // In the first cycle these are about 86.55 and 286.05 minutes, so the first minute over
        // the height is 87 and the last is 286: the rise is rounded up, the fall down.
        const double up = (rise + k * kPeriodHours) * 60, down = (fall + k * kPeriodHours) * 60;
        // A fall beyond the window leaves the end uninitialised, which the table shows as three
        // dots.
        expected.push_back({minute(std::ceil(up) / 60),
                            down < 30 * 1440 ? minute(std::floor(down) / 60) : pvc::CDateTime()});
    }
    ASSERT_GT(expected.size(), 50u);

    // A failure inside the third period splits it; one between the periods starts nothing.
    const pvc::CDateTime inside = expected[2].start + pvc::CDateTimeSpan::FromDays(30.0 / 1440);
    // An hour after the third period the tide is still below 3 m, as about 546 minutes pass
    // between a fall and the next rise. This has to be worked out before the end of that period is
    // overwritten below.
    const pvc::CDateTime between = expected[2].end + pvc::CDateTimeSpan::FromDays(60.0 / 1440);
    const auto station = Station();
    zvtest::CScriptedPortPredictor port(station.get());
    // The scan's minutes are sums of steps: compared to within a second.
    const auto near = [](const pvc::CDateTime& a, const pvc::CDateTime& b)
    { return std::fabs((a - b).GetValue()) * 86400 < 1; };
    port.Script().height = [&](const pvc::CDateTime& t)
    { return near(t, inside) || near(t, between) ? std::nullopt : StatsTide(t); };
    const pvc::CDateTimeSpan step = pvc::CDateTimeSpan::FromDays(1.0 / 1440);
    // The second half takes the period's old end, so it is inserted before the first half is cut.
    // The failed minute belongs to neither: the first half stops one step before it and the second
    // starts one step after.
    expected.insert(expected.begin() + 3, {inside + step, expected[2].end});
    expected[2].end = inside + (-step);

    hv::CPortPageStats page(&port);
    rtf::Document document(true, true);
    page.BuildDocument(document, kStart, height);
    ASSERT_EQ(document.tables.size(), 1u);
    const rtf::Table& table = document.tables[0];
    // One row for the column headings, hence the index i + 1 below.
    ASSERT_EQ(table.rows.size(), expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(Text(table.rows[i + 1][0]), Date(expected[i].start).toStdString());
        EXPECT_EQ(Text(table.rows[i + 1][1]),
                  expected[i].end.IsUninitialised() ? "..." : Date(expected[i].end).toStdString());
    }
}

// The height climbs from 0 to 4.00 m in 400 minutes and falls back in the next 400. Minutes 200
// and 600 give exactly 2.0, equal to the threshold, so the first period runs from minute 201,
// which is 03:21, to minute 599, which is 09:59.
TEST_F(TideOverPage, AMinuteAtTheHeightIsNotOver)
{
    // Whole centimetres a minute: 2.00 m at minute 200 and at minute 600, over it between.
    const auto station = Station();
    zvtest::CScriptedPortPredictor port(station.get());
    port.Script().height = [](const pvc::CDateTime& t)
    {
        // Rounded because the difference in days is seldom an exact multiple of a minute; cutting
        // off the fraction could give the minute before and shift the expected edges.
        const long m = std::lround((t - kStart).GetValue() * 1440) % 800;
        return std::optional<double>((m <= 400 ? m : 800 - m) / 100.0);
    };
    hv::CPortPageStats page(&port);
    rtf::Document document(true, true);
    page.BuildDocument(document, kStart, 2);
    ASSERT_EQ(document.tables.size(), 1u);
    const rtf::Table& table = document.tables[0];
    ASSERT_GT(table.rows.size(), 2u);
    EXPECT_EQ(Text(table.rows[1][0]), Date(At(2025, 3, 14, 3, 21)).toStdString());
    EXPECT_EQ(Text(table.rows[1][1]), Date(At(2025, 3, 14, 9, 59)).toStdString());
}

TEST_F(TideOverPage, EveryRunButTheClosingOnesIsInTheTableStyle)
{
    // The text between the double tildes is what the page has to show as the station's notes.
    const auto station = Station(u"100,DOVER"_s, u"England~~Keep clear of the ferries~~"_s);
    zvtest::CScriptedPortPredictor port(station.get());
    port.Script().height = StatsTide;
    hv::CPortPageStats page(&port);
    Open(page);
    const std::string rtf = page.GetRichText()->GetRTF();
    EXPECT_NE(rtf.find("styleTable"), std::string::npos);
    EXPECT_NE(rtf.find("styleBold"), std::string::npos);

    // Built afresh at 3 m because the open page starts at 5 m, which this tide does not reach, and
    // so shows a sentence and no table.
    rtf::Document document(true, true);
    page.BuildDocument(document, kStart, 3);
    ASSERT_EQ(document.tables.size(), 1u);
    std::size_t runs = 0;
    for (const auto& row : document.tables[0].rows)
        for (const rtf::Paragraph& cell : row)
            for (const rtf::Text& run : cell.runs)
            {
                EXPECT_EQ(run.style, "styleTable");
                ++runs;
            }
    // Three columns with exactly one run in each cell, the heading row included.
    EXPECT_EQ(runs, document.tables[0].rows.size() * 3);
    EXPECT_TRUE(document.tables[0].rows[0][0].runs[0].bold);
    ASSERT_EQ(document.paragraphs[0].runs.size(), 1u);
    EXPECT_EQ(document.paragraphs[0].runs[0].style, "styleTable");
    EXPECT_TRUE(document.paragraphs.back().runs.empty());
    EXPECT_TRUE(Shown(page).contains(u"Keep clear of the ferries"_s)) << Shown(page).toStdString();
    EXPECT_EQ(page.GetFooter()->text(), port.GetHeightsDatumText());
    EXPECT_EQ(page.GetCaption(), u"High"_s);
}

// The box starts 5 m above the station's datum, shown over the chosen datum; the units and the datum
// change what the box shows, never the station's height nor the periods.
TEST_F(TideOverPage, TheBoxKeepsTheStationsHeightAcrossUnitsAndDatums)
{
    const auto station = Station(u"1421A,OOSTENDE"_s);
    zvtest::CScriptedPortPredictor port(station.get());
    // Raised by 3 m to run from 3.5 to 6.5 m, so the box's starting height of 5 m is crossed and
    // the page shows a table.
    port.Script().height = [](const pvc::CDateTime& t) { return StatsTide(t).value() + 3; };
    hv::CPortPageStats page(&port);
    Open(page);
    const double offset = pvc::Metres(port.GetDatumOffset());
    ASSERT_NE(offset, 0);
    EXPECT_DOUBLE_EQ(pvc::Metres(page.GetHeightCtrl()->GetValue()), 5 + offset);
    EXPECT_DOUBLE_EQ(page.GetHeight(), 5);
    // Takes the text from the table's headings on. The page's heading is left out because its
    // height figure changes with the units and the datum, while the periods must not.
    const auto periods = [&page]
    {
        const QString text = Shown(page);
        return text.mid(text.indexOf(u"From"_s));
    };
    const QString before = periods();
    ASSERT_TRUE(before.contains(u"Duration"_s));

    CAccess_ValueFormats(m_formats).ApplyHeightUnits(1);
    m_formats.publisher->Publish();
    // A tolerance is enough here: the offset has been subtracted and added again, which can
    // disturb the last digits.
    EXPECT_NEAR(pvc::Metres(page.GetHeightCtrl()->GetValue()), 5 + offset, 1e-9);
    EXPECT_EQ(page.GetHeightCtrl()->GetFormatter()->GetUnit(), pvc::CDistance::Feet);
    EXPECT_EQ(periods(), before);
    EXPECT_TRUE(Shown(page).contains(Height(5 + offset))) << Shown(page).toStdString();

    m_formats.verticalDatum = 1;
    // Read after the datum was switched, so this is the port's offset over the new datum. The page
    // has not been told yet.
    const double other = pvc::Metres(port.GetDatumOffset());
    ASSERT_NE(other, offset);
    m_formats.publisher->Publish();
    EXPECT_NEAR(pvc::Metres(page.GetHeightCtrl()->GetValue()), 5 + other, 1e-9);
    EXPECT_NEAR(page.GetHeight(), 5, 1e-9);
    EXPECT_EQ(periods(), before);
}

// An empty box or an absurd height keeps the last height it gave; an edit reaches the page through the
// box's message.
TEST_F(TideOverPage, ABoxWithoutAUsableHeightKeepsTheLastOne)
{
    const auto station = Station();
    zvtest::CScriptedPortPredictor port(station.get());
    port.Script().height = StatsTide;
    hv::CPortPageStats page(&port);
    Open(page);
    // The cases share one page and depend on their order: the empty and the absurd value must
    // leave the 3.6 of the first, and the last case shows that the box is read again once it holds
    // a usable height.
    const struct
    {
        const char* what;
        pvc::CDistance shown;
        double height;
    } cases[] = {
        {"a height", M(3.6), 3.6},
        {"empty", pvc::CDistance::Invalid(), 3.6},
        {"absurd", M(2e6), 3.6},
        {"another height", M(0.4), 0.4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        page.GetHeightCtrl()->SetValue(c.shown);
        // Gives the page the same message as an edit in the box. The refresh is complete when the
        // call returns, so the height and the text can be checked at once.
        EXPECT_EQ(mfcx::SendMessage(&page, hv::CStatisticsPage::kRefreshMessage), 0);
        EXPECT_DOUBLE_EQ(page.GetHeight(), c.height);
        // The tide stays between 0.5 and 3.5 m, so 3.6 has to read as never over and 0.4 as always
        // over.
        EXPECT_TRUE(
            Shown(page).contains((c.height > 2 ? u"never over "_s : u"always over "_s) + Height(c.height)))
            << Shown(page).toStdString();
    }
}
} // namespace
