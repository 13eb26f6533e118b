#pragma once
// The soft outcome of a prediction call, as the server's objects hand it on to their callers.

#include <cstdint>

namespace tide
{
enum tagResultCode : std::int32_t
{
    Result_Success = 0,
    Result_NotInitialised = 1,
    Result_NotAvailable = 3,
    Result_FailedReferencePort = 4
};
} // namespace tide
