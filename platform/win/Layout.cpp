/*
 * Keeps one process-wide layout value in an atomic, so that any thread may set or read it.
 */
#include "win/Layout.h"

#include <atomic>

namespace win
{
namespace
{
std::atomic<DWORD> g_layout{0};
}

bool GetProcessDefaultLayout(DWORD* layout)
{
    if (!layout)
        return false;
    *layout = g_layout.load();
    return true;
}

bool SetProcessDefaultLayout(DWORD layout)
{
    g_layout.store(layout);
    return true;
}
} // namespace win
