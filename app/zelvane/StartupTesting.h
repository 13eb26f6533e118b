#pragma once
// The program started in the test's own process: a registry and home of its own, the prediction server
// registered there, the bundled areas as "Areas Root", a runtime folder of its own for the single-instance
// guard, and an application object that records its steps and the failures it reports instead of
// showing them.

#include "dockbase/DockMainFrameBase.h"
#include "env/Boundary.h"
#include "pmx/ProfileKeys.h"
#include "pmx/ProfilePrivate.h"
#include "pmx/ProfileRegistryKey.h"
#include "testing/ScopedEnv.h"
#include "testing/TemporaryRegistry.h"
#include "testing/TestData.h"
#include "testing/widgets/WidgetTest.h"
#include "win/Types.h"
#include "zelvane/HavrunApp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <memory>
#include <functional>
#include <vector>

namespace zvtest
{
class CRecordingApp : public CHavrunApp
{
public:
    std::vector<QString> steps;
    std::vector<env::SProblem> problems;
    // Stands in for the user in the page set-up dialog; without it the dialog is cancelled.
    std::function<bool(QPrinter&)> printSetup;

protected:
    void OnStep(const QString& step) override { steps.push_back(step); }
    void InstallFailureReporters() override
    {
        env::SetReporter([this](const env::SProblem& problem) { problems.push_back(problem); });
    }
    bool RunPrintSetupDialog(QPrinter& printer) override { return printSetup && printSetup(printer); }
};

class StartupFixture : public WidgetTest
{
protected:
    StartupFixture()
        : m_runtime(TemporaryRegistry::FolderTemplate()), m_shared(TemporaryRegistry::FolderTemplate()),
          m_runtimeEnv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()).constData()),
          m_sharedEnv("XDG_DATA_DIRS", QFile::encodeName(m_shared.path()).constData())
    {
        m_previousReporter = env::SetReporter([](const env::SProblem&) {});
        m_company = pmx::GetProfileCompanyName();
        m_product = pmx::GetProfileProductName();
        pmx::SetApplicationProfile(QStringLiteral("Pellmark"), QStringLiteral("Zelvane"));
        // The program finds the server through the registry, as on a user's machine.
        static void* const library = dlopen(ZVKESP_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (library)
            if (const auto registerServer = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllRegisterServer")))
                registerServer();
        SetAreasRoot(SourceFile(QStringLiteral("data/areas")));
        // No question on close.
        pmx::CProfilePrivate options(QStringLiteral("Options"));
        options.SetBool(QStringLiteral("Confirm Close Dialog"), false);
    }
    ~StartupFixture() override
    {
        m_app.reset();
        pmx::SetApplicationProfile(m_company, m_product);
        env::SetReporter(m_previousReporter);
    }

    static void SetAreasRoot(const QString& folder)
    {
        pmx::CProfileLocalMachine directories(QStringLiteral("Directories"));
        directories.SetEntry(QStringLiteral("Areas Root"));
        directories << folder;
    }
    // Where the program looks for "Notices.xml": the shared data folder of the test.
    QString NoticesFolder() const { return m_shared.filePath(QStringLiteral("Pellmark/Zelvane")); }

    CRecordingApp& Start(const QStringList& arguments = {QStringLiteral("Zelvane")})
    {
        m_app.reset();
        // Each start restores and saves the layout, as a new process would.
        dockbase::CDockMainFrameBase::ResetOnceFlags();
        m_app = std::make_unique<CRecordingApp>();
        m_started = m_app->InitInstance(arguments);
        return *m_app;
    }

    TemporaryRegistry m_registry{TemporaryRegistry::Home::Own};
    QTemporaryDir m_runtime;
    QTemporaryDir m_shared;
    CScopedEnv m_runtimeEnv;
    CScopedEnv m_sharedEnv;
    env::Reporter m_previousReporter;
    QString m_company;
    QString m_product;
    std::unique_ptr<CRecordingApp> m_app;
    bool m_started = false;
};
} // namespace zvtest
