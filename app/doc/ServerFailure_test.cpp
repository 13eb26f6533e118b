#include "doc/ServerAccess.h"

#include "com/Activation.h"
#include "com/Guid.h"
#include "registry/Registry.h"
#include "testing/TemporaryRegistry.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{
// The server made for a station fails: the user is told why and what to do, once a run, instead of
// meeting only empty values.
TEST(ServerFailure, TheFirstFailureOfARunTellsItsCauseOnce)
{
    zvtest::TemporaryRegistry registry;
    ASSERT_TRUE(registry.IsValid());
    ASSERT_TRUE(SUCCEEDED(com::CoInitialize(nullptr)));
    std::vector<QString> told;
    const hv::ServerFailureNotice previous =
        hv::SetServerFailureNotice([&told](const QString& text) { told.push_back(text); });
    const auto create = []
    {
        try
        {
            (void)hv::CreateServerObject<IPortHarmonic3>(CLSID_PortHarmonic);
            return S_OK;
        }
        catch (const com::CComError& e)
        {
            return e.Error();
        }
    };

    EXPECT_EQ(create(), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(create(), REGDB_E_CLASSNOTREG);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], hv::ServerFailureMessage(REGDB_E_CLASSNOTREG));
    EXPECT_TRUE(told[0].startsWith(u"The tide prediction server is not registered"_s));
    EXPECT_TRUE(told[0].contains(u"scripts/run"_s));

    // Registered, but its library is gone (or cut short): the next run says so.
    reg::HKEY key = nullptr;
    ASSERT_EQ(reg::RegCreateKeyEx(reg::HKEY_CLASSES_ROOT,
                                  u"CLSID\\"_s + com::FormatGuid(CLSID_PortHarmonic) + u"\\InprocServer32"_s,
                                  reg::KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    ASSERT_EQ(reg::SetString(key, QString(), registry.Path(u"libZvkesp.so"_s)), ERROR_SUCCESS);
    reg::RegCloseKey(key);
    hv::SetServerFailureNotice([&told](const QString& text) { told.push_back(text); });
    EXPECT_EQ(create(), HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(told[1].contains(u"missing or damaged"_s));
    // The file is named with its folder, so the user knows which one to mend.
    EXPECT_TRUE(told[1].contains(u'(' + registry.Path(u"libZvkesp.so"_s) + u')'));
    EXPECT_EQ(hv::ServerFailureMessage(HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT), registry.Path(u"libZvkesp.so"_s)),
              told[1]);

    hv::SetServerFailureNotice(previous);
    com::CoUninitialize();
}
} // namespace
