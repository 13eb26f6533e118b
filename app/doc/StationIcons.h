#pragma once
// The icons of the stations: a port, a port of the Zv method and a tidal-stream station, the ports each
// with a variant that marks a notice. The images are drawn here once per process at 16 and 32 pixels;
// holders get them at the size they ask for.

#include "mfcx/widgets/SizedIcon.h"

#include <QString>

#include <functional>

namespace hv
{
inline constexpr int IconPortZvMethod = 136;
inline constexpr int IconStream = 139;
inline constexpr int IconPort = 331;
inline constexpr int IconPortZvMethodNotice = 413;
inline constexpr int IconPortNotice = 414;

// The icon of one of the ids above at size (dimming mode 2); empty for any other id.
mfcx::CSizedIcon GetStationIcon(int id, QSize size);

// Whether the application's notices hold a notice for the port of that name. The notices live above
// this layer, which installs the query at start-up; without one no port has a notice.
void SetPortNoticeQuery(std::function<bool(const QString& portName)> query);
bool HasPortNotice(const QString& portName);
} // namespace hv
