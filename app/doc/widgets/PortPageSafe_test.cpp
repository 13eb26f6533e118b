// The safe periods page over a scripted port: the sentences, the period table with its open ends and
// durations, the assumptions from the store and the station, the window's start and the two links.

#include "doc/widgets/PortPageSafe.h"
#include "doc/widgets/PortPageTesting.h"
#include "doc/widgets/PredictorPages.h"

#include "core/ApplicationValueFormats.h"
#include "core/FormatterDBs.h"
#include "doc/Interests.h"
#include "doc/PropSheet.h"
#include "doc/ShellHooks.h"
#include "doc/Store.h"
#include "doc/widgets/PageTestHelpers.h"
#include "file/DirectoryMap.h"
#include "mfcx/widgets/HyperLinkCtrl.h"
#include "pvcui/DateTimeFormatter.h"
#include "pvcui/DateTimeFormatterDB.h"
#include "pvcui/DateTimeSpanFormatter.h"
#include "rtf/Document.h"
#include "terx/RtfReader.h"
#include "testing/TemporaryRegistry.h"
#include "testing/TestData.h"
#include "testing/widgets/WidgetTest.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTextDocument>
#include <QMouseEvent>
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
using zvtest::pages::Utc;

// The plain text of a paragraph's runs (the texts here are ASCII, so the RTF bytes are the text).
using zvtest::pages::Text;

// SetUp fixes the process-wide settings that the expected texts depend on: formats, vessel, time
// zone mode and prediction time. The page reads them from there, not from the scripted port.
class SafePage : public zvtest::WidgetTest
{
protected:
    void SetUp() override
    {
        // The application is given a pointer to this member, so TearDown has to clear it before
        // the fixture is destroyed.
        m_formats.registries = hv::CreateFormatterDBs();
        m_formats.verticalDatum = 0;
        hv::SetApplicationValueFormats(&m_formats);
        file::GetDirectoryMap().Register(2, QString(), u"Ports and Regions"_s, u"PortsAndRegions"_s,
                                         QString(), m_registry.Path(u"ports"_s), 1);
        // In order: mast height, draught and under keel allowance, as the vessel line states them.
        hv::SetVesselData(M(12), M(2), M(0.5), nullptr);
        m_mode = hv::GetTimeZoneMode();
        hv::SetTimeZoneMode(0, nullptr);
        m_time = hv::GetPredictionTime();
        // A time well into the day, so that a window starting at 00:00 shows that the page goes
        // back to the start of the day.
        hv::SetPredictionTime(At(2025, 3, 14, 10, 47), nullptr);
    }
    void TearDown() override
    {
        hv::SetPredictionTime(m_time, nullptr);
        hv::SetTimeZoneMode(m_mode, nullptr);
        hv::SetApplicationValueFormats(nullptr);
        hv::SetShowOptionsPageHook({});
        WidgetTest::TearDown();
    }
    // The counter gives each station its own foreign pointer, also when a loop makes several with
    // the same name.
    std::unique_ptr<hv::CFeature_Point> Station(const QString& objectName = u"100,DOVER"_s,
                                                const QString& inform = u"England"_s)
    {
        return zvtest::MakePortStation(objectName, inform, u"021"_s,
                                       s57::LongForeignPointer{552, std::uint32_t(++s_next), 1});
    }
    // The data are filed under the station's long name. A failed assertion leaves only this
    // helper, and the calling test goes on.
    static void Store(const hv::CFeature_Point& station, bool aboveHat, double obstruction, double depth,
                      double hat = 0, double highWater = 0)
    {
        ASSERT_TRUE(hv::CStore::SetPortData(hv::CPortStorage{&station.GetLongName()}, aboveHat,
                                            M(obstruction), M(depth), M(hat), M(highWater)));
    }
    // Expected heights, dates and spans go through the application's own formatters, so the tests
    // check which value is shown and do not depend on how the unit or locale writes it.
    static QString Height(double metres)
    {
        const auto db = CAccess_ValueFormats(*hv::GetApplicationValueFormats()).GetHeightFormatterDB();
        return pvcui::FormatDistance(M(metres), *db->Get(db->unit));
    }
    QString Date(const pvc::CDateTime& t) const
    {
        const auto db = hv::GetApplicationDateTimes();
        QString text;
        db->Get(1, 2, Utc(), db->GetLocale(), db->GetDstMode())->Format(text, t);
        return text;
    }
    QString Span(const pvc::CDateTimeSpan& span) const
    {
        const auto db = m_formats.registries.dateTimeSpans;
        QString text;
        db->Get(false, 3, db->GetLocale())->Format(text, span);
        return text;
    }

    zvtest::TemporaryRegistry m_registry;
    hv::SValueFormats m_formats;
    int m_mode = 0;
    pvc::CDateTime m_time;
    // Shared by all tests of the fixture, so the numbers run on from one test to the next.
    static inline int s_next = 0;
};

// A semi-diurnal tide around 2 m: inside (1, 3) at the window's start and at its end.
std::optional<double> SafeTide(const pvc::CDateTime& t)
{
    // The height swings between 0.5 and 3.5 m with a period of 12.42 hours. It is 2 m at the
    // start; 720 hours later, 0.36 hours short of 58 full cycles, it is about 1.73 m.
    const double hours = (t - At(2025, 3, 14, 0)).GetValue() * 24;
    return 2 + 1.5 * std::sin(2 * std::numbers::pi * hours / 12.42);
}

// Each case must end in a sentence and no table. The tide runs from 0.5 to 3.5 m, so -1 to 4
// encloses it, 3.6 to 4 lies above its crest, and no height is both over 3 and under 1.
TEST_F(SafePage, SentenceForEachOutcome)
{
    const QString always = u"The water level is always safe"_s, never = u"The water level is never safe"_s;
    const struct
    {
        const char* what;
        bool hasData;
        double lower, upper;
        bool failAtStart;
        QString sentence;
    } cases[] = {
        {"no data", false, 1, 3, false, u"Clearance heights have not yet been set up for this port."_s},
        {"holds throughout", true, -1, 4, false, always},
        {"never entered", true, 3.6, 4, false, never},
        {"an empty range", true, 3, 1, false, never},
        {"no height at the start", true, -1, 4, true, u"Unable to predict heights for this port"_s},
    };
    for (const auto& c : cases)
    {
        const auto station = Station();
        Store(*station, true, 20, 3);
        zvtest::CScriptedPortPredictor port(station.get());
        const pvc::CDateTime start = At(2025, 3, 14, 0);
        // Only the very first height can fail. A full scan asks for 30 x 24 x 60 = 43200 heights,
        // one a minute, while a failure at the start ends it after a single call.
        port.Script().height = [&](const pvc::CDateTime& t)
        { return c.failAtStart && t == start ? std::nullopt : SafeTide(t); };
        hv::CPortPageSafe page(&port);
        rtf::Document document(true, true);
        page.BuildDocument(document, start, c.hasData, c.lower, c.upper);
        // The sentence is followed by one empty paragraph, checked below.
        ASSERT_EQ(document.paragraphs.size(), 2u) << c.what;
        EXPECT_TRUE(document.tables.empty()) << c.what;
        EXPECT_EQ(Text(document.paragraphs[0]), c.sentence.toStdString()) << c.what;
        EXPECT_TRUE(document.paragraphs[1].runs.empty()) << c.what;
        EXPECT_EQ(page.GetTitleText(),
                  u"Predicted safe water periods for the next 30 days using these assumptions:"_s);
        // The assumptions and the vessel are stated whatever the scan found.
        EXPECT_EQ(page.GetAssumptionsText().startsWith(u"Shallowest depth: "_s), c.hasData) << c.what;
        // The vessel line comes from the values set in SetUp and is expected even when the port
        // has no data.
        EXPECT_EQ(page.GetVesselText(), u"Mast Height %1, Draught %2, Under Keel Allowance %3"_s.arg(
                                            Height(12), Height(2), Height(0.5)));
        // The scan asks only while there are data.
        EXPECT_EQ(port.Script().heightCalls, c.hasData ? (c.failAtStart ? 1 : 43200) : 0) << c.what;
    }
}

// The table is compared with a second scan of the same port and range, so this test is about how
// periods become rows; only the last lines check the length of a period itself.
TEST_F(SafePage, TableWithOpenEndsAndDurationsToTheWindowEdges)
{
    const auto station = Station();
    zvtest::CScriptedPortPredictor port(station.get());
    port.Script().height = SafeTide;
    hv::CPortPageSafe page(&port);
    // 30 days after 14 March, the edge to which a period still open at the end is measured.
    const pvc::CDateTime start = At(2025, 3, 14, 0), end = At(2025, 4, 13, 0);
    rtf::Document document(true, true);
    page.BuildDocument(document, start, true, 1, 3);
    ASSERT_EQ(document.tables.size(), 1u);
    const rtf::Table& table = document.tables[0];

    const hv::SPeriodScan scan = hv::ScanPeriods(port, start, hv::SafeHeightCondition(1, 3));
    // The tide crosses the range twice in each cycle, once rising and once falling. Nearly 58
    // cycles in the window give 117 periods, the first and last of them cut by its edges.
    ASSERT_GT(scan.periods.size(), 100u);
    ASSERT_EQ(table.rows.size(), scan.periods.size() + 1);
    EXPECT_EQ(table.columnWidths, (std::vector<int>{2000, 2000, 1400}));
    EXPECT_EQ(table.cellPadding, 72);
    EXPECT_EQ(table.borderWidth, 5);
    EXPECT_TRUE(table.repeatHeader);
    const char* header[] = {"From", "To", "Duration"};
    for (std::size_t c = 0; c < 3; ++c)
    {
        EXPECT_EQ(Text(table.rows[0][c]), header[c]);
        EXPECT_TRUE(table.rows[0][c].runs[0].bold);
    }
    for (const auto& row : table.rows)
        for (const rtf::Paragraph& cell : row)
            EXPECT_EQ(cell.alignment, rtf::Paragraph::centred);

    // The window opens and closes inside a period.
    const hv::SPeriod& first = scan.periods.front();
    const hv::SPeriod& last = scan.periods.back();
    // The "..." cells below are right only if the window really cuts both periods, so a tide or
    // range changed to end elsewhere stops the test here.
    ASSERT_TRUE(first.start.IsUninitialised());
    ASSERT_TRUE(last.end.IsUninitialised());
    // Row 0 is the header, so period i stands in row i + 1.
    EXPECT_EQ(Text(table.rows[1][0]), "...");
    EXPECT_EQ(Text(table.rows[1][1]), Date(first.end).toStdString());
    // An open start counts from the window's start: the tide passes 3 m after about 86.5 minutes,
    // the last whole minute inside is 01:26, and the duration is 1 hour 26 minutes.
    EXPECT_EQ(Text(table.rows[1][2]), Span(first.end - start).toStdString());
    const auto& row = table.rows.back();
    EXPECT_EQ(Text(row[0]), Date(last.start).toStdString());
    EXPECT_EQ(Text(row[1]), "...");
    // An open end counts to the window's edge, not to the last minute scanned: from 22:56 on 12
    // April to midnight is 1 hour 4 minutes.
    EXPECT_EQ(Text(row[2]), Span(end - last.start).toStdString());
    // The second period is the first with both bounds set, so its duration is plainly end minus
    // start.
    const auto& middle = table.rows[2];
    EXPECT_EQ(Text(middle[2]), Span(scan.periods[1].end - scan.periods[1].start).toStdString());
    // Each pass of the tide through the range lasts 2 asin(2/3) / 2 pi of a cycle; the listed end is the
    // last whole minute inside, so a listed period is up to two minutes shorter.
    const double hours = (scan.periods[1].end - scan.periods[1].start).GetValue() * 24;
    // About 2.885 hours, or 173.1 minutes. The second period is listed from 04:47 to 07:39, which
    // is 172 minutes and so between 171.1 and 173.1.
    const double pass = 12.42 * std::asin(2.0 / 3) / std::numbers::pi;
    EXPECT_LE(hours, pass);
    EXPECT_GE(hours, pass - 2.0 / 60);
}

// The obstruction line appears only when there is a level to measure it from. The cases take that
// level from the station, then from the store, and then leave both without one that applies.
TEST_F(SafePage, AssumptionsFromTheStoreAndTheStation)
{
    const struct
    {
        const char* what;
        QString number;
        bool levels;
        bool aboveHat;
        double hat;
        QString expected;
    } cases[] = {
        {"the station's HAT", u"100,DOVER"_s, true, true, 0,
         u"Shallowest depth: %1 below %3.\r\nHeight of lowest obstruction: %2."_s},
        {"a stored HAT", u"100,DOVER"_s, false, true, 6,
         u"Shallowest depth: %1 below %3.\r\nHeight of lowest obstruction: %2."_s},
        {"no reference level", u"100,DOVER"_s, false, false, 6, u"Shallowest depth: %1 below %3.\r\n"_s},
    };
    for (const auto& c : cases)
    {
        const auto station = Station(c.number);
        Store(*station, c.aboveHat, 20, 3, c.hat, 0);
        zvtest::CScriptedPortPredictor port(station.get());
        // Clearing the scripted levels leaves only the stored heights to provide a reference
        // level.
        if (!c.levels)
            port.Script().levels = {};
        hv::CPortPageSafe page(&port);
        rtf::Document document(true, true);
        page.BuildDocument(document, At(2025, 3, 14, 0), true, -1, 4);
        QString expected = c.expected;
        // Markers are replaced by name because the third text has no %2: QString::arg fills the
        // lowest marker left, so it would put the obstruction's height where the datum's name
        // belongs.
        expected.replace(u"%1"_s, Height(3))
            .replace(u"%2"_s, Height(20))
            .replace(u"%3"_s, port.GetDatumName());
        EXPECT_EQ(page.GetAssumptionsText(), expected) << c.what;
    }

    // A station whose datum has a name and lies 0.5 m below: the depth in the shown datum, named.
    const auto station = Station(u"1421A,OOSTENDE"_s);
    // The stored depth is 3 m; with the datum 0.5 m lower, the text has to say 3.5 m.
    Store(*station, true, 20, 3);
    zvtest::CScriptedPortPredictor port(station.get());
    // With an empty name the expectation below would still match, but would no longer show that
    // the datum is named.
    ASSERT_FALSE(port.GetDatumName().isEmpty());
    hv::CPortPageSafe page(&port);
    rtf::Document document(true, true);
    page.BuildDocument(document, At(2025, 3, 14, 0), true, -1, 4);
    EXPECT_TRUE(page.GetAssumptionsText().startsWith(u"Shallowest depth: "_s + Height(3.5) + u" below "_s +
                                                     port.GetDatumName() + u".\r\n"_s));
}

TEST_F(SafePage, RefreshShowsTheDocumentFromThePredictionDay)
{
    // The part after "~~" is the note that has to appear on the page under the scan's result.
    const auto station = Station(u"100,DOVER"_s, u"England~~Keep clear of the ferries"_s);
    Store(*station, true, 20, 3);
    zvtest::CScriptedPortPredictor port(station.get());
    port.SetSafeHeightRange(true, M(-1), M(4));
    hv::CPortPageSafe page(&port);
    // No sheet holds this page, so the test itself initialises and activates it, in that order,
    // before reading its controls.
    page.EnsureInitialised();
    page.OnSetActive();
    page.show();
    EXPECT_EQ(page.GetCaption(), u"Safe"_s);
    EXPECT_EQ(page.GetWindowStart(), At(2025, 3, 14, 0));
    // The sentence and the station's note are looked for in the same view, as both belong to one
    // document.
    const QString shown = page.GetRichText()->GetView()->toPlainText();
    EXPECT_TRUE(shown.contains(u"The water level is always safe"_s)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(u"Keep clear of the ferries"_s)) << shown.toStdString();
    EXPECT_EQ(page.GetFooter()->text(), port.GetHeightsDatumText());
    EXPECT_EQ(page.GetVesselLink()->text(), page.GetVesselText());
    // The label shows rich text, so the line end that GetAssumptionsText gives as "\r\n" is a
    // "<br>" here.
    EXPECT_TRUE(page.GetAssumptionsLink()->text().contains(u"Shallowest depth: "_s + Height(3) +
                                                           u" below "_s + port.GetDatumName() + u".<br>"_s));

    // A new range reaches the page through the sheet's refresh.
    port.SetSafeHeightRange(true, M(3.6), M(4));
    // The refresh scans again with the new range, which lies above the scripted tide, so the
    // sentence turns from always to never.
    page.RequestRefresh();
    EXPECT_TRUE(page.GetRichText()->GetView()->toPlainText().contains(u"The water level is never safe"_s));
}

TEST_F(SafePage, LinksOpenTheClearancePageAndTheVesselOptions)
{
    const auto station = Station();
    zvtest::CScriptedPortPredictor port(station.get());
    // The page makers have to be installed before the sheet is opened, or it would have no safe
    // periods page to find.
    hv::InstallStationPages(nullptr);
    ASSERT_TRUE(port.OpenPropertySheet(nullptr, false));
    hv::CPropSheet* sheet = port.GetPropertySheet();
    // The cast gives null if the page at this index is of another class, and the next line then
    // stops the test.
    auto* page = dynamic_cast<hv::CPortPageSafe*>(sheet->GetPage(port.GetPageIndex(hv::PortPageSafe)));
    ASSERT_NE(page, nullptr);
    sheet->SetActivePage(port.GetPageIndex(hv::PortPageSafe));
    // If the clearance page were already active, the check after the click would pass without the
    // link doing anything.
    ASSERT_NE(sheet->GetActiveIndex(), port.GetClearancePageIndex());
    // The label's signal is emitted directly, so no position inside the link's text has to be
    // found.
    emit page->GetAssumptionsLink()->linkActivated(u"clearance"_s);
    EXPECT_EQ(sheet->GetActiveIndex(), port.GetClearancePageIndex());

    std::vector<int> keys;
    // The hook keeps a reference to a local vector, so it must not be called once the test body
    // has ended; TearDown replaces it.
    hv::SetShowOptionsPageHook([&keys](int key) { keys.push_back(key); });
    const QPointF at(5, 5);
    QWidget* link = page->GetVesselLink();
    QMouseEvent press(QEvent::MouseButtonPress, at, link->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      {});
    // On a release the button is named as the cause but is no longer among those held down, hence
    // the empty set.
    QMouseEvent release(QEvent::MouseButtonRelease, at, link->mapToGlobal(at), Qt::LeftButton, {}, {});
    QApplication::sendEvent(link, &press);
    QApplication::sendEvent(link, &release);
    // Exactly one call with key 0 is expected; a link that fired on both press and release would
    // fail.
    EXPECT_EQ(keys, std::vector<int>{0});
    // The sheet, page and link pointers must not be used after this.
    port.DestroyPropertySheet();
    // The makers are process-wide, so they are cleared for the tests that follow.
    hv::SetStationPageMakers({});

    // Without an open sheet the click does nothing.
    hv::CPortPageSafe alone(&port);
    EXPECT_FALSE(alone.OnAssumptionsClick());
}
} // namespace

namespace
{
// Splitting at any run of white space leaves only the words and their order to compare, since two
// readers may lay out lines and table cells differently.
QStringList Words(const QString& text)
{
    return text.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
}

// The page's document for a slow tide (a few periods) is the committed RTF, and our reader sees in it the
// words unrtf saw when it was committed (testdata/safe_periods.unrtf.txt, "unrtf --text", banner lines
// dropped). ZV_UPDATE_GOLDENS=1 writes the RTF again; convert it with unrtf before committing.
TEST_F(SafePage, DocumentReadsAsAnIndependentReaderReadsIt)
{
    const auto station = Station(u"100,DOVER"_s, u"England~~Keep clear of the ferries"_s);
    Store(*station, true, 20, 3);
    zvtest::CScriptedPortPredictor port(station.get());
    port.Script().height = [](const pvc::CDateTime& t)
    {
        // With a cycle of 5.3 days the window holds 12 periods instead of 117, which keeps the
        // committed file short. The first is open at the start; the last ends before the window
        // does.
        const double days = (t - At(2025, 3, 14, 0)).GetValue();
        return std::optional<double>(2 + 1.5 * std::sin(2 * std::numbers::pi * days / 5.3));
    };
    // The range is set before the page is activated, so that the document is built with it.
    port.SetSafeHeightRange(true, M(1), M(3));
    hv::CPortPageSafe page(&port);
    page.EnsureInitialised();
    page.OnSetActive();
    const std::string rtf = page.GetRichText()->GetRTF();

    const QString path = zvtest::SourceFile(u"app/doc/widgets/testdata/safe_periods.rtf"_s);
    // The file is written before it is read back, so in this mode the byte comparison passes by
    // itself. The unrtf words are not renewed, and if the wording changed the last check fails
    // until they are.
    if (qEnvironmentVariable("ZV_UPDATE_GOLDENS") == u"1"_s)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(rtf.data(), qint64(rtf.size()));
    }
    const QByteArray committed = zvtest::ReadSourceFile(u"app/doc/widgets/testdata/safe_periods.rtf"_s);
    // Compared byte for byte, so a change in the fixed time, the formats or the vessel in SetUp
    // shows up here too.
    EXPECT_EQ(rtf, committed.toStdString());

    QTextDocument read;
    ASSERT_TRUE(terx::CRtfReader::Read(rtf, read).ok);
    const QStringList ours = Words(read.toPlainText());
    // Two empty word lists would be equal; these two words show that the table's header and the
    // station's note were really read.
    EXPECT_TRUE(ours.contains(u"Duration"_s));
    EXPECT_TRUE(ours.contains(u"ferries"_s));
    EXPECT_EQ(ours, Words(QString::fromUtf8(
                        zvtest::ReadSourceFile(u"app/doc/widgets/testdata/safe_periods.unrtf.txt"_s))));
}
} // namespace
