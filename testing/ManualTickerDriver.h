// A ticker timer driver whose timers fire only when a test says so, for tests that step timed behaviour.
#pragma once

#include "winx/Ticker.h"

#include <algorithm>
#include <vector>

namespace zvtest
{
class CManualTickerDriver : public winx::ITickerTimerDriver
{
public:
    winx::TickerTimerId SetTimer(int) override
    {
        live.push_back(++lastId);
        return lastId;
    }
    void KillTimer(winx::TickerTimerId id) override { std::erase(live, id); }
    // Fires every live timer once; a timer killed or set while firing is left to the next call.
    void Fire() const
    {
        for (const winx::TickerTimerId id : std::vector<winx::TickerTimerId>(live))
            winx::TickerTimerProc(id);
    }
    std::vector<winx::TickerTimerId> live;
    winx::TickerTimerId lastId = 0;
};
} // namespace zvtest
