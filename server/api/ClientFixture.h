#pragma once
// The server as its client sees it, for tests: the library loaded at run time and registered into a
// registry of the test's own, and an initialised thread, so that objects are made by CLSID through
// activation and called through their interfaces only.

#include "api/ZvkespLib.h"
#include "com/Activation.h"
#include "com/ComPtr.h"
#include "com/ErrorInfo.h"
#include "testing/TemporaryRegistry.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace zvtest
{
class ClientFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_registry.IsValid());
        // Stays loaded for the process, as the client's own load of it does.
        static void* const library = dlopen(ZVKESP_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        using PfnRegister = HRESULT (*)();
        const auto registerServer = reinterpret_cast<PfnRegister>(dlsym(library, "DllRegisterServer"));
        ASSERT_NE(registerServer, nullptr);
        ASSERT_EQ(registerServer(), S_OK);
        ASSERT_TRUE(SUCCEEDED(com::CoInitialize(nullptr)));
    }
    void TearDown() override
    {
        com::CoFreeUnusedLibraries();
        com::CoUninitialize();
    }

    // The error information the failed call left on the thread, taken off it.
    static com::CComError TakeError(HRESULT hr) { return com::TakeErrorInfo(hr); }

    zvtest::TemporaryRegistry m_registry;
};
} // namespace zvtest
