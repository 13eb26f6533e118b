#include "s57/ParallelJobs.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include <pthread.h>
#include <sched.h>

namespace s57
{
namespace
{
constexpr int kMaxWorkers = 7;
constexpr std::chrono::milliseconds kLinger{5};
std::atomic<int> g_workersForTests{-1};
std::atomic<bool> g_threadsOnSmallWork{false};

int AvailableProcessors()
{
    // The affinity mask, not the machine's count: a process pinned to one processor gains nothing from more.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}
} // namespace

struct CHelperThread::STask
{
    std::function<void()> work;
    std::atomic<std::uint32_t> done{0};

    void Run() noexcept
    {
        try
        {
            work();
        }
        catch (...)
        {
            // As a thread's: the work keeps its own errors for its caller.
        }
        // What the work holds goes before its caller may go on.
        work = nullptr;
    }
    void Finish() noexcept
    {
        done.store(1, std::memory_order_release);
        done.notify_all();
    }
};

// The worker threads every load shares, started as first needed and kept for the life of the process. A
// job list is offered to a number of them; each that takes the offer runs jobs of the list until none
// is left. The pool is never destroyed: its threads wait on it until the process ends. Before a fork the
// threads finish their jobs and end (a child would have none of them, nor what they keep), and the pool
// starts them again when next asked.
class CWorkerPool
{
public:
    static CWorkerPool& Get()
    {
        static CWorkerPool* const pool = []
        {
            auto* made = new CWorkerPool;
            pthread_atfork([] { Get().Drain(); }, [] { Get().Resume(); }, [] { Get().Resume(); });
            return made;
        }();
        return *pool;
    }

    // Offers the jobs to up to `workers` threads; returns how many may come.
    int Offer(CParallelJobs& jobs, int workers)
    {
        const std::lock_guard lock(m_lock);
        try
        {
            while (static_cast<int>(m_threads.size()) < workers)
                m_threads.emplace_back([this] { Run(); });
        }
        catch (const std::system_error&)
        {
            // Fewer threads than asked: those there are take the jobs.
        }
        const int taken = std::min(workers, static_cast<int>(m_threads.size()));
        if (taken > 0)
        {
            m_offers.push_back({&jobs, taken});
            OffersChanged();
            Count(jobs, 1);
            // Lingering workers come by themselves. Waking a sleeping one costs the waker tens of
            // microseconds on some machines, so the caller wakes one, and each woken one the next.
            if (taken > m_lingering)
                m_wake.notify_one();
        }
        return taken;
    }

    // Runs the task on an idle helper thread, or a new one (std::system_error when none can be had).
    void Help(std::shared_ptr<CHelperThread::STask> task)
    {
        const std::lock_guard lock(m_lock);
        SHelper* helper = nullptr;
        if (!m_idleHelpers.empty())
        {
            helper = m_idleHelpers.back();
            m_idleHelpers.pop_back();
        }
        else
        {
            m_helpers.reserve(m_helpers.size() + 1);
            auto made = std::make_unique<SHelper>();
            made->thread = std::thread([this, h = made.get()] { RunHelper(*h); });
            helper = m_helpers.emplace_back(std::move(made)).get();
        }
        helper->task = std::move(task);
        helper->wake.notify_one();
    }

    // Takes back what is left of the offer and waits until no worker runs jobs of the list.
    void Withdraw(CParallelJobs& jobs)
    {
        std::unique_lock lock(m_lock);
        const std::size_t erased =
            std::erase_if(m_offers, [&jobs](const SOffer& offer) { return offer.jobs == &jobs; });
        OffersChanged();
        Count(jobs, -static_cast<int>(erased));
        m_left.wait(lock, [&jobs] { return jobs.m_active == 0; });
    }

private:
    struct SOffer
    {
        CParallelJobs* jobs;
        int wanted;
    };

    struct SHelper
    {
        std::thread thread;
        std::condition_variable wake;
        // Under the lock: the task to run, taken when it starts.
        std::shared_ptr<CHelperThread::STask> task;
    };

    // After each change of m_offers, under the lock.
    void OffersChanged() { m_offered.store(m_offers.size(), std::memory_order_relaxed); }

    // Offers of lists that are not background work, counted as they come and go.
    void Count(const CParallelJobs& jobs, int offers)
    {
        if (!jobs.m_background)
            m_urgent.fetch_add(offers, std::memory_order_relaxed);
    }

    void Run()
    {
        // Named, so that a look at the process tells its threads apart.
        pthread_setname_np(pthread_self(), "zv-worker");
        std::unique_lock lock(m_lock);
        for (;;)
        {
            if (m_offers.empty() && !m_draining.load())
            {
                ++m_lingering;
                lock.unlock();
                Linger();
                lock.lock();
                --m_lingering;
            }
            m_wake.wait(lock, [this] { return !m_offers.empty() || m_draining.load(); });
            if (m_draining.load())
                return;
            CParallelJobs& jobs = *m_offers.front().jobs;
            if (--m_offers.front().wanted == 0)
            {
                Count(jobs, -1);
                m_offers.pop_front();
                OffersChanged();
            }
            const bool wakeNext = !m_offers.empty() && m_offers.front().wanted > m_lingering;
            ++jobs.m_active;
            lock.unlock();
            if (wakeNext)
                m_wake.notify_one();
            // A drain leaves the jobs nobody has taken to the list's caller, whose waits run them.
            bool leaving = false;
            while (!m_draining.load(std::memory_order_relaxed) && jobs.RunNext())
                if (jobs.m_background && m_urgent.load(std::memory_order_relaxed) > 0)
                {
                    leaving = true;
                    break;
                }
            lock.lock();
            // Behind the lists that came meanwhile; not for a list being withdrawn, which set its stop
            // before taking the lock.
            if (leaving && !jobs.m_stop.load(std::memory_order_relaxed))
            {
                m_offers.push_back({&jobs, 1});
                OffersChanged();
            }
            // The list may be gone once the lock is let go.
            if (--jobs.m_active == 0)
                m_left.notify_all();
        }
    }

    void RunHelper(SHelper& helper)
    {
        pthread_setname_np(pthread_self(), "zv-helper");
        std::unique_lock lock(m_lock);
        for (;;)
        {
            helper.wake.wait(lock, [&] { return helper.task || m_draining.load(); });
            if (!helper.task)
                return;
            const std::shared_ptr<CHelperThread::STask> task = std::move(helper.task);
            lock.unlock();
            task->Run();
            // Idle again before its caller learns the work is done, so that the caller's next work comes
            // to this thread rather than to a new one.
            lock.lock();
            const bool draining = m_draining.load();
            if (!draining)
                m_idleHelpers.push_back(&helper);
            lock.unlock();
            task->Finish();
            if (draining)
                return;
            lock.lock();
        }
    }

    // A load offers its lists one after another, a fraction of a millisecond apart: a worker that has run
    // out of jobs stays awake a while, so that the next list does not wait for the system to wake it.
    void Linger() const
    {
        const auto until = std::chrono::steady_clock::now() + kLinger;
        while (m_offered.load(std::memory_order_relaxed) == 0 &&
               !m_draining.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    }

    // Ends every thread, their thread-local storage freed, and holds the lock over the fork.
    void Drain()
    {
        std::vector<std::thread> threads;
        std::vector<std::unique_ptr<SHelper>> helpers;
        {
            const std::lock_guard lock(m_lock);
            m_draining = true;
            threads.swap(m_threads);
            m_wake.notify_all();
            // A helper at work ends with its work.
            helpers.swap(m_helpers);
            m_idleHelpers.clear();
            for (const auto& helper : helpers)
                helper->wake.notify_one();
        }
        for (std::thread& thread : threads)
            thread.join();
        for (const auto& helper : helpers)
            helper->thread.join();
        m_lock.lock();
    }

    void Resume()
    {
        m_draining = false;
        m_lock.unlock();
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_left;
    std::deque<SOffer> m_offers;
    // m_offers' length (OffersChanged), for lingering workers to read without the lock.
    std::atomic<std::size_t> m_offered{0};
    // Workers awake without a list, under the lock.
    int m_lingering = 0;
    std::atomic<int> m_urgent{0};
    std::vector<std::thread> m_threads;
    std::vector<std::unique_ptr<SHelper>> m_helpers;
    std::vector<SHelper*> m_idleHelpers;
    std::atomic<bool> m_draining{false};
};

CHelperThread::CHelperThread(std::function<void()> work) : m_task(std::make_shared<STask>())
{
    m_task->work = std::move(work);
    CWorkerPool::Get().Help(m_task);
}

CHelperThread& CHelperThread::operator=(CHelperThread&& other) noexcept
{
    if (this != &other)
    {
        Join();
        m_task = std::move(other.m_task);
    }
    return *this;
}

CHelperThread::~CHelperThread()
{
    Join();
}

void CHelperThread::Join()
{
    if (!m_task)
        return;
    m_task->done.wait(0, std::memory_order_acquire);
    m_task.reset();
}

CParallelJobs::CParallelJobs(std::size_t count, Job job, int workers)
    : CParallelJobs(count, std::move(job), workers, std::vector<std::size_t>{}, false)
{
}

CParallelJobs::CParallelJobs(std::size_t count, Job job, int workers, SBackground)
    : CParallelJobs(count, std::move(job), workers, std::vector<std::size_t>{}, true)
{
}

CParallelJobs::CParallelJobs(std::size_t count, Job job, int workers, std::vector<std::size_t> order)
    : CParallelJobs(count, std::move(job), workers, std::move(order), false)
{
}

CParallelJobs::CParallelJobs(std::size_t count, Job job, int workers, std::vector<std::size_t> order,
                             bool background)
    : m_job(std::move(job)), m_order(std::move(order)), m_taken(count), m_done(count), m_errors(count),
      m_finished(count), m_background(background)
{
    if (!m_order.empty())
    {
        std::vector<char> seen(count, 0);
        bool permutation = m_order.size() == count;
        for (std::size_t k = 0; permutation && k < count; ++k)
        {
            permutation = m_order[k] < count && !seen[m_order[k]];
            if (permutation)
                seen[m_order[k]] = 1;
        }
        if (!permutation)
            m_order.clear();
    }
    const std::size_t wanted = count < 2 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(std::max(workers, 0)),
                                                                     count - 1);
    if (wanted > 0)
        m_workers = CWorkerPool::Get().Offer(*this, static_cast<int>(wanted));
}

CParallelJobs::~CParallelJobs()
{
    m_stop.store(true, std::memory_order_relaxed);
    if (m_workers > 0)
        CWorkerPool::Get().Withdraw(*this);
}

bool CParallelJobs::RunNext()
{
    for (;;)
    {
        if (m_stop.load(std::memory_order_relaxed))
            return false;
        const std::size_t at = m_next.fetch_add(1, std::memory_order_relaxed);
        if (at >= m_done.size())
            return false;
        // A job a waiting caller took out of turn is passed over.
        if (TryRun(m_order.empty() ? at : m_order[at]))
            return true;
    }
}

bool CParallelJobs::TryRun(std::size_t k)
{
    if (m_taken[k].exchange(1, std::memory_order_relaxed) != 0)
        return false;
    try
    {
        m_job(k);
    }
    catch (...)
    {
        m_errors[k] = std::current_exception();
    }
    m_done[k].store(1, std::memory_order_release);
    m_done[k].notify_all();
    std::atomic<std::size_t>& slot = m_finished[m_finishedSlots.fetch_add(1, std::memory_order_relaxed)];
    slot.store(k + 1, std::memory_order_release);
    slot.notify_all();
    return true;
}

bool CParallelJobs::NextFinished(std::size_t& cursor, std::size_t& index) const noexcept
{
    if (cursor >= m_finished.size())
        return false;
    const std::size_t finished = m_finished[cursor].load(std::memory_order_acquire);
    if (finished == 0)
        return false;
    index = finished - 1;
    ++cursor;
    return true;
}

void CParallelJobs::WaitForProgress(std::size_t cursor, std::size_t index)
{
    if (IsDone(index) || m_stop.load(std::memory_order_relaxed) || TryRun(index) || RunNext())
        return;
    // Every job not done is running: the next to end writes the slot at `cursor`, or one before it was
    // taken and is about to be written.
    if (cursor < m_finished.size())
        m_finished[cursor].wait(0, std::memory_order_acquire);
}

void CParallelJobs::Wait(std::size_t index)
{
    // Run jobs here rather than wait: this one when nobody has taken it yet, others while a worker
    // (perhaps one the system has put aside) still runs it. Sleep only when none are left.
    if (!m_done[index].load(std::memory_order_acquire) && !m_stop.load(std::memory_order_relaxed))
        TryRun(index);
    while (!m_done[index].load(std::memory_order_acquire))
        if (!RunNext())
        {
            m_done[index].wait(0, std::memory_order_acquire);
            break;
        }
    if (m_errors[index])
        std::rethrow_exception(m_errors[index]);
}

void CParallelJobs::WaitForOnly(std::size_t index)
{
    if (!m_done[index].load(std::memory_order_acquire) && !m_stop.load(std::memory_order_relaxed))
        TryRun(index);
    m_done[index].wait(0, std::memory_order_acquire);
    if (m_errors[index])
        std::rethrow_exception(m_errors[index]);
}

void CParallelJobs::WaitAll()
{
    for (std::size_t k = 0; k < m_done.size(); ++k)
        Wait(k);
}

void CParallelJobs::RunInRuns(std::size_t count, const std::function<std::size_t(std::size_t)>& weight,
                              std::size_t maxPerRun, const std::function<void(std::size_t, std::size_t)>& run)
{
    if (count == 0)
        return;
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i)
        total += weight(i);
    const std::size_t perRun = std::clamp<std::size_t>(total / 64, 1, std::max<std::size_t>(maxPerRun, 1));
    std::vector<std::size_t> starts{0};
    std::size_t sum = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        sum += weight(i);
        if (sum >= perRun && i + 1 < count)
        {
            starts.push_back(i + 1);
            sum = 0;
        }
    }
    starts.push_back(count);
    CParallelJobs jobs(starts.size() - 1, [&](std::size_t k) { run(starts[k], starts[k + 1]); });
    jobs.WaitAll();
}

int CParallelJobs::DefaultWorkers()
{
    if (const int forced = g_workersForTests.load(std::memory_order_relaxed); forced >= 0)
        return forced;
    return std::min(kMaxWorkers, AvailableProcessors() - 1);
}

void CParallelJobs::SetDefaultWorkersForTests(int workers)
{
    g_workersForTests.store(workers, std::memory_order_relaxed);
}

bool CParallelJobs::IsWorthThreads(std::size_t amount, std::size_t usual)
{
    if (amount == 0 || DefaultWorkers() == 0)
        return false;
    return amount >= usual || g_threadsOnSmallWork.load(std::memory_order_relaxed);
}

void CParallelJobs::SetThreadsOnSmallWorkForTests(bool any)
{
    g_threadsOnSmallWork.store(any, std::memory_order_relaxed);
}
} // namespace s57
