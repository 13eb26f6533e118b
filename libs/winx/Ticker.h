#pragma once
// Tickers: all periodic work of the program. Every active ticker is driven by one process-wide timer of
// 100 ms on the user-interface thread; an owner embeds a CTicker<N, Owner> and receives its ticks in
// OnTik(TickerNumber<N>). A failure that leaves OnTik is converted and handed to the process-wide
// handlers; nothing stops the other tickers. Tickers are used on the user-interface thread only.

#include "env/Boundary.h"
#include "env/ContextScope.h"
#include "env/Exception.h"
#include "env/ExceptionWin32.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <type_traits>

namespace winx
{
using TickerTimerId = std::uintptr_t;

// The timer behind the tickers. The program's driver is a QTimer on the user-interface thread; tests
// drive the ticks by hand.
class ITickerTimerDriver
{
public:
    virtual ~ITickerTimerDriver() = default;
    // Starts a timer that calls TickerTimerProc(id) every intervalMs until it is killed; 0 on failure.
    virtual TickerTimerId SetTimer(int intervalMs) = 0;
    virtual void KillTimer(TickerTimerId id) = 0;
};

// Replaces the driver while no timer exists; null brings back the QTimer driver. Returns the previous
// one (null for the QTimer driver).
ITickerTimerDriver* SetTickerTimerDriver(ITickerTimerDriver* driver);

// Milliseconds since the clock's first use, on a monotonic 64-bit clock: it never wraps.
std::int64_t GetTickerTime();
// Replaces the clock (tests); null brings back the system's monotonic clock. Returns the previous one.
using TickerClock = std::int64_t (*)();
TickerClock SetTickerClock(TickerClock clock);

// What the timer calls; ignored once the process has begun to exit.
void TickerTimerProc(TickerTimerId id) noexcept;

// Tells an owner's OnTik members apart: void OnTik(winx::TickerNumber<1>).
template <int N> using TickerNumber = std::integral_constant<int, N>;

class CTicker_Base
{
public:
    using ExceptionHandler = std::function<void(const env::CExceptionBase&, CTicker_Base&)>;
    using Win32ExceptionHandler = std::function<void(const env::CExceptionWin32&, CTicker_Base&)>;

    CTicker_Base() = default;
    virtual ~CTicker_Base();
    CTicker_Base(const CTicker_Base&) = delete;
    CTicker_Base& operator=(const CTicker_Base&) = delete;

    // Start with an interval of a span in days (what a date-time span holds). Starting an active ticker
    // only sets the new interval and due time. False when the timer could not be made.
    bool StartDays(double days);
    bool StartSeconds(double seconds);
    void Stop();

    bool IsActive() const { return m_active; }
    int GetInterval() const { return m_interval; }
    std::int64_t GetDue() const { return m_due; }

    // Called by the dispatch when the ticker is due.
    virtual void Tick() {}

    // Each exchanges the stored handler with the argument.
    static void SetExceptionHandler(ExceptionHandler handler);
    static void SetWin32ExceptionHandler(Win32ExceptionHandler handler);
    // true adds a suspension, false removes one; no ticker ticks while any is held.
    static void SuspendTicks(bool suspend);

protected:
    // The tick boundary's outer part: hands the exception to its handler (an empty handler throws
    // std::bad_function_call).
    void HandleTickException(const env::CExceptionBase& e);
    void HandleTickException(const env::CExceptionWin32& e);

private:
    friend class CTickerTimer;
    bool Begin();

    std::int32_t m_interval = 0;
    std::int64_t m_due = 0;
    bool m_active = false;
};

// The process-wide timer record of the tickers.
class CTickerTimer
{
public:
    // One timer message: ticks every due ticker in start order; a ticker started or stopped during a
    // tick ends the pass.
    static void Dispatch(TickerTimerId id) noexcept;

    static TickerTimerId GetTimerId();
    static std::size_t GetActiveCount();
    static int GetSuspendCount();
    // What the record's end at process exit does: ignore timer messages, kill the timer, forget the
    // tickers. Open for tests, which run it in a child process.
    static void BeginExit();

private:
    friend class CTicker_Base;
    static bool Add(CTicker_Base* ticker);
    static void Remove(CTicker_Base* ticker);
};

namespace detail
{
// Records "OnTik()" with the ticker's description in the thread's context list when a failure leaves
// the tick. The description is built only then, not on every tick.
class CTickContextScope
{
public:
    CTickContextScope(const CTicker_Base* ticker, const char* sourceFile, int line) noexcept
        : m_ticker(ticker), m_sourceFile(sourceFile), m_line(line), m_uncaught(std::uncaught_exceptions())
    {
    }
    ~CTickContextScope()
    {
        if (std::uncaught_exceptions() > m_uncaught)
            Record();
    }
    CTickContextScope(const CTickContextScope&) = delete;
    CTickContextScope& operator=(const CTickContextScope&) = delete;

private:
    void Record() const noexcept;

    const CTicker_Base* m_ticker;
    const char* m_sourceFile;
    int m_line;
    int m_uncaught;
};
} // namespace detail

template <int N, class Owner> class CTicker : public CTicker_Base
{
public:
    explicit CTicker(Owner* owner) : m_owner(owner) {}

    void Tick() override
    {
        try
        {
            env::ConvertExceptions(__FILE__, __LINE__,
                                   [this]
                                   {
                                       detail::CTickContextScope scope(this, __FILE__, __LINE__);
                                       m_owner->OnTik(TickerNumber<N>{});
                                   });
        }
        catch (const env::CExceptionBase& e)
        {
            HandleTickException(e);
        }
        catch (const env::CExceptionWin32& e)
        {
            HandleTickException(e);
        }
    }

private:
    Owner* m_owner;
};

// A ticker owner for a function object.
class CTickerBoostFunction
{
public:
    explicit CTickerBoostFunction(std::function<void()> function);

    // Calls the function; an empty one throws std::bad_function_call, which the tick converts.
    void OnTik(TickerNumber<1>);
    bool Start(double seconds) { return m_ticker.StartSeconds(seconds); }
    void Stop() { m_ticker.Stop(); }

private:
    std::function<void()> m_function;
    CTicker<1, CTickerBoostFunction> m_ticker{this};
};
} // namespace winx
