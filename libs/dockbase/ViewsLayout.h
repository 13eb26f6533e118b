#pragma once
// The open panels as the settings entry "Views" of the main frame's section keeps them: 1 (a layout is
// present), the number of panels, then a kind and an id per panel in the registry's order. The entry is
// outside text: reading never fails and never yields more than the registry can hold.

#include "pmx/ProfileString.h"

#include <span>
#include <vector>

namespace dockbase
{
struct SPanelKey
{
    int kind = 0;
    unsigned id = 0;
    friend bool operator==(const SPanelKey&, const SPanelKey&) = default;
};

struct SViewsLayout
{
    // No usable layout: the frame makes its default panels.
    bool useDefaults = true;
    std::vector<SPanelKey> panels;
};

void WriteViewsLayout(pmx::CProfileString& record, std::span<const SPanelKey> panels);
// Stops at the first missing or unreadable token, reads at most maxPanels pairs and drops a pair of kind
// 0 (that would ask for the defaults again) or with an id already read. A missing entry, or one whose
// count cannot be read, or whose pairs are all unusable, gives the defaults.
SViewsLayout ReadViewsLayout(pmx::CProfileString& record, int maxPanels);
} // namespace dockbase
