#pragma once
// Area sets of one cell load built ahead of the feature loop on helper threads. Once the vectors are read,
// one quiet pass over the feature records finds each area feature's edges, and each edge list not met
// before becomes a job. The feature that would build that set takes the job's set instead, with the
// job's log lines and exception, so the load reads exactly as if the feature had built it.

#include "pmx/LogBuffer.h"
#include "s57/DataRecord.h"
#include "s57/ParallelJobs.h"
#include "s57/VectorAreas.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace iso8211
{
class CDataDescriptiveRecord;
}

namespace s57
{
class CPrebuiltAreas
{
public:
    // Below this many edge uses over the cell's distinct areas the threads cost more than they save.
    static constexpr std::size_t kMinEdgeUses = 2000;

    // Reads the records from `offset` to the end, stopping quietly at one that cannot be read, and starts
    // the jobs. Null when no helper thread may run or the areas are too few. The maps must outlive the
    // table and not change while it lives.
    static std::unique_ptr<CPrebuiltAreas> Start(const std::byte* data, std::uint32_t length, std::uint32_t offset,
                                                 const iso8211::CDataDescriptiveRecord& ddr,
                                                 const EdgesByRecordId& edges, bool retry, int lonSpacing,
                                                 int latSpacing);
    CPrebuiltAreas(const CPrebuiltAreas&) = delete;
    CPrebuiltAreas& operator=(const CPrebuiltAreas&) = delete;
    // Waits for the jobs running; frees the sets nobody took.
    ~CPrebuiltAreas();

    // The set built for the record at `offset` from exactly these lists, once; null when there is none.
    // The build's log lines go to `log` first, then what the build threw is rethrown.
    std::unique_ptr<CVector_Areas> Take(std::uint32_t offset, const std::vector<CVector_Edge*>& edges,
                                        const std::vector<std::uint8_t>& flags, pmx::CLogger& log);

    std::size_t GetJobCount() const noexcept { return m_jobs.size(); }

private:
    struct SJob
    {
        std::uint32_t offset = 0;
        RecordName name;
        std::vector<CVector_Edge*> edges;
        std::vector<std::uint8_t> flags;
        pmx::CLogBuffer log;
        std::unique_ptr<CVector_Areas> areas;
        bool taken = false;
    };

    CPrebuiltAreas(bool retry, int lonSpacing, int latSpacing)
        : m_retry(retry), m_lonSpacing(lonSpacing), m_latSpacing(latSpacing)
    {
    }
    void Build(std::size_t index);

    bool m_retry;
    int m_lonSpacing;
    int m_latSpacing;
    std::deque<SJob> m_jobs;
    // After the jobs, so that it is gone, its threads joined, before they are.
    std::optional<CParallelJobs> m_runner;
};
} // namespace s57
