#pragma once

#include <QString>

namespace pvcui::detail
{
// A text of the formatters that the user sees.
inline QString Tr(const char16_t* text)
{
    return QString::fromUtf16(text);
}
} // namespace pvcui::detail
