#pragma once
// The process's default window layout (left to right unless the program sets right to left).

#include "win/Types.h"

namespace win
{
constexpr DWORD LAYOUT_RTL = 1;

bool GetProcessDefaultLayout(DWORD* layout);
bool SetProcessDefaultLayout(DWORD layout);
} // namespace win
