// The chart draw: change detection, preparation of its worker, the maximum scale, hit tests over
// overlapping features, feature extents, the worker's picture against the list's own pass, and the two
// drawing layers.
#include "s57/draw/ChartDrawTesting.h"
#include "s57/draw/CoverageTesting.h"
#include "s57/draw/DrawingLayer.h"
#include "s57/draw/GuiTesting.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace s57test;

constexpr std::uint16_t eBUAARE = 13;

// The usages of the chart hold the address of cell. The chart is declared after it and so is
// destroyed first.
class ChartDraw : public CGuiTest
{
protected:
    std::unique_ptr<vc::CGeoPix_MercatorWGS84> view = MakeView(640, 360);
    s57::CCell cell;
    CMemoryChartDraw chart;

    // Land (0), a coastline through it (1) and a light on it (2); a built-up area around the light (3).
    void LoadOverlapping()
    {
        // The rings are given in pixels of the view, so drawing with the same view puts the
        // features back at these pixels. Their order here is the order of GetDiscreteFeatures,
        // which the hit test relies on.
        LoadBytes(cell, RingCellBytes(*view, {{eLNDARE, Box(100, 50, 500, 300), {}, 3},
                                              {eCOALNE, Box(200, 100, 400, 250), {}, 2},
                                              {75, {{200, 100}}, {}, 1},
                                              {eBUAARE, Box(150, 80, 250, 120), {}, 3}}));
        chart.usages = {
            {s57::SUsage(5, 1), {MemoryCell(cell, QStringLiteral("GB5A"), s57::SUsage(5, 1), 20000)}}};
        chart.SetPresentationLibraries(Library(0));
        s57::SChartDrawSettings settings = AllGroups();
        chart.SetSettings(settings);
    }
};

TEST_F(ChartDraw, ParameterAndSettingChangesAskForAPreparation)
{
    EXPECT_TRUE(chart.NeedsPrepare()); // changed at construction
    chart.Prepare(nullptr, 96);
    EXPECT_FALSE(chart.NeedsPrepare());
    // The rows build on each other: each change is made to the state the row before it left, so
    // their order matters.
    struct SCase
    {
        const char* name;
        std::function<bool()> change;
        bool changed;
    } const cases[] = {
        {"same parameters within 1e-6",
         [&] {
             // Nothing has set parameters before, so this compares with the defaults; the first
             // factor is 5e-7 away from 1.0, inside the tolerance.
             return chart.SetDrawParameters({0, 1.0000005, 1.0});
         },
         false},
        {"a factor beyond 1e-6",
         [&] {
             // The second factor is 2e-6 away from 1.0, twice the tolerance.
             return chart.SetDrawParameters({0, 1.0, 1.000002});
         },
         true},
        {"another mode",
         [&] {
             return chart.SetDrawParameters({3, 1.0, 1.000002});
         },
         true},
        {"equal settings", [&] { return chart.SetSettings(chart.GetSettings()); }, false},
        {"settings but the cache bytes",
         [&]
         {
             s57::SChartDrawSettings s = chart.GetSettings();
             // The cache sizes do not affect the picture's preparation, so a difference in them
             // alone has to count as equal.
             s.cacheBytes = {3, 3};
             return chart.SetSettings(s);
         },
         false},
        {"other settings",
         [&]
         {
             s57::SChartDrawSettings s = chart.GetSettings();
             s.SetLevel(7);
             return chart.SetSettings(s);
         },
         true},
        {"libraries",
         [&]
         {
             // The setter's outcome is seen only through NeedsPrepare, so the row reports true
             // itself. Libraries with the same content still count as new.
             chart.SetPresentationLibraries(Library(0));
             return true;
         },
         true},
    };
    for (const SCase& c : cases)
    {
        // Makes the change, so it has to run before NeedsPrepare is looked at.
        EXPECT_EQ(c.change(), c.changed) << c.name;
        EXPECT_EQ(chart.NeedsPrepare(), c.changed) << c.name;
        // Clears the request, so that the next row sees only its own change.
        chart.Prepare(nullptr, 96);
        EXPECT_FALSE(chart.NeedsPrepare()) << c.name;
    }
    chart.Invalidate();
    EXPECT_TRUE(chart.NeedsPrepare());
}

TEST_F(ChartDraw, PreparationBelowLevel96SwitchesTextGroupsOffAndAboveRestoresThem)
{
    chart.SetPresentationLibraries(Library(0));
    s57::SChartDrawSettings settings;
    // One group on and one off among the first two, and a higher one on, to tell the untouched
    // groups from those that are switched off.
    s57::SChartDrawSettings::SetBit(settings.textGroups, 0, true);
    s57::SChartDrawSettings::SetBit(settings.textGroups, 1, false);
    s57::SChartDrawSettings::SetBit(settings.textGroups, 25, true);
    chart.SetSettings(settings);
    chart.Prepare(nullptr, 95);
    // Refers to the worker's own settings, not a copy, so the checks have to come before the next
    // Prepare.
    const auto& worker = chart.GetWorker().GetSettings().textGroups;
    for (const std::size_t g : {2, 10, 19, 25, 99})
        EXPECT_FALSE(s57::SChartDrawSettings::TestBit(worker, g)) << g;
    EXPECT_TRUE(s57::SChartDrawSettings::TestBit(worker, 0)); // 0 and 1 are never changed by the setter
    s57::SChartDrawSettings other = settings;
    other.SetLevel(8);
    chart.SetSettings(settings);
    // Two settings in a row before one Prepare: the worker has to end with what follows from the
    // second.
    chart.SetSettings(other);
    chart.Prepare(nullptr, 96);
    const auto& restored = chart.GetWorker().GetSettings().textGroups;
    for (const std::size_t g : {1, 10, 19, 25})
        EXPECT_TRUE(s57::SChartDrawSettings::TestBit(restored, g)) << g;
    // Groups 0 and 1 come out the other way round than settings had them, where 0 was on and 1
    // off. The restored groups are therefore not a plain copy of those first given.
    EXPECT_FALSE(s57::SChartDrawSettings::TestBit(restored, 0));
    EXPECT_FALSE(s57::SChartDrawSettings::TestBit(restored, 2));
}

TEST_F(ChartDraw, DrawWritesTheThreadAndDrawsNothingBeyondTheMaximumScale)
{
    LoadOverlapping();
    // The view below is at 100000: a maximum of 50000 lies under it and stops the draw, while the
    // largest 32-bit value lets it through.
    for (const auto& [maximum, drawn] : {std::pair{50000u, false}, std::pair{0xFFFFFFFFu, true}})
    {
        s57::SChartDrawSettings settings = chart.GetSettings();
        settings.maximumScale = maximum;
        chart.SetSettings(settings);
        chart.Prepare(nullptr, 96);
        const auto far = MakeView(640, 360, 100000);
        QImage image(640, 360, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        const int before = chart.iterators;
        // A thread of its own makes the id written to the target differ from the test's. The join
        // comes before the image and the counter are read, so there is no race.
        std::thread(
            [&]
            {
                QPainter painter(&image);
                chart.Draw(painter, {0, 0, 640, 360}, {0, 0, 640, 360}, *far, false);
            })
            .join();
        EXPECT_NE(chart.target.GetThreadId(), std::this_thread::get_id());
        // Beyond the maximum the cells must not even be queried, which an unchanged picture alone
        // would not show.
        EXPECT_EQ(chart.iterators - before, drawn ? 1 : 0) << maximum;
        QImage white(640, 360, QImage::Format_ARGB32_Premultiplied);
        white.fill(Qt::white);
        EXPECT_EQ(image == white, !drawn) << maximum;
    }
    // The pass context carries the settings' usages, level and the query values.
    chart.SetQueryValues(2.0, 300.0);
    // Taken from the last round, so the maximum scale is still the largest value and the draw
    // below does query.
    s57::SChartDrawSettings settings = chart.GetSettings();
    settings.SetLevel(4);
    settings.fullLightSectors = true;
    chart.SetSettings(settings);
    chart.Prepare(nullptr, 96);
    QImage image(64, 36, QImage::Format_ARGB32_Premultiplied);
    // Declared after the image, so it is destroyed before the image it paints on.
    QPainter painter(&image);
    chart.Draw(painter, {0, 0, 64, 36}, {0, 0, 64, 36}, *view, false);
    const s57::CSpatialFilter& context = chart.lastContext;
    // The filter's caller value is the draw target, which ties the query to this chart draw.
    EXPECT_EQ(context.callerValue, &chart.target);
    EXPECT_DOUBLE_EQ(context.GetGroup1ZoomFactor(), 2.0);
    EXPECT_DOUBLE_EQ(context.GetCoverageZoomFactor(), 300.0);
    EXPECT_DOUBLE_EQ(context.GetScaleFactor(), 2.0); // (4 - 1)^2 / 9 + 1
    EXPECT_TRUE(context.GetAllLights());
    EXPECT_EQ(context.scale, 20000u);
    EXPECT_FALSE(context.GetLevelBrackets().empty());
}

TEST_F(ChartDraw, HitTestsNameTheFeaturesUnderThePixelInTheListsOrder)
{
    LoadOverlapping();
    // By the order of loading: 0 the land, 1 the coastline, 2 the light, 3 the built-up area.
    const auto& f = cell.GetDiscreteFeatures();
    // Empty sea: nothing; the land alone; the light over the built-up area, the coastline's corner and
    // the land.
    EXPECT_EQ(chart.HitTest({600, 340}, *view, &chart.target, false), nullptr);
    // Inside the land's box from (100, 50) to (500, 300), but below the coastline, which ends at
    // 250, and outside the built-up area.
    EXPECT_EQ(chart.HitTest({450, 280}, *view, &chart.target, false), f[0]);
    std::vector<s57::CChartDraw::SHitRecord> hits;
    // A few pixels around (200, 100), where the light stands on the first corner of the coastline,
    // within both areas.
    chart.HitTestRect(hits, {198, 98, 203, 103}, *view, &chart.target, false, false);
    std::vector<const s57::CFeature*> found;
    for (const auto& h : hits)
        found.push_back(h.feature);
    // Compared as sets because only the presence of all four matters here; a feature recorded more
    // than once does no harm.
    EXPECT_EQ(std::set<const s57::CFeature*>(found.begin(), found.end()),
              (std::set<const s57::CFeature*>{f[0], f[1], f[2], f[3]}));
    // Stops the test on an empty result, since front() below needs an element.
    ASSERT_FALSE(hits.empty());
    // The first is what HitTest names, and each record carries what the pass recorded.
    EXPECT_EQ(chart.HitTest({200, 100}, *view, &chart.target, false), hits.front().feature);
    for (const auto& h : hits)
    {
        SCOPED_TRACE(h.feature->GetObjectClass());
        EXPECT_NE(h.stage, 3);
        EXPECT_GE(h.hitKind, 1);
        ASSERT_NE(h.cell, nullptr);
        EXPECT_EQ(h.cell->key, QStringLiteral("GB5A"));
        const int kind = h.feature->GetPrimitive() == s57::ePrimitivePoint  ? 1
                         : h.feature->GetPrimitive() == s57::ePrimitiveLine ? 2
                                                                            : 3;
        EXPECT_LE(h.hitKind, kind);
    }
    // Without libraries nothing is hit.
    CMemoryChartDraw bare;
    bare.usages = chart.usages;
    // The vector still holds the hits from above, so this also shows that the call empties it when
    // there is nothing to hit.
    bare.HitTestRect(hits, {0, 0, 640, 360}, *view, &bare.target, false, false);
    EXPECT_TRUE(hits.empty());
}

TEST_F(ChartDraw, FeatureExtentHoldsWhatTheFeatureDrawsAlone)
{
    LoadOverlapping();
    s57::CPresentationLibraries libraries(Library(0));
    for (const s57::CFeature* feature : cell.GetDiscreteFeatures())
    {
        SCOPED_TRACE(feature->GetObjectClass());
        const geo::RECT extent = chart.GetFeatureExtent(feature, *view);
        // No Prepare runs in this test, so the request left by the fixture has to survive the
        // measuring.
        EXPECT_TRUE(chart.NeedsPrepare());
        // The feature drawn alone into a transparent image.
        s57::CDrawingList list;
        list.SetPresentationLibraries(&libraries);
        // A named copy, because the pass is given its address and it has to last until Render.
        const s57::SChartDrawSettings settings = chart.GetSettings();
        list.BeginPass(false, false, true, view.get(), &settings);
        // The same opening call as in a real pass, but no cell is named, as only the one feature
        // counts.
        list.BeginCell(nullptr, false);
        list.AddFeature(feature);
        list.EndCell(0, 0);
        QImage image(640, 360, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            s57::CDrawContext dc(painter, s57::CDrawContext::MakePalette(
                                              libraries.GetLibrary(0)->GetPaletteDB().GetPalette(1)));
            list.Render(dc);
        }
        // Grows to the smallest rectangle around every pixel that is not fully transparent; it
        // stays empty when the feature paints nothing.
        QRect painted;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) != 0)
                    painted |= QRect(x, y, 1, 1);
        // A feature that paints nothing must have an empty extent, and the edge checks below would
        // mean nothing for it.
        if (painted.isEmpty())
        {
            EXPECT_TRUE(extent.right <= extent.left);
            continue;
        }
        // Lines are measured along their middle: half a pen may reach the next pixel.
        EXPECT_LE(extent.left - 1, painted.left());
        EXPECT_LE(extent.top - 1, painted.top());
        // QRect::right() is the last painted column, while the extent's right edge is exclusive,
        // hence the + 1. With columns 100 to 499 painted, the exclusive edge is 500 and the extent
        // may end at 499 at the least.
        EXPECT_GE(extent.right + 1, painted.right() + 1);
        EXPECT_GE(extent.bottom + 1, painted.bottom() + 1);
        // No more than a line's width around it.
        EXPECT_LE(painted.left() - extent.left, 3);
        // The upper bound for the same example: extent.right - 499 - 1 may be 3 at most, so the
        // extent ends at 503 or before.
        EXPECT_LE(extent.right - painted.right() - 1, 3);
    }
    // Without libraries nothing can be drawn, so the extent has to be empty even for a feature
    // that has one above.
    CMemoryChartDraw bare;
    const geo::RECT none = bare.GetFeatureExtent(cell.GetDiscreteFeatures().front(), *view);
    EXPECT_TRUE(none.right <= none.left);
}

TEST_F(ChartDraw, TheWorkersPictureIsTheListsOwnPassAntialiased)
{
    LoadOverlapping();
    // Mode 1 with both factors at 1.0, to match the unscaled palette table 1 that the list's own
    // pass uses below.
    chart.SetDrawParameters({1, 1.0, 1.0});
    chart.Prepare(nullptr, 96);
    QImage drawn(640, 360, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::white);
    {
        QPainter painter(&drawn);
        chart.Draw(painter, {0, 0, 640, 360}, {0, 0, 640, 360}, *view, false);
    }
    s57::CPresentationLibraries libraries(Library(0));
    s57::CDrawingList list;
    list.SetPresentationLibraries(&libraries);
    // Read from the worker after Prepare rather than from the chart, because preparation can
    // change the text groups.
    const s57::SChartDrawSettings settings = chart.GetWorker().GetSettings();
    list.BeginPass(false, false, false, view.get(), &settings);
    list.BeginCell(nullptr, false);
    // 0x0105 is the code of SUsage(5, 1), the usage the fixture loads. The entry is named so that
    // it outlives Render, as the list keeps its address.
    const s57::SCellDirectoryEntry entry{0x0105, 20000, QStringLiteral("GB5A"), 0};
    list.BeginCell(&entry, false);
    list.AddFeatures(cell.GetDiscreteFeatures());
    // The calls from BeginPass to here repeat what RunChartPass does for one usage with one cell;
    // a change to the order there has to be made here too.
    list.EndCell(0x0105, 0, {0, 0, 640, 360}, true);
    QImage straight(640, 360, QImage::Format_ARGB32_Premultiplied);
    straight.fill(Qt::white);
    {
        QPainter painter(&straight);
        // The worker sets both hints itself; without them the edges and texts would differ.
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        s57::CDrawContext dc(
            painter, s57::CDrawContext::MakePalette(libraries.GetLibrary(0)->GetPaletteDB().GetPalette(1)));
        list.Render(dc);
    }
    EXPECT_EQ(drawn, straight);
    QImage white(640, 360, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    // Guards against two pictures that agree only because both are blank.
    EXPECT_NE(drawn, white);
}

TEST_F(ChartDraw, BackgroundLeavesIndexTwentyTransparentAndFillsAnyOther)
{
    auto libraries = std::make_shared<const s57::CPresentationLibraries>(Library(0));
    const auto& day = libraries->GetLibrary(0)->GetPaletteDB().GetPalette(1);
    struct SCase
    {
        std::shared_ptr<const s57::CPresentationLibraries> libraries;
        int index;
        QRgb expected;
    } const cases[] = {
        {libraries, 20, qRgba(0, 0, 0, 0)},
        {libraries, 54, qRgb(day.entries[54].red, day.entries[54].green, day.entries[54].blue)},
        {nullptr, 54, qRgb(1, 2, 3)}, // nothing without libraries
    };
    for (const SCase& c : cases)
    {
        s57::CDrawingLayer_Background layer(c.libraries, c.index);
        EXPECT_EQ(layer.GetName(), QStringLiteral("S57 background"));
        EXPECT_TRUE(layer.CanDrawOnWorkerThread());
        // Mode 1 selects the table that day refers to, from which the expected colour is taken.
        layer.SetDrawParameters({1, 1.0, 1.0});
        EXPECT_TRUE(layer.NeedsPrepare());
        layer.Prepare(nullptr, 96);
        EXPECT_FALSE(layer.NeedsPrepare());
        QImage image(32, 16, QImage::Format_ARGB32);
        // A colour that tells the outcomes apart: index 20 has to replace it with full
        // transparency, not blend over it, and a layer without libraries has to leave it.
        image.fill(qRgb(1, 2, 3));
        {
            QPainter painter(&image);
            layer.Draw(painter, {0, 0, 32, 16}, {0, 0, 32, 16}, *view, false);
        }
        EXPECT_EQ(image.pixel(5, 5), c.expected) << c.index;
        // Setting the index it already has must not ask for a preparation; the next one must.
        layer.SetColourIndex(c.index);
        EXPECT_FALSE(layer.NeedsPrepare());
        layer.SetColourIndex(c.index + 1);
        EXPECT_TRUE(layer.NeedsPrepare());
    }
}

TEST_F(ChartDraw, ChartLayerForwardsToItsChartDraw)
{
    LoadOverlapping();
    // The layer shares ownership of its chart draw, so the test makes one on the heap instead of
    // using the fixture's. The copied usages still point to the fixture's cell.
    auto shared = std::make_shared<CMemoryChartDraw>();
    shared->usages = chart.usages;
    shared->SetPresentationLibraries(Library(0));
    s57::CDrawingLayer layer(shared);
    EXPECT_EQ(layer.GetName(), QStringLiteral("S57"));
    EXPECT_TRUE(layer.CanDrawOnWorkerThread());
    EXPECT_TRUE(layer.NeedsPrepare());
    layer.Prepare(nullptr, 96);
    EXPECT_FALSE(layer.NeedsPrepare());
    EXPECT_TRUE(layer.SetDrawParameters({4, 1.0, 1.0}));
    EXPECT_TRUE(layer.NeedsPrepare());
    layer.Prepare(nullptr, 96);
    // Read after Prepare, which is the step that hands the changed parameters to the worker.
    EXPECT_EQ(shared->GetWorker().GetDrawParameters().mode, 4);
    QImage image(64, 36, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    layer.Draw(painter, {0, 0, 64, 36}, {0, 0, 64, 36}, *view, false);
    // One Draw of the layer makes one query of the chart draw.
    EXPECT_EQ(shared->iterators, 1);
}
} // namespace

namespace
{
TEST_F(ChartDraw, WorkerBuildsItsPaletteOnlyForChangedParametersOrWhenItHasNone)
{
    int builds = 0;
    // Counts the builds and reports success for each. The hook is static and refers to a local
    // variable, so it has to be removed before the test returns.
    s57::CPalette::SetCreateHook([&](const s57::SPaletteTable&) { return ++builds > 0; });
    s57::CChartDrawWorker worker(std::make_unique<s57::CDrawingList>());
    worker.SetDrawParameters({1, 1.0, 1.0});
    EXPECT_EQ(builds, 0); // no libraries yet
    // The id must not be 0, the worker's initial one, or the libraries would be ignored.
    worker.SetPresentationLibrary(1, std::make_shared<const s57::CPresentationLibraries>(Library(0)));
    // The expected counts are running totals. The first row repeats the parameters stored above
    // and builds only because there is no palette yet; the second is within the tolerance and
    // keeps it; the last two change a factor and the mode and build once each.
    struct SCase
    {
        vc::SDrawParameters parameters;
        int builds;
    } const cases[] = {
        {{1, 1.0, 1.0}, 1},       // none built yet
        {{1, 1.0000005, 1.0}, 1}, // within 1e-6
        {{1, 1.0, 0.8}, 2},
        {{4, 1.0, 0.8}, 3},
    };
    for (const SCase& c : cases)
    {
        // Makes the call that may build, so it has to come before the count is compared.
        EXPECT_TRUE(worker.SetDrawParameters(c.parameters)->IsBuilt());
        EXPECT_EQ(builds, c.builds) << c.parameters.mode << " " << c.parameters.a << " " << c.parameters.b;
    }
    s57::CPalette::SetCreateHook(nullptr);
}
} // namespace
