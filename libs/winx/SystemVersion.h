#pragma once
// Facts about the operating system and the processor. On this system CSystemVersion describes the
// distribution (os-release), the kernel and the run-time Qt (whose text browser stands in for the web
// browser control); a Windows version record given to the constructor is named by the Windows rules, so
// reports made on Windows read the same here.

#include "win/Types.h"

#include <QString>

namespace winx
{
// What Windows reports about itself: the version record, the edition (GetProductInfo) and the few system
// metrics and processor facts that the name depends on.
struct SWindowsVersionRecord
{
    DWORD majorVersion = 0;
    DWORD minorVersion = 0;
    DWORD buildNumber = 0;
    DWORD platformId = 2; // 2: the NT family
    QString servicePack;  // "Service Pack 1"
    WORD servicePackMajor = 0;
    WORD servicePackMinor = 0;
    WORD suiteMask = 0;
    BYTE productType = 1; // 1 workstation, 2 domain controller, 3 server
    bool hasProductInfo = false;
    DWORD productInfo = 0;
    bool mediaCenter = false, starter = false, tabletPc = false, serverR2 = false;
    WORD processorArchitecture = 0;
    QString internetExplorerVersion;
};

class CSystemVersion
{
public:
    // This system: os-release, the kernel release and the run-time Qt version.
    CSystemVersion();
    explicit CSystemVersion(const SWindowsVersionRecord& record);

    bool IsAtLeast(unsigned major, unsigned minor, unsigned short servicePack) const;
    bool IsWindows2000OrLater() const { return IsAtLeast(5, 0, 0); }
    bool IsXPOrLater() const { return IsAtLeast(5, 1, 0); }
    bool IsVistaOrLater() const { return IsAtLeast(6, 0, 0); }

    // Windows: the browser version against "7.00.5730.1100" (Vista on) or "6.00.2600.0000 ". Here: the
    // run-time Qt against the Qt the program was built with.
    bool IsInternetExplorerSufficient() const;
    const QString& GetInternetExplorerVersion() const { return m_record.internetExplorerVersion; }

    QString GetWindowsName() const;
    QString GetDescription() const;
    QString GetEditionName() const;

    const SWindowsVersionRecord& GetRecord() const { return m_record; }

private:
    SWindowsVersionRecord m_record;
    bool m_windows = false;
    QString m_prettyName;
    QString m_kernelRelease;
};

// The PRETTY_NAME of an os-release text (quotes and escapes removed); NAME when it has none; empty.
QString ReadOsReleaseName(const QByteArray& osRelease);

class CSystemInfo
{
public:
    static constexpr WORD kArchitectureIntel = 0, kArchitectureIA64 = 6, kArchitectureAMD64 = 9,
                          kArchitectureUnknown = 0xFFFF;

    // This process: the build's architecture, processors online, page size, a 32-bit build on a 64-bit
    // kernel.
    CSystemInfo();
    CSystemInfo(WORD architecture, DWORD processors, DWORD pageSize, bool wow64)
        : m_architecture(architecture), m_processors(processors), m_pageSize(pageSize), m_wow64(wow64)
    {
    }

    WORD GetProcessorArchitecture() const { return m_architecture; }
    DWORD GetNumberOfProcessors() const { return m_processors; }
    DWORD GetPageSize() const { return m_pageSize; }
    bool IsWow64() const { return m_wow64; }

    // "AMD64 x 8 Page 4,096", " Wow64" added under emulation; numbers in the user's locale.
    QString GetDescription() const;

private:
    WORD m_architecture = kArchitectureUnknown;
    DWORD m_processors = 0;
    DWORD m_pageSize = 0;
    bool m_wow64 = false;
};
} // namespace winx
