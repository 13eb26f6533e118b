// What the table windows show: their pictures against goldens, and the same as accessible lists of
// lines, where what a screen reader reads is what the window drew, line by line, following scrolling.

#include "doc/widgets/PortPageExtreme.h"
#include "doc/widgets/PortPageHeightsTable.h"
#include "doc/widgets/PortPageTesting.h"
#include "doc/widgets/TableWnd.h"
#include "doc/widgets/TideExtremeWnd.h"
#include "doc/widgets/TideHeightWnd.h"
#include "doc/widgets/TideHeightsTableWnd.h"

#include "core/AccessValueFormats.h"
#include "core/ApplicationValueFormats.h"
#include "core/FormatterDBs.h"
#include "doc/Interests.h"
#include "doc/widgets/PageTestHelpers.h"
#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/WidgetTest.h"

#include <QAccessible>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace
{
using zvtest::pages::At;
using zvtest::pages::Utc;

// The names of the window's accessible children, checking their kind on the way.
QStringList AccessibleLines(QWidget* window)
{
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(window);
    if (!list || list->role() != QAccessible::List)
        return {u"<not a list>"_s};
    QStringList lines;
    for (int i = 0; i < list->childCount(); ++i)
    {
        QAccessibleInterface* line = list->child(i);
        if (!line || line->role() != QAccessible::ListItem || line->parent() != list ||
            list->indexOfChild(line) != i)
            return {u"<bad line %1>"_s.arg(i)};
        lines << line->text(QAccessible::Name);
    }
    return lines;
}

// The copied plain text's lines, blanks made single and blank lines left out.
QStringList FixedLines(const hv::CTableWnd& table)
{
    QStringList lines;
    for (const QString& line : table.GetFixedText().split(u"\r\n"_s))
        if (!line.trimmed().isEmpty())
            lines << line.simplified();
    return lines;
}

// True when the lines, "DST changed" left out, follow one another in the copied text from its first.
::testing::AssertionResult RunOfCopiedText(const QStringList& lines, const QStringList& copied)
{
    QStringList shown = lines;
    shown.removeAll(u"DST changed"_s);
    if (shown.isEmpty())
        return ::testing::AssertionFailure() << "no lines";
    for (qsizetype from = copied.indexOf(shown.front()); from >= 0;
         from = copied.indexOf(shown.front(), from + 1))
        if (copied.mid(from, shown.size()) == shown)
            return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not in the copied text: " << shown.join(u" | "_s).toStdString();
}

class TideTablesShown : public zvtest::WidgetTest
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

// A table that draws given texts at given baselines, for the default line making.
class CDrawnTable : public hv::CTableWnd
{
public:
    CDrawnTable() : CTableWnd(nullptr) { resize(300, 100); }
    QString GetCsvText() const override { return {}; }
    QString GetFixedText() const override { return {}; }
    void OnPrint() override {}
    bool DrawPage(QPainter& dc, const QRect&, bool) override
    {
        for (const auto& [x, bottom, text] : texts)
            hv::DrawTextAt(dc, x, bottom, hv::kAlignLeft, text);
        return true;
    }

    struct SText
    {
        int x, bottom;
        QString text;
    };
    std::vector<SText> texts;

protected:
    void OnTimeZoneChanged() override {}
    void GetExtent(int& total, int& page, bool) override { total = page = 1; }
};
} // namespace

TEST_F(TideTablesShown, HighAndLowWaterLinesAreTheShownDaysAndFollowScrolling)
{
    m_port.Script().events = {{At(2025, 3, 14, 5), 4.1, 0x0B},  {At(2025, 3, 14, 11), 0.5, 0x0A},
                              {At(2025, 3, 15, 1), 4.2, 0x0B},  {At(2025, 3, 15, 9), 4.3, 0x0B},
                              {At(2025, 3, 15, 13), 0.4, 0x0A}, {At(2025, 3, 17, 7), 3.9, 0x0B}};
    hv::CPortPageExtreme page(&m_port, true);
    Open(page);
    hv::CTideExtremeWnd& table = *page.GetTable();
    table.grab();
    const auto& days = table.GetDays();
    const auto& rowStarts = table.GetBlockRowStarts();
    ASSERT_GE(rowStarts.size(), 2u) << "the table should scroll";

    const QStringList copied = FixedLines(table);
    const auto dateLine = [&](int day)
    {
        return (hv::FormatShownDate(days[std::size_t(day)].start, table.GetZone()) +
                table.GetMoonText(std::size_t(day)))
            .simplified();
    };

    const QStringList first = AccessibleLines(&table);
    EXPECT_EQ(first, table.GetVisibleLines());
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first.front(), dateLine(0));
    EXPECT_TRUE(RunOfCopiedText(first, copied));
    // Every shown day has its date line followed by its events.
    int events = 0, shownDays = 0;
    for (const QString& line : first)
        if (line.startsWith(u"High "_s) || line.startsWith(u"Low "_s))
            ++events;
        else
            ++shownDays;
    ASSERT_GT(shownDays, 0);
    int expectedEvents = 0;
    for (int d = 0; d < shownDays; ++d)
        expectedEvents += int(days[std::size_t(d)].highs.size() + days[std::size_t(d)].lows.size());
    EXPECT_EQ(events, expectedEvents);

    // One block row down: the lines begin at that row's first day.
    QAccessibleInterface* last = QAccessible::queryAccessibleInterface(&table)->child(int(first.size()) - 1);
    ASSERT_NE(last, nullptr);
    table.OnScrollCommand(mfcx::CVirtualWnd::SB_LINEDOWN, 0);
    table.grab();
    const QStringList scrolled = AccessibleLines(&table);
    ASSERT_FALSE(scrolled.isEmpty());
    EXPECT_EQ(scrolled.front(), dateLine(rowStarts[1]));
    EXPECT_TRUE(RunOfCopiedText(scrolled, copied));

    // To the end: fewer lines, and a line beyond them reads as gone.
    for (int i = 0; i < 20; ++i)
        table.OnScrollCommand(mfcx::CVirtualWnd::SB_PAGEDOWN, 0);
    table.grab();
    const QStringList end = AccessibleLines(&table);
    ASSERT_GT(table.GetScrollPosition(), 1);
    EXPECT_EQ(end.front(), dateLine(rowStarts[std::size_t(table.GetScrollPosition())]));
    if (end.size() < first.size())
    {
        EXPECT_FALSE(last->isValid());
        EXPECT_EQ(last->text(QAccessible::Name), QString());
    }
}

TEST_F(TideTablesShown, HeightLinesAreTheShownRowsAndFollowScrolling)
{
    hv::CPortPageHeightsTable page(&m_port);
    Open(page);
    hv::CTideHeightsTableWnd& table = *page.GetTable();
    table.SetData(At(2025, 3, 14, 10, 47), 30, false, 0, 0);
    table.grab();
    const auto& days = table.GetDays();
    const auto& columns = table.GetColumnStarts();
    ASSERT_GE(columns.size(), 2u) << "the table should scroll";
    const QStringList copied = FixedLines(table);

    // The first line of a column: the day's date at a day's start, else the sample's row.
    const auto columnHead = [&](std::size_t position)
    {
        const auto [day, row] = columns[position];
        const auto& s = days[std::size_t(day)][std::size_t(row)];
        return row == 0 ? hv::FormatShownDate(s.time, table.GetZone())
                        : hv::FormatShownTime(0, 2, s.time, table.GetZone());
    };

    // Every position from the first to the last, a column at a time.
    for (int position = 0;; ++position)
    {
        SCOPED_TRACE(position);
        table.grab();
        ASSERT_EQ(table.GetScrollPosition(), position);
        const QStringList lines = AccessibleLines(&table);
        EXPECT_EQ(lines, table.GetVisibleLines());
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.front().startsWith(columnHead(std::size_t(position))))
            << lines.front().toStdString();
        EXPECT_TRUE(RunOfCopiedText(lines, copied));
        // A row reads its time first, then its height.
        if (position == 0)
        {
            EXPECT_TRUE(lines.value(1).startsWith(
                hv::FormatShownTime(0, 2, days[0][0].time, table.GetZone()) + u' '));
        }
        table.OnScrollCommand(mfcx::CVirtualWnd::SB_LINEDOWN, 0);
        if (table.GetScrollPosition() == position)
        {
            EXPECT_GT(position, 1);
            break;
        }
    }
}

// Both tables at the page's size, with the flags and greys they can show: approximate times and heights
// marked "*", a moon symbol, a day without a low water; heights outside the safe range in grey.
TEST_F(TideTablesShown, TablesMatchTheirGoldens)
{
    m_port.Script().events = {{At(2025, 3, 14, 5), 4.1, 0x0B},  {At(2025, 3, 14, 11), 0.5, 0x0A},
                              {At(2025, 3, 15, 1), 4.2, 0x0D},  {At(2025, 3, 15, 9), 4.3, 0x13},
                              {At(2025, 3, 15, 13), 0.4, 0x0A}, {At(2025, 3, 17, 7), 3.9, 0x0B}};
    {
        hv::CPortPageExtreme page(&m_port, true);
        Open(page);
        const QImage shown = page.GetTable()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(zvtest::MatchesGolden(shown, u"app/doc/widgets/golden/HighLowTable.png"_s));
    }
    {
        hv::CPortPageHeightsTable page(&m_port);
        Open(page);
        hv::CTideHeightsTableWnd& table = *page.GetTable();
        table.SetData(At(2025, 3, 14, 10, 47), 30, true, 1.2, 2.8);
        const QImage shown = table.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(zvtest::MatchesGolden(shown, u"app/doc/widgets/golden/HeightsTable.png"_s));
    }
}

// The default lines: texts on one baseline drawn one after another make a line, read left to right;
// a baseline outside the window is left out.
TEST_F(TideTablesShown, DrawnTextsOnOneBaselineMakeOneLine)
{
    const struct
    {
        const char* name;
        std::vector<CDrawnTable::SText> texts;
        QStringList lines;
    } cases[] = {
        {"one line", {{10, 20, u"05:00"_s}, {80, 20, u"1.6 m"_s}}, {u"05:00 1.6 m"_s}},
        {"drawn right to left", {{80, 20, u"1.6 m"_s}, {10, 20, u"05:00"_s}}, {u"05:00 1.6 m"_s}},
        {"lines in drawing order",
         {{10, 20, u"Mon"_s}, {10, 40, u"05:00"_s}, {80, 40, u"1.6 m"_s}, {10, 60, u"DST changed"_s}},
         {u"Mon"_s, u"05:00 1.6 m"_s, u"DST changed"_s}},
        {"a baseline met again later is a new line",
         {{10, 20, u"a"_s}, {10, 40, u"b"_s}, {80, 20, u"c"_s}},
         {u"a"_s, u"b"_s, u"c"_s}},
        {"outside the window", {{10, 0, u"above"_s}, {10, 20, u"in"_s}, {10, 150, u"below"_s}}, {u"in"_s}},
        {"nothing drawn", {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDrawnTable table;
        table.texts = c.texts;
        table.show();
        table.InvalidateContent();
        table.grab();
        EXPECT_EQ(table.GetVisibleLines(), c.lines);
        EXPECT_EQ(AccessibleLines(&table), c.lines);
    }
}
