// The bundled stations as the document loads them (data/areas by the "Areas Root", predicting on the real
// server), drawn with the library the document builds over the cell store it opens by "WVS Path": a store
// written for the test with the world shoreline of the whole world and of the North Sea. The whole world,
// the North Sea and a port approach, by day and by night, at a fixed time. Golden images, looked at when
// made.
#include "api/ClientFixture.h"
#include "core/AccessValueFormats.h"
#include "core/FormatterDBs.h"
#include "doc/Doc.h"
#include "doc/WorldChartTesting.h"
#include "pmx/ProfileKeys.h"
#include "pmx/ProfileRegistryKey.h"
#include "pmx/ProgressMonitor.h"
#include "pvcui/FormatterDB.h"
#include "s57/CellDirectory.h"
#include "s57/SencFolderName.h"
#include "testing/drawrec/DrawingGolden.h"
#include "testing/senc/SencWriter.h"
#include "testing/widgets/WidgetTest.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{
// The shipped store's cells of the usages whose extents meet the rectangle, as cells of a store of the
// test's own.
std::vector<zvtest::senc::SCell> WorldCells(std::uint8_t usage, const geo::SCylRect& within)
{
    const QString world = zvtest::world::WorldStoreFolder();
    const s57::CCellDirectory directory(world + u"directory/pellmark.directory"_s);
    const s57::CSencFolderName names{file::CFolderName(world)};
    std::vector<zvtest::senc::SCell> cells;
    for (const auto& [key, entry] : directory)
    {
        if (key.usage.usage != usage || !entry->GetExtent().Intersects(within))
            continue;
        QFile file(names.Path_CellFolder(key).AsString() + key.name + u".current"_s);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        zvtest::senc::SCell cell;
        cell.name = key.name;
        cell.usage = key.usage;
        cell.extent = entry->GetExtent();
        cell.scale = entry->GetCompilationScale();
        cell.current = file.readAll();
        cells.push_back(std::move(cell));
    }
    return cells;
}

geo::SCylRect Degrees(double south, double north, double west, double east)
{
    geo::SCylRect rect;
    rect.SetFromDegrees(north, south, east, west, 0);
    return rect;
}

// The chart as the program's view draws it: the document's stations and its store, its library.
class CDocChartDraw : public s57::CChartDraw
{
public:
    explicit CDocChartDraw(tide::CDocBase& doc)
        : CChartDraw(std::make_unique<hv::CDrawingList>(nullptr, nullptr),
                     std::make_unique<hv::CDrawingList>(nullptr, nullptr)),
          m_doc(doc)
    {
        SetPresentationLibraries(doc.GetPresentationLibrary());
    }
    ~CDocChartDraw() override { interest.Unregister(); }
    std::unique_ptr<s57::CSpatialIterator_Usages>
    CreateSpatialIterator(const s57::CSpatialFilter& context) override
    {
        return m_doc.CreateFeatureIteratorForChartView(context);
    }
    s57::CSencAreaInterest* GetDrawTarget() override { return &interest; }
    hv::CDrawingList& GetStationList() { return static_cast<hv::CDrawingList&>(GetDrawingList()); }

    s57::CSencAreaInterest interest;

private:
    tide::CDocBase& m_doc;
};

class DocChartGolden : public zvtest::ClientFixture
{
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        zvtest::EnsureApplication();
    }
};

TEST_F(DocChartGolden, BundledStationsOverAWrittenStoreAtThreeScalesByDayAndNight)
{
    // The world at the smallest usage, the North Sea at the usage of the larger scales.
    QTemporaryDir store;
    ASSERT_TRUE(store.isValid());
    std::vector<zvtest::senc::SCell> cells = WorldCells(1, geo::SCylRect::World());
    const std::vector<zvtest::senc::SCell> northSea = WorldCells(3, Degrees(49, 61, -6, 11));
    ASSERT_EQ(cells.size(), 18u);
    ASSERT_GE(northSea.size(), 8u);
    cells.insert(cells.end(), northSea.begin(), northSea.end());
    // Read-only: the document's store takes its state when it opens, without a watcher.
    ASSERT_TRUE(zvtest::senc::WriteStore(store.path() + u'/', cells, "scan pace = 0\nisreadonly\n"));

    const QString company = pmx::GetProfileCompanyName(), product = pmx::GetProfileProductName();
    pmx::SetApplicationProfile(u"Pellmark"_s, u"Zelvane"_s);
    const auto restoreProfile = qScopeGuard([&] { pmx::SetApplicationProfile(company, product); });
    {
        pmx::CProfileLocalMachine directories(u"Directories"_s);
        directories.SetEntry(u"Areas Root"_s);
        directories << zvtest::SourceFile(u"data/areas"_s);
        directories.SetEntry(u"WVS Path"_s);
        directories << store.path() + u'/';
    }
    hv::CDoc doc;
    doc.LoadAreaData(hv::CDoc::kModeArchive, {}, true);
    pmx::CProgressMonitor monitor;
    ASSERT_TRUE(doc.OpenChartData(monitor));
    ASSERT_NE(doc.GetPresentationLibrary(), nullptr);
    ASSERT_NE(doc.GetSenc().GetState(), nullptr);

    hv::SValueFormats formats;
    formats.registries = hv::CreateFormatterDBs();
    const CAccess_ValueFormats access(formats);
    const auto heightDB = access.GetHeightFormatterDB();
    const auto velocityDB = access.GetStreamVelocityFormatterDB();
    const auto heights = heightDB->Get(heightDB->unit);
    const auto velocities = velocityDB->Get(*velocityDB);
    const pvc::CDateTime time =
        pvc::CDateTime::FromOleDate(45809.5, pvc::CTimeZone::GetDefault(), 2); // 2025-06-01 12:00 UTC

    struct SView
    {
        const char* name;
        double lat, lon;
        std::int32_t scale;
    } const views[] = {{"world", 30.0, 0.0, 80'000'000},
                       {"north-sea", 55.0, 3.0, 5'000'000},
                       {"port-approach", 51.95, 4.05, 250'000}};
    struct SPalette
    {
        const char* name;
        int mode;
        QColor background;
    } const palettes[] = {{"day", s57::CPaletteDB::eDay, Qt::white},
                          {"night", s57::CPaletteDB::eNight, Qt::black}};
    int stations = 0;
    for (tide::CIterAll all(doc); all.Next();)
        ++stations;
    ASSERT_GT(stations, 800);
    for (const SView& v : views)
    {
        const auto view = s57test::MakeView(640, 360, v.scale);
        view->SetCentre(s57test::Geo(v.lat, v.lon), geo::NoAnchor);
        // The stations in sight predict, as the view's live stations do.
        std::vector<hv::CFeature_Point*> live;
        tide::CIterAll all(doc);
        while (all.Next())
            if (view->GetCylRect().Contains(all.GetFeature()->GetPoint().GetPosition()))
                live.push_back(all.GetFeature());
        EXPECT_FALSE(live.empty()) << v.name;
        for (hv::CFeature_Point* station : live)
            hv::CDoc::UseFeaturePredictor(station, true);
        for (const SPalette& p : palettes)
        {
            const QString golden = u"app/doc/golden/doc-%1-%2.png"_s.arg(v.name, p.name);
            SCOPED_TRACE(golden.toStdString());
            CDocChartDraw chart(doc);
            chart.SetSettings(zvtest::world::WorldSettings());
            chart.SetDrawParameters({p.mode, 1.0, 1.0});
            chart.GetStationList().SetPredictionContext(time, 0, heights, velocities);
            chart.Prepare(nullptr, 96);
            QImage image(640, 360, QImage::Format_ARGB32_Premultiplied);
            image.fill(p.background);
            {
                QPainter painter(&image);
                chart.Draw(painter, {0, 0, 640, 360}, {0, 0, 640, 360}, *view, false);
            }
            EXPECT_TRUE(zvtest::MatchesDrawingGolden(image, golden));
        }
        for (hv::CFeature_Point* station : live)
            hv::CDoc::UseFeaturePredictor(station, false);
    }
}
} // namespace
