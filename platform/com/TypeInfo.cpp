/*
 * Serves type descriptions held in STypeLibData through ITypeLib and ITypeInfo, and calls methods
 * of live objects from them. LoadRegTypeLib finds a file through the registry, LoadTypeLib parses
 * it, and CreateTypeLib wraps the data in a CTypeLib, which makes a CTypeInfo for a requested
 * type. Both classes share one constant data block and only read it. CTypeInfo::Invoke turns
 * DISPPARAMS into register values in an SCallFrame and keeps temporaries in an SCallState, then
 * CallSlot jumps through the object's vtable. The layout of that call holds for x86-64 System V
 * alone.
 */
#include "com/TypeInfo.h"

#include "registry/Registry.h"

#include <QFile>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#if !defined(__x86_64__) || defined(_WIN32)
#error "The vtable call of DispInvoke is written for the x86-64 System V calling convention"
#endif

namespace com
{
namespace
{
// The length is passed along, so a zero character inside the text does not cut it short. The
// string belongs to the caller and is null when the allocation fails.
BSTR MakeBstr(const QString& text)
{
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), static_cast<UINT>(text.size()));
}

// Reference counting and QueryInterface for an object with a single interface. The count starts at
// 1, so whoever creates the object holds the first reference and can hand it out without AddRef;
// the last Release deletes the object.
template <class Base> class CRefCounted : public Base
{
public:
    ULONG AddRef() noexcept override { return ++m_refs; }
    ULONG Release() noexcept override
    {
        // Works on the value the decrement gave and does not read m_refs again: another thread may
        // change the count in between, and after the delete no member may be touched.
        const ULONG n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }
    HRESULT QueryInterface(REFIID riid, void** ppv) noexcept override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // *ppv is already null at this point, so a refused caller is not left with a stale
        // pointer.
        if (riid != IUnknown::iid && riid != Base::iid)
            return E_NOINTERFACE;
        *ppv = static_cast<Base*>(this);
        AddRef();
        return S_OK;
    }

protected:
    // Protected, so that outside code ends an object through Release and not with delete.
    virtual ~CRefCounted() = default;

private:
    std::atomic<ULONG> m_refs{1};
};

class CTypeLib;

// One type of the library, known by its index in the shared data. It holds a reference to its
// library while the library keeps no pointer back, so the two form no cycle and a type info may
// outlive its caller's ITypeLib reference.
class CTypeInfo final : public CRefCounted<ITypeInfo>
{
public:
    CTypeInfo(CTypeLib* lib, std::shared_ptr<const STypeLibData> data, UINT index);
    ~CTypeInfo() override;

    HRESULT GetTypeAttr(TYPEATTR* attr) noexcept override
    {
        if (!attr)
            return E_POINTER;
        // The counts cover what this type declares itself. Inherited methods are not counted,
        // although Find and GetIDsOfNames reach them.
        const STypeData& t = Type();
        *attr = {t.guid,
                 t.kind,
                 static_cast<WORD>(t.funcs.size()),
                 static_cast<WORD>(t.vars.size()),
                 static_cast<WORD>(t.impls.size()),
                 t.flags,
                 t.majorVersion,
                 t.minorVersion};
        return S_OK;
    }
    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) noexcept override;
    HRESULT Invoke(void* instance, MEMBERID memid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr) noexcept override;
    // MEMBERID_NIL asks for the type itself, another identifier for a method, own or inherited.
    // Each out pointer may be null, and an empty help text is returned as a null BSTR.
    HRESULT GetDocumentation(MEMBERID memid, BSTR* name, BSTR* doc, DWORD* context, BSTR* helpFile) noexcept override
    {
        QString n;
        QString d;
        if (memid == MEMBERID_NIL)
        {
            n = Type().name;
            d = Type().help;
        }
        else if (const SFuncData* f = Find(memid))
        {
            n = f->name;
            d = f->help;
        }
        else
            return TYPE_E_ELEMENTNOTFOUND;
        if (name)
            *name = MakeBstr(n);
        if (doc)
            *doc = d.isEmpty() ? nullptr : MakeBstr(d);
        if (context)
            *context = 0;
        if (helpFile)
            *helpFile = nullptr;
        return S_OK;
    }
    // The pointer handed out leads into the shared data and is no copy: it is valid while
    // something, such as this type info, still holds that data.
    HRESULT GetMemberData(MEMBERID memid, const SFuncData** func) noexcept override
    {
        if (!func)
            return E_POINTER;
        *func = Find(memid);
        return *func ? S_OK : DISP_E_MEMBERNOTFOUND;
    }
    HRESULT GetContainingTypeLib(ITypeLib** lib, UINT* index) noexcept override;

private:
    // There is no range check here because GetTypeInfo tests the index before it creates the
    // object.
    const STypeData& Type() const { return m_data->types[m_index]; }
    // Own and inherited methods with member identifiers, newest interface first.
    std::vector<const SFuncData*> Members() const
    {
        std::vector<const SFuncData*> all;
        // Climbs from this type through its bases until Find knows no further one. Derived methods
        // come ahead of inherited ones, so a search that takes the first match prefers the derived
        // method. Methods with DISPID_UNKNOWN can't be named by identifier and are left out.
        for (const STypeData* t = &Type(); t; t = m_data->Find(t->base))
            for (const SFuncData& f : t->funcs)
                if (f.memberId != DISPID_UNKNOWN)
                    all.push_back(&f);
        return all;
    }
    const SFuncData* Find(MEMBERID memid) const
    {
        for (const SFuncData* f : Members())
            if (f->memberId == memid)
                return f;
        return nullptr;
    }

    // Counted by hand: AddRef in the constructor, Release in the destructor.
    CTypeLib* m_lib;
    std::shared_ptr<const STypeLibData> m_data;
    UINT m_index;
};

// The library object. It makes a new type info on each request, so asking twice for one index
// gives two objects over the same data.
class CTypeLib final : public CRefCounted<ITypeLib>
{
public:
    explicit CTypeLib(std::shared_ptr<const STypeLibData> data) : m_data(std::move(data)) {}

    UINT GetTypeInfoCount() noexcept override { return static_cast<UINT>(m_data->types.size()); }
    HRESULT GetTypeInfo(UINT index, ITypeInfo** info) noexcept override
    {
        if (!info)
            return E_POINTER;
        *info = nullptr;
        if (index >= m_data->types.size())
            return TYPE_E_ELEMENTNOTFOUND;
        try
        {
            *info = new CTypeInfo(this, m_data, index);
        }
        catch (const std::bad_alloc&)
        {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }
    HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) noexcept override
    {
        if (!kind)
            return E_POINTER;
        if (index >= m_data->types.size())
            return TYPE_E_ELEMENTNOTFOUND;
        *kind = m_data->types[index].kind;
        return S_OK;
    }
    HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) noexcept override
    {
        if (!info)
            return E_POINTER;
        *info = nullptr;
        const STypeData* type = m_data->Find(guid);
        if (!type)
            return TYPE_E_ELEMENTNOTFOUND;
        // Find points at an element of the types array, so its distance from the start is the
        // index: the third element gives 2.
        return GetTypeInfo(static_cast<UINT>(type - m_data->types.data()), info);
    }
    HRESULT GetDocumentation(int index, BSTR* name, BSTR* doc, DWORD* context, BSTR* helpFile) noexcept override
    {
        // Index -1 means the library itself, 0 and up one of its types. The size is cast to int
        // because -1 compared as an unsigned number would exceed it.
        if (index < -1 || index >= static_cast<int>(m_data->types.size()))
            return TYPE_E_ELEMENTNOTFOUND;
        const QString& n = index < 0 ? m_data->name : m_data->types[index].name;
        const QString& d = index < 0 ? m_data->help : m_data->types[index].help;
        if (name)
            *name = MakeBstr(n);
        if (doc)
            *doc = d.isEmpty() ? nullptr : MakeBstr(d);
        if (context)
            *context = 0;
        if (helpFile)
            *helpFile = nullptr;
        return S_OK;
    }

private:
    std::shared_ptr<const STypeLibData> m_data;
};

CTypeInfo::CTypeInfo(CTypeLib* lib, std::shared_ptr<const STypeLibData> data, UINT index)
    : m_lib(lib), m_data(std::move(data)), m_index(index)
{
    m_lib->AddRef();
}

CTypeInfo::~CTypeInfo()
{
    m_lib->Release();
}

HRESULT CTypeInfo::GetContainingTypeLib(ITypeLib** lib, UINT* index) noexcept
{
    if (!lib)
        return E_POINTER;
    // The caller gets a reference of its own, apart from the one this type info keeps.
    m_lib->AddRef();
    *lib = m_lib;
    if (index)
        *index = m_index;
    return S_OK;
}

// The first name is the method, the others are its parameters, whose identifiers are their
// positions. For a method Add(x, y), the names "add" and "Y" give Add's member identifier and 1,
// as case does not count.
HRESULT CTypeInfo::GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) noexcept
{
    if (!names || !ids)
        return E_POINTER;
    // Filled before the lookup, so a name that stays unresolved reads as DISPID_UNKNOWN whatever
    // is returned.
    for (UINT i = 0; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    if (count == 0)
        return E_INVALIDARG;
    const auto same = [](const QString& a, LPOLESTR b)
    { return b && a.compare(QString::fromUtf16(b), Qt::CaseInsensitive) == 0; };
    const SFuncData* member = nullptr;
    for (const SFuncData* f : Members())
        if (same(f->name, names[0]))
        {
            member = f;
            break;
        }
    if (!member)
        return DISP_E_UNKNOWNNAME;
    ids[0] = member->memberId;
    HRESULT hr = S_OK;
    for (UINT i = 1; i < count; ++i)
    {
        for (std::size_t p = 0; p < member->params.size(); ++p)
            if (same(member->params[p].name, names[i]))
                ids[i] = static_cast<DISPID>(p);
        // An unknown parameter name does not end the loop: the names after it are still resolved,
        // and the error is returned at the end.
        if (ids[i] == DISPID_UNKNOWN)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

// --- Invoke

// The variant type an [out] parameter or the result is written as; VT_EMPTY when automation has none.
VARTYPE OutType(const STypeLibData& lib, const SElemType& type)
{
    if (type.vt == VT_USERDEFINED)
    {
        const STypeData* user = lib.Find(type.userType);
        if (!user)
            return VT_EMPTY;
        // An enum travels as a 32-bit integer, so a pointer to one receives a VT_I4.
        if (user->kind == TKIND_ENUM && type.indirection == 1)
            return VT_I4;
        // An interface pointer is one indirection in itself, so handing one back takes two.
        if ((user->kind == TKIND_DISPATCH || user->kind == TKIND_INTERFACE) && type.indirection == 2)
            return user->kind == TKIND_DISPATCH ? VT_DISPATCH : VT_UNKNOWN;
        return VT_EMPTY;
    }
    if (type.indirection != 1)
        return VT_EMPTY;
    return type.vt == VT_INT ? static_cast<VARTYPE>(VT_I4) : type.vt;
}

// Tells whether a variable of one type can take the other's value in place, without conversion. A
// date is stored as a double, VT_INT and VT_I4 are both 32 bits wide, and both interface types are
// pointers; so a VT_DATE may be written straight into a VT_R8 variable.
bool SameStorage(VARTYPE a, VARTYPE b)
{
    const auto norm = [](VARTYPE vt)
    {
        if (vt == VT_DATE)
            return static_cast<VARTYPE>(VT_R8);
        if (vt == VT_INT)
            return static_cast<VARTYPE>(VT_I4);
        if (vt == VT_DISPATCH)
            return static_cast<VARTYPE>(VT_UNKNOWN);
        return vt;
    };
    return norm(a) == norm(b);
}

// The registers and the one stack slot of a call: integers and pointers in order, doubles in order, a
// by-value VARIANT on the stack. In this convention the two register files fill independently, so the
// method's own interleaving of the two kinds does not matter.
struct SCallFrame
{
    // Five, because the object pointer takes the first of the six integer argument registers.
    std::uint64_t ints[5] = {};
    // Eight is the number of floating-point argument registers, xmm0 to xmm7.
    double doubles[8] = {};
    VARIANT onStack{};
    int intCount = 0;
    int doubleCount = 0;
    int stackCount = 0;

    bool Int(std::uint64_t v)
    {
        // A further integer would have to go on the stack, which this frame does not model, so
        // Invoke refuses the call.
        if (intCount == 5)
            return false;
        ints[intCount++] = v;
        return true;
    }
    bool Double(double v)
    {
        if (doubleCount == 8)
            return false;
        doubles[doubleCount++] = v;
        return true;
    }
    bool Variant(const VARIANT& v)
    {
        if (stackCount == 1)
            return false;
        // Copies the bytes only: a string or pointer inside still belongs to the argument it came
        // from.
        onStack = v;
        ++stackCount;
        return true;
    }
};

using UniformMethod = HRESULT (*)(void*, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
                                  double, double, double, double, double, double, double, double, VARIANT);

// Calls through one signature that fills all the argument registers and the stack slot. A method
// reads just those its own signature names, and as the caller removes stack arguments in this
// convention, a VARIANT the method does not expect leaves its return undisturbed.
HRESULT CallSlot(void* instance, WORD slot, const SCallFrame& f)
{
    // The first word of the object points to its vtable. The slot counts entries, not bytes: slot
    // 3 is the first one after the three of IUnknown.
    void* const* table = *static_cast<void* const* const*>(instance);
    UniformMethod method = nullptr;
    // Copied as bytes because C++ does not guarantee a cast from an object pointer to a function
    // pointer.
    std::memcpy(&method, &table[slot], sizeof(method));
    return method(instance, f.ints[0], f.ints[1], f.ints[2], f.ints[3], f.ints[4], f.doubles[0], f.doubles[1],
                  f.doubles[2], f.doubles[3], f.doubles[4], f.doubles[5], f.doubles[6], f.doubles[7], f.onStack);
}

// What Invoke owns for the length of one call.
struct SCallState
{
    std::vector<VARIANT> converted; // in-arguments converted to their parameter type
    std::vector<IUnknown*> interfaces;
    struct SOut
    {
        VARIANT value{}; // storage the method writes into, typed
        VARIANT* target = nullptr; // the caller's VT_BYREF|VT_VARIANT, or null for the result
    };
    std::vector<SOut> outs;

    SCallState(std::size_t params)
    {
        // A parameter adds at most one entry to each vector, so this reserve rules out later
        // growth. Growth would move the outs, whose addresses are already in the call frame.
        converted.reserve(params);
        outs.reserve(params);
    }
    ~SCallState()
    {
        for (VARIANT& v : converted)
            VariantClear(&v);
        for (IUnknown* p : interfaces)
            p->Release();
        // Values already handed to the caller were reset to VT_EMPTY, so what is freed here is
        // what a failed or unwanted call left behind.
        for (SOut& o : outs)
            VariantClear(&o.value);
    }
};

// Matches arguments to parameters, converts them into the frame, calls the slot and hands back the
// results. Temporaries are copied to the caller only after the method succeeded, but an [out]
// argument of matching storage is written by the method directly.
HRESULT CTypeInfo::Invoke(void* instance, MEMBERID memid, WORD flags, DISPPARAMS* params, VARIANT* result,
                          EXCEPINFO* excepInfo, UINT* argErr) noexcept
{
    try
    {
        if (!instance || !params || (params->cArgs && !params->rgvarg) ||
            params->cNamedArgs > params->cArgs || (params->cNamedArgs && !params->rgdispidNamedArgs))
            return E_INVALIDARG;
        const SFuncData* func = Find(memid);
        // Either flag will do, whichever kind the member is. A request with neither, such as a
        // plain property put, ends as not found.
        if (!func || !(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)))
            return DISP_E_MEMBERNOTFOUND;

        const std::size_t n = func->params.size();
        // A trailing retval parameter is delivered through result and is not among the caller's
        // arguments. Add(x, y, sum) with sum as retval has n = 3 and needs 2 arguments, and the
        // count must match exactly.
        const bool hasRetVal = n > 0 && (func->params.back().flags & PARAMFLAG_FRETVAL);
        const std::size_t needed = hasRetVal ? n - 1 : n;
        if (params->cArgs != needed)
            return DISP_E_BADPARAMCOUNT;

        // Which rgvarg entry each parameter takes: named ones first in rgvarg, positional ones last first.
        std::vector<int> source(n, -1);
        const UINT named = params->cNamedArgs;
        // For f(a, b, c) called with only c named, rgvarg is {c, b, a}: this loop sets source[2] =
        // 0, and the next one sets source[0] = 2 and source[1] = 1.
        for (UINT i = 0; i < named; ++i)
        {
            const DISPID p = params->rgdispidNamedArgs[i];
            // Refuses a position outside the caller's parameters, including the negative special
            // identifiers, and a parameter named twice.
            if (p < 0 || static_cast<std::size_t>(p) >= needed || source[p] != -1)
            {
                if (argErr)
                    *argErr = i;
                return DISP_E_PARAMNOTFOUND;
            }
            source[p] = static_cast<int>(i);
        }
        const UINT positional = params->cArgs - named;
        for (UINT k = 0; k < positional; ++k)
        {
            // The positional argument falls on a parameter that was also named. With this test and
            // the exact count, each parameter the caller supplies ends up with one entry, so
            // source[p] is a valid index later on; the retval's stays -1 and is not read.
            if (source[k] != -1)
            {
                if (argErr)
                    *argErr = params->cArgs - 1 - k;
                return DISP_E_PARAMNOTFOUND;
            }
            source[k] = static_cast<int>(params->cArgs - 1 - k);
        }

        // Has to outlive the call, since the frame holds bare addresses and pointers that this
        // object owns.
        SCallState state(n);
        SCallFrame frame;
        // Reports the index in rgvarg, not the parameter's position. DISP_E_BADVARTYPE is returned
        // without it, as that error lies in the method's signature and not in one argument's
        // value.
        const auto refuse = [argErr](int index, HRESULT hr)
        {
            if (argErr)
                *argErr = static_cast<UINT>(index);
            return hr;
        };
        for (std::size_t p = 0; p < n; ++p)
        {
            const SParamData& param = func->params[p];
            bool placed = true;
            if (hasRetVal && p == n - 1)
            {
                const VARTYPE vt = OutType(*m_data, param.type);
                if (vt == VT_EMPTY)
                    return DISP_E_BADVARTYPE;
                auto& out = state.outs.emplace_back();
                // Set beforehand because the method writes the bare value through the address
                // below and knows nothing of the VARIANT around it.
                out.value.vt = vt;
                placed = frame.Int(reinterpret_cast<std::uintptr_t>(&out.value.llVal));
            }
            else if (param.flags & PARAMFLAG_FOUT)
            {
                VARIANT& arg = params->rgvarg[source[p]];
                const VARTYPE vt = OutType(*m_data, param.type);
                if (vt == VT_EMPTY)
                    return DISP_E_BADVARTYPE;
                if (!(arg.vt & VT_BYREF) || !arg.byref)
                    return refuse(source[p], DISP_E_TYPEMISMATCH);
                const VARTYPE given = arg.vt & ~VT_BYREF;
                // Tested ahead of VT_VARIANT so that a method wanting a VARIANT* gets the caller's
                // own. For other types, a by-reference VARIANT is served by a typed temporary that
                // is moved into it after the call.
                if (SameStorage(given, vt))
                    placed = frame.Int(reinterpret_cast<std::uintptr_t>(arg.byref));
                else if (given == VT_VARIANT)
                {
                    auto& out = state.outs.emplace_back();
                    out.value.vt = vt;
                    out.target = arg.pvarVal;
                    placed = frame.Int(reinterpret_cast<std::uintptr_t>(&out.value.llVal));
                }
                else
                    return refuse(source[p], DISP_E_TYPEMISMATCH);
            }
            else
            {
                const VARIANT& arg = params->rgvarg[source[p]];
                const SElemType& type = param.type;
                // A reference to a VARIANT is followed one level, so the method sees the value
                // itself. The frame only borrows it and takes no reference of its own.
                if (type.vt == VT_VARIANT && type.indirection == 0)
                    placed = frame.Variant(arg.vt == (VT_BYREF | VT_VARIANT) && arg.pvarVal ? *arg.pvarVal : arg);
                else if (type.vt == VT_USERDEFINED && type.indirection == 1)
                {
                    const STypeData* user = m_data->Find(type.userType);
                    if (!user || (user->kind != TKIND_DISPATCH && user->kind != TKIND_INTERFACE))
                        return DISP_E_BADVARTYPE;
                    VARIANT& unknown = state.converted.emplace_back();
                    VariantInit(&unknown);
                    // Converts to IUnknown first and then asks for the declared interface, since
                    // an object may have a different pointer, with a different vtable, for each
                    // interface. SCallState releases both references after the call.
                    const HRESULT hr = VariantChangeType(&unknown, &arg, 0, VT_UNKNOWN);
                    if (FAILED(hr))
                        return refuse(source[p], DISP_E_TYPEMISMATCH);
                    void* itf = nullptr;
                    // A null object is passed on as a null interface pointer and is no error.
                    if (unknown.punkVal)
                    {
                        if (FAILED(unknown.punkVal->QueryInterface(user->guid, &itf)))
                            return refuse(source[p], DISP_E_TYPEMISMATCH);
                        state.interfaces.push_back(static_cast<IUnknown*>(itf));
                    }
                    placed = frame.Int(reinterpret_cast<std::uintptr_t>(itf));
                }
                else if (type.indirection == 0)
                {
                    VARIANT& value = state.converted.emplace_back();
                    VariantInit(&value);
                    // VT_INT is converted as VT_I4, and both are read from lVal below. The text
                    // "12" given for such a parameter arrives as 12.
                    const HRESULT hr = VariantChangeType(&value, &arg, 0, type.vt == VT_INT ? static_cast<VARTYPE>(VT_I4) : type.vt);
                    // Overflow keeps its own code: 70000 for a VT_I2 parameter reports
                    // DISP_E_OVERFLOW, not a type mismatch.
                    if (FAILED(hr))
                        return refuse(source[p], hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH);
                    switch (type.vt)
                    {
                    case VT_R8:
                    case VT_DATE:
                        placed = frame.Double(value.dblVal);
                        break;
                    case VT_I2:
                    case VT_BOOL:
                        // Sign-extended to the register's width: -1 sets all 64 bits, of which the
                        // method reads the lower 16. VT_BOOL shares the storage of iVal.
                        placed = frame.Int(static_cast<std::uint64_t>(static_cast<std::int64_t>(value.iVal)));
                        break;
                    case VT_I4:
                    case VT_INT:
                        placed = frame.Int(static_cast<std::uint64_t>(static_cast<std::int64_t>(value.lVal)));
                        break;
                    case VT_BSTR:
                        // The string belongs to the converted value and is freed with it, so the
                        // method has it on loan for the call.
                        placed = frame.Int(reinterpret_cast<std::uintptr_t>(value.bstrVal));
                        break;
                    default:
                        return DISP_E_BADVARTYPE;
                    }
                }
                else
                    return DISP_E_BADVARTYPE;
            }
            if (!placed)
                return DISP_E_BADVARTYPE; // more arguments than the call frame carries
        }

        // Empties the thread's error object, so that one found after a failure was set during this
        // call and is not left over from an earlier one.
        SetErrorInfo(0, nullptr);
        const HRESULT hr = CallSlot(instance, func->slot, frame);
        if (FAILED(hr))
        {
            if (excepInfo)
            {
                *excepInfo = EXCEPINFO{};
                // Keeps the method's own code, because Invoke answers DISP_E_EXCEPTION for
                // whatever failure the method returns. The strings fetched below become the
                // caller's to free.
                excepInfo->scode = hr;
                IErrorInfo* error = nullptr;
                if (GetErrorInfo(0, &error) == S_OK && error)
                {
                    error->GetSource(&excepInfo->bstrSource);
                    error->GetDescription(&excepInfo->bstrDescription);
                    error->GetHelpFile(&excepInfo->bstrHelpFile);
                    error->GetHelpContext(&excepInfo->dwHelpContext);
                    error->Release();
                }
            }
            return DISP_E_EXCEPTION;
        }
        for (auto& out : state.outs)
        {
            // Only the retval has no target of its own and goes to result. If the caller passed no
            // result, the value stays in state and is cleared there.
            VARIANT* target = out.target ? out.target : result;
            if (!target)
                continue;
            // Frees what the target held, so it must be an initialised VARIANT. The value then
            // moves over as bytes, and resetting out.value afterwards keeps SCallState from
            // freeing it a second time.
            VariantClear(target);
            *target = out.value;
            VariantInit(&out.value);
        }
        return S_OK;
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
}
} // namespace

// The object starts with one reference, which is the caller's. The data is shared with it and not
// copied.
HRESULT CreateTypeLib(std::shared_ptr<const STypeLibData> data, ITypeLib** lib)
{
    if (!lib)
        return E_POINTER;
    *lib = nullptr;
    if (!data)
        return E_INVALIDARG;
    try
    {
        *lib = new CTypeLib(std::move(data));
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT LoadTypeLib(LPCOLESTR file, ITypeLib** lib)
{
    if (!lib)
        return E_POINTER;
    *lib = nullptr;
    if (!file)
        return E_INVALIDARG;
    QFile f(QString::fromUtf16(file));
    if (!f.open(QIODevice::ReadOnly))
        return TYPE_E_CANTLOADLIBRARY;
    const QByteArray bytes = f.readAll();
    // Tries the file's bytes as a type library first and then gives the same bytes to FindTypeLib.
    // If neither yields data, the caller sees the same code as for a file that can't be opened.
    auto data = ReadTypeLib(bytes);
    if (!data)
        data = FindTypeLib(bytes);
    if (!data)
        return TYPE_E_CANTLOADLIBRARY;
    return CreateTypeLib(std::make_shared<const STypeLibData>(std::move(*data)), lib);
}

// Looks in the user's classes before the classes root, and in each under the given lcid before 0.
// The version must match exactly: 1.10 with lcid 0x409 is sought under "1.a\409\win32", the form
// RegisterTypeLib writes.
HRESULT LoadRegTypeLib(REFGUID guid, WORD major, WORD minor, LCID lcid, ITypeLib** lib)
{
    if (!lib)
        return E_POINTER;
    *lib = nullptr;
    const QString version = QStringLiteral("TypeLib\\") + FormatGuid(guid) + u'\\' + QString::number(major, 16) + u'.' +
                            QString::number(minor, 16) + u'\\';
    const struct
    {
        reg::HKEY root;
        QString prefix;
    } places[] = {{reg::HKEY_CURRENT_USER, QStringLiteral("Software\\Classes\\")}, {reg::HKEY_CLASSES_ROOT, {}}};
    for (const auto& place : places)
        for (const LCID id : {lcid, LCID{0}})
        {
            reg::HKEY key = nullptr;
            const QString path = place.prefix + version + QString::number(id, 16) + QStringLiteral("\\win32");
            if (reg::RegOpenKeyEx(place.root, path, reg::KEY_READ, &key) != ERROR_SUCCESS)
                continue;
            QString file;
            const DWORD read = reg::QueryString(key, QString(), &file);
            reg::RegCloseKey(key);
            // The first entry that names a file decides. Its load result is returned even when it
            // is a failure, without trying the remaining places.
            if (read == ERROR_SUCCESS && !file.isEmpty())
                return LoadTypeLib(reinterpret_cast<LPCOLESTR>(file.utf16()), lib);
        }
    return TYPE_E_LIBNOTREGISTERED;
}

HRESULT DispGetIDsOfNames(ITypeInfo* info, LPOLESTR* names, UINT count, DISPID* ids)
{
    if (!info)
        return E_INVALIDARG;
    return info->GetIDsOfNames(names, count, ids);
}

// The instance must point to the interface that info describes, since the slot numbers of that
// description are applied to its vtable.
HRESULT DispInvoke(void* instance, ITypeInfo* info, DISPID member, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr)
{
    if (!info)
        return E_INVALIDARG;
    return info->Invoke(instance, member, flags, params, result, excepInfo, argErr);
}
} // namespace com
