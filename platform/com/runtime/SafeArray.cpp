// One-dimensional arrays with their element type, handed between a server library and its client.
#include "com/runtime/RuntimeShared.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace com
{
namespace runtime
{
// The result also sets the stride of an array: SafeArrayCreateVector stores it as cbElements, and
// ElementAt multiplies by it.
ULONG ElementSize(VARTYPE vt)
{
    switch (vt)
    {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
        return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_DATE:
        return 8;
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return sizeof(void*);
    case VT_VARIANT:
        return sizeof(VARIANT);
    // The whole of vt is switched on, so a flagged type such as VT_ARRAY | VT_I4 ends here, as do
    // VT_EMPTY and VT_NULL. SafeArrayCreateVector refuses a size of 0, and VariantChangeType
    // refuses to follow a reference to such a type.
    default:
        return 0;
    }
}
} // namespace runtime

namespace
{
using namespace runtime;

// The element type sits in the four bytes before the descriptor, where SafeArrayGetVartype looks.
struct SArrayBlock
{
    // Fills the first four bytes so that vt ends exactly where sa begins. With vt alone, an sa
    // aligned to eight bytes would leave a gap between the two.
    std::uint32_t reserved;
    std::uint32_t vt;
    SAFEARRAY sa;
};

// Steps back from the descriptor callers hold to the start of the allocation: with sa at offset 8,
// a psa of 0x1008 gives 0x1000. Meaningful just for a descriptor that sits inside an SArrayBlock,
// as those from SafeArrayCreateVector do.
SArrayBlock* BlockOf(SAFEARRAY* psa)
{
    return reinterpret_cast<SArrayBlock*>(reinterpret_cast<char*>(psa) - offsetof(SArrayBlock, sa));
}

// ClearElements goes by these flags and not by the stored type, so a type whose elements own
// something needs its flag here, or destroying the array would leak them.
USHORT FeaturesOf(VARTYPE vt)
{
    switch (vt)
    {
    case VT_BSTR:
        return FADF_HAVEVARTYPE | FADF_BSTR;
    case VT_UNKNOWN:
        return FADF_HAVEVARTYPE | FADF_UNKNOWN;
    case VT_DISPATCH:
        return FADF_HAVEVARTYPE | FADF_DISPATCH;
    case VT_VARIANT:
        return FADF_HAVEVARTYPE | FADF_VARIANT;
    default:
        return FADF_HAVEVARTYPE;
    }
}

VARTYPE VartypeOf(SAFEARRAY* psa)
{
    // The four bytes before the descriptor hold a type just when this flag is set; without it they
    // must not be read, and the ownership flags below are the next best evidence. VT_EMPTY means
    // that nothing tells.
    if (psa->fFeatures & FADF_HAVEVARTYPE)
        return static_cast<VARTYPE>(BlockOf(psa)->vt);
    if (psa->fFeatures & FADF_BSTR)
        return VT_BSTR;
    if (psa->fFeatures & FADF_UNKNOWN)
        return VT_UNKNOWN;
    if (psa->fFeatures & FADF_DISPATCH)
        return VT_DISPATCH;
    if (psa->fFeatures & FADF_VARIANT)
        return VT_VARIANT;
    return VT_EMPTY;
}

void* ElementAt(SAFEARRAY* psa, ULONG index)
{
    // Widened before the multiplication: with 16-byte elements, index 268435456 lies 4294967296
    // bytes in, which a 32-bit product would wrap to 0. The caller has checked the index.
    return static_cast<char*>(psa->pvData) + std::size_t(index) * psa->cbElements;
}

// Frees what the elements own and zeroes them.
void ClearElements(SAFEARRAY* psa)
{
    const ULONG n = psa->rgsabound[0].cElements;
    if (!psa->pvData)
        return;
    if (psa->fFeatures & FADF_BSTR)
    {
        for (ULONG i = 0; i < n; ++i)
        {
            auto* p = static_cast<BSTR*>(ElementAt(psa, i));
            SysFreeString(*p);
            *p = nullptr;
        }
    }
    else if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH))
    {
        // IDispatch derives from IUnknown, so a Release through IUnknown serves both kinds.
        for (ULONG i = 0; i < n; ++i)
        {
            auto* p = static_cast<IUnknown**>(ElementAt(psa, i));
            if (*p)
                (*p)->Release();
            *p = nullptr;
        }
    }
    else if (psa->fFeatures & FADF_VARIANT)
    {
        for (ULONG i = 0; i < n; ++i)
            VariantClear(static_cast<VARIANT*>(ElementAt(psa, i)));
    }
}

// Turns a caller's index, counted from the lower bound, into one counted from 0. With lower bound
// 5 and 3 elements, 7 gives 2 and 8 is refused. The 64-bit difference keeps index 2147483647 with
// lower bound -1 from overflowing.
bool IndexOf(SAFEARRAY* psa, const LONG* rgIndices, ULONG* index)
{
    const auto offset = std::int64_t(rgIndices[0]) - psa->rgsabound[0].lLbound;
    if (offset < 0 || offset >= std::int64_t(psa->rgsabound[0].cElements))
        return false;
    *index = static_cast<ULONG>(offset);
    return true;
}
} // namespace

// Returns null both for a type arrays cannot hold and when memory runs out. An array of no
// elements is valid and has a null pvData.
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements)
{
    const ULONG size = ElementSize(vt);
    if (size == 0)
        return nullptr;
    auto* block = static_cast<SArrayBlock*>(std::calloc(1, sizeof(SArrayBlock)));
    if (!block)
        return nullptr;
    block->vt = vt;
    SAFEARRAY* psa = &block->sa;
    psa->cDims = 1;
    psa->fFeatures = FeaturesOf(vt);
    psa->cbElements = size;
    psa->rgsabound[0].cElements = cElements;
    psa->rgsabound[0].lLbound = lLbound;
    if (cElements > 0)
    {
        // Zeroed memory makes each element a null pointer or a VT_EMPTY variant, so
        // SafeArrayDestroy can be used on an array that is still partly filled.
        psa->pvData = std::calloc(cElements, size);
        if (!psa->pvData)
        {
            std::free(block);
            return nullptr;
        }
    }
    return psa;
}

// A locked array is refused before anything is touched, so the caller still owns it whole and can
// retry after unlocking.
HRESULT SafeArrayDestroy(SAFEARRAY* psa)
{
    if (!psa)
        return S_OK;
    if (psa->cLocks > 0)
        return DISP_E_ARRAYISLOCKED;
    // The elements go first, as the pointers to what they own live in pvData. The last free takes
    // the block, since psa itself points into the middle of that allocation.
    ClearElements(psa);
    std::free(psa->pvData);
    std::free(BlockOf(psa));
    return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* psa)
{
    if (!psa)
        return E_INVALIDARG;
    ++psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa)
{
    if (!psa)
        return E_INVALIDARG;
    // Without this check an unmatched unlock would wrap the unsigned count, and SafeArrayDestroy
    // would then see the array as locked.
    if (psa->cLocks == 0)
        return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

// Counts as a lock until SafeArrayUnaccessData, so SafeArrayDestroy fails in between. An empty
// array succeeds with a null pointer.
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData)
{
    if (!psa || !ppvData)
        return E_INVALIDARG;
    ++psa->cLocks;
    *ppvData = psa->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa)
{
    return SafeArrayUnlock(psa);
}

UINT SafeArrayGetDim(SAFEARRAY* psa)
{
    return psa ? psa->cDims : 0;
}

UINT SafeArrayGetElemsize(SAFEARRAY* psa)
{
    return psa ? psa->cbElements : 0;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound)
{
    if (!psa || !plLbound)
        return E_INVALIDARG;
    // Dimensions are numbered from 1.
    if (nDim != 1 || psa->cDims != 1)
        return DISP_E_BADINDEX;
    *plLbound = psa->rgsabound[0].lLbound;
    return S_OK;
}

// The upper bound is inclusive: lower bound 1 with 3 elements gives 3, and an empty array at 0
// gives -1, one below its lower bound.
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound)
{
    if (!psa || !plUbound)
        return E_INVALIDARG;
    if (nDim != 1 || psa->cDims != 1)
        return DISP_E_BADINDEX;
    *plUbound = static_cast<LONG>(std::int64_t(psa->rgsabound[0].lLbound) + psa->rgsabound[0].cElements - 1);
    return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt)
{
    if (!psa || !pvt)
        return E_INVALIDARG;
    *pvt = VartypeOf(psa);
    return *pvt == VT_EMPTY ? DISP_E_BADVARTYPE : S_OK;
}

// A null source is a success with a null result. On failure *ppsaOut stays null, and the partial
// copy is destroyed with whatever it already owns.
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut)
{
    if (!ppsaOut)
        return E_INVALIDARG;
    *ppsaOut = nullptr;
    if (!psa)
        return S_OK;
    if (psa->cDims != 1)
        return E_INVALIDARG;
    const VARTYPE vt = VartypeOf(psa);
    SAFEARRAY* copy = SafeArrayCreateVector(vt, psa->rgsabound[0].lLbound, psa->rgsabound[0].cElements);
    if (!copy)
        return E_OUTOFMEMORY;
    const ULONG n = psa->rgsabound[0].cElements;
    for (ULONG i = 0; i < n; ++i)
    {
        void* from = ElementAt(psa, i);
        void* to = ElementAt(copy, i);
        if (vt == VT_BSTR)
        {
            BSTR text = *static_cast<BSTR*>(from);
            *static_cast<BSTR*>(to) = CopyBstr(text);
            if (text && !*static_cast<BSTR*>(to))
            {
                SafeArrayDestroy(copy);
                return E_OUTOFMEMORY;
            }
        }
        else if (vt == VT_UNKNOWN || vt == VT_DISPATCH)
        {
            // The copy shares the object and takes a reference of its own, which ClearElements
            // gives back.
            IUnknown* p = *static_cast<IUnknown**>(from);
            if (p)
                p->AddRef();
            *static_cast<IUnknown**>(to) = p;
        }
        else if (vt == VT_VARIANT)
        {
            const HRESULT hr = VariantCopy(static_cast<VARIANT*>(to), static_cast<VARIANT*>(from));
            if (FAILED(hr))
            {
                SafeArrayDestroy(copy);
                return hr;
            }
        }
        else
            std::memcpy(to, from, psa->cbElements);
    }
    *ppsaOut = copy;
    return S_OK;
}

// Hands the caller an element it owns: a new string, an added reference or a copied variant. What
// pv held before is overwritten without being released.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv)
{
    if (!psa || !rgIndices || !pv)
        return E_INVALIDARG;
    ULONG index;
    if (psa->cDims != 1 || !IndexOf(psa, rgIndices, &index))
        return DISP_E_BADINDEX;
    void* from = ElementAt(psa, index);
    const VARTYPE vt = VartypeOf(psa);
    if (vt == VT_BSTR)
    {
        BSTR text = *static_cast<BSTR*>(from);
        BSTR copy = CopyBstr(text);
        if (text && !copy)
            return E_OUTOFMEMORY;
        *static_cast<BSTR*>(pv) = copy;
    }
    else if (vt == VT_UNKNOWN || vt == VT_DISPATCH)
    {
        IUnknown* p = *static_cast<IUnknown**>(from);
        if (p)
            p->AddRef();
        *static_cast<IUnknown**>(pv) = p;
    }
    else if (vt == VT_VARIANT)
    {
        // VariantCopy clears its destination first, so pv, which may be uninitialised, has to be a
        // valid empty variant by then.
        VariantInit(static_cast<VARIANT*>(pv));
        return VariantCopy(static_cast<VARIANT*>(pv), static_cast<VARIANT*>(from));
    }
    else
        std::memcpy(pv, from, psa->cbElements);
    return S_OK;
}

// For strings and interfaces pv is the BSTR or interface pointer itself, and null stores null; for
// other types pv points at the value and must not be null.
HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv)
{
    if (!psa || !rgIndices)
        return E_INVALIDARG;
    ULONG index;
    if (psa->cDims != 1 || !IndexOf(psa, rgIndices, &index))
        return DISP_E_BADINDEX;
    void* to = ElementAt(psa, index);
    const VARTYPE vt = VartypeOf(psa);
    if (vt == VT_BSTR)
    {
        BSTR text = static_cast<BSTR>(pv);
        // Copied before the old string is freed, so a failure leaves the element as it was, and
        // the element's own string may be passed in.
        BSTR copy = CopyBstr(text);
        if (text && !copy)
            return E_OUTOFMEMORY;
        SysFreeString(*static_cast<BSTR*>(to));
        *static_cast<BSTR*>(to) = copy;
    }
    else if (vt == VT_UNKNOWN || vt == VT_DISPATCH)
    {
        auto* p = static_cast<IUnknown*>(pv);
        // The new reference comes before the old one is released; if both are the same object, the
        // reverse order could destroy it.
        if (p)
            p->AddRef();
        IUnknown*& slot = *static_cast<IUnknown**>(to);
        if (slot)
            slot->Release();
        slot = p;
    }
    else if (vt == VT_VARIANT)
    {
        if (!pv)
            return E_INVALIDARG;
        return VariantCopy(static_cast<VARIANT*>(to), static_cast<VARIANT*>(pv));
    }
    else
    {
        if (!pv)
            return E_INVALIDARG;
        std::memcpy(to, pv, psa->cbElements);
    }
    return S_OK;
}
} // namespace com
