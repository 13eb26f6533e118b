// Arbitrary library texts through the whole load (palettes, the three symbol tables and the look-up
// tables) and a few look-ups: no crash; a refused text throws only our exception; a look-up answers an
// entry of the library or none, and the same answer again from the cache word.
#include "env/ContextScope.h"
#include "env/Exception.h"
#include "file/FileName.h"
#include "pmx/ProgressMonitor.h"
#include "s57/Catalogue.h"
#include "s57/ListOfAttributes.h"
#include "s57/PresentationLibrary.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace s57;
    // A kind past the table loads nothing itself, so the fuzzed text is the only text.
    auto library = std::make_unique<CPresentationLibrary>(14, nullptr, 0, file::CFileName());
    pmx::CProgressMonitor monitor;
    try
    {
        library->Load(std::string_view(reinterpret_cast<const char*>(data), size), monitor, file::CFileName(), true);
    }
    catch (const env::CExceptionUser&)
    {
        env::GetThreadContexts().TakeAll();
        return 0;
    }
    if (!library->IsBuilt())
        std::abort();
    CListOfAttributes attributes;
    attributes.Pack({{87, QStringLiteral("5")}, {15, QStringLiteral("7")}, {75, QStringLiteral("1,2")}});
    const auto& entries = library->GetSymbologies();
    for (const int code : {30, 42, 69, 71, 75, 122, 129})
        for (int primitive = 0; primitive <= 5; ++primitive)
            for (const bool plain : {false, true})
            {
                alignas(std::atomic_ref<int>::required_alignment) int word = 0;
                const CSymbology* first = library->LookUp(primitive, code, attributes, std::atomic_ref<int>(word), plain);
                const CSymbology* again = library->LookUp(primitive, code, attributes, std::atomic_ref<int>(word), plain);
                if (first != again)
                    std::abort();
                if (first && std::none_of(entries.begin(), entries.end(),
                                          [&](const auto& entry) { return entry.get() == first; }))
                    std::abort();
            }
    for (const auto& entry : entries)
        if (entry)
            (void)CPresentationLibrary::MatchesAttributes(*entry, attributes);
    return 0;
}
