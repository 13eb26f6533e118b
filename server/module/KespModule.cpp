/*
 * Hands out class objects, counts the locks that keep the library loaded, and registers or
 * unregisters what the object map lists. GetClassObject finds the class in the map, makes sure the
 * application has started, and then takes the class object from a cache slot with the same index,
 * creating it on first use. Registration walks the same map and finishes with the type library and
 * a flush. The module and application objects at the end are the single instances behind Module()
 * and App().
 */
#include "module/KespModule.h"

#include "api/ZvkespLib.h"
#include "module/KespApp.h"
#include "module/PortHarmonic.h"
#include "module/PortHarmonicZv.h"
#include "module/PortNonHarmonic.h"
#include "module/PortObjects.h"
#include "module/StreamHarmonic.h"
#include "module/StreamNonHarmonic.h"
#include "module/StreamObjects.h"

#include <new>

namespace tide
{
namespace
{
// The order is that of registration, unregistration and class-object lookup. Area is created only by
// Areas and so has no entry.
const SObjectMapEntry kObjectMap[] = {
    {&CLSID_Areas, &com::CreateObject<CAreas>, u"Both"},
    {&CLSID_PortHarmonic, &com::CreateObject<CPortHarmonic>, u"Both"},
    {&CLSID_PortHarmonicZv, &com::CreateObject<CPortHarmonicZv>, u"Apartment"},
    {&CLSID_PortNonHarmonic, &com::CreateObject<CPortNonHarmonic>, u"Both"},
    {&CLSID_StreamHarmonic, &com::CreateObject<CStreamHarmonic>, u"Both"},
    {&CLSID_StreamNonHarmonic, &com::CreateObject<CStreamNonHarmonic>, u"Both"},
};

// The dual interfaces, which type-library registration makes known by name.
const com::STypeLibInterface kDualInterfaces[] = {
    {IArea::iid, u"IArea"},
    {IAreas::iid, u"IAreas"},
    {IPortHarmonic::iid, u"IPortHarmonic"},
    {IPortHarmonic2::iid, u"IPortHarmonic2"},
    {IPortHarmonic3::iid, u"IPortHarmonic3"},
    {IPortNonHarmonic::iid, u"IPortNonHarmonic"},
    {IPortNonHarmonic2::iid, u"IPortNonHarmonic2"},
    {IPortNonHarmonic3::iid, u"IPortNonHarmonic3"},
    {IStreamHarmonic::iid, u"IStreamHarmonic"},
    {IStreamHarmonic2::iid, u"IStreamHarmonic2"},
    {IStreamNonHarmonic::iid, u"IStreamNonHarmonic"},
    {IStreamNonHarmonic2::iid, u"IStreamNonHarmonic2"},
};

// The library id, version and locale are the same values GetDualTypeInfo passes to LoadRegTypeLib,
// so the two places must be changed together.
const com::STypeLibRegistration kTypeLibrary{LIBID_ZvkespLib,
                                             ZvkespLibMajorVersion,
                                             ZvkespLibMinorVersion,
                                             0x409,
                                             u"Pellmark Zelvane Server 3.0 Type Library",
                                             kDualInterfaces};

// Map positions index the module's cache of class objects, which has 8 slots. The six entries use
// slots 0 to 5; a ninth entry would need a larger kMaxClasses as well as a new limit here.
static_assert(std::size(kObjectMap) <= 8);
} // namespace

CKespModule::~CKespModule()
{
    // Each slot is emptied before its class object is released, so no slot is left pointing at a
    // released object. Slots never requested are null and are skipped.
    for (auto& slot : m_classObjects)
        if (com::IClassFactory* factory = slot.exchange(nullptr))
            factory->Release();
}

LONG CKespModule::Lock() noexcept
{
    return ++m_locks;
}

LONG CKespModule::Unlock() noexcept
{
    return --m_locks;
}

LONG CKespModule::GetLockCount() const noexcept
{
    return m_locks.load();
}

HRESULT CKespModule::CanUnloadNow() const noexcept
{
    // S_FALSE is also a success code, so a caller has to compare with S_OK and not merely test for
    // success.
    return m_locks.load() == 0 ? S_OK : S_FALSE;
}

HRESULT CKespModule::GetClassObject(com::REFCLSID clsid, com::REFIID iid, void** ppv) noexcept
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    for (std::size_t i = 0; i < std::size(kObjectMap); ++i)
    {
        // An unknown class is passed over before the start-up work, so asking for one builds no
        // tables.
        if (*kObjectMap[i].clsid != clsid)
            continue;
        // The start-up work that a library cannot do while it loads.
        if (!App().EnsureInitialised())
            return E_OUTOFMEMORY;
        // The acquire load pairs with the release store below: a thread that sees the pointer also
        // sees the finished class object, and needs no mutex once the slot is filled.
        com::IClassFactory* factory = m_classObjects[i].load(std::memory_order_acquire);
        if (!factory)
        {
            std::lock_guard lock(m_classObjectMutex);
            // Looked at again under the mutex, since another thread may have filled the slot
            // between the first look and the lock. Without this, two threads could each create a
            // class object and one would be lost.
            factory = m_classObjects[i].load(std::memory_order_acquire);
            if (!factory)
            {
                factory = new (std::nothrow) com::CClassFactory(kObjectMap[i].create, *this);
                if (!factory)
                    return E_OUTOFMEMORY;
                factory->AddRef(); // the cache's reference, which holds no lock
                m_classObjects[i].store(factory, std::memory_order_release);
            }
        }
        // QueryInterface gives the caller a reference separate from the cache's. When it refuses
        // iid, the class object stays cached for later requests.
        return factory->QueryInterface(iid, ppv);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CKespModule::RegisterServer() noexcept
{
    // Building the path and strings can throw, and an exception leaving a noexcept function would
    // end the process, so each one becomes a result code.
    try
    {
        const com::CRegistrar registrar(m_perUser);
        const QString path = ModulePath();
        for (const SObjectMapEntry& entry : kObjectMap)
        {
            const HRESULT hr =
                registrar.RegisterClass(*entry.clsid, path, QString::fromUtf16(entry.threadingModel));
            // An early return skips the remaining classes, the type library and the explicit
            // flush.
            if (FAILED(hr))
                return hr;
        }
        const HRESULT hr = registrar.RegisterTypeLib(kTypeLibrary, path);
        // An installer that reports success may be followed by a power cut: the registration is on the
        // disk first.
        return FAILED(hr) ? hr : registrar.Flush();
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    catch (...)
    {
        return E_UNEXPECTED;
    }
}

HRESULT CKespModule::UnregisterServer() noexcept
{
    try
    {
        const com::CRegistrar registrar(m_perUser);
        for (const SObjectMapEntry& entry : kObjectMap)
        {
            const HRESULT hr = registrar.UnregisterClass(*entry.clsid);
            if (FAILED(hr))
                return hr;
        }
        const HRESULT hr = registrar.UnregisterTypeLib(kTypeLibrary);
        // The flush runs only after every step succeeded, and its result becomes the answer, so a
        // failed write is not reported as success.
        return FAILED(hr) ? hr : registrar.Flush();
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    catch (...)
    {
        return E_UNEXPECTED;
    }
}

std::span<const SObjectMapEntry> CKespModule::ObjectMap()
{
    // The span views a static array, so it stays valid as long as the library is loaded.
    return kObjectMap;
}

const com::STypeLibRegistration& CKespModule::TypeLibrary()
{
    return kTypeLibrary;
}

// The module is made before the application object and so outlives it: shut-down lets the tables go
// first, then the class objects.
CKespModule g_module;
CKespApp g_app;

CKespModule& Module()
{
    return g_module;
}

CKespApp& App()
{
    return g_app;
}
} // namespace tide
