/*
 * Checks how a drawing list takes over staged objects, sorts them into buckets and answers hit
 * queries about them. A small derived list stages objects of known size, and the tests take it
 * through one order of calls: Begin, stage, Commit for each feature, EndCell for each cell, then a
 * query. Features and cells are told apart by address alone in the expectations. The query is
 * checked against tables worked out by hand and against plain scans over the same buckets, and the
 * last test counts the nodes that come back to the shared pools.
 */
#include "s57/Feature.h"
#include "s57/Symbol.h"
#include "s57/draw/DrawTesting.h"
#include "s57/draw/DrawingList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace
{
using s57::CDrawingList;

// The same index gives the same address throughout the run, which is what the maps are keyed by.
// An index must stay below 256.
const s57::CFeature* Feature(int i)
{
    static s57::CFeature_NoGeo storage[256];
    return &storage[i];
}
// These are bare addresses with no entry behind them: they can be compared with what a record
// holds, but must not be read through. An index must stay below 16.
const s57::SCellDirectoryEntry* Cell(int i)
{
    static char storage[16];
    return reinterpret_cast<const s57::SCellDirectoryEntry*>(&storage[i]);
}

// A list with a few helpers that stage objects at given places.
class CTestList : public CDrawingList
{
public:
    // The icon makes the extent easy to work out: 5 pixels to each side of the position, so a
    // symbol at (10, 10) covers {5, 5, 15, 15}.
    CSymbolObject* StageSymbol(int x, int y, bool upper = false)
    {
        CSymbolObject* s = NewSymbolObject();
        s->hasIcon = true;
        s->iconRect = {-5, -5, 5, 5};
        s->position = {static_cast<float>(x), static_cast<float>(y)};
        (upper ? Current().upperSymbols : Current().symbols).PushBack(s);
        return s;
    }
    CTextObject* StageText(const geo::RECT& r)
    {
        CTextObject* t = NewTextObject();
        t->rect = r;
        Current().texts.PushBack(t);
        return t;
    }
    // A plain line with a pen of 2 has a hit tolerance of 2 * 0.5 + 2 = 3 pixels, which the query
    // cases below count on.
    CLineObject* StageLine(float x0, float y0, float x1, float y1)
    {
        CLineObject* l = NewLineObject();
        l->complex = 0;
        l->width1 = 2.0f;
        // Cleared first because a node may have been used before; old segments would otherwise add
        // to the extent and the hits.
        l->polylines.Clear();
        l->polylines.AddSegment({x0, y0}, {x1, y1});
        Current().lines.PushBack(l);
        return l;
    }
    CAreaFillObject* StageArea(const geo::RECT& r)
    {
        CPixelArea* area = NewPixelArea();
        area->polygons.Clear();
        area->polygons.AddRect(r);
        // The fill just points at the pixel area, so the area is handed to the pass separately.
        AddPassPixelArea(area);
        CAreaFillObject* f = NewAreaFillObject();
        f->area = area;
        Current().areaFills.PushBack(f);
        return f;
    }
    // P is the display priority of the instructions, p the set the commit is given; the same unless told.
    void Commit(const s57::CFeature* hitKey, const s57::CFeature* feature, int p, int P = -1)
    {
        // Key and display priority have to be set before CommitFeature, which reads both. The key
        // is dropped afterwards so that it cannot reach a later commit by accident.
        SetHitKey(hitKey);
        SetDisplayPriority(P < 0 ? p : P);
        CommitFeature(feature, p);
        SetHitKey(nullptr);
    }
    // Null when no value was set for the object in this pass.
    const pvc::CDistance* ValueOf(const CDrawObjectBase* object) const
    {
        return m_ObjectValues.Lookup(object);
    }
    // Upper symbols and texts count towards hits and extent from here on; a test that wants
    // otherwise calls SetRecordHits again. Cell(1) is the cell that new feature records will
    // carry.
    void Begin(bool record)
    {
        Reset();
        InitPassMaps();
        SetRecordHits(record, true);
        SetCell(Cell(1));
    }
};

// Takes one object of each kind through both ways of committing, spliced without recording and
// moved one by one with it, and expects the same sets from both.
TEST(DrawingListCommit, DestinationsByKindAndPriority)
{
    // The upper set follows the display priority P of the instructions, not the priority p given.
    struct SCase
    {
        int p;
        int P;
        int symbolSet;
        int upperSet;
    };
    for (const bool record : {false, true})
        for (const SCase c :
             {SCase{3, 3, 3, 8}, SCase{9, 9, 9, 9}, SCase{0, 0, 0, 8}, SCase{3, 9, 3, 9}, SCase{9, 2, 9, 8}})
        {
            // A fresh list for each case, so the heads and counts below can come from nothing but
            // this commit.
            CTestList list;
            list.Begin(record);
            CDrawingList::CSymbolObject* s = list.StageSymbol(10, 10);
            CDrawingList::CSymbolObject* u = list.StageSymbol(20, 20, true);
            CDrawingList::CTextObject* t = list.StageText({0, 0, 4, 4});
            CDrawingList::CNumberObject* n = list.NewNumberObject();
            list.Current().numbers.PushBack(n);
            list.StageLine(0, 0, 5, 5);
            CDrawingList::CEdgeLineObject* e = list.NewEdgeLineObject();
            list.Current().edgeLines.PushBack(e);
            list.Commit(Feature(1), Feature(1), c.p, c.P);
            EXPECT_TRUE(list.Current().IsEmpty());
            EXPECT_EQ(list.Pending(c.symbolSet).symbols.head, s) << c.p << " " << c.P;
            // With p = 3 and P = 9 the upper set is max(9, 8) = 9, while with p = 9 and P = 2 it
            // is 8, below the set the plain symbols go to.
            EXPECT_EQ(list.Pending(c.upperSet).upperSymbols.head, u) << c.p << " " << c.P;
            EXPECT_EQ(list.Pending(c.upperSet).texts.head, t) << c.p << " " << c.P;
            EXPECT_EQ(list.Pending(c.upperSet).numbers.head, n) << c.p << " " << c.P;
            EXPECT_EQ(list.Pending(c.p).lines.Count(), 1u);
            // The edge line is in the cell's own list whatever p and P are; it reaches a priority
            // bucket at EndCell.
            ASSERT_EQ(list.CellEdgeLines().size(), 1u);
            EXPECT_EQ(list.CellEdgeLines().front(), e);
        }
}

// Runs the same staging without and with recording to pin down the differences between the two
// ways, then follows the feature records and the extent through further commits on the recorded
// list.
TEST(DrawingListCommit, OrderRecordsAndExtent)
{
    // Without hit recording the staged order is kept and nothing is recorded or measured.
    const auto stageEdges = [](CTestList& list)
    {
        std::vector<CDrawingList::CEdgeLineObject*> edges;
        for (int i = 0; i < 3; ++i)
        {
            edges.push_back(list.NewEdgeLineObject());
            edges.back()->polylines.Clear(); // no extent
            list.Current().edgeLines.PushBack(edges.back());
        }
        return edges;
    };
    const auto cellEdges = [](const CTestList& list)
    {
        std::vector<CDrawingList::CEdgeLineObject*> edges;
        for (CDrawingList::CEdgeLineObject* e : list.CellEdgeLines())
            edges.push_back(e);
        return edges;
    };
    CTestList plain;
    plain.Begin(false);
    auto* a = plain.StageSymbol(10, 10);
    auto* b = plain.StageSymbol(50, 50);
    const auto plainEdges = stageEdges(plain);
    plain.Commit(Feature(1), Feature(1), 4);
    EXPECT_EQ(plain.Pending(4).symbols.head, a);
    EXPECT_EQ(plain.Pending(4).symbols.tail, b);
    EXPECT_EQ(cellEdges(plain), plainEdges);
    EXPECT_EQ(plain.GetHitRecordCount(), 0u);
    // Two symbols were drawn, yet the extent stays empty: measuring is part of recording.
    EXPECT_EQ(plain.GetDrawnExtent(), geo::RECT{});

    // With it the order within a feature reverses, and records follow the display priority.
    CTestList list;
    list.Begin(true);
    a = list.StageSymbol(10, 10);
    b = list.StageSymbol(50, 50);
    auto edges = stageEdges(list);
    // The hit key and the feature differ here, so a mix-up of the two in the records would show.
    list.Commit(Feature(1), Feature(2), 4);
    EXPECT_EQ(list.Pending(4).symbols.head, b);
    EXPECT_EQ(list.Pending(4).symbols.tail, a);
    // Each edge is pushed to the front as it is taken, so three edges staged 0, 1, 2 end up as 2,
    // 1, 0.
    std::reverse(edges.begin(), edges.end());
    EXPECT_EQ(cellEdges(list), edges);
    // {5, 5, 15, 15} united with {45, 45, 55, 55}. The edges have no segments and add nothing, and
    // the initial empty extent does not pull in the origin.
    EXPECT_EQ(list.GetDrawnExtent(), (geo::RECT{5, 5, 55, 55}));
    ASSERT_NE(CDrawingList::HitRecordOf(*a), nullptr);
    EXPECT_EQ(CDrawingList::HitRecordOf(*a)->hitKey, Feature(1));
    EXPECT_EQ(CDrawingList::HitRecordOf(*a)->feature, Feature(2));

    // Feature 3 is committed twice with different kinds and priorities; the second commit has to
    // add to the first one's record instead of starting a new one.
    list.StageArea({0, 0, 10, 10});
    list.Commit(Feature(3), Feature(3), 1);
    list.StageLine(0, 0, 100, 0);
    list.Commit(Feature(3), Feature(3), 5);
    const auto* keyed = list.KeyedFeatures().Lookup(Feature(3));
    ASSERT_NE(keyed, nullptr);
    EXPECT_EQ(keyed->areaPriority, 1);
    EXPECT_EQ(keyed->linePriority, 5);
    // 255 is what a priority reads as when the feature drew nothing of that kind.
    EXPECT_EQ(keyed->pointPriority, 255);
    EXPECT_EQ(keyed->stage, 0);
    EXPECT_EQ(keyed->cell, Cell(1));
    EXPECT_EQ(list.GetDrawnExtent(), (geo::RECT{0, 0, 101, 55})); // a flat line still covers its pixels

    // A feature that made nothing, and one without a hit key, leave the maps alone.
    const std::size_t infos = list.GetHitRecordCount();
    list.Commit(Feature(4), Feature(4), 2);
    list.StageSymbol(200, 200);
    // Without a hit key the symbol still joins the drawn extent, as {195, 195, 205, 205}, and
    // still lands in its set; it just leaves no record.
    list.Commit(nullptr, Feature(5), 2);
    EXPECT_EQ(list.GetHitRecordCount(), infos);
    EXPECT_EQ(list.KeyedFeatures().Lookup(Feature(4)), nullptr);
    EXPECT_EQ(list.KeyedFeatures().Lookup(Feature(5)), nullptr);
    EXPECT_EQ(list.GetDrawnExtent(), (geo::RECT{0, 0, 205, 205}));
    EXPECT_EQ(list.Pending(2).symbols.Count(), 1u);
}

// With uniting switched off, upper symbols and texts must still reach their set to be drawn, while
// the hit records and the extent pass them by.
TEST(DrawingListCommit, UpperSymbolsAndTextsCountOnlyWhenUnited)
{
    CTestList list;
    list.Begin(true);
    list.SetRecordHits(true, false);
    auto* upper = list.StageSymbol(100, 100, true);
    auto* text = list.StageText({200, 200, 210, 210});
    list.Commit(Feature(1), Feature(1), 3);
    // Priority 3 is raised to 8 for both kinds.
    EXPECT_EQ(list.Pending(8).upperSymbols.head, upper);
    EXPECT_EQ(list.Pending(8).texts.head, text);
    EXPECT_EQ(CDrawingList::HitRecordOf(*upper), nullptr);
    EXPECT_EQ(CDrawingList::HitRecordOf(*text), nullptr);
    EXPECT_EQ(list.GetDrawnExtent(), geo::RECT{});
}

// An edge line that draws nothing goes back to the list's free list at the cell's end, recorded; the
// line that takes its node next, for a feature drawn without a hit key, must not answer for the first.
TEST(DrawingListCommit, ANodeTakenAgainCarriesNoRecordOfItsLastUse)
{
    CTestList list;
    list.Begin(true);
    // The two lines differ in colour alone. The first leaves nothing to draw at the cell's end and
    // the second makes a bucket, so the node can be followed from one use to the next.
    const auto stageEdge = [&](int colour)
    {
        CDrawingList::CEdgeLineObject* e = list.NewEdgeLineObject();
        e->complex = 0;
        e->colour1 = colour;
        e->width1 = 2.0f;
        e->polylines.Clear();
        e->polylines.AddSegment({0, 10}, {100, 10});
        list.Current().edgeLines.PushBack(e);
        return e;
    };
    CDrawingList::CEdgeLineObject* unseen = stageEdge(20);
    list.Commit(Feature(1), Feature(1), 3);
    ASSERT_NE(CDrawingList::HitRecordOf(*unseen), nullptr);
    list.EndCell(1, 0);
    CDrawingList::CEdgeLineObject* drawn = stageEdge(5);
    ASSERT_EQ(drawn, unseen); // the same node, or the test shows nothing
    // The old record must be gone as soon as the node is taken, because the commit below has no
    // hit key and so would not overwrite it.
    EXPECT_EQ(CDrawingList::HitRecordOf(*drawn), nullptr);
    list.Commit(nullptr, Feature(2), 3);
    list.EndCell(1, 0);
    // The second line really is in a bucket; without this check the empty query below could pass
    // for the wrong reason.
    ASSERT_EQ(list.GetBucketCount(), 1);
    // The rect lies across the line at y = 10, so the geometry does hit. The count is zero just
    // because the line carries no record.
    CDrawingList::CHitIterator hits(list, {40, 5, 60, 15});
    EXPECT_EQ(hits.GetCount(), 0u);
}

// EndCell makes one bucket for each priority set that holds something, the highest priority first,
// and stamps it with the cell's usage and flag.
TEST(DrawingListCommit, BucketsPerCellAndPriority)
{
    CTestList list;
    list.Begin(false);
    list.EndCell(7, 0); // nothing drawn: no bucket
    EXPECT_EQ(list.GetBucketCount(), 0);

    list.StageSymbol(1, 1);
    list.Commit(Feature(1), Feature(1), 2);
    list.StageArea({0, 0, 5, 5});
    list.Commit(Feature(2), Feature(2), 6);
    CDrawingList::CEdgeLineObject* e = list.NewEdgeLineObject();
    // Commit puts edge lines in a list without priorities, so the set for this one has to come
    // from the object itself.
    e->displayPriority = 4;
    list.Current().edgeLines.PushBack(e);
    list.Commit(Feature(3), Feature(3), 4);
    list.EndCell(7, 1);
    ASSERT_EQ(list.GetBucketCount(), 3);
    EXPECT_EQ(list.GetBucket(0).priority, 6);
    EXPECT_EQ(list.GetBucket(1).priority, 4);
    EXPECT_EQ(list.GetBucket(1).lists.edgeLines.head, e);
    EXPECT_EQ(list.GetBucket(2).priority, 2);
    EXPECT_EQ(list.GetBucket(2).usage, 7);
    EXPECT_EQ(list.GetBucket(2).cellFlag, 1);
    // The edge has moved into its bucket; left behind, it would be drawn again with the next cell.
    EXPECT_TRUE(list.CellEdgeLines().empty());

    // Past 140 groups the rest piles into the last bucket; every set of a cell, empty ones too, passes
    // through it, so it ends with the last cell's usage and priority 0.
    for (int cell = 0; cell < 150; ++cell)
    {
        list.StageSymbol(1, 1);
        list.Commit(Feature(1), Feature(1), cell % 10);
        list.EndCell(static_cast<std::uint16_t>(100 + cell), 0);
    }
    EXPECT_EQ(list.GetBucketCount(), 140);
    EXPECT_EQ(list.GetBucket(139).usage, 249);
    EXPECT_EQ(list.GetBucket(139).priority, 0);
    // Three buckets exist already, so the first 137 cells fill numbers 3 to 139. The last of those
    // and the 13 cells after it share bucket 139, which makes 14 symbols.
    EXPECT_EQ(list.GetBucket(139).lists.symbols.Count(), 150u - 137u + 1u);
}

// Builds a small scene with overlapping kinds, a feature drawn under another's key and two values,
// then checks keys, kinds, priorities and values against a table worked out by hand.
TEST(DrawingListHits, QueryTable)
{
    CTestList list;
    list.Begin(true);
    // Feature 1 (its own key): an area under the point, a symbol on top.
    list.StageArea({0, 0, 100, 100});
    list.Commit(Feature(1), Feature(1), 1);
    auto* s = list.StageSymbol(50, 50);
    list.SetObjectValue(s, pvc::CDistance(12.0, 0));
    list.Commit(Feature(1), Feature(1), 5);
    // Feature 2 under key 1 too (a slave): a line, then a text.
    list.StageLine(0, 60, 100, 60);
    list.Commit(Feature(1), Feature(2), 4);
    list.StageText({48, 58, 70, 70});
    list.Commit(Feature(1), Feature(2), 4);
    // Feature 3 under its own key: a line far away from the point query.
    list.StageLine(0, 200, 100, 200);
    list.Commit(Feature(3), Feature(3), 4);
    // Feature 4 is drawn under key 3, so its hit brings up Feature 3 even where that feature's own
    // line is far away.
    auto* valued = list.StageSymbol(52, 56);
    list.SetObjectValue(valued, pvc::CDistance(5.0, 0));
    list.Commit(Feature(3), Feature(4), 5);
    list.EndCell(1, 0);

    struct SExpected
    {
        const s57::CFeature* key;
        const s57::CFeature* feature;
        int kind;
    };
    struct SCase
    {
        geo::RECT rect;
        std::vector<const s57::CFeature*> keys;
        std::vector<SExpected> kinds;
    };
    // In the first case the text, {48, 58, 70, 70}, sits in set 8 and is scanned first, so key 1
    // precedes key 3. Feature 1 is hit by area and symbol and keeps kind 1. In the third, the line
    // at y = 60 is hit from y = 61 through its tolerance of 3.
    const SCase cases[] = {
        {{49, 54, 51, 59},
         {Feature(1), Feature(3)},
         {{Feature(1), Feature(1), 1}, {Feature(1), Feature(2), 1}, {Feature(3), Feature(4), 1}}},
        {{10, 10, 12, 12}, {Feature(1)}, {{Feature(1), Feature(1), 3}}},
        {{10, 61, 12, 63}, {Feature(1)}, {{Feature(1), Feature(2), 2}, {Feature(1), Feature(1), 3}}},
        {{10, 199, 12, 201}, {Feature(3)}, {{Feature(3), Feature(3), 2}}},
        {{300, 300, 310, 310}, {}, {}},
    };
    for (const SCase& c : cases)
    {
        CDrawingList::CHitIterator hits(list, c.rect);
        std::vector<const s57::CFeature*> keys;
        while (hits.Next())
            keys.push_back(hits.GetFeature());
        // Asking again after the end must not step further or start over.
        EXPECT_FALSE(hits.Next());
        EXPECT_EQ(keys, c.keys) << c.rect.left << "," << c.rect.top;
        for (const SExpected& e : c.kinds)
        {
            CDrawingList::CHitIterator at(list, c.rect);
            // Walks to the wanted key first, since the kind GetDetails reports is the one under
            // the current key.
            while (at.Next() && at.GetFeature() != e.key)
            {
            }
            int point = -1, line = -1, area = -1, stage = -1, kind = -1;
            const s57::SCellDirectoryEntry* cell = nullptr;
            pvc::CDistance value;
            ASSERT_TRUE(at.GetDetails(e.feature, point, line, area, stage, cell, kind, value));
            EXPECT_EQ(kind, e.kind) << c.rect.left << "," << c.rect.top;
            EXPECT_EQ(stage, 0);
            EXPECT_EQ(cell, Cell(1));
        }
    }
    // Priorities, the smallest value, and a feature never drawn.
    CDrawingList::CHitIterator hits(list, {49, 49, 53, 53});
    ASSERT_TRUE(hits.Next());
    int point = -1, line = -1, area = -1, stage = -1, kind = -1;
    const s57::SCellDirectoryEntry* cell = nullptr;
    pvc::CDistance value;
    ASSERT_TRUE(hits.GetDetails(Feature(1), point, line, area, stage, cell, kind, value));
    // Point priority 5 comes from the second commit and area priority 1 from the first; no line
    // was drawn for Feature 1, so that one reads 255.
    EXPECT_EQ(point, 5);
    EXPECT_EQ(line, 255);
    EXPECT_EQ(area, 1);
    EXPECT_EQ(value, pvc::CDistance(12.0, 0));
    // Feature 4 belongs to key 3, but no step to that key is needed: values are kept by feature,
    // not by key.
    ASSERT_TRUE(hits.GetDetails(Feature(4), point, line, area, stage, cell, kind, value));
    EXPECT_EQ(value, pvc::CDistance(5.0, 0));
    // A marker value, to show that a failed call leaves the output as it was.
    kind = 42;
    EXPECT_FALSE(hits.GetDetails(Feature(9), point, line, area, stage, cell, kind, value));
    EXPECT_EQ(kind, 42);
}

// One large pass makes the tables grow; two tiny ones after it must start at the grown size and
// yet hold nothing of the large pass.
TEST(DrawingListHits, APassStartsAtTheTableSizeTheLastGrewToAndKeepsNoneOfItsHits)
{
    CTestList list;
    const auto keysAt = [&](const geo::RECT& r)
    {
        std::vector<const s57::CFeature*> keys;
        CDrawingList::CHitIterator hits(list, r);
        while (hits.Next())
            keys.push_back(hits.GetFeature());
        return keys;
    };
    // Enough objects that the tables grow well past their first size.
    list.Begin(true);
    // 200 features with three symbols each, 20 pixels apart both ways. The boxes are 10 wide, so a
    // small rect around one position hits one symbol.
    for (int f = 0; f < 200; ++f)
        for (int i = 0; i < 3; ++i)
        {
            auto* s = list.StageSymbol(20 * f, 20 * i);
            list.SetObjectValue(s, pvc::CDistance(f, 0));
            list.Commit(Feature(f), Feature(f), 5);
        }
    list.EndCell(1, 0);
    const std::size_t grown = list.KeyedFeatures().GetHashTableSize();
    ASSERT_GT(grown, CDrawingList::kPassTableSize);
    // Position (40, 20) belongs to f = 2 and i = 1, whose box is {35, 15, 45, 25}; its neighbours
    // end at 25 and begin at 55.
    EXPECT_EQ(keysAt({39, 19, 41, 21}), std::vector<const s57::CFeature*>{Feature(2)});

    // Two small passes, because the size has to survive a pass that needed little of it as well.
    for (const int pass : {1, 2})
    {
        list.Begin(true);
        EXPECT_EQ(list.KeyedFeatures().GetHashTableSize(), grown) << pass;
        EXPECT_EQ(list.GetHitRecordCount(), 0u) << pass;
        list.StageSymbol(40, 20);
        list.Commit(Feature(250), Feature(250), 5);
        list.EndCell(1, 0);
        EXPECT_EQ(keysAt({39, 19, 41, 21}), std::vector<const s57::CFeature*>{Feature(250)}) << pass;
        // Feature 3 had a symbol at (60, 40) in the large pass; a hit here would be left over from
        // it.
        EXPECT_TRUE(keysAt({59, 39, 61, 41}).empty()) << pass;
        EXPECT_EQ(list.KeyedFeatures().GetCount(), 1u) << pass;
        EXPECT_EQ(list.KeyedFeatures().Lookup(Feature(2)), nullptr) << pass;
    }
}

// The query answers what plain scans over every drawn object give: keys in the order of their first hit,
// under each key the kind of each feature folded over its hits in the lists' order, and each feature's
// smallest value over all keys. On drawn cells (areas, lines, points; a master holding a slave) and on a
// list of objects scattered at random under shared keys, with values.
TEST(DrawingListHits, QueryAnswersWhatPlainScansOverEveryObjectGive)
{
    // One hit as the plain scan finds it, before anything is folded together; value is null where
    // the object has none.
    struct SHit
    {
        const s57::CFeature* key;
        const s57::CFeature* feature;
        int kind;
        const pvc::CDistance* value;
    };
    s57test::SDrawCellVariant slaved;
    slaved.slaves[5] = {4};
    const auto view = s57test::MakeView(640, 360);
    const s57::SChartDrawSettings settings = s57test::AllGroups();
    const s57::CPresentationLibraries libraries(s57test::Library(0));
    // The whole view with a margin, an empty rect and one beyond the right edge; the loops add 15
    // rows of 20 small rects whose sizes vary from 3 to 9 by 2 to 6 pixels.
    std::vector<geo::RECT> rects{{-1, -1, 641, 361}, {0, 0, 0, 0}, {700, 10, 720, 20}};
    for (int y = 0; y < 360; y += 24)
        for (int x = 0; x < 640; x += 32)
            rects.push_back({x, y, x + 3 + x % 7, y + 2 + y % 5});
    // These three count how often the interesting cases come up, so that the test cannot pass on
    // drawings that contain none of them.
    int multiKindFeatures = 0;
    int valued = 0;
    int slaveHits = 0;
    const auto compare = [&](const CTestList& list)
    {
        for (const geo::RECT& rect : rects)
        {
            std::vector<SHit> all;
            // Uses the same HitKindAt as the query, so what is compared is the grouping, order,
            // folding and values, not the geometry. It asks for a value on every kind, while the
            // query asks for symbols and numbers alone; a value on another kind would show as a
            // difference.
            const auto scan = [&](const auto* head, int listKind)
            {
                for (const auto* object = head; object; object = object->next)
                    if (const int kind = CDrawingList::CHitIterator::HitKindAt(listKind, *object, rect))
                        if (const auto* info = CDrawingList::HitRecordOf(*object))
                            all.push_back({info->hitKey, info->feature, kind, list.ValueOf(object)});
            };
            for (int b = 0; b < list.GetBucketCount(); ++b)
            {
                const auto& lists = list.GetBucket(b).lists;
                // The lists must be taken in the same order as in the query, since the expected
                // order of keys follows from the first hit.
                scan(lists.texts.head, CDrawingList::eTexts);
                scan(lists.numbers.head, CDrawingList::eNumbers);
                scan(lists.upperSymbols.head, CDrawingList::eUpperSymbols);
                scan(lists.symbols.head, CDrawingList::eSymbols);
                scan(lists.lines.head, CDrawingList::eLines);
                scan(lists.edgeLines.head, CDrawingList::eEdgeLines);
                scan(lists.areaFills.head, CDrawingList::eAreaFills);
            }
            std::vector<const s57::CFeature*> keys;
            std::vector<const s57::CFeature*> features;
            for (const SHit& h : all)
            {
                if (std::find(keys.begin(), keys.end(), h.key) == keys.end())
                    keys.push_back(h.key);
                if (std::find(features.begin(), features.end(), h.feature) == features.end())
                    features.push_back(h.feature);
            }
            const auto kindUnder = [&](const s57::CFeature* key, const s57::CFeature* feature)
            {
                int kind = -1;
                std::set<int> kinds;
                for (const SHit& h : all)
                    if (h.key == key && h.feature == feature)
                    {
                        // Folds as AddHit does, the smaller kind winning: 3, 2, 3 gives 2. The
                        // result stays -1 when the feature has no hit under this key.
                        kind = kind == -1 || kind == 0 || kind > h.kind ? h.kind : kind;
                        kinds.insert(h.kind);
                    }
                multiKindFeatures += kinds.size() > 1 ? 1 : 0;
                return kind;
            };
            const auto smallestValue = [&](const s57::CFeature* feature)
            {
                const pvc::CDistance* smallest = nullptr;
                // The key is left out of the condition on purpose of comparison: the query keeps
                // one smallest value for a feature across its keys.
                for (const SHit& h : all)
                    if (h.feature == feature && h.value && (!smallest || *h.value < *smallest))
                        smallest = h.value;
                valued += smallest ? 1 : 0;
                return smallest ? *smallest : pvc::CDistance();
            };

            CDrawingList::CHitIterator hits(list, rect);
            ASSERT_EQ(hits.GetCount(), keys.size()) << rect.left << "," << rect.top;
            for (const s57::CFeature* key : keys)
            {
                ASSERT_TRUE(hits.Next());
                ASSERT_EQ(hits.GetFeature(), key) << rect.left << "," << rect.top;
                // Asks for each feature hit under each key, including pairs that do not belong
                // together, where the kind must stay unwritten.
                for (const s57::CFeature* feature : features)
                {
                    const auto* keyed = list.KeyedFeatures().Lookup(feature);
                    // -7 is no kind a scan can give, so it shows whether the call wrote one; the
                    // value below starts at -1 to show that it is always replaced.
                    int point = -1, line = -1, area = -1, stage = -1, kind = -7;
                    const s57::SCellDirectoryEntry* entry = nullptr;
                    pvc::CDistance value(-1.0, 0);
                    ASSERT_EQ(hits.GetDetails(feature, point, line, area, stage, entry, kind, value),
                              keyed != nullptr);
                    if (!keyed)
                        continue;
                    const int expected = kindUnder(key, feature);
                    // The kind is reported at stage 0 and for a feature hit under the current key;
                    // in other cases the marker has to survive.
                    EXPECT_EQ(kind, stage == 0 && expected != -1 ? expected : -7)
                        << rect.left << "," << rect.top;
                    EXPECT_EQ(value, smallestValue(feature)) << rect.left << "," << rect.top;
                    slaveHits += feature != key && expected != -1 ? 1 : 0;
                }
            }
            EXPECT_FALSE(hits.Next());
        }
    };
    for (const std::string& bytes : {s57test::PointCellBytes(), s57test::DrawCellBytes({}, slaved)})
    {
        s57::CCell cell;
        s57test::LoadBytes(cell, bytes);
        CTestList list;
        list.SetPresentationLibraries(&libraries);
        s57test::DrawPass(list, cell, *view, settings, true);
        compare(list);
    }
    // The seed is fixed, so a failure comes back on the next run of the same build.
    std::mt19937 random(86);
    const auto at = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    CTestList list;
    list.Begin(true);
    for (int i = 0; i < 400; ++i)
    {
        const int x = at(640), y = at(360);
        switch (at(4))
        {
        case 0:
            list.SetObjectValue(list.StageSymbol(x, y, at(2) == 0), pvc::CDistance(at(50), 0));
            break;
        case 1:
            list.StageLine(static_cast<float>(x), static_cast<float>(y), static_cast<float>(at(640)),
                           static_cast<float>(at(360)));
            break;
        case 2:
            list.StageArea({x, y, x + 1 + at(80), y + 1 + at(60)});
            break;
        default:
            list.StageText({x, y, x + 1 + at(40), y + 1 + at(12)});
        }
        // Keys run from 0 to 29. About one commit in three draws a feature from 30 to 49 instead
        // of the key itself, so one such feature can turn up under several keys.
        const int key = at(30);
        list.Commit(Feature(key), Feature(at(3) == 0 ? 30 + at(20) : key), at(10));
    }
    list.EndCell(1, 0);
    compare(list);
    // The cells and the scattered list reach the cases that matter: a feature hit as two kinds, a value, a
    // slave under its master.
    EXPECT_GT(multiKindFeatures, 0);
    EXPECT_GT(valued, 0);
    EXPECT_GT(slaveHits, 0);
}

// Covers the two ends of the query: a pass without records, where drawn objects stay unknown, and
// the folding of kinds, fed directly through AddHit.
TEST(DrawingListHits, UnrecordedPassReportsNothingAndKindsKeepTheSmallest)
{
    CTestList list;
    list.Begin(false);
    list.StageArea({0, 0, 100, 100});
    list.Commit(Feature(1), Feature(1), 1);
    list.EndCell(1, 0);
    CDrawingList::CHitIterator none(list, {10, 10, 20, 20});
    EXPECT_FALSE(none.Next());
    // Next has run past the end of an empty list of keys, and that position must give null, not
    // read the list.
    EXPECT_EQ(none.GetFeature(), nullptr);

    struct SCase
    {
        std::vector<int> kinds;
        int expected;
    };
    CTestList recorded;
    recorded.Begin(true);
    // Feature 2 needs a record in the list, or GetDetails would return false before it looks at
    // the added hits.
    recorded.StageSymbol(1, 1);
    recorded.Commit(Feature(2), Feature(2), 1);
    for (const SCase& c :
         {SCase{{3, 1}, 1}, SCase{{2, 1}, 1}, SCase{{1, 3}, 1}, SCase{{0, 2}, 2}, SCase{{3, 2, 3}, 2}})
    {
        // An empty rect meets nothing, so the query starts without hits and the ones added below
        // are the whole input.
        CDrawingList::CHitIterator hits(recorded, {0, 0, 0, 0});
        for (const int kind : c.kinds)
            hits.AddHit({Feature(1), Feature(2)}, kind);
        ASSERT_TRUE(hits.Next());
        EXPECT_EQ(hits.GetFeature(), Feature(1));
        EXPECT_EQ(hits.GetCount(), 1u);
        int point = -1, line = -1, area = -1, stage = -1, kind = -1;
        const s57::SCellDirectoryEntry* cell = nullptr;
        pvc::CDistance value;
        ASSERT_TRUE(hits.GetDetails(Feature(2), point, line, area, stage, cell, kind, value));
        // Several hits of one feature under one key leave one entry. With 0 then 2 the result is
        // 2, as 0 stands for no kind yet and not for the smallest.
        EXPECT_EQ(kind, c.expected);
    }
}

// A library symbol is hit, and extends the drawing, where its box lies turned and scaled; a symbol
// object with neither a symbol nor an icon meets nothing.
TEST(DrawingListHits, LibrarySymbolsByTheirExtent)
{
    // 4 by 1 mm from its pivot along x; at 254 pixels per inch 40 by 10 pixels.
    const s57::CSymbol arrow("SymbolVector", "ARROW001", {0, -50, 400, 50}, "", "", 2540, {}, {}, {}, {});
    CTestList list;
    list.Begin(true);
    CDrawingList::CSymbolObject* turned = list.NewSymbolObject();
    turned->Set(&arrow, arrow.GetName(), 254);
    // Unturned, the box runs 40 pixels to the right of the pivot and 5 to each side; turned, it
    // runs from (95, 100) to (105, 140).
    turned->rotation = 90; // pointing down the screen
    turned->position = {100, 100};
    list.Current().symbols.PushBack(turned);
    CDrawingList::CSymbolObject* bare = list.NewSymbolObject();
    bare->Set(nullptr, QString(), 100);
    bare->position = {300, 300};
    // Begin has switched uniting on, so this object does pass through the recording; it is its
    // empty rect that keeps it out of the extent and the hits.
    list.Current().upperSymbols.PushBack(bare);
    list.Commit(Feature(1), Feature(1), 3);
    list.EndCell(1, 0);

    // The turned box {95, 100, 105, 140} with a margin of 2 pixels at the left and top and 3 at
    // the right and bottom.
    EXPECT_EQ(turned->GetRect(), (geo::RECT{93, 98, 108, 143}));
    EXPECT_EQ(list.GetDrawnExtent(), (geo::RECT{93, 98, 108, 143}));
    struct SCase
    {
        geo::RECT rect;
        bool hit;
    };
    const SCase cases[] = {
        {{100, 130, 102, 132}, true},  // on the shaft, below the pivot
        {{106, 140, 110, 150}, true},  // the pen margin's corner
        {{120, 98, 130, 104}, false},  // where the unturned symbol would lie
        {{299, 299, 301, 301}, false}, // the bare object
    };
    for (const SCase& c : cases)
    {
        CDrawingList::CHitIterator hits(list, c.rect);
        EXPECT_EQ(hits.Next(), c.hit) << c.rect.left << "," << c.rect.top;
    }
}

// Draws three passes with 800 objects of each kind and then counts the pools, so that a node lost
// in a commit, a bucket or a reset shows up as a wrong count.
TEST(DrawingListPass, EveryObjectComesBackToItsPool)
{
    // The pools are shared by all lists, so a list left alive by another test would spoil the
    // counts.
    ASSERT_EQ(CDrawingList::GetLiveCount(), 0);
    CDrawingList::FreeAllPools();
    // Outlives the inner list, so the pools are counted while a list still exists.
    CDrawingList keeper;
    {
        CTestList list;
        for (int pass = 0; pass < 3; ++pass)
        {
            // The middle pass runs without recording, so nodes also go through the splicing way of
            // committing and back.
            list.Begin(pass != 1);
            for (int cell = 0; cell < 4; ++cell)
            {
                list.SetCell(Cell(cell));
                for (int f = 0; f < 200; ++f)
                {
                    list.StageArea({f, f, f + 10, f + 10});
                    list.StageLine(0, static_cast<float>(f), 50, static_cast<float>(f));
                    // Half of the symbols go to each list, 400 and 400 in a pass, drawn from one
                    // pool.
                    list.StageSymbol(f, f, f % 2 == 0);
                    list.StageText({f, f, f + 3, f + 3});
                    list.Current().numbers.PushBack(list.NewNumberObject());
                    list.Current().edgeLines.PushBack(list.NewEdgeLineObject());
                    list.Commit(Feature(f), Feature(f), f % 10);
                }
                list.EndCell(static_cast<std::uint16_t>(cell), 0);
            }
            CDrawingList::CHitIterator hits(list, {0, 0, 300, 300});
            // Each feature is drawn in four cells but under one key, so 200 keys come out and not
            // 800. The unrecorded pass gives none.
            EXPECT_EQ(hits.GetCount(), pass != 1 ? 200u : 0u);
        }
        list.Reset();
        EXPECT_EQ(list.GetBucketCount(), 0);
    }
    // 800 of each kind were out at once (symbols of two kinds share a pool): all back, in whole batches.
    EXPECT_EQ(CDrawingList::CNodePool<CDrawingList::CPixelArea>::Get().Count(), 1000u);
    EXPECT_EQ(CDrawingList::CNodePool<CDrawingList::CAreaFillObject>::Get().Count(), 1000u);
    EXPECT_EQ(CDrawingList::CNodePool<CDrawingList::CEdgeLineObject>::Get().Count(), 1000u);
    EXPECT_EQ(CDrawingList::CNodePool<CDrawingList::CLineObject>::Get().Count(), 1000u);
    EXPECT_EQ(CDrawingList::CNodePool<CDrawingList::CNumberObject>::Get().Count(), 1000u);
    EXPECT_EQ(CDrawingList::CNodePool<CDrawingList::CSymbolObject>::Get().Count(), 1000u);
    EXPECT_EQ(CDrawingList::CNodePool<CDrawingList::CTextObject>::Get().Count(), 1000u);
}
} // namespace
