/*
 * Turns a class identifier into an object by finding the server library in the registry, loading
 * it and asking it for a class object. CoCreateInstance goes through CoGetClassObject, which
 * refuses threads whose initialisation count is zero, then looks up the path and gets the library
 * from a shared map. That map is guarded by one mutex and keeps libraries loaded between calls,
 * until CoFreeUnusedLibraries removes those that agree to go. The initialisation state is per
 * thread and needs no lock.
 */
#include "com/Activation.h"

#include "com/ElfImage.h"
#include "com/Guid.h"
#include "registry/Registry.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>

namespace com
{
namespace
{
using PfnGetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
using PfnCanUnloadNow = HRESULT (*)();

struct SThreadInit
{
    int count = 0;
    DWORD model = 0;
};
thread_local SThreadInit t_init;

struct SServerLibrary
{
    void* handle = nullptr;
    PfnGetClassObject getClassObject = nullptr;
    PfnCanUnloadNow canUnloadNow = nullptr;
};

// Loaded libraries by the path their registration gives. The mutex is held across DllGetClassObject, so
// CoFreeUnusedLibraries cannot unload a library between finding it and its class object taking a lock.
std::mutex g_librariesMutex;
std::map<QString, SServerLibrary> g_libraries;

// A missing key, an unreadable value and an empty path all give REGDB_E_CLASSNOTREG, so callers
// see one answer for a class without a usable server. The key is closed before the result is
// tested, which covers both outcomes.
HRESULT FindInprocServerPath(REFCLSID clsid, QString* path)
{
    reg::HKEY key = nullptr;
    const QString subKey = QStringLiteral("CLSID\\") + FormatGuid(clsid) + QStringLiteral("\\InprocServer32");
    if (reg::RegOpenKeyEx(reg::HKEY_CLASSES_ROOT, subKey, reg::KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return REGDB_E_CLASSNOTREG;
    const DWORD result = reg::QueryString(key, QString(), path);
    reg::RegCloseKey(key);
    if (result != ERROR_SUCCESS || path->isEmpty())
        return REGDB_E_CLASSNOTREG;
    return S_OK;
}

// The caller must hold g_librariesMutex. The pointer handed back refers to the map's own entry;
// later insertions do not move it, but it dies when CoFreeUnusedLibraries erases the entry.
// Failures are not remembered, so the next request tries the file again.
HRESULT LoadLibrary(const QString& path, SServerLibrary** library)
{
    auto found = g_libraries.find(path);
    if (found != g_libraries.end())
    {
        *library = &found->second;
        return S_OK;
    }
    if (!QFileInfo(path).isFile())
        return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    // A library cut short would fault inside dlopen when its missing pages are touched.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    const auto fileSize = static_cast<std::uint64_t>(file.size());
    // Only the head of the file is read, at most kElfHeadLimit bytes, but the check also gets the
    // full size to compare against.
    if (!IsLoadableElfImage(file.read(qint64(std::min(fileSize, kElfHeadLimit))), fileSize))
        return HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT);
    file.close();
    // dlopen searches the system library directories for a name without a slash; the absolute path
    // makes it open the very file checked above. RTLD_NOW makes unresolved symbols fail here
    // instead of at a later call.
    void* handle =
        dlopen(QFileInfo(path).absoluteFilePath().toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT);
    SServerLibrary loaded;
    loaded.handle = handle;
    loaded.getClassObject = reinterpret_cast<PfnGetClassObject>(dlsym(handle, "DllGetClassObject"));
    loaded.canUnloadNow = reinterpret_cast<PfnCanUnloadNow>(dlsym(handle, "DllCanUnloadNow"));
    if (!loaded.getClassObject)
    {
        dlclose(handle);
        return CO_E_ERRORINDLL;
    }
    *library = &g_libraries.emplace(path, loaded).first->second;
    return S_OK;
}
} // namespace

QString InprocServerPath(REFCLSID clsid)
{
    QString path;
    return FindInprocServerPath(clsid, &path) == S_OK ? path : QString();
}

HRESULT CoInitializeEx(void*, DWORD coInit)
{
    // Other flags are masked off, so they cannot cause a mode mismatch: 0x6 and 0x2 both count as
    // the apartment model.
    const DWORD model = coInit & COINIT_APARTMENTTHREADED;
    if (t_init.count > 0)
    {
        if (t_init.model != model)
            return RPC_E_CHANGED_MODE;
        ++t_init.count;
        return S_FALSE;
    }
    t_init.count = 1;
    t_init.model = model;
    return S_OK;
}

HRESULT CoInitialize(void* reserved)
{
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

void CoUninitialize()
{
    if (t_init.count > 0)
        --t_init.count;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID iid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (t_init.count == 0)
        return CO_E_NOTINITIALIZED;
    // A context may name several server kinds; the in-process bit is enough. CLSCTX_ALL (0x17)
    // passes, CLSCTX_LOCAL_SERVER (0x4) alone does not.
    if (!(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    try
    {
        QString path;
        HRESULT hr = FindInprocServerPath(clsid, &path);
        if (FAILED(hr))
            return hr;
        std::lock_guard lock(g_librariesMutex);
        SServerLibrary* library = nullptr;
        hr = LoadLibrary(path, &library);
        if (FAILED(hr))
            return hr;
        return library->getClassObject(clsid, iid, ppv);
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // An aggregating outer object must first get the new object's own IUnknown, so any other
    // interface is refused before a library is loaded.
    if (outer && iid != IUnknown::iid)
        return CLASS_E_NOAGGREGATION;
    // The class's registration and what the new object reads of its settings: one look at each hive.
    const reg::CReadBatch batch;
    IClassFactory* factory = nullptr;
    HRESULT hr =
        CoGetClassObject(clsid, context, nullptr, IClassFactory::iid, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    hr = factory->CreateInstance(outer, iid, ppv);
    // The class object is released whether or not creation succeeded, and the caller gets the
    // result of CreateInstance.
    factory->Release();
    return hr;
}

HRESULT OleRun(IUnknown* object)
{
    return object ? S_OK : E_INVALIDARG;
}

void CoFreeUnusedLibraries()
{
    std::lock_guard lock(g_librariesMutex);
    for (auto it = g_libraries.begin(); it != g_libraries.end();)
    {
        const SServerLibrary& library = it->second;
        // A library that does not export DllCanUnloadNow is never unloaded, since nothing can tell
        // whether its objects are still in use.
        if (library.canUnloadNow && library.canUnloadNow() == S_OK)
        {
            // The handle is read from the map entry, so closing comes before erasing. erase
            // returns the next entry, which is why only the other branch advances.
            dlclose(library.handle);
            it = g_libraries.erase(it);
        }
        else
            ++it;
    }
}

int LoadedServerLibraryCount()
{
    std::lock_guard lock(g_librariesMutex);
    return static_cast<int>(g_libraries.size());
}
} // namespace com
