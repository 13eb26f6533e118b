// Arbitrary pasted text into the time normalisation: no crash; the result differs from the text only by
// ":00" added or a seconds field removed after the minutes, and normalising the result again leaves it
// as it is.
#include "pvcui/widgets/DateTimeCtrl.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const bool seconds : {false, true})
    {
        const QString once = pvcui::NormalisePastedTime(text, seconds);
        if (pvcui::NormalisePastedTime(once, seconds) != once)
            std::abort();
        if (once.size() > text.size() + 3 || (seconds && once.size() < text.size()) ||
            (!seconds && once.size() > text.size()))
            std::abort();
        if (!text.contains(u':') && once != text)
            std::abort();
    }
    return 0;
}
