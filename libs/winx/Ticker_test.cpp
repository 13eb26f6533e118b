/*
 * Drives the tickers by hand: a clock that moves only when told and a driver that sends timer
 * messages on demand take the place of the real ones, so due times can be checked to the
 * millisecond. The fixture installs both before a test and puts the previous ones back afterwards.
 * A test starts tickers on an owner, moves the clock and sends a message with Advance, then
 * compares the owner's log or the collected problems. The active tickers and the handlers are
 * shared by all tests, so each test must leave no ticker active. The last test runs on the
 * program's own timer and a Qt event loop instead.
 */
#include "winx/Ticker.h"

#include "env/Translator.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using winx::CTicker_Base;
using winx::CTickerTimer;
using winx::TickerTimerId;

// Timers by hand: ids count up, Fire sends one message to every live timer.
class CManualDriver : public winx::ITickerTimerDriver
{
public:
    TickerTimerId SetTimer(int intervalMs) override
    {
        lastInterval = intervalMs;
        // Id 0 means that no timer was made; live stays as it was, so Fire has nothing to send for
        // this request.
        if (fail)
            return 0;
        live.push_back(++lastId);
        return lastId;
    }
    void KillTimer(TickerTimerId id) override
    {
        live.erase(std::remove(live.begin(), live.end(), id), live.end());
    }
    void Fire() const
    {
        // Walks a copy, because a tick may start or stop tickers and so change live through
        // SetTimer and KillTimer during the loop.
        for (const TickerTimerId id : std::vector<TickerTimerId>(live))
            winx::TickerTimerProc(id);
    }

    std::vector<TickerTimerId> live;
    TickerTimerId lastId = 0;
    int lastInterval = 0;
    bool fail = false;
};

std::int64_t g_now = 0;
std::int64_t FakeClock()
{
    return g_now;
}

// What a handler was given for one failed tick. The flag structured tells which of the two
// handlers got it: false for the ordinary one, true for the Win32 one.
struct SProblem
{
    QString text;
    bool structured = false;
    CTicker_Base* ticker = nullptr;
    env::CContextList contexts;
};

class TickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Due times in the tests count from here: a 0.2 s ticker started at once is due at 1200.
        g_now = 1000;
        previousDriver = winx::SetTickerTimerDriver(&driver);
        previousClock = winx::SetTickerClock(FakeClock);
        CTicker_Base::SetExceptionHandler(
            [this](const env::CExceptionBase& e, CTicker_Base& t) {
                // TakeAll empties the thread's contexts, so each problem holds only its own and
                // none are left for the next tick.
                problems.push_back({env::FormatException(e), false, &t, env::GetThreadContexts().TakeAll()});
            });
        CTicker_Base::SetWin32ExceptionHandler(
            [this](const env::CExceptionWin32& e, CTicker_Base& t) {
                problems.push_back({env::FormatException(e), true, &t, env::GetThreadContexts().TakeAll()});
            });
    }
    void TearDown() override
    {
        // The list of active tickers outlives the fixture, so a ticker left over here would tick
        // in later tests.
        EXPECT_EQ(CTickerTimer::GetActiveCount(), 0u);
        // The handlers from SetUp captured this fixture, which is about to be destroyed; they are
        // replaced by ones that capture nothing.
        CTicker_Base::SetExceptionHandler([](const env::CExceptionBase&, CTicker_Base&) {});
        CTicker_Base::SetWin32ExceptionHandler([](const env::CExceptionWin32&, CTicker_Base&) {});
        winx::SetTickerClock(previousClock);
        // The driver is a member of the fixture, so it must be out of use before the fixture goes.
        winx::SetTickerTimerDriver(previousDriver);
    }

    // Moves the clock on and sends one timer message.
    void Advance(std::int64_t ms)
    {
        g_now += ms;
        driver.Fire();
    }

    CManualDriver driver;
    winx::ITickerTimerDriver* previousDriver = nullptr;
    winx::TickerClock previousClock = nullptr;
    std::vector<SProblem> problems;
};

// An owner with three tickers that records its ticks and runs an action in each.
struct COwner
{
    // Refers to the test's own vector, which has to be declared before the owner so that it
    // outlives it.
    std::vector<int>& log;
    std::function<void(int)> action;
    // The tickers are declared after action and so destroyed before it; a ticker's destructor
    // stops it if it is still active.
    winx::CTicker<0, COwner> t0{this};
    winx::CTicker<1, COwner> t1{this};
    winx::CTicker<2, COwner> t2{this};

    explicit COwner(std::vector<int>& log) : log(log) {}
    void Tik(int n)
    {
        // Logged before the action runs, so the tick is on record even when the action stops or
        // restarts tickers.
        log.push_back(n);
        if (action)
            action(n);
    }
    // The number in the ticker's type picks the overload, which lets one owner tell its three
    // tickers apart without any lookup.
    void OnTik(winx::TickerNumber<0>) { Tik(0); }
    void OnTik(winx::TickerNumber<1>) { Tik(1); }
    void OnTik(winx::TickerNumber<2>) { Tik(2); }
};

TEST_F(TickerTest, IntervalsInSecondsAndInDays)
{
    std::vector<int> log;
    COwner owner(log);
    EXPECT_TRUE(owner.t0.StartSeconds(0.2));
    EXPECT_EQ(owner.t0.GetInterval(), 200);
    EXPECT_EQ(owner.t0.GetDue(), 1200);
    // The same 200 ms given in days: 0.2 s divided by 86400 s is about 2.3148e-06.
    EXPECT_TRUE(owner.t1.StartDays(2.3148148148148148e-06));
    EXPECT_EQ(owner.t1.GetInterval(), 200);
    EXPECT_TRUE(owner.t2.StartSeconds(0.7));
    EXPECT_EQ(owner.t2.GetInterval(), 700);
    // One 100 ms timer serves them all.
    EXPECT_EQ(driver.live.size(), 1u);
    EXPECT_EQ(driver.lastInterval, 100);
}

TEST_F(TickerTest, DueTickersTickInStartOrderAndCountFromThePass)
{
    std::vector<int> log;
    COwner owner(log);
    // Started in reverse of their numbers, so that the log shows start order and not member order.
    // From 1000, t1 is due at 1300 and t0 at 1100.
    owner.t1.StartSeconds(0.3);
    owner.t0.StartSeconds(0.1);

    Advance(100); // exactly at t0's due time: waits
    EXPECT_TRUE(log.empty());
    Advance(1);
    EXPECT_EQ(log, (std::vector<int>{0}));
    EXPECT_EQ(owner.t0.GetDue(), g_now + 100);
    log.clear();
    // The clock goes from 1101 to 1601, past t0's due time of 1201 and several more intervals, yet
    // t0 ticks once and is next due at 1701.
    Advance(500); // both overdue, in start order; a late tick is not made up
    EXPECT_EQ(log, (std::vector<int>{1, 0}));
    EXPECT_EQ(owner.t0.GetDue(), g_now + 100);
    owner.t0.Stop();
    owner.t1.Stop();
}

TEST_F(TickerTest, StartingOrStoppingDuringATickEndsThePass)
{
    std::vector<int> log;
    COwner owner(log);
    // Both are due at 1000, so at 1001 t1 is as overdue as t0. It is missing from the first log
    // only because t0's start of t2 ended the pass.
    owner.t0.StartSeconds(0);
    owner.t1.StartSeconds(0);

    // t0 starts t2: t2 is appended, t1 waits for the next message, t2 for its own due time.
    owner.action = [&](int n)
    {
        if (n == 0 && !owner.t2.IsActive())
            owner.t2.StartSeconds(0.2);
    };
    Advance(1);
    EXPECT_EQ(log, (std::vector<int>{0}));
    Advance(1);
    EXPECT_EQ(log, (std::vector<int>{0, 0, 1}));
    // t2 was started at 1001 and is due at 1201; this step takes the clock to 1202, just past it.
    Advance(200);
    EXPECT_EQ(log, (std::vector<int>{0, 0, 1, 0, 1, 2}));

    // A ticker that stops itself ends the pass too.
    log.clear();
    owner.action = [&](int n)
    {
        if (n == 0)
            owner.t0.Stop();
    };
    Advance(200);
    EXPECT_EQ(log, (std::vector<int>{0}));
    // With t0 gone, the next message reaches t1 and t2, which the ended pass had left out.
    Advance(200);
    EXPECT_EQ(log, (std::vector<int>{0, 1, 2}));

    // Restarting an active ticker only moves its due time: the pass goes on.
    log.clear();
    owner.action = [&](int n)
    {
        if (n == 1)
            owner.t1.StartSeconds(1);
    };
    // One more than 200 because t2 last ticked at 1602 and is due at 1802: at exactly 1802 it
    // would still wait, at 1803 it ticks.
    Advance(201);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    EXPECT_EQ(owner.t1.GetInterval(), 1000);
    EXPECT_EQ(owner.t1.GetDue(), g_now + 1000);
    owner.t1.Stop();
    owner.t2.Stop();
}

TEST_F(TickerTest, ZeroIntervalTicksWheneverTheClockMoved)
{
    std::vector<int> log;
    COwner owner(log);
    owner.t0.StartSeconds(0);
    // The clock still stands at the start time, which is also the due time, so nothing ticks.
    // Likewise Advance(0) below sends a message but adds no tick, leaving two ticks for three
    // further messages.
    driver.Fire();
    EXPECT_TRUE(log.empty());
    Advance(1);
    Advance(0);
    Advance(1);
    EXPECT_EQ(log.size(), 2u);
    owner.t0.Stop();
}

TEST_F(TickerTest, SuspensionsNestAndLeaveDueTimesAlone)
{
    std::vector<int> log;
    COwner owner(log);
    owner.t0.StartSeconds(0.1);
    owner.t1.StartSeconds(0.5);
    // Suspended twice, so the first release leaves the count at 1 and the message at 3000 is still
    // ignored. Only the second release lets ticks through.
    CTicker_Base::SuspendTicks(true);
    CTicker_Base::SuspendTicks(true);
    Advance(1000);
    CTicker_Base::SuspendTicks(false);
    Advance(1000);
    EXPECT_TRUE(log.empty());
    // Still the due time from the start, 1000 + 100, although two messages came long after it.
    EXPECT_EQ(owner.t0.GetDue(), 1100);
    CTicker_Base::SuspendTicks(false);
    EXPECT_EQ(CTickerTimer::GetSuspendCount(), 0);
    driver.Fire(); // every overdue ticker ticks once
    EXPECT_EQ(log, (std::vector<int>{0, 1}));
}

TEST_F(TickerTest, TheTimerLivesWhileAnyTickerIsActive)
{
    std::vector<int> log;
    {
        COwner owner(log);
        owner.t0.StartSeconds(0);
        owner.t1.StartSeconds(0);
        const TickerTimerId first = CTickerTimer::GetTimerId();
        EXPECT_NE(first, 0u);
        // Stopping one of two tickers must keep the timer and its id; only the last stop kills it.
        owner.t0.Stop();
        EXPECT_EQ(driver.live, (std::vector<TickerTimerId>{first}));
        owner.t1.Stop();
        EXPECT_TRUE(driver.live.empty());
        EXPECT_EQ(CTickerTimer::GetTimerId(), 0u);

        owner.t2.StartSeconds(0);
        EXPECT_NE(CTickerTimer::GetTimerId(), first);
        // Makes t2 overdue before the late message, so the empty log below shows that the old id
        // was turned away and not that t2 was still waiting.
        g_now += 10;
        winx::TickerTimerProc(first); // a late message of the old timer
        EXPECT_TRUE(log.empty());
        driver.Fire();
        EXPECT_EQ(log, (std::vector<int>{2}));
    } // the destructor stops the ticker
    EXPECT_EQ(CTickerTimer::GetActiveCount(), 0u);
    EXPECT_TRUE(driver.live.empty());
}

TEST_F(TickerTest, WhenNoTimerCanBeMadeTheTickerWaitsForTheNextStart)
{
    std::vector<int> log;
    COwner owner(log);
    driver.fail = true;
    // False reports the missing timer, but the ticker stays in the active list. The next start of
    // an inactive ticker asks the driver again, and the timer it gets serves both.
    EXPECT_FALSE(owner.t0.StartSeconds(0));
    EXPECT_TRUE(owner.t0.IsActive());
    EXPECT_TRUE(owner.t0.StartSeconds(0)); // already active: no new attempt
    EXPECT_EQ(CTickerTimer::GetTimerId(), 0u);
    driver.fail = false;
    EXPECT_TRUE(owner.t1.StartSeconds(0));
    Advance(1);
    EXPECT_EQ(log, (std::vector<int>{0, 1}));
    owner.t0.Stop();
    owner.t1.Stop();
}

TEST_F(TickerTest, KeepsTickingPastTheSignedMillisecondRange)
{
    // 24.8 days after the clock's start a 32-bit millisecond count would wrap and stop every ticker.
    g_now = 0x7FFFFF00LL;
    std::vector<int> log;
    COwner owner(log);
    owner.t0.StartSeconds(0.1);
    for (int i = 0; i < 5; ++i)
        Advance(101);
    EXPECT_GT(g_now, 0x7FFFFFFFLL);
    EXPECT_EQ(log.size(), 5u);
    owner.t0.Stop();

    // Without a clock of the test's own, GetTickerTime must still give a time that does not run
    // backwards.
    winx::SetTickerClock(nullptr);
    const std::int64_t a = winx::GetTickerTime();
    EXPECT_GE(winx::GetTickerTime(), a);
    winx::SetTickerClock(FakeClock);
}

struct CFailingOwner
{
    std::function<void()> fail;
    winx::CTicker<1, CFailingOwner> ticker{this};
    void OnTik(winx::TickerNumber<1>) { fail(); }
};

// Volatile, so the compiler cannot work out the division below in advance and the fault happens
// when the tick runs.
volatile int g_zero = 0;

TEST_F(TickerTest, FailuresInATickGoToTheHandlersWithTheTickContext)
{
    CFailingOwner owner;
    // Interval 0, so every Advance(1) in tickOnce makes the ticker due exactly once. It stays
    // active through all the failures below.
    owner.ticker.StartSeconds(0);
    const auto tickOnce = [&](std::function<void()> fail)
    {
        owner.fail = std::move(fail);
        // Leaves only the new failure in the list, at index 0. References into problems from an
        // earlier call are invalid after this.
        problems.clear();
        Advance(1);
        EXPECT_EQ(problems.size(), 1u);
    };

    tickOnce([] { throw env::CExceptionUser(u"Failed"_qs, u"why"_qs, u"src/Owner.cpp"_qs, 12); });
    EXPECT_EQ(problems[0].text, u"src/Owner.cpp(12): Failed - why"_qs);
    EXPECT_EQ(problems[0].ticker, &owner.ticker);
    // The throwing function adds no context of its own, so the single entry is the one the
    // dispatch puts around the tick.
    ASSERT_EQ(problems[0].contexts.size(), 1u);
    const env::SContext& context = problems[0].contexts.front();
    EXPECT_EQ(context.what, u"OnTik()"_qs);
    EXPECT_TRUE(context.detail.contains(u"CFailingOwner> @ 0x"_qs)) << context.detail.toStdString();
    EXPECT_EQ(context.sourceFile, u"libs/winx/Ticker.h"_qs);

    // Foreign failures are converted and stamped with the tick's place.
    tickOnce([] { throw std::runtime_error("bad"); });
    EXPECT_TRUE(problems[0].text.startsWith(u"libs/winx/Ticker.h("_qs)) << problems[0].text.toStdString();
    EXPECT_TRUE(problems[0].text.endsWith(u"): bad - std::exception of type std::runtime_error"_qs));

    // A processor fault right in the tick's code, with something to clean up on the way.
    // The sanitizer's own division check would report the fault before the processor raises it.
    struct SCleanup
    {
        bool& done;
        ~SCleanup() { done = true; }
    };
    // Set only by the destructor of SCleanup, so it tells whether unwinding from the fault ran the
    // destructors in the faulting function.
    bool cleanedUp = false;
    tickOnce([&cleanedUp]() __attribute__((no_sanitize("integer-divide-by-zero"))) {
        env::CTranslatorScope scope;
        const SCleanup cleanup{cleanedUp};
        // The volatile result keeps the division from being dropped as unused.
        volatile int n = 7 / g_zero;
        (void)n;
    });
    EXPECT_TRUE(problems[0].structured);
    EXPECT_TRUE(problems[0].text.contains(u"(Int Divide By Zero)"_qs));
#ifndef __clang__
    // clang takes -fnon-call-exceptions but unwinds from a faulting instruction past its frame's cleanups;
    // the program is built with g++.
    EXPECT_TRUE(cleanedUp);
#endif
    owner.ticker.Stop();
}

TEST_F(TickerTest, WhatEscapesTheHandlersIsDroppedAndThePassGoesOn)
{
    std::vector<int> log;
    CFailingOwner failing;
    COwner owner(log);
    failing.fail = [] { throw env::CExceptionUser(u"Failed"_qs, QString(), u"f"_qs, 1); };
    // Started before t0, so it fails first in the pass; t0's entry in the log then proves that the
    // pass went on after the failure.
    failing.ticker.StartSeconds(0);
    owner.t0.StartSeconds(0);

    // An int is no exception class of any kind, so only a handler for every type can stop it.
    CTicker_Base::SetExceptionHandler([](const env::CExceptionBase&, CTicker_Base&) { throw 42; });
    Advance(1);
    EXPECT_EQ(log, (std::vector<int>{0}));
    // This handler did not take the contexts, so they must have been cleared after it threw.
    EXPECT_TRUE(env::GetThreadContexts().empty());

    CTicker_Base::SetExceptionHandler(nullptr); // an empty handler throws std::bad_function_call
    Advance(1);
    EXPECT_EQ(log, (std::vector<int>{0, 0}));
    EXPECT_TRUE(env::GetThreadContexts().empty());
    failing.ticker.Stop();
    owner.t0.Stop();
}

TEST_F(TickerTest, FunctionTickers)
{
    int calls = 0;
    {
        winx::CTickerBoostFunction ticker([&] { ++calls; });
        EXPECT_TRUE(ticker.Start(0.1));
        Advance(101);
        Advance(101);
        ticker.Stop();
        Advance(101);
        EXPECT_EQ(calls, 2);

        // Making and starting a ticker with an empty function succeeds; the failure comes at the
        // tick and goes to the handler like any other.
        winx::CTickerBoostFunction empty{std::function<void()>()};
        empty.Start(0);
        Advance(1);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_TRUE(problems[0].text.contains(u"bad_function_call"_qs)) << problems[0].text.toStdString();
    }
    // The second ticker was never stopped by hand: leaving the block did it.
    EXPECT_EQ(CTickerTimer::GetActiveCount(), 0u);
}

TEST_F(TickerTest, AfterExitHasBegunNoTimerIsMadeAndMessagesAreIgnored)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in a child process, so BeginExit does not affect the other tests; the exit
    // code carries the result back. After BeginExit the old ticker is no longer active, and a new
    // start is accepted and counted but gets no timer. The clock is moved on so that a tick would
    // be due if either message were heeded.
    EXPECT_EXIT(
        {
            std::vector<int> log;
            COwner owner(log);
            owner.t0.StartSeconds(0);
            const TickerTimerId id = CTickerTimer::GetTimerId();
            CTickerTimer::BeginExit();
            bool ok = driver.live.empty() && CTickerTimer::GetActiveCount() == 0;
            ok = ok && owner.t1.StartSeconds(0) && CTickerTimer::GetTimerId() == 0 && driver.live.empty() &&
                 CTickerTimer::GetActiveCount() == 1;
            g_now += 10;
            winx::TickerTimerProc(id);
            winx::TickerTimerProc(0);
            ok = ok && log.empty();
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Not a fixture test, so the fake driver and clock are not installed.
TEST(TickerQtTimer, TheProgramsTimerDrivesTheTicks)
{
    // QCoreApplication keeps a reference to argc and uses argv as long as it lives, so both are
    // declared before it.
    int argc = 1;
    char name[] = "winx_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    int calls = 0;
    // Declared after app, so the ticker is stopped before the application object is destroyed.
    winx::CTickerBoostFunction ticker(
        [&]
        {
            if (++calls == 2)
                app.quit();
        });
    ticker.Start(0);
    QElapsedTimer elapsed;
    elapsed.start();
    // The time limit makes a timer that does not fire show up as a failed count instead of an
    // endless loop.
    while (calls < 2 && elapsed.elapsed() < 2000)
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(calls, 2);
}
} // namespace
