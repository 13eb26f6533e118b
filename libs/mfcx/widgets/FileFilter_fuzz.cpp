// Arbitrary filter texts: no crash; every filter keeps only non-empty extensions without a leading
// "*" (bar the all-files "*.*"), and there are never more filters than closed pairs of bars.
#include "mfcx/widgets/FileDialogCore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::vector<mfcx::SFileFilter> filters = mfcx::ParseFileFilters(text);
    if (static_cast<qsizetype>(filters.size()) > text.count(u'|') / 2)
        std::abort();
    for (const mfcx::SFileFilter& filter : filters)
    {
        for (const QString& extension : filter.extensions)
        {
            if (extension.isEmpty() || (extension.startsWith(u'*') && extension != u"*.*"))
                std::abort();
        }
        if (filter.description.contains(u'|'))
            std::abort();
        (void)filter.DefaultExtension();
        (void)filter.Matches(text.left(8));
    }
    return 0;
}
