// Walks every record of a synthetic cell of about 10 MB and locates every subfield of every repeat of
// every field, as a loader reading each value once would. Reports bytes per second and the allocations
// made per record, which must be none.
#include "iso8211/DataDescriptiveRecord.h"

#include "testing/iso8211/S57Writer.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<std::size_t> g_allocations{0};
} // namespace

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace
{
namespace w = zvtest::s57w;

std::string SyntheticCell(std::size_t target)
{
    std::string cell = w::CellDdr().Build();
    cell += w::Record(1).Field("DSID", w::Dsid()).Field("DSSI", w::Dssi()).Build();
    std::uint32_t id = 2;
    while (cell.size() < target)
    {
        std::vector<std::pair<std::int32_t, std::int32_t>> points;
        for (std::int32_t i = 0; i < 20; ++i)
            points.emplace_back(500000000 + static_cast<std::int32_t>(id) * 7 + i, -10000000 - i * 3);
        cell += w::Record(static_cast<std::uint16_t>(id))
                    .Field("VRID", w::Vrid(130, id))
                    .Field("VRPT", w::Vrpt({{120, id, 1, 1, 255, 255}, {120, id + 1, 1, 1, 255, 255}}))
                    .Field("SG2D", w::Sg2d(points))
                    .Build();
        ++id;
        w::SFrid frid;
        frid.rcid = id;
        cell += w::Record(static_cast<std::uint16_t>(id))
                    .Field("FRID", w::Frid(frid))
                    .Field("FOID", w::Foid(550, id, 1))
                    .Field("ATTF", w::Attributes({{116, "Harbour entrance"}, {131, "3"}, {75, "1,4"}}))
                    .Field("FSPT", w::Fspt({{130, id - 1, 1, 1, 255, 2}, {130, id + 5, 2, 1, 255, 2}}))
                    .Build();
        ++id;
    }
    return cell;
}

// Reads the fields of a record with queries per subfield or with a cursor per field; returns the
// subfields located.
using FieldWalk = std::size_t (*)(const iso8211::CDataRecord& record, std::string_view tag, int repeats,
                                  const iso8211::CDataDescriptiveField& field);

std::size_t QueryEverySubfield(const iso8211::CDataRecord& record, std::string_view tag, int repeats,
                               const iso8211::CDataDescriptiveField& field)
{
    std::size_t located = 0;
    for (int repeat = 0; repeat < repeats; ++repeat)
    {
        for (const std::string& label : field.GetLabels())
        {
            iso8211::CDataRecord::SSubfield subfield;
            if (record.LocateSubfield(subfield, tag, 0, label, repeat) == iso8211::eDataValid)
                ++located;
            benchmark::DoNotOptimize(subfield.address);
        }
    }
    return located;
}

// Reads the subfields of `repeats` groups of the cursor's field; returns those located.
std::size_t ReadWithCursor(iso8211::CSubfieldCursor& cursor, const iso8211::CDataDescriptiveField& field,
                           int repeats)
{
    std::size_t located = 0;
    const std::size_t count = field.GetSubfieldCount() * static_cast<std::size_t>(repeats);
    for (std::size_t i = 0; i < count; ++i)
    {
        iso8211::CDataRecord::SSubfield subfield;
        if (cursor.Next(subfield) == iso8211::eDataValid)
            ++located;
        benchmark::DoNotOptimize(subfield.address);
    }
    return located;
}

std::size_t CursorOverEverySubfield(const iso8211::CDataRecord& record, std::string_view tag, int repeats,
                                    const iso8211::CDataDescriptiveField& field)
{
    iso8211::CSubfieldCursor cursor(record, tag, 0);
    return ReadWithCursor(cursor, field, repeats);
}

// Reads the fields of a record one after the other; returns the subfields located.
using RecordWalk = std::size_t (*)(const iso8211::CDataRecord& record, const iso8211::CDataDescriptiveRecord& ddr,
                                   FieldWalk walk);

// Each field looked up by its tag for its description, repeat count and subfields.
std::size_t WalkFieldsByTag(const iso8211::CDataRecord& record, const iso8211::CDataDescriptiveRecord& ddr,
                            FieldWalk walk)
{
    std::size_t located = 0;
    int entries = 0;
    record.GetDirectoryEntryCount(entries);
    for (int i = 0; i < entries; ++i)
    {
        std::string_view tag;
        std::uint32_t position = 0, fieldLength = 0;
        record.GetDirectoryEntry(i, tag, position, fieldLength);
        const iso8211::CDataDescriptiveField* field = ddr.FindField(tag);
        if (field == nullptr)
            continue;
        int repeats = 0;
        if (record.GetRepeatCount(repeats, tag, 0) != iso8211::eDataValid)
            continue;
        located += walk(record, tag, repeats, *field);
    }
    return located;
}

// Each field read by a cursor made from its directory entry, which gives its description and repeat count.
std::size_t WalkFieldsByEntry(const iso8211::CDataRecord& record, const iso8211::CDataDescriptiveRecord&, FieldWalk)
{
    std::size_t located = 0;
    int entries = 0;
    record.GetDirectoryEntryCount(entries);
    for (int i = 0; i < entries; ++i)
    {
        iso8211::CSubfieldCursor cursor(record, i);
        int repeats = 0;
        if (cursor.GetField() != nullptr && cursor.GetRepeatCount(repeats) == iso8211::eDataValid)
            located += ReadWithCursor(cursor, *cursor.GetField(), repeats);
    }
    return located;
}

// Returns the number of subfields located. Not inlined, so that a profile can count a walk alone.
[[gnu::noinline]] std::size_t WalkCell(const std::string& cell, std::size_t& records, FieldWalk walk,
                                       RecordWalk fields)
{
    const iso8211::Bytes file = zvtest::AsBytes(cell);
    iso8211::CDataDescriptiveRecord ddr(file);
    if (!ddr.CreateDataDescriptions())
        std::abort();
    std::uint32_t offset = 0;
    ddr.GetRecordLength(offset);
    std::size_t located = 0;
    while (offset < file.size())
    {
        const iso8211::CDataRecord record(file.subspan(offset), &ddr);
        std::uint32_t length = 0;
        if (!record.GetRecordLength(length))
            std::abort();
        located += fields(record, ddr, walk);
        offset += length;
        ++records;
    }
    return located;
}

void WalkCellBenchmark(benchmark::State& state, FieldWalk walk, RecordWalk fields = &WalkFieldsByTag)
{
    const std::string cell = SyntheticCell(10u << 20);
    std::size_t records = 0;
    std::size_t located = WalkCell(cell, records, walk, fields); // warm, and the DDR's own allocations aside
    const std::size_t before = g_allocations.load();
    std::size_t walks = 0;
    for (auto _ : state)
    {
        records = 0;
        located = WalkCell(cell, records, walk, fields);
        benchmark::DoNotOptimize(located);
        ++walks;
    }
    const std::size_t after = g_allocations.load();
    // Each walk builds the DDR (its descriptions allocate); nothing else may.
    std::size_t ddrOnly = 0;
    {
        const std::size_t start = g_allocations.load();
        iso8211::CDataDescriptiveRecord ddr(zvtest::AsBytes(cell));
        ddr.CreateDataDescriptions();
        ddrOnly = g_allocations.load() - start;
    }
    const double perWalk = walks > 0 ? double(after - before) / double(walks) - double(ddrOnly) : 0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * cell.size()));
    state.counters["records"] = static_cast<double>(records);
    state.counters["subfields"] = static_cast<double>(located);
    state.counters["allocations_per_record"] = records > 0 ? perWalk / double(records) : 0;
}
void BM_WalkCellLocatingEverySubfield(benchmark::State& state)
{
    WalkCellBenchmark(state, &QueryEverySubfield);
}
BENCHMARK(BM_WalkCellLocatingEverySubfield)->Unit(benchmark::kMillisecond);

// The same walk, every field read in order with a cursor.
void BM_WalkCellWithCursor(benchmark::State& state)
{
    WalkCellBenchmark(state, &CursorOverEverySubfield);
}
BENCHMARK(BM_WalkCellWithCursor)->Unit(benchmark::kMillisecond);

// The same walk, each field read with a cursor made from its directory entry.
void BM_WalkCellWithEntryCursor(benchmark::State& state)
{
    WalkCellBenchmark(state, nullptr, &WalkFieldsByEntry);
}
BENCHMARK(BM_WalkCellWithEntryCursor)->Unit(benchmark::kMillisecond);
} // namespace
