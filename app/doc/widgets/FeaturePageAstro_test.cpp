// The sun and moon page: the full-moon and spring-tide lines, the text's order and events, the coming
// clock change against zdump's list of changes (app/doc/widgets/testdata/clock_changes.txt, written by
// tools/make_clock_change_expectations.sh), copy, the menu, the chart point's form and the paginated
// print.

#include "doc/widgets/FeaturePageAstro.h"
#include "doc/widgets/PortPageTesting.h"

#include "astro/MoonPhase.h"
#include "core/ApplicationValueFormats.h"
#include "core/FormatterDBs.h"
#include "doc/Interests.h"
#include "doc/widgets/PointPropertiesSheet.h"
#include "doc/widgets/PageTestHelpers.h"
#include "mfcx/widgets/LogFont.h"
#include "mfcx/widgets/SimplePrint.h"
#include "testing/ScopedEnv.h"
#include "testing/TemporaryRegistry.h"
#include "testing/TestData.h"
#include "testing/widgets/PdfPrinting.h"
#include "testing/widgets/WidgetTest.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{
using zvtest::pages::At;

pvc::CGeoPoint Place(double lat, double lon)
{
    pvc::CGeoPoint p;
    p.SetLatLon(lat, lon, 0, 0, false);
    return p;
}

// A change from zdump: the first second of the new period, and whether daylight time starts.
struct SZdumpChange
{
    // The name as the list spells it, such as Europe/London; the clock change test puts it into TZ
    // as it stands.
    QString zone;
    pvc::CDateTime time;
    bool starts;
};

// Reads the list row by row with one pattern and keeps the fields left of "UT =", so the times are
// the UT ones and not the zone's own clock. From the right-hand side it takes only isdst.
std::vector<SZdumpChange> ReadZdumpChanges()
{
    // "Europe/London  Sun Mar 30 01:00:00 2025 UT = Sun Mar 30 02:00:00 2025 BST isdst=1 gmtoff=3600"
    static const QRegularExpression line(
        uR"(^(\S+)\s+\w+ (\w+)\s+(\d+) (\d+):(\d+):(\d+) (\d+) UT = .* isdst=(\d))"_s);
    static const QStringList months = {u"Jan"_s, u"Feb"_s, u"Mar"_s, u"Apr"_s, u"May"_s, u"Jun"_s,
                                       u"Jul"_s, u"Aug"_s, u"Sep"_s, u"Oct"_s, u"Nov"_s, u"Dec"_s};
    std::vector<SZdumpChange> changes;
    const QString text =
        QString::fromUtf8(zvtest::ReadSourceFile(u"app/doc/widgets/testdata/clock_changes.txt"_s));
    for (const QString& row : text.split(u'\n'))
    {
        // A row that does not fit the pattern, such as an empty one after the last line break, is
        // passed over without a failure. A damaged list therefore shows only in the number of
        // changes, which the caller has to check.
        const QRegularExpressionMatch m = line.match(row);
        // Each change is listed twice: its last second before (":59:59") and its first second.
        if (!m.hasMatch() || m.captured(6) == u"59"_s)
            continue;
        // The list index counts from 0 and the month from 1: "Mar" is found at 2 and becomes 3.
        // The seconds are passed as 0, because the rows at second 59 are already gone and a new
        // period begins on a full minute.
        const pvc::CDateTime t = pvc::CDateTime::FromLocalDateTime(
            m.captured(7).toInt(), int(months.indexOf(m.captured(2))) + 1, m.captured(3).toInt(),
            m.captured(4).toInt(), m.captured(5).toInt(), 0, 0, pvc::CTimeZone::GetDefault(), 2);
        // The row kept is the first second of the new period, so isdst=1 there means that daylight
        // time has just begun, and isdst=0 that it has just ended.
        changes.push_back({m.captured(1), t, m.captured(8) == u"1"_s});
    }
    return changes;
}

// Gives each test the formatters, zone mode 0 and TZ set to UTC. The formatters, the zone mode and
// the prediction time are set for the whole program, so a value changed here would otherwise reach
// the tests that run later in the same process.
class AstroPage : public zvtest::WidgetTest
{
protected:
    void SetUp() override
    {
        m_formats.registries = hv::CreateFormatterDBs();
        // Hands over a pointer to a member of the fixture, so it has to be taken back before the
        // fixture is destroyed; TearDown does that.
        hv::SetApplicationValueFormats(&m_formats);
        // Read before the next line overwrites it, so that TearDown can put the old mode back.
        m_mode = hv::GetTimeZoneMode();
        hv::SetTimeZoneMode(0, nullptr);
        // The tests move the prediction time freely; this copy is what TearDown returns to.
        m_time = hv::GetPredictionTime();
    }
    void TearDown() override
    {
        hv::SetPredictionTime(m_time, nullptr);
        hv::SetTimeZoneMode(m_mode, nullptr);
        hv::SetApplicationValueFormats(nullptr);
        WidgetTest::TearDown();
    }

    zvtest::TemporaryRegistry m_registry;
    hv::SValueFormats m_formats;
    // Holds for the whole test. Tests that need another zone put a second scoped value over it in
    // an inner block.
    zvtest::CScopedEnv m_tz{"TZ", "UTC"};
    int m_mode = 0;
    pvc::CDateTime m_time;
};
} // namespace

TEST_F(AstroPage, FullMoonAndSpringTideLines)
{
    // One number of days for both lines. The full-moon line keeps the sign and has a singular only
    // for +1, so -1 gives "-1 days". The spring-tide line drops the sign, says "before" or "after"
    // instead and has a singular on both sides.
    struct SCase
    {
        int days;
        QString fullMoon, springs;
    };
    const SCase cases[] = {
        {0, u"Full Moon"_s, u"Spring tide"_s},
        {1, u"One day to full moon"_s, u"One day before spring tide"_s},
        {-1, u"-1 days until full moon"_s, u"One day after spring tide"_s},
        {2, u"2 days until full moon"_s, u"2 days before spring tide"_s},
        {-12, u"-12 days until full moon"_s, u"12 days after spring tide"_s},
    };
    for (const SCase& c : cases)
    {
        EXPECT_EQ(hv::CFeaturePageAstro::FormatFullMoonLine(c.days), c.fullMoon) << c.days;
        EXPECT_EQ(hv::CFeaturePageAstro::FormatSpringTideLine(c.days), c.springs) << c.days;
    }

    // A port on the day of the full moon of 7 September 2025 (18:09 UTC), and the day before; the
    // scripted server's springs fall on the full moon.
    const auto station = zvtest::MakePortStation(u"100,DOVER"_s, u"England"_s);
    // The predictor is built on the station's raw pointer and the page on the predictor's, so the
    // three are declared in this order and destroyed in the reverse one.
    zvtest::CScriptedPortPredictor port(station.get());
    hv::CFeaturePageAstro page(&port);
    // The full moon is about 17 hours ahead here and about 22 hours ahead in the second case, yet
    // the lines expected are 0 days and 1 day. The count thus goes by calendar date: rounding the
    // hours would give 1 both times, and cutting them off would give 0 both times.
    hv::SetPredictionTime(At(2025, 9, 7, 1), nullptr);
    page.RefreshFromModel();
    // Only the start is compared, up to the line break, because the label goes on after the
    // full-moon line.
    EXPECT_TRUE(page.GetDaysLabel()->text().startsWith(u"Full Moon\n"_s))
        << page.GetDaysLabel()->text().toStdString();
    hv::SetPredictionTime(At(2025, 9, 6, 20), nullptr);
    page.RefreshFromModel();
    EXPECT_TRUE(page.GetDaysLabel()->text().startsWith(u"One day to full moon\n"_s))
        << page.GetDaysLabel()->text().toStdString();
}

TEST_F(AstroPage, TextListsPlaceAndPhaseThenSevenDaysOfEventsUnderTheirDates)
{
    hv::CFeaturePageAstro page;
    page.SetPosition(Place(51.5, -1));
    // Full moon 11 June 2025 07:44 UTC.
    const QString text = page.MakeText(At(2025, 6, 8, 12), pvc::CTimeZone::GetDefault());
    const QStringList lines = text.split(u"\r\n"_s);
    // An assertion and not an expectation, since fixed indexes up to 5 are read below. With 5
    // lines before the events, 7 pairs of blank and date line and the empty last one, more than 60
    // lines means more than 40 events.
    ASSERT_GT(lines.size(), 60);
    EXPECT_TRUE(lines[0].startsWith(u"At "_s) && lines[0].endsWith(u"..."_s)) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(u"The sun is at azimuth "_s)) << lines[1].toStdString();
    const QRegularExpression moon(
        uR"(^The moon is at azimuth .+, altitude .+\. It is waxing, gibbous, in its second quarter and (\d+)% of the face is illuminated$)"_s);
    const QRegularExpressionMatch m = moon.match(lines[2]);
    ASSERT_TRUE(m.hasMatch()) << lines[2].toStdString();
    // The time is a little under three days before full moon, so the face is nearly but not fully
    // lit.
    EXPECT_GE(m.captured(1).toInt(), 85);
    EXPECT_LT(m.captured(1).toInt(), 100);
    // One blank line, and no clock change in UTC.
    EXPECT_EQ(lines[3], QString());
    EXPECT_EQ(lines[4], u"Astronomical events in the next 7 days..."_s);

    // The first day's events come without a date line; every later day with events gets one.
    const QRegularExpression event(uR"(^\d\d:\d\d  (.+?) (azimuth|altitude) \S.*$)"_s);
    int dates = 0, rises = 0;
    ASSERT_TRUE(event.match(lines[5]).hasMatch()) << lines[5].toStdString();
    // The text ends in a line break, so the split leaves an empty last element. The loop stops
    // before it, as it would otherwise count as an eighth date; this also keeps lines[i + 1]
    // within the list.
    for (qsizetype i = 5; i < lines.size() - 1; ++i)
    {
        if (lines[i].isEmpty())
        {
            ++dates;
            ASSERT_FALSE(event.match(lines[i + 1]).hasMatch()) << "a date line after a blank one";
            // Steps over the date line, which belongs to the blank line just counted and would
            // fail the event pattern.
            ++i;
            continue;
        }
        const QRegularExpressionMatch e = event.match(lines[i]);
        ASSERT_TRUE(e.hasMatch()) << lines[i].toStdString();
        // A transit is given with its altitude and the other events with their azimuth.
        const bool transit = e.captured(1).endsWith(u"Transit"_s);
        EXPECT_EQ(e.captured(2), transit ? u"altitude"_s : u"azimuth"_s) << lines[i].toStdString();
        rises += e.captured(1) == u"Sun Rise"_s;
    }
    EXPECT_EQ(dates, 7) << "seven days after the first, the last one partly";
    // The list runs from noon on 8 June to noon on 15 June. The sunrise of the 8th is already
    // past, which leaves those of the 9th to the 15th.
    EXPECT_EQ(rises, 7);
    EXPECT_EQ(lines.last(), QString());
}

TEST_F(AstroPage, ClockChangesWithinSevenDaysAgreeWithZdump)
{
    const std::vector<SZdumpChange> changes = ReadZdumpChanges();
    ASSERT_EQ(changes.size(), 12u);
    for (const SZdumpChange& c : changes)
    {
        // Needs a name of its own: the pointer from constData is valid only while this byte array
        // lives.
        const QByteArray zone = c.zone.toUtf8();
        const zvtest::CScopedEnv tz("TZ", zone.constData());
        SCOPED_TRACE(zone.toStdString() + " " + c.time.ToText().toStdString());
        // Made after TZ is set, because a default-constructed zone is the computer's and has to be
        // the one of this row.
        const pvc::CTimeZone system;
        hv::CFeaturePageAstro::SClockChange change;
        ASSERT_TRUE(hv::CFeaturePageAstro::FindClockChange(c.time + pvc::CDateTimeSpan::FromDays(-(3)),
                                                           system, change));
        // The difference is in days; times 86400 it is in seconds, so the two may be one second
        // apart.
        EXPECT_NEAR((change.time - c.time).GetValue() * 86400, 0, 1);
        // The words give the direction and the span only the amount, either way.
        const QString move = c.starts ? u"  Move clock forwards by "_s : u"  Move clocks backwards by "_s;
        // One hour east the new period goes by its short name, elsewhere by its display name.
        const QString name = c.zone == u"Europe/Berlin"_s ? (c.starts ? u"MET+1"_s : u"MET"_s)
                                                          : system.GetDisplayName(c.starts ? 1 : 0);
        EXPECT_EQ(change.eventText, u"Change to "_s + name + move + u"01:00"_s);
        EXPECT_TRUE(change.heading.contains(u" change to "_s + name + u"\r\n"_s))
            << change.heading.toStdString();
        const QStringList heading = change.heading.split(u"\r\n"_s);
        ASSERT_EQ(heading.size(), 5);
        // The second line of the heading names the period that is ending, hence the index opposite
        // to the one used for the new name.
        EXPECT_EQ(heading[1], system.GetDisplayName(c.starts ? 0 : 1));
        EXPECT_TRUE(heading[2].startsWith(u"On "_s)) << heading[2].toStdString();

        // Exactly seven days ahead (from a clock time, or from the change's own instant), or just after
        // the change, nothing is said.
        const pvc::CDateTime when = change.time;
        EXPECT_FALSE(hv::CFeaturePageAstro::FindClockChange(c.time + pvc::CDateTimeSpan::FromDays(-(7)),
                                                            system, change));
        EXPECT_FALSE(hv::CFeaturePageAstro::FindClockChange(when + pvc::CDateTimeSpan::FromDays(-(7)), system,
                                                            change));
        // 1/1440 of a day is one minute. For a change on 30 March at 01:00, a start on 23 March at
        // 01:01 finds it and one at 01:00 does not.
        EXPECT_TRUE(hv::CFeaturePageAstro::FindClockChange(
            c.time + pvc::CDateTimeSpan::FromDays(-(7 - 1.0 / 1440)), system, change));
        EXPECT_FALSE(hv::CFeaturePageAstro::FindClockChange(c.time + pvc::CDateTimeSpan::FromDays(1.0 / 1440),
                                                            system, change));

        // The event list has the change at its time.
        hv::CFeaturePageAstro page;
        // One place serves for all zones, since the clock change follows the computer's zone and
        // not the position.
        page.SetPosition(Place(-33.9, 151.2));
        const QString text = page.MakeText(c.time + pvc::CDateTimeSpan::FromDays(-(2)), system);
        // Exactly one, so the phrase about moving the clock stands in the event list and is not
        // repeated in the heading.
        EXPECT_EQ(text.count(move), 1);
        EXPECT_TRUE(text.contains(heading[2]));
    }
}

TEST_F(AstroPage, CopyTakesTheSelectionOrElseTheWholeText)
{
    hv::CFeaturePageAstro page;
    page.GetTextBox()->setPlainText(u"first line\nsecond line"_s);
    page.OnCopy();
    EXPECT_EQ(QApplication::clipboard()->text(), u"first line\nsecond line"_s);
    QTextCursor cursor = page.GetTextBox()->textCursor();
    // "first " takes positions 0 to 5, so 6 to 10 selects "line" of the first row.
    cursor.setPosition(6);
    cursor.setPosition(10, QTextCursor::KeepAnchor);
    // textCursor returns a copy; the selection reaches the text box only when the cursor is set
    // again.
    page.GetTextBox()->setTextCursor(cursor);
    page.OnCopy();
    EXPECT_EQ(QApplication::clipboard()->text(), u"line"_s);
}

TEST_F(AstroPage, PointFormShowsItsPositionAndZoneAndScrollsOnlyTheChart)
{
    hv::CPointPropertiesSheet sheet;
    auto page = std::make_shared<hv::CFeaturePageAstro>();
    sheet.AddSharedPage(page);
    page->SetPosition(Place(60.4, 5.3));
    hv::SetPredictionTime(At(2025, 6, 8, 12), nullptr);
    page->RefreshFromModel();
    EXPECT_TRUE(sheet.windowTitle().contains(u"60"_s)) << sheet.windowTitle().toStdString();
    // Without a predictor the label has zone names in place of the full-moon and spring-tide
    // lines, and a single one when the zone's name is the same now and at the last event.
    EXPECT_EQ(page->GetDaysLabel()->text(), At(2025, 6, 8, 12).GetZoneDisplayName(pvc::CTimeZone(), 2));
    EXPECT_TRUE(page->GetTextBox()->toPlainText().startsWith(u"At "_s));
    {
        // Daylight saving starts within the week: the zone's name now and at the last event.
        const zvtest::CScopedEnv london("TZ", "Europe/London");
        // The clocks change on 30 March, between this time and the end of the seven days, so both
        // names are due. From 31 March the whole week lies in summer time and one name is left.
        hv::SetPredictionTime(At(2025, 3, 27, 12), nullptr);
        page->RefreshFromModel();
        const pvc::CTimeZone zone;
        EXPECT_EQ(page->GetDaysLabel()->text(), zone.GetDisplayName(0) + u"\n"_s + zone.GetDisplayName(1));
        hv::SetPredictionTime(At(2025, 3, 31, 12), nullptr);
        page->RefreshFromModel();
        EXPECT_EQ(page->GetDaysLabel()->text(), zone.GetDisplayName(1));
    }

    const auto menu = page->CreateContextMenu();
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text();
    // The empty text is the separator, which counts as an action; that is why the scroll command
    // is found at index 3 below.
    EXPECT_EQ(texts, (QStringList{u"Copy"_s, u"Print"_s, QString(), u"Scroll Chart"_s}));
    EXPECT_EQ(menu->defaultAction()->text(), u"Scroll Chart"_s);
    {
        const zvtest::CScopedPdfPrinter none{QString()};
        // A new menu is made while the scoped printer is in force. The unique_ptr lives to the end
        // of the full expression, so the action can still be asked here but must not be kept.
        EXPECT_FALSE(page->CreateContextMenu()->actions()[1]->isEnabled()) << "no printer: greyed";
    }
    const auto station = zvtest::MakePortStation(u"100,DOVER"_s, u"England"_s);
    zvtest::CScriptedPortPredictor port(station.get());
    hv::CFeaturePageAstro stationPage(&port);
    EXPECT_EQ(stationPage.CreateContextMenu()->actions()[3]->text(), u"Scroll List and Chart"_s);
}

TEST_F(AstroPage, PrintRunsOnToTheNextPageWithTheFirstLineThatDidNotFit)
{
    if (!zvtest::HasPoppler())
        GTEST_SKIP() << "poppler-utils missing";
    hv::CFeaturePageAstro page;
    page.SetPosition(Place(51.5, -1));
    // Numbered lines with a blank one after every fifth, 72 in all: some fifty fit on a page.
    QStringList lines;
    // The twelve blank lines are there to be met on the way, while the numbers show whether a line
    // is lost or printed twice at the page break.
    for (int i = 1; i <= 60; ++i)
    {
        lines << u"Line %1 of the text"_s.arg(i);
        if (i % 5 == 0)
            lines << QString();
    }
    page.GetTextBox()->setPlainText(lines.join(u"\r\n"_s));
    QTemporaryDir temp;
    const QString pdf = temp.filePath(u"astro.pdf"_s);
    {
        const zvtest::CScopedPdfPrinter printer(pdf);
        page.OnPrint();
    }
    ASSERT_EQ(zvtest::PdfPageCount(pdf), 2);
    const QStringList pages = zvtest::PdfText(pdf).split(u'\f');
    // Runs on across both pages instead of starting again, so the first number on page two has to
    // follow the last one on page one.
    int next = 1;
    for (int p = 0; p < 2; ++p)
    {
        EXPECT_TRUE(pages[p].contains(u"Position Information : "_s)) << p;
        const QRegularExpression numbered(uR"(Line (\d+) of the text)"_s);
        for (auto it = numbered.globalMatch(pages[p]); it.hasNext();)
            EXPECT_EQ(it.next().captured(1).toInt(), next++) << "page " << p;
    }
    EXPECT_EQ(next, 61) << "every line once, in order";
}

TEST_F(AstroPage, ABlankLineFirstOnAPageTakesNoRoom)
{
    hv::CFeaturePageAstro page;
    page.GetTextBox()->setPlainText(u"Aaa\r\nBbb\r\n\r\nCcc"_s);
    QImage image(400, 400, QImage::Format_RGB32);
    // Two and a half lines: the blank third line does not fit and opens the second page.
    int height = 0;
    {
        QPainter dc(&image);
        // The height is measured in the page's own font and on the device that is drawn on later,
        // because the body's size and the rows checked below are multiples of it.
        dc.setFont(mfcx::MakeQFont(*page.GetFont(dc)));
        height = QFontMetrics(dc.font(), dc.device()).boundingRect(u"X"_s).height();
    }
    // With 2.5 line heights, lines one and two end at 1 and 2 heights and fit, while the third
    // would end at 3.
    const QRect body(10, 20, 300, height * 5 / 2);
    // The rows of the body that have ink.
    const auto inked = [&](int from, int to)
    {
        for (int y = from; y < to; ++y)
            for (int x = body.left(); x <= body.right(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    return true;
        return false;
    };
    // Called once before both pages. DrawPage gets the same arguments each time, so the page
    // itself remembers how many lines are done.
    page.BeginPrinting({body, false});
    for (int p = 1; p <= 2; ++p)
    {
        SCOPED_TRACE(p);
        image.fill(Qt::white);
        {
            // In a block of its own so that painting has ended before the pixels are read and
            // before the image is filled again.
            QPainter dc(&image);
            EXPECT_TRUE(page.DrawPage(dc, body, true));
        }
        EXPECT_EQ(page.HasMorePages(), p == 1);
        EXPECT_TRUE(inked(body.top(), body.top() + height)) << "the page's first line at its top";
        // Page one has "Bbb" in its second row. Page two drops the blank line and prints "Ccc" at
        // the top, so its second row stays white; a printed blank line would push "Ccc" down into
        // it.
        EXPECT_EQ(inked(body.top() + height, body.top() + 2 * height), p == 1);
        EXPECT_FALSE(inked(body.top() + 2 * height, image.height()));
    }
}
