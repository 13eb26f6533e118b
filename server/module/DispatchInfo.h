#pragma once
// The type information of the server's dual interfaces, from the registered copy of the library.

#include "com/TypeInfo.h"

namespace tide
{
// Added reference in *info; TYPE_E_LIBNOTREGISTERED until the server is registered. The library is read
// once per process and kept.
HRESULT GetDualTypeInfo(com::REFIID iid, com::ITypeInfo** info);
} // namespace tide
