/*
 * Builds the two shared constituent tables on demand and routes the help command to a replaceable
 * opener. EnsureInitialised runs InitInstance under the mutex, which reads the help setting and
 * then fills both tables. The getters take the same mutex and hand out shared pointers, so a table
 * in use outlives ExitInstance. OnHelp acts only once a configured help file has switched the kind
 * to HTML help.
 */
#include "module/KespApp.h"

#include "pmx/ProfileRegistryKey.h"
#include "registry/Registry.h"

#include <QFileInfo>
#include <QProcess>

#include <dlfcn.h>

#include <new>

namespace tide
{
namespace
{
void OpenWithDesktop(const QString& file, DWORD /*context*/)
{
    QProcess::startDetached(QStringLiteral("xdg-open"), {file});
}
} // namespace

QString ModulePath()
{
    // dladdr finds the loaded object that contains this function's own address, so a library gets
    // its own path and not that of the program that loaded it.
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&ModulePath), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

CKespApp::CKespApp() : m_appName(QStringLiteral("Havrun Back-End Server")), m_helpOpener(OpenWithDesktop)
{
    // The framework's default help file: the module's own name with the help extension.
    const QFileInfo module(ModulePath());
    // completeBaseName drops only the last suffix: /usr/lib/a.b.so gives /usr/lib/a.b.HLP. Without
    // a module path the help path stays empty.
    if (!module.filePath().isEmpty())
        m_helpFilePath = module.absolutePath() + u'/' + module.completeBaseName() + QStringLiteral(".HLP");
}

CKespApp::~CKespApp()
{
    if (m_initialised)
        ExitInstance();
}

bool CKespApp::InitInstance()
{
    QString help;
    {
        pmx::CProfileRegistryKey key(reg::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Pellmark\\Havrun"));
        key.SetEntry(QStringLiteral("Help"));
        key >> help;
    }
    if (!help.isEmpty())
    {
        m_helpFilePath = help;
        m_helpKind = HelpKind::HtmlHelp;
    }
    try
    {
        m_harmonicsZv = std::make_shared<const CHarmonicsZv>();
        m_harmonics = std::make_shared<const CHarmonics>();
    }
    catch (const std::bad_alloc&)
    {
        // Both go together, so running out of memory on the second table does not leave the first
        // one published alone.
        m_harmonicsZv.reset();
        m_harmonics.reset();
        return false;
    }
    return true;
}

int CKespApp::ExitInstance()
{
    std::lock_guard lock(m_mutex);
    m_harmonicsZv.reset();
    m_harmonics.reset();
    m_initialised = false;
    return 0;
}

bool CKespApp::EnsureInitialised()
{
    // Held through the whole of InitInstance, so simultaneous first requests build the tables
    // once. The mutex is not recursive: InitInstance must not call the getters.
    std::lock_guard lock(m_mutex);
    if (!m_initialised)
    {
        try
        {
            m_initialised = InitInstance();
        }
        catch (...)
        {
            m_initialised = false;
        }
    }
    return m_initialised;
}

std::shared_ptr<const CHarmonics> CKespApp::GetHarmonics() const
{
    std::lock_guard lock(m_mutex);
    return m_harmonics;
}

std::shared_ptr<const CHarmonicsZv> CKespApp::GetHarmonicsZv() const
{
    std::lock_guard lock(m_mutex);
    return m_harmonicsZv;
}

bool CKespApp::OnCommand(UINT id)
{
    if (id != ID_HELP)
        return false;
    // The result is dropped on purpose of the return value below: the command counts as handled
    // even when no help was opened.
    OnHelp();
    return true;
}

bool CKespApp::OnHelp()
{
    if (m_helpKind != HelpKind::HtmlHelp || !m_helpOpener)
        return false;
    m_helpOpener(m_helpFilePath, kHelpContext);
    return true;
}

void CKespApp::SetHelpOpener(HelpOpener opener)
{
    m_helpOpener = std::move(opener);
}
} // namespace tide
