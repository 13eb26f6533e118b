/*
 * Keeps one process-wide hook in a function-local static, which exists by the first call, and
 * swaps or calls it.
 */
#include "dockbase/BarActivity.h"

namespace dockbase
{
namespace
{
std::function<void(int)>& Hook()
{
    static std::function<void(int)> hook;
    return hook;
}
} // namespace

std::function<void(int)> SetBarActivityHook(std::function<void(int)> hook)
{
    std::swap(Hook(), hook);
    return hook;
}

void NotifyBarActivity(int code)
{
    if (Hook())
        Hook()(code);
}
} // namespace dockbase
