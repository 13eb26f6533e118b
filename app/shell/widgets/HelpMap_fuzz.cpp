// Arbitrary text as the help's context map: no crash, and whatever it maps names a plain page of the
// folder.
#include "shell/widgets/HelpViewer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const hv::CHelpMap map =
        hv::CHelpMap::Parse(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    for (const auto& entry : map.GetTopics())
        if (!hv::CHelpMap::IsPageName(entry.second.page))
            std::abort();
    if (const auto contents = map.GetContents(); contents && !hv::CHelpMap::IsPageName(contents->page))
        std::abort();
    return 0;
}
