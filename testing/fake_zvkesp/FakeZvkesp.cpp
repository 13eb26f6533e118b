/*
 * Serves scripted COM objects from a shared library. DllGetClassObject wraps the matching Create
 * function in a class factory; Create makes a port or stream object, and the object's Load goes
 * through Loaded. Create, Loaded and the port's QueryInterface read their settings from g_script,
 * and the first two also append to its records. A test reaches that same script through
 * FakeZvkesp_Script, so it sets the outcome before the client acts and reads the records
 * afterwards.
 */
#include "testing/fake_zvkesp/FakeZvkesp.h"

#include "com/ClassFactory.h"
#include "com/ErrorInfo.h"
#include "com/Guid.h"
#include "registry/Registry.h"

#include <dlfcn.h>

#include <atomic>

// C linkage keeps the names unmangled for dlsym, and default visibility exports them even where
// the build hides symbols.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
// Nothing here resets the script, so settings and records last until the test changes them.
// Overwriting it whole while objects are alive upsets liveObjects: with one object left, a count
// reset to 0 becomes -1 at its release.
zvtest::SFakeScript g_script;

// Handed to each class factory as its module lock. DllCanUnloadNow answers without looking at this
// count.
class CModuleLock final : public com::IModuleLock
{
public:
    LONG Lock() override { return ++m_count; }
    LONG Unlock() override { return --m_count; }

private:
    std::atomic<LONG> m_count{0};
};
CModuleLock g_module;

// The dispatch half nobody calls and the reference count of every fake object.
template <class Derived> class CFakeObject
{
protected:
    CFakeObject() { ++g_script.liveObjects; }
    ~CFakeObject() { --g_script.liveObjects; }
    ULONG DoAddRef() { return ++m_refs; }
    // The count starts at 0, so whoever creates an object must AddRef before anything can Release
    // it. The destructor is not virtual, hence the cast to Derived before delete; the result is
    // returned from a local because the member is gone by then.
    ULONG DoRelease()
    {
        const ULONG refs = --m_refs;
        if (refs == 0)
            delete static_cast<Derived*>(this);
        return refs;
    }
    std::atomic<ULONG> m_refs{0};
};

// Expanded inside each final class, so that one set of overrides serves all the interfaces it
// inherits; CFakeObject derives from none of them and could not override their methods.
#define FAKE_DISPATCH                                                                                         \
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }                                           \
    HRESULT GetTypeInfo(UINT, LCID, com::ITypeInfo**) override { return E_NOTIMPL; }                         \
    HRESULT GetIDsOfNames(com::REFIID, com::LPOLESTR*, UINT, LCID, com::DISPID*) override { return E_NOTIMPL; } \
    HRESULT Invoke(com::DISPID, com::REFIID, LCID, WORD, com::DISPPARAMS*, VARIANT*, com::EXCEPINFO*, UINT*)  \
        override                                                                                              \
    {                                                                                                         \
        return E_NOTIMPL;                                                                                     \
    }                                                                                                         \
    ULONG AddRef() override { return DoAddRef(); }                                                           \
    ULONG Release() override { return DoRelease(); }

// The load is recorded before its outcome is chosen, so failed loads appear in the script too.
// With a failing loadResult and number "0001", the error text is "Unable to load port 0001 :
// scripted failure."; with loadSetsErrorInfo off, the bare code is returned.
HRESULT Loaded(const com::CLSID& clsid, short nDAV, short nArea, BSTR data, BSTR number, const void* reference,
               com::REFIID iid)
{
    g_script.loads.push_back({clsid, nDAV, nArea, QString::fromUtf16(data), QString::fromUtf16(number), reference});
    if (SUCCEEDED(g_script.loadResult) || !g_script.loadSetsErrorInfo)
        return g_script.loadResult;
    return com::ReportError(clsid, QStringLiteral("Unable to load port ") + QString::fromUtf16(number) +
                                       QStringLiteral(" : scripted failure."),
                            iid, g_script.loadResult);
}

// One class for the three port classes; which interfaces it answers depends on its class.
class CFakePort final : public IPortHarmonic3,
                        public IPortHarmonic,
                        public IPortNonHarmonic3,
                        public IPortNonHarmonic,
                        public CFakeObject<CFakePort>
{
public:
    explicit CFakePort(const com::CLSID& clsid) : m_clsid(clsid) {}
    // A PortHarmonic object answers IPort3, IPortHarmonic3 and IPortHarmonic; PortNonHarmonic
    // answers IPort3 and its own two. PortHarmonicZv never answers IPortHarmonic, and the other
    // two only while zvOffersPort is set. The script is read at each query, so a change affects
    // existing objects as well.
    HRESULT QueryInterface(com::REFIID iid, void** ppv) override
    {
        *ppv = nullptr;
        const bool nonHarmonic = m_clsid == CLSID_PortNonHarmonic;
        const bool zv = m_clsid == CLSID_PortHarmonicZv;
        // IUnknown must yield the same pointer every time, since COM clients compare it to tell
        // objects apart; the class has several such bases, so one is fixed here.
        if (iid == com::IUnknown::iid || iid == com::IDispatch::iid)
            *ppv = static_cast<IPortHarmonic3*>(this);
        else if (iid == IPort3::iid && (!zv || g_script.zvOffersPort))
            *ppv = static_cast<IPortHarmonic3*>(this);
        else if (iid == IPortHarmonic3::iid && !nonHarmonic && (!zv || g_script.zvOffersPort))
            *ppv = static_cast<IPortHarmonic3*>(this);
        else if (iid == IPortHarmonic::iid && !nonHarmonic && !zv)
            *ppv = static_cast<IPortHarmonic*>(this);
        else if (iid == IPortNonHarmonic3::iid && nonHarmonic)
            *ppv = static_cast<IPortNonHarmonic3*>(this);
        else if (iid == IPortNonHarmonic::iid && nonHarmonic)
            *ppv = static_cast<IPortNonHarmonic*>(this);
        if (!*ppv)
            return E_NOINTERFACE;
        // The caller owns this reference; a refused interface adds none.
        AddRef();
        return S_OK;
    }
    FAKE_DISPATCH

    HRESULT PredictedHeight(DATE, double* height, tagResultCode* result) override
    {
        *height = 2.0;
        *result = m_loaded ? Result_Success : Result_NotInitialised;
        // The call succeeds even before a load; only the result code says that the port is not
        // initialised, while the height is 2.0 either way.
        return S_OK;
    }
    HRESULT PredictedHWLW(DATE, double, VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    // Gives 300 / 1440, about 0.208, after a successful load and 0 before it.
    HRESULT get_ZoneTime(double* offset) override
    {
        *offset = m_loaded ? 300.0 / 1440 : 0;
        return S_OK;
    }
    HRESULT HighestHW(double* m, tagResultCode* r) override { return Level(m, r); }
    HRESULT LowestHW(double* m, tagResultCode* r) override { return Level(m, r); }
    HRESULT HighestLW(double* m, tagResultCode* r) override { return Level(m, r); }
    HRESULT LowestLW(double* m, tagResultCode* r) override { return Level(m, r); }
    HRESULT get_TideType(int* type) override
    {
        *type = m_loaded ? 2 : 0;
        return S_OK;
    }
    HRESULT get_HeightAvailable(VARIANT_BOOL* v) override { return Flag(v); }
    HRESULT get_HWLWAvailable(VARIANT_BOOL* v) override { return Flag(v); }
    HRESULT get_LevelsAvailable(VARIANT_BOOL* v) override { return Flag(v); }
    HRESULT MeanSeaLevel(double* m, tagResultCode* r) override { return Level(m, r); }
    HRESULT get_DaysToSprings(double* days) override
    {
        *days = 1;
        return S_OK;
    }
    HRESULT get_HWLWApproximate(VARIANT_BOOL* v) override
    {
        *v = 0;
        return S_OK;
    }
    HRESULT HighestAstronomicalTide(double* m, tagResultCode* r) override { return Level(m, r); }
    HRESULT LowestAstronomicalTide(double* m, tagResultCode* r) override { return Level(m, r); }
    HRESULT Load(short nDAV, short nArea, BSTR data, BSTR number) override
    {
        return Finish(Loaded(m_clsid, nDAV, nArea, data, number, nullptr, IPortHarmonic3::iid));
    }
    // The reference port is noted by address alone, without AddRef, so the record is good for
    // comparing pointers and not for calling through them.
    HRESULT Load(short nDAV, short nArea, BSTR data, BSTR number, IPortHarmonic* reference) override
    {
        return Finish(Loaded(m_clsid, nDAV, nArea, data, number, reference, IPortNonHarmonic3::iid));
    }

private:
    // The latest load decides: a failure after a success makes the port uninitialised again. Any
    // success code counts as loaded, S_FALSE included, and the code is passed on unchanged.
    HRESULT Finish(HRESULT hr)
    {
        m_loaded = SUCCEEDED(hr);
        return hr;
    }
    HRESULT Level(double* m, tagResultCode* r)
    {
        *m = 1.0;
        *r = m_loaded ? Result_Success : Result_NotInitialised;
        return S_OK;
    }
    // COM's true is -1, all bits set, not 1.
    HRESULT Flag(VARIANT_BOOL* v)
    {
        *v = m_loaded ? -1 : 0;
        return S_OK;
    }

    com::CLSID m_clsid;
    bool m_loaded = false;
};

// Unlike the port, this object keeps no loaded state: its predictions are the same before a load,
// after it and after a failed one.
class CFakeStream final : public IStreamNonHarmonic2, public IStreamNonHarmonic, public CFakeObject<CFakeStream>
{
public:
    // The interfaces numbered 2 and the base ones share one pointer; the older pair gets the
    // IStreamNonHarmonic part of the object.
    HRESULT QueryInterface(com::REFIID iid, void** ppv) override
    {
        *ppv = nullptr;
        if (iid == com::IUnknown::iid || iid == com::IDispatch::iid || iid == ITidalStream2::iid ||
            iid == IStreamNonHarmonic2::iid)
            *ppv = static_cast<IStreamNonHarmonic2*>(this);
        else if (iid == IStreamNonHarmonic::iid || iid == ITidalStream::iid)
            *ppv = static_cast<IStreamNonHarmonic*>(this);
        if (!*ppv)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    FAKE_DISPATCH

    HRESULT PredictedVelocity(DATE, double* rate, double* bearing, tagResultCode* result) override
    {
        *rate = 1;
        *bearing = 45;
        *result = Result_Success;
        return S_OK;
    }
    HRESULT PredictedMaxEbbFlood(DATE, double, VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    HRESULT PredictedSlackWater(DATE, double, VARIANT*) override { return E_NOTIMPL; }
    HRESULT get_ZoneTime(double* offset) override
    {
        *offset = 0;
        return S_OK;
    }
    HRESULT get_DaysToSprings(double* days) override
    {
        *days = 1;
        return S_OK;
    }
    HRESULT TidalDiamondData(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT Load(short nDAV, short nArea, BSTR data, BSTR number, IPortHarmonic* reference) override
    {
        return Loaded(CLSID_StreamNonHarmonic, nDAV, nArea, data, number, reference, IStreamNonHarmonic2::iid);
    }
    // Refused without being recorded, so such a call leaves no trace in the script's loads.
    HRESULT Load_NonHarmonic(short, short, BSTR, BSTR, IPortNonHarmonic*) override { return E_NOTIMPL; }
};

// A creator is given no class identifier, so each class has its own instantiation with the
// identifier bound in. Scripted creation failures exist for the two harmonic classes only.
template <const com::CLSID& Clsid> HRESULT Create(com::IUnknown* outer, com::REFIID iid, void** ppv)
{
    *ppv = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    if (Clsid == CLSID_PortHarmonicZv && FAILED(g_script.createZv))
        return g_script.createZv;
    if (Clsid == CLSID_PortHarmonic && FAILED(g_script.createHarmonic))
        return g_script.createHarmonic;
    // Recorded after the scripted failures but before the interface query: a failed creation
    // leaves no entry, while an object that then refuses the interface does.
    g_script.created.push_back(Clsid);
    com::IUnknown* object = nullptr;
    if (Clsid == CLSID_StreamNonHarmonic)
        object = static_cast<IStreamNonHarmonic2*>(new CFakeStream);
    else
        object = static_cast<IPortHarmonic3*>(new CFakePort(Clsid));
    // This temporary reference keeps the object alive through the query. On success the count goes
    // 1, 2, 1 and the caller holds the last one; on refusal it goes 1, 0 and Release deletes the
    // object.
    object->AddRef();
    const HRESULT hr = object->QueryInterface(iid, ppv);
    object->Release();
    return hr;
}

struct SClass
{
    const com::CLSID& clsid;
    com::CreatorFn create;
};
// Class lookup, registration and unregistration all walk this table, so a new class needs an entry
// here; Create also has to choose its object type.
const SClass kClasses[] = {
    {CLSID_PortHarmonic, &Create<CLSID_PortHarmonic>},
    {CLSID_PortHarmonicZv, &Create<CLSID_PortHarmonicZv>},
    {CLSID_PortNonHarmonic, &Create<CLSID_PortNonHarmonic>},
    {CLSID_StreamNonHarmonic, &Create<CLSID_StreamNonHarmonic>},
};

// Looks up the module that contains this very function, which gives the library's file and not the
// test executable's. Empty when the lookup fails.
QString OwnPath()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&OwnPath), &info) || !info.dli_fname)
        return QString();
    return QString::fromLocal8Bit(info.dli_fname);
}
} // namespace

// The pointer is to a static object of the library: the caller must not free it.
FAKE_EXPORT zvtest::SFakeScript* FakeZvkesp_Script()
{
    return &g_script;
}

FAKE_EXPORT HRESULT DllCanUnloadNow()
{
    // The script lives in this library: it stays loaded for the test process.
    return S_FALSE;
}

FAKE_EXPORT HRESULT DllGetClassObject(com::REFCLSID clsid, com::REFIID iid, void** ppv)
{
    for (const SClass& c : kClasses)
        if (c.clsid == clsid)
        {
            // Held and released around the query in the same way as the object in Create.
            auto* factory = new com::CClassFactory(c.create, g_module);
            factory->AddRef();
            const HRESULT hr = factory->QueryInterface(iid, ppv);
            factory->Release();
            return hr;
        }
    *ppv = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

// Stores this library's path under each class's InprocServer32 key. The first key that cannot be
// created ends the run with E_FAIL, and classes already written stay registered.
FAKE_EXPORT HRESULT DllRegisterServer()
{
    const QString path = OwnPath();
    for (const SClass& c : kClasses)
    {
        reg::HKEY key = nullptr;
        const QString subKey = QStringLiteral("CLSID\\") + com::FormatGuid(c.clsid) + QStringLiteral("\\InprocServer32");
        if (reg::RegCreateKeyEx(reg::HKEY_CLASSES_ROOT, subKey, reg::KEY_SET_VALUE, &key, nullptr) != ERROR_SUCCESS)
            return E_FAIL;
        reg::SetString(key, QString(), path);
        reg::RegCloseKey(key);
    }
    return S_OK;
}

// Removes each class's whole key, not just InprocServer32. Results are ignored, so unregistering
// classes that were never registered also answers S_OK.
FAKE_EXPORT HRESULT DllUnregisterServer()
{
    for (const SClass& c : kClasses)
        reg::RegDeleteTree(reg::HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\") + com::FormatGuid(c.clsid));
    return S_OK;
}

// The command line argument is ignored; only the flag chooses between the two.
FAKE_EXPORT HRESULT DllInstall(BOOL install, const char16_t*)
{
    return install ? DllRegisterServer() : DllUnregisterServer();
}
