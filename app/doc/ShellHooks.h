#pragma once
// What the document's windows ask of the application shell, which the document never includes: the
// shell installs each hook when it starts; until then a call does nothing.

#include <functional>
#include <utility>

namespace hv
{
// Opens the application's options sheet at the page of the key (0: the vessel page).
using ShowOptionsPageHook = std::function<void(int key)>;

inline ShowOptionsPageHook& ShowOptionsPageSlot()
{
    static ShowOptionsPageHook hook;
    return hook;
}
// An empty hook removes the installed one.
inline void SetShowOptionsPageHook(ShowOptionsPageHook hook)
{
    ShowOptionsPageSlot() = std::move(hook);
}
inline const ShowOptionsPageHook& GetShowOptionsPageHook()
{
    return ShowOptionsPageSlot();
}
// Calls the hook; nothing when none is installed.
inline void ShowOptionsPage(int key)
{
    if (const ShowOptionsPageHook& hook = GetShowOptionsPageHook())
        hook(key);
}
} // namespace hv
