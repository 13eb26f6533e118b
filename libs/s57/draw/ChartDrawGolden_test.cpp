// The chart as a user sees it, from a cell store of two usages: the larger scale's cells cover the view
// and stop the smaller; where its two cells overlap the overlap is tinted, the cell shown beyond twice its
// compilation scale is hatched (the land library has no OVERSC01, so its question-mark fallback), and a
// highlighted area, line and sounding are drawn in green. Also the new-object symbology of each
// primitive. Golden images, looked at when made.
#include "s57/draw/ChartDrawTesting.h"
#include "s57/draw/CoverageTesting.h"
#include "s57/draw/GuiTesting.h"

#include "file/FolderName.h"
#include "s57/VectorAreas.h"
#include "testing/drawrec/DrawingGolden.h"
#include "testing/senc/SencWriter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
using namespace s57test;

// Stands in for the data-coverage procedure: the coverage areas of each cell reach the coverage state
// when the cell is flushed, after its features, as the procedure would give them.
class CCoverageFedList : public s57::CDrawingList
{
public:
    void FlushCoverageCell() override
    {
        for (const auto& [feature, scale] : pending)
            AddScaleCoverage(static_cast<const s57::CFeature_Area*>(feature)->GetAreas(), scale, true);
        pending.clear();
        CDrawingList::FlushCoverageCell();
    }
    std::vector<std::pair<const s57::CFeature*, std::uint32_t>> pending;
};

// The store's features of a cell, each coverage area noted for the list on the way.
class CNotingFeatures : public s57::CSpatialIterator_Features
{
public:
    CNotingFeatures(s57::CSpatialIterator_Features* inner, CCoverageFedList& list, std::uint32_t scale)
        : m_inner(inner), m_list(list), m_scale(scale)
    {
    }
    bool Next() override
    {
        if (!m_inner || !m_inner->Next())
            return false;
        const s57::CFeature* f = m_inner->GetFeature();
        if (f->GetObjectClass() == eM_COVR && f->GetPrimitive() == s57::ePrimitiveArea)
            m_list.pending.emplace_back(f, m_scale);
        return true;
    }
    s57::CFeature* GetFeature() const override { return m_inner->GetFeature(); }

private:
    s57::CSpatialIterator_Features* m_inner;
    CCoverageFedList& m_list;
    std::uint32_t m_scale;
};

class CNotingCells : public s57::CSpatialIterator_Cells
{
public:
    CNotingCells(s57::CSpatialIterator_Cells* inner, CCoverageFedList& list) : m_inner(inner), m_list(list) {}
    bool Next() override { return m_inner && m_inner->Next(); }
    const s57::CCellDirectoryEntry& GetDirectoryEntry() const override
    {
        return m_inner->GetDirectoryEntry();
    }
    s57::CSpatialIterator_Features* GetFeatures() override
    {
        m_features = std::make_unique<CNotingFeatures>(
            m_inner->GetFeatures(), m_list,
            static_cast<std::uint32_t>(m_inner->GetDirectoryEntry().GetCompilationScale()));
        return m_features.get();
    }

private:
    s57::CSpatialIterator_Cells* m_inner;
    CCoverageFedList& m_list;
    std::unique_ptr<CNotingFeatures> m_features;
};

class CNotingUsages : public s57::CSpatialIterator_Usages
{
public:
    CNotingUsages(std::unique_ptr<s57::CSpatialIterator_Usages> inner, CCoverageFedList& list,
                  std::vector<std::uint16_t>& walked)
        : walked(walked), m_inner(std::move(inner)), m_list(list)
    {
    }
    bool Next() override
    {
        if (!m_inner->Next())
            return false;
        m_cells = std::make_unique<CNotingCells>(m_inner->GetCells(), m_list);
        walked.push_back(m_inner->GetUsage().GetCode());
        return true;
    }
    s57::SUsage GetUsage() const override { return m_inner->GetUsage(); }
    s57::CSpatialIterator_Cells* GetCells() override { return m_cells.get(); }
    bool IsGroup1Pass() const override { return m_inner->IsGroup1Pass(); }
    std::vector<std::uint16_t>& walked;

private:
    std::unique_ptr<s57::CSpatialIterator_Usages> m_inner;
    CCoverageFedList& m_list;
    std::unique_ptr<CNotingCells> m_cells;
};

class CStoreChartDraw : public s57::CChartDraw
{
public:
    explicit CStoreChartDraw(s57::CSenc& store)
        : CChartDraw(std::make_unique<s57::CDrawingList>(), std::make_unique<CCoverageFedList>()),
          m_store(store)
    {
    }
    std::unique_ptr<s57::CSpatialIterator_Usages>
    CreateSpatialIterator(const s57::CSpatialFilter& context) override
    {
        walked.clear();
        return std::make_unique<CNotingUsages>(
            std::make_unique<s57::CSenc::CSpatialIterator>(m_store, context),
            static_cast<CCoverageFedList&>(GetDrawingList()), walked);
    }
    s57::CSencAreaInterest* GetDrawTarget() override { return &interest; }

    s57::CSencAreaInterest interest;
    // The usages the last pass walked.
    std::vector<std::uint16_t> walked;

private:
    s57::CSenc& m_store;
};

zvtest::senc::SCell StoreCell(s57::CCell& cell, const char* name, s57::SUsage usage, std::int32_t scale)
{
    zvtest::senc::SCell c;
    c.name = QString::fromLatin1(name);
    c.usage = usage;
    c.extent = cell.GetExtent();
    c.scale = scale;
    c.current = zvtest::senc::CellFile(cell);
    return c;
}

using ChartDrawGolden = CGuiTest;

TEST_F(ChartDrawGolden, StoreOfTwoUsagesWithOverlapOverscaleAndHighlights)
{
    const auto view = MakeView(640, 360, 20000);
    const std::string cscale10k = "10000", cscale50k = "50000";
    // Usage 5: A at 1:10 000 on the left, B at 1:50 000 on the right, overlapping in the middle.
    s57::CCell a, b, c;
    LoadBytes(a, RingCellBytes(*view, {{eM_COVR, Box(-20, -20, 380, 380)},
                                       {eLNDARE, Box(40, 40, 260, 220), {}},
                                       {eCOALNE, {{60, 250}, {200, 250}, {200, 320}, {60, 320}}, {}, 2},
                                       {eSOUNDG, {{300, 60}, {330, 90}}, {}, 1, {}, {52, 104}}}));
    LoadBytes(b, RingCellBytes(*view,
                               {{eM_COVR, Box(280, -20, 660, 380)}, {eLNDARE, Box(420, 120, 600, 300), {}}}));
    // Usage 3 covers everything with land: none of it shows, as usage 5 covers the view.
    LoadBytes(c, RingCellBytes(*view,
                               {{eM_COVR, Box(-40, -40, 680, 400)}, {eLNDARE, Box(-30, -30, 670, 390), {}}}));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(zvtest::senc::WriteStore(folder.path() + QLatin1Char('/'),
                                         {StoreCell(a, "GB5A", s57::SUsage(5, 1), 10000),
                                          StoreCell(b, "GB5B", s57::SUsage(5, 1), 50000),
                                          StoreCell(c, "GB3C", s57::SUsage(3, 1), 90000)}));
    s57::CSenc store;
    store.Open(file::CFolderName(folder.path() + QLatin1Char('/')), false);

    // Later groups: the overlap of A and B is tinted, and B, drawn after A, stays out of the overscale
    // shape, so only its part beyond A is hatched. Without them all of B, shown beyond twice its scale, is
    // hatched and no overlap is looked for.
    struct SCase
    {
        bool laterGroups;
        const char* golden;
    } const cases[] = {{true, "libs/s57/draw/golden/chart-two-usages-overlap.png"},
                       {false, "libs/s57/draw/golden/chart-two-usages-overscale.png"}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.golden);
        CStoreChartDraw chart(store);
        chart.SetPresentationLibraries(Library(2));
        s57::SChartDrawSettings settings = AllGroups();
        settings.laterGroups = c.laterGroups;
        // Unknown classes fall back to question marks in group 2; the coverage areas are among them.
        settings.SetViewingGroup(2, false);
        // The larger scale first.
        settings.usagesShown = {{s57::SUsage(5, 1), true}, {s57::SUsage(3, 1), true}};
        chart.SetSettings(settings);
        chart.SetDrawParameters({1, 1.0, 1.0});
        // Highlight A's land, coastline and sounding; the key names the cell, as B's land has the same name.
        s57::HighlightMap keys;
        for (const s57::CFeature* f : a.GetDiscreteFeatures())
            if (f->GetObjectClass() != eM_COVR)
                keys.emplace(s57::SHighlightKey{f->GetLongName(), QStringLiteral("GB5A")}, 5.2);
        chart.GetDrawingList().SetHighlighted(keys);
        chart.Prepare(nullptr, 96);

        QImage image(640, 360, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            chart.Draw(painter, {0, 0, 640, 360}, {0, 0, 640, 360}, *view, false);
        }
        chart.interest.Unregister();
        EXPECT_EQ(chart.walked, (std::vector<std::uint16_t>{0x0105})); // usage 3 was never walked
        EXPECT_EQ(chart.GetWorker().HasCoverageOverlap(), c.laterGroups);
        EXPECT_EQ(chart.GetWorker().GetOverscaleScale(), 50000u);
        EXPECT_EQ(chart.GetDrawingList().GetCoverage().overscale.GetParts().empty(), c.laterGroups);
        EXPECT_TRUE(zvtest::MatchesDrawingGolden(image, QString::fromLatin1(c.golden)));
    }
}

TEST_F(ChartDrawGolden, NewObjectSymbologyOfEachPrimitive)
{
    const auto view = MakeView(320, 120);
    s57::CCell cell;
    LoadBytes(cell, RingCellBytes(*view, {{75, {{50, 60}}, {}, 1},
                                          {eDEPCNT, {{110, 20}, {200, 20}, {200, 100}, {110, 100}}, {}, 2},
                                          {eLNDARE, Box(230, 20, 300, 100), {}}}));
    s57::CPresentationLibraries libraries(Library(0));
    const s57::SChartDrawSettings settings = AllGroups();
    s57::CDrawingList list;
    list.SetPresentationLibraries(&libraries);
    list.BeginPass(false, false, false, view.get(), &settings);
    list.BeginCell(nullptr, false);
    for (const s57::CFeature* f : cell.GetDiscreteFeatures())
    {
        ASSERT_TRUE(list.AddNewObjectSymbology(f));
        list.CommitFeature(f, 5);
    }
    list.EndCell(0, 0);
    const QImage image = RenderImage(list, *libraries.GetLibrary(0), 1, 320, 120);
    EXPECT_TRUE(zvtest::MatchesDrawingGolden(image, QStringLiteral("libs/s57/draw/golden/new-objects.png")));
}
} // namespace
