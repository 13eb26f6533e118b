/*
 * Checks object creation, class factories, smart pointers, class activation and the ELF image
 * test. The object tests build CThing directly or through CClassFactory and watch two globals: a
 * live-object count and the result its construction should give. The activation tests run on a
 * fresh registry and an initialised thread, register a path for one class id and compare the
 * HRESULT CoCreateInstance gives for it. The globals outlive a test, so a test that changes them
 * has to bring them back.
 */
#include "com/Activation.h"
#include "com/ClassFactory.h"
#include "com/ComPtr.h"
#include "com/ElfImage.h"
#include "com/ObjectRoot.h"
#include "registry/Registry.h"
#include "testing/TemporaryRegistry.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <thread>

using namespace com;
using namespace Qt::StringLiterals;

namespace
{
constexpr CLSID kClass = MakeGuid("{0badc0de-0000-4000-8000-000000000001}");

struct IThing : IUnknown
{
    static constexpr IID iid = MakeGuid("{0badc0de-0000-4000-8000-0000000000aa}");
    virtual int Value() = 0;
};

class CModuleLocks final : public IModuleLock
{
public:
    LONG Lock() override { return ++count; }
    LONG Unlock() override { return --count; }
    LONG count = 0;
};

// Raised by CThing's constructor and lowered by its destructor, so 0 at the end means nothing
// leaked.
int g_alive = 0;
// What CThing::FinalConstruct returns; a failure code makes creation fail after the constructor
// has already run.
HRESULT g_finalConstruct = S_OK;

class CThing : public CComObjectRoot, public IThing
{
public:
    CThing() { ++g_alive; }
    ~CThing() { --g_alive; }
    HRESULT FinalConstruct() { return g_finalConstruct; }
    // IUnknown is answered through IThing, so both ids yield the same pointer; null for another id
    // reaches the caller as E_NOINTERFACE.
    IUnknown* FindInterface(REFIID iid) noexcept
    {
        return iid == IUnknown::iid || iid == IThing::iid ? static_cast<IThing*>(this) : nullptr;
    }
    int Value() override { return 42; }
};

TEST(ObjectRoot, CreatesCountsAndDestroys)
{
    CComPtr<IThing> thing;
    ASSERT_EQ(CreateObject<CThing>(nullptr, IThing::iid, reinterpret_cast<void**>(&thing)), S_OK);
    EXPECT_EQ(thing->Value(), 42);
    EXPECT_EQ(g_alive, 1);
    void* none = nullptr;
    EXPECT_EQ(thing->QueryInterface(IDispatch::iid, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    thing.Release();
    EXPECT_EQ(g_alive, 0);

    // A failed query or construction leaves nothing behind.
    EXPECT_EQ(CreateObject<CThing>(nullptr, IDispatch::iid, &none), E_NOINTERFACE);
    g_finalConstruct = E_ACCESSDENIED;
    EXPECT_EQ(CreateObject<CThing>(nullptr, IThing::iid, &none), E_ACCESSDENIED);
    // The global must be S_OK again before another test creates a CThing.
    g_finalConstruct = S_OK;
    EXPECT_EQ(g_alive, 0);
    EXPECT_EQ(CreateObject<CThing>(nullptr, IThing::iid, nullptr), E_POINTER);
}

TEST(ClassFactory, HeldOrLockedFactoryLocksTheModule)
{
    CModuleLocks module;
    // A new factory has no references, so the next AddRef brings it to 1, which takes no module
    // lock.
    auto* factory = new CClassFactory(&CreateObject<CThing>, module);
    factory->AddRef(); // the server's cached reference
    EXPECT_EQ(module.count, 0);
    {
        CComPtr<IClassFactory> held(factory);
        EXPECT_EQ(module.count, 1);
        CComPtr<IUnknown> outer; // any object stands in as the outer one
        ASSERT_EQ(held->CreateInstance(nullptr, IUnknown::iid, reinterpret_cast<void**>(&outer)), S_OK);
        void* p = nullptr;
        EXPECT_EQ(held->CreateInstance(outer, IThing::iid, &p), CLASS_E_NOAGGREGATION);
        EXPECT_EQ(held->CreateInstance(nullptr, IThing::iid, nullptr), E_POINTER);
        // Two locks now: the held reference and this call. Leaving the block gives up the first;
        // the second stays until LockServer(0).
        held->LockServer(1);
    }
    EXPECT_EQ(module.count, 1);
    factory->LockServer(0);
    EXPECT_EQ(module.count, 0);
    factory->Release();
}

TEST(SmartPtr, ThrowingPointerQueriesAndRefusesNullCalls)
{
    CComPtr<IUnknown> object;
    ASSERT_EQ(CreateObject<CThing>(nullptr, IUnknown::iid, reinterpret_cast<void**>(&object)), S_OK);
    CComSmartPtr<IThing> thing(object);
    ASSERT_TRUE(thing);
    EXPECT_EQ(thing->Value(), 42);
    CComSmartPtr<IDispatch> dispatch(thing);
    EXPECT_FALSE(dispatch) << "a missing interface is a null pointer";
    EXPECT_THROW(dispatch->GetTypeInfoCount(nullptr), CComError);
    EXPECT_THROW(dispatch.Release(), CComError);
    // Both pointers refer to the same CThing, so both must let go before the live count can fall
    // to 0.
    thing = nullptr;
    object.Release();
    EXPECT_EQ(g_alive, 0);
}

// A fresh registry, and this thread initialised.
class ActivationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_registry.IsValid());
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
    }
    void TearDown() override
    {
        CoUninitialize();
    }
    // Writes the path under the class's InprocServer32 key. Tests call it again for the same class
    // to swap the server, so the latest path is the one activation tries.
    void RegisterServer(const QString& path)
    {
        reg::HKEY key = nullptr;
        ASSERT_EQ(reg::RegCreateKeyEx(reg::HKEY_CLASSES_ROOT,
                                      u"CLSID\\"_s + FormatGuid(kClass) + u"\\InprocServer32"_s,
                                      reg::KEY_ALL_ACCESS, &key),
                  ERROR_SUCCESS);
        ASSERT_EQ(reg::SetString(key, QString(), path), ERROR_SUCCESS);
        reg::RegCloseKey(key);
    }
    zvtest::TemporaryRegistry m_registry;
};

TEST_F(ActivationTest, InitialisationIsCountedPerThreadAndModel)
{
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    // Balances only the S_FALSE call, which did count; the refused change of model did not.
    // SetUp's own initialisation is left for TearDown.
    CoUninitialize();
    // A new thread starts uninitialised although SetUp has initialised the test's own, hence
    // CO_E_NOTINITIALIZED first.
    std::thread(
        []
        {
            void* p = nullptr;
            EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, IUnknown::iid, &p), CO_E_NOTINITIALIZED);
            EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
            CoUninitialize();
            CoUninitialize(); // one too many does nothing
            // S_OK under the other model shows the count is back at exactly 0: had the extra call
            // taken it below, this would not be a first initialisation.
            EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
            CoUninitialize();
        })
        .join();
}

TEST_F(ActivationTest, FailuresToFindOrLoadTheServer)
{
    void* p = nullptr;
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, IUnknown::iid, &p), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, IUnknown::iid, nullptr), E_POINTER);

    RegisterServer(m_registry.Path(u"missing.so"_s));
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, IUnknown::iid, &p),
              HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
    // Only an in-process server is registered, so a request for a local server finds no class at
    // all rather than a file that will not load.
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_LOCAL_SERVER, IUnknown::iid, &p), REGDB_E_CLASSNOTREG);

    QFile text(m_registry.Path(u"text.so"_s));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a library");
    text.close();
    RegisterServer(text.fileName());
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, IUnknown::iid, &p),
              HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT));

    // A real library that is no server.
    RegisterServer(QStringLiteral(ZV_COM_RUNTIME_PATH));
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, IUnknown::iid, &p), CO_E_ERRORINDLL);
    EXPECT_EQ(p, nullptr);
    // No failed attempt leaves a library counted as loaded.
    EXPECT_EQ(LoadedServerLibraryCount(), 0);

    // The throwing pointer reports the failure.
    try
    {
        CComSmartPtr<IUnknown> object(kClass);
        ADD_FAILURE() << "no exception";
    }
    catch (const CComError& e)
    {
        EXPECT_EQ(e.Error(), CO_E_ERRORINDLL);
    }
}
constexpr qsizetype kInsideTheCode = 16 * 1024;

// Empty when the file cannot be opened; the callers' size assertions then stop the test.
QByteArray ReadWhole(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A registered library cut short (a broken copy) fails to load as one that cannot be loaded, before the
// loader maps it: mapped, its missing pages fault inside dlopen.
TEST_F(ActivationTest, ALibraryCutShortFailsToLoadWithoutMappingIt)
{
    // Its code alone takes more than 16 KiB; what follows the loaded segments (symbols, line tables) may
    // be missing without harm.
    const QByteArray whole = ReadWhole(QStringLiteral(ZV_COM_RUNTIME_PATH));
    // Strictly larger, so that the first 16384 bytes are really a cut and not the whole file.
    ASSERT_GT(whole.size(), kInsideTheCode);
    QFile cut(m_registry.Path(u"cut.so"_s));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(whole.first(kInsideTheCode));
    cut.close();
    RegisterServer(cut.fileName());
    void* p = nullptr;
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, IUnknown::iid, &p),
              HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT));
    EXPECT_EQ(LoadedServerLibraryCount(), 0);
}

TEST(ElfImage, OnlyAWholeLibraryOfThisMachineIsLoadable)
{
    const QByteArray whole = ReadWhole(QStringLiteral(ZV_COM_RUNTIME_PATH));
    ASSERT_GT(whole.size(), 64);
    // A copy of the library with one byte replaced. In the ELF header byte 1 belongs to the magic,
    // 4 is the class, 5 the byte order, and 18 starts the machine field.
    const auto changed = [&](int at, char value)
    {
        QByteArray bytes = whole;
        bytes[at] = value;
        return bytes;
    };
    const struct
    {
        const char* what;
        QByteArray image;
        // Given apart from the image, because the check can work from the head alone: 4096 bytes
        // pass when the size is the whole file's, while 16384 bytes with a size of 16384 fail, the
        // code reaching past the end.
        std::uint64_t fileSize;
        bool loadable;
    } cases[] = {
        {"the whole library", whole, std::uint64_t(whole.size()), true},
        {"its head, of the whole file", whole.first(4096), std::uint64_t(whole.size()), true},
        {"cut inside its code", whole.first(kInsideTheCode), std::uint64_t(kInsideTheCode), false},
        {"cut inside the header", whole.first(40), 40, false},
        {"the other class", changed(4, 1), std::uint64_t(whole.size()), false},
        {"the other byte order", changed(5, 2), std::uint64_t(whole.size()), false},
        {"another machine", changed(18, char(183)), std::uint64_t(whole.size()), false},
        {"not ELF", changed(1, 'X'), std::uint64_t(whole.size()), false},
        {"empty", QByteArray(), 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IsLoadableElfImage(c.image, c.fileSize), c.loadable);
    }
}
} // namespace
