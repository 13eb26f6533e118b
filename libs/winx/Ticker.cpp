/*
 * Runs periodic callbacks from a shared list that a single timer walks. Starting a ticker works
 * out its due time and appends it to the list, and the first entry creates the timer; stopping
 * removes it, and the last removal kills the timer. Each timer message goes through
 * TickerTimerProc to CTickerTimer::Dispatch, which ticks the entries that are due. List, timer id,
 * suspensions, driver, clock and handlers live in one SState without a lock, so calls must stay on
 * one thread.
 */
#include "winx/Ticker.h"

#include "pmx/DescribeObject.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace winx
{
namespace
{
// This is also the resolution: a ticker with a shorter interval still ticks at most once per timer
// message.
constexpr int kTimerIntervalMs = 100;

// One QTimer on the thread that starts the first ticker: the user-interface thread.
class CQtTickerTimerDriver final : public ITickerTimerDriver
{
public:
    // Ids start at 1 because 0 reports failure. If the timer does not become active, it is freed
    // on return and nothing is stored.
    TickerTimerId SetTimer(int intervalMs) override
    {
        auto timer = std::make_unique<QTimer>();
        const TickerTimerId id = ++m_lastId;
        QObject::connect(timer.get(), &QTimer::timeout, [id] { TickerTimerProc(id); });
        timer->start(intervalMs);
        if (!timer->isActive())
            return 0;
        m_timers.emplace(id, std::move(timer));
        return id;
    }

    void KillTimer(TickerTimerId id) override
    {
        const auto found = m_timers.find(id);
        if (found == m_timers.end())
            return;
        // Once the application object is gone, Qt's timer bookkeeping may be too: leave the timer be.
        if (!QCoreApplication::instance())
            (void)found->second.release();
        // If the timer was released above, the entry holds null and erasing it frees nothing;
        // otherwise this deletes the QTimer.
        m_timers.erase(found);
    }

private:
    // Ids are not handed out again after a kill, so a message carrying an old id does not match
    // the current timer.
    TickerTimerId m_lastId = 0;
    std::map<TickerTimerId, std::unique_ptr<QTimer>> m_timers;
};

std::int64_t SteadyClock()
{
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

// The initial handlers drop the exception, so failing ticks go unnoticed until other handlers are
// set.
void IgnoreException(const env::CExceptionBase&, CTicker_Base&) {}
void IgnoreWin32Exception(const env::CExceptionWin32&, CTicker_Base&) {}

struct SState
{
    TickerTimerId timerId = 0;
    // Tells a running Dispatch pass that its index into active may no longer be valid.
    bool listChanged = false;
    // In start order and not owned; a ticker takes itself out in its destructor.
    std::vector<CTicker_Base*> active;
    int suspendCount = 0;
    bool exiting = false;

    ITickerTimerDriver* driver = nullptr;
    TickerClock clock = nullptr;
    CTicker_Base::ExceptionHandler exceptionHandler = IgnoreException;
    CTicker_Base::Win32ExceptionHandler win32ExceptionHandler = IgnoreWin32Exception;
};

// Never destroyed: tickers in static objects may stop after every other static is gone.
SState& State()
{
    static SState* state = new SState;
    return *state;
}

ITickerTimerDriver& Driver()
{
    SState& state = State();
    if (!state.driver)
    {
        // Created on first need and not destroyed, like the state, because tickers in static
        // objects may still stop late in the exit.
        static CQtTickerTimerDriver* qtDriver = new CQtTickerTimerDriver;
        return *qtDriver;
    }
    return *state.driver;
}

// At process exit the record ends: from then on timer messages are ignored.
struct SExitGuard
{
    ~SExitGuard() { CTickerTimer::BeginExit(); }
} g_exitGuard;

// Truncated toward zero; an interval beyond the 32-bit range is held at its end.
std::int32_t ToInterval(double milliseconds)
{
    // NaN fails both range comparisons below and would reach the cast, where its conversion is
    // undefined.
    if (std::isnan(milliseconds))
        return 0;
    // 1.9 becomes 1 and -1.9 becomes -1. The upper limit of 2,147,483,647 ms is a little under 25
    // days, so longer spans tick at that interval.
    const double truncated = std::trunc(milliseconds);
    if (truncated >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (truncated <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(truncated);
}
} // namespace

ITickerTimerDriver* SetTickerTimerDriver(ITickerTimerDriver* driver)
{
    // A later kill goes to whichever driver is set then, so a swap with a live timer would hand
    // its id to a driver that did not make it.
    return std::exchange(State().driver, driver);
}

std::int64_t GetTickerTime()
{
    const TickerClock clock = State().clock;
    return clock ? clock() : SteadyClock();
}

TickerClock SetTickerClock(TickerClock clock)
{
    return std::exchange(State().clock, clock);
}

void TickerTimerProc(TickerTimerId id) noexcept
{
    if (State().exiting)
        return;
    CTickerTimer::Dispatch(id);
}

// --- CTicker_Base ------------------------------------------------------------------------------------

CTicker_Base::~CTicker_Base()
{
    // Takes the pointer out of the list before the object is gone; Dispatch would otherwise call
    // into freed memory.
    Stop();
}

// Half a day gives 43,200,000 ms. Interval and due time are set before Begin, so an active ticker
// is rescheduled without being listed again.
bool CTicker_Base::StartDays(double days)
{
    m_interval = ToInterval(days * 24 * 60 * 60 * 1000);
    m_due = GetTickerTime() + m_interval;
    return Begin();
}

bool CTicker_Base::StartSeconds(double seconds)
{
    // Goes through a fraction of a day and is then truncated, so rounding may cost a millisecond.
    m_interval = ToInterval(seconds / 86400 * 24 * 60 * 60 * 1000);
    m_due = GetTickerTime() + m_interval;
    return Begin();
}

bool CTicker_Base::Begin()
{
    // An active ticker is already listed; a second entry would survive a single Stop.
    if (m_active)
        return true;
    m_active = true;
    return CTickerTimer::Add(this);
}

void CTicker_Base::Stop()
{
    if (!m_active)
        return;
    m_active = false;
    CTickerTimer::Remove(this);
}

void CTicker_Base::SetExceptionHandler(ExceptionHandler handler)
{
    std::swap(State().exceptionHandler, handler);
}

void CTicker_Base::SetWin32ExceptionHandler(Win32ExceptionHandler handler)
{
    std::swap(State().win32ExceptionHandler, handler);
}

void CTicker_Base::SuspendTicks(bool suspend)
{
    // Calls must come in pairs. Dispatch ticks only at exactly zero, so a surplus false holds the
    // ticks back as well.
    State().suspendCount += suspend ? 1 : -1;
}

void CTicker_Base::HandleTickException(const env::CExceptionBase& e)
{
    State().exceptionHandler(e, *this);
}

void CTicker_Base::HandleTickException(const env::CExceptionWin32& e)
{
    State().win32ExceptionHandler(e, *this);
}

void detail::CTickContextScope::Record() const noexcept
{
    // Runs in a destructor while another exception is unwinding, so one escaping from here would
    // end the process.
    try
    {
        env::GetThreadContexts().Append(env::SContext{QStringLiteral("OnTik()"),
                                                      pmx::DescribeObject(m_ticker),
                                                      QString::fromUtf8(m_sourceFile), m_line});
    }
    catch (...)
    {
        // Out of memory while unwinding: the report goes without this line.
    }
}

// --- CTickerTimer ------------------------------------------------------------------------------------

bool CTickerTimer::Add(CTicker_Base* ticker)
{
    SState& state = State();
    state.active.push_back(ticker);
    state.listChanged = true;
    // Once exit has begun, the ticker is listed and reported as started, but no timer is made for
    // it.
    if (state.timerId != 0 || state.exiting)
        return true;
    // On failure the ticker stays listed and timerId stays 0, so the next ticker to be added tries
    // again.
    state.timerId = Driver().SetTimer(kTimerIntervalMs);
    return state.timerId != 0;
}

void CTickerTimer::Remove(CTicker_Base* ticker)
{
    SState& state = State();
    const auto found = std::find(state.active.begin(), state.active.end(), ticker);
    if (found != state.active.end())
        state.active.erase(found);
    // Erasing moves later entries forward, so a pass that went on with its old index would skip
    // one.
    state.listChanged = true;
    if (state.active.empty() && state.timerId != 0)
    {
        Driver().KillTimer(state.timerId);
        state.timerId = 0;
    }
}

void CTickerTimer::Dispatch(TickerTimerId id) noexcept
{
    SState& state = State();
    // Drops messages from a timer that has since been killed or replaced.
    if (id != state.timerId || state.active.empty())
        return;
    state.listChanged = false;
    const std::int64_t now = GetTickerTime();
    // The suspension count is checked before each entry, so a tick that suspends also holds back
    // the rest of this pass.
    for (std::size_t i = 0; i < state.active.size() && state.suspendCount == 0; ++i)
    {
        CTicker_Base* ticker = state.active[i];
        // A late tick is not made up: the next one counts from now.
        if (now <= ticker->m_due)
            continue;
        // Set before the tick, so that a restart inside OnTik has the last word and the ticker is
        // not touched after a tick that may have destroyed it. With an interval of 1,000, a ticker
        // due at 5,000 and reached at 5,230 is next due at 6,230.
        ticker->m_due = now + ticker->m_interval;
        try
        {
            env::ConvertExceptions(__FILE__, __LINE__, [ticker] { ticker->Tick(); });
        }
        catch (...)
        {
            // Whatever got past the tick's own handlers is dropped, with the context it gathered.
            env::GetThreadContexts().TakeAll();
        }
        // Due tickers behind this one keep their due time and get their turn with the next timer
        // message.
        if (state.listChanged)
            break;
    }
}

TickerTimerId CTickerTimer::GetTimerId()
{
    return State().timerId;
}

std::size_t CTickerTimer::GetActiveCount()
{
    return State().active.size();
}

int CTickerTimer::GetSuspendCount()
{
    return State().suspendCount;
}

// The flag is set first, so tickers started from here on make no new timer. Cleared tickers still
// count themselves active; their later Stop finds no entry and does no harm.
void CTickerTimer::BeginExit()
{
    SState& state = State();
    state.exiting = true;
    if (state.timerId != 0)
    {
        Driver().KillTimer(state.timerId);
        state.timerId = 0;
    }
    state.active.clear();
}

// --- CTickerBoostFunction ----------------------------------------------------------------------------

CTickerBoostFunction::CTickerBoostFunction(std::function<void()> function) : m_function(std::move(function))
{
}

void CTickerBoostFunction::OnTik(TickerNumber<1>)
{
    m_function();
}
} // namespace winx
