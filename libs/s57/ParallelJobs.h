#pragma once
// A fixed list of jobs of one cell load, run on a few worker threads while the caller goes on. The workers
// are kept from load to load, so that what they keep for their next job (scratch lists, their allocator's
// memory) is still there when the next cell comes.
// Jobs are taken in index order, or in an order the caller gives (the longest first, so that no long job
// is left to run alone at the end); the caller waits for the job it needs next and runs jobs itself while it
// waits (that one when no worker has taken it yet, others otherwise), so it never idles while work is left,
// unless it asks to run only the one it waits for.
// Each job's exception is kept and rethrown by the wait for that job, so errors surface where and in the
// order the caller would have met them running the jobs itself.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace s57
{
class CWorkerPool;

// Work on a thread of its own, for work that waits for its caller and so must not hold a worker. The
// threads are kept from load to load as the workers are: a new one costs the caller tens of microseconds
// to start, and on some systems runs a millisecond later.
class CHelperThread
{
public:
    CHelperThread() = default;
    // Starts `work`; throws std::system_error when no thread can be had.
    explicit CHelperThread(std::function<void()> work);
    CHelperThread(CHelperThread&& other) noexcept = default;
    CHelperThread& operator=(CHelperThread&& other) noexcept;
    // Waits for the work, as Join.
    ~CHelperThread();

    // Whether it has work not joined yet.
    bool IsJoinable() const noexcept { return m_task != nullptr; }
    // Returns once the work has run; at once when there is none.
    void Join();

    struct STask;

private:
    std::shared_ptr<STask> m_task;
};

class CParallelJobs
{
public:
    using Job = std::function<void(std::size_t)>;

    // Offers the jobs to `workers` threads besides the caller (fewer when the system gives fewer, none for
    // fewer than two jobs); with none every job runs in the caller, inside the waits.
    CParallelJobs(std::size_t count, Job job, int workers = DefaultWorkers());
    // The jobs are taken in `order`, a permutation of 0 .. count - 1 (any other order is ignored).
    CParallelJobs(std::size_t count, Job job, int workers, std::vector<std::size_t> order);
    // Work that runs far ahead of its caller's need: a worker running its jobs leaves it, between two
    // jobs, for a list offered after it, and comes back to it once that one is taken.
    struct SBackground
    {
    };
    CParallelJobs(std::size_t count, Job job, int workers, SBackground);
    CParallelJobs(const CParallelJobs&) = delete;
    CParallelJobs& operator=(const CParallelJobs&) = delete;
    // Jobs nobody has taken are skipped; the destructor waits for those running.
    ~CParallelJobs();

    // Returns once job `index` has run; rethrows what it threw.
    void Wait(std::size_t index);
    // The same, but the caller runs no job besides `index` (that one when nobody has taken it yet): for a
    // caller whose own work, between its waits, is what the load waits for, so that a long job of the
    // list taken while the one it needs is nearly done does not hold that work up.
    void WaitForOnly(std::size_t index);
    // Every job, in index order; rethrows the first exception by index.
    void WaitAll();
    // Whether job `index` has run, without waiting or running it; its exception stays for the wait.
    bool IsDone(std::size_t index) const noexcept { return m_done[index].load(std::memory_order_acquire) != 0; }

    // The jobs in the order they finished, for a caller that follows them from `cursor` (0 at first):
    // the next one after it, moving it on; false when no job has finished after it yet.
    bool NextFinished(std::size_t& cursor, std::size_t& index) const noexcept;
    // Returns once job `index` has run or a job has finished after `cursor`; meanwhile runs job `index`
    // when nobody has taken it yet, or else one other job nobody has taken, so that the caller may go on
    // with what that job's end lets it do.
    void WaitForProgress(std::size_t cursor, std::size_t index);

    std::size_t GetCount() const noexcept { return m_done.size(); }
    int GetWorkers() const noexcept { return m_workers; }

    // Items 0 .. count - 1 cut into contiguous runs of about `maxPerRun` weight at most (less for small
    // totals, so tests still get several runs), each run(first, end) a job; returns when all have run and
    // rethrows the first exception by run.
    static void RunInRuns(std::size_t count, const std::function<std::size_t(std::size_t)>& weight,
                          std::size_t maxPerRun, const std::function<void(std::size_t, std::size_t)>& run);

    // Workers a load may use: one fewer than the processors this process may run on, at most 7.
    static int DefaultWorkers();
    // Tests: the worker count DefaultWorkers gives from now on; negative goes back to the processors'.
    static void SetDefaultWorkersForTests(int workers);
    // Whether work of `amount` (in the caller's unit) is worth starting threads for: there are workers to
    // be had and the amount reaches `usual`, or tests have asked for threads on any amount.
    static bool IsWorthThreads(std::size_t amount, std::size_t usual);
    // Tests: take the threaded roads on small inputs too (true) or only from the usual amounts (false).
    static void SetThreadsOnSmallWorkForTests(bool any);

private:
    friend class CWorkerPool;
    CParallelJobs(std::size_t count, Job job, int workers, std::vector<std::size_t> order, bool background);
    // Takes the next job, if any is left, and runs it; false when none was left.
    bool RunNext();
    // Runs job k when nobody has taken it yet; false when somebody had.
    bool TryRun(std::size_t k);

    Job m_job;
    // Empty for index order.
    std::vector<std::size_t> m_order;
    std::vector<std::atomic<std::uint8_t>> m_taken;
    std::vector<std::atomic<std::uint8_t>> m_done;
    std::vector<std::exception_ptr> m_errors;
    // Job indices plus one in the order the jobs finished, 0 until written; the slots are taken in turn.
    std::vector<std::atomic<std::size_t>> m_finished;
    std::atomic<std::size_t> m_finishedSlots{0};
    std::atomic<std::size_t> m_next{0};
    std::atomic<bool> m_stop{false};
    int m_workers = 0;
    bool m_background = false;
    // Workers running jobs of the list, under the pool's lock.
    int m_active = 0;
};
} // namespace s57
