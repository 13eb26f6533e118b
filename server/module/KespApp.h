#pragma once
// The server's application object: the two constituent tables shared by every prediction object, and the
// help settings. A shared library cannot refuse to load, so the start-up work runs once, at the first
// class-object request (EnsureInitialised), and that request fails when it cannot be done.

#include "engine/Harmonics.h"
#include "engine/HarmonicsZv.h"
#include "win/Types.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace tide
{
class CKespApp
{
public:
    // How help is shown: the defaults of the framework, or HTML help once a help file is configured.
    enum class HelpKind
    {
        WinHelp = 0,
        HtmlHelp = 1
    };
    static constexpr UINT ID_HELP = 57670;
    static constexpr DWORD kHelpContext = 1031;

    // Opens a help file at a topic. The default hands the file to the desktop's handler (xdg-open);
    // no handler of a help file takes a topic number, so the topic goes no further.
    using HelpOpener = std::function<void(const QString& file, DWORD context)>;

    CKespApp();
    CKespApp(const CKespApp&) = delete;
    CKespApp& operator=(const CKespApp&) = delete;
    ~CKespApp();

    const QString& GetAppName() const { return m_appName; }

    // Reads the "Help" setting and builds both tables; false when the tables cannot be built.
    bool InitInstance();
    // Lets the tables go (each lives on while a prediction object holds it).
    int ExitInstance();
    // InitInstance once per load; after a failure the next request tries again.
    bool EnsureInitialised();

    // Empty before start-up and after shut-down.
    std::shared_ptr<const CHarmonics> GetHarmonics() const;
    std::shared_ptr<const CHarmonicsZv> GetHarmonicsZv() const;

    const QString& GetHelpFilePath() const { return m_helpFilePath; }
    HelpKind GetHelpKind() const { return m_helpKind; }

    // The message map: ID_HELP goes to OnHelp. False for a command the application does not handle.
    bool OnCommand(UINT id);
    // Opens help topic kHelpContext of the help file when help is HTML help; otherwise does nothing.
    // True when it asked the opener.
    bool OnHelp();
    void SetHelpOpener(HelpOpener opener);

private:
    QString m_appName;
    QString m_helpFilePath;
    HelpKind m_helpKind = HelpKind::WinHelp;
    HelpOpener m_helpOpener;
    std::shared_ptr<const CHarmonicsZv> m_harmonicsZv;
    std::shared_ptr<const CHarmonics> m_harmonics;
    mutable std::mutex m_mutex;
    bool m_initialised = false;
};

// The one application object of the library.
CKespApp& App();

// The full path of the library (or program) this code was loaded from.
QString ModulePath();
} // namespace tide
