#pragma once
// What the application checks and starts before it creates any window, and releases when it ends. The
// checks look at the system the program runs on (system version, the run-time Qt against the build's, the
// libraries the toolkit runs on, the screen's colour depth); each can be switched off in the profile
// section "Debug". The first failure shows one error box that ends "<product> cannot be started." and the
// application ends without opening its main window.

#include "win/Types.h"

#include <QString>

namespace winx
{
class CSystemVersion;
}

namespace mfcx
{
class CAppInit
{
public:
    struct SModuleVersion
    {
        const char16_t* file;
        DWORD major;
        DWORD minor;
        DWORD build;
    };

    CAppInit();
    virtual ~CAppInit();
    CAppInit(const CAppInit&) = delete;
    CAppInit& operator=(const CAppInit&) = delete;

    // Every check and initialiser in order, stopping at the first failure.
    bool Run(const SModuleVersion* modules = nullptr, int count = 0);

    bool CheckWindowsVersion();
    bool CheckInternetExplorerVersion();
    // The toolkit's own table first, then the given one (null passes).
    bool CheckModuleDependencies(const SModuleVersion* modules, int count);
    bool CheckModuleVersions(const SModuleVersion* modules, int count);
    bool CheckDisplayMode();
    bool InitCommonControls();
    bool InitGdiPlus(bool report);
    // The COM layer's start on this thread; "OLE Initialisation failed." on failure.
    bool InitOle();
    bool LoadRichEditLibraries();

    // An error box of the text followed by GetCannotStartText.
    void ShowError(const QString& text);
    QString GetCannotStartText() const;

    // Releases what the initialisers started: sized icons, then icon sets, then the COM layer.
    void Shutdown();

    static const SModuleVersion kToolkitModules[];
    static const int kToolkitModuleCount;

protected:
    // The facts the checks look at, replaceable for tests.
    virtual winx::CSystemVersion GetSystemVersion() const;
    // False when the module cannot be found; version is major * 65536 + minor, 0 when it has no record.
    virtual bool GetModuleVersion(const QString& file, DWORD& version, DWORD& build) const;
    // The primary screen's bits per pixel; -1 when there is no screen to ask.
    virtual int GetDisplayDepth() const;
    virtual bool StartComLayer();
    virtual void StopComLayer();

private:
    QString m_applicationName;
    bool m_graphicsStarted = false;
    bool m_comStarted = false;
};

// The version of a module found by name (FindModulePath) from its version record; false when not found.
bool GetModuleVersion(const QString& file, DWORD& version, DWORD& build);
} // namespace mfcx
