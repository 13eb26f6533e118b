#include "s57/PrebuiltAreas.h"

#include "iso8211/DataDescriptiveRecord.h"
#include "s57/Feature.h"
#include "s57/FeatureRecord.h"
#include "s57/RecordChecksAhead.h"
#include "s57/VectorEdge.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace s57
{
namespace
{
std::atomic<int> g_unbuiltAnswers{0};
std::atomic<int> g_firstUnbuiltAnswers{0};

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

// DDRs for the scan's chunks: the loader's first, then ones read again from the cell's leading record,
// each lent to one chunk at a time.
class CDdrPool
{
public:
    CDdrPool(const iso8211::CDataDescriptiveRecord& first, const std::byte* data, std::uint32_t length)
        : m_data(data), m_length(length), m_free{&first}
    {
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
        m_made.push_back(std::move(ddr));
        return m_made.back().get();
    }
    void GiveBack(const iso8211::CDataDescriptiveRecord* ddr) noexcept
    {
        const std::lock_guard lock(m_lock);
        // Never grows: it held this one before.
        m_free.push_back(ddr);
    }

    const std::byte* m_data;
    std::uint32_t m_length;
    std::mutex m_lock;
    std::vector<const iso8211::CDataDescriptiveRecord*> m_free;
    std::vector<std::unique_ptr<iso8211::CDataDescriptiveRecord>> m_made;
};

// An area record as a chunk of the scan saw it.
struct SScannedArea
{
    std::uint32_t offset = 0;
    CPrebuiltAreas::SEdgeSum sum;
    std::uint64_t hash = 0;
    // Its lists in the chunk's.
    std::size_t first = 0;
    RecordName name;
    bool named = false;
};

// The records from `begin` to `end`, and what the scan found in them.
struct SScanChunk
{
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    std::vector<SScannedArea> areas;
    std::vector<CVector_Edge*> edges;
    std::vector<std::uint8_t> flags;
    // Stopped before `end`, at a record that cannot be read.
    bool stopped = false;
};

void ScanChunk(SScanChunk& chunk, const std::byte* data, std::uint32_t length,
               const iso8211::CDataDescriptiveRecord& ddr, const EdgesByRecordId& edges, const CEdgeTable& table)
{
    // The chunk's own lists, reused from record to record: a worker's thread-local ones would outlive
    // the load on a pool thread that never ends.
    std::vector<CVector_Edge*> areaEdges;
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
                SFeatureContext context;
                context.record = &record;
                context.edges = &edges;
                context.edgeTable = &table;
                ReadSpatialPointers(context, areaEdges, areaFlags);
                SScannedArea area;
                area.offset = offset;
                area.sum.known = true;
                area.sum.count = areaEdges.size();
                for (const CVector_Edge* edge : areaEdges)
                    area.sum.sum += MixEdge(edge);
                if (!areaEdges.empty())
                {
                    area.hash = HashLists(areaEdges, areaFlags);
                    // Read for every list here, the merge telling which ones one pass would have read.
                    try
                    {
                        record.GetRecordName(area.name);
                        area.named = true;
                    }
                    catch (...)
                    {
                    }
                    area.first = chunk.edges.size();
                    chunk.edges.insert(chunk.edges.end(), areaEdges.begin(), areaEdges.end());
                    chunk.flags.insert(chunk.flags.end(), areaFlags.begin(), areaFlags.end());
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
}
} // namespace

std::unique_ptr<CPrebuiltAreas> CPrebuiltAreas::Begin(const std::byte* data, std::uint32_t length,
                                                      std::uint32_t offset,
                                                      const iso8211::CDataDescriptiveRecord& ddr,
                                                      const EdgesByRecordId& edges, const CEdgeTable& edgeTable,
                                                      std::function<void()> alongside)
{
    if (CParallelJobs::DefaultWorkers() <= 0)
        return nullptr;
    std::unique_ptr<CPrebuiltAreas> table(new CPrebuiltAreas(data, length, offset, ddr, edges, edgeTable));
    table->m_alongside = std::move(alongside);
    // Without the thread both steps run in the caller's waits, each where the caller would have run it.
    if (offset < length && CParallelJobs::IsWorthThreads(length - offset, kThreadedScanBytes))
    {
        try
        {
            CPrebuiltAreas* const self = table.get();
            table->m_reader = std::jthread([self] { self->Read(); });
        }
        catch (const std::system_error&)
        {
            // No thread to be had: the caller reads.
        }
    }
    return table;
}

void CPrebuiltAreas::Read()
{
    for (std::size_t k = 0; k < m_steps.size() && !m_stop.load(std::memory_order_relaxed); ++k)
    {
        std::uint8_t free = 0;
        if (m_steps[k].state.compare_exchange_strong(free, 1, std::memory_order_relaxed))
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
    // scan keeps is what one pass from the first record would keep. The last chunk runs on from the last
    // cut to the end, past a leader the walk could not read, as that one pass would.
    const std::uint32_t bytes = m_length - m_offset;
    const std::size_t pieces =
        CParallelJobs::IsWorthThreads(bytes, kThreadedScanBytes)
            ? 4 * static_cast<std::size_t>(std::max(0, CParallelJobs::DefaultWorkers()) + 1)
            : 1;
    const std::uint32_t chunkBytes = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(bytes / pieces));
    std::vector<SScanChunk> chunks;
    try
    {
        chunks.push_back({m_offset});
        for (std::uint32_t at = m_offset; pieces > 1 && at < m_length;)
        {
            const std::uint32_t recordLength = PlainRecordLength(m_data, m_length, at);
            if (recordLength == 0)
                break;
            at += recordLength;
            if (at < m_length && at - chunks.back().begin >= chunkBytes)
            {
                chunks.back().end = at;
                chunks.push_back({at});
            }
        }
        chunks.back().end = m_length;
    }
    catch (...)
    {
        // Out of memory: nothing is scanned, and the feature loop builds every set.
        return;
    }
    CDdrPool ddrs(m_ddr, m_data, m_length);
    const auto scanChunk = [this, &chunks, &ddrs](std::size_t k)
    {
        const CDdrPool::CLease ddr(ddrs);
        ScanChunk(chunks[k], m_data, m_length, ddr.Get(), m_edges, m_table);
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
}

bool CPrebuiltAreas::Start(bool retry, int lonSpacing, int latSpacing)
{
    WaitStep(1);
    if (m_reader.joinable())
        m_reader.join();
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
    if (m_reader.joinable())
        m_reader.join();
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
