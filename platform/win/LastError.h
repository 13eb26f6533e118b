#pragma once
// The per-thread "last error" of the Windows-shaped layers, and the system's message texts for its codes.

#include "win/Types.h"

#include <QString>
#include <optional>

namespace win
{
DWORD GetLastError();
void SetLastError(DWORD code);

// The system error code that stands for a POSIX errno value.
DWORD Win32ErrorFromErrno(int err);

// Sets the last error from errno and returns the code.
DWORD SetLastErrorFromErrno();

// The system's message for a system error code, ending in a line break as system messages do;
// nothing when the system has no message for the code.
std::optional<QString> SystemMessage(DWORD code);

// The system's message for an HRESULT (Win32 facility codes map to their system message).
std::optional<QString> HResultMessage(HRESULT hr);
} // namespace win
