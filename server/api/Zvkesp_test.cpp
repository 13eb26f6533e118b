// The server library as its client sees it: loaded at run time through the registry, never linked.

#include "api/ZvkespLib.h"
#include "com/Activation.h"
#include "com/ComPtr.h"
#include "registry/Registry.h"
#include "testing/TemporaryRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;
using com::CComPtr;
using com::IUnknown;

namespace
{
using PfnCanUnloadNow = HRESULT (*)();
using PfnGetClassObject = HRESULT (*)(com::REFCLSID, com::REFIID, void**);
using PfnRegister = HRESULT (*)();
using PfnInstall = HRESULT (*)(BOOL, const char16_t*);

// The exports of one loaded copy of the library. A copy under another path is a separate load with its
// own state, which the per-user tests need (per-user mode lasts for the rest of a load).
struct SExports
{
    // Is not closed by this struct, so copying an SExports or letting it go out of scope leaves
    // the library loaded and the function pointers valid.
    void* handle = nullptr;
    PfnCanUnloadNow canUnloadNow = nullptr;
    PfnGetClassObject getClassObject = nullptr;
    PfnRegister registerServer = nullptr;
    PfnRegister unregisterServer = nullptr;
    PfnInstall install = nullptr;

    explicit SExports(const QString& path)
    {
        // RTLD_NOW resolves the library's symbols at once, so an unresolved one fails here and not
        // in the middle of a test. RTLD_LOCAL keeps its symbols out of the lookup for libraries
        // loaded later, so separate copies do not bind to one another.
        handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        // Leaves the function pointers null; callers have to check the handle or the pointer
        // before they call through it.
        if (!handle)
            return;
        canUnloadNow = reinterpret_cast<PfnCanUnloadNow>(dlsym(handle, "DllCanUnloadNow"));
        getClassObject = reinterpret_cast<PfnGetClassObject>(dlsym(handle, "DllGetClassObject"));
        registerServer = reinterpret_cast<PfnRegister>(dlsym(handle, "DllRegisterServer"));
        unregisterServer = reinterpret_cast<PfnRegister>(dlsym(handle, "DllUnregisterServer"));
        install = reinterpret_cast<PfnInstall>(dlsym(handle, "DllInstall"));
    }
};

const QString kLibrary = QStringLiteral(ZVKESP_LIBRARY_PATH);

SExports& Library()
{
    // Loaded on the first call and then shared by the tests, so the module's state carries over
    // from one test to the next. Registration writes the path of this same file, which is why
    // canUnloadNow called here also sees the objects made through com::CoCreateInstance.
    static SExports exports(kLibrary);
    return exports;
}

struct SCoClass
{
    const char* name;
    com::CLSID clsid;
    // The exact text expected in the ThreadingModel value of the class.
    const char16_t* threadingModel;
};

// The classes the server registers and serves. Area is left out on purpose, since the tests expect
// it to be refused; a class added to the server's map needs a row here to be covered.
const SCoClass kObjectMap[] = {
    {"Areas", CLSID_Areas, u"Both"},
    {"PortHarmonic", CLSID_PortHarmonic, u"Both"},
    {"PortHarmonicZv", CLSID_PortHarmonicZv, u"Apartment"},
    {"PortNonHarmonic", CLSID_PortNonHarmonic, u"Both"},
    {"StreamHarmonic", CLSID_StreamHarmonic, u"Both"},
    {"StreamNonHarmonic", CLSID_StreamNonHarmonic, u"Both"},
};

// The path is relative: it works directly below HKEY_CLASSES_ROOT, and below the machine or user
// root once "Software\Classes\" is put in front.
QString ClsidKey(const com::CLSID& clsid)
{
    return u"CLSID\\"_s + com::FormatGuid(clsid);
}

bool KeyExists(reg::HKEY root, const QString& path)
{
    reg::HKEY key = nullptr;
    // Any failure to open counts as absence, a refused access included.
    if (reg::RegOpenKeyEx(root, path, reg::KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    reg::RegCloseKey(key);
    return true;
}

// The text value, or a null QString when the key or value is missing.
QString ReadString(reg::HKEY root, const QString& path, const QString& name = {})
{
    reg::HKEY key = nullptr;
    if (reg::RegOpenKeyEx(root, path, reg::KEY_READ, &key) != ERROR_SUCCESS)
        return QString();
    QString value;
    // Drops whatever a failed query may have left in the variable. Note that Qt compares a null
    // QString equal to an empty one, so a test that must tell a missing value from an empty one
    // needs isNull().
    if (reg::QueryString(key, name, &value) != ERROR_SUCCESS)
        value = QString();
    reg::RegCloseKey(key);
    return value;
}

// Subkey and value counts of a key.
std::pair<DWORD, DWORD> Counts(reg::HKEY root, const QString& path)
{
    reg::HKEY key = nullptr;
    // Stays at 99 when the key cannot be opened. A missing key then yields {99, 99} and fails the
    // comparison, where zeros could pass for an empty key.
    DWORD subKeys = 99, values = 99;
    if (reg::RegOpenKeyEx(root, path, reg::KEY_READ, &key) == ERROR_SUCCESS)
    {
        reg::RegQueryInfoKey(key, &subKeys, nullptr, &values, nullptr, nullptr);
        reg::RegCloseKey(key);
    }
    return {subKeys, values};
}

// A fresh registry per test, and an initialised thread.
class ZvkespClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT ends SetUp, and googletest then skips the test body.
        ASSERT_TRUE(m_registry.IsValid());
        ASSERT_NE(Library().handle, nullptr) << dlerror();
        // Tests for success in general, because CoInitialize returns S_FALSE, which is no failure,
        // on a thread that is already initialised.
        ASSERT_TRUE(SUCCEEDED(com::CoInitialize(nullptr)));
    }
    void TearDown() override
    {
        // Lets go of idle server libraries while the thread is still initialised. The smart
        // pointers in a test body are destroyed before this runs, so their objects no longer hold
        // a library.
        com::CoFreeUnusedLibraries();
        com::CoUninitialize();
    }

    // A separate load of the library from a copy in the test's folder.
    SExports LoadCopy()
    {
        // The first copy goes to copy-1/libZvkesp.so, the second to copy-2. It must be a real
        // copy: dlopen recognises a file it has already loaded, even through a link, and would
        // return the existing load with its state.
        const QString copy = m_registry.Path(u"copy-"_s + QString::number(++m_copies) + u"/libZvkesp.so"_s);
        // QFile::copy does not create folders, so the folder must exist first.
        QDir().mkpath(QFileInfo(copy).absolutePath());
        // EXPECT and not ASSERT, since ASSERT can be used only in functions that return void.
        // After a failed copy the returned pointers are null, which the calling test has to check.
        EXPECT_TRUE(QFile::copy(kLibrary, copy));
        return SExports(copy);
    }

    // Belongs to the fixture object, which googletest makes anew for each test, and outlives
    // TearDown. The library copies are placed in its folder.
    zvtest::TemporaryRegistry m_registry;
    int m_copies = 0;
};

TEST_F(ZvkespClient, ExportsOnlyTheFiveEntryPoints)
{
    SExports& lib = Library();
    EXPECT_NE(lib.canUnloadNow, nullptr);
    EXPECT_NE(lib.getClassObject, nullptr);
    EXPECT_NE(lib.registerServer, nullptr);
    EXPECT_NE(lib.unregisterServer, nullptr);
    EXPECT_NE(lib.install, nullptr);
    // The module's own functions and the layers linked into it stay inside.
    EXPECT_EQ(dlsym(lib.handle, "_ZN4tide6ModuleEv"), nullptr);
    // These are mangled C++ names and must follow any renaming of the functions, because dlsym
    // also returns null for a name that exists nowhere.
    EXPECT_EQ(dlsym(lib.handle, "_ZN3pvc9CTimeZone10GetDefaultEv"), nullptr);
    // The registry is not among them: the library uses the one copy of the process, as this program does.
    const void* registry = dlsym(lib.handle, "_ZN3reg12RegOpenKeyExEPNS_4SKeyERK7QStringjPS1_");
    // Equal addresses prove that program and library share one registry implementation, and so the
    // temporary registry set up by the fixture. The mangled name includes the parameter types, so
    // a changed signature of RegOpenKeyEx needs a new string above.
    EXPECT_EQ(registry, reinterpret_cast<const void*>(&reg::RegOpenKeyEx));
}

TEST_F(ZvkespClient, RegistrationWritesEachClassOfTheMapForAllUsers)
{
    ASSERT_EQ(Library().registerServer(), S_OK);

    const QString machineClasses = u"Software\\Classes\\"_s;
    for (const SCoClass& c : kObjectMap)
    {
        SCOPED_TRACE(c.name);
        const QString server = machineClasses + ClsidKey(c.clsid) + u"\\InprocServer32"_s;
        // One subkey, InprocServer32, and no values. That key in turn has no subkeys and two
        // values, the unnamed one with the library path and ThreadingModel, so anything extra that
        // registration wrote would show up in the counts.
        EXPECT_EQ(Counts(reg::HKEY_LOCAL_MACHINE, machineClasses + ClsidKey(c.clsid)),
                  std::make_pair(1u, 0u));
        EXPECT_EQ(Counts(reg::HKEY_LOCAL_MACHINE, server), std::make_pair(0u, 2u));
        EXPECT_EQ(ReadString(reg::HKEY_LOCAL_MACHINE, server), QFileInfo(kLibrary).absoluteFilePath());
        EXPECT_EQ(ReadString(reg::HKEY_LOCAL_MACHINE, server, u"ThreadingModel"_s),
                  QString::fromUtf16(c.threadingModel));
    }
    // Area has a script but no map entry; nothing goes per user.
    EXPECT_FALSE(KeyExists(reg::HKEY_CLASSES_ROOT, ClsidKey(CLSID_Area)));
    // The machine and user roots are read separately because HKEY_CLASSES_ROOT shows both together
    // and could not tell where a key was written.
    EXPECT_FALSE(KeyExists(reg::HKEY_CURRENT_USER, u"Software\\Classes\\CLSID"_s));

    // The type library and its dual interfaces; the custom port interfaces are not registered.
    const QString version = u"TypeLib\\"_s + com::FormatGuid(LIBID_ZvkespLib) + u"\\3.0"_s;
    EXPECT_EQ(ReadString(reg::HKEY_CLASSES_ROOT, version), u"Pellmark Zelvane Server 3.0 Type Library"_s);
    // The type library is registered under the path of the server library itself, not as a file of
    // its own.
    EXPECT_EQ(ReadString(reg::HKEY_CLASSES_ROOT, version + u"\\409\\win32"_s),
              QFileInfo(kLibrary).absoluteFilePath());
    EXPECT_EQ(ReadString(reg::HKEY_CLASSES_ROOT, version + u"\\FLAGS"_s), u"0"_s);
    const QString harmonic3 = u"Interface\\"_s + com::FormatGuid(IPortHarmonic3::iid);
    EXPECT_EQ(ReadString(reg::HKEY_CLASSES_ROOT, harmonic3), u"IPortHarmonic3"_s);
    EXPECT_EQ(ReadString(reg::HKEY_CLASSES_ROOT, harmonic3 + u"\\TypeLib"_s, u"Version"_s), u"3.0"_s);
    EXPECT_FALSE(KeyExists(reg::HKEY_CLASSES_ROOT, u"Interface\\"_s + com::FormatGuid(IPort3::iid)));
}

TEST_F(ZvkespClient, UnregistrationRemovesWhatRegistrationWrote)
{
    // Someone else's class and interface keys must survive.
    const QString other = u"CLSID\\{00000000-1111-2222-3333-444444444444}\\InprocServer32"_s;
    reg::HKEY key = nullptr;
    // This key has the same shape as a server's own entry, so it would be lost if unregistration
    // cleared the CLSID branch as a whole.
    ASSERT_EQ(reg::RegCreateKeyEx(reg::HKEY_CLASSES_ROOT, other, reg::KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    reg::RegCloseKey(key);

    ASSERT_EQ(Library().registerServer(), S_OK);
    // A stale value below a class key goes too: the class key is replaced whole.
    ASSERT_EQ(reg::RegCreateKeyEx(reg::HKEY_CLASSES_ROOT, ClsidKey(CLSID_PortHarmonic) + u"\\Stale"_s,
                                  reg::KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    // The handle is closed before unregistration, so that no open key takes part in the deletion.
    reg::RegCloseKey(key);
    ASSERT_EQ(Library().unregisterServer(), S_OK);

    for (const SCoClass& c : kObjectMap)
        EXPECT_FALSE(KeyExists(reg::HKEY_CLASSES_ROOT, ClsidKey(c.clsid))) << c.name;
    EXPECT_TRUE(KeyExists(reg::HKEY_CLASSES_ROOT, other));
    EXPECT_FALSE(KeyExists(reg::HKEY_CLASSES_ROOT, u"TypeLib\\"_s + com::FormatGuid(LIBID_ZvkespLib)));
    EXPECT_FALSE(KeyExists(reg::HKEY_CLASSES_ROOT, u"Interface\\"_s + com::FormatGuid(IPortHarmonic::iid)));
    // Unregistering again finds nothing to remove and is no failure.
    EXPECT_EQ(Library().unregisterServer(), S_OK);
}

TEST_F(ZvkespClient, RegistrationForAllUsersWithoutRightsFailsAndLeavesNothing)
{
    // Must be set before the calls below: it makes the machine part of the registry refuse
    // writing, which stands for a user without administrator rights.
    qputenv("PELLMARK_REGISTRY_MACHINE_READONLY", "1");
    EXPECT_EQ(Library().registerServer(), E_ACCESSDENIED);
    // Without a command line, install registers for all users and meets the same refusal as
    // registerServer.
    EXPECT_EQ(Library().install(1, nullptr), E_ACCESSDENIED);
    // "users" and "use" are not the per-user command.
    EXPECT_EQ(Library().install(1, u"users"), E_ACCESSDENIED);
    // One word is shorter and one longer than "user", so a comparison by prefix in either
    // direction would be caught here.
    EXPECT_EQ(Library().install(1, u"use"), E_ACCESSDENIED);
    // Looks at each class, so a registration that failed halfway and left its first keys behind is
    // noticed.
    for (const SCoClass& c : kObjectMap)
        EXPECT_FALSE(KeyExists(reg::HKEY_CLASSES_ROOT, ClsidKey(c.clsid))) << c.name;
}

TEST_F(ZvkespClient, InstallWithUserRegistersForTheCurrentUserOnly)
{
    // With the machine part closed to writing, success below shows that per-user registration
    // needs nothing from it.
    qputenv("PELLMARK_REGISTRY_MACHINE_READONLY", "1");
    // Calling install with "user" on the shared Library() would leave that load in per-user mode
    // and upset the tests that register for all users.
    SExports copy = LoadCopy();
    ASSERT_NE(copy.install, nullptr) << dlerror();
    // Upper case on purpose: the command is recognised regardless of case.
    ASSERT_EQ(copy.install(1, u"USER"), S_OK);

    const QString userClasses = u"Software\\Classes\\"_s;
    for (const SCoClass& c : kObjectMap)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadString(reg::HKEY_CURRENT_USER, userClasses + ClsidKey(c.clsid) + u"\\InprocServer32"_s,
                             u"ThreadingModel"_s),
                  QString::fromUtf16(c.threadingModel));
        EXPECT_FALSE(KeyExists(reg::HKEY_LOCAL_MACHINE, userClasses + ClsidKey(c.clsid)));
    }
    EXPECT_TRUE(
        KeyExists(reg::HKEY_CURRENT_USER, userClasses + u"TypeLib\\"_s + com::FormatGuid(LIBID_ZvkespLib)));

    // The per-user registration is what activation finds.
    CComPtr<IPortHarmonic3> port;
    EXPECT_EQ(port.CoCreateInstance(CLSID_PortHarmonic), S_OK);
    // Releases the object before its registration is removed.
    port.Release();

    // Per-user mode lasts for the rest of the load: unregistering removes the user's keys.
    ASSERT_EQ(copy.unregisterServer(), S_OK);
    EXPECT_FALSE(KeyExists(reg::HKEY_CURRENT_USER, userClasses + ClsidKey(CLSID_PortHarmonic)));
    EXPECT_FALSE(
        KeyExists(reg::HKEY_CURRENT_USER, userClasses + u"TypeLib\\"_s + com::FormatGuid(LIBID_ZvkespLib)));
}

TEST_F(ZvkespClient, InstallAndUninstallForAllUsers)
{
    // An unrecognised command is not an error. It is treated like none at all, so "use" registers
    // for all users when the rights are there.
    ASSERT_EQ(Library().install(1, u"use"), S_OK);
    EXPECT_TRUE(
        KeyExists(reg::HKEY_LOCAL_MACHINE, u"Software\\Classes\\"_s + ClsidKey(CLSID_StreamHarmonic)));
    // A first argument of 0 uninstalls, and a null command line again means all users.
    ASSERT_EQ(Library().install(0, nullptr), S_OK);
    EXPECT_FALSE(KeyExists(reg::HKEY_CLASSES_ROOT, ClsidKey(CLSID_StreamHarmonic)));
}

TEST_F(ZvkespClient, EveryClassOfTheMapIsCreatableByClsid)
{
    ASSERT_EQ(Library().registerServer(), S_OK);
    for (const SCoClass& c : kObjectMap)
    {
        // Declared inside the loop, so each object is released before the next class is created.
        CComPtr<IUnknown> object;
        EXPECT_EQ(object.CoCreateInstance(c.clsid), S_OK) << c.name;
        EXPECT_NE(object.p, nullptr) << c.name;
    }
    // Area is neither registered nor served by a class object.
    CComPtr<IUnknown> area;
    // Activation fails in the registry, before any library is asked. The direct call to
    // getClassObject below passes the registry by and gets the library's own answer, hence the
    // different code.
    EXPECT_EQ(area.CoCreateInstance(CLSID_Area), REGDB_E_CLASSNOTREG);
    void* factory = nullptr;
    EXPECT_EQ(Library().getClassObject(CLSID_Area, com::IClassFactory::iid, &factory),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(factory, nullptr);
    // The class is a served one, so the error can come only from the null out pointer.
    EXPECT_EQ(Library().getClassObject(CLSID_PortHarmonic, com::IClassFactory::iid, nullptr), E_POINTER);
}

// Which interfaces each class answers, and for which its error information is given.
struct SInterfaceCase
{
    const char* name;
    com::IID iid;
    // False means the query must fail with E_NOINTERFACE and leave the pointer null.
    bool answered;
    HRESULT errorInfo; // what ISupportErrorInfo says for it
};

void ExpectInterfaces(const com::CLSID& clsid, std::initializer_list<SInterfaceCase> cases)
{
    CComPtr<IUnknown> object;
    // A failed ASSERT leaves only this function; the calling test goes on with its next class.
    ASSERT_EQ(object.CoCreateInstance(clsid), S_OK);
    CComPtr<com::ISupportErrorInfo> support;
    ASSERT_EQ(object.QueryInterface(&support), S_OK);
    for (const SInterfaceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        void* p = nullptr;
        // A raw pointer receives the interface because the iid is known only at run time, so the
        // reference has to be released by hand below.
        const HRESULT hr = object->QueryInterface(c.iid, &p);
        EXPECT_EQ(hr, c.answered ? S_OK : E_NOINTERFACE);
        EXPECT_EQ(p != nullptr, c.answered);
        if (p)
        {
            // Every interface leads back to the one identity.
            auto* itf = static_cast<IUnknown*>(p);
            // COM requires a query for IUnknown to give the same pointer whichever interface it
            // starts from; clients compare objects that way. The cast from void* works because
            // each interface here has IUnknown as its first and only root.
            CComPtr<IUnknown> identity;
            EXPECT_EQ(itf->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(&identity)), S_OK);
            EXPECT_EQ(identity.p, object.p);
            itf->Release();
        }
        // Asked for refused interfaces as well, for which the answer must be S_FALSE.
        EXPECT_EQ(support->InterfaceSupportsErrorInfo(c.iid), c.errorInfo);
    }
}

TEST_F(ZvkespClient, PortsAnswerTheirInterfaces)
{
    ASSERT_EQ(Library().registerServer(), S_OK);
    // Both harmonic classes must pass the same table. Error information is promised only for the
    // first generation, IPortHarmonic and IPort; the newer interfaces are answered, yet give
    // S_FALSE.
    for (const com::CLSID& clsid : {CLSID_PortHarmonic, CLSID_PortHarmonicZv})
        ExpectInterfaces(clsid,
                         {{"IPortHarmonic3", IPortHarmonic3::iid, true, S_FALSE},
                          {"IPort3", IPort3::iid, true, S_FALSE},
                          {"IPortHarmonic2", IPortHarmonic2::iid, true, S_FALSE},
                          {"IPort2", IPort2::iid, true, S_FALSE},
                          {"IPortHarmonic", IPortHarmonic::iid, true, S_OK},
                          {"IPort", IPort::iid, true, S_OK},
                          {"IDispatch", com::IDispatch::iid, true, S_FALSE},
                          {"IReferencePort", IReferencePort::iid, true, S_FALSE},
                          {"IReferencePort_NonHarmonic", IReferencePort_NonHarmonic::iid, false, S_FALSE},
                          {"IPortNonHarmonic", IPortNonHarmonic::iid, false, S_FALSE},
                          {"ITidalStream", ITidalStream::iid, false, S_FALSE}});
    // Mirrors the harmonic table: the secondary port offers IReferencePort_NonHarmonic and refuses
    // IReferencePort, so no port claims to be both kinds.
    ExpectInterfaces(CLSID_PortNonHarmonic,
                     {{"IPortNonHarmonic3", IPortNonHarmonic3::iid, true, S_FALSE},
                      {"IPort3", IPort3::iid, true, S_FALSE},
                      {"IPortNonHarmonic2", IPortNonHarmonic2::iid, true, S_FALSE},
                      {"IPort2", IPort2::iid, true, S_FALSE},
                      {"IPortNonHarmonic", IPortNonHarmonic::iid, true, S_OK},
                      {"IPort", IPort::iid, true, S_OK},
                      {"IDispatch", com::IDispatch::iid, true, S_FALSE},
                      {"IReferencePort_NonHarmonic", IReferencePort_NonHarmonic::iid, true, S_FALSE},
                      {"IReferencePort", IReferencePort::iid, false, S_FALSE},
                      {"IPortHarmonic", IPortHarmonic::iid, false, S_FALSE}});
}

TEST_F(ZvkespClient, StreamsAndAreasAnswerTheirInterfaces)
{
    ASSERT_EQ(Library().registerServer(), S_OK);
    ExpectInterfaces(CLSID_StreamHarmonic, {{"IStreamHarmonic2", IStreamHarmonic2::iid, true, S_FALSE},
                                            {"ITidalStream2", ITidalStream2::iid, true, S_FALSE},
                                            {"IStreamHarmonic", IStreamHarmonic::iid, true, S_OK},
                                            {"ITidalStream", ITidalStream::iid, true, S_OK},
                                            {"IDispatch", com::IDispatch::iid, true, S_FALSE},
                                            {"IReferencePort", IReferencePort::iid, false, S_FALSE},
                                            {"IStreamNonHarmonic", IStreamNonHarmonic::iid, false, S_FALSE}});
    // A tidal diamond reads a reference port but is none itself, so it refuses that interface.
    ExpectInterfaces(CLSID_StreamNonHarmonic,
                     {{"IStreamNonHarmonic2", IStreamNonHarmonic2::iid, true, S_FALSE},
                      {"ITidalStream2", ITidalStream2::iid, true, S_FALSE},
                      {"IStreamNonHarmonic", IStreamNonHarmonic::iid, true, S_OK},
                      {"ITidalStream", ITidalStream::iid, true, S_OK},
                      {"IReferencePort_NonHarmonic", IReferencePort_NonHarmonic::iid, false, S_FALSE}});
    ExpectInterfaces(CLSID_Areas, {{"IAreas", IAreas::iid, true, S_OK},
                                   {"IDispatch", com::IDispatch::iid, true, S_FALSE},
                                   {"IArea", IArea::iid, false, S_FALSE}});
}

TEST_F(ZvkespClient, GenerationsShareOneObjectAndNewerBasesShareTheirTable)
{
    ASSERT_EQ(Library().registerServer(), S_OK);
    // The program's way: the Zv port asked for IPortHarmonic3 with the throwing pointer.
    IPortHarmonic3Ptr zv(CLSID_PortHarmonicZv);
    ASSERT_TRUE(zv);
    IPort3Ptr port3(zv);
    // IPortHarmonic3 derives from IPort3, so both pointers lead to the same table at the same
    // address.
    EXPECT_EQ(static_cast<void*>(port3.GetInterfacePtr()), static_cast<void*>(zv.GetInterfacePtr()));
    // Load is the last slot of IPortHarmonic3 and of IPortHarmonic: both refuse an empty record.
    EXPECT_EQ(zv->Load(1, 14, nullptr, nullptr), E_INVALIDARG);
    // Built by a query, since IPortHarmonic is not a base of IPortHarmonic3. Load is the fifteenth
    // port method in this table and the seventeenth in the other, so the same answer from both
    // shows that the two layouts agree with the server's.
    IPortHarmonicPtr first(zv);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Load(1, 14, nullptr, nullptr), E_INVALIDARG);
    // A port is no stream: the query gives a null pointer, no exception.
    ITidalStream2Ptr stream(zv);
    EXPECT_FALSE(stream);
    // The arrow operator throws on the null pointer before any call is made, so the null argument
    // never reaches a method.
    EXPECT_THROW(stream->get_ZoneTime(nullptr), com::CComError);
}

// A client object that aggregates a server object and counts the references it receives.
class COuter final : public IUnknown
{
public:
    HRESULT QueryInterface(com::REFIID iid, void** ppv) override
    {
        // The outer object answers for the identity itself. Passing this query on would return the
        // inner object's own IUnknown, and the aggregate would appear as two objects.
        if (iid == IUnknown::iid)
        {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        // Nothing can be passed on until the test has stored the inner object.
        return m_inner ? m_inner->QueryInterface(iid, ppv) : E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    // Only counts and never deletes, because the object lives on the test's stack.
    ULONG Release() override { return --m_refs; }

    // Starts at 1 for the test itself, so each reference taken by the inner object shows as a rise
    // above 1.
    std::atomic<ULONG> m_refs{1};
    // Holds one reference that the test releases by hand. Releases made through it go to the inner
    // object's own count and not to m_refs.
    IUnknown* m_inner = nullptr;
};

TEST_F(ZvkespClient, AggregationHandsOutTheInnerUnknownAndDelegates)
{
    ASSERT_EQ(Library().registerServer(), S_OK);
    COuter outer;
    void* p = nullptr;
    // Aggregated creation may ask only for IUnknown, because the outer object needs the one
    // interface that does not delegate to it. Asking for IPortHarmonic3 must fail and leave p
    // null.
    EXPECT_EQ(
        com::CoCreateInstance(CLSID_PortHarmonic, &outer, com::CLSCTX_INPROC_SERVER, IPortHarmonic3::iid, &p),
        CLASS_E_NOAGGREGATION);
    EXPECT_EQ(p, nullptr);

    ASSERT_EQ(com::CoCreateInstance(CLSID_PortHarmonic, &outer, com::CLSCTX_INPROC_SERVER, IUnknown::iid, &p),
              S_OK);
    outer.m_inner = static_cast<IUnknown*>(p);
    // Creation must leave no reference on the outer object. One kept by the inner object would
    // form a cycle that stops both from being freed.
    EXPECT_EQ(outer.m_refs, 1u);

    IPortHarmonic3* port = nullptr;
    ASSERT_EQ(outer.m_inner->QueryInterface(IPortHarmonic3::iid, reinterpret_cast<void**>(&port)), S_OK);
    EXPECT_EQ(outer.m_refs, 2u) << "an interface of the inner object counts on the outer object";
    // Its IUnknown is the outer object's.
    IUnknown* identity = nullptr;
    ASSERT_EQ(port->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(&identity)), S_OK);
    EXPECT_EQ(identity, &outer);
    // The count went from 1 to 2 with port and to 3 with identity; the two releases bring it back
    // through 2 to 1.
    identity->Release();
    port->Release();
    EXPECT_EQ(outer.m_refs, 1u);

    EXPECT_EQ(Library().canUnloadNow(), S_FALSE);
    // Drops the last reference to the inner object, which ends its life and lets the library go.
    outer.m_inner->Release();
    outer.m_inner = nullptr;
    EXPECT_EQ(Library().canUnloadNow(), S_OK);
}

TEST_F(ZvkespClient, CanUnloadNowWhileNothingHoldsTheLibrary)
{
    ASSERT_EQ(Library().registerServer(), S_OK);
    EXPECT_EQ(Library().canUnloadNow(), S_OK);

    CComPtr<IPortHarmonic3> port;
    ASSERT_EQ(port.CoCreateInstance(CLSID_PortHarmonic), S_OK);
    EXPECT_EQ(Library().canUnloadNow(), S_FALSE);
    // Idle libraries are dropped here, but this one answers S_FALSE to DllCanUnloadNow and must be
    // kept.
    com::CoFreeUnusedLibraries();
    EXPECT_EQ(com::LoadedServerLibraryCount(), 1) << "a library stays loaded while its objects live";
    port.Release();
    EXPECT_EQ(Library().canUnloadNow(), S_OK);

    // A held class object keeps it too, and so does a lock on a released one.
    CComPtr<com::IClassFactory> factory;
    ASSERT_EQ(com::CoGetClassObject(CLSID_StreamHarmonic, com::CLSCTX_INPROC_SERVER, nullptr,
                                    com::IClassFactory::iid, reinterpret_cast<void**>(&factory)),
              S_OK);
    EXPECT_EQ(Library().canUnloadNow(), S_FALSE);
    // The lock count is separate from the references to the class object, so it still holds the
    // library after factory is released.
    ASSERT_EQ(factory->LockServer(1), S_OK);
    factory.Release();
    EXPECT_EQ(Library().canUnloadNow(), S_FALSE);
    // Fetched again only to undo the lock: each LockServer(1) needs one LockServer(0), and no
    // pointer is left to call it on.
    CComPtr<com::IClassFactory> again;
    ASSERT_EQ(com::CoGetClassObject(CLSID_StreamHarmonic, com::CLSCTX_INPROC_SERVER, nullptr,
                                    com::IClassFactory::iid, reinterpret_cast<void**>(&again)),
              S_OK);
    ASSERT_EQ(again->LockServer(0), S_OK);
    again.Release();
    EXPECT_EQ(Library().canUnloadNow(), S_OK);

    com::CoFreeUnusedLibraries();
    // Counts the libraries held by activation. The handle in Library() keeps the code mapped all
    // the same, so its function pointers can still be called.
    EXPECT_EQ(com::LoadedServerLibraryCount(), 0);
    // Activation loads it again when asked.
    ASSERT_EQ(port.CoCreateInstance(CLSID_PortHarmonic), S_OK);
    EXPECT_EQ(com::LoadedServerLibraryCount(), 1);
}

TEST_F(ZvkespClient, ClassObjectsAreMadeOncePerClass)
{
    ASSERT_EQ(Library().registerServer(), S_OK);
    // Threads asking at once get the same class object.
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    // Sized before the threads start, with one element for each, so no two threads write to the
    // same place and the storage does not move.
    std::vector<void*> factories(kThreads, nullptr);
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back(
            [&factories, i] {
                // Calls the export directly and not through activation, so the worker threads need
                // no CoInitialize of their own.
                Library().getClassObject(CLSID_PortNonHarmonic, com::IClassFactory::iid,
                                         &factories[size_t(i)]);
            });
    // The results may be read only after all threads have finished writing them.
    for (auto& t : threads)
        t.join();
    for (void* f : factories)
    {
        EXPECT_EQ(f, factories[0]);
        // Each of the eight calls handed out a reference of its own, so the shared object is
        // released eight times.
        static_cast<com::IClassFactory*>(f)->Release();
    }
    // The library may keep the class object for later callers, but that alone must not count as
    // use once the callers' references are gone.
    EXPECT_EQ(Library().canUnloadNow(), S_OK);
}
} // namespace
