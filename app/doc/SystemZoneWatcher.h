#pragma once
// Tells the time-zone interest that the computer's zone changed: nothing announces it here, so the
// watcher looks at the zone (its name in TZ and its record of offsets and dates) on the application's
// ticker and calls the interest's time-change handler when either differs. The main frame owns one.

#include "pvc/TimeZone.h"
#include "winx/Ticker.h"

#include <QByteArray>

namespace hv
{
class CSystemZoneWatcher
{
public:
    // Takes the zone as it is now.
    CSystemZoneWatcher();

    bool Start(double seconds = 1) { return m_ticker.StartSeconds(seconds); }
    void Stop() { m_ticker.Stop(); }
    void OnTik(winx::TickerNumber<1>) { Poll(); }

    // True, after the handler ran, when the zone changed since the last look.
    bool Poll();

private:
    QByteArray m_name;
    pvc::CTimeZone m_zone;
    winx::CTicker<1, CSystemZoneWatcher> m_ticker{this};
};
} // namespace hv
