#pragma once
// Type libraries and type information, as far as late binding needs them: names to member and
// parameter identifiers, documentation, and Invoke, which converts the arguments of a DISPPARAMS to the
// method's parameter types and calls the method through the object's method table.
//
// Invoke follows the automation rules: arguments last first, named arguments ahead of positional
// ones; [out] parameters take VT_BYREF variants of their type (or VT_BYREF|VT_VARIANT); the
// [out, retval] parameter comes back as the result. A failed method comes back as DISP_E_EXCEPTION with
// EXCEPINFO filled from the thread's error information; a refused argument names its index in rgvarg.

#include "com/Automation.h"
#include "com/TypeLibData.h"

#include <QString>

#include <memory>

namespace com
{
constexpr HRESULT TYPE_E_LIBNOTREGISTERED = static_cast<HRESULT>(0x8002801Du);
constexpr HRESULT TYPE_E_CANTLOADLIBRARY = static_cast<HRESULT>(0x80029C4Au);

struct TYPEATTR
{
    GUID guid;
    TYPEKIND typekind;
    WORD cFuncs;   // own methods
    WORD cVars;
    WORD cImplTypes;
    WORD wTypeFlags;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
};

struct ITypeLib;

struct ITypeInfo : IUnknown
{
    static constexpr IID iid = MakeGuid("{00020401-0000-0000-c000-000000000046}");

    virtual HRESULT GetTypeAttr(TYPEATTR* pTypeAttr) = 0;
    // Own and inherited methods and their parameters, by name, ignoring case; DISPID_UNKNOWN for each
    // name not found and DISP_E_UNKNOWNNAME.
    virtual HRESULT GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) = 0;
    virtual HRESULT Invoke(void* pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams,
                           VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;
    // MEMBERID_NIL (-1) documents the type itself; any out-pointer may be null.
    virtual HRESULT GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                     DWORD* pdwHelpContext, BSTR* pBstrHelpFile) = 0;
    // The dispatchable member's description (own and inherited), for clients that build arguments.
    virtual HRESULT GetMemberData(MEMBERID memid, const SFuncData** ppFunc) = 0;
    virtual HRESULT GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) = 0;

protected:
    ~ITypeInfo() = default;
};

struct ITypeLib : IUnknown
{
    static constexpr IID iid = MakeGuid("{00020402-0000-0000-c000-000000000046}");

    virtual UINT GetTypeInfoCount() = 0;
    virtual HRESULT GetTypeInfo(UINT index, ITypeInfo** ppTInfo) = 0;
    virtual HRESULT GetTypeInfoType(UINT index, TYPEKIND* pTKind) = 0;
    virtual HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTInfo) = 0;
    // index -1 documents the library itself.
    virtual HRESULT GetDocumentation(int index, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                                     BSTR* pBstrHelpFile) = 0;

protected:
    ~ITypeLib() = default;
};

constexpr MEMBERID MEMBERID_NIL = -1;

// A library over already-read contents.
HRESULT CreateTypeLib(std::shared_ptr<const STypeLibData> data, ITypeLib** ppTLib);
// A library file of ours, or a module that carries one; TYPE_E_CANTLOADLIBRARY when there is none.
HRESULT LoadTypeLib(LPCOLESTR szFile, ITypeLib** ppTLib);
// The library registered for the user (HKEY_CURRENT_USER\Software\Classes) or the machine
// (HKEY_CLASSES_ROOT), found by its identifier, version and locale (then the neutral one, 0).
HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid, ITypeLib** ppTLib);

// What an object's IDispatch::GetIDsOfNames and Invoke do with the type information of the interface
// whose method table pvInstance is; riid must be GUID_NULL.
HRESULT DispGetIDsOfNames(ITypeInfo* info, LPOLESTR* rgszNames, UINT cNames, DISPID* rgDispId);
HRESULT DispInvoke(void* pvInstance, ITypeInfo* info, DISPID dispIdMember, WORD wFlags, DISPPARAMS* pDispParams,
                   VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr);
} // namespace com
