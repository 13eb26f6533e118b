// The port pages through the bundled stations and the real prediction server: every graph column and
// every row of the high and low water and heights tables is the predictor's own answer for its instant,
// and the rows match an independent predictor's (app/doc/testdata/sample_*.csv) within 2 cm and 5 min.

#include "doc/BundledAreasTesting.h"
#include "doc/widgets/PortPageExtreme.h"
#include "doc/widgets/PortPageExtremeStats.h"
#include "doc/widgets/PortPageGraph.h"
#include "doc/widgets/PortPageHeightsTable.h"
#include "doc/widgets/TideHeightWnd.h"
#include "doc/widgets/SimplePrintText.h"
#include "doc/widgets/TideExtremeWnd.h"
#include "doc/widgets/TideHeightsTableWnd.h"

#include "api/ClientFixture.h"
#include "doc/Cell_AreaData.h"
#include "doc/Doc.h"
#include "doc/Feature_Point.h"
#include "doc/Interests.h"
#include "doc/PredictorPort.h"
#include "doc/widgets/PageTestHelpers.h"
#include "rtf/Document.h"
#include "s57/LoadCell.h"
#include "testing/TestData.h"
#include "mfcx/widgets/SimplePrint.h"
#include "testing/widgets/PdfPrinting.h"
#include "testing/widgets/WidgetTest.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

using namespace Qt::StringLiterals;

namespace
{
using zvtest::pages::Utc;

// One line of a sample file. The flag stays false when the line has no H in its fourth field.
struct SRow
{
    pvc::CDateTime time;
    double metres = 0;
    bool high = false;
};

// Rows of each station, in file order.
std::map<QString, std::vector<SRow>> ReadRows(const QString& name)
{
    // Each line holds the station's number, the time and the metres, separated by semicolons, with
    // an optional H for high water. Blank lines and those that start with # are skipped.
    std::map<QString, std::vector<SRow>> rows;
    for (const QByteArray& raw : zvtest::ReadSourceFile(u"app/doc/testdata/"_s + name).split('\n'))
    {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList f = line.split(u';');
        const QString& t = f[1];
        SRow r;
        // The digits are taken by position from a form like 2025-01-01T06:12:30. Truncating to the
        // minute drops the seconds, here giving 06:12, so an instant can be up to a minute early,
        // which the event tests' 5 minutes cover.
        r.time = pvc::CDateTime::FromLocalDateTime(
                     t.mid(0, 4).toInt(), t.mid(5, 2).toInt(), t.mid(8, 2).toInt(), t.mid(11, 2).toInt(),
                     t.mid(14, 2).toInt(), t.mid(17, 2).toInt(), 0, Utc(), pvc::CDateTime::AutomaticDst)
                     .Truncate(pvc::CDateTime::Minute, Utc(), pvc::CDateTime::AutomaticDst);
        r.metres = f[2].toDouble();
        // value() gives an empty string when the field is absent, where an index would run past
        // the end of the list.
        r.high = f.value(3) == u"H"_s;
        rows[f[0]].push_back(r);
    }
    return rows;
}

// Times differ in days, so the factor is the 1440 minutes of a day. The sign is dropped.
double Minutes(const pvc::CDateTime& a, const pvc::CDateTime& b)
{
    return std::fabs((a - b).GetValue()) * 1440;
}

// Loads the bundled cells anew for each test and fixes the zone mode at 0. The prediction time is
// saved here but set by the tests themselves, and TearDown puts both back.
class PortPagesServer : public zvtest::ClientFixture
{
protected:
    // A Qt application object has to exist before the first widget is made; once for the suite is
    // enough.
    static void SetUpTestSuite() { zvtest::EnsureApplication(); }
    void SetUp() override
    {
        ClientFixture::SetUp();
        m_cells = zvtest::LoadBundledAreaCells();
        m_mode = hv::GetTimeZoneMode();
        hv::SetTimeZoneMode(0, nullptr);
        m_time = hv::GetPredictionTime();
    }
    void TearDown() override
    {
        hv::SetPredictionTime(m_time, nullptr);
        hv::SetTimeZoneMode(m_mode, nullptr);
        // The uses of the stations are released while the cells still exist. The cells go next,
        // and the base fixture closes down last.
        zvtest::ReleaseBundledStationUses(m_cells);
        m_cells.clear();
        ClientFixture::TearDown();
    }

    hv::CPredictorPort* Use(const QString& number) { return zvtest::UseBundledPort(m_cells, number); }
    template <class Page> static void Open(Page& page)
    {
        page.EnsureInitialised();
        page.OnSetActive();
        page.show();
    }

    hv::CDoc m_doc;
    std::vector<std::unique_ptr<hv::CCell_AreaData>> m_cells;
    int m_mode = 0;
    pvc::CDateTime m_time;
};

// Compares in steps for each station: the graph's samples and the table's samples with the
// predictor, then the table with the independent rows, and at last the copied text with those same
// rows. A difference can thus be placed in the page, the engine or the formatting.
TEST_F(PortPagesServer, GraphColumnsAndHeightRowsAreThePredictorsAnswers)
{
    const auto expected = ReadRows(u"sample_heights.csv"_s);
    ASSERT_EQ(expected.size(), 9u);
    for (const auto& [number, rows] : expected)
    {
        SCOPED_TRACE(number.toStdString());
        hv::CPredictorPort* port = Use(number);
        ASSERT_NE(port, nullptr);
        // The graph's samples have this offset in them and the table's heights do not, so it is
        // added to the predictor's answer for the graph and to the table's height before it meets
        // the file's.
        const double offset = pvc::Metres(port->GetDatumOffset());
        // A week into the month, at 00:00 UTC.
        const pvc::CDateTime start = rows.front().time + pvc::CDateTimeSpan::FromDays(7);
        hv::SetPredictionTime(start, nullptr);

        hv::CPortPageGraph graphPage(port);
        Open(graphPage);
        const hv::CTideHeightWnd& graph = *graphPage.GetGraph();
        ASSERT_EQ(graph.GetStart(), start);
        const std::vector<double>& samples = graph.GetSamples();
        ASSERT_GT(samples.size(), 100u);
        for (std::size_t i = 0; i < samples.size(); ++i)
        {
            // Column i of n stands for the instant i/n of a day after the start: with 480 columns,
            // column 120 would be 06:00. The heights are compared exactly, so this expression has
            // to give the very instant that the graph used.
            const pvc::CDateTime t = start + pvc::CDateTimeSpan::FromDays(double(i) / samples.size());
            pvc::CDistance h;
            ASSERT_TRUE(port->GetHeightAt(h, t));
            ASSERT_EQ(samples[i], pvc::Metres(h) + offset) << i;
        }

        hv::CPortPageHeightsTable heightsPage(port);
        Open(heightsPage);
        const hv::CTideHeightsTableWnd& table = *heightsPage.GetTable();
        ASSERT_EQ(table.GetSampleCount(), 168u);
        double worst = 0, squares = 0;
        int matched = 0;
        for (const auto& day : table.GetDays())
            for (const auto& s : day)
            {
                pvc::CDistance h;
                ASSERT_TRUE(port->GetHeightAt(h, s.time));
                ASSERT_TRUE(s.valid);
                ASSERT_EQ(s.height, pvc::Metres(h));
                // A hundredth of a minute, 0.6 seconds, absorbs rounding in the fractions of a day
                // without reaching a neighbouring row.
                for (const SRow& r : rows)
                    if (Minutes(r.time, s.time) < 0.01)
                    {
                        const double d = s.height + offset - r.metres;
                        worst = std::max(worst, std::fabs(d));
                        squares += d * d;
                        ++matched;
                    }
            }
        // A sample whose instant is not in the file would otherwise drop out of the sums below
        // unnoticed.
        ASSERT_EQ(matched, 168);
        // What is left between the two engines is their nodal formulas for a few constituents.
        EXPECT_LE(std::sqrt(squares / matched), 0.01);
        EXPECT_LE(worst, 0.02);

        // The copied comma-separated rows: the same instants, the independent heights within the shown
        // rounding (one decimal) and the engines' 2 cm.
        const QStringList csv = table.GetCsvText().split(u"\r\n"_s);
        // The header is searched for because other lines may come before it; indexOf gives -1 when
        // no line equals it exactly.
        const qsizetype head = csv.indexOf(u"Time,Height (m)"_s);
        ASSERT_GE(head, 0);
        qsizetype line = head + 1;
        double worstCopied = 0;
        for (const auto& day : table.GetDays())
            for (const auto& s : day)
            {
                // Past the end of the list value() gives an empty string, which splits into a
                // single field, so a copy that is too short fails the size check and does not read
                // out of range.
                const QStringList fields = csv.value(line++).split(u',');
                ASSERT_EQ(fields.size(), 2) << line;
                EXPECT_EQ(fields[0], hv::FormatShownTime(1, 2, s.time, table.GetZone()));
                for (const SRow& r : rows)
                    if (Minutes(r.time, s.time) < 0.01)
                        worstCopied = std::max(worstCopied, std::fabs(fields[1].toDouble() - r.metres));
            }
        // The entry after the last sample must be empty or absent, which rules out rows that the
        // table does not have.
        EXPECT_EQ(csv.value(line), QString());
        // Half a unit of the one decimal shown is 0.05 m; the rest is the tolerance between the
        // engines.
        EXPECT_LE(worstCopied, 0.05 + 0.02);
    }
}

TEST_F(PortPagesServer, HighAndLowWaterRowsAreThePredictorsAnswers)
{
    const auto expected = ReadRows(u"sample_events.csv"_s);
    ASSERT_EQ(expected.size(), 9u);
    for (const auto& [number, rows] : expected)
    {
        SCOPED_TRACE(number.toStdString());
        hv::CPredictorPort* port = Use(number);
        ASSERT_NE(port, nullptr);
        // Midnight of the file's first day plus 7.4 days is 09:36 on the eighth day. The time lies
        // inside the day on purpose, so the page has to find the start of the day itself.
        const pvc::CDateTime start =
            rows.front().time.Truncate(pvc::CDateTime::Day, Utc(), 2) + pvc::CDateTimeSpan::FromDays(7.4);
        hv::SetPredictionTime(start, nullptr);
        hv::CPortPageExtreme page(port, true);
        Open(page);
        const hv::CTideExtremeWnd& table = *page.GetTable();
        const pvc::CDateTime from = table.GetFirstDayStart();
        ASSERT_EQ(from, start.Truncate(pvc::CDateTime::Day, Utc(), 2));
        std::vector<hv::STimeHeight> own;
        // The same span as the table's, seven days from its first midnight. Both lists come from
        // one predictor, so the times and heights below are compared without a tolerance.
        ASSERT_TRUE(port->GetHighLowWaters(own, from, 7));
        ASSERT_EQ(table.GetEvents().size(), own.size());
        for (std::size_t i = 0; i < own.size(); ++i)
        {
            EXPECT_EQ(table.GetEvents()[i].time, own[i].time);
            EXPECT_EQ(pvc::Metres(table.GetEvents()[i].height), pvc::Metres(own[i].height));
            EXPECT_EQ(table.GetEvents()[i].isHighWater, own[i].isHighWater);
        }
        double worstMinutes = 0, worstMetres = 0;
        int matched = 0;
        const pvc::CDateTime to = from + pvc::CDateTimeSpan::FromDays(7);
        for (const SRow& r : rows)
        {
            // The file can cover more than the week shown. The start is included and the end is
            // not.
            if (r.time < from || r.time >= to)
                continue;
            const hv::STimeHeight* nearest = nullptr;
            // Looks for the nearest event of the same kind, so a high water is not measured
            // against a low water that happens to be closer in time.
            for (const hv::STimeHeight& e : table.GetEvents())
                if (bool(e.isHighWater) == r.high &&
                    (!nearest || Minutes(e.time, r.time) < Minutes(nearest->time, r.time)))
                    nearest = &e;
            ASSERT_NE(nearest, nullptr);
            ++matched;
            worstMinutes = std::max(worstMinutes, Minutes(nearest->time, r.time));
            worstMetres = std::max(worstMetres, std::fabs(pvc::Metres(nearest->height) - r.metres));
        }
        // Makes sure that the two limits below rest on a real comparison; with few or no rows in
        // the week they would hold without proving anything.
        EXPECT_GT(matched, 20);
        EXPECT_LE(worstMinutes, 5.0);
        EXPECT_LE(worstMetres, 0.02);

        // The copied comma-separated rows, as a user would read them: one per event, and each
        // independent event in them at its shown minute (within the engines' 5 minutes) and height
        // (within the shown rounding, one decimal, and the engines' 2 cm).
        const QStringList csv = table.GetCsvText().split(u"\r\n"_s);
        const qsizetype head =
            csv.indexOf(u"Moon,High/Low,Time,Time approx(*),Height (m),Height approx(*)"_s);
        ASSERT_GE(head, 0);
        std::vector<QStringList> copied;
        // Stops at the first empty line, and also at the end of the list, since value() gives an
        // empty string there.
        for (qsizetype line = head + 1; !csv.value(line).isEmpty(); ++line)
        {
            copied.push_back(csv[line].split(u','));
            ASSERT_EQ(copied.back().size(), 6) << csv[line].toStdString();
        }
        ASSERT_EQ(copied.size(), own.size());
        int found = 0;
        double worstCopied = 0;
        for (const SRow& r : rows)
        {
            if (r.time < from || r.time >= to)
                continue;
            const QStringList* best = nullptr;
            // The copied time is text, so candidate minutes are formatted and compared as strings.
            // The search widens from the independent time: the minute itself, then one later, one
            // earlier, two later and so on up to five. The test on best keeps the first match,
            // which is the closest in time.
            for (int k = 0; k <= 5 && !best; ++k)
                for (const int sign : {1, -1})
                {
                    const QString shown = hv::FormatShownTime(
                        1, 2, r.time + pvc::CDateTimeSpan::FromDays(sign * k / 1440.0), table.GetZone());
                    for (const QStringList& fields : copied)
                        if (!best && fields[1] == (r.high ? u"High"_s : u"Low"_s) && fields[2] == shown)
                            best = &fields;
                }
            ASSERT_NE(best, nullptr) << "no copied row near " << r.time.GetValue();
            ++found;
            // Field 4 is the height in metres, as the header row searched for above has it.
            worstCopied = std::max(worstCopied, std::fabs((*best)[4].toDouble() - r.metres));
        }
        EXPECT_EQ(found, matched);
        EXPECT_LE(worstCopied, 0.05 + 0.02);
    }
}

TEST_F(PortPagesServer, GraphCopiesWithTheStationCaptionAndPrintsOnOnePage)
{
    hv::CPredictorPort* port = Use(u"BGO"_s);
    ASSERT_NE(port, nullptr);
    const pvc::CDateTime time = pvc::CDateTime::FromLocalDateTime(2025, 9, 8, 10, 47, 0, 0, Utc(), 2);
    hv::SetPredictionTime(time, nullptr);
    hv::CPortPageGraph page(port);
    page.GetDurationCombo()->setCurrentIndex(2); // 12 hours, within one day
    // The handler is called directly, so the new duration takes effect without relying on a signal
    // from the combo box.
    page.OnSelchangeDuration();
    Open(page);
    hv::CTideHeightWnd& graph = *page.GetGraph();
    // Makes the widget paint itself; the returned image is not needed, only the picture that the
    // graph holds afterwards.
    graph.grab();
    const QImage picture = graph.GetPicture().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(picture.isNull());

    // The copy is the picture with the name and the date in its top right corner, and nothing else.
    QGuiApplication::clipboard()->clear();
    graph.OnEditCopy();
    // Both images are brought to the same format, so a difference between pixels is one of colour
    // and not of storage.
    const QImage copy = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(copy.size(), picture.size());
    // Grows to the smallest rectangle around the differing pixels. It starts empty, and uniting an
    // empty rectangle with another gives the other.
    QRect changed;
    for (int y = 0; y < copy.height(); ++y)
        for (int x = 0; x < copy.width(); ++x)
            if (copy.pixel(x, y) != picture.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    ASSERT_FALSE(changed.isEmpty());
    const QFontMetrics metrics(graph.font());
    // The left limit allows twice the width of the name and date written on one line. The last
    // column has the index width - 1, so the right limit lets the caption end up to three pixels
    // short of the edge.
    EXPECT_GE(changed.left(), copy.width() - 2 * metrics.horizontalAdvance(u"Bergen 8 Sep 2025"_s));
    EXPECT_GE(changed.right(), copy.width() - 4);
    EXPECT_LE(changed.bottom(), 3 * metrics.height() + 4) << "two lines: the name and the date";
    EXPECT_GT(changed.bottom(), metrics.height()) << "the date under the name";

    // One page with the station header; the screen's samples come back afterwards.
    if (!zvtest::HasPoppler())
        GTEST_SKIP() << "poppler-utils missing";
    QTemporaryDir temp;
    const QString pdf = temp.filePath(u"graph.pdf"_s);
    // Kept for the last check: printing may sample the graph at another width, and the screen's
    // number must be back afterwards.
    const std::size_t columns = graph.GetSamples().size();
    {
        // The block ends the print job and the printer before the PDF is opened below.
        zvtest::CScopedPdfPrinter printer(pdf);
        // The graph is a widget and a printer in one; the cast picks the printer side for the job.
        mfcx::CSimplePrint job(static_cast<mfcx::CSimplePrinter*>(&graph), u"Zelvane Graph"_s, true);
        job.SetHeader(CSimplePrintText(port, &time).GetHeaderText());
        job.Print();
    }
    EXPECT_EQ(zvtest::PdfPageCount(pdf), 1);
    // simplified() turns line breaks and runs of spaces into single spaces, so a name that the
    // text extraction broke up is still found.
    const QString text = zvtest::PdfText(pdf).simplified();
    const QString name = port->GetFeature()->GetDisplayName(u" "_s);
    EXPECT_TRUE(text.contains(name)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Tidal Height"_s)) << text.toStdString();
    EXPECT_EQ(graph.GetSamples().size(), columns);
}

// 2025 in UTC for the two ports of the periods file: every record of the extreme statistics is the one
// picked from the server's own high and low waters of the whole year, and lies within 5 min and 3 cm of the
// independent predictor's (app/doc/testdata/sample_extremes.csv), where a near tie may fall the other way.
TEST_F(PortPagesServer, ExtremeStatisticsAreTheServersEventsAndTheIndependentPredictors)
{
    // The period is written as a year, a year and month, or a full date, and its length alone
    // tells which: 2025, 2025-09 or 2025-09-14.
    struct SWant
    {
        QString period;
        pvc::CDateTime low, high;
        double lowest = 0, highest = 0;
    };
    const auto time = [](const QString& t)
    {
        return pvc::CDateTime::FromLocalDateTime(
            t.mid(0, 4).toInt(), t.mid(5, 2).toInt(), t.mid(8, 2).toInt(), t.mid(11, 2).toInt(),
            t.mid(14, 2).toInt(), t.mid(17, 2).toInt(), 0, Utc(), pvc::CDateTime::AutomaticDst);
    };
    std::map<QString, std::vector<SWant>> expected;
    for (const QByteArray& raw :
         zvtest::ReadSourceFile(u"app/doc/testdata/sample_extremes.csv"_s).split('\n'))
    {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList f = line.split(u';');
        // In the file each time is followed by its height, the low before the high, whereas the
        // struct takes both times first; hence the order 2, 4, 3, 5.
        expected[f[0]].push_back({f[1], time(f[2]), time(f[4]), f[3].toDouble(), f[5].toDouble()});
    }
    ASSERT_EQ(expected.size(), 2u);

    const pvc::CDateTime yearStart = time(u"2025-01-01T00:00:00"_s), yearEnd = time(u"2026-01-01T00:00:00"_s);
    // The middle of September makes the page show the year 2025 and, for its daily part, the 30
    // days of September.
    hv::SetPredictionTime(time(u"2025-09-15T12:00:00"_s), nullptr);
    for (const auto& [number, wants] : expected)
    {
        SCOPED_TRACE(number.toStdString());
        hv::CPredictorPort* port = Use(number);
        ASSERT_NE(port, nullptr);
        hv::CPortPageExtremeStats page(port);
        Open(page);
        const double offset = pvc::Metres(port->GetDatumOffset());

        // The server's events of the year in one request, and the extremes of a span picked from them.
        std::vector<hv::STimeHeight> year;
        // The request runs one day beyond the 365 days of 2025. The surplus does no harm, since
        // pick drops events at or after the end of its span.
        ASSERT_TRUE(port->GetHighLowWaters(year, yearStart, 366));
        // The comparisons are strict, so of two equal heights the earlier event wins, and the page
        // must settle ties in the same way to pass. The first event in the span sets both
        // extremes, whatever the defaults of the struct are.
        const auto pick = [&year](const pvc::CDateTime& from, const pvc::CDateTime& to)
        {
            hv::SExtremes e;
            bool first = true;
            for (const hv::STimeHeight& event : year)
            {
                if (event.time < from || !(event.time < to))
                    continue;
                const double h = pvc::Metres(event.height);
                if (first || h > e.highest)
                    e.highest = h, e.timeOfHighest = event.time;
                if (first || h < e.lowest)
                    e.lowest = h, e.timeOfLowest = event.time;
                first = false;
            }
            return e;
        };
        // No tolerance: both sides are taken from the same server's events, so even the last digit
        // has to agree.
        const auto same = [](const hv::SExtremes& a, const hv::SExtremes& b)
        {
            return a.timeOfHighest == b.timeOfHighest && a.timeOfLowest == b.timeOfLowest &&
                   a.highest == b.highest && a.lowest == b.lowest;
        };
        EXPECT_TRUE(same(page.GetAnnual(), pick(yearStart, yearEnd)));
        pvc::CDateTime month = yearStart;
        for (std::size_t m = 0; m < 12; ++m)
        {
            // Stepped by calendar month, because the lengths differ; each end serves as the next
            // start, leaving neither gap nor overlap.
            const pvc::CDateTime next = month.AddLocalMonth(Utc());
            EXPECT_TRUE(same(page.GetMonthly()[m], pick(month, next))) << m;
            month = next;
        }
        ASSERT_EQ(page.GetDaily().size(), 30u);
        pvc::CDateTime day = time(u"2025-09-01T00:00:00"_s);
        for (std::size_t d = 0; d < 30; ++d)
        {
            const pvc::CDateTime next = day.AddLocalDay(Utc());
            EXPECT_TRUE(same(page.GetDaily()[d], pick(day, next))) << d;
            day = next;
        }

        // A time more than 5 minutes out is only a tie broken the other way: the server has an event at the
        // independent time within 3 cm of its own extreme.
        const auto close = [&year](const pvc::CDateTime& got, double metres, const pvc::CDateTime& want)
        {
            if (Minutes(got, want) <= 5)
                return true;
            for (const hv::STimeHeight& event : year)
                if (Minutes(event.time, want) <= 5 && std::fabs(pvc::Metres(event.height) - metres) <= 0.03)
                    return true;
            return false;
        };
        // One record for the year, one for each month and one for each day of September, 43 in
        // all.
        ASSERT_EQ(wants.size(), 1u + 12 + 30);
        for (const SWant& want : wants)
        {
            SCOPED_TRACE(want.period.toStdString());
            // A length of 4 selects the year and 7 the month; what is left is a day. Numbers in
            // the file start at 1 and the lists at 0, so 2025-09-14 reads entry 13 of the daily
            // list.
            const hv::SExtremes& got = want.period.size() == 4 ? page.GetAnnual()
                                       : want.period.size() == 7
                                           ? page.GetMonthly()[want.period.mid(5, 2).toInt() - 1]
                                           : page.GetDaily()[want.period.mid(8, 2).toInt() - 1];
            // An extreme within 5 minutes of midnight, ours or theirs, may fall in the neighbouring period
            // for the other engine: then the server has the independent event, within 5 minutes and 3 cm.
            const auto nearMidnight = [](const pvc::CDateTime& t)
            {
                // The fraction of the day in minutes: 23:57 gives 1437 and 00:03 gives 3, both
                // near midnight, while 12:00 gives 720.
                const double minute = (t.GetValue() - std::floor(t.GetValue())) * 1440;
                return minute < 5 || minute > 1435;
            };
            const auto check = [&](const pvc::CDateTime& gotTime, double gotMetres, const pvc::CDateTime& wantTime,
                                   double wantMetres)
            {
                // One time close to midnight is enough, as either engine may have put the event on
                // the other side. The page's own extreme can then be a different event, so its
                // height is not compared and the year's events are searched instead.
                if (nearMidnight(gotTime) || nearMidnight(wantTime))
                {
                    EXPECT_TRUE(std::any_of(year.begin(), year.end(), [&](const hv::STimeHeight& event) {
                        return Minutes(event.time, wantTime) <= 5 &&
                               std::fabs(pvc::Metres(event.height) + offset - wantMetres) <= 0.03;
                    }));
                    return;
                }
                // The file's heights are over the chosen datum, so the offset is added here. The
                // close check below gets the plain height, because it compares with the server's
                // events.
                EXPECT_NEAR(gotMetres + offset, wantMetres, 0.03);
                EXPECT_TRUE(close(gotTime, gotMetres, wantTime));
            };
            check(got.timeOfLowest, got.lowest, want.low, want.lowest);
            check(got.timeOfHighest, got.highest, want.high, want.highest);
        }

        rtf::Document document(true, true);
        page.BuildDocument(document);
        // The second table has one row for each month and the third one for each day, with no row
        // of headings in either.
        ASSERT_EQ(document.tables.size(), 3u);
        EXPECT_EQ(document.tables[1].rows.size(), 12u);
        EXPECT_EQ(document.tables[2].rows.size(), 30u);
    }
}
} // namespace
