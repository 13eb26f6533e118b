#pragma once

#include "env/ContextScope.h"

#include <QString>

namespace pvcui::ctrltext
{
// A text of the controls that the user sees, passed on for translation.
inline QString Tr(const char16_t* text)
{
    return QString::fromUtf16(env::TranslateText(text, __FILE__, __LINE__));
}
} // namespace pvcui::ctrltext
