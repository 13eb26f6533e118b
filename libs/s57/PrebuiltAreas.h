#pragma once
// Area sets of one cell load built ahead of the feature loop on helper threads. A thread of its own reads
// the area feature records' spatial pointers as record ids while the loader reads the vectors; once they
// end, the ids are resolved to edges in chunks spread over the load's workers and merged in record order,
// which finds each area feature's edges as one quiet pass would, and each edge list not met before becomes
// a job, started once the edges are final. The feature that would build that set takes the job's set
// instead, with the job's log lines and exception, so the load reads exactly as if the feature had built it.

#include "pmx/LogBuffer.h"
#include "s57/DataRecord.h"
#include "s57/ParallelJobs.h"
#include "s57/VectorAreas.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace iso8211
{
class CDataDescriptiveRecord;
}

namespace s57
{
namespace areas_scan
{
struct SReadAhead;
}

class CPrebuiltAreas
{
public:
    // Below this many edge uses over the cell's distinct areas the threads cost more than they save.
    static constexpr std::size_t kMinEdgeUses = 2000;
    // Below this many bytes of feature records the pass costs less than a thread for it: the caller reads
    // them itself, in Start, in one chunk.
    static constexpr std::size_t kThreadedScanBytes = 128 * 1024;

    // Begins reading ahead, on a helper thread while the caller reads the vectors from `offset`, what the
    // area records after them give without the edges. Null when no helper thread may run. The maps must
    // outlive the table and not change while it lives once the vectors end.
    static std::unique_ptr<CPrebuiltAreas> Begin(const std::byte* data, std::uint32_t length,
                                                 std::uint32_t offset,
                                                 const iso8211::CDataDescriptiveRecord& ddr,
                                                 const EdgesByRecordId& edges, const CEdgeTable& table);
    // The vectors end at `offset`: the records from there to the end are read, stopping quietly at one that
    // cannot be read, on the helper thread; that thread first runs `alongside`, work of the caller's that
    // nothing the caller does until WaitAlongside touches, and which fills `table` from `edges` for the
    // scan. What was read ahead serves only when it began at `offset`.
    void EndVectors(std::uint32_t offset, std::function<void()> alongside);
    // Begin and EndVectors at once.
    static std::unique_ptr<CPrebuiltAreas> Begin(const std::byte* data, std::uint32_t length,
                                                 std::uint32_t offset,
                                                 const iso8211::CDataDescriptiveRecord& ddr,
                                                 const EdgesByRecordId& edges, const CEdgeTable& table,
                                                 std::function<void()> alongside);
    // Returns once `alongside` has run; rethrows what it threw.
    void WaitAlongside();
    // After WaitAlongside: waits for the reading and starts the jobs, which read the edges as they are now;
    // false when the areas are too few for them, and the table may go.
    bool Start(bool retry, int lonSpacing, int latSpacing);
    CPrebuiltAreas(const CPrebuiltAreas&) = delete;
    CPrebuiltAreas& operator=(const CPrebuiltAreas&) = delete;
    // Waits for the jobs running; frees the sets nobody took.
    ~CPrebuiltAreas();

    // The set built for the record at `offset` from exactly these lists, once; null when there is none.
    // The build's log lines go to `log` first, then what the build threw is rethrown.
    std::unique_ptr<CVector_Areas> Take(std::uint32_t offset, const std::vector<CVector_Edge*>& edges,
                                        const std::vector<std::uint8_t>& flags, pmx::CLogger& log);

    // Without waiting: false while the set built for the record at `offset` is not done, so that Take
    // would wait for it; true when there is none to wait for.
    bool IsBuilt(std::uint32_t offset);

    // The record offsets of the sets finished since the last call, in the order they finished, appended
    // to `offsets` (with those IsBuilt has reported unbuilt since, though done).
    void TakeFinished(std::vector<std::uint32_t>& offsets);
    // Returns once the set for the record at `offset` is done or another has finished that TakeFinished
    // has not given; meanwhile builds that set when nobody has begun it, or else one nobody has begun.
    void WaitForProgress(std::uint32_t offset);

    // What the reading ahead saw of an area record's edges: the same count and sum for lists of the same
    // edges in any order, so that lists that differ in either cannot make the same set.
    struct SEdgeSum
    {
        bool known = false;
        std::size_t count = 0;
        std::uint64_t sum = 0;
    };
    // For an area record of the reading; unknown for one it did not reach.
    SEdgeSum GetEdgeSum(std::uint32_t offset) const;

    std::size_t GetJobCount() const noexcept { return m_jobs.size(); }

    // Tests: every set is reported unbuilt by its first `answers` IsBuilt calls, whatever its state.
    static void SetUnbuiltAnswersForTests(int answers);
    // Tests: the first set, by record order, is reported unbuilt by its first `answers` IsBuilt calls
    // besides those above, so that the features after it are made while it waits.
    static void SetFirstUnbuiltAnswersForTests(int answers);
    // Tests: the reading ahead reads every record it would, however soon the vectors end.
    static void SetWholeReadAheadForTests(bool whole);

private:
    struct SJob
    {
        RecordName name;
        // The job's lists in the pools.
        std::size_t first = 0;
        std::size_t count = 0;
        pmx::CLogBuffer log;
        std::unique_ptr<CVector_Areas> areas;
        bool taken = false;
        // IsBuilt calls so far, for the tests' hold-back.
        int asked = 0;
    };

    CPrebuiltAreas(const std::byte* data, std::uint32_t length, std::uint32_t offset,
                   const iso8211::CDataDescriptiveRecord& ddr, const EdgesByRecordId& edges,
                   const CEdgeTable& table);
    // The scan's chunks for `bytes` of records.
    static std::size_t ScanPieces(std::uint32_t bytes);
    // `alongside` (0) and the scan (1), in that order on the reading thread; each step is run by whoever
    // takes it first, that thread or the caller waiting for it, so the caller never takes the scan while it
    // waits for `alongside`.
    struct SStep
    {
        std::atomic<std::uint8_t> state{0}; // free, taken, done
        std::exception_ptr error;
    };
    void Read();
    // On the reading thread until the vectors end: where they seem to end, and the records from there.
    void ReadAhead();
    void RunStep(std::size_t index);
    void WaitStep(std::size_t index);
    // Returns once whoever took step `index` has run it.
    void AwaitStep(std::size_t index);
    void Scan();
    void Build(std::size_t index);

    const std::byte* m_data;
    std::uint32_t m_length;
    // Where the vectors begin, and where they end once the caller says.
    std::uint32_t m_begin;
    std::uint32_t m_offset;
    const iso8211::CDataDescriptiveRecord& m_ddr;
    const EdgesByRecordId& m_edges;
    const CEdgeTable& m_table;
    std::function<void()> m_alongside;
    std::size_t m_uses = 0;
    bool m_retry = false;
    int m_lonSpacing = 0;
    int m_latSpacing = 0;
    std::deque<SJob> m_jobs;
    // The jobs' record offsets, rising, for Take's search.
    std::vector<std::uint32_t> m_offsets;
    // How many finished jobs TakeFinished has given.
    std::size_t m_finishedCursor = 0;
    // Offsets of done sets that the tests' hold-back reported unbuilt, for TakeFinished to give again.
    std::vector<std::uint32_t> m_heldBack;
    // Every area record the reading met, rising, with what it saw of its edges.
    std::vector<std::uint32_t> m_areaOffsets;
    std::vector<SEdgeSum> m_areaSums;
    // Every job's edge and flag lists end to end: two blocks rather than two allocations a job.
    std::vector<CVector_Edge*> m_edgePool;
    std::vector<std::uint8_t> m_flagPool;
    std::array<SStep, 2> m_steps;
    std::atomic<bool> m_stop{false};
    enum : std::uint8_t
    {
        kVectors,
        kEnded,
        kStopped
    };
    // Read by the reading thread, which waits for the end of the vectors before its steps.
    std::atomic<std::uint8_t> m_phase{kVectors};
    std::unique_ptr<areas_scan::SReadAhead> m_ahead;
    // What the scan read, freed with the table (on a thread of the load's finish) rather than on the way
    // from the scan to the builds.
    std::unique_ptr<areas_scan::SReadAhead> m_spent;
    CHelperThread m_reader;
    // After the jobs, so that it is gone, its threads joined, before they are.
    std::optional<CParallelJobs> m_runner;
};
} // namespace s57
