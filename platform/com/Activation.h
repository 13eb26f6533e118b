#pragma once
// Creating objects by class identifier. In-process servers only: the class's registration
// HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 names the server library, which is loaded with dlopen on
// first use and asked for the class object through its exported DllGetClassObject. A loaded library
// stays loaded until CoFreeUnusedLibraries finds that its DllCanUnloadNow answers S_OK.
//
// Threads: each thread that creates objects calls CoInitialize or CoInitializeEx first and CoUninitialize
// as often when done; the calls are counted per thread. The threading model given and the ThreadingModel
// of a registration are kept as written: there are no apartments, calls go straight to the object.

#include "com/Interfaces.h"
#include "win/Types.h"

#include <QString>

namespace com
{
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
constexpr DWORD CLSCTX_ALL =
    CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

// S_OK for the thread's first call, S_FALSE for each further one (which CoUninitialize must balance);
// RPC_E_CHANGED_MODE, not counted, when the thread was initialised with the other model.
HRESULT CoInitializeEx(void* reserved, DWORD coInit);
// CoInitializeEx with the apartment model.
HRESULT CoInitialize(void* reserved);
// Balances one successful CoInitialize(Ex); does nothing on a thread that is not initialised.
void CoUninitialize();

// The class object of clsid asked for iid. CO_E_NOTINITIALIZED on a thread without CoInitialize;
// REGDB_E_CLASSNOTREG when the class is not registered as an in-process server (or the context excludes
// in-process servers); HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) when the library named there does not
// exist, HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT) when it cannot be loaded and CO_E_ERRORINDLL when it
// does not export DllGetClassObject; otherwise what DllGetClassObject answers.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* serverInfo, REFIID iid, void** ppv);

// The class object's CreateInstance(outer, iid). E_POINTER for a null ppv; CLASS_E_NOAGGREGATION for an
// outer object with any iid but IUnknown.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** ppv);

// Puts an object into its running state. Every object here is in-process and always running: S_OK for
// any non-null object, E_INVALIDARG for null.
HRESULT OleRun(IUnknown* object);

// Unloads every loaded server library whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

// The library the class's registration names as its in-process server; empty when it names none.
QString InprocServerPath(REFCLSID clsid);

// How many server libraries are loaded now (for tests and diagnostics).
int LoadedServerLibraryCount();
} // namespace com
