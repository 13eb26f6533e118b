// The rates table and the stream's sheet: the interval's grid and the local days, the copied texts with
// the 0.05-knot cut in knots and metres per second, printing over numbered pages, and the sheet's tabs
// with the interval combo that refreshes the rates alone.

#include "doc/widgets/StreamRatesTableWnd.h"

#include "core/ApplicationValueFormats.h"
#include "core/FormatterDBs.h"
#include "doc/Doc.h"
#include "doc/PropSheet.h"
#include "doc/widgets/PredictorPages.h"
#include "doc/widgets/SimplePrintText.h"
#include "doc/widgets/StreamFormats.h"
#include "doc/widgets/StreamPageRateTable.h"
#include "doc/widgets/StreamPageTidalDiamond.h"
#include "doc/widgets/StreamPageVector.h"
#include "doc/widgets/StreamTesting.h"
#include "doc/widgets/TideHeightWnd.h"
#include "doc/widgets/PageTestHelpers.h"
#include "mfcx/widgets/XPropSheet.h"
#include "pmx/LocaleProvider.h"
#include "testing/ScopedEnv.h"
#include "testing/widgets/PdfPrinting.h"
#include "testing/widgets/WidgetTest.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QFile>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;
namespace st = zvtest::stations;

namespace
{
using zvtest::pages::At;
using zvtest::pages::kKnot;
using zvtest::pages::Utc;

// Rounding comes before the remainder because a DATE counts days as a double, so a whole hour may
// lie a hair below its value: 9.9999999 hours still gives 10. It suits samples on the hour only,
// since 10:45 would count as 11.
int HourOf(DATE date)
{
    return int(std::lround(date * 24)) % 24;
}

class StreamRates : public zvtest::WidgetTest
{
protected:
    // Puts the test's own cell, formats, zone mode and prediction time in place, keeping the
    // earlier mode and time for TearDown. The prediction time of 10:47 lies off each interval's
    // grid, so a start that was not put back shows up.
    void SetUp() override
    {
        st::Load(m_cell, zvtest::StreamCell());
        m_formats.registries = hv::CreateFormatterDBs();
        hv::SetApplicationValueFormats(&m_formats);
        m_mode = hv::GetTimeZoneMode();
        hv::SetTimeZoneMode(0, nullptr);
        m_time = hv::GetPredictionTime();
        hv::SetPredictionTime(At(2025, 3, 14, 10, 47), nullptr);
    }
    // Deferred deletions are delivered first, so that widgets waiting for them go while the
    // formats and the zone mode they may use are still set. The application's pointer to m_formats
    // must be cleared here, because the fixture owns that object and dies next.
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        hv::SetStationPageMakers({});
        hv::SetPredictionTime(m_time, nullptr);
        hv::SetTimeZoneMode(m_mode, nullptr);
        hv::SetApplicationValueFormats(nullptr);
        WidgetTest::TearDown();
    }
    hv::CFeature_Point* Station(const char16_t* number)
    {
        return st::ByNumber(m_cell, QString::fromUtf16(number));
    }
    // Takes a page through initialisation, activation and showing without a property sheet around
    // it, so a test can work on a single page.
    template <class Page> static void Open(Page& page)
    {
        page.EnsureInitialised();
        page.OnSetActive();
        page.show();
    }
    // By the hour of the day: 1 knot east, 0.04 knot, no answer, exactly 0.05 knot north.
    static void ScriptFourKinds(zvtest::CScriptedStream& script)
    {
        // The hour picks the answer, so the test must ask on whole hours. The failing kind still
        // writes the rate of 0.05 knot, so an empty cell can come only from the result code, not
        // from a zero rate.
        script.velocity = [](DATE date, double* rate, double* bearing, tagResultCode* result)
        {
            // For example, 10:00 gives 10 % 4 = 2, the failure, and 12:00 gives 0, one knot
            // towards 090.
            const int kind = HourOf(date) % 4;
            *rate = kind == 0 ? kKnot : kind == 1 ? 0.04 * kKnot : 0.025722222222222226;
            *bearing = kind == 0 ? 90 : kind == 1 ? 45 : 0;
            *result = kind == 2 ? Result_NotInitialised : Result_Success;
            return S_OK;
        };
    }

    // The expected texts hold decimal points and English words, so the locale is fixed rather than
    // taken from the machine.
    pmx::CScopedLocaleProvider m_locale{pmx::CFixedLocaleProvider::EnglishUS()};
    hv::CDoc m_doc;
    // SetUp hands out this member's address, so it has to outlive every use made through the
    // application's formats.
    hv::SValueFormats m_formats;
    hv::CCell_AreaData m_cell{hv::CAreaNumber(1), 3};
    int m_mode = 0;
    pvc::CDateTime m_time;
};

// Runs each interval code from the same off-grid time and checks the start, the number of samples
// and the grouping by day.
TEST_F(StreamRates, SamplesFollowTheIntervalsGridOverSevenLocalDays)
{
    zvtest::CTestStream stream(Station(u"T1"));
    stream.Script();
    hv::CStreamRatesTableWnd table(&stream);
    const struct
    {
        // Code 0 stands for the codes outside 1 to 5 and must behave like 5, with 60 minutes.
        int code;
        int minutes;
        pvc::CDateTime first;
    } cases[] = {
        {1, 5, At(2025, 3, 14, 10, 45)},  {2, 10, At(2025, 3, 14, 10, 40)}, {3, 20, At(2025, 3, 14, 10, 40)},
        {4, 30, At(2025, 3, 14, 10, 30)}, {5, 60, At(2025, 3, 14, 10, 0)},  {0, 60, At(2025, 3, 14, 10, 0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(hv::GetStreamIntervalMinutes(c.code), c.minutes);
        table.SetData(At(2025, 3, 14, 10, 47), c.code);
        // The count depends on the interval alone: 7 * 1440 / 5 = 2016 samples at five minutes,
        // 168 at an hour.
        ASSERT_EQ(table.GetSampleCount(), std::size_t(7 * 1440 / c.minutes));
        const auto& days = table.GetDays();
        // Seven times 24 hours from mid-morning touch eight local dates, the first and the last of
        // them in part.
        ASSERT_EQ(days.size(), 8u);
        EXPECT_EQ(days.front().front().time, c.first);
        for (const auto& day : days)
            for (const auto& sample : day)
            {
                EXPECT_TRUE(sample.time.IsSameLocalDay(day.front().time, Utc()));
                EXPECT_TRUE(sample.valid);
            }
    }
    // With no samples there is still one day, an empty one, so code that takes the first day's
    // front sample has to check for it.
    table.Rebuild(0);
    EXPECT_EQ(table.GetDays().size(), 1u);
    EXPECT_TRUE(table.GetDays().front().empty());
}

TEST_F(StreamRates, LocalDaysOfTheDisplayZoneAndItsModeRegroup)
{
    // Without the zone's file the TZ setting could not give Tokyo's offset, and the expected
    // groups would be wrong for a reason outside the table.
    if (!QFile::exists(u"/usr/share/zoneinfo/Asia/Tokyo"_s))
        GTEST_SKIP() << "no tz database";
    zvtest::CScopedEnv tz("TZ", "Asia/Tokyo");
    zvtest::CTestStream stream(Station(u"T1"));
    stream.Script();
    hv::CStreamRatesTableWnd table(&stream);
    QWidget page;
    page.resize(400, 300);
    new QWidget(&page);
    hv::SetTimeZoneMode(1, nullptr);
    table.SetData(At(2025, 3, 14, 10, 47), 5);
    // 10:00 UTC is 19:00 in Tokyo: the first day ends at 15:00 UTC.
    ASSERT_GE(table.GetDays().size(), 2u);
    // 19:00 to 23:00 in Tokyo are five hourly rows; the next sample, at 15:00 UTC, is local
    // midnight and opens the second day.
    EXPECT_EQ(table.GetDays()[0].size(), 5u);
    EXPECT_EQ(table.GetDays()[1].front().time, At(2025, 3, 14, 15));
    // Back to UTC: the first day runs to midnight UTC.
    hv::SetTimeZoneMode(0, nullptr);
    // After this call the same instants must be regrouped: 10:00 to 23:00 UTC make 14 rows in the
    // first day.
    table.OnChanged(nullptr);
    EXPECT_EQ(table.GetDays()[0].size(), 14u);
    EXPECT_EQ(table.GetDays()[1].front().time, At(2025, 3, 15, 0));
    // The grid is the display zone's: 10:47 UTC is 16:17 in India, whose 20-minute grid gives 16:00.
    zvtest::CScopedEnv india("TZ", "Asia/Kolkata");
    hv::SetTimeZoneMode(1, nullptr);
    table.SetData(At(2025, 3, 14, 10, 47), 3);
    // 16:00 in India is 10:30 UTC. A grid laid on UTC would have given 10:40, so the half-hour
    // offset tells the two apart.
    EXPECT_EQ(table.GetDays()[0].front().time, At(2025, 3, 14, 10, 30));
}

// Compares whole lines of both copied texts, with the heading and the footer cut away by length
// after checking that they are there.
TEST_F(StreamRates, TextsLeaveTheDirectionBelowTheCutAndFailedRatesEmpty)
{
    zvtest::CTestStream stream(Station(u"T1"));
    ScriptFourKinds(stream.Script());
    hv::CStreamRatesTableWnd table(&stream);
    table.SetData(At(2025, 3, 14, 10, 47), 5);
    const pvc::CDateTime now = At(2025, 3, 14, 10, 47);
    const QString heading = CSimplePrintText(&stream, &now).GetHeaderText() + u"\r\n\r\n"_s;
    const QString footer = CSimplePrintText::GetStreamFooter(&stream) + u"\r\n"_s;
    // The comma-separated text uses time style 1 and the fixed-width text style 0, so the style is
    // an argument.
    const auto timeText = [](int day, int hour, int style)
    { return hv::FormatShownTime(style, 2, At(2025, 3, day, hour), Utc()); };

    const QString csv = table.GetCsvText();
    ASSERT_TRUE(csv.startsWith(heading));
    ASSERT_TRUE(csv.endsWith(footer));
    QStringList lines = csv.mid(heading.size(), csv.size() - heading.size() - footer.size()).split(u"\r\n"_s);
    // One column heading, 168 hourly rows, and the empty piece that split leaves after the last
    // line break.
    ASSERT_EQ(lines.size(), 1 + 168 + 1);
    EXPECT_EQ(lines[0], u"Time,Rate (kn),Bearing(°)"_s);
    // 10:00 is of kind 2 (no answer), 11:00 of kind 3 (0.05 knot north), 12:00 of kind 0, 13:00 of kind 1.
    EXPECT_EQ(lines[1], timeText(14, 10, 1) + u",,"_s);
    // Exactly 0.05 knot is on the shown side of the cut: the rate rounds up to 0.1 and the bearing
    // 000 appears.
    EXPECT_EQ(lines[2], timeText(14, 11, 1) + u",0.1,000"_s);
    EXPECT_EQ(lines[3], timeText(14, 12, 1) + u",1.0,090"_s);
    // 0.04 knot is a valid rate that rounds to 0.0, so only the bearing stays empty; the failed
    // row above loses both.
    EXPECT_EQ(lines[4], timeText(14, 13, 1) + u",0.0,"_s);
    EXPECT_TRUE(lines[168].isEmpty() == false);

    const QString fixed = table.GetFixedText();
    ASSERT_TRUE(fixed.startsWith(heading));
    ASSERT_TRUE(fixed.endsWith(footer));
    lines = fixed.mid(heading.size(), fixed.size() - heading.size() - footer.size()).split(u"\r\n"_s);
    // Eight days, each an empty line, its date and its rows.
    ASSERT_EQ(lines.size(), 8 * 2 + 168 + 1);
    EXPECT_TRUE(lines[0].isEmpty());
    EXPECT_EQ(lines[1], hv::FormatShownDate(At(2025, 3, 14, 10), Utc()));
    // Each of the three cells is right-aligned in ten characters with a space between, and a
    // failed row keeps its padding so that the columns stay in line.
    EXPECT_EQ(lines[2], u"%1 %2 %3"_s.arg(timeText(14, 10, 0), 10).arg(QString(), 10).arg(QString(), 10));
    EXPECT_EQ(lines[3], u"%1     0.1 kn       000°"_s.arg(timeText(14, 11, 0), 10));
    EXPECT_EQ(lines[4], u"%1     1.0 kn       090°"_s.arg(timeText(14, 12, 0), 10));
    EXPECT_EQ(lines[5], u"%1     0.0 kn           "_s.arg(timeText(14, 13, 0), 10));
    EXPECT_TRUE(lines[16].isEmpty());
    EXPECT_EQ(lines[17], hv::FormatShownDate(At(2025, 3, 15, 0), Utc()));

    // The samples stay as they are; only the texts made after this call change their unit. One
    // knot is 0.514 m/s and shows as 0.51.
    ASSERT_TRUE(CAccess_ValueFormats(m_formats).ApplyStreamVelocityUnits(1));
    lines = table.GetCsvText().mid(heading.size()).split(u"\r\n"_s);
    EXPECT_EQ(lines[0], u"Time,Rate (m/s),Bearing(°)"_s);
    EXPECT_EQ(lines[3], timeText(14, 12, 1) + u",0.51,090"_s);
    EXPECT_TRUE(table.GetFixedText().contains(u"0.51 m/s"_s));
}

// Prints a whole job to a PDF and reads it back, then drives DrawPage by hand for the page that is
// too small.
TEST_F(StreamRates, PrintsOverNumberedPagesWithHeaderAndFooter)
{
    if (!zvtest::HasPoppler())
        GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are needed to read the PDFs";
    QTemporaryDir folder;
    const QString file = folder.filePath(u"rates.pdf"_s);
    zvtest::CScopedPdfPrinter pdf(file);
    zvtest::CTestStream stream(Station(u"T1"));
    stream.Script();
    hv::CStreamPageRateTable page(&stream);
    Open(page);
    // The five-minute interval gives 2016 rows, enough to need more than two pages.
    page.GetTable()->SetData(At(2025, 3, 14, 10, 47), 1);
    page.GetTable()->OnPrint();
    const int n = zvtest::PdfPageCount(file);
    EXPECT_GT(n, 2);
    const QString text = zvtest::PdfText(file);
    EXPECT_TRUE(text.contains(u"DOVER STRAIT"_s, Qt::CaseInsensitive)) << text.left(2000).toStdString();
    EXPECT_TRUE(text.contains(u"Page %1"_s.arg(n)));
    EXPECT_EQ(text.count(u"Printed by Zelvane"_s), n);
    EXPECT_TRUE(text.contains(hv::FormatShownTime(0, 2, At(2025, 3, 14, 10, 45), Utc())));
    // The last of the 2016 samples lies 2015 * 5 minutes after 10:45 on the 14th, which is 10:40
    // on the 21st. Finding it shows that the end was printed too.
    EXPECT_TRUE(text.contains(hv::FormatShownTime(0, 2, At(2025, 3, 21, 10, 40), Utc())));
    // The cursor's day equals the number of days once all is drawn, which is the state in which
    // HasMorePages turns false.
    EXPECT_EQ(page.GetTable()->GetPrintCursor().first, page.GetTable()->GetDays().size());

    // A page too small for a heading and a row takes nothing and leaves the cursor: the job stops there
    // instead of printing empty pages.
    hv::CStreamRatesTableWnd& table = *page.GetTable();
    // Puts the cursor back to the first row, which the finished job left behind the last day.
    table.BeginPrinting({});
    QImage image(600, 800, QImage::Format_RGB32);
    QPainter dc(&image);
    EXPECT_FALSE(table.DrawPage(dc, QRect(0, 0, 600, 12), true));
    EXPECT_EQ(table.GetPrintCursor(), std::make_pair(std::size_t(0), std::size_t(0)));
    EXPECT_TRUE(table.DrawPage(dc, QRect(0, 0, 600, 800), true));
    EXPECT_NE(table.GetPrintCursor(), std::make_pair(std::size_t(0), std::size_t(0)));
}

// Opens the real sheet for a station with a reference port and for one without, and counts the
// velocity calls made by a change of interval.
TEST_F(StreamRates, SheetTabsAndTheComboRefreshingOnlyTheRates)
{
    hv::InstallStationPages(nullptr);
    const struct
    {
        const char16_t* number;
        int pages;
    } cases[] = {{u"T1", 5}, {u"T2", 4}};
    // T1 is linked to the port P1 and has five pages; T2 has no reference and one page fewer. The
    // first three pages are the same for both.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(QString::fromUtf16(c.number).toStdString());
        zvtest::CTestStream stream(Station(c.number));
        zvtest::CScriptedStream& script = stream.Script();
        ASSERT_TRUE(stream.OpenPropertySheet(nullptr, false));
        hv::CPropSheet* sheet = stream.GetPropertySheet();
        ASSERT_EQ(sheet->GetPageCount(), c.pages);
        EXPECT_NE(dynamic_cast<hv::CStreamPageVector*>(sheet->GetPage(0)), nullptr);
        EXPECT_NE(dynamic_cast<hv::CStreamPageTidalDiamond*>(sheet->GetPage(1)), nullptr);
        auto* rates = dynamic_cast<hv::CStreamPageRateTable*>(sheet->GetPage(2));
        ASSERT_NE(rates, nullptr);
        sheet->SetActivePage(2);
        QCoreApplication::processEvents();
        ASSERT_EQ(rates->GetIntervalCombo()->count(), 5);
        EXPECT_EQ(rates->GetIntervalCombo()->currentText(), u"1 Hour"_s);
        EXPECT_EQ(rates->GetSelectedCode(), 5);
        EXPECT_EQ(rates->GetTable()->GetSampleCount(), 168u);
        // Opening the sheet and its pages may already have asked for velocities, so only the
        // difference from here on counts.
        const int before = script.velocityCalls;
        rates->GetIntervalCombo()->setCurrentIndex(0);
        // Setting the index from code does not emit the combo's activated signal, so the handler
        // is called directly, as for a user's choice.
        rates->OnSelendokInterval();
        EXPECT_EQ(rates->GetSelectedCode(), 1);
        // 2016 is one call for each five-minute sample. One more would mean that another page was
        // refreshed as well.
        EXPECT_EQ(script.velocityCalls - before, 2016);
        EXPECT_EQ(rates->GetTable()->GetDays().front().front().time, At(2025, 3, 14, 10, 45));
        stream.DestroyPropertySheet();
    }
}

// The bar depends on how many columns fit: at 4000 by 2000 pixels the whole table is visible, at
// 300 by 400 it is not.
TEST_F(StreamRates, ScrollBarFollowsTheColumnsThatFit)
{
    zvtest::CTestStream stream(Station(u"T1"));
    stream.Script();
    hv::CStreamPageRateTable page(&stream);
    page.resize(900, 500);
    Open(page);
    hv::CStreamRatesTableWnd& table = *page.GetTable();
    // Index 4 is the one-hour entry, code 5; RefreshFromModel then fills the table with it.
    page.GetIntervalCombo()->setCurrentIndex(4);
    page.RefreshFromModel();
    table.resize(4000, 2000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(page.GetScrollBar()->isEnabled());
    table.resize(300, 400);
    QCoreApplication::processEvents();
    EXPECT_TRUE(page.GetScrollBar()->isEnabled());
    EXPECT_GT(table.GetColumnStarts().size(), 2u);
    const int position = page.GetScrollBar()->value();
    // One line of the bar is one column, so the value moves by exactly 1.
    page.OnHScroll(mfcx::CVirtualWnd::SB_LINEDOWN, 0);
    EXPECT_EQ(page.GetScrollBar()->value(), position + 1);
}
// Records the texts the screen drawing drew, with their places.
class CRatesDrawn : public hv::CStreamRatesTableWnd
{
public:
    using CStreamRatesTableWnd::CStreamRatesTableWnd;
    mutable std::vector<SDrawnText> drawn;

protected:
    // The hook is const, hence the mutable member. Each call replaces the list, so it holds the
    // latest drawing only, and the base still makes the lines.
    QStringList MakeVisibleLines(const std::vector<SDrawnText>& texts) const override
    {
        drawn = texts;
        return CStreamRatesTableWnd::MakeVisibleLines(texts);
    }
};

// Blocks stand a block width and a tenth apart, which sets how many columns fit; the columns break where
// the scroll bar's column starts say; each day ends with an empty row.
TEST_F(StreamRates, ColumnsArePitchedAndBrokenAsTheScrollBarCounts)
{
    zvtest::CTestStream stream(Station(u"T1"));
    stream.Script();
    CRatesDrawn table(&stream);
    QScrollBar bar(Qt::Horizontal);
    table.SetScrollBar(&bar, true);
    table.resize(1000, 330);
    table.SetData(At(2025, 3, 14, 10, 47), 0);
    // Grabbing paints the widget, which fills the recorded texts without showing a window.
    table.grab();
    const auto& days = table.GetDays();
    const auto& starts = table.GetColumnStarts();
    ASSERT_GT(starts.size(), 3u);

    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter dc(&scratch);
    // Selects the table's own font on a scratch image, so that the widths and the row height P
    // used below are those of the drawing.
    const hv::CTableWnd::SMeasures m = table.SelectTableFont(dc);
    const QFontMetrics fm(dc.font(), dc.device());

    // The drawn texts by column: a text above the one before starts the next column.
    std::vector<std::vector<hv::CTableWnd::SDrawnText>> columns;
    for (const auto& text : table.drawn)
    {
        // Texts in one row share their height, so only a jump upwards starts a column. This relies
        // on the drawing going down each column in turn.
        if (columns.empty() || text.at.y() < columns.back().back().at.y())
            columns.emplace_back();
        columns.back().push_back(text);
    }
    ASSERT_GE(columns.size(), 2u);

    const auto dateOf = [&](std::size_t day) { return hv::FormatShownDate(days[day].front().time, table.GetZone()); };
    for (std::size_t k = 0; k < columns.size(); ++k)
    {
        SCOPED_TRACE(k);
        // The bar has not been moved, so the k-th drawn column is also the k-th column start.
        const auto [day, row] = starts[k];
        const auto& sample = days[std::size_t(day)][std::size_t(row)];
        // A column that starts at a day's first row opens with the date; one that breaks inside a
        // day goes on with the time and repeats no heading.
        EXPECT_EQ(columns[k].front().text,
                  row == 0 ? dateOf(std::size_t(day)) : hv::FormatShownTime(0, 2, sample.time, table.GetZone()));
        // A day's heading after another day's last row stands an empty row below it.
        for (std::size_t i = 1; i < columns[k].size(); ++i)
            for (std::size_t d = 0; d < days.size(); ++d)
                if (columns[k][i].text == dateOf(d))
                {
                    // One row step leads to the empty row and a second to the heading. The loop
                    // starts at 1 because a heading on top of a column has nothing above it.
                    EXPECT_EQ(columns[k][i].at.y() - columns[k][i - 1].at.y(), 2 * m.P) << i;
                }
    }

    // The same rate text in two neighbouring columns: their distance is the pitch.
    const QString rate = columns[1].back().text;
    const auto leftOf = [&](const std::vector<hv::CTableWnd::SDrawnText>& column)
    {
        for (const auto& text : column)
            if (text.text == rate)
                return text.at.x();
        return -1;
    };
    const int pitch = leftOf(columns[1]) - leftOf(columns[0]);
    // The first date is centred on its block: half the block width from the block's left end at w.
    const auto& date = columns[0].front();
    const int half = date.at.x() + fm.horizontalAdvance(date.text) / 2 - m.w;
    // Centring halves the width in whole pixels: an odd width lost its last one.
    const int B = (2 * half + 1) + (2 * half + 1) / 10 == pitch ? 2 * half + 1 : 2 * half;
    EXPECT_EQ(pitch, B + B / 10) << "half block " << half;
    // Only whole pitches count: at a pitch of 166 a width of 1000 holds 6 columns.
    EXPECT_EQ(bar.pageStep(), table.width() / pitch);
    EXPECT_EQ(int(columns.size()), std::min(table.width() / pitch, int(starts.size())));
}
} // namespace
