// The five entry points of the server library, exported by name; everything else stays inside.

#include "com/Interfaces.h"
#include "module/KespModule.h"

#define ZVKESP_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
// "user" in any letter case, and nothing after it.
bool IsUserCommand(const char16_t* commandLine)
{
    constexpr char16_t kUser[] = u"user";
    // Five steps cover the four letters and the terminator: "USER" matches, while "users" fails at
    // i = 4. A shorter text fails at its own terminator, so nothing beyond it is read.
    for (int i = 0; i < 5; ++i)
    {
        char16_t c = commandLine[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != kUser[i])
            return false;
        if (c == 0)
            break;
    }
    return true;
}
} // namespace

ZVKESP_EXPORT HRESULT DllCanUnloadNow()
{
    return tide::Module().CanUnloadNow();
}

ZVKESP_EXPORT HRESULT DllGetClassObject(com::REFCLSID rclsid, com::REFIID riid, void** ppv)
{
    return tide::Module().GetClassObject(rclsid, riid, ppv);
}

ZVKESP_EXPORT HRESULT DllRegisterServer()
{
    return tide::Module().RegisterServer();
}

ZVKESP_EXPORT HRESULT DllUnregisterServer()
{
    return tide::Module().UnregisterServer();
}

ZVKESP_EXPORT HRESULT DllInstall(BOOL bInstall, const char16_t* pszCmdLine)
{
    // Set before the branch below, so that registering and unregistering both run with it.
    if (pszCmdLine && IsUserCommand(pszCmdLine))
        tide::Module().SetPerUserRegistration(true);
    if (!bInstall)
        return DllUnregisterServer();
    const HRESULT hr = DllRegisterServer();
    // Takes back what a failed registration may have left behind. The caller still gets the
    // registration's own code, not that of the clean-up.
    if (FAILED(hr))
        DllUnregisterServer();
    return hr;
}
