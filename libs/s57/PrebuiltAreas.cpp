#include "s57/PrebuiltAreas.h"

#include "iso8211/DataDescriptiveRecord.h"
#include "s57/Feature.h"
#include "s57/FeatureRecord.h"
#include "s57/RecordChecksAhead.h"
#include "s57/VectorEdge.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <numeric>
#include <span>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace s57
{
namespace
{
std::atomic<int> g_unbuiltAnswers{0};
std::atomic<int> g_firstUnbuiltAnswers{0};
std::atomic<bool> g_wholeReadAhead{false};

// Order-free: a sum of mixed pointers, equal for lists of the same edges in any order.
std::uint64_t MixEdge(const CVector_Edge* edge)
{
    std::uint64_t x = reinterpret_cast<std::uintptr_t>(edge);
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDu;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53u;
    return x ^ x >> 33;
}

std::uint64_t HashLists(const std::vector<CVector_Edge*>& edges, const std::vector<std::uint8_t>& flags)
{
    std::uint64_t hash = edges.size();
    for (std::size_t k = 0; k < edges.size(); ++k)
    {
        hash ^= reinterpret_cast<std::uintptr_t>(edges[k]) + flags[k];
        hash *= 0x9E3779B97F4A7C15u;
        hash ^= hash >> 29;
    }
    return hash;
}

// The hashes met so far, open-addressed in a power-of-two table kept at most half full (0 marks a free
// slot, so a zero hash is kept as 1): tens of thousands of inserts cost no allocation each.
class CSeenHashes
{
public:
    // True when `hash` was not met before.
    bool Insert(std::uint64_t hash)
    {
        if (hash == 0)
            hash = 1;
        if ((m_count + 1) * 2 > m_slots.size())
            Grow();
        if (!Place(m_slots, hash))
            return false;
        ++m_count;
        return true;
    }

private:
    static bool Place(std::vector<std::uint64_t>& table, std::uint64_t hash)
    {
        const std::size_t mask = table.size() - 1;
        for (std::size_t k = static_cast<std::size_t>(hash * 0x9E3779B97F4A7C15u >> 32) & mask;;
             k = (k + 1) & mask)
        {
            if (table[k] == hash)
                return false;
            if (table[k] == 0)
            {
                table[k] = hash;
                return true;
            }
        }
    }
    void Grow()
    {
        std::vector<std::uint64_t> grown(std::max<std::size_t>(1024, m_slots.size() * 2), 0);
        for (const std::uint64_t hash : m_slots)
            if (hash != 0)
                Place(grown, hash);
        m_slots = std::move(grown);
    }

    std::vector<std::uint64_t> m_slots;
    std::size_t m_count = 0;
};

// The vector records lead with this field; the loader's vectors end at the first record that does not.
bool LedByVectorField(const std::byte* data, std::uint32_t recordLength, std::uint32_t offset)
{
    constexpr std::uint32_t kLeader = 24;
    const std::byte* record = data + offset;
    const auto digit = [record](std::size_t at) { return std::to_integer<unsigned>(record[at]) - '0'; };
    const unsigned lengthSize = digit(20), positionSize = digit(21), tagSize = digit(23);
    if (lengthSize > 9 || positionSize > 9 || tagSize != 4)
        return false;
    const std::uint32_t entry = lengthSize + positionSize + tagSize;
    if (kLeader + 2 * entry > recordLength)
        return false;
    return std::memcmp(record + kLeader + entry, "VRID", 4) == 0;
}
} // namespace

namespace areas_scan
{
// DDRs for the scan's chunks: those added (the loader's once it reads no more), then ones read again from
// the cell's leading record, each lent to one chunk at a time.
class CDdrPool
{
public:
    CDdrPool(const std::byte* data, std::uint32_t length) : m_data(data), m_length(length) {}

    // Lends `ddr` too from now on.
    void Add(const iso8211::CDataDescriptiveRecord& ddr)
    {
        const std::lock_guard lock(m_lock);
        m_free.reserve(m_made.size() + m_added + 1);
        m_free.push_back(&ddr);
        ++m_added;
    }

    class CLease
    {
    public:
        explicit CLease(CDdrPool& pool) : m_pool(pool), m_ddr(pool.Take()) {}
        ~CLease() { m_pool.GiveBack(m_ddr); }
        CLease(const CLease&) = delete;
        CLease& operator=(const CLease&) = delete;
        const iso8211::CDataDescriptiveRecord& Get() const noexcept { return *m_ddr; }

    private:
        CDdrPool& m_pool;
        const iso8211::CDataDescriptiveRecord* m_ddr;
    };

private:
    const iso8211::CDataDescriptiveRecord* Take()
    {
        {
            const std::lock_guard lock(m_lock);
            if (!m_free.empty())
            {
                const iso8211::CDataDescriptiveRecord* ddr = m_free.back();
                m_free.pop_back();
                return ddr;
            }
        }
        auto ddr = std::make_unique<iso8211::CDataDescriptiveRecord>(iso8211::Bytes(m_data, m_length));
        // The loader read the same bytes without fault.
        if (!ddr->CreateDataDescriptions())
            throw std::runtime_error("DDR read again failed");
        const std::lock_guard lock(m_lock);
        m_free.reserve(m_made.size() + m_added + 1);
        m_made.push_back(std::move(ddr));
        return m_made.back().get();
    }
    void GiveBack(const iso8211::CDataDescriptiveRecord* ddr) noexcept
    {
        const std::lock_guard lock(m_lock);
        // Never grows past what Add and Take reserved.
        m_free.push_back(ddr);
    }

    const std::byte* m_data;
    std::uint32_t m_length;
    std::mutex m_lock;
    std::vector<const iso8211::CDataDescriptiveRecord*> m_free;
    std::vector<std::unique_ptr<iso8211::CDataDescriptiveRecord>> m_made;
    std::size_t m_added = 0;
};

// An area record as a chunk of the scan saw it.
struct SScannedArea
{
    std::uint32_t offset = 0;
    // Its record ids and their flags in the chunk's.
    std::size_t firstId = 0;
    std::size_t ids = 0;
    RecordName name;
    bool named = false;
    // Once the ids are resolved to edges: its lists in the chunk's.
    CPrebuiltAreas::SEdgeSum sum;
    std::uint64_t hash = 0;
    std::size_t first = 0;
};

// The records from `begin` to `end`, and what the scan found in them: first what the records alone give,
// read while the vectors may still be read, then the edges, once they are final.
struct SScanChunk
{
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    std::vector<SScannedArea> areas;
    std::vector<std::uint32_t> ids;
    std::vector<std::uint8_t> idFlags;
    std::vector<CVector_Edge*> edges;
    std::vector<std::uint8_t> flags;
    bool read = false;
    // Stopped before `end`, at a record that cannot be read.
    bool stopped = false;
};

// The chunks' records: each area record's spatial pointers as record ids, and its name.
void ReadChunk(SScanChunk& chunk, const std::byte* data, std::uint32_t length,
               const iso8211::CDataDescriptiveRecord& ddr)
{
    // The chunk's own lists, reused from record to record: a worker's thread-local ones would outlive
    // the load on a pool thread that never ends.
    std::vector<std::uint32_t> areaIds;
    std::vector<std::uint8_t> areaFlags;
    std::uint32_t offset = chunk.begin;
    try
    {
        while (offset < chunk.end)
        {
            const CFeatureRecord record(iso8211::Bytes(data + offset, length - offset), &ddr);
            std::uint32_t recordLength = 0;
            if (!record.GetRecordLength(recordLength) || recordLength == 0 || recordLength > chunk.end - offset)
                break;
            // The primitive alone, without the other identity fields GetPrimitive reads with it.
            std::uint8_t primitive = 0;
            record.GetU8(primitive, "FRID", 0, "PRIM", 0);
            if (primitive == ePrimitiveArea)
            {
                ReadSpatialPointerIds(record, areaIds, areaFlags);
                SScannedArea area;
                area.offset = offset;
                area.firstId = chunk.ids.size();
                area.ids = areaIds.size();
                if (!areaIds.empty())
                {
                    // Read for every list that may name edges, the merge telling which ones one pass would
                    // have read.
                    try
                    {
                        record.GetRecordName(area.name);
                        area.named = true;
                    }
                    catch (...)
                    {
                    }
                    chunk.ids.insert(chunk.ids.end(), areaIds.begin(), areaIds.end());
                    chunk.idFlags.insert(chunk.idFlags.end(), areaFlags.begin(), areaFlags.end());
                }
                chunk.areas.push_back(area);
            }
            offset += recordLength;
        }
    }
    catch (...)
    {
        // The merge stops here.
    }
    chunk.stopped = offset < chunk.end;
    chunk.read = true;
}

// The chunk's record ids to edges, with the sums and hashes the merge compares.
void ResolveChunk(SScanChunk& chunk, const EdgesByRecordId& edges, const CEdgeTable& table)
{
    std::vector<CVector_Edge*> areaEdges;
    std::vector<std::uint8_t> areaFlags;
    std::size_t k = 0;
    try
    {
        for (; k < chunk.areas.size(); ++k)
        {
            SScannedArea& area = chunk.areas[k];
            ResolveSpatialPointerIds(std::span(chunk.ids).subspan(area.firstId, area.ids),
                                     std::span(chunk.idFlags).subspan(area.firstId, area.ids), edges, &table,
                                     areaEdges, areaFlags);
            area.sum.known = true;
            area.sum.count = areaEdges.size();
            for (const CVector_Edge* edge : areaEdges)
                area.sum.sum += MixEdge(edge);
            if (!areaEdges.empty())
            {
                area.hash = HashLists(areaEdges, areaFlags);
                area.first = chunk.edges.size();
                chunk.edges.insert(chunk.edges.end(), areaEdges.begin(), areaEdges.end());
                chunk.flags.insert(chunk.flags.end(), areaFlags.begin(), areaFlags.end());
            }
        }
    }
    catch (...)
    {
        // Out of memory: the merge stops at this record, as one pass would have.
        chunk.areas.resize(k);
        chunk.stopped = true;
    }
}

// The records from `offset` to the end cut into about `pieces` chunks at leaders read ahead; the last
// chunk runs on from the last cut to the end, past a leader the walk could not read, as one pass would.
std::vector<SScanChunk> CutChunks(const std::byte* data, std::uint32_t length, std::uint32_t offset,
                                  std::size_t pieces)
{
    const std::uint32_t chunkBytes =
        std::max<std::uint32_t>(1, static_cast<std::uint32_t>((length - offset) / pieces));
    std::vector<SScanChunk> chunks;
    chunks.push_back({offset});
    for (std::uint32_t at = offset; pieces > 1 && at < length;)
    {
        const std::uint32_t recordLength = PlainRecordLength(data, length, at);
        if (recordLength == 0)
            break;
        at += recordLength;
        if (at < length && at - chunks.back().begin >= chunkBytes)
        {
            chunks.back().end = at;
            chunks.push_back({at});
        }
    }
    chunks.back().end = length;
    return chunks;
}

// What the reading thread read before the vectors ended: the chunks from where it found them ending,
// those before `read` read.
struct SReadAhead
{
    SReadAhead(const std::byte* data, std::uint32_t length) : ddrs(data, length) {}

    CDdrPool ddrs;
    std::uint32_t from = 0;
    std::vector<SScanChunk> chunks;
    std::size_t read = 0;
};
} // namespace areas_scan

using areas_scan::CDdrPool;
using areas_scan::SReadAhead;
using areas_scan::SScanChunk;
using areas_scan::SScannedArea;

CPrebuiltAreas::CPrebuiltAreas(const std::byte* data, std::uint32_t length, std::uint32_t offset,
                               const iso8211::CDataDescriptiveRecord& ddr, const EdgesByRecordId& edges,
                               const CEdgeTable& table)
    : m_data(data), m_length(length), m_begin(offset), m_offset(offset), m_ddr(ddr), m_edges(edges),
      m_table(table)
{
}

std::size_t CPrebuiltAreas::ScanPieces(std::uint32_t bytes)
{
    return CParallelJobs::IsWorthThreads(bytes, kThreadedScanBytes)
               ? 4 * static_cast<std::size_t>(std::max(0, CParallelJobs::DefaultWorkers()) + 1)
               : 1;
}

std::unique_ptr<CPrebuiltAreas> CPrebuiltAreas::Begin(const std::byte* data, std::uint32_t length,
                                                      std::uint32_t offset,
                                                      const iso8211::CDataDescriptiveRecord& ddr,
                                                      const EdgesByRecordId& edges,
                                                      const CEdgeTable& edgeTable)
{
    if (CParallelJobs::DefaultWorkers() <= 0)
        return nullptr;
    std::unique_ptr<CPrebuiltAreas> table(new CPrebuiltAreas(data, length, offset, ddr, edges, edgeTable));
    // Without the thread both steps run in the caller's waits, each where the caller would have run it.
    if (offset < length && CParallelJobs::IsWorthThreads(length - offset, kThreadedScanBytes))
    {
        // The thread's from the start: it reads ahead for the scan, which the caller only awaits.
        table->m_steps[1].state.store(1, std::memory_order_relaxed);
        try
        {
            CPrebuiltAreas* const self = table.get();
            table->m_reader = CHelperThread([self] { self->Read(); });
        }
        catch (const std::system_error&)
        {
            // No thread to be had: the caller reads.
            table->m_steps[1].state.store(0, std::memory_order_relaxed);
        }
    }
    return table;
}

std::unique_ptr<CPrebuiltAreas> CPrebuiltAreas::Begin(const std::byte* data, std::uint32_t length,
                                                      std::uint32_t offset,
                                                      const iso8211::CDataDescriptiveRecord& ddr,
                                                      const EdgesByRecordId& edges, const CEdgeTable& table,
                                                      std::function<void()> alongside)
{
    std::unique_ptr<CPrebuiltAreas> begun = Begin(data, length, offset, ddr, edges, table);
    if (begun)
        begun->EndVectors(offset, std::move(alongside));
    return begun;
}

void CPrebuiltAreas::EndVectors(std::uint32_t offset, std::function<void()> alongside)
{
    m_offset = offset;
    m_alongside = std::move(alongside);
    m_phase.store(kEnded, std::memory_order_release);
    m_phase.notify_all();
}

void CPrebuiltAreas::ReadAhead()
{
    // Where the loader will most likely find the vectors ending: the scan starts from there only when it
    // does.
    std::uint32_t at = m_begin;
    for (;;)
    {
        if (at >= m_length || (m_phase.load(std::memory_order_relaxed) != kVectors &&
                               !g_wholeReadAhead.load(std::memory_order_relaxed)))
            return;
        const std::uint32_t recordLength = PlainRecordLength(m_data, m_length, at);
        // A leader the walk cannot read: the loader reads it itself, and most likely not as the end.
        if (recordLength == 0)
            return;
        if (!LedByVectorField(m_data, recordLength, at))
            break;
        at += recordLength;
    }
    auto ahead = std::make_unique<SReadAhead>(m_data, m_length);
    ahead->from = at;
    ahead->chunks = areas_scan::CutChunks(m_data, m_length, at, ScanPieces(m_length - at));
    m_ahead = std::move(ahead);
    // In turn on this thread, which has the vectors' time for it; what is left when they end goes to the
    // workers with the rest of the scan.
    const CDdrPool::CLease ddr(m_ahead->ddrs);
    for (SScanChunk& chunk : m_ahead->chunks)
    {
        if (m_phase.load(std::memory_order_relaxed) != kVectors &&
            !g_wholeReadAhead.load(std::memory_order_relaxed))
            return;
        areas_scan::ReadChunk(chunk, m_data, m_length, ddr.Get());
        ++m_ahead->read;
    }
}

void CPrebuiltAreas::Read()
{
    try
    {
        ReadAhead();
    }
    catch (...)
    {
        // Out of memory: the scan reads from the end of the vectors.
        m_ahead.reset();
    }
    for (std::uint8_t phase = m_phase.load(std::memory_order_acquire); phase == kVectors;
         phase = m_phase.load(std::memory_order_acquire))
        m_phase.wait(phase, std::memory_order_acquire);
    for (std::size_t k = 0; k < m_steps.size() && !m_stop.load(std::memory_order_relaxed); ++k)
    {
        std::uint8_t free = 0;
        if (k == 1 || m_steps[k].state.compare_exchange_strong(free, 1, std::memory_order_relaxed))
            RunStep(k);
        else
            // The caller runs it: the scan reads what it fills.
            AwaitStep(k);
    }
}

void CPrebuiltAreas::RunStep(std::size_t index)
{
    SStep& step = m_steps[index];
    try
    {
        if (index == 0)
            m_alongside();
        else
            Scan();
    }
    catch (...)
    {
        step.error = std::current_exception();
    }
    step.state.store(2, std::memory_order_release);
    step.state.notify_all();
}

void CPrebuiltAreas::WaitStep(std::size_t index)
{
    SStep& step = m_steps[index];
    std::uint8_t free = 0;
    if (step.state.compare_exchange_strong(free, 1, std::memory_order_relaxed))
        RunStep(index);
    else
        AwaitStep(index);
    if (step.error)
        std::rethrow_exception(step.error);
}

void CPrebuiltAreas::AwaitStep(std::size_t index)
{
    SStep& step = m_steps[index];
    for (std::uint8_t state = step.state.load(std::memory_order_acquire); state != 2;
         state = step.state.load(std::memory_order_acquire))
        step.state.wait(state, std::memory_order_acquire);
}

void CPrebuiltAreas::WaitAlongside()
{
    WaitStep(0);
}

void CPrebuiltAreas::Scan()
{
    // The records are cut into chunks at leaders read ahead, scanned on the workers each with a DDR of its
    // own (a DDR and its records serve one thread at a time), and merged in record order, so that what the
    // scan keeps is what one pass from the first record would keep. What was read ahead stands when it
    // began where the vectors ended.
    std::unique_ptr<SReadAhead> ahead = std::move(m_ahead);
    try
    {
        if (!ahead || ahead->from != m_offset)
        {
            ahead = std::make_unique<SReadAhead>(m_data, m_length);
            ahead->from = m_offset;
            ahead->chunks =
                areas_scan::CutChunks(m_data, m_length, m_offset, ScanPieces(m_length - m_offset));
        }
        // The loader reads no record until the scan is done.
        ahead->ddrs.Add(m_ddr);
    }
    catch (...)
    {
        // Out of memory: nothing is scanned, and the feature loop builds every set.
        return;
    }
    std::vector<SScanChunk>& chunks = ahead->chunks;
    const std::size_t read = ahead->read;
    CDdrPool& ddrs = ahead->ddrs;
    const auto scanChunk = [this, &chunks, &ddrs, read](std::size_t k)
    {
        if (k >= read)
        {
            const CDdrPool::CLease ddr(ddrs);
            areas_scan::ReadChunk(chunks[k], m_data, m_length, ddr.Get());
        }
        areas_scan::ResolveChunk(chunks[k], m_edges, m_table);
    };
    // Lists told apart by a hash of their edges and flags: a collision only leaves a set to be built
    // in the loop, and lists the loop shares in another order only cost a set built in vain.
    CSeenHashes seen;
    try
    {
        CParallelJobs runner(chunks.size(), scanChunk, chunks.size() > 1 ? CParallelJobs::DefaultWorkers() : 0);
        for (std::size_t k = 0; k < chunks.size(); ++k)
        {
            runner.Wait(k);
            const SScanChunk& chunk = chunks[k];
            const std::size_t areas = m_areaOffsets.size() + chunk.areas.size();
            if (areas > m_areaOffsets.capacity())
            {
                m_areaOffsets.reserve(std::max<std::size_t>({256, areas, m_areaOffsets.capacity() * 2}));
                m_areaSums.reserve(m_areaOffsets.capacity());
            }
            for (const SScannedArea& area : chunk.areas)
            {
                m_areaOffsets.push_back(area.offset);
                m_areaSums.push_back(area.sum);
                if (area.sum.count == 0 || !seen.Insert(area.hash))
                    continue;
                // One pass would have stopped at a record whose name it could not read.
                if (!area.named)
                    return;
                // Whatever may throw comes before the job is made, so that a job always has its lists in
                // the pools and its offset in the list.
                const auto first = static_cast<std::ptrdiff_t>(area.first);
                const auto end = static_cast<std::ptrdiff_t>(area.first + area.sum.count);
                const std::size_t pooled = m_edgePool.size();
                m_edgePool.insert(m_edgePool.end(), chunk.edges.begin() + first, chunk.edges.begin() + end);
                m_flagPool.insert(m_flagPool.end(), chunk.flags.begin() + first, chunk.flags.begin() + end);
                if (m_offsets.size() == m_offsets.capacity())
                    m_offsets.reserve(std::max<std::size_t>(64, m_offsets.capacity() * 2));
                SJob& job = m_jobs.emplace_back();
                job.name = area.name;
                job.first = pooled;
                job.count = area.sum.count;
                m_offsets.push_back(area.offset);
                m_uses += area.sum.count;
            }
            if (chunk.stopped)
                return;
        }
    }
    catch (...)
    {
        // The feature loop meets whatever went wrong here and reports it; the jobs found so far stand.
    }
    m_spent = std::move(ahead);
}

bool CPrebuiltAreas::Start(bool retry, int lonSpacing, int latSpacing)
{
    WaitStep(1);
    m_reader.Join();
    if (!CParallelJobs::IsWorthThreads(m_uses, kMinEdgeUses) || m_jobs.empty())
        return false;
    m_retry = retry;
    m_lonSpacing = lonSpacing;
    m_latSpacing = latSpacing;
    // The largest sets first: a few of them take most of the time, and one begun last would leave the
    // loader waiting for it alone. Their size is told by their vertices, the edges being final now.
    std::vector<std::size_t> weights(m_jobs.size(), 0);
    for (std::size_t k = 0; k < m_jobs.size(); ++k)
        for (std::size_t e = m_jobs[k].first; e < m_jobs[k].first + m_jobs[k].count; ++e)
            weights[k] += static_cast<std::size_t>(m_edgePool[e]->GetVertexCount());
    std::vector<std::size_t> order(m_jobs.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&weights](std::size_t a, std::size_t b) { return weights[a] > weights[b]; });
    CPrebuiltAreas* const self = this;
    m_runner.emplace(
        m_jobs.size(), [self](std::size_t k) { self->Build(k); }, CParallelJobs::DefaultWorkers(),
        std::move(order));
    return true;
}

CPrebuiltAreas::~CPrebuiltAreas()
{
    m_runner.reset();
    m_stop.store(true, std::memory_order_relaxed);
    m_phase.store(kStopped, std::memory_order_release);
    m_phase.notify_all();
    m_reader.Join();
}

void CPrebuiltAreas::Build(std::size_t index)
{
    SJob& job = m_jobs[index];
    const CAreasLogPrefix prefix(job.name);
    // No cancel flag: the loader reads its own between records, and a cancelled load takes no more sets.
    // The set takes the lists as vectors; these are the worker's own, kept between its jobs.
    thread_local std::vector<CVector_Edge*> edges;
    thread_local std::vector<std::uint8_t> flags;
    const auto first = static_cast<std::ptrdiff_t>(job.first);
    const auto end = static_cast<std::ptrdiff_t>(job.first + job.count);
    edges.assign(m_edgePool.begin() + first, m_edgePool.begin() + end);
    flags.assign(m_flagPool.begin() + first, m_flagPool.begin() + end);
    job.areas = std::make_unique<CVector_Areas>(edges, flags, m_retry, m_lonSpacing, m_latSpacing, job.log,
                                                prefix, nullptr);
}

bool CPrebuiltAreas::IsBuilt(std::uint32_t offset)
{
    const auto at = std::lower_bound(m_offsets.begin(), m_offsets.end(), offset);
    if (at == m_offsets.end() || *at != offset || !m_runner)
        return true;
    const auto index = static_cast<std::size_t>(at - m_offsets.begin());
    SJob& job = m_jobs[index];
    if (job.taken)
        return true;
    if (job.asked < g_unbuiltAnswers.load(std::memory_order_relaxed) +
                        (index == 0 ? g_firstUnbuiltAnswers.load(std::memory_order_relaxed) : 0))
    {
        ++job.asked;
        // Given again by TakeFinished, as if it finished now.
        if (m_runner->IsDone(index))
            m_heldBack.push_back(offset);
        return false;
    }
    return m_runner->IsDone(index);
}

void CPrebuiltAreas::TakeFinished(std::vector<std::uint32_t>& offsets)
{
    offsets.insert(offsets.end(), m_heldBack.begin(), m_heldBack.end());
    m_heldBack.clear();
    if (!m_runner)
        return;
    for (std::size_t index = 0; m_runner->NextFinished(m_finishedCursor, index);)
        offsets.push_back(m_offsets[index]);
}

void CPrebuiltAreas::WaitForProgress(std::uint32_t offset)
{
    const auto at = std::lower_bound(m_offsets.begin(), m_offsets.end(), offset);
    if (at == m_offsets.end() || *at != offset || !m_runner)
        return;
    m_runner->WaitForProgress(m_finishedCursor, static_cast<std::size_t>(at - m_offsets.begin()));
}

CPrebuiltAreas::SEdgeSum CPrebuiltAreas::GetEdgeSum(std::uint32_t offset) const
{
    const auto at = std::lower_bound(m_areaOffsets.begin(), m_areaOffsets.end(), offset);
    if (at == m_areaOffsets.end() || *at != offset)
        return {};
    return m_areaSums[static_cast<std::size_t>(at - m_areaOffsets.begin())];
}

void CPrebuiltAreas::SetUnbuiltAnswersForTests(int answers)
{
    g_unbuiltAnswers.store(answers, std::memory_order_relaxed);
}

void CPrebuiltAreas::SetWholeReadAheadForTests(bool whole)
{
    g_wholeReadAhead.store(whole, std::memory_order_relaxed);
}

void CPrebuiltAreas::SetFirstUnbuiltAnswersForTests(int answers)
{
    g_firstUnbuiltAnswers.store(answers, std::memory_order_relaxed);
}

std::unique_ptr<CVector_Areas> CPrebuiltAreas::Take(std::uint32_t offset, const std::vector<CVector_Edge*>& edges,
                                                    const std::vector<std::uint8_t>& flags, pmx::CLogger& log)
{
    const auto at = std::lower_bound(m_offsets.begin(), m_offsets.end(), offset);
    if (at == m_offsets.end() || *at != offset)
        return nullptr;
    const auto found = m_jobs.begin() + (at - m_offsets.begin());
    if (found->taken || found->count != edges.size() || flags.size() != edges.size() ||
        !std::equal(edges.begin(), edges.end(),
                    m_edgePool.begin() + static_cast<std::ptrdiff_t>(found->first)) ||
        !std::equal(flags.begin(), flags.end(),
                    m_flagPool.begin() + static_cast<std::ptrdiff_t>(found->first)))
        return nullptr;
    found->taken = true;
    try
    {
        m_runner->Wait(static_cast<std::size_t>(found - m_jobs.begin()));
    }
    catch (...)
    {
        found->log.ReplayTo(log);
        throw;
    }
    found->log.ReplayTo(log);
    return std::move(found->areas);
}
} // namespace s57
