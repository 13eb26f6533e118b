/*
 * Compares the current zone with the last one seen and stores the new one before calling the
 * handler, so a change is reported once.
 */
#include "doc/SystemZoneWatcher.h"

#include "doc/Interests.h"

namespace hv
{
CSystemZoneWatcher::CSystemZoneWatcher() : m_name(qgetenv("TZ"))
{
}

bool CSystemZoneWatcher::Poll()
{
    QByteArray name = qgetenv("TZ");
    pvc::CTimeZone zone;
    if (name == m_name && zone == m_zone)
        return false;
    m_name = std::move(name);
    m_zone = zone;
    OnSystemTimeChange();
    return true;
}
} // namespace hv
