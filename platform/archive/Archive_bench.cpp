/*
 * Measures the throughput of CArchive in memory, once for plain numbers and once for linked
 * objects. The first benchmark times storing and loading together, while the second stores its
 * objects once beforehand and times only the loading.
 */
#include "archive/Archive.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using arch::CArchive;

namespace archbench
{
// The shape of a point vector: a few integers and a shared neighbour.
class CPoint : public arch::CObject
{
    ARCH_DECLARE_SERIAL(CPoint)
public:
    void Serialize(CArchive& ar) override
    {
        // next is a link that the point does not own, so points are freed one by one by whoever
        // holds them.
        if (ar.IsStoring())
            ar << lat << lon << next;
        else
            ar >> lat >> lon >> next;
    }
    std::int32_t lat = 0;
    std::int32_t lon = 0;
    CPoint* next = nullptr;
};
ARCH_IMPLEMENT_SERIAL(CPoint, arch::CObject, 1)
} // namespace archbench

namespace
{
using archbench::CPoint;

void BM_StoreAndLoadValues(benchmark::State& state)
{
    const auto count = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state)
    {
        QByteArray bytes;
        {
            // The inner scope ends the storing archive before the same bytes are opened for
            // loading.
            CArchive ar(bytes, CArchive::store);
            for (std::int32_t i = 0; i < count; ++i)
                ar << i << static_cast<double>(i);
            ar.Close();
        }
        CArchive ar(bytes, CArchive::load);
        // 64 bits are needed: the values 0 to 99999 add up to 4999950000.
        std::int64_t sum = 0;
        for (std::int32_t i = 0; i < count; ++i)
        {
            std::int32_t v = 0;
            double d = 0;
            ar >> v >> d;
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_StoreAndLoadValues)->Arg(100000);

void BM_LoadObjects(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<std::unique_ptr<CPoint>> points(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        points[i] = std::make_unique<CPoint>();
        points[i]->lat = static_cast<std::int32_t>(i);
        // Each point links to the one before it, which already has a number when the link is
        // written, so the link is a back reference. Links to the next point would nest 100000
        // Serialize calls.
        if (i > 0)
            points[i]->next = points[i - 1].get();
    }
    QByteArray bytes;
    {
        CArchive ar(bytes, CArchive::store);
        for (const auto& p : points)
            ar << p.get();
        ar.Close();
    }
    for (auto _ : state)
    {
        CArchive ar(bytes, CArchive::load);
        // Destroyed at the end of each pass, so freeing the points is part of the measured time.
        std::vector<std::unique_ptr<CPoint>> loaded(count);
        for (auto& p : loaded)
        {
            CPoint* raw = nullptr;
            ar >> raw;
            p.reset(raw);
        }
        ar.Close();
        benchmark::DoNotOptimize(loaded.back()->next);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}
BENCHMARK(BM_LoadObjects)->Arg(100000);
} // namespace
