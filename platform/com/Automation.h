#pragma once
// OLE Automation data: length-prefixed UTF-16 strings (BSTR), VARIANT, DATE and one-dimensional
// SAFEARRAYs, with the functions that make, copy, convert and free them.
//
// These functions live in the shared COM runtime (libZvComRuntime.so), not in the static layer: a client
// and every server library it loads share one heap discipline and one per-thread error slot, as they
// share the system's automation library elsewhere. Memory for strings and arrays comes from malloc.

#include "com/Interfaces.h"
#include "win/Types.h"

#include <cstddef>

#define ZV_COM_RUNTIME_API __attribute__((visibility("default")))

namespace com
{
using VARIANT_BOOL = SHORT;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// Days since 1899-12-30 00:00; the fraction is the time of day.
using DATE = double;

using VARTYPE = USHORT;
enum VARENUM : VARTYPE
{
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

struct SAFEARRAYBOUND
{
    ULONG cElements;
    LONG lLbound;
};

struct SAFEARRAY
{
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];
};

// fFeatures.
constexpr USHORT FADF_HAVEVARTYPE = 0x0080;
constexpr USHORT FADF_BSTR = 0x0100;
constexpr USHORT FADF_UNKNOWN = 0x0200;
constexpr USHORT FADF_DISPATCH = 0x0400;
constexpr USHORT FADF_VARIANT = 0x0800;

// A record in a variant (VT_RECORD). A named type, since an anonymous union may not declare types.
struct VARIANT_RECORD
{
    void* pvRecord;
    void* pRecInfo;
};

struct VARIANT
{
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union
    {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        LONGLONG* pllVal;
        float* pfltVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        DATE* pdate;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        void* byref;
        char cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        int intVal;
        unsigned int uintVal;
        VARIANT_RECORD brecVal;
    };
};
static_assert(sizeof(VARIANT) == 24);

// VariantChangeType's flags.
constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
constexpr USHORT VARIANT_ALPHABOOL = 0x02;

// --- BSTR: a UTF-16 text after a 4-byte byte count, always followed by a NUL. A null BSTR is empty.
ZV_COM_RUNTIME_API BSTR SysAllocString(const OLECHAR* text);
// len characters from text (zeros when text is null), plus the terminator.
ZV_COM_RUNTIME_API BSTR SysAllocStringLen(const OLECHAR* text, UINT len);
ZV_COM_RUNTIME_API BSTR SysAllocStringByteLen(const char* bytes, UINT len);
ZV_COM_RUNTIME_API void SysFreeString(BSTR text);
ZV_COM_RUNTIME_API UINT SysStringLen(BSTR text);
ZV_COM_RUNTIME_API UINT SysStringByteLen(BSTR text);

// --- SAFEARRAY (one dimension is what this layer makes; bounds functions take dimension 1).
// Element types: VT_I1, VT_UI1, VT_I2, VT_UI2, VT_I4, VT_UI4, VT_INT, VT_UINT, VT_I8, VT_UI8, VT_R4, VT_R8,
// VT_DATE, VT_BOOL, VT_ERROR, VT_BSTR, VT_UNKNOWN, VT_DISPATCH, VT_VARIANT. Null for another type or when
// memory runs out. The elements start zeroed.
ZV_COM_RUNTIME_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
// Frees the elements (strings, interface references, variants) and the array; DISP_E_ARRAYISLOCKED
// while data access is open.
ZV_COM_RUNTIME_API HRESULT SafeArrayDestroy(SAFEARRAY* psa);
ZV_COM_RUNTIME_API HRESULT SafeArrayLock(SAFEARRAY* psa);
ZV_COM_RUNTIME_API HRESULT SafeArrayUnlock(SAFEARRAY* psa);
ZV_COM_RUNTIME_API HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
ZV_COM_RUNTIME_API HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
ZV_COM_RUNTIME_API UINT SafeArrayGetDim(SAFEARRAY* psa);
ZV_COM_RUNTIME_API UINT SafeArrayGetElemsize(SAFEARRAY* psa);
// DISP_E_BADINDEX for a dimension other than 1 ... cDims.
ZV_COM_RUNTIME_API HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound);
ZV_COM_RUNTIME_API HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound);
ZV_COM_RUNTIME_API HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt);
// Copies of strings, variants and added references for interfaces.
ZV_COM_RUNTIME_API HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut);
// Element access by index (one dimension); the value is copied in or out as VariantCopy would.
ZV_COM_RUNTIME_API HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
ZV_COM_RUNTIME_API HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);

// --- VARIANT
ZV_COM_RUNTIME_API void VariantInit(VARIANT* pvarg);
// Frees what the variant owns and leaves it VT_EMPTY; DISP_E_BADVARTYPE for a type this layer does not
// know (the variant is left as it was).
ZV_COM_RUNTIME_API HRESULT VariantClear(VARIANT* pvarg);
// Clears the destination, then copies (strings and arrays deeply, interfaces with a reference).
ZV_COM_RUNTIME_API HRESULT VariantCopy(VARIANT* pvargDest, const VARIANT* pvargSrc);
// Converts between the numeric types, VT_BOOL, VT_DATE (as its number of days), VT_BSTR, VT_EMPTY and the
// interface types. Texts are read and written without regard to the locale ("3", "-2.5", "1e3"); numbers
// round half to even when they become integers. A text becomes a DATE only from ISO 8601 ("2027-01-01",
// "2027-01-01T06:30Z", "2027-01-01T06:30+02:00"; no offset means UTC). DISP_E_TYPEMISMATCH when there is no conversion,
// DISP_E_OVERFLOW when the value does not fit. The destination may be the source.
ZV_COM_RUNTIME_API HRESULT VariantChangeType(VARIANT* pvargDest, const VARIANT* pvarSrc, USHORT wFlags,
                                             VARTYPE vt);

// --- Error information of the calling thread
// Replaces the thread's error object (null clears it).
ZV_COM_RUNTIME_API HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo);
// Hands over the thread's error object and clears the slot; S_FALSE and null when there is none.
ZV_COM_RUNTIME_API HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo);
// A new, empty error object.
ZV_COM_RUNTIME_API HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo);
} // namespace com
