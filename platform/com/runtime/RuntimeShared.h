#pragma once
// What the runtime's files share. Not installed: the runtime's callers see only com/Automation.h.

#include "com/Automation.h"

#include <cstddef>

namespace com::runtime
{
// A BSTR of byteCount bytes (copied from bytes, or zeroed when bytes is null), with its length prefix and
// two terminating zero bytes; null when too long or out of memory.
BSTR AllocBytes(const void* bytes, std::size_t byteCount);
// A copy of text (null stays null).
BSTR CopyBstr(BSTR text);
// Bytes an element of type vt takes in an array; 0 for a type arrays cannot hold.
ULONG ElementSize(VARTYPE vt);
} // namespace com::runtime
