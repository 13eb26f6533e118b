// Arbitrary attribute value texts into the list-value parser: bounded work, and the bit set, the flag and
// the values must tell the same story.
#include "s57/ListValue.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const s57::CListValue list(text);
    if (list.GetValues().size() > static_cast<std::size_t>(text.size()))
        std::abort(); // every number takes at least one character
    // Every value is contained, unless the list counts as all below 32 only because of a negative number,
    // which stores its low 16 bits but has no bit in the set.
    const bool negative = text.contains(u'-');
    for (std::uint16_t v : list.GetValues())
    {
        if (!list.Contains(v) && !negative)
            std::abort();
    }
    if (!list.GetValues().empty() && list.Intersects(s57::CListValue()))
        std::abort();
    s57::CListValue::CIterator it(list);
    std::size_t count = 0;
    while (it.Next())
    {
        if (it.GetValue() != list.GetValues()[count++])
            std::abort();
    }
    return count == list.GetValues().size() ? 0 : (std::abort(), 0);
}
