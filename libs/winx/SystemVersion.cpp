/*
 * Turns facts about the operating system and the processor into names for display. A
 * CSystemVersion works in one of two modes set by its constructor: the default one reads the
 * distribution, kernel and Qt of this system, the other takes a Windows record and sets m_windows,
 * and the methods branch on that flag. Both modes share m_record, which holds either the kernel's
 * numbers or the Windows ones. For a record, GetDescription asks GetWindowsName, which joins a
 * base name, an edition where one applies, and VersionSuffix. CSystemInfo stands apart and draws
 * on the build and sysconf.
 */
#include "winx/SystemVersion.h"

#include "pmx/NumberText.h"
#include "winx/SystemRoot.h"
#include "winx/VersionString.h"

#include <QRegularExpression>

#include <sys/utsname.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace winx
{
namespace
{
struct SEdition
{
    DWORD type;
    const char16_t* name;
};

// Searched in order; the first match wins.
const SEdition kEditions[] = {
    {0x06, u"Business"},
    {0x10, u"Business N"},
    {0x12, u"HPC Edition"},
    {0x40, u"Server Hyper Core V"},
    {0x65, u"Windows 10 Home"},
    {0x63, u"Windows 10 Home China"},
    {0x62, u"Windows 10 Home N"},
    {0x64, u"Windows 10 Single Language"},
    {0x50, u"Server Datacenter (evaluation installation)"},
    {0x08, u"Server Datacenter (full installation)"},
    {0x0C, u"Server Datacenter (core installation)"},
    {0x27, u"Server Datacenter without Hyper-V (core installation)"},
    {0x25, u"Server Datacenter without Hyper-V (full installation)"},
    {0x04, u"Enterprise"},
    {0x46, u"Enterprise E"},
    {0x48, u"Server Enterprise (evaluation installation)"},
    {0x1B, u"Enterprise N"},
    {0x54, u"Enterprise N (evaluation installation)"},
    {0x0A, u"Server Enterprise (full installation)"},
    {0x0E, u"Server Enterprise (core installation)"},
    {0x29, u"Server Enterprise without Hyper-V (core installation)"},
    {0x0F, u"Server Enterprise for Itanium-based Systems"},
    {0x26, u"Server Enterprise without Hyper-V (full installation)"},
    {0x3C, u"Windows Essential Server Solution Additional"},
    {0x3E, u"Windows Essential Server Solution Additional SVC"},
    {0x3B, u"Windows Essential Server Solution Management"},
    {0x3D, u"Windows Essential Server Solution Management SVC"},
    {0x02, u"Home Basic"},
    {0x43, u"Home Basic E"},
    {0x05, u"Home Basic N"},
    {0x03, u"Home Premium"},
    {0x44, u"Home Premium E"},
    {0x1A, u"Home Premium N"},
    {0x22, u"Windows Home Server 2011"},
    {0x13, u"Windows Storage Server 2008 R2 Essentials"},
    {0x2A, u"Microsoft Hyper-V Server"},
    {0x1E, u"Windows Essential Business Server Management Server"},
    {0x20, u"Windows Essential Business Server Messaging Server"},
    {0x1F, u"Windows Essential Business Server Security Server"},
    {0x4D, u"Windows MultiPoint Server Premium (full installation)"},
    {0x4C, u"Windows MultiPoint Server Standard (full installation)"},
    {0x30, u"Professional"},
    {0x45, u"Professional E"},
    {0x31, u"Professional N"},
    {0x67, u"Professional with Media Center"},
    {0x32, u"Windows Small Business Server 2011 Essentials"},
    {0x36, u"Server For SB Solutions EM"},
    {0x33, u"Server For SB Solutions"},
    {0x37, u"Server For SB Solutions EM"},
    {0x18, u"Windows Server 2008 for Windows Essential Server Solutions"},
    {0x23, u"Windows Server 2008 without Hyper-V for Windows Essential Server Solutions"},
    {0x21, u"Server Foundation"},
    {0x09, u"Windows Small Business Server"},
    {0x19, u"Small Business Server Premium"},
    {0x3F, u"Small Business Server Premium (core installation)"},
    {0x38, u"Windows MultiPoint Server"},
    {0x4F, u"Server Standard (evaluation installation)"},
    {0x07, u"Server Standard"},
    {0x0D, u"Server Standard (core installation)"},
    {0x28, u"Server Standard without Hyper-V (core installation)"},
    {0x24, u"Server Standard without Hyper-V"},
    {0x34, u"Server Solutions Premium"},
    {0x35, u"Server Solutions Premium (core installation)"},
    {0x0B, u"Starter"},
    {0x42, u"Starter E"},
    {0x2F, u"Starter N"},
    {0x17, u"Storage Server Enterprise"},
    {0x2E, u"Storage Server Enterprise (core installation)"},
    {0x14, u"Storage Server Express"},
    {0x2B, u"Storage Server Express (core installation)"},
    {0x60, u"Storage Server Standard (evaluation installation)"},
    {0x15, u"Storage Server Standard"},
    {0x2C, u"Storage Server Standard (core installation)"},
    {0x5F, u"Storage Server Workgroup (evaluation installation)"},
    {0x16, u"Storage Server Workgroup"},
    {0x2D, u"Storage Server Workgroup (core installation)"},
    {0x01, u"Ultimate"},
    {0x47, u"Ultimate E"},
    {0x1C, u"Ultimate N"},
    {0x00, u"An unknown product"},
    {0x11, u"Web Server (full installation)"},
    {0x1D, u"Web Server (core installation)"},
    {0xABCDABCD, u"Unlicensed"},
};

// Begins with a blank because it is added straight to a name. Version 6.1, "Service Pack 1" and
// build 7601 give " Version 6.1 Service Pack 1(Build 7601)"; without a service pack the text is "
// Version 6.1 (Build 7601)".
QString VersionSuffix(const SWindowsVersionRecord& r)
{
    return u" Version %1.%2 %3(Build %4)"_s.arg(r.majorVersion)
        .arg(r.minorVersion)
        .arg(r.servicePack)
        .arg(r.buildNumber);
}

// Bits of suiteMask that can be set together, so the order in which they are tested decides the
// name: 0x0082 holds both the data center and the enterprise bit and is named Datacenter.
constexpr WORD kSuiteEnterprise = 0x0002, kSuiteDataCenter = 0x0080, kSuitePersonal = 0x0200,
               kSuiteBlade = 0x0400, kSuiteStorageServer = 0x2000, kSuiteComputeServer = 0x4000,
               kSuiteHomeServer = 0x8000;
constexpr BYTE kWorkstation = 1, kServer = 3;

// Names version 5.2 in two steps: a base name, then an edition tail for servers. R2 on AMD64 with
// the enterprise bit gives "Windows Server 2003 R2 Enterprise x64 Edition".
QString Name52(const SWindowsVersionRecord& r)
{
    QString name;
    if (r.serverR2)
        name = u"Windows Server 2003 R2"_s;
    else if (r.suiteMask & kSuiteStorageServer)
        name = u"Windows Storage Server 2003"_s;
    else if (r.suiteMask & kSuiteHomeServer)
        name = u"Windows Home Server"_s;
    else if (r.productType == kWorkstation && r.processorArchitecture == CSystemInfo::kArchitectureAMD64)
        name = u"Windows XP Professional x64 Edition"_s;
    else
        name = u"Windows Server 2003"_s;
    // Must come before the tails, or the x64 workstation would be called "Standard x64 Edition" as
    // well.
    if (r.productType == kWorkstation)
        return name;
    // Itanium has no standard tail: with neither bit set the base name stays as it is. The compute
    // cluster and blade bits count only on processors other than Itanium and AMD64.
    if (r.processorArchitecture == CSystemInfo::kArchitectureIA64)
    {
        if (r.suiteMask & kSuiteDataCenter)
            name += u" Datacenter Edition for Itanium-based Systems"_s;
        else if (r.suiteMask & kSuiteEnterprise)
            name += u" Enterprise Edition for Itanium-based Systems"_s;
    }
    else if (r.processorArchitecture == CSystemInfo::kArchitectureAMD64)
    {
        if (r.suiteMask & kSuiteDataCenter)
            name += u" Datacenter x64 Edition"_s;
        else if (r.suiteMask & kSuiteEnterprise)
            name += u" Enterprise x64 Edition"_s;
        else
            name += u" Standard x64 Edition"_s;
    }
    else if (r.suiteMask & kSuiteComputeServer)
        name += u" Compute Cluster Edition"_s;
    else if (r.suiteMask & kSuiteDataCenter)
        name += u" Datacenter Edition"_s;
    else if (r.suiteMask & kSuiteEnterprise)
        name += u" Enterprise Edition"_s;
    else if (r.suiteMask & kSuiteBlade)
        name += u" Web Edition"_s;
    else
        name += u" Standard Edition"_s;
    return name;
}

// Strips one pair of matching outer quotes, then drops each escaping backslash and keeps the
// character after it, so "A \"B\"" becomes A "B".
QString UnquoteOsReleaseValue(QString value)
{
    value = value.trimmed();
    // The size test keeps front() and back() off an empty value and stops a lone quote from being
    // taken as both ends of a pair.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i)
    {
        if (value[i] == u'\\' && i + 1 < value.size())
            ++i;
        out += value[i];
    }
    return out;
}
} // namespace

// A key given twice keeps its last value, and a PRETTY_NAME set to nothing counts as absent.
QString ReadOsReleaseName(const QByteArray& osRelease)
{
    QString pretty, name;
    for (const QByteArray& line : osRelease.split('\n'))
    {
        const QString text = QString::fromUtf8(line);
        // The key must start the line, so VERSION_CODENAME= is not taken for NAME=. 12 is the
        // length of PRETTY_NAME= and has to change with it, as 5 does for NAME=.
        if (text.startsWith(u"PRETTY_NAME="_s))
            pretty = UnquoteOsReleaseValue(text.mid(12));
        else if (text.startsWith(u"NAME="_s))
            name = UnquoteOsReleaseValue(text.mid(5));
    }
    return pretty.isEmpty() ? name : pretty;
}

CSystemVersion::CSystemVersion()
{
    // The file in /etc takes precedence over the one in /usr/lib. ReadSystemFile gives the same
    // empty result for a missing and an empty file, so both lead to the fallback; at most 65,536
    // bytes are read.
    QByteArray osRelease = ReadSystemFile(u"/etc/os-release"_s, 64 << 10);
    if (osRelease.isEmpty())
        osRelease = ReadSystemFile(u"/usr/lib/os-release"_s, 64 << 10);
    m_prettyName = ReadOsReleaseName(osRelease);
    if (m_prettyName.isEmpty())
        m_prettyName = u"Linux"_s;
    m_kernelRelease = QString::fromUtf8(ReadSystemFile(u"/proc/sys/kernel/osrelease"_s, 4096)).trimmed();
    if (m_kernelRelease.isEmpty())
    {
        // uname does not go through SystemPath, so under a test root without this file the real
        // kernel's release appears.
        utsname names{};
        if (uname(&names) == 0)
            m_kernelRelease = QString::fromUtf8(names.release);
    }
    // The kernel's numbers stand in the record; "6.1.0-13-amd64" gives 6, 1 and 0.
    static const QRegularExpression numbers(u"^(\\d+)\\.(\\d+)(?:\\.(\\d+))?"_s);
    // The third number is optional: a release such as 6.1-test gives build 0, since an uncaptured
    // group converts to 0. A release that does not match leaves all three at 0.
    const auto match = numbers.match(m_kernelRelease);
    m_record.platformId = 0;
    if (match.hasMatch())
    {
        m_record.majorVersion = match.captured(1).toUInt();
        m_record.minorVersion = match.captured(2).toUInt();
        m_record.buildNumber = match.captured(3).toUInt();
    }
    // qVersion() names the Qt loaded at run time; IsInternetExplorerSufficient sets it against
    // QT_VERSION_STR, which is fixed at build time.
    m_record.internetExplorerVersion = QString::fromLatin1(qVersion());
}

CSystemVersion::CSystemVersion(const SWindowsVersionRecord& record) : m_record(record), m_windows(true) {}

bool CSystemVersion::IsAtLeast(unsigned major, unsigned minor, unsigned short servicePack) const
{
    // Every Windows minimum the program asks for is met here.
    if (!m_windows)
        return true;
    if (m_record.platformId != 2)
        return false;
    if (m_record.majorVersion != major)
        return m_record.majorVersion > major;
    if (m_record.minorVersion != minor)
        return m_record.minorVersion > minor;
    // The number comes from the text, not from servicePackMajor. "Service Pack 2" gives 2; text in
    // another form gives 0 and meets only a minimum of 0.
    static const QRegularExpression pattern(u"^Service Pack\\s*(\\d+)"_s);
    const auto match = pattern.match(m_record.servicePack);
    const unsigned installed = match.hasMatch() ? match.captured(1).toUInt() : 0;
    return installed >= servicePack;
}

bool CSystemVersion::IsInternetExplorerSufficient() const
{
    const CVersionString installed(m_record.internetExplorerVersion);
    if (!m_windows)
        return installed >= CVersionString(QStringLiteral(QT_VERSION_STR));
    if (IsVistaOrLater())
        return installed >= CVersionString(u"7.00.5730.1100"_s);
    return installed >= CVersionString(u"6.00.2600.0000 "_s);
}

// Picks the base name by major, then minor version, and adds the suffix at the single exit at the
// end. A version without a rule returns empty, without a suffix; GetDescription then shows only
// the browser part.
QString CSystemVersion::GetWindowsName() const
{
    if (!m_windows)
        return {};
    const SWindowsVersionRecord& r = m_record;
    const bool workstation = r.productType == kWorkstation;
    QString name;
    const auto withEdition = [this](const QString& base) { return base + u" "_s + GetEditionName(); };
    if (r.majorVersion == 4)
        name = u"Microsoft Windows NT"_s;
    else if (r.majorVersion == 5 && r.minorVersion == 0)
        name = u"Microsoft Windows 2000"_s;
    else if (r.majorVersion == 5 && r.minorVersion == 1 && workstation)
    {
        name = u"Microsoft Windows XP"_s;
        if (r.mediaCenter)
            name += u" Media Center Edition"_s;
        else if (r.starter)
            name += u" Starter Edition"_s;
        else if (r.tabletPc)
            name += u" Tablet PC Edition"_s;
        name += (r.suiteMask & kSuitePersonal) ? u" Home Edition"_s : u" Professional"_s;
    }
    else if (r.majorVersion == 5 && r.minorVersion == 1 && r.productType == kServer)
    {
        name = u"Microsoft Windows .NET"_s;
        if (r.suiteMask & kSuiteDataCenter)
            name += u" DataCenter Server "_s;
        else if (r.suiteMask & kSuiteEnterprise)
            name += u" Enterprise Server"_s;
        else if (r.suiteMask == kSuiteBlade)
            name += u" Web Server"_s;
        else
            name += u" Server"_s;
    }
    else if (r.majorVersion == 5 && r.minorVersion == 2)
        name = Name52(r);
    else if (r.majorVersion == 6)
    {
        // Workstation and server releases share numbers, so productType decides: 6.1 is Windows 7
        // or Windows Server 2008 R2.
        switch (r.minorVersion)
        {
        case 0:
            name = withEdition(workstation ? u"Windows Vista"_s : u"Windows Server 2008"_s);
            break;
        case 1:
            name = withEdition(workstation ? u"Windows 7"_s : u"Windows Server 2008 R2"_s);
            break;
        case 2:
            name = withEdition(workstation ? u"Windows 8"_s : u"Windows Server 2012"_s);
            break;
        case 3:
            name = withEdition(workstation ? u"Windows 8.1"_s : u"Windows Server 2012 R2"_s);
            break;
        default:
            name = withEdition(QString());
            break;
        }
    }
    else if (r.majorVersion == 10)
        name = withEdition(workstation ? u"Windows 10"_s : u"Windows Server 2016"_s);
    else
        return {};
    return name + VersionSuffix(r);
}

QString CSystemVersion::GetDescription() const
{
    if (!m_windows)
        return m_prettyName + u" Version "_s + m_kernelRelease + u"  Qt "_s +
               m_record.internetExplorerVersion;
    QString text = m_record.platformId == 2 ? GetWindowsName() : u"Windows ??"_s;
    text += u"  IE "_s;
    text +=
        m_record.internetExplorerVersion.isEmpty() ? u" not installed"_s : m_record.internetExplorerVersion;
    return text;
}

QString CSystemVersion::GetEditionName() const
{
    // hasProductInfo separates a code that was not obtained from code 0, which has its own entry
    // in the table.
    if (!m_windows || !m_record.hasProductInfo)
        return {};
    for (const SEdition& e : kEditions)
        if (e.type == m_record.productInfo)
            return QString::fromUtf16(e.name);
    // Eight hex digits padded with zeros: code 0x7B gives 0x0000007b.
    return u"Unrecognised product 0x%1"_s.arg(m_record.productInfo, 8, 16, QChar(u'0'));
}

// The architecture is fixed when the program is built, so a 32-bit x86 build reports Intel even on
// a 64-bit kernel; targets not listed keep kArchitectureUnknown.
CSystemInfo::CSystemInfo()
{
#if defined(__x86_64__)
    m_architecture = kArchitectureAMD64;
#elif defined(__i386__)
    m_architecture = kArchitectureIntel;
#elif defined(__ia64__)
    m_architecture = kArchitectureIA64;
#endif
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    const long page = sysconf(_SC_PAGESIZE);
    // sysconf returns -1 on failure, which as a DWORD would become 4,294,967,295; 0 stands for
    // unknown instead.
    m_processors = processors > 0 ? DWORD(processors) : 0;
    m_pageSize = page > 0 ? DWORD(page) : 0;
    // Only a 32-bit build asks the kernel what machine it runs on; a 64-bit build keeps m_wow64
    // false.
    if constexpr (sizeof(void*) == 4)
    {
        utsname names{};
        m_wow64 = uname(&names) == 0 &&
                  (QByteArray(names.machine) == "x86_64" || QByteArray(names.machine) == "aarch64");
    }
}

QString CSystemInfo::GetDescription() const
{
    QString text;
    switch (m_architecture)
    {
    case kArchitectureIntel:
        text = u"Intel"_s;
        break;
    case kArchitectureIA64:
        text = u"IA64"_s;
        break;
    case kArchitectureAMD64:
        text = u"AMD64"_s;
        break;
    default:
        text = u"Unknown CPU"_s;
        break;
    }
    text += u" x "_s + pmx::FormatNumberWhole(m_processors, LOCALE_USER_DEFAULT);
    text += u" Page "_s + pmx::FormatNumberWhole(m_pageSize, LOCALE_USER_DEFAULT);
    if (m_wow64)
        text += u" Wow64"_s;
    return text;
}
} // namespace winx
