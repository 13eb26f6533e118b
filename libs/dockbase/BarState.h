#pragma once
// The saved positions of the main frame's bars (toolbars and panels): the frame's own state bytes, kept
// in a settings record as a format version and the bytes in base64. A record of another version, or
// whose text is no clean base64, reads as nothing saved.

#include "pmx/ProfileString.h"

#include <QByteArray>

#include <optional>

namespace dockbase
{
inline constexpr int kBarStateVersion = 1;

void WriteBarState(pmx::CProfileString& record, const QByteArray& state);
std::optional<QByteArray> ReadBarState(pmx::CProfileString& record);
} // namespace dockbase
