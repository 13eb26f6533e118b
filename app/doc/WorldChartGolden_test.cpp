// The chart as the program shows it out of the box: the shipped world store with the bundled stations
// (answering from a table), drawn by the chart draw with the station drawing list at the whole world, the
// North Sea and a port approach, by day and by night. Golden images, looked at when made.
#include "doc/WorldChartTesting.h"

#include "testing/TemporaryRegistry.h"
#include "testing/drawrec/DrawingGolden.h"
#include "testing/widgets/WidgetTest.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
using namespace zvtest::world;

TEST(WorldChartGolden, StationsOverTheWorldStoreAtThreeScalesByDayAndNight)
{
    zvtest::EnsureApplication();
    zvtest::TemporaryRegistry registry(zvtest::TemporaryRegistry::Home::Own);
    s57::CSenc store;
    store.Open(file::CFolderName(WorldStoreFolder()), false);
    const auto cells = TableAreaCells();
    const std::vector<s57::CFeature*> stations = Stations(cells);
    ASSERT_GT(stations.size(), 800u);
    const auto library = StationLibrary();

    struct SView
    {
        const char* name;
        double lat, lon;
        std::int32_t scale;
        std::uint8_t usage; // of the world store, by the scale
    } const views[] = {{"world", 30.0, 0.0, 80'000'000, 1},
                       {"north-sea", 55.0, 3.0, 5'000'000, 3},
                       {"port-approach", 51.95, 4.05, 250'000, 3}};
    struct SPalette
    {
        const char* name;
        int mode;
        QColor background;
    } const palettes[] = {{"day", s57::CPaletteDB::eDay, Qt::white},
                          {"night", s57::CPaletteDB::eNight, Qt::black}};
    for (const SView& v : views)
        for (const SPalette& p : palettes)
        {
            const QString golden = QStringLiteral("app/doc/golden/world-%1-%2.png").arg(v.name, p.name);
            SCOPED_TRACE(golden.toStdString());
            CWorldChartDraw chart(&store);
            chart.layers.push_back(Layer(QStringLiteral("STATIONS"), s57::SUsage(5, 1), 20000, stations));
            chart.SetPresentationLibraries(library);
            chart.SetSettings(WorldSettings());
            chart.SetDrawParameters({p.mode, 1.0, 1.0});
            SetTableContext(chart.GetStationList());
            chart.Prepare(nullptr, 96);
            const auto view = s57test::MakeView(640, 360, v.scale);
            view->SetCentre(s57test::Geo(v.lat, v.lon), geo::NoAnchor);
            QImage image(640, 360, QImage::Format_ARGB32_Premultiplied);
            image.fill(p.background);
            {
                QPainter painter(&image);
                chart.Draw(painter, {0, 0, 640, 360}, {0, 0, 640, 360}, *view, false);
            }
            // The store's usage for the scale reached the pass: its land is in view.
            EXPECT_EQ(store.GetState()->GetWvsUsageForScale(
                          [&]
                          {
                              s57::CSpatialFilter f;
                              f.scale = static_cast<std::uint32_t>(v.scale);
                              return f;
                          }()),
                      v.usage);
            EXPECT_GT(CountInView(store, view->GetCylRect(), static_cast<std::uint32_t>(v.scale)).polygons,
                      0);
            EXPECT_TRUE(zvtest::MatchesDrawingGolden(image, golden));
        }
}

// The larger scales from the full resolution (the committed extract of the set-up's store): at 1:50,000 off
// Den Helder and in the Kvarken's skerries, the stations over them. Every island and lake an area of its
// own: no stroke across the land, no spike off the coast.
TEST(WorldChartGolden, FullResolutionAtOneToFiftyThousand)
{
    zvtest::EnsureApplication();
    zvtest::TemporaryRegistry registry(zvtest::TemporaryRegistry::Home::Own);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(WriteExtractStore(folder.path()));
    s57::CSenc store;
    store.Open(file::CFolderName(folder.path() + QLatin1Char('/')), false);
    ASSERT_NE(store.GetState(), nullptr);
    const auto cells = TableAreaCells();
    const std::vector<s57::CFeature*> stations = Stations(cells);
    const auto library = StationLibrary();

    struct SView
    {
        const char* name;
        double lat, lon;
    } const views[] = {{"den-helder", 52.97, 4.76}, {"kvarken", 63.25, 21.25}};
    for (const SView& v : views)
    {
        const QString golden = QStringLiteral("app/doc/golden/world-%1-50k-day.png").arg(v.name);
        SCOPED_TRACE(golden.toStdString());
        CWorldChartDraw chart(&store);
        chart.layers.push_back(Layer(QStringLiteral("STATIONS"), s57::SUsage(5, 1), 20000, stations));
        chart.SetPresentationLibraries(library);
        chart.SetSettings(WorldSettings());
        chart.SetDrawParameters({s57::CPaletteDB::eDay, 1.0, 1.0});
        SetTableContext(chart.GetStationList());
        chart.Prepare(nullptr, 96);
        const auto view = s57test::MakeView(640, 360, 50'000);
        view->SetCentre(s57test::Geo(v.lat, v.lon), geo::NoAnchor);
        QImage image(640, 360, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            chart.Draw(painter, {0, 0, 640, 360}, {0, 0, 640, 360}, *view, false);
        }
        s57::CSpatialFilter filter;
        filter.scale = 50'000;
        EXPECT_EQ(store.GetState()->GetWvsUsageForScale(filter), 5);
        EXPECT_GT(CountInView(store, view->GetCylRect(), 50'000).polygons, 0);
        EXPECT_TRUE(zvtest::MatchesDrawingGolden(image, golden));
    }
}
} // namespace
