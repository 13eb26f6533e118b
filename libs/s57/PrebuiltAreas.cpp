#include "s57/PrebuiltAreas.h"

#include "s57/Feature.h"
#include "s57/FeatureRecord.h"

#include <algorithm>
#include <atomic>
#include <unordered_set>

namespace s57
{
namespace
{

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
} // namespace

std::unique_ptr<CPrebuiltAreas> CPrebuiltAreas::Start(const std::byte* data, std::uint32_t length,
                                                      std::uint32_t offset,
                                                      const iso8211::CDataDescriptiveRecord& ddr,
                                                      const EdgesByRecordId& edges, bool retry, int lonSpacing,
                                                      int latSpacing)
{
    const int workers = CParallelJobs::DefaultWorkers();
    if (workers <= 0)
        return nullptr;
    std::unique_ptr<CPrebuiltAreas> table(new CPrebuiltAreas(retry, lonSpacing, latSpacing));
    // Lists told apart by a hash of their edges and flags: a collision only leaves a set to be built
    // in the loop, and lists the loop shares in another order only cost a set built in vain.
    std::unordered_set<std::uint64_t> seen;
    std::size_t uses = 0;
    std::vector<CVector_Edge*> areaEdges;
    std::vector<std::uint8_t> areaFlags;
    try
    {
        while (offset < length)
        {
            const CFeatureRecord record(iso8211::Bytes(data + offset, length - offset), &ddr);
            std::uint32_t recordLength = 0;
            if (!record.GetRecordLength(recordLength) || recordLength == 0 || recordLength > length - offset)
                break;
            // The primitive alone, without the other identity fields GetPrimitive reads with it.
            std::uint8_t primitive = 0;
            record.GetU8(primitive, "FRID", 0, "PRIM", 0);
            if (primitive == ePrimitiveArea)
            {
                SFeatureContext context;
                context.record = &record;
                context.edges = &edges;
                ReadSpatialPointers(context, areaEdges, areaFlags);
                if (!areaEdges.empty() && seen.insert(HashLists(areaEdges, areaFlags)).second)
                {
                    SJob& job = table->m_jobs.emplace_back();
                    job.offset = offset;
                    record.GetRecordName(job.name);
                    job.edges = areaEdges;
                    job.flags = areaFlags;
                    uses += areaEdges.size();
                }
            }
            offset += recordLength;
        }
    }
    catch (...)
    {
        // The feature loop meets whatever went wrong here and reports it; the jobs found so far stand.
    }
    if (!CParallelJobs::IsWorthThreads(uses, kMinEdgeUses) || table->m_jobs.empty())
        return nullptr;
    CPrebuiltAreas* const self = table.get();
    table->m_runner.emplace(table->m_jobs.size(), [self](std::size_t k) { self->Build(k); }, workers);
    return table;
}

CPrebuiltAreas::~CPrebuiltAreas()
{
    m_runner.reset();
}

void CPrebuiltAreas::Build(std::size_t index)
{
    SJob& job = m_jobs[index];
    const CAreasLogPrefix prefix(job.name);
    // No cancel flag: the loader reads its own between records, and a cancelled load takes no more sets.
    job.areas = std::make_unique<CVector_Areas>(job.edges, job.flags, m_retry, m_lonSpacing, m_latSpacing, job.log,
                                                prefix, nullptr);
}

std::unique_ptr<CVector_Areas> CPrebuiltAreas::Take(std::uint32_t offset, const std::vector<CVector_Edge*>& edges,
                                                    const std::vector<std::uint8_t>& flags, pmx::CLogger& log)
{
    const auto found = std::lower_bound(m_jobs.begin(), m_jobs.end(), offset,
                                        [](const SJob& job, std::uint32_t at) { return job.offset < at; });
    if (found == m_jobs.end() || found->offset != offset || found->taken || found->edges != edges ||
        found->flags != flags)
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
