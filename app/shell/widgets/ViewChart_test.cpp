#include "shell/widgets/ViewChart.h"

#include "api/ClientFixture.h"
#include "core/AccessValueFormats.h"
#include "core/ApplicationValueFormats.h"
#include "core/FormatterDBs.h"
#include "doc/Doc.h"
#include "doc/Feature_Point.h"
#include "doc/Interests.h"
#include "doc/Notices.h"
#include "doc/Selection.h"
#include "doc/StationSetTesting.h"
#include "doc/DocTesting.h"
#include "env/Boundary.h"
#include "file/FolderName.h"
#include "mfcx/widgets/CommandManager.h"
#include "pmx/NumberText.h"
#include "pmx/ProfileKeys.h"
#include "pmx/ProfilePrivate.h"
#include "pmx/ProfileRegistryKey.h"
#include "pmx/ProgressMonitor.h"
#include "shell/Regions.h"
#include "shell/widgets/MainFrameBase.h"
#include "mfcx/CommandIds.h"
#include "s57/draw/CoverageTesting.h"
#include "s57/draw/DrawingLayer.h"
#include "mfcx/widgets/PrinterSettings.h"
#include "mfcx/widgets/PrintPreview.h"
#include "mfcx/widgets/XStatusBar.h"
#include "pvcui/LatLonFormatter.h"
#include "pvcui/LatLonFormatterDB.h"
#include "testing/ScopedEnv.h"
#include "testing/senc/SencWriter.h"
#include "testing/ScopedProfile.h"
#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/PdfPrinting.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/TestData.h"
#include "testing/widgets/WidgetTest.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <set>

using namespace Qt::StringLiterals;

namespace
{
pvc::CGeoPoint ChartPoint(double lat, double lon)
{
    pvc::CGeoPoint p;
    p.SetLatLon(lat, lon, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
    return p;
}

double Lat(const pvc::CGeoPoint& p)
{
    return p.GetLatitude(pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees);
}

double Lon(const pvc::CGeoPoint& p)
{
    return p.GetLongitude(pvc::CAngle::Degrees);
}

// Absurd or partial records fall back as a whole (scale out of range) or only in the centre.
TEST(ChartInitialView, AbsurdRecordsFallBack)
{
    const struct
    {
        const char* record; // null: no entry
        unsigned scale;
        double lat;
        double lon;
    } cases[] = {
        {nullptr, 1500000, 52.3333, 4.92},
        {"250000,51.5,3.25", 250000, 51.5, 3.25},
        {"2600000,51.5,3.25", 1500000, 52.3333, 4.92},
        {"19999,51.5,3.25", 1500000, 52.3333, 4.92},
        {"0,51.5,3.25", 1500000, 52.3333, 4.92},
        {"1000000000000,51.5,3.25", 1500000, 52.3333, 4.92},
        {"-5,51.5,3.25", 1500000, 52.3333, 4.92},
        {"30000,x,y", 30000, 52.3333, 4.92},
        {"30000", 30000, 52.3333, 4.92},
        {"30000,95,4", 30000, 52.3333, 4.92},
        {"30000,NAN,4", 30000, 52.3333, 4.92},
        {"2500000,-40,179.5", 2500000, -40, 179.5},
        {"20000,0,-180", 20000, 0, -180},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.record ? c.record : "(none)");
        zvtest::CScopedProfile profile;
        if (c.record)
        {
            // Tokens as separate values, as the writer leaves them.
            pmx::CProfilePrivate record(u"Chart View"_s);
            record.SetEntry(u"Initial"_s);
            for (const QString& token : QString::fromLatin1(c.record).split(u','))
                record.WriteToken(token);
            record.Flush();
        }
        unsigned scale = 0;
        pvc::CGeoPoint centre;
        hv::CViewChart::ReadInitialView(scale, centre);
        EXPECT_EQ(scale, c.scale);
        ASSERT_TRUE(centre.IsValid());
        EXPECT_NEAR(Lat(centre), c.lat, 1e-9);
        EXPECT_NEAR(Lon(centre), c.lon, 1e-9);
    }
}

TEST(ChartInitialView, WrittenScaleIsClamped)
{
    zvtest::CScopedProfile profile;
    for (const auto& [written, stored] :
         {std::pair{5000u, 20000u}, {2500000u, 2500000u}, {90000000u, 2500000u}, {123456u, 123456u}})
    {
        SCOPED_TRACE(written);
        hv::CViewChart::WriteInitialView(written, ChartPoint(53.25, -1.5));
        unsigned scale = 0;
        pvc::CGeoPoint centre;
        hv::CViewChart::ReadInitialView(scale, centre);
        EXPECT_EQ(scale, stored);
        EXPECT_NEAR(Lat(centre), 53.25, 1e-9);
        EXPECT_NEAR(Lon(centre), -1.5, 1e-9);
    }
}

hv::SChartViewEntry Entry(unsigned scale, double lat, double lon, double rotation = 0)
{
    return {scale, ChartPoint(lat, lon), rotation};
}

// Tolerances of one record: same scale, centre within 0.01 inch at the scale, rotation within 0.1 degree.
TEST(ChartHistory, RecordsOnlyChangesBeyondTheTolerances)
{
    // 0.01 inch at 1:1,000,000 is 254 m, about 0.00228 degree of latitude.
    const struct
    {
        hv::SChartViewEntry next;
        bool recorded;
    } cases[] = {
        {Entry(1000000, 52, 4), false},         {Entry(1000000, 52.0020, 4), false},
        {Entry(1000000, 52.0025, 4), true},     {Entry(1250000, 52, 4), true},
        {Entry(1000000, 52, 4, 0.1), false},    {Entry(1000000, 52, 4, 0.2), true},
        {Entry(1000000, 52, 4, 359.95), false}, {Entry(1000000, 52, 4, 359.8), true},
    };
    for (const auto& c : cases)
    {
        hv::CChartHistory history;
        EXPECT_TRUE(history.Record(Entry(1000000, 52, 4)));
        EXPECT_EQ(history.Record(c.next), c.recorded);
        EXPECT_EQ(history.GetCount(), c.recorded ? 2u : 1u);
    }
}

TEST(ChartHistory, TrimsAtSixtyFourAndWalksToBothEnds)
{
    hv::CChartHistory history;
    EXPECT_FALSE(history.CanGoBack());
    EXPECT_FALSE(history.CanGoForward());
    EXPECT_EQ(history.Back(), nullptr);
    for (int i = 0; i < 63; ++i)
        history.Record(Entry(100000 + unsigned(i), 52, 4));
    EXPECT_EQ(history.GetCount(), 63u);
    history.Record(Entry(500000, 52, 4));
    EXPECT_EQ(history.GetCount(), 32u);
    EXPECT_EQ(history.GetEntries().front().scale, 100032u);
    EXPECT_EQ(history.GetEntries().back().scale, 500000u);
    for (int i = 0; i < 6; ++i)
        history.Record(Entry(600000 + unsigned(i), 52, 4));
    EXPECT_EQ(history.GetCount(), 38u);

    // Walking back to the start and forward to the end; neither end goes further.
    int back = 0;
    while (history.Back())
        ++back;
    EXPECT_EQ(back, 37);
    EXPECT_FALSE(history.CanGoBack());
    EXPECT_EQ(history.GetCurrentIndex(), 0u);
    EXPECT_TRUE(history.CanGoForward());
    const hv::SChartViewEntry* entry = history.Forward();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->scale, 100033u);
    // A new view from the middle drops what followed.
    EXPECT_TRUE(history.Record(Entry(700000, 52, 4)));
    EXPECT_EQ(history.GetCount(), 3u);
    EXPECT_FALSE(history.CanGoForward());
    // Trimming waits while the current entry is not the last.
    hv::CChartHistory walked;
    for (int i = 0; i < 63; ++i)
        walked.Record(Entry(100000 + unsigned(i), 52, 4));
    walked.Back();
    walked.Record(Entry(1, 52, 4));
    EXPECT_EQ(walked.GetCount(), 63u);
}

// The bundled areas in a document with a chart view over them, the real prediction server and the
// document's presentation library (no world store).
class BundledChart : public zvtest::ClientFixture
{
protected:
    static void SetUpTestSuite() { zvtest::EnsureApplication(); }
    void SetUp() override
    {
        ClientFixture::SetUp();
        m_company = pmx::GetProfileCompanyName();
        m_product = pmx::GetProfileProductName();
        pmx::SetApplicationProfile(u"Pellmark"_s, u"Zelvane"_s);
        {
            pmx::CProfileLocalMachine directories(u"Directories"_s);
            directories.SetEntry(u"Areas Root"_s);
            directories << zvtest::SourceFile(u"data/areas"_s);
        }
        m_formats.registries = hv::CreateFormatterDBs();
        hv::SetApplicationValueFormats(&m_formats);
        m_previous = env::SetReporter([this](const env::SProblem& p) { problems.push_back(p); });
        hv::CViewChart::SetPointPropertiesHook([this](const pvc::CGeoPoint& p) { shown.push_back(p); });
        m_time = hv::GetPredictionTime();
        // Inside the bundled stations' years.
        hv::SetPredictionTime(pvc::CDateTime::FromLocalDateTime(2025, 6, 1, 12, 0, 0, 0,
                                                                pvc::CTimeZone::GetDefault(),
                                                                pvc::CDateTime::AutomaticDst),
                              nullptr);
        m_doc = std::make_unique<hv::CDoc>();
        m_doc->LoadAreaData(hv::CDoc::kModeArchive, {}, true);
        pmx::CProgressMonitor monitor;
        m_doc->OpenChartData(monitor);
        m_doc->AddView(&m_recorder);
        ASSERT_TRUE(problems.empty()) << problems[0].text.toStdString();
    }
    void TearDown() override
    {
        CSelection::GetGlobal().DeselectAllExcept(nullptr);
        m_view.reset();
        m_doc.reset();
        hv::CViewChart::SetPointPropertiesHook({});
        hv::SetPredictionTime(m_time, nullptr);
        hv::SetApplicationValueFormats(nullptr);
        env::SetReporter(m_previous);
        pmx::SetApplicationProfile(m_company, m_product);
        ClientFixture::TearDown();
    }

    hv::CViewChart& Open()
    {
        m_view = std::make_unique<hv::CViewChart>();
        m_view->resize(800, 600);
        m_doc->AddView(m_view.get());
        m_view->show();
        QApplication::processEvents();
        m_view->OnInitialUpdate();
        QApplication::processEvents();
        return *m_view;
    }
    hv::CViewChart& View() { return *m_view; }

    // Stations that hold a predictor at all.
    std::set<const hv::CFeature_Point*> WithPredictors() const
    {
        std::set<const hv::CFeature_Point*> live;
        tide::CIterAll it(*m_doc);
        while (it.Next())
            if (it.GetFeature()->GetPredictor())
                live.insert(it.GetFeature());
        return live;
    }
    std::set<const hv::CFeature_Point*> LiveStations() const
    {
        std::set<const hv::CFeature_Point*> stations;
        for (const auto& [station, flag] : m_view->GetLiveStations())
            stations.insert(station);
        return stations;
    }
    QPoint PixelOf(const hv::CFeature_Point& station) const
    {
        geo::SPixelF p;
        EXPECT_TRUE(m_view->GetProjection()->GeoPointToPixel(p, station.GetPosition(), 1));
        return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
    }
    // A station in sight whose pixel hits it, away from the edges.
    hv::CFeature_Point* HittableStation(const hv::CFeature_Point* other = nullptr, bool portOnly = false)
    {
        for (const auto& [s, flag] : m_view->GetLiveStations())
        {
            auto* station = const_cast<hv::CFeature_Point*>(s);
            const QPoint p = PixelOf(*station);
            if (station != other && (!portOnly || station->IsPort()) && QRect(40, 40, 720, 520).contains(p) &&
                m_view->HitTestStation(p) == station)
                return station;
        }
        return nullptr;
    }
    // A pixel with no station under it.
    QPoint EmptyPixel()
    {
        for (int y = 50; y < 550; y += 23)
            for (int x = 50; x < 750; x += 29)
                if (!m_view->HitTestStation({x, y}))
                    return {x, y};
        return {-1, -1};
    }
    static std::vector<hv::CFeature_Point*> Selected()
    {
        std::vector<hv::CFeature_Point*> stations;
        CSelection::CIterator it(CSelection::GetGlobal());
        while (it.Next())
            stations.push_back(dynamic_cast<hv::CFeature_Point*>(it.GetCurrent()));
        return stations;
    }

    std::vector<env::SProblem> problems;
    std::vector<pvc::CGeoPoint> shown;
    std::unique_ptr<hv::CDoc> m_doc;
    std::unique_ptr<hv::CViewChart> m_view;
    zvtest::stations::RecordingView m_recorder;

private:
    QString m_company;
    QString m_product;
    hv::SValueFormats m_formats;
    env::Reporter m_previous;
    pvc::CDateTime m_time;
};

// The uses held follow the stations in sight across pans, and all go when the view closes; the drawing
// of a station without a use marks the map stale, and the tick brings it up to date.
TEST_F(BundledChart, LiveStationsFollowTheStationsInSight)
{
    Open();
    EXPECT_EQ(View().GetScale(), 1500000u);
    EXPECT_NEAR(Lat(View().GetCentreGeoPoint()), 52.3333, 1e-3);
    EXPECT_TRUE(View().GetLiveStations().empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !View().IsLiveMapCurrent(); }, 5000))
        << "drawing the stations notes those without a use";
    View().OnTik(winx::TickerNumber<0>{});
    EXPECT_TRUE(View().IsLiveMapCurrent());
    const auto first = LiveStations();
    ASSERT_GT(first.size(), 5u);
    EXPECT_EQ(WithPredictors(), first);
    for (const hv::CFeature_Point* station : first)
    {
        EXPECT_EQ(station->GetPredictorUses(), 1);
        const QPoint p = PixelOf(*station);
        EXPECT_TRUE(QRect(-40, -40, 880, 680).contains(p)) << p.x() << "," << p.y();
    }
    // A pan along the coast: some go, some come, the uses equal the stations in sight.
    View().SetGeoPointAtPixel(ChartPoint(53.5, 8.0), {-1, -1});
    View().RefreshLiveStations();
    const auto second = LiveStations();
    EXPECT_EQ(WithPredictors(), second);
    EXPECT_NE(second, first);
    // Zoomed in on a corner: far fewer in sight, the others given back.
    View().SetScaleAt(20000, {-1, -1});
    View().RefreshLiveStations();
    const auto third = LiveStations();
    EXPECT_LT(third.size(), second.size());
    EXPECT_EQ(WithPredictors(), third);
    // Out on the open ocean: nothing in sight, nothing held.
    View().SetScaleAt(1500000, {-1, -1});
    View().SetGeoPointAtPixel(ChartPoint(-40, -120), {-1, -1});
    View().RefreshLiveStations();
    EXPECT_TRUE(View().GetLiveStations().empty());
    EXPECT_TRUE(WithPredictors().empty());

    View().SetScaleAt(1500000, {-1, -1});
    View().SetGeoPointAtPixel(ChartPoint(52.3333, 4.92), {-1, -1});
    View().RefreshLiveStations();
    EXPECT_EQ(LiveStations(), first);
    // Reload hints give everything back.
    m_doc->UpdateAllViews(nullptr, tide::kHintEverything);
    EXPECT_TRUE(WithPredictors().empty());
    View().RefreshLiveStations();
    EXPECT_FALSE(WithPredictors().empty());
    View().OnDestroy();
    EXPECT_TRUE(View().GetLiveStations().empty());
    EXPECT_TRUE(WithPredictors().empty());
    EXPECT_TRUE(problems.empty());
}

// Click selects one station, Ctrl-click toggles, a click on empty sea clears; the list and tree hear
// of every change.
TEST_F(BundledChart, ClicksSelectStations)
{
    Open();
    View().RefreshLiveStations();
    hv::CFeature_Point* a = HittableStation();
    ASSERT_NE(a, nullptr);
    hv::CFeature_Point* b = HittableStation(a);
    ASSERT_NE(b, nullptr);
    QWidget* port = View().viewport();

    m_recorder.hints.clear();
    QTest::mouseClick(port, Qt::LeftButton, {}, PixelOf(*a));
    EXPECT_EQ(Selected(), (std::vector{a}));
    EXPECT_EQ(View().GetClickPoint(), PixelOf(*a));
    EXPECT_TRUE(m_recorder.hints.contains(u"2 "_s + a->GetStationNumber()));

    QTest::mouseClick(port, Qt::LeftButton, Qt::ControlModifier, PixelOf(*b));
    EXPECT_EQ(Selected(), (std::vector{a, b}));
    QTest::mouseClick(port, Qt::LeftButton, Qt::ControlModifier, PixelOf(*a));
    EXPECT_EQ(Selected(), (std::vector{b}));
    EXPECT_TRUE(m_recorder.hints.contains(u"1 "_s + a->GetStationNumber()));

    // A plain click on another station replaces the selection.
    QTest::mouseClick(port, Qt::LeftButton, {}, PixelOf(*a));
    EXPECT_EQ(Selected(), (std::vector{a}));

    const QPoint sea = EmptyPixel();
    ASSERT_NE(sea, QPoint(-1, -1));
    const auto scale = View().GetScale();
    QTest::mouseClick(port, Qt::LeftButton, {}, sea);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(View().GetScale(), scale);
    EXPECT_TRUE(problems.empty());
}

// The tooltip: name, position and prediction of a station, with a use held while hovered; the position
// alone over empty sea.
TEST_F(BundledChart, TooltipsTellStationOrPosition)
{
    Open();
    View().RefreshLiveStations();
    hv::CFeature_Point* station = HittableStation(nullptr, true);
    ASSERT_NE(station, nullptr);
    const int uses = station->GetPredictorUses();
    const QString text = View().GetTooltipText(PixelOf(*station));
    const QStringList lines = text.split(u'\n');
    ASSERT_GE(lines.size(), 3) << text.toStdString();
    EXPECT_EQ(lines[0], station->GetDisplayName(u", "_s));
    EXPECT_EQ(lines[1], station->GetPositionText(true, true));
    EXPECT_FALSE(lines[2].isEmpty());
    EXPECT_EQ(View().GetHoveredStation(), station);
    EXPECT_EQ(station->GetPredictorUses(), uses + 1);

    const QPoint sea = EmptyPixel();
    const QString position = View().GetTooltipText(sea);
    EXPECT_FALSE(position.isEmpty());
    EXPECT_FALSE(position.contains(u'\n'));
    EXPECT_EQ(View().GetHoveredStation(), nullptr);
    EXPECT_EQ(station->GetPredictorUses(), uses);
}

// A port's tooltip tells its height at the prediction time in either zone mode, as its chart label does;
// in the computer's zone it once told the next high or low water and its time.
TEST_F(BundledChart, TooltipTellsTheHeightAtThePredictionTimeInEitherZoneMode)
{
    Open();
    View().RefreshLiveStations();
    hv::CFeature_Point* station = HittableStation(nullptr, true);
    ASSERT_NE(station, nullptr);
    const struct SRestoreZoneMode
    {
        int mode = hv::GetTimeZoneMode();
        ~SRestoreZoneMode() { hv::SetTimeZoneMode(mode, nullptr); }
    } restore;
    QString summaries[2];
    for (const int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        hv::SetTimeZoneMode(mode, nullptr);
        const QStringList lines = View().GetTooltipText(PixelOf(*station)).split(u'\n');
        ASSERT_GE(lines.size(), 3);
        const QString& summary = summaries[mode] = lines.last();
        const QRegularExpression height(u"^-?[0-9]+[.,][0-9] ?(m|ft) above [A-Za-z]"_s);
        EXPECT_TRUE(height.match(summary).hasMatch()) << summary.toStdString();
        EXPECT_FALSE(summary.contains(QRegularExpression(u"[0-9]:[0-9][0-9]"_s))) << summary.toStdString();
    }
    EXPECT_EQ(summaries[0], summaries[1]);
}

// A position command marks the click point and opens the point properties; a press near the marker
// drags it, the drop moves it and opens them again; closing the sheet clears it.
TEST_F(BundledChart, MarkerMarksDragsAndClears)
{
    Open();
    View().RefreshLiveStations();
    const QPoint sea = EmptyPixel();
    View().SetClickPoint(sea);
    ASSERT_TRUE(CSelection::GetGlobal().IsEmpty());
    EXPECT_TRUE(View().OnCmdMsg(hv::CViewChart::ID_PROPERTIES, mfcx::ECmdCode::command, nullptr));
    ASSERT_TRUE(View().IsMarkerShown());
    ASSERT_EQ(shown.size(), 1u);
    pvc::CGeoPoint expected;
    View().GetProjection()->PixelToGeoPoint(expected, {float(sea.x()), float(sea.y())});
    EXPECT_NEAR(Lat(shown[0]), Lat(expected), 1e-9);

    // With a selection the command goes on to the stations.
    hv::CFeature_Point* station = HittableStation();
    ASSERT_NE(station, nullptr);
    CSelection::GetGlobal().SelectObject(station, true);
    EXPECT_FALSE(View().OnCmdMsg(hv::CViewChart::ID_PROPERTIES, mfcx::ECmdCode::command, nullptr));
    CSelection::GetGlobal().DeselectAllExcept(nullptr);

    QWidget* port = View().viewport();
    QTest::mousePress(port, Qt::LeftButton, {}, sea + QPoint(3, -4));
    EXPECT_TRUE(View().IsMarkerDragging());
    EXPECT_FALSE(View().IsMarkerShown());
    const QPoint drop = sea + QPoint(30, 20);
    QTest::mouseRelease(port, Qt::LeftButton, {}, drop);
    EXPECT_FALSE(View().IsMarkerDragging());
    EXPECT_TRUE(View().IsMarkerShown());
    ASSERT_EQ(shown.size(), 2u);
    View().GetProjection()->PixelToGeoPoint(expected, {float(drop.x()), float(drop.y())});
    EXPECT_NEAR(Lat(View().GetMarkerPosition()), Lat(expected), 1e-9);
    EXPECT_NEAR(Lon(shown[1]), Lon(expected), 1e-9);
    EXPECT_TRUE(CSelection::GetGlobal().IsEmpty()) << "the drag selects nothing";

    // A press beyond 4 pixels does not pick it up.
    QTest::mousePress(port, Qt::LeftButton, {}, drop + QPoint(5, 0));
    EXPECT_FALSE(View().IsMarkerDragging());
    QTest::mouseRelease(port, Qt::LeftButton, {}, drop + QPoint(5, 0));

    View().ClearPointMarker();
    EXPECT_FALSE(View().IsMarkerShown());
}

// Closing writes the view; a new view starts there.
TEST_F(BundledChart, ClosingSavesTheViewAndReopeningRestoresIt)
{
    Open();
    View().SetScaleAt(2500000, {-1, -1});
    View().SetGeoPointAtPixel(ChartPoint(54.0, 6.5), {-1, -1});
    m_view.reset();
    Open();
    EXPECT_EQ(View().GetScale(), 2500000u);
    EXPECT_NEAR(Lat(View().GetCentreGeoPoint()), 54.0, 1e-6);
    EXPECT_NEAR(Lon(View().GetCentreGeoPoint()), 6.5, 1e-6);
}

// The view's history: still views add nothing, back and forward apply entries without recording.
TEST_F(BundledChart, HistoryWalksBackAndForth)
{
    Open();
    View().SampleHistory();
    View().SampleHistory();
    EXPECT_EQ(View().GetHistory().GetCount(), 1u);
    View().SetScaleAt(500000, {-1, -1});
    View().SampleHistory();
    View().SetGeoPointAtPixel(ChartPoint(51.5, 3.0), {-1, -1});
    View().SampleHistory();
    EXPECT_EQ(View().GetHistory().GetCount(), 3u);
    EXPECT_TRUE(View().OnCmdMsg(hv::CViewChart::ID_BACK, mfcx::ECmdCode::command, nullptr));
    View().SampleHistory();
    EXPECT_EQ(View().GetScale(), 500000u);
    EXPECT_NEAR(Lat(View().GetCentreGeoPoint()), 52.3333, 1e-3);
    View().OnBack();
    View().SampleHistory();
    EXPECT_EQ(View().GetScale(), 1500000u);
    mfcx::CCmdUI back(hv::CViewChart::ID_BACK);
    View().OnCmdMsg(hv::CViewChart::ID_BACK, mfcx::ECmdCode::update, &back);
    EXPECT_TRUE(back.m_bEnableChanged);
    View().OnForward();
    View().OnForward();
    View().SampleHistory();
    EXPECT_EQ(View().GetHistory().GetCount(), 3u);
    EXPECT_NEAR(Lat(View().GetCentreGeoPoint()), 51.5, 1e-3);
    EXPECT_FALSE(View().GetHistory().CanGoForward());
}

class CRecordingCmdUI : public mfcx::CCmdUI
{
public:
    using CCmdUI::CCmdUI;
    void Enable(bool on) override
    {
        enabled = on;
        CCmdUI::Enable(on);
    }
    void SetText(const QString& t) override { text = t; }
    bool enabled = true;
    QString text;
};

// The zoom items' candidates, texts and enabling along the ladder 1:20,000 .. 1:2,500,000.
TEST_F(BundledChart, ZoomItemsFollowTheLadder)
{
    Open();
    const struct
    {
        unsigned scale;
        int id;
        unsigned expected; // 0: disabled
    } cases[] = {
        {2500000, hv::CViewChart::ID_ZOOM_OUT, 0},
        {2500000, hv::CViewChart::ID_ZOOM_OUT_2, 0},
        {2500000, hv::CViewChart::ID_ZOOM_IN, 2000000},
        {2500000, hv::CViewChart::ID_ZOOM_IN_2, 1250000},
        {20000, hv::CViewChart::ID_ZOOM_IN, 0},
        {20000, hv::CViewChart::ID_ZOOM_IN_2, 0},
        {40000, hv::CViewChart::ID_ZOOM_IN_2, 20000},
        {40000, hv::CViewChart::ID_ZOOM_IN, 25000},
        {110000, hv::CViewChart::ID_ZOOM_IN, 100000},
        {110000, hv::CViewChart::ID_ZOOM_OUT, 150000},
        {1500000, hv::CViewChart::ID_ZOOM_OUT_2, 2500000},
        {1250000, hv::CViewChart::ID_ZOOM_OUT_2, 2500000},
        {1500000, hv::CViewChart::ID_HERE_ZOOM_IN_2, 750000},
        {1500000, hv::CViewChart::ID_SCALE_DOWN_FIRST + 1, 2500000},
        {1500000, hv::CViewChart::ID_SCALE_DOWN_FIRST + 2, 0},
        {1500000, hv::CViewChart::ID_SCALE_UP_FIRST + 2, 750000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "1:" << c.scale << " id " << c.id);
        View().SetScaleAt(c.scale, {-1, -1});
        ASSERT_EQ(View().GetScale(), c.scale);
        CRecordingCmdUI ui(c.id);
        View().OnCmdMsg(c.id, mfcx::ECmdCode::update, &ui);
        EXPECT_EQ(ui.enabled, c.expected != 0);
        if (c.expected)
        {
            EXPECT_EQ(ui.text, hv::CViewChart::FormatScale(c.expected));
            View().OnCmdMsg(c.id, mfcx::ECmdCode::command, nullptr);
            EXPECT_EQ(View().GetScale(), c.expected);
        }
    }
    View().SetScaleAt(1500000, {-1, -1});
    CRecordingCmdUI current(hv::CViewChart::ID_ZOOM_CURRENT);
    View().OnCmdMsg(hv::CViewChart::ID_ZOOM_CURRENT, mfcx::ECmdCode::update, &current);
    EXPECT_FALSE(current.enabled);
    EXPECT_EQ(current.text, u"1:"_s + pmx::FormatNumberWhole(1500000, LOCALE_USER_DEFAULT) + u" (Current)"_s);
    EXPECT_EQ(View().GetDisplayScaleText(), u"1:"_s + pmx::FormatNumberWhole(1500000, LOCALE_USER_DEFAULT));
}

// The status panes show the scale and the position under a resting pointer from the start, without a
// mouse move, follow a zoom, and the position pane empties when the pointer is off the chart.
TEST_F(BundledChart, StatusPanesShowScaleAndPositionWithoutAMouseMove)
{
    const QPoint outside = QCursor::pos() + QPoint(5000, 5000);
    QCursor::setPos(outside);
    Open();
    mfcx::CXStatusBar bar;
    bar.SetIndicators({0, UINT(tide::ID_STATUS_POSITION), UINT(tide::ID_STATUS_SCALE)});
    bar.SetPaneText(2, u"Display Scale"_s);
    View().UpdateStatusPanes(bar);
    EXPECT_EQ(bar.GetPaneText(1), QString());
    EXPECT_EQ(bar.GetPaneText(2), u"1:"_s + pmx::FormatNumberWhole(1500000, LOCALE_USER_DEFAULT));

    const QPoint pixel(300, 200);
    QCursor::setPos(View().viewport()->mapToGlobal(pixel));
    View().UpdateStatusPanes(bar);
    pvc::CGeoPoint position;
    ASSERT_TRUE(View().GetProjection()->PixelToGeoPoint(position, {float(pixel.x()), float(pixel.y())}));
    const auto formatter =
        CAccess_ValueFormats(*hv::GetApplicationValueFormats()).GetStreamLatLonFormatterDB()->GetCurrent();
    const QString expected = pvcui::FormatLatLon(position, *formatter, true, true);
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(bar.GetPaneText(1), expected);

    View().OnCmdMsg(hv::CViewChart::ID_ZOOM_IN, mfcx::ECmdCode::command, nullptr);
    View().UpdateStatusPanes(bar);
    EXPECT_EQ(bar.GetPaneText(2), u"1:"_s + pmx::FormatNumberWhole(1250000, LOCALE_USER_DEFAULT));
    EXPECT_NE(bar.GetPaneText(1), expected);

    QCursor::setPos(outside);
    View().UpdateStatusPanes(bar);
    EXPECT_EQ(bar.GetPaneText(1), QString());
}

// One selected station in sight stays at its pixel when zooming in; two selected zoom about the centre.
TEST_F(BundledChart, ZoomKeepsTheSelectedStationInPlace)
{
    Open();
    View().RefreshLiveStations();
    hv::CFeature_Point* a = HittableStation();
    ASSERT_NE(a, nullptr);
    hv::CFeature_Point* b = HittableStation(a);
    ASSERT_NE(b, nullptr);
    CSelection::GetGlobal().SelectObject(a, true);
    geo::SPixelF before;
    View().GetProjection()->GeoPointToPixel(before, a->GetPosition(), 1);
    View().OnCmdMsg(hv::CViewChart::ID_ZOOM_IN, mfcx::ECmdCode::command, nullptr);
    EXPECT_EQ(View().GetScale(), 1250000u);
    geo::SPixelF after;
    View().GetProjection()->GeoPointToPixel(after, a->GetPosition(), 1);
    EXPECT_NEAR(after.x, before.x, 1.0);
    EXPECT_NEAR(after.y, before.y, 1.0);

    CSelection::GetGlobal().SelectObject(b, true);
    const pvc::CGeoPoint centre = View().GetCentreGeoPoint();
    View().OnCmdMsg(hv::CViewChart::ID_ZOOM_IN, mfcx::ECmdCode::command, nullptr);
    EXPECT_EQ(View().GetScale(), 1000000u);
    EXPECT_NEAR(Lat(View().GetCentreGeoPoint()), Lat(centre), 1e-3);
    EXPECT_NEAR(Lon(View().GetCentreGeoPoint()), Lon(centre), 1e-3);
}
} // namespace

namespace
{
// Hints 7 and 8 move the chart; the others leave it.
TEST_F(BundledChart, RectangleAndPointHintsMoveTheChart)
{
    Open();
    const geo::SCylRect rect(ChartPoint(53.6, 6.0), ChartPoint(53.2, 7.0));
    tide::CViewUpdateHint_CObject<geo::SCylRect> rectHint(rect);
    m_doc->UpdateAllViews(nullptr, tide::kHintShowRect, static_cast<arch::CObject*>(&rectHint));
    const geo::SCylRect visible = View().GetVisibleCylRect();
    EXPECT_TRUE(visible.Contains(ChartPoint(53.5, 6.1)));
    EXPECT_TRUE(visible.Contains(ChartPoint(53.3, 6.9)));
    EXPECT_LT(View().GetScale(), 1500000u);

    tide::CViewUpdateHint_CObject<pvc::CGeoPoint> pointHint(ChartPoint(52.0, 4.0));
    m_doc->UpdateAllViews(nullptr, tide::kHintCentreOnPoint, static_cast<arch::CObject*>(&pointHint));
    EXPECT_NEAR(Lat(View().GetCentreGeoPoint()), 52.0, 1e-3);
    EXPECT_NEAR(Lon(View().GetCentreGeoPoint()), 4.0, 1e-3);
    const unsigned scale = View().GetScale();
    m_doc->UpdateAllViews(nullptr, tide::kHintShowStation, static_cast<arch::CObject*>(&pointHint));
    EXPECT_EQ(View().GetScale(), scale);
    EXPECT_NEAR(Lat(View().GetCentreGeoPoint()), 52.0, 1e-3);
}

// "Here to Centre" takes the click point to the centre; "Scroll Chart" centres the one selected station
// and zooms in to its scale minimum when the chart shows less.
TEST_F(BundledChart, CentringCommands)
{
    Open();
    View().SetClickPoint({600, 150});
    pvc::CGeoPoint there;
    View().GetProjection()->PixelToGeoPoint(there, {600.0f, 150.0f});
    View().OnCmdMsg(hv::CViewChart::ID_HERE_TO_CENTRE, mfcx::ECmdCode::command, nullptr);
    EXPECT_NEAR(Lat(View().GetCentreGeoPoint()), Lat(there), 1e-3);
    EXPECT_NEAR(Lon(View().GetCentreGeoPoint()), Lon(there), 1e-3);

    // A station with a scale minimum.
    hv::CFeature_Point* station = nullptr;
    int scamin = 0;
    tide::CIterAll it(*m_doc);
    while (it.Next() && !station)
        if (it.GetFeature()->GetAttributes().GetInt(scamin, 133) && scamin > 20000 && scamin < 2500000 &&
            it.GetFeature()->IsIncluded())
            station = it.GetFeature();
    ASSERT_NE(station, nullptr);
    const struct
    {
        unsigned scale;
        unsigned expected;
    } cases[] = {{2500000, unsigned(scamin)}, {20000, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.scale);
        CSelection::GetGlobal().DeselectAllExcept(nullptr);
        View().SetScaleAt(c.scale, {-1, -1});
        const unsigned before = View().GetScale();
        CRecordingCmdUI ui(hv::CViewChart::ID_SCROLL_CHART);
        View().OnCmdMsg(hv::CViewChart::ID_SCROLL_CHART, mfcx::ECmdCode::update, &ui);
        EXPECT_FALSE(ui.enabled);
        CSelection::GetGlobal().SelectObject(station, true);
        View().OnCmdMsg(hv::CViewChart::ID_SCROLL_CHART, mfcx::ECmdCode::update, &ui);
        EXPECT_TRUE(ui.enabled);
        View().OnCmdMsg(hv::CViewChart::ID_SCROLL_CHART, mfcx::ECmdCode::command, nullptr);
        EXPECT_EQ(View().GetScale(), c.expected ? c.expected : before);
        EXPECT_NEAR(Lat(View().GetCentreGeoPoint()), Lat(station->GetPosition()), 1e-3);
        EXPECT_NEAR(Lon(View().GetCentreGeoPoint()), Lon(station->GetPosition()), 1e-3);
    }
}

// The region items show the recently used regions; choosing one zooms to it and makes it the most
// recently used; items past the list are disabled and do nothing.
TEST_F(BundledChart, RegionItemsFollowTheRecentOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString user = dir.filePath(u"user/Zelvane.rgn"_s);
    hv::CRegionList regions;
    for (int i = 0; i < 12; ++i)
        regions.push_back({u"Region %1"_s.arg(i), geo::SCylRect(ChartPoint(51.0 + 0.2 * i, 3.0 + 0.3 * i),
                                                                ChartPoint(51.1 + 0.2 * i, 3.2 + 0.3 * i))});
    ASSERT_TRUE(QDir().mkpath(dir.filePath(u"user"_s)));
    ASSERT_TRUE(hv::WriteRegionFile(user, regions));
    hv::ResetRegionsForTests(user, dir.filePath(u"Installed.rgn"_s));
    ASSERT_EQ(hv::GetRegions().size(), 12u);
    for (int i : {11, 2, 7})
        hv::UseRegionAt(i);
    Open();

    const hv::CRegionList recent = hv::GetRecentRegions(10);
    ASSERT_EQ(recent.size(), 10u);
    for (int k = 0; k < 10; ++k)
    {
        CRecordingCmdUI ui(hv::CViewChart::ID_REGION_FIRST + k);
        View().OnCmdMsg(ui.m_nID, mfcx::ECmdCode::update, &ui);
        EXPECT_EQ(ui.text, recent[std::size_t(k)].name);
        EXPECT_TRUE(ui.enabled);
    }
    View().OnCmdMsg(hv::CViewChart::ID_REGION_FIRST + 4, mfcx::ECmdCode::command, nullptr);
    const hv::SRegion chosen = recent[4];
    EXPECT_EQ(hv::GetRecentRegions(1).front().name, chosen.name);
    EXPECT_TRUE(View().GetVisibleCylRect().Contains(chosen.rectangle.GetCentreGeoPoint()));
    EXPECT_LT(View().GetScale(), 1500000u);
    hv::ResetRegionsForTests();

    // No regions: every item disabled, choosing one changes nothing.
    hv::ResetRegionsForTests(dir.filePath(u"none.rgn"_s), dir.filePath(u"none-installed.rgn"_s));
    CRecordingCmdUI first(hv::CViewChart::ID_REGION_FIRST);
    View().OnCmdMsg(first.m_nID, mfcx::ECmdCode::update, &first);
    EXPECT_FALSE(first.enabled);
    const unsigned scale = View().GetScale();
    View().OnCmdMsg(hv::CViewChart::ID_REGION_FIRST, mfcx::ECmdCode::command, nullptr);
    EXPECT_EQ(View().GetScale(), scale);
    hv::ResetRegionsForTests();
}
} // namespace

namespace
{
// The pop-ups list the scales single steps away, as far as the ladder goes.
TEST_F(BundledChart, ScalePopUpsListTheLadderSteps)
{
    Open();
    const struct
    {
        unsigned scale;
        int index;
        std::vector<unsigned> listed;
    } cases[] = {
        {2000000, 0, {2500000}},
        {2500000, 0, {}},
        {750000, 0, {1000000, 1250000, 1500000, 2000000, 2500000}},
        {40000, 1, {25000, 20000}},
        {2500000, 1, {2000000, 1500000, 1250000, 1000000, 750000, 500000, 400000, 250000, 200000, 150000}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "1:" << c.scale << " pop-up " << c.index);
        View().SetScaleAt(c.scale, {-1, -1});
        QMenu* menu = hv::CViewChart::GetScaleMenu(c.index);
        ASSERT_NE(menu, nullptr);
        std::vector<unsigned> listed;
        for (QAction* action : menu->actions())
        {
            CRecordingCmdUI ui(mfcx::CCommandManager::GetCommandId(action), action);
            View().OnCmdMsg(ui.m_nID, mfcx::ECmdCode::update, &ui);
            if (action->isVisible() && ui.enabled)
            {
                ASSERT_TRUE(ui.text.startsWith(u"1:"_s));
                listed.push_back(ui.text.mid(2).remove(QRegularExpression(u"\\D"_s)).toUInt());
            }
        }
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(View().GetScale(), c.scale);
    }
    // Choosing the third "Scale Up" item zooms in three steps.
    View().SetScaleAt(1500000, {-1, -1});
    View().OnCmdMsg(hv::CViewChart::ID_SCALE_UP_FIRST + 2, mfcx::ECmdCode::command, nullptr);
    EXPECT_EQ(View().GetScale(), 750000u);
}

// The link opens the cautions topic; the cursor turns to a hand over it.
TEST_F(BundledChart, CautionsLinkOpensItsHelpTopic)
{
    std::vector<int> topics;
    hv::CViewChart::SetHelpHook([&](int topic) { topics.push_back(topic); });
    Open();
    const QRect link = View().GetCautionsLinkRect();
    EXPECT_EQ(link.right(), View().viewport()->width() - 11);
    EXPECT_EQ(link.bottom(), View().viewport()->height() - 11);
    QTest::mouseMove(View().viewport(), link.center());
    EXPECT_TRUE(View().IsOverCautionsLink());
    EXPECT_EQ(View().viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(View().viewport(), Qt::LeftButton, {}, link.center());
    EXPECT_EQ(topics, (std::vector<int>{1045}));
    QTest::mouseMove(View().viewport(), {100, 100});
    EXPECT_FALSE(View().IsOverCautionsLink());
    hv::CViewChart::SetHelpHook({});
}

// A context menu dismissed without a command swallows the click that dismissed it; the menu's own
// press selected the station under it, and one on empty chart cleared the selection.
TEST_F(BundledChart, DismissedContextMenuSwallowsTheNextClick)
{
    Open();
    View().RefreshLiveStations();
    hv::CFeature_Point* a = HittableStation();
    ASSERT_NE(a, nullptr);
    hv::CFeature_Point* b = HittableStation(a);
    ASSERT_NE(b, nullptr);
    const auto dismiss = []
    {
        QTimer::singleShot(50,
                           []
                           {
                               if (QWidget* popup = QApplication::activePopupWidget())
                                   popup->close();
                           });
    };
    dismiss();
    QContextMenuEvent event(QContextMenuEvent::Mouse, PixelOf(*a),
                            View().viewport()->mapToGlobal(PixelOf(*a)));
    QApplication::sendEvent(View().viewport(), &event);
    EXPECT_EQ(Selected(), (std::vector{a}));
    EXPECT_EQ(View().GetClickPoint(), PixelOf(*a));
    EXPECT_TRUE(View().IsSwallowingClick());
    // The dismissing click on another station changes nothing.
    QTest::mouseClick(View().viewport(), Qt::LeftButton, {}, PixelOf(*b));
    EXPECT_EQ(Selected(), (std::vector{a}));
    EXPECT_FALSE(View().IsSwallowingClick());
    QTest::mouseClick(View().viewport(), Qt::LeftButton, {}, PixelOf(*b));
    EXPECT_EQ(Selected(), (std::vector{b}));

    dismiss();
    const QPoint sea = EmptyPixel();
    QContextMenuEvent onSea(QContextMenuEvent::Mouse, sea, View().viewport()->mapToGlobal(sea));
    QApplication::sendEvent(View().viewport(), &onSea);
    EXPECT_TRUE(Selected().empty());
    QMouseEvent move(QEvent::MouseMove, QPointF(sea), View().viewport()->mapToGlobal(QPointF(sea)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(View().viewport(), &move);
    EXPECT_FALSE(View().IsSwallowingClick()) << "a move with no button down ends it";
}

// A double-click on empty chart marks the position and opens the point properties.
TEST_F(BundledChart, DoubleClickOnEmptyChartMarksThePosition)
{
    Open();
    View().RefreshLiveStations();
    const QPoint sea = EmptyPixel();
    QTest::mouseDClick(View().viewport(), Qt::LeftButton, {}, sea);
    EXPECT_TRUE(View().IsMarkerShown());
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(View().GetClickPoint(), sea);
}
} // namespace

namespace
{
// The chart printed to the PDF switch's folder: one job, the heading with the prediction time and the
// footer with the date and time of printing.
TEST_F(BundledChart, PrintsTheChartWithHeadingAndFooter)
{
    if (!zvtest::HasPoppler())
        GTEST_SKIP() << "pdftotext (poppler-utils) is needed to read the PDF";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    zvtest::CScopedPdfPrinter restore{QString()};
    {
        zvtest::CScopedEnv hook("ZELVANE_PRINT_TO_PDF", QFile::encodeName(folder.path()).constData());
        mfcx::CPrinterSettings::Get().Reset();
    }
    Open();
    ASSERT_TRUE(View().OnCmdMsg(mfcx::ID_FILE_PRINT_DIRECT, mfcx::ECmdCode::command, nullptr));
    const QStringList pdfs = QDir(folder.path()).entryList({u"*.pdf"_s}, QDir::Files);
    ASSERT_EQ(pdfs.size(), 1);
    const QString text = zvtest::PdfText(folder.filePath(pdfs[0])).simplified();
    EXPECT_TRUE(text.contains(hv::CViewChart::GetPrintHeaderText().simplified())) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Zelvane - Predictions for "_s));
    EXPECT_TRUE(text.contains(QRegularExpression(u"Printed on \\S.* at\\s*\\S"_s))) << text.toStdString();
    EXPECT_GE(zvtest::PdfPageCount(folder.filePath(pdfs[0])), 1);
    EXPECT_TRUE(problems.empty());
}

// A chart printed onto a full disk says so, naming the file and the reason, and leaves no file.
TEST_F(BundledChart, APrintOntoAFullDiskSaysWhyAndLeavesNoFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    zvtest::CScopedPdfPrinter restore{QString()};
    {
        zvtest::CScopedEnv hook("ZELVANE_PRINT_TO_PDF", QFile::encodeName(folder.path()).constData());
        mfcx::CPrinterSettings::Get().Reset();
    }
    Open();
    zvtest::CScriptedInteraction interaction;
    {
        zvtest::CScopedFullPdfDisk full;
        ASSERT_TRUE(View().OnCmdMsg(mfcx::ID_FILE_PRINT_DIRECT, mfcx::ECmdCode::command, nullptr));
    }
    ASSERT_EQ(interaction.boxes.size(), 1);
    EXPECT_EQ(interaction.boxes[0].text,
              u"The printout could not be written to \"%1\": No space left on device."_s.arg(
                  folder.filePath(u"print-0001.pdf"_s)));
    EXPECT_EQ(interaction.boxes[0].type, mfcx::MB_ICONERROR);
    EXPECT_TRUE(QDir(folder.path()).isEmpty()) << QDir(folder.path()).entryList().join(u' ').toStdString();
    EXPECT_TRUE(problems.empty());
}

// Without a printer the chart prints through the print dialog into the PDF file the user names there;
// the direct print asks too, as a PDF printer does.
TEST_F(BundledChart, WithoutAPrinterPrintsToThePdfTheUserNames)
{
    if (zvtest::CScopedPrinterlessMachine::HasSystemPrinter())
        GTEST_SKIP() << "this machine has a printer";
    zvtest::CScopedPrinterlessMachine machine;
    Open();
    for (const int command : {mfcx::ID_FILE_PRINT, mfcx::ID_FILE_PRINT_DIRECT})
    {
        SCOPED_TRACE(command);
        const QString named = QDir(machine.Home()).filePath(u"chart %1.pdf"_s.arg(command));
        QString offered;
        zvtest::AnswerPrintDialog(named, &offered);
        ASSERT_TRUE(View().OnCmdMsg(command, mfcx::ECmdCode::command, nullptr));
        EXPECT_EQ(offered, QDir(machine.Home()).filePath(u"print-0001.pdf"_s));
        EXPECT_TRUE(QFileInfo::exists(named));
        if (zvtest::HasPoppler())
        {
            EXPECT_TRUE(zvtest::PdfText(named).contains(u"Zelvane - Predictions for "_s));
        }
        EXPECT_FALSE(QFileInfo::exists(offered));
    }
    EXPECT_TRUE(problems.empty());
}

// The preview shows the pages that printing gives, heading and footer included, and prints them so.
TEST_F(BundledChart, PrintPreviewHasTheHeadingAndFooter)
{
    if (!zvtest::HasPoppler())
        GTEST_SKIP() << "pdftotext (poppler-utils) is needed to read the PDF";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    zvtest::CScopedPdfPrinter restore{QString()};
    {
        zvtest::CScopedEnv hook("ZELVANE_PRINT_TO_PDF", QFile::encodeName(folder.path()).constData());
        mfcx::CPrinterSettings::Get().Reset();
    }
    Open();
    ASSERT_TRUE(View().OnCmdMsg(mfcx::ID_FILE_PRINT_PREVIEW, mfcx::ECmdCode::command, nullptr));
    mfcx::CPrintPreviewWnd* preview = View().findChild<mfcx::CPrintPreviewWnd*>();
    ASSERT_NE(preview, nullptr);
    QApplication::processEvents();
    EXPECT_GE(preview->GetPageCount(), 1);
    EXPECT_EQ(preview->GetPageCount(), View().CountPrintPages(preview->GetPrinter()));

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = folder.filePath(u"preview.pdf"_s);
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(preview->PrintTo(printer)) << preview->GetStatusText().toStdString();
    const QString text = zvtest::PdfText(pdf).simplified();
    EXPECT_TRUE(text.contains(hv::CViewChart::GetPrintHeaderText().simplified())) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(u"Printed on \\S.* at\\s*\\S"_s))) << text.toStdString();
    // The preview's own pages went into no file.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"preview.pdf"_s});
    preview->close();
    QApplication::processEvents();
    EXPECT_TRUE(problems.empty());
}

// The footer's words run together as written: "at" and the time with nothing between but what the
// time's format begins with.
TEST(ChartPrintTexts, FooterJoinsDateAndTime)
{
    const QString footer = hv::CViewChart::GetPrintFooterText(pvc::CDateTime::Now());
    EXPECT_TRUE(footer.startsWith(u"Printed on "_s));
    EXPECT_TRUE(footer.contains(u" at"_s));
    EXPECT_TRUE(hv::CViewChart::GetPrintHeaderText().startsWith(u"Zelvane - Predictions for "_s));
}
} // namespace

namespace
{
// A pan gesture on empty chart drags the chart with the finger and selects nothing.
TEST_F(BundledChart, PanGestureDragsTheChart)
{
    Open();
    View().RefreshLiveStations();
    const QPoint from = EmptyPixel();
    pvc::CGeoPoint under;
    View().GetProjection()->PixelToGeoPoint(under, {float(from.x()), float(from.y())});
    const QPoint to = from + QPoint(60, 25);
    View().OnGesturePan({-1, -1}, {-1, -1}, true, false, false);
    View().OnGesturePan(from, to, true, false, false);
    View().OnGesturePan(to, to, false, true, false);
    pvc::CGeoPoint now;
    View().GetProjection()->PixelToGeoPoint(now, {float(to.x()), float(to.y())});
    EXPECT_NEAR(Lat(now), Lat(under), 0.01);
    EXPECT_NEAR(Lon(now), Lon(under), 0.01);
    EXPECT_TRUE(Selected().empty());
}
} // namespace

namespace
{
// Every pass of the current view on screen: no pass running or pending, no layer stale, the front buffer
// where the projection is.
bool WaitUntilDrawn(hv::CViewChart& view)
{
    return QTest::qWaitFor(
        [&view]
        {
            view.viewport()->repaint();
            QCoreApplication::processEvents();
            const auto& buffers = view.GetBuffers();
            if (!buffers->GetRunner() || !buffers->GetRunner()->IsIdle() || view.IsRedrawPending())
                return false;
            for (int i = 0; i < 2; ++i)
                if (view.GetLayer(i)->NeedsPrepare())
                    return false;
            const auto now = view.GetProjection()->GetCornerPositions();
            // The stations' layer is drawn into full-resolution buffers only.
            if (!buffers->GetFront()->full)
                return false;
            const auto& front = buffers->GetFront()->corners;
            if (!front.valid)
                return false;
            for (int i = 0; i < 4; ++i)
                if (front.corners[i].lat != now.corners[i].lat || front.corners[i].lon != now.corners[i].lon)
                    return false;
            return true;
        },
        10000);
}

// The chart as the user sees it over the bundled stations, their predictions at a fixed time: three
// scales about stations of the default view, and a view across the antimeridian; the goldens are named
// prefix-<scale>.png and prefix-antimeridian.png.
void ExpectLooksAsBefore(hv::CViewChart& view, hv::CDoc& doc, const QString& prefix)
{
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(480, 320);
    QApplication::processEvents();
    // The first by name of the stations near the default centre, and the station nearest the antimeridian.
    const hv::CFeature_Point* near = nullptr;
    const hv::CFeature_Point* far = nullptr;
    tide::CIterAll it(doc);
    while (it.Next())
    {
        const hv::CFeature_Point* station = it.GetFeature();
        const pvc::CGeoPoint p = station->GetPosition();
        if (std::abs(Lat(p) - 52.6) < 0.5 && std::abs(Lon(p) - 4.5) < 0.7 &&
            (!near || station->GetStationName() < near->GetStationName()))
            near = station;
        if (!far || std::abs(Lon(p)) > std::abs(Lon(far->GetPosition())))
            far = station;
    }
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    const double farLon = Lon(far->GetPosition());
    ASSERT_GT(std::abs(farLon), 178.0);
    const struct
    {
        unsigned scale;
        pvc::CGeoPoint centre;
        const char16_t* suffix;
    } cases[] = {
        {2500000, ChartPoint(52.3333, 4.92), u"-2500000.png"},
        {1000000, near->GetPosition(), u"-1000000.png"},
        {200000, near->GetPosition(), u"-200000.png"},
        // Halfway between the station and the antimeridian: the view spans both.
        {2500000, ChartPoint(Lat(far->GetPosition()), (farLon + std::copysign(180.0, farLon)) / 2),
         u"-antimeridian.png"},
    };
    for (const auto& c : cases)
    {
        const QString golden = u"app/shell/widgets/golden/"_s + prefix + QString::fromUtf16(c.suffix);
        SCOPED_TRACE(golden.toStdString());
        view.SetScaleAt(c.scale, {-1, -1});
        view.SetGeoPointAtPixel(c.centre, {-1, -1});
        ASSERT_TRUE(WaitUntilDrawn(view));
        // The first drawing notes the stations without predictions; the tick takes them, and the next
        // drawing shows their predictions.
        view.OnTik(winx::TickerNumber<0>{});
        ASSERT_TRUE(WaitUntilDrawn(view));
        EXPECT_TRUE(view.IsLiveMapCurrent());
        EXPECT_FALSE(view.GetLiveStations().empty());
        EXPECT_TRUE(zvtest::MatchesGolden(view.viewport()->grab().toImage(), golden));
    }
}

TEST_F(BundledChart, LooksAsBeforeAtThreeScalesAndAcrossTheAntimeridian)
{
    ExpectLooksAsBefore(Open(), *m_doc, u"Chart"_s);
}

// The same over the shipped world shoreline store.
TEST_F(BundledChart, OverTheWorldStoreLooksAsBeforeAtThreeScalesAndAcrossTheAntimeridian)
{
    Open();
    View().resize(480, 320);
    ASSERT_TRUE(WaitUntilDrawn(View()));
    const QImage before = View().viewport()->grab().toImage();
    {
        pmx::CProfileLocalMachine directories(u"Directories"_s);
        directories.SetEntry(u"WVS Path"_s);
        directories << zvtest::SourceFile(u"data/world"_s) + u'/';
    }
    pmx::CProgressMonitor monitor;
    m_doc->OpenChartData(monitor);
    // The store's first state comes from its watcher, a moment after it opens: the land appears.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return WaitUntilDrawn(View()) && View().viewport()->grab().toImage() != before; }, 10000));
    ExpectLooksAsBefore(View(), *m_doc, u"WorldChart"_s);
    EXPECT_TRUE(problems.empty());
}
} // namespace

namespace
{
// Notices, the prediction time and the units repaint the stations only while some are in sight.
TEST_F(BundledChart, ChangesRepaintOnlyWithStationsInSight)
{
    CNotices notices;
    hv::CViewChart::SetNotices(&notices);
    Open();
    vc::CDrawingLayer* stations = View().GetLayer(1);
    const auto settle = [&]
    {
        const geo::POINT none{0, 0};
        stations->Prepare(&none, 96);
        ASSERT_FALSE(stations->NeedsPrepare());
    };
    const std::function<void()> changes[] = {
        [&] { notices.Publish(); },
        [&] { hv::SetPredictionTime(hv::GetPredictionTime() + pvc::CDateTimeSpan::FromDays(0.5), nullptr); },
        [&] { hv::GetApplicationValueFormats()->publisher->Publish(); },
    };
    ASSERT_TRUE(View().GetLiveStations().empty());
    for (const auto& change : changes)
    {
        settle();
        change();
        EXPECT_FALSE(stations->NeedsPrepare());
    }
    View().RefreshLiveStations();
    ASSERT_FALSE(View().GetLiveStations().empty());
    for (const auto& change : changes)
    {
        settle();
        change();
        EXPECT_TRUE(stations->NeedsPrepare());
    }
    m_view.reset();
    hv::CViewChart::SetNotices(nullptr);
}
} // namespace

namespace
{
// A cell store in the folder with one land area over the middle of a 480 x 320 view, as the view
// projects now; false when it could not be written.
bool WriteLandStore(const hv::CViewChart& view, const QString& folder)
{
    s57::CCell cell;
    s57test::LoadBytes(cell, s57test::RingCellBytes(*view.GetProjection(),
                                                    {{s57test::eM_COVR, s57test::Box(-20, -20, 500, 340)},
                                                     {71, s57test::Box(180, 100, 300, 220), {}}}));
    zvtest::senc::SCell stored;
    stored.name = u"ZV5LAND"_s;
    stored.usage = s57::SUsage(1, 25);
    stored.extent = cell.GetExtent();
    stored.scale = 1500000;
    stored.current = zvtest::senc::CellFile(cell);
    return zvtest::senc::WriteStore(folder + u'/', {stored});
}

// Within the time given, a complete frame of the 480 x 320 view shows WriteLandStore's land in its middle
// where the frame before showed sea, and the sea around it stays.
void ExpectLandComes(hv::CViewChart& view, const QImage& before, int milliseconds)
{
    QImage after;
    EXPECT_TRUE(QTest::qWaitFor(
        [&]
        {
            if (!WaitUntilDrawn(view))
                return false;
            after = view.viewport()->grab().toImage();
            return after.pixel(240, 160) != before.pixel(240, 160);
        },
        milliseconds));
    EXPECT_NE(after.pixel(240, 160), before.pixel(240, 160)) << "land in the middle";
    EXPECT_EQ(after.pixel(60, 60), before.pixel(60, 60)) << "sea around it";
}

// The shoreline cells of the world store are drawn under the stations, on the user-interface thread
// with them.
TEST_F(BundledChart, ShorelineCellsDrawUnderTheStations)
{
    Open();
    View().setFrameShape(QFrame::NoFrame);
    View().setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    View().setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    View().resize(480, 320);
    QApplication::processEvents();
    ASSERT_TRUE(WaitUntilDrawn(View()));
    const QImage before = View().viewport()->grab().toImage();

    // A land area over the middle of the view, in a cell of the store the document opens.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(WriteLandStore(View(), folder.path()));
    {
        pmx::CProfileLocalMachine directories(u"Directories"_s);
        directories.SetEntry(u"WVS Path"_s);
        directories << folder.path() + u'/';
    }
    pmx::CProgressMonitor monitor;
    m_doc->OpenChartData(monitor);
    // The store's first state comes from its watcher, a moment after it opens.
    ExpectLandComes(View(), before, 10000);
    EXPECT_TRUE(problems.empty());
}

// A station archive of random bytes leaves no station, and with them goes the live stations' tick that
// redraws a chart with stations in sight. The store's state, which its watcher installs after the chart
// was last drawn, must bring the land by itself.
TEST_F(BundledChart, LandComesWithTheStoreAfterADamagedArchiveLeftNoStations)
{
    Open();
    View().setFrameShape(QFrame::NoFrame);
    View().setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    View().setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    View().resize(480, 320);
    QApplication::processEvents();

    QTemporaryDir areas;
    ASSERT_TRUE(areas.isValid());
    {
        QByteArray bytes(64 * 1024, '\0');
        std::mt19937 random(127);
        for (char& byte : bytes)
            byte = char(random() & 0xff);
        QFile archive(areas.filePath(u"0003_UK.tides"_s));
        ASSERT_TRUE(archive.open(QIODevice::WriteOnly) && archive.write(bytes) == bytes.size());
    }
    {
        pmx::CProfileLocalMachine directories(u"Directories"_s);
        directories.SetEntry(u"Areas Root"_s);
        directories << areas.path();
    }
    m_doc->LoadAreaData(hv::CDoc::kModeArchive, {}, true);
    ASSERT_EQ(problems.size(), 1u);
    ASSERT_TRUE(m_doc->GetAreaCells().empty());
    ASSERT_TRUE(WaitUntilDrawn(View()));
    const QImage before = View().viewport()->grab().toImage();

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(WriteLandStore(View(), folder.path()));
    // Opened as the document opens it: watched, its state installed from the watcher's first report.
    m_doc->GetSenc().Open(file::CFolderName(folder.path() + u'/'), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_doc->GetSenc().GetState()->GetFolder().isEmpty(); }, 10000));
    ExpectLandComes(View(), before, 3000);
    EXPECT_EQ(problems.size(), 1u);
}
} // namespace
