/*
 * Turns results into what COM callers receive. CheckArrayArguments vets the caller's VARIANTs
 * before a prediction is stored, and StoreOutputArrays later fills them. Storing has two phases,
 * making every array first and touching the VARIANTs only afterwards, so running out of memory
 * cannot leave a caller with half a result.
 */
#include "module/StreamResults.h"

#include "module/ResultArrays.h"

#include <algorithm>
#include <array>
#include <limits>

namespace tide
{
HRESULT AnswerVelocity(const pvc::CVelocity& velocity, tagResultCode code, double* rate_mps,
                       double* bearing_degrees, ::tagResultCode* result) noexcept
{
    if (!rate_mps || !bearing_degrees || !result)
        return E_POINTER;
    // The velocity is read only on success, so callers may pass a default one with a failure code.
    const bool success = code == Result_Success;
    *rate_mps = success ? velocity.GetSpeed().GetValue(pvc::CSpeed::MetresPerSecond) : 0.0;
    *bearing_degrees = success ? velocity.GetDirection().GetValue(pvc::CAngle::Degrees) : 0.0;
    *result = static_cast<::tagResultCode>(code);
    return S_OK;
}

HRESULT CheckArrayArguments(const com::CLSID& clsid, std::initializer_list<SArgumentCheck> checks) noexcept
{
    try
    {
        for (const SArgumentCheck& check : checks)
        {
            const HRESULT hr = CheckArrayArgument(clsid, check.argument, check.elementType,
                                                  QString::fromUtf16(check.message));
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }
    catch (...)
    {
        return E_OUTOFMEMORY; // only the message texts can fail to be made
    }
}

HRESULT StoreOutputArrays(std::span<SOutputArray> outputs) noexcept
{
    std::array<com::SAFEARRAY*, kMostOutputArrays> arrays{};
    if (outputs.size() > arrays.size())
        return E_INVALIDARG;
    // All targets are checked before the first array is made, so this return has nothing to free.
    for (const SOutputArray& output : outputs)
    {
        if (!output.target)
            return E_POINTER;
    }
    bool made = true;
    for (std::size_t i = 0; i < outputs.size() && made; ++i)
    {
        const std::size_t n = outputs[i].values.size();
        // A count too large for ULONG would be cut short by the cast; skipping the call leaves the
        // entry null, which counts as a failure below.
        if (n <= std::numeric_limits<ULONG>::max())
            arrays[i] = com::SafeArrayCreateVector(outputs[i].elementType, 0, static_cast<ULONG>(n));
        made = arrays[i] != nullptr;
    }
    if (!made)
    {
        // Entries not reached are still null from the initialisation, so only arrays really made
        // are destroyed.
        for (com::SAFEARRAY* array : arrays)
        {
            if (array)
                com::SafeArrayDestroy(array);
        }
        return E_OUTOFMEMORY;
    }
    for (std::size_t i = 0; i < outputs.size(); ++i)
    {
        // DATE and REAL elements are both eight-byte doubles, so one copy serves either type.
        if (!outputs[i].values.empty())
            std::copy(outputs[i].values.begin(), outputs[i].values.end(),
                      static_cast<double*>(arrays[i]->pvData));
        // Frees what the VARIANT held, such as an array from an earlier call, before the pointer
        // is overwritten.
        com::VariantClear(outputs[i].target);
        outputs[i].target->vt = static_cast<com::VARTYPE>(com::VT_ARRAY | outputs[i].elementType);
        outputs[i].target->parray = arrays[i];
    }
    return S_OK;
}
} // namespace tide
