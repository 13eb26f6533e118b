#pragma once
// The common half of the scripted server objects that predictor tests put in place of the server's own:
// a counted reference and the dispatch slots nobody calls; and a VARIANT array such an object answers.

#include "com/ComVariant.h"
#include "com/Interfaces.h"

#include <atomic>
#include <vector>

namespace zvtest
{
template <class... Interfaces> class CScripted : public Interfaces...
{
public:
    ULONG AddRef() override { return ++m_count; }
    ULONG Release() override
    {
        const ULONG count = --m_count;
        if (count == 0)
            delete this;
        return count;
    }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, com::ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(com::REFIID, com::LPOLESTR*, UINT, LCID, com::DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(com::DISPID, com::REFIID, LCID, WORD, com::DISPPARAMS*, VARIANT*, com::EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

protected:
    virtual ~CScripted() = default;

    // Answers the interface for IUnknown, IDispatch and the iids given, as I.
    template <class I> HRESULT Answer(com::REFIID iid, void** object, std::initializer_list<com::IID> iids)
    {
        bool known = iid == com::IUnknown::iid || iid == com::IDispatch::iid;
        for (const com::IID& candidate : iids)
            known = known || iid == candidate;
        *object = known ? static_cast<I*>(this) : nullptr;
        if (!known)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

private:
    std::atomic<ULONG> m_count = 0;
};

// A VARIANT holding a one-dimensional array of the type.
template <class T> void PutArray(VARIANT* v, com::VARTYPE type, const std::vector<T>& values)
{
    com::VariantClear(v);
    com::SAFEARRAY* array = com::SafeArrayCreateVector(type, 0, static_cast<ULONG>(values.size()));
    for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i)
    {
        T value = values[static_cast<std::size_t>(i)];
        com::SafeArrayPutElement(array, &i, &value);
    }
    v->vt = com::VT_ARRAY | type;
    v->parray = array;
}
} // namespace zvtest
