#include "module/DispatchInfo.h"

#include "api/ZvkespLib.h"

#include <mutex>

namespace tide
{
HRESULT GetDualTypeInfo(com::REFIID iid, com::ITypeInfo** info)
{
    if (!info)
        return E_POINTER;
    *info = nullptr;
    // Kept for the life of the process once loaded; a failure is retried, so registering later works.
    static std::mutex mutex;
    static com::ITypeLib* library = nullptr;
    std::lock_guard lock(mutex);
    if (!library)
    {
        const HRESULT hr = com::LoadRegTypeLib(LIBID_ZvkespLib, ZvkespLibMajorVersion, ZvkespLibMinorVersion,
                                               0x409, &library);
        if (FAILED(hr))
            return hr;
    }
    return library->GetTypeInfoOfGuid(iid, info);
}
} // namespace tide
