#pragma once
// Who is using the bars: the frame wants to know when the person clicks a toolbar (0) or the menu bar
// (1), presses Alt alone (2) or opens a pop-up menu (3), before the bar handles it.

#include <functional>

namespace dockbase
{
enum EBarActivity
{
    kToolBarClick = 0,
    kMenuBarClick = 1,
    kMenuKey = 2,
    kMenuPopup = 3
};

// Replaces the hook (empty: none); returns the previous one.
std::function<void(int)> SetBarActivityHook(std::function<void(int)> hook);
// Calls the hook when one is set.
void NotifyBarActivity(int code);
} // namespace dockbase
