// The high and low water table and the heights table over a scripted server: local days across the
// daylight-saving changes, moon symbols, the block layout, the copied texts, the context menu and the
// print flow.

#include "doc/widgets/PortPageExtreme.h"
#include "doc/widgets/PortPageHeightsTable.h"
#include "doc/widgets/PortPageTesting.h"
#include "doc/widgets/TideExtremeWnd.h"
#include "doc/widgets/TideHeightWnd.h"
#include "doc/widgets/TideHeightsTableWnd.h"

#include "core/AccessValueFormats.h"
#include "core/ApplicationValueFormats.h"
#include "core/FormatterDBs.h"
#include "doc/Interests.h"
#include "doc/widgets/PageTestHelpers.h"
#include "mfcx/widgets/CommandManager.h"
#include "mfcx/widgets/MenuTools.h"
#include "mfcx/widgets/PrinterSettings.h"
#include "testing/ScopedEnv.h"
#include "testing/TestData.h"
#include "testing/widgets/PdfPrinting.h"
#include "testing/widgets/WidgetTest.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace
{
using zvtest::pages::At;
using zvtest::pages::Utc;

QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

class TideTables : public zvtest::WidgetTest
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
        hv::SetPredictionTime(At(2025, 3, 14, 10, 47), nullptr);
        m_port.Script().height = [](const pvc::CDateTime& t) -> std::optional<double>
        { return 2 + std::sin(t.ToOleDate(Utc(), 2) * 12); };
    }
    void TearDown() override
    {
        hv::SetPredictionTime(m_time, nullptr);
        hv::SetTimeZoneMode(m_mode, nullptr);
        hv::SetApplicationValueFormats(nullptr);
        WidgetTest::TearDown();
    }
    void SetFeet(bool feet)
    {
        CAccess_ValueFormats(m_formats).ApplyHeightUnits(feet ? 1 : 0);
        m_formats.publisher->Publish();
    }
    template <class Page> static void Open(Page& page)
    {
        page.EnsureInitialised();
        page.OnSetActive();
        page.show();
    }

    hv::SValueFormats m_formats;
    int m_mode = 0;
    pvc::CDateTime m_time;
    std::unique_ptr<hv::CFeature_Point> m_station =
        zvtest::MakePortStation(u"100,DOVER"_s, u"England~~Keep clear of the ferries"_s);
    zvtest::CScriptedPortPredictor m_port{m_station.get()};
};

// Days of 23 and 25 hours in zones with daylight saving, none in zones without: every sample lies on
// its day's local date, and the "DST changed" line goes exactly before the first sample past the change.
TEST_F(TideTables, HeightsDaysAreLocalDaysAndMarkTheDaylightChanges)
{
    if (!QFile::exists(u"/usr/share/zoneinfo/Europe/Berlin"_s))
        GTEST_SKIP() << "no tz database";
    hv::CPortPageHeightsTable page(&m_port);
    Open(page);
    hv::CTideHeightsTableWnd& table = *page.GetTable();
    const struct
    {
        const char* zone;
        pvc::CDateTime start;
        int minutes;
        std::size_t day;          // the day of the change
        std::size_t rows;         // its samples
        pvc::CDateTime firstPast; // first sample past the change; 0: no change line anywhere
    } cases[] = {
        // Berlin: 01:00 UTC on both days (libs/pvc/testdata/tz_expectations.csv).
        {"Europe/Berlin", At(2025, 3, 29, 12), 60, 1, 23, At(2025, 3, 30, 1)},
        {"Europe/Berlin", At(2025, 3, 29, 12), 5, 1, 276, At(2025, 3, 30, 1)},
        {"Europe/Berlin", At(2025, 10, 25, 12), 60, 1, 25, At(2025, 10, 26, 1)},
        {"Europe/Berlin", At(2025, 10, 25, 12), 20, 1, 75, At(2025, 10, 26, 1)},
        // Sydney leaves daylight time at 16:00 UTC on 5 April 2025 (03:00 local on the 6th).
        {"Australia/Sydney", At(2025, 4, 4, 2), 60, 2, 25, At(2025, 4, 5, 16)},
        {"Asia/Tokyo", At(2025, 3, 29, 12), 60, 1, 24, pvc::CDateTime()},
        {"UTC", At(2025, 3, 29, 12), 60, 1, 24, pvc::CDateTime()},
    };
    hv::SetTimeZoneMode(1, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.minutes));
        zvtest::CScopedEnv tz("TZ", c.zone);
        table.SetData(c.start, c.minutes, false, 0, 0);
        const auto& days = table.GetDays();
        ASSERT_EQ(table.GetSampleCount(), std::size_t(7 * 1440 / c.minutes));
        ASSERT_GT(days.size(), c.day);
        EXPECT_EQ(days[c.day].size(), c.rows);
        int lines = 0;
        for (std::size_t d = 0; d < days.size(); ++d)
            for (std::size_t r = 0; r < days[d].size(); ++r)
            {
                EXPECT_TRUE(days[d][r].time.IsSameLocalDay(days[d].front().time, table.GetZone()));
                if (r == 0 && d > 0)
                {
                    EXPECT_FALSE(
                        days[d].front().time.IsSameLocalDay(days[d - 1].back().time, table.GetZone()));
                }
                if (table.IsDstChangeBefore(d, r))
                {
                    ++lines;
                    EXPECT_EQ(d, c.day);
                    EXPECT_NEAR((days[d][r].time - c.firstPast).GetValue() * 1440, 0, 1e-6)
                        << days[d][r].time.ToText().toStdString();
                }
            }
        EXPECT_EQ(lines, c.firstPast == pvc::CDateTime() ? 0 : 1);
        // Drawing the whole table touches every sample without reading past a day.
        QImage image(4000, 3000, QImage::Format_RGB32);
        QPainter dc(&image);
        table.BeginPrinting({});
        while (table.HasMorePages())
            ASSERT_TRUE(table.DrawPage(dc, QRect(0, 0, 4000, 3000), true));
    }
    // In UTC mode the system's daylight saving draws no line.
    zvtest::CScopedEnv tz("TZ", "Europe/Berlin");
    hv::SetTimeZoneMode(0, nullptr);
    table.SetData(At(2025, 3, 29, 12), 60, false, 0, 0);
    for (std::size_t d = 0; d < table.GetDays().size(); ++d)
        for (std::size_t r = 0; r < table.GetDays()[d].size(); ++r)
            EXPECT_FALSE(table.IsDstChangeBefore(d, r));
}

// The print cursor names the first sample not yet printed: pages follow on without a gap or a repeat, and
// an area too small for one row takes nothing and leaves the cursor, so the job stops there.
TEST_F(TideTables, HeightsPagesAdvanceThePrintCursorAndAnEmptyPageTakesNothing)
{
    hv::CPortPageHeightsTable page(&m_port);
    Open(page);
    hv::CTideHeightsTableWnd& table = *page.GetTable();
    table.SetData(At(2025, 3, 14, 10, 47), 5, false, 0, 0);
    QImage image(700, 900, QImage::Format_RGB32);
    QPainter dc(&image);
    const struct
    {
        QRect area;
        bool takes;
    } areas[] = {{QRect(0, 0, 700, 900), true},
                 {QRect(0, 0, 150, 900), true},
                 {QRect(0, 0, 700, 12), false},
                 {QRect(0, 0, 20, 900), false}};
    for (const auto& a : areas)
    {
        SCOPED_TRACE(a.area.width() * 10000 + a.area.height());
        table.BeginPrinting({});
        int pages = 0;
        auto before = table.GetPrintCursor();
        while (table.HasMorePages() && pages < 3000)
        {
            const bool took = table.DrawPage(dc, a.area, true);
            ++pages;
            const auto after = table.GetPrintCursor();
            if (!a.takes)
            {
                EXPECT_FALSE(took);
                EXPECT_EQ(after, before);
                break;
            }
            ASSERT_TRUE(took);
            ASSERT_LT(before, after);
            before = after;
        }
        if (a.takes)
        {
            EXPECT_FALSE(table.HasMorePages());
            EXPECT_GT(pages, 1);
        }
    }
}

// Columns of the heights table on the screen: the scroll bar runs over every column start, and the first
// column start is the table's first sample.
TEST_F(TideTables, HeightsColumnsFlowDownAndOn)
{
    hv::CPortPageHeightsTable page(&m_port);
    Open(page);
    hv::CTideHeightsTableWnd& table = *page.GetTable();
    table.SetData(At(2025, 3, 14, 10, 47), 60, false, 0, 0);
    page.grab();
    const auto& starts = table.GetColumnStarts();
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts.front(), std::pair(0, 0));
    for (std::size_t i = 1; i < starts.size(); ++i)
        EXPECT_LT(starts[i - 1], starts[i]);
    EXPECT_LT(starts.back().first, int(table.GetDays().size()));
    const int fit = table.width() / table.GetColumnPitch();
    if (fit < int(starts.size()))
    {
        EXPECT_TRUE(page.GetScrollBar()->isEnabled());
        EXPECT_EQ(page.GetScrollBar()->maximum(), int(starts.size()) - fit);
    }
    // Narrower than one column: nothing visible, the bar still reaches every start.
    table.resize(table.GetColumnPitch() - 1, table.height());
    EXPECT_EQ(page.GetScrollBar()->maximum(), int(starts.size()));
}

// The copy puts the picture and both texts at once; the texts follow the table's rows.
TEST_F(TideTables, HeightsCopyPutsThreeFormatsWithEveryRow)
{
    m_port.Script().height = [](const pvc::CDateTime& t) -> std::optional<double>
    {
        if (t.GetHour(Utc(), 2) == 3)
            return std::nullopt;
        return 1.3;
    };
    hv::CPortPageHeightsTable page(&m_port);
    Open(page);
    hv::CTideHeightsTableWnd& table = *page.GetTable();
    page.grab();
    table.OnCopy();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasImage());
    EXPECT_TRUE(data->hasFormat(u"text/csv"_s));
    EXPECT_EQ(data->text(), table.GetFixedText().remove(u'\r'));
    EXPECT_EQ(QString::fromUtf8(data->data(u"text/csv"_s)).remove(u'\r'), table.GetCsvText().remove(u'\r'));

    const QStringList csv = table.GetCsvText().split(u"\r\n"_s);
    const qsizetype head = csv.indexOf(u"Time,Height (m)"_s);
    ASSERT_GE(head, 2);
    EXPECT_EQ(csv[head - 1], QString());
    std::size_t row = 0;
    for (const auto& day : table.GetDays())
        for (const auto& s : day)
        {
            const QString time = hv::FormatShownTime(1, 2, s.time, Utc());
            const QString expected = s.valid ? time + u",1.3"_s : time;
            ASSERT_EQ(csv[head + 1 + qsizetype(row)], expected) << row;
            ++row;
        }
    EXPECT_EQ(csv[head + 1 + qsizetype(row)], QString());

    const QStringList fixed = table.GetFixedText().split(u"\r\n"_s);
    const auto& day0 = table.GetDays().front();
    const qsizetype date = fixed.indexOf(hv::FormatShownDate(day0.front().time, Utc()));
    ASSERT_GE(date, 0);
    EXPECT_EQ(fixed[date + 1], hv::FormatShownTime(0, 2, day0.front().time, Utc()).rightJustified(8) +
                                   hv::FormatShownHeight(1.3).rightJustified(10));
    EXPECT_TRUE(fixed.contains(u"   03:00"_s));
}

// High and low water texts: moon names on the day, "*" marks in their own fields, empty cells kept.
TEST_F(TideTables, ExtremeTextsCarryMarksAndMoonNames)
{
    auto& script = m_port.Script();
    script.events = {
        {At(2025, 3, 14, 4, 10), 5.0, 1 | (2 << 1) | (1 << 3)},  // exact time, approximate height
        {At(2025, 3, 14, 10, 20), 0.8, 0 | (1 << 1) | (2 << 3)}, // approximate time
        {At(2025, 3, 15, 5, 0), 4.0, 1 | (0 << 1) | (1 << 3)},   // no height
    };
    hv::CPortPageExtreme page(&m_port, true);
    Open(page);
    const hv::CTideExtremeWnd& table = *page.GetTable();
    // 14 March 2025 06:55 UTC was a full moon.
    ASSERT_EQ(table.GetMoonText(0), u" Full Moon"_s);
    const QStringList csv = table.GetCsvText().split(u"\r\n"_s);
    const qsizetype head = csv.indexOf(u"Moon,High/Low,Time,Time approx(*),Height (m),Height approx(*)"_s);
    ASSERT_GE(head, 0);
    const auto t = [](const pvc::CDateTime& time) { return hv::FormatShownTime(1, 2, time, Utc()); };
    const QStringList expected = {
        u" Full Moon,High,"_s + t(At(2025, 3, 14, 4, 10)) + u",,5.0,*"_s,
        u" Full Moon,Low,"_s + t(At(2025, 3, 14, 10, 20)) + u",*,0.8,"_s,
        u",High,"_s + t(At(2025, 3, 15, 5, 0)) + u",,,"_s,
        QString(),
    };
    EXPECT_EQ(csv.mid(head + 1, expected.size()), expected);

    const QStringList fixed = table.GetFixedText().split(u"\r\n"_s);
    const qsizetype day0 = fixed.indexOf(hv::FormatShownDate(At(2025, 3, 14, 0), Utc()) + u" Full Moon"_s);
    ASSERT_GE(day0, 0);
    EXPECT_EQ(fixed[day0 + 1], u"High 04:10    5.0 m*"_s);
    EXPECT_EQ(fixed[day0 + 2], u"Low  10:20*    0.8 m"_s);
    EXPECT_EQ(fixed[day0 + 3], QString());
    EXPECT_EQ(fixed[day0 + 5], u"High 05:00 "_s + QString(9, u' '));
}

// Moon symbols fall on the local days of the phases (libs/astro/testdata/expectations.txt).
TEST_F(TideTables, ExtremeMoonSymbolsOnThePhasesDays)
{
    hv::CPortPageExtreme page(&m_port, true);
    Open(page);
    hv::CTideExtremeWnd& table = *page.GetTable();
    int checked = 0;
    for (const QByteArray& line :
         zvtest::ReadSourceFile(u"libs/astro/testdata/expectations.txt"_s).split('\n'))
    {
        if (!line.startsWith("M,") || !line.contains(",2025-"))
            continue;
        const QList<QByteArray> f = line.split(',');
        const pvc::CDateTime phase = pvc::CDateTime::FromIso8601(QString::fromLatin1(f[2]));
        const int type = f[1].toInt();
        table.SetData(phase.SubtractSpan(pvc::CDateTimeSpan::FromDays(3)));
        for (std::size_t d = 0; d < table.GetDays().size(); ++d)
        {
            const bool on = table.GetDays()[d].start.IsSameLocalDay(phase, Utc());
            if (on)
            {
                EXPECT_EQ(table.GetMoonSymbol(d), type) << f[2].toStdString();
            }
            else if (d == 2 || d == 4)
            {
                EXPECT_NE(table.GetMoonSymbol(d), type) << f[2].toStdString();
            }
        }
        ++checked;
    }
    EXPECT_GT(checked, 40);
}

// Blocks per row from the width: all seven on one row, one per row, or three per row with one left over.
TEST_F(TideTables, ExtremeBlockRowsFollowTheWidth)
{
    m_port.Script().events = {
        {At(2025, 3, 15, 1), 4, 0x0B}, {At(2025, 3, 15, 9), 4, 0x0B}, {At(2025, 3, 15, 17), 4, 0x0B}};
    hv::CPortPageExtreme page(&m_port, true);
    Open(page);
    hv::CTideExtremeWnd& table = *page.GetTable();
    EXPECT_EQ(table.GetMaxHighs(), 3);
    EXPECT_EQ(table.GetMaxLows(), 1);
    const int c = table.GetBlockWidth();
    const struct
    {
        int width;
        std::vector<int> starts;
    } cases[] = {{7 * c + 2 * table.GetBlockWidth() / 20 + 10, {0}},
                 {c, {0, 1, 2, 3, 4, 5, 6}},
                 {3 * c + 10, {0, 3, 6}}};
    for (const auto& w : cases)
    {
        table.resize(w.width, 400);
        EXPECT_EQ(table.GetBlockRowStarts(), w.starts) << w.width;
    }
}

// The menu: Print greyed without a printer, Scroll List && Chart the default that a double click runs.
TEST_F(TideTables, ContextMenuGreysPrintWithoutAPrinter)
{
    const auto items = []
    {
        QMenu* menu = hv::CTableWnd::GetContextMenu();
        std::vector<std::pair<int, bool>> found;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                found.emplace_back(mfcx::CCommandManager::GetCommandId(a), a->isEnabled());
        return std::pair(found, mfcx::GetMenuDefaultItem(menu));
    };
    QTemporaryDir folder;
    {
        zvtest::CScopedPdfPrinter none{QString()};
        const auto [found, def] = items();
        EXPECT_EQ(found, (std::vector<std::pair<int, bool>>{{57634, true}, {32812, false}, {32866, true}}));
        EXPECT_EQ(def, 32866);
    }
    {
        zvtest::CScopedPdfPrinter pdf(folder.filePath(u"x.pdf"_s));
        const auto [found, def] = items();
        EXPECT_EQ(found, (std::vector<std::pair<int, bool>>{{57634, true}, {32812, true}, {32866, true}}));
        EXPECT_EQ(def, 32866);
    }
}

// Printing through the PDF hook: the high and low waters on one page without a number, the heights at
// 5 minutes on numbered pages.
TEST_F(TideTables, PrintsOnePageOfHighAndLowWatersAndManyPagesOfHeights)
{
    if (!zvtest::HasPoppler())
        GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are needed to read the PDFs";
    QTemporaryDir folder;
    zvtest::CScopedPdfPrinter restore{QString()};
    mfcx::CPrinterSettings::Get().SelectPdfFolder(folder.path());
    m_port.Script().events = {{At(2025, 3, 15, 1), 4, 0x0B}, {At(2025, 3, 15, 7), 1, 0x0A}};
    hv::CPortPageExtreme extreme(&m_port, true);
    hv::CPortPageHeightsTable heights(&m_port);
    Open(extreme);
    Open(heights);
    heights.GetTable()->SetData(At(2025, 3, 14, 10, 47), 5, false, 0, 0);
    extreme.GetTable()->OnPrint();
    heights.GetTable()->OnPrint();
    const QStringList pdfs = QDir(folder.path()).entryList({u"*.pdf"_s}, QDir::Files, QDir::Name);
    ASSERT_EQ(pdfs.size(), 2) << pdfs.join(u' ').toStdString();
    const auto pages = [&](const QString& pdf)
    {
        for (const QString& line : RunTool(u"pdfinfo"_s, {folder.filePath(pdf)}).split(u'\n'))
            if (line.startsWith(u"Pages:"))
                return line.mid(6).trimmed().toInt();
        return 0;
    };
    EXPECT_EQ(pages(pdfs[0]), 1);
    const QString one = RunTool(u"pdftotext"_s, {u"-layout"_s, folder.filePath(pdfs[0]), u"-"_s});
    EXPECT_TRUE(one.contains(u"DOVER"_s, Qt::CaseInsensitive)) << one.toStdString();
    EXPECT_TRUE(one.contains(u"High"_s));
    EXPECT_FALSE(one.contains(u"Page 1"_s));
    const int n = pages(pdfs[1]);
    EXPECT_GT(n, 2);
    const QString many = RunTool(u"pdftotext"_s, {u"-layout"_s, folder.filePath(pdfs[1]), u"-"_s});
    EXPECT_TRUE(many.contains(u"Page %1"_s.arg(n))) << many.left(2000).toStdString();
    EXPECT_TRUE(many.contains(u"10:45"_s));
}

// Units only redraw from the data held; a change of the time-zone mode asks the server again.
TEST_F(TideTables, UnitsRedrawWithoutTheServerAndTheZoneModeRebuilds)
{
    hv::CTideHeightsTableWnd table(&m_port);
    table.SetData(At(2025, 3, 14, 10, 47), 60, false, 0, 0);
    const int calls = m_port.Script().heightCalls;
    CAccess_ValueFormats(m_formats).ApplyHeightUnits(1);
    table.OnPublished(*m_formats.publisher);
    EXPECT_TRUE(table.GetCsvText().contains(u"Time,Height (ft)\r\n"_s));
    EXPECT_TRUE(table.GetFixedText().contains(u" ft\r\n"_s));
    EXPECT_EQ(m_port.Script().heightCalls, calls);
    CAccess_ValueFormats(m_formats).ApplyHeightUnits(0);
    zvtest::CScopedEnv tz("TZ", "Asia/Tokyo");
    hv::SetTimeZoneMode(1, nullptr);
    table.OnChanged(nullptr);
    EXPECT_EQ(m_port.Script().heightCalls, calls + 168);
    EXPECT_FALSE(table.GetZone() == Utc());
    hv::SetTimeZoneMode(0, nullptr);
    table.OnChanged(nullptr);
    EXPECT_TRUE(table.GetZone() == Utc());
}
} // namespace
