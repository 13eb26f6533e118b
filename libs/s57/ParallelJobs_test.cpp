#include "s57/ParallelJobs.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
using s57::CHelperThread;
using s57::CParallelJobs;

struct SWorkerCase
{
    int workers;
    std::size_t jobs;
};

class ParallelJobsWorkers : public testing::TestWithParam<SWorkerCase>
{
};

TEST_P(ParallelJobsWorkers, EveryJobRunsOnceAndItsResultIsSeenAfterItsWait)
{
    const auto [workers, count] = GetParam();
    std::vector<std::uint64_t> results(count, 0);
    std::vector<std::atomic<int>> runs(count);
    CParallelJobs jobs(count, [&](std::size_t k) {
        ++runs[k];
        std::uint64_t sum = 0;
        for (std::uint64_t i = 0; i <= k * 100; ++i)
            sum += i;
        results[k] = sum;
    }, workers);
    EXPECT_LE(jobs.GetWorkers(), workers);
    for (std::size_t k = 0; k < count; ++k)
    {
        jobs.Wait(k);
        ASSERT_EQ(results[k], k * 100 * (k * 100 + 1) / 2) << k;
    }
    jobs.WaitAll();
    for (std::size_t k = 0; k < count; ++k)
        EXPECT_EQ(runs[k].load(), 1) << k;
}

INSTANTIATE_TEST_SUITE_P(Counts, ParallelJobsWorkers,
                         testing::Values(SWorkerCase{0, 0}, SWorkerCase{0, 5}, SWorkerCase{3, 1}, SWorkerCase{3, 2},
                                         SWorkerCase{3, 1000}, SWorkerCase{7, 64}));

TEST(ParallelJobs, WaitOutOfOrderStillRunsEachJobOnce)
{
    std::vector<std::atomic<int>> runs(50);
    CParallelJobs jobs(runs.size(), [&](std::size_t k) { ++runs[k]; }, 2);
    jobs.Wait(40);
    jobs.Wait(3);
    jobs.WaitAll();
    for (const auto& r : runs)
        EXPECT_EQ(r.load(), 1);
}

TEST(ParallelJobs, EachWaitRethrowsItsOwnJobsException)
{
    for (const int workers : {0, 3})
    {
        SCOPED_TRACE(workers);
        CParallelJobs jobs(20, [](std::size_t k) {
            if (k % 7 == 3)
                throw std::runtime_error(std::to_string(k));
        }, workers);
        for (std::size_t k = 0; k < 20; ++k)
        {
            if (k % 7 != 3)
            {
                EXPECT_NO_THROW(jobs.Wait(k));
                continue;
            }
            try
            {
                jobs.Wait(k);
                ADD_FAILURE() << "job " << k << " threw nothing";
            }
            catch (const std::runtime_error& e)
            {
                EXPECT_EQ(std::string(e.what()), std::to_string(k));
            }
        }
        // The first by index.
        try
        {
            jobs.WaitAll();
            ADD_FAILURE() << "WaitAll threw nothing";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), "3");
        }
    }
}

TEST(ParallelJobs, AWaitRunsItsOwnJobWhenNobodyHasTakenIt)
{
    std::vector<std::atomic<int>> runs(10);
    CParallelJobs jobs(
        runs.size(), [&](std::size_t k) { ++runs[k]; }, 0);
    jobs.Wait(6);
    for (std::size_t k = 0; k < runs.size(); ++k)
        EXPECT_EQ(runs[k].load(), k == 6 ? 1 : 0) << k;
    jobs.WaitAll();
    for (const auto& r : runs)
        EXPECT_EQ(r.load(), 1);
}

// A caller following the jobs' ends meets each job once, only after it is done, and its waits for
// progress first run the job it names when nobody has taken it, then any other nobody has, and return
// when a job has ended that it has not met yet; a job that throws ends like any other.
TEST(ParallelJobs, ACallerFollowsTheJobsAsTheyEnd)
{
    for (const int workers : {0, 1, 3, 7})
    {
        SCOPED_TRACE(workers);
        constexpr std::size_t kCount = 200;
        std::vector<std::atomic<int>> runs(kCount);
        CParallelJobs jobs(
            kCount,
            [&](std::size_t k)
            {
                ++runs[k];
                if (k % 17 == 5)
                    throw std::runtime_error("job");
            },
            workers);
        std::vector<int> met(kCount, 0);
        std::size_t cursor = 0;
        std::size_t seen = 0;
        std::size_t first = kCount;
        while (seen < kCount)
        {
            // The last job not met yet, as a caller names the one it needs next.
            const std::size_t named =
                static_cast<std::size_t>(std::find(met.rbegin(), met.rend(), 0) - met.rbegin());
            const std::size_t before = cursor;
            jobs.WaitForProgress(cursor, kCount - 1 - named);
            for (std::size_t index = 0; jobs.NextFinished(cursor, index); ++seen)
            {
                ASSERT_LT(index, kCount);
                ASSERT_TRUE(jobs.IsDone(index)) << index;
                EXPECT_EQ(runs[index].load(), 1) << index;
                ++met[index];
                if (first == kCount)
                    first = index;
            }
            // Every wait ends with something new to meet, or with the named job done.
            ASSERT_TRUE(cursor > before || jobs.IsDone(kCount - 1 - named));
        }
        std::size_t index = 0;
        EXPECT_FALSE(jobs.NextFinished(cursor, index));
        EXPECT_EQ(std::count(met.begin(), met.end(), 1), static_cast<std::ptrdiff_t>(kCount));
        // Alone, the caller runs the job it names before any other.
        if (workers == 0)
        {
            EXPECT_EQ(first, kCount - 1);
        }
        EXPECT_THROW(jobs.Wait(5), std::runtime_error);
    }
}

// While the job it waits for runs on a worker, a caller that asks to run only that one takes none of the
// others, however long it waits; one nobody has taken it runs itself.
TEST(ParallelJobs, AWaitForOnlyItsJobRunsNoOtherInTheCaller)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    std::vector<std::atomic<int>> inCaller(8);
    CParallelJobs jobs(
        inCaller.size(),
        [&](std::size_t k)
        {
            if (std::this_thread::get_id() == caller)
                ++inCaller[k];
            else if (k == 0)
            {
                started = true;
                while (!release.load())
                    std::this_thread::yield();
            }
        },
        1);
    if (jobs.GetWorkers() == 0)
        GTEST_SKIP() << "no thread to be had";
    // The one worker takes job 0 first and holds it until the caller has waited a while.
    while (!started.load())
        std::this_thread::yield();
    std::thread releaser(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            release = true;
        });
    jobs.WaitForOnly(0);
    releaser.join();
    for (std::size_t k = 0; k < inCaller.size(); ++k)
        EXPECT_EQ(inCaller[k].load(), 0) << k;
    jobs.WaitAll();

    std::vector<std::atomic<int>> runs(10);
    CParallelJobs alone(
        runs.size(), [&](std::size_t k) { ++runs[k]; }, 0);
    alone.WaitForOnly(6);
    for (std::size_t k = 0; k < runs.size(); ++k)
        EXPECT_EQ(runs[k].load(), k == 6 ? 1 : 0) << k;
}

// A worker takes the jobs in the order given (the caller only waits once all have run); an order that is
// no permutation of the jobs leaves index order.
TEST(ParallelJobs, WorkersTakeJobsInTheOrderGiven)
{
    constexpr std::size_t count = 300;
    std::vector<std::size_t> reversed(count);
    for (std::size_t k = 0; k < count; ++k)
        reversed[k] = count - 1 - k;
    std::vector<std::size_t> identity(count);
    std::iota(identity.begin(), identity.end(), std::size_t{0});
    const struct
    {
        std::vector<std::size_t> order;
        const std::vector<std::size_t>& expected;
    } cases[] = {{reversed, reversed},
                 {{}, identity},
                 {std::vector<std::size_t>(count, 0), identity},
                 {std::vector<std::size_t>(reversed.begin(), reversed.end() - 1), identity}};
    for (const auto& c : cases)
    {
        std::mutex lock;
        std::vector<std::size_t> ran;
        std::atomic<std::size_t> done{0};
        CParallelJobs jobs(
            count,
            [&](std::size_t k)
            {
                {
                    const std::lock_guard guard(lock);
                    ran.push_back(k);
                }
                ++done;
            },
            1, c.order);
        if (jobs.GetWorkers() == 0)
            GTEST_SKIP() << "no thread to be had";
        while (done.load() < count)
            std::this_thread::yield();
        jobs.WaitAll();
        EXPECT_EQ(ran, c.expected);
    }
}

// A long background list holds every worker; a list offered after it is taken between two of its jobs,
// not once it is done. The test's thread only watches, so that only workers run the second list.
TEST(ParallelJobs, WorkersLeaveBackgroundWorkForAListOfferedAfterIt)
{
    constexpr std::size_t kBackground = 4000;
    std::atomic<std::size_t> backgroundDone{0};
    CParallelJobs background(
        kBackground,
        [&](std::size_t)
        {
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
            while (std::chrono::steady_clock::now() < until)
            {
            }
            backgroundDone.fetch_add(1);
        },
        3, CParallelJobs::SBackground{});
    while (backgroundDone.load() < 3)
        std::this_thread::yield();
    std::atomic<std::size_t> seenAtStart{kBackground};
    CParallelJobs urgent(
        2, [&](std::size_t) { seenAtStart.store(std::min(seenAtStart.load(), backgroundDone.load())); }, 3);
    ASSERT_GT(urgent.GetWorkers(), 0);
    while (!urgent.IsDone(0) || !urgent.IsDone(1))
        std::this_thread::yield();
    EXPECT_LT(seenAtStart.load(), kBackground / 2);
    // The background list is still finished whole.
    background.WaitAll();
    EXPECT_EQ(backgroundDone.load(), kBackground);
}

TEST(ParallelJobs, DestroyingSkipsJobsNobodyTookAndWaitsForRunningOnes)
{
    std::atomic<int> ran{0};
    {
        CParallelJobs jobs(100000, [&](std::size_t) { ++ran; }, 2);
        jobs.Wait(0);
    }
    const int after = ran.load();
    EXPECT_GE(after, 1);
    EXPECT_LE(after, 100000);
    // Nothing runs once the jobs are gone.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(ran.load(), after);
}

// What a worker keeps in its thread-local storage is there for a later list's jobs: the workers live on
// from one list to the next (the pool has a bounded number of them, so some worker takes a second list
// within a few rounds). Each round waits in the caller until a worker has run one of its jobs.
TEST(ParallelJobs, WorkersAreKeptFromOneJobListToTheNext)
{
    thread_local int listsRun = 0;
    const std::thread::id caller = std::this_thread::get_id();
    bool kept = false;
    for (int round = 0; round < 200 && !kept; ++round)
    {
        std::atomic<bool> workerRan{false};
        std::atomic<bool> sawEarlierList{false};
        CParallelJobs jobs(
            2,
            [&](std::size_t)
            {
                if (std::this_thread::get_id() == caller)
                {
                    while (!workerRan.load())
                        std::this_thread::yield();
                    return;
                }
                sawEarlierList = listsRun > 0;
                ++listsRun;
                workerRan = true;
            },
            1);
        if (jobs.GetWorkers() == 0)
            GTEST_SKIP() << "no thread to be had";
        jobs.WaitAll();
        kept = sawEarlierList.load();
    }
    EXPECT_TRUE(kept);
}

TEST(ParallelJobs, RunsTileTheItemsInOrderWithinTheirWeight)
{
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{5000}})
    {
        SCOPED_TRACE(count);
        const auto weight = [](std::size_t i) { return i % 5 == 0 ? std::size_t{40} : std::size_t{3}; };
        std::mutex lock;
        std::vector<std::pair<std::size_t, std::size_t>> runs;
        CParallelJobs::RunInRuns(count, weight, 100, [&](std::size_t first, std::size_t end) {
            const std::lock_guard guard(lock);
            runs.emplace_back(first, end);
        });
        std::sort(runs.begin(), runs.end());
        std::size_t next = 0;
        for (const auto& [first, end] : runs)
        {
            EXPECT_EQ(first, next);
            ASSERT_LT(first, end);
            std::size_t sum = 0;
            for (std::size_t i = first; i + 1 < end; ++i)
                sum += weight(i);
            // Only a run's last item may take it to the limit or past it.
            EXPECT_LT(sum, 100u);
            next = end;
        }
        EXPECT_EQ(next, count);
        if (count > 100)
        {
            EXPECT_GT(runs.size(), 1u);
        }
    }
}

thread_local int tasksRun = 0;

TEST(HelperThread, HelpersRunBesideTheirCallerAndEachOtherAndAreKept)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> release{false};
    std::atomic<int> waiting{0};
    std::thread::id ran[2];
    // Each waits until both wait: two helpers at once are two threads, and neither holds up the caller.
    const auto work = [&](int k)
    {
        return [&, k]
        {
            ++tasksRun;
            ran[k] = std::this_thread::get_id();
            ++waiting;
            while (!release.load())
                std::this_thread::yield();
        };
    };
    CHelperThread first(work(0));
    CHelperThread second(work(1));
    while (waiting.load() < 2)
        std::this_thread::yield();
    release = true;
    first.Join();
    second.Join();
    EXPECT_FALSE(first.IsJoinable());
    EXPECT_NE(ran[0], caller);
    EXPECT_NE(ran[1], caller);
    EXPECT_NE(ran[0], ran[1]);

    // The next one runs on a thread kept from them (a new thread would start its count at 0), and its
    // caller sees what it wrote once joined.
    int earlier = -1;
    int written = 0;
    CHelperThread third(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            earlier = tasksRun++;
            written = 42;
        });
    third.Join();
    EXPECT_EQ(written, 42);
    EXPECT_GE(earlier, 1);
}

TEST(HelperThread, HelpersAndWorkersServeBothSidesOfAFork)
{
    // Threads kept before the fork, so that it has some to end.
    CHelperThread([] {}).Join();
    CParallelJobs(4, [](std::size_t) {}, 2).WaitAll();
    const auto serve = []
    {
        std::atomic<int> helped{0};
        CHelperThread helper([&] { ++helped; });
        std::vector<std::atomic<int>> runs(64);
        CParallelJobs jobs(runs.size(), [&](std::size_t k) { ++runs[k]; }, 2);
        jobs.WaitAll();
        helper.Join();
        return helped.load() == 1 &&
               std::all_of(runs.begin(), runs.end(), [](const auto& r) { return r.load() == 1; });
    };
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0)
        _exit(serve() ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(serve());
}

TEST(ParallelJobs, TestsCanSetTheDefaultWorkers)
{
    CParallelJobs::SetDefaultWorkersForTests(3);
    EXPECT_EQ(CParallelJobs::DefaultWorkers(), 3);
    EXPECT_FALSE(CParallelJobs::IsWorthThreads(10, 100));
    EXPECT_TRUE(CParallelJobs::IsWorthThreads(100, 100));
    CParallelJobs::SetThreadsOnSmallWorkForTests(true);
    EXPECT_TRUE(CParallelJobs::IsWorthThreads(10, 100));
    EXPECT_FALSE(CParallelJobs::IsWorthThreads(0, 100));
    CParallelJobs::SetDefaultWorkersForTests(0);
    EXPECT_FALSE(CParallelJobs::IsWorthThreads(1000, 100));
    CParallelJobs::SetThreadsOnSmallWorkForTests(false);
    CParallelJobs::SetDefaultWorkersForTests(-1);
    EXPECT_GE(CParallelJobs::DefaultWorkers(), 0);
    EXPECT_LE(CParallelJobs::DefaultWorkers(), 7);
}
} // namespace
