#pragma once
// What the stream objects hand back at the COM boundary: a velocity as a rate in metres per second and a
// bearing in degrees, and lists of times, rates, bearings or table columns as one-dimensional arrays of
// DATE or REAL in the caller's VARIANTs.

#include "api/ZvkespLib.h"
#include "engine/ResultCode.h"

#include "pvc/Velocity.h"

#include <initializer_list>
#include <span>
#include <vector>

namespace tide
{
// The velocity's rate (m/s) and bearing (degrees, [0, 360)) and the result code; rate and bearing are 0
// unless the code is Result_Success. E_POINTER for a null out-parameter.
HRESULT AnswerVelocity(const pvc::CVelocity& velocity, tagResultCode code, double* rate_mps,
                       double* bearing_degrees, ::tagResultCode* result) noexcept;

// One caller's VARIANT to check: it must be VT_EMPTY or an array of elementType, else message.
struct SArgumentCheck
{
    const VARIANT* argument = nullptr;
    com::VARTYPE elementType = com::VT_R8;
    const char16_t* message = nullptr;
};

// The checks in order; the first that fails is reported for clsid (interface GUID_NULL) with E_INVALIDARG,
// and nothing further is looked at.
HRESULT CheckArrayArguments(const com::CLSID& clsid, std::initializer_list<SArgumentCheck> checks) noexcept;

// One output array: the caller's VARIANT, the element type (VT_DATE or VT_R8) and the values.
struct SOutputArray
{
    VARIANT* target = nullptr;
    com::VARTYPE elementType = com::VT_R8;
    std::vector<double> values;
};

inline constexpr std::size_t kMostOutputArrays = 4;

// Makes one array (lower bound 0) per output; when any cannot be made, destroys those made and returns
// E_OUTOFMEMORY with every VARIANT untouched. Otherwise clears each VARIANT and gives it its array.
// At most kMostOutputArrays outputs.
HRESULT StoreOutputArrays(std::span<SOutputArray> outputs) noexcept;
} // namespace tide
