#include "s57/Feature.h"
#include "s57/draw/DrawingList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <random>
#include <thread>
#include <unordered_map>
#include <vector>

namespace
{
using s57::CDrawingList;

// Stand-ins for features: only their addresses are used.
const s57::CFeature* Feature(int i)
{
    static s57::CFeature_NoGeo storage[4096];
    return &storage[i];
}

template <class T>
std::size_t PoolCount()
{
    return CDrawingList::CNodePool<T>::Get().Count();
}

class DrawingListPools : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(CDrawingList::GetLiveCount(), 0);
        CDrawingList::FreeAllPools();
    }
};

TEST_F(DrawingListPools, RefillTakesWhatThePoolHasAndMakesTheRest)
{
    {
        CDrawingList list;
        CDrawingList::CPixelArea* area = list.NewPixelArea();
        ASSERT_NE(area, nullptr);
        list.AddPassPixelArea(area); // handed back by the reset
        EXPECT_EQ(list.GetFreeLists().pixelAreas.Count(), 999u);
        EXPECT_EQ(PoolCount<CDrawingList::CPixelArea>(), 0u);
    }
    // The last list gone, the pools are empty again.
    EXPECT_EQ(PoolCount<CDrawingList::CPixelArea>(), 0u);

    CDrawingList keeper; // keeps the pools alive across the other lists
    {
        CDrawingList list;
        CDrawingList::SDrawObjectLists set;
        for (int i = 0; i < 300; ++i)
        {
            CDrawingList::CSymbolObject* s = list.NewSymbolObject();
            s->name = QStringLiteral("OLD");
            set.symbols.PushBack(s);
        }
        list.ReleaseFreeLists(); // the other 700 of the batch
        EXPECT_EQ(PoolCount<CDrawingList::CSymbolObject>(), 700u);
        CDrawingList::FreeAllPools();
        set.Release();
        EXPECT_EQ(PoolCount<CDrawingList::CSymbolObject>(), 300u);
    }
    CDrawingList list;
    int reused = 0;
    for (int i = 0; i < 1000; ++i)
    {
        CDrawingList::CSymbolObject* s = list.NewSymbolObject();
        // A reused node keeps its old values until its user sets them; new ones carry the defaults.
        if (s->name == QStringLiteral("OLD"))
            ++reused;
        else
            EXPECT_TRUE(s->name.isEmpty() && s->size == 100 && s->symbol == nullptr && !s->hasIcon);
        s->hasIcon = true;
        s->Set(nullptr, QStringLiteral("NEW"), 80);
        EXPECT_FALSE(s->hasIcon);
        EXPECT_EQ(s->size, 80);
        list.Current().symbols.PushBack(s);
    }
    EXPECT_EQ(reused, 300);
    EXPECT_EQ(PoolCount<CDrawingList::CSymbolObject>(), 0u);
    EXPECT_TRUE(list.GetFreeLists().symbols.IsEmpty());
}

TEST_F(DrawingListPools, ReturnsAndTextChains)
{
    CDrawingList list;
    CDrawingList::SDrawObjectLists empty;
    empty.Release();
    EXPECT_EQ(PoolCount<CDrawingList::CTextObject>(), 0u);

    EXPECT_TRUE(CDrawingList::MakeTextNodeChain(0).IsEmpty());
    EXPECT_TRUE(CDrawingList::MakeTextNodeChain(-5).IsEmpty());
    auto chain = CDrawingList::MakeTextNodeChain(5);
    EXPECT_EQ(chain.Count(), 5u);
    chain.head->text = QStringLiteral("kept");
    CDrawingList::CNodePool<CDrawingList::CTextObject>::Get().Give(chain);
    EXPECT_TRUE(chain.IsEmpty());
    auto again = CDrawingList::MakeTextNodeChain(8);
    EXPECT_EQ(again.Count(), 8u);
    EXPECT_EQ(PoolCount<CDrawingList::CTextObject>(), 0u);
    int kept = 0;
    for (auto* t = again.head; t; t = t->next)
        kept += t->text == QStringLiteral("kept");
    EXPECT_EQ(kept, 1);
    CDrawingList::CNodePool<CDrawingList::CTextObject>::Get().Give(again);

    // Kinds 3 and 4 share the symbol pool; Reset hands back the free lists too.
    CDrawingList::SDrawObjectLists set;
    set.symbols.PushBack(list.NewSymbolObject());
    set.upperSymbols.PushBack(list.NewSymbolObject());
    set.Release();
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_EQ(PoolCount<CDrawingList::CSymbolObject>(), 2u);
    list.Reset();
    EXPECT_EQ(PoolCount<CDrawingList::CSymbolObject>(), 1000u);
}

TEST_F(DrawingListPools, LiveCountAndFreeingWithTheLastList)
{
    auto first = std::make_unique<CDrawingList>();
    auto second = std::make_unique<CDrawingList>();
    EXPECT_EQ(CDrawingList::GetLiveCount(), 2);
    first->Current().lines.PushBack(first->NewLineObject());
    first.reset();
    EXPECT_EQ(CDrawingList::GetLiveCount(), 1);
    EXPECT_EQ(PoolCount<CDrawingList::CLineObject>(), 1000u);
    second.reset();
    EXPECT_EQ(CDrawingList::GetLiveCount(), 0);
    EXPECT_EQ(PoolCount<CDrawingList::CLineObject>(), 0u);
    CDrawingList third;
    CDrawingList::CLineObject* line = third.NewLineObject();
    ASSERT_NE(line, nullptr);
    third.Current().lines.PushBack(line);
    EXPECT_EQ(third.GetFreeLists().lines.Count(), 999u);
}

// A returned chain longer than a batch is lent whole and cut as the list takes from it: the list's share
// is still one batch, nodes come in the order they were returned, and the rest is back in the pool as
// soon as the share is used up.
TEST_F(DrawingListPools, LongReturnedChainIsCutAsItIsTaken)
{
    using Line = CDrawingList::CLineObject;
    CDrawingList keeper;
    std::vector<Line*> returned;
    {
        CDrawingList list;
        CDrawingList::SDrawObjectLists set;
        for (int i = 0; i < 2500; ++i)
        {
            returned.push_back(list.NewLineObject());
            set.lines.PushBack(returned.back());
        }
        list.ReleaseFreeLists();
        CDrawingList::FreeAllPools();
        set.Release(); // one chain of 2500
    }
    ASSERT_EQ(PoolCount<Line>(), 2500u);

    // Puts nodes back unused, as the line and area code do.
    struct CList : CDrawingList
    {
        SFreeList<Line>& FreeLines() { return m_FreeLists.lines; }
    } list;
    const auto& free = list.GetFreeLists().lines;
    std::vector<Line*> taken;
    struct SStep
    {
        int takes;               // taken before the checks, in all
        std::size_t freeCount;   // the list's own share left
        std::size_t poolCount;
    };
    const SStep steps[] = {
        {1, 999, 0},      // the other 1500 are lent, not in the pool
        {999, 1, 0},
        {1000, 0, 1500},  // share used up: the rest is back
        {1001, 999, 0},
        {2000, 0, 500},
        {2001, 999, 0},   // the last 500 whole, topped up with 500 new
        {2500, 500, 0},
    };
    for (const SStep& step : steps)
    {
        while (static_cast<int>(taken.size()) < step.takes)
            taken.push_back(list.NewLineObject());
        EXPECT_EQ(free.Count(), step.freeCount) << step.takes;
        EXPECT_EQ(free.IsEmpty(), step.freeCount == 0) << step.takes;
        EXPECT_EQ(PoolCount<Line>(), step.poolCount) << step.takes;
        EXPECT_EQ(free.chain.length, free.chain.Count()) << step.takes;
    }
    EXPECT_EQ(taken, returned);

    // A node put back unused is the next one taken; the share grows by it.
    Line* last = taken.back();
    taken.pop_back();
    list.FreeLines().PushFront(last);
    EXPECT_EQ(free.Count(), 501u);
    EXPECT_EQ(list.NewLineObject(), last);
    list.ReleaseFreeLists();
    EXPECT_TRUE(free.IsEmpty());
    EXPECT_EQ(PoolCount<Line>(), 500u);
    for (Line* line : taken)
        list.Current().lines.PushBack(line);
    list.Current().lines.PushBack(last);
    list.Reset();
    EXPECT_EQ(PoolCount<Line>(), 3000u);
}

// An exact take cuts across the returned chains, newest first; a short return joins the front chain.
TEST_F(DrawingListPools, ExactTakesCutAcrossReturnedChains)
{
    using Text = CDrawingList::CTextObject;
    CDrawingList keeper;
    auto& pool = CDrawingList::CNodePool<Text>::Get();
    auto older = CDrawingList::MakeTextNodeChain(1500);
    auto front = CDrawingList::MakeTextNodeChain(600);
    auto small = CDrawingList::MakeTextNodeChain(3);
    std::vector<Text*> order;
    for (const auto* chain : {&small, &front, &older})
        for (Text* t = chain->head; t; t = t->next)
            order.push_back(t);
    pool.Give(older);
    pool.Give(front);
    pool.Give(small);
    EXPECT_TRUE(small.IsEmpty() && small.length == 0);
    ASSERT_EQ(PoolCount<Text>(), 2103u);

    std::vector<Text*> got;
    std::vector<CDrawingList::SChain<Text>> chains;
    const std::pair<int, std::size_t> takes[] = {{1, 2102}, {700, 1402}, {1000, 402}, {1500, 0}};
    for (const auto& [n, left] : takes)
    {
        chains.push_back(CDrawingList::MakeTextNodeChain(n));
        const auto& chain = chains.back();
        EXPECT_EQ(chain.length, static_cast<std::size_t>(n));
        EXPECT_EQ(chain.Count(), chain.length);
        EXPECT_EQ(chain.tail->next, nullptr);
        for (Text* t = chain.head; t; t = t->next)
            got.push_back(t);
        EXPECT_EQ(PoolCount<Text>(), left) << n;
    }
    ASSERT_EQ(got.size(), 3201u); // the last take made 1098 new
    EXPECT_TRUE(std::equal(order.begin(), order.end(), got.begin()));
    for (auto& chain : chains)
        pool.Give(chain);
    EXPECT_EQ(PoolCount<Text>(), 3201u);
}

// Lists on several threads share the pools; every node comes back. Run under ThreadSanitizer (a build
// with -fsanitize=thread) for the race check.
TEST_F(DrawingListPools, ThreadsShareThePools)
{
    CDrawingList keeper;
    constexpr int kThreads = 4;
    constexpr int kRounds = 20;
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&wrong] {
            CDrawingList list;
            for (int r = 0; r < kRounds; ++r)
            {
                for (int i = 0; i < 1500; ++i)
                {
                    list.Current().texts.PushBack(list.NewTextObject());
                    list.Current().areaFills.PushBack(list.NewAreaFillObject());
                }
                list.CommitFeature(Feature(r), r % 10);
                list.EndCell(1, 0);
                // A node handed to two lists at once would show here as a wrong count.
                std::size_t texts = 0;
                std::size_t fills = 0;
                for (int b = 0; b < list.GetBucketCount(); ++b)
                {
                    texts += list.GetBucket(b).lists.texts.Count();
                    fills += list.GetBucket(b).lists.areaFills.Count();
                }
                if (texts != 1500 || fills != 1500)
                    ++wrong;
                list.Reset();
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GE(PoolCount<CDrawingList::CTextObject>(), 1500u);
    EXPECT_GE(PoolCount<CDrawingList::CAreaFillObject>(), 1500u);
}

// Without a list that outlives them, the last list of one thread frees the pools while others take
// and return nodes; whichever list dies last leaves them empty.
TEST_F(DrawingListPools, ListsComeAndGoOnThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int r = 0; r < 20; ++r)
            {
                CDrawingList list;
                for (int i = 0; i < 1200; ++i)
                    list.Current().symbols.PushBack(list.NewSymbolObject());
                list.Current().Release();
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(CDrawingList::GetLiveCount(), 0);
    EXPECT_EQ(PoolCount<CDrawingList::CSymbolObject>(), 0u);
}

// The order of a cell's edge lines is the order they are painted in: pushes at both ends, clears
// between, must read back as a deque's would.
TEST(PointerDeque, ReadsBackAsADeque)
{
    std::mt19937 random(7);
    static int items[64];
    CDrawingList::CPointerDeque<int> deque;
    std::deque<int*> model;
    for (int round = 0; round < 50; ++round)
    {
        const int n = static_cast<int>(random() % 40);
        for (int i = 0; i < n; ++i)
        {
            int* p = &items[random() % 64];
            if (random() % 2)
            {
                deque.push_front(p);
                model.push_front(p);
            }
            else
            {
                deque.push_back(p);
                model.push_back(p);
            }
        }
        ASSERT_EQ(deque.size(), model.size());
        ASSERT_EQ(deque.empty(), model.empty());
        if (!model.empty())
        {
            EXPECT_EQ(deque.front(), model.front());
        }
        std::vector<int*> read;
        for (int* p : deque)
            read.push_back(p);
        EXPECT_EQ(read, std::vector<int*>(model.begin(), model.end())) << "round " << round;
        if (random() % 3 == 0)
        {
            deque.clear();
            model.clear();
        }
    }
}

TEST(PtrHashMap, AgreesWithAModelOnRandomKeys)
{
    std::mt19937_64 random(63);
    s57::CPtrHashMap<int, int> map(117);
    std::unordered_map<const int*, int> model;
    for (int i = 0; i < 20000; ++i)
    {
        // Keys from a narrow range collide often; the sign bit of the low word is exercised too.
        const std::uintptr_t raw = (random() % 4 == 0) ? (0x80000000u + random() % 5000) * 4 : random() % 5000 * 4;
        const auto* key = reinterpret_cast<const int*>(raw);
        if (random() % 3 == 0)
        {
            const int* found = map.Lookup(key);
            const auto it = model.find(key);
            ASSERT_EQ(found != nullptr, it != model.end());
            if (found)
            {
                ASSERT_EQ(*found, it->second);
            }
        }
        else
        {
            const int value = static_cast<int>(random() % 1000);
            map.SetAt(key, value);
            model[key] = value;
        }
    }
    EXPECT_EQ(map.GetCount(), model.size());
    // The table grew with the entries and starts again at the size asked for.
    EXPECT_GT(map.GetHashTableSize(), model.size() / 5);
    map.InitHashTable(117);
    EXPECT_EQ(map.GetHashTableSize(), 117u);
    EXPECT_EQ(map.GetCount(), 0u);
    EXPECT_EQ(map.Lookup(model.begin()->first), nullptr);
}

TEST(PtrHashMap, ParkMillerStepAndCollisions)
{
    // One step of the minimal standard generator from seed 1 is 16807; from 127773, 2147483647 - 2836.
    EXPECT_EQ(s57::ParkMillerHash(reinterpret_cast<const void*>(std::uintptr_t{1})), 16807u);
    EXPECT_EQ(s57::ParkMillerHash(reinterpret_cast<const void*>(std::uintptr_t{127773})), 2147480811u);
    s57::CPtrHashMap<int, int> map(117);
    const auto* a = reinterpret_cast<const int*>(std::uintptr_t{8});
    const int* b = nullptr;
    for (std::uintptr_t k = 16; !b; k += 8)
        if (map.BucketOf(reinterpret_cast<const int*>(k)) == map.BucketOf(a))
            b = reinterpret_cast<const int*>(k);
    map.SetAt(a, 1);
    map.SetAt(b, 2);
    ASSERT_NE(map.Lookup(a), nullptr);
    ASSERT_NE(map.Lookup(b), nullptr);
    EXPECT_EQ(*map.Lookup(a), 1);
    EXPECT_EQ(*map.Lookup(b), 2);
}

// Keys met in address order must walk the table forwards, slot after slot within a 64 KB stretch, or
// every look-up of a pass misses the cache; stretches land apart from each other.
TEST(FlatPtrMap, KeysOfOneStretchTakeConsecutiveSlots)
{
    std::mt19937_64 random(9);
    for (int round = 0; round < 200; ++round)
    {
        const std::uintptr_t base = (random() % (std::uintptr_t{1} << 40)) & ~std::uintptr_t{65535};
        const std::size_t first = s57::PtrSlotHash(reinterpret_cast<const void*>(base));
        for (std::uintptr_t k = 1; k < 4096; ++k)
            ASSERT_EQ(s57::PtrSlotHash(reinterpret_cast<const void*>(base + 16 * k)), first + k) << round;
        EXPECT_NE(s57::PtrSlotHash(reinterpret_cast<const void*>(base + 65536)) & 0xFFF000, (first + 4096) & 0xFFF000);
    }
}

TEST(FlatPtrMap, AKeyOfAnOldPassStaysGoneWhenTheStampComesRound)
{
    // The stamp shares the key's word and has 16 bits: after 65535 clears it is back where it began,
    // and a slot written then must not count as this pass's.
    s57::CFlatPtrMap<int> map;
    int a = 0;
    int b = 0;
    map[&a] = 1;
    for (int i = 0; i < 65535; ++i)
        map.clear();
    EXPECT_EQ(map.Find(&a), nullptr);
    EXPECT_EQ(map.size(), 0u);
    EXPECT_EQ(map[&a], 0);
    map[&b] = 2;
    for (int i = 0; i < 65536; ++i)
        map.clear();
    EXPECT_EQ(map.Find(&a), nullptr);
    EXPECT_EQ(map.Find(&b), nullptr);
    // A table that grows after clears starts its stamps again: the key that made it grow is kept too.
    std::vector<int> keys(1000);
    for (std::size_t i = 0; i < keys.size(); ++i)
        map[&keys[i]] = static_cast<int>(i) + 1;
    EXPECT_EQ(map.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        ASSERT_NE(map.Find(&keys[i]), nullptr) << i;
        EXPECT_EQ(*map.Find(&keys[i]), static_cast<int>(i) + 1);
    }
}

TEST(FlatPtrMap, VectorValuesComeBackEmptyButKeepTheirStorage)
{
    // A pass's key lands in the slot it had last pass: it must start empty, and should not allocate again.
    s57::CFlatPtrMap<std::vector<int>> map;
    int a = 0;
    int b = 0;
    map[&a].assign({1, 2, 3, 4, 5, 6, 7, 8});
    map[&b].push_back(9);
    const int* storage = map[&a].data();
    map.clear();
    EXPECT_EQ(map.Find(&a), nullptr);
    std::vector<int>& again = map[&a];
    EXPECT_TRUE(again.empty());
    EXPECT_GE(again.capacity(), 8u);
    again.push_back(10);
    EXPECT_EQ(again.data(), storage);
    map.erase(&a);
    EXPECT_TRUE(map[&a].empty());
    EXPECT_TRUE(map[&b].empty());
}

TEST(FlatPtrMap, AgreesWithAModelThroughInsertsErasesAndClears)
{
    std::mt19937_64 random(64);
    s57::CFlatPtrMap<int> map;
    std::unordered_map<const void*, int> model;
    std::uintptr_t previous = 8;
    for (int i = 0; i < 60000; ++i)
    {
        // Narrow key ranges make long probe runs, so erasing from their middle is exercised; the key just
        // used comes again often, as in a pass, after whatever the last operation did to its slot.
        std::uintptr_t raw = (random() % 4 == 0) ? (0x80000000u + random() % 3000) * 8 : random() % 3000 * 8;
        // Some keys carry a tag in their top bits: the same address with another tag is another key.
        if (random() % 8 == 0)
            raw |= std::uintptr_t{1 + random() % 3} << 56;
        if (random() % 3 == 0)
            raw = previous;
        previous = raw;
        const auto* key = reinterpret_cast<const void*>(raw);
        const auto op = random() % 100;
        if (op < 30)
        {
            const int* found = map.Find(key);
            const auto it = model.find(key);
            ASSERT_EQ(found != nullptr, it != model.end());
            if (found)
            {
                ASSERT_EQ(*found, it->second);
            }
        }
        else if (op < 60)
        {
            map.erase(key);
            model.erase(key);
        }
        else if (op == 99 && random() % 20 == 0)
        {
            map.clear();
            model.clear();
        }
        else
        {
            const int value = static_cast<int>(random() % 1000);
            map[key] = value;
            model[key] = value;
        }
        ASSERT_EQ(map.size(), model.size());
    }
    for (const auto& [key, value] : model)
    {
        ASSERT_NE(map.Find(key), nullptr);
        EXPECT_EQ(*map.Find(key), value);
    }
    // A key new after a clear starts from a fresh value, not the one left in its slot.
    const auto* key = model.empty() ? reinterpret_cast<const void*>(std::uintptr_t{8}) : model.begin()->first;
    map[key] = 5;
    map.clear();
    EXPECT_EQ(map.Find(key), nullptr);
    EXPECT_EQ(map[key], 0);
}
} // namespace
