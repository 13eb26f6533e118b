/*
 * Keeps one process-wide pinned instant that GetNow prefers to the system clock; nested CScopedNow
 * objects must end in reverse order, since each restores the value it replaced.
 */
#include "pvcui/Clock.h"

#include <atomic>

namespace pvcui
{
namespace
{
// 0 (the uninitialised date-time) means the system clock.
std::atomic<double> g_pinned{0};
} // namespace

pvc::CDateTime GetNow() noexcept
{
    const double pinned = g_pinned.load(std::memory_order_relaxed);
    return pinned != 0 ? pvc::CDateTime(pinned) : pvc::CDateTime::Now();
}

CScopedNow::CScopedNow(const pvc::CDateTime& now) noexcept
    : m_previous(g_pinned.exchange(now.GetValue(), std::memory_order_relaxed))
{
}

CScopedNow::~CScopedNow()
{
    g_pinned.store(m_previous, std::memory_order_relaxed);
}
} // namespace pvcui
