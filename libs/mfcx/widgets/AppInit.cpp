/*
 * Decides whether the program may start and starts what it needs, in one chain that Run stops at
 * the first failure. A step that fails shows its own error box through ShowError and returns
 * false, so the caller need not report anything. The facts come from virtual getters. Two flags
 * remember what was started, which lets Shutdown follow a Run that stopped half way. The
 * destructor does not call Shutdown; the owner has to.
 */
#include "mfcx/widgets/AppInit.h"

#include "com/Activation.h"
#include "env/ContextScope.h"
#include "env/ErrorText.h"
#include "mfcx/Icon2.h"
#include "mfcx/widgets/Interaction.h"
#include "mfcx/widgets/SizedIcon.h"
#include "pmx/ProfileKeys.h"
#include "pmx/ProfilePrivate.h"
#include "winx/FileVersionInfo.h"
#include "winx/ModulePath.h"
#include "winx/SystemVersion.h"

#include <QGuiApplication>
#include <QScreen>

using namespace Qt::StringLiterals;

namespace mfcx
{
namespace
{
// A macro rather than a function, so that __LINE__ is that of the place where the text is used.
#define ZV_TEXT(text) QString::fromUtf16(env::TranslateText(text, __FILE__, __LINE__))

// Reads a "Debug" switch, default on, writing it back so that it exists after the first run.
bool DebugSwitch(const QString& name)
{
    pmx::CProfilePrivateDebug debug;
    // Text that is no switch value counts as the default: "nonsense" leaves the check on and is
    // rewritten as "1", while "0" stays and turns it off.
    return debug.GetBool(name, true, true);
}

QString Number(DWORD value)
{
    return QString::number(value);
}

QString Advice()
{
    // The empty literals around QT_VERSION_STR join with it into one UTF-16 literal, so the narrow
    // macro text needs no conversion at run time.
    return ZV_TEXT(u"Try installing version %1 or later of the Qt libraries").arg(u"" QT_VERSION_STR ""_s);
}
} // namespace

// The libraries the toolkit's windows run on, at the Qt the program is built for at least.
const CAppInit::SModuleVersion CAppInit::kToolkitModules[] = {
    {u"libQt6Core.so.6", 6, 4, 0},
    {u"libQt6Gui.so.6", 6, 4, 0},
    {u"libQt6Widgets.so.6", 6, 4, 0},
};
// The header declares the array without a bound, so its size can be taken only here, after the
// definition.
const int CAppInit::kToolkitModuleCount = int(std::size(kToolkitModules));

CAppInit::CAppInit() : m_applicationName(pmx::GetProfileProductName()) {}

CAppInit::~CAppInit() = default;

bool CAppInit::Run(const SModuleVersion* modules, int count)
{
    // The && chain fixes the order and skips everything after a failure, so the user sees one box
    // at most. If InitOle fails, the graphics flag is already set and the COM flag is not;
    // Shutdown then releases the icons and leaves the COM layer alone.
    return CheckWindowsVersion() && CheckInternetExplorerVersion() &&
           CheckModuleDependencies(modules, count) && CheckDisplayMode() && InitCommonControls() &&
           InitGdiPlus(true) && InitOle() && LoadRichEditLibraries();
}

bool CAppInit::CheckWindowsVersion()
{
    env::CContextScope scope(u"Checking windows version", nullptr, __FILE__, __LINE__);
    if (!DebugSwitch(u"Check Windows Version"_s))
        return true;
    const winx::CSystemVersion version = GetSystemVersion();
    if (version.IsAtLeast(5, 0, 4))
        return true;
    ShowError(ZV_TEXT(u"This system is:") + u"\n"_s + version.GetDescription() + u"\n\n"_s +
              ZV_TEXT(u"This application needs a more recent operating system.") + u"\n"_s);
    return false;
}

bool CAppInit::CheckInternetExplorerVersion()
{
    env::CContextScope scope(u"Checking Internet Explorer version", nullptr, __FILE__, __LINE__);
    if (!DebugSwitch(u"Check Internet Explorer Version"_s))
        return true;
    // Asked for again rather than kept from CheckWindowsVersion, so either check also works when
    // called by itself.
    const winx::CSystemVersion version = GetSystemVersion();
    if (version.IsInternetExplorerSufficient())
        return true;
    ShowError(version.GetDescription() + u"\n"_s +
              ZV_TEXT(u"This application needs version %1 or later of the Qt libraries.")
                  .arg(u"" QT_VERSION_STR ""_s));
    return false;
}

bool CAppInit::CheckModuleDependencies(const SModuleVersion* modules, int count)
{
    env::CContextScope scope(u"Checking module dependancies", nullptr, __FILE__, __LINE__);
    // When a toolkit library fails, the caller's table is not looked at and adds no second box.
    return CheckModuleVersions(kToolkitModules, kToolkitModuleCount) && CheckModuleVersions(modules, count);
}

bool CAppInit::CheckModuleVersions(const SModuleVersion* modules, int count)
{
    // An empty table passes before the switch is read, so it neither reads nor writes the profile
    // entry.
    if (modules == nullptr || count <= 0 || !DebugSwitch(u"Check Module Versions"_s))
        return true;
    for (int i = 0; i < count; ++i)
    {
        const SModuleVersion& row = modules[i];
        const QString file = QString::fromUtf16(row.file);
        QString requires_;
        // Both failure boxes below use this line, so it is built before the file is looked up. The
        // pointers come from temporary strings, which live until the end of this call; they must
        // not be stored for later use.
        env::FormatString4(
            requires_,
            env::TranslateText(u"%1 requires version %2.%3.%4 or later of this file.", __FILE__, __LINE__),
            reinterpret_cast<const char16_t*>(m_applicationName.utf16()),
            reinterpret_cast<const char16_t*>(Number(row.major).utf16()),
            reinterpret_cast<const char16_t*>(Number(row.minor).utf16()),
            reinterpret_cast<const char16_t*>(Number(row.build).utf16()));
        DWORD version = 0;
        DWORD build = 0;
        if (!GetModuleVersion(file, version, build))
        {
            QString missing;
            env::FormatString1(missing, env::TranslateText(u"%1 could not be found.", __FILE__, __LINE__),
                               row.file);
            ShowError(missing + u"\n"_s + requires_ + u"\n"_s + Advice());
            return false;
        }
        // Major and minor are packed as in the version record: 6.4 becomes 6 * 65536 + 4 = 393220.
        const DWORD required = row.major * 65536 + row.minor % 65536;
        // A version of 0 means the file carries no version record, and such a file passes. The
        // build counts only when major and minor are equal: against a required 6.4.2, 6.4.1 fails
        // and 6.5.0 passes, while 6.3.9 fails despite its higher build.
        if (version != 0 && (version < required || (version == required && build < row.build)))
        {
            QString detected;
            env::FormatString4(detected,
                               env::TranslateText(u"%1 version %2.%3.%4 detected.", __FILE__, __LINE__),
                               row.file, reinterpret_cast<const char16_t*>(Number(version >> 16).utf16()),
                               reinterpret_cast<const char16_t*>(Number(version & 0xFFFF).utf16()),
                               reinterpret_cast<const char16_t*>(Number(build).utf16()));
            ShowError(detected + u"\n"_s + requires_ + u"\n"_s + Advice());
            return false;
        }
    }
    return true;
}

bool CAppInit::CheckDisplayMode()
{
    env::CContextScope scope(u"Checking display mode", nullptr, __FILE__, __LINE__);
    if (!DebugSwitch(u"Check Display Mode"_s))
        return true;
    const int depth = GetDisplayDepth();
    // A negative depth means there is no screen to ask, which gets its own message; a depth of 8
    // bits or less falls through to the one about colours.
    if (depth < 0)
    {
        ShowError(ZV_TEXT(u"Error testing display"));
        return false;
    }
    if (depth > 8)
        return true;
    ShowError(ZV_TEXT(u"You must set your display to use 65536 or more colours."));
    return false;
}

bool CAppInit::InitCommonControls()
{
    // The toolkit's controls need no registration here.
    env::CContextScope scope(u"Initialising common controls ", nullptr, __FILE__, __LINE__);
    return true;
}

bool CAppInit::InitGdiPlus(bool /*report*/)
{
    // Qt's painting needs no start; what matters is that shutdown releases the icon images.
    env::CContextScope scope(u"Initialising GDIPlus", nullptr, __FILE__, __LINE__);
    // Shutdown releases the icons only when this is set, so the flag matters although nothing is
    // started here.
    m_graphicsStarted = true;
    return true;
}

bool CAppInit::InitOle()
{
    if (StartComLayer())
    {
        // Set on success only, because a failed start must not be paired with a StopComLayer.
        m_comStarted = true;
        return true;
    }
    ShowError(ZV_TEXT(u"OLE Initialisation failed."));
    return false;
}

bool CAppInit::LoadRichEditLibraries()
{
    // The rich edit control is a Qt widget; there is nothing to load.
    env::CContextScope scope(u"Initialising richedit libraries", nullptr, __FILE__, __LINE__);
    return true;
}

void CAppInit::ShowError(const QString& text)
{
    env::CContextScope scope(u"Displaying message box ", nullptr, __FILE__, __LINE__);
    AfxMessageBox(text + GetCannotStartText(), MB_OK | MB_ICONERROR);
}

QString CAppInit::GetCannotStartText() const
{
    return u"\n"_s + m_applicationName + ZV_TEXT(u" cannot be started.");
}

// Clearing each flag after its release makes a second call do nothing, which keeps the COM layer's
// start and stop balanced.
void CAppInit::Shutdown()
{
    if (m_graphicsStarted)
    {
        CSizedIcon::ReleaseAll();
        CIcon2::ReleaseAllImages();
        m_graphicsStarted = false;
    }
    if (m_comStarted)
    {
        StopComLayer();
        m_comStarted = false;
    }
}

winx::CSystemVersion CAppInit::GetSystemVersion() const
{
    return winx::CSystemVersion();
}

bool CAppInit::GetModuleVersion(const QString& file, DWORD& version, DWORD& build) const
{
    // The qualified name picks the free function; the bare name would find this member and recurse
    // without end.
    return mfcx::GetModuleVersion(file, version, build);
}

int CAppInit::GetDisplayDepth() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen == nullptr ? -1 : screen->depth();
}

bool CAppInit::StartComLayer()
{
    // SUCCEEDED accepts every success code, not just S_OK.
    return SUCCEEDED(com::CoInitialize(nullptr));
}

void CAppInit::StopComLayer()
{
    com::CoUninitialize();
}

// When the module is not found, version is 0 and build keeps the caller's value.
bool GetModuleVersion(const QString& file, DWORD& version, DWORD& build)
{
    version = 0;
    const QString path = winx::FindModulePath(file);
    if (path.isEmpty())
        return false;
    const winx::CFileVersionInfo info(path);
    version = info.m_fixed.dwFileVersionMS;
    // The upper half holds the third part of the version number; the fourth, in the lower half, is
    // dropped.
    build = info.m_fixed.dwFileVersionLS >> 16;
    return true;
}
} // namespace mfcx
