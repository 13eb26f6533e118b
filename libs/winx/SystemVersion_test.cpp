/*
 * Pins down how version records and the running system turn into names, descriptions and yes-or-no
 * answers. The tests of Windows rules build a record by hand through Windows(), change single
 * fields and compare the exact text, blanks included, so they need no Windows machine. The tests
 * of the running machine use the default constructors and compare the result with what uname and
 * getconf print, fetched through ToolOutput. Where the outcome would depend on the machine, a
 * scoped system root or a scoped locale provider supplies fixed input instead.
 */
#include "winx/SystemRoot.h"
#include "winx/SystemVersion.h"

#include "pmx/LocaleProvider.h"
#include "testing/TestData.h"

#include <QProcess>
#include <QSysInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace winx;

namespace
{
// An empty string stands for failure: the program did not start, ran longer than 30 seconds or
// returned a non-zero exit code. Callers compare the result with a non-empty value or assert on
// it, so a missing tool shows up as a failed test.
QString ToolOutput(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Sets only the fields that nearly all cases differ in. The rest, such as platformId, suiteMask
// and hasProductInfo, keep the record's defaults, and a case overrides them afterwards.
SWindowsVersionRecord Windows(DWORD major, DWORD minor, DWORD build, BYTE productType,
                              const QString& servicePack = {})
{
    SWindowsVersionRecord r;
    r.majorVersion = major;
    r.minorVersion = minor;
    r.buildNumber = build;
    r.productType = productType;
    r.servicePack = servicePack;
    return r;
}
} // namespace

TEST(SystemVersion, WindowsNamesFollowVersionProductTypeSuiteAndEdition)
{
    struct SCase
    {
        SWindowsVersionRecord record;
        QString name;
    };
    std::vector<SCase> cases;
    // The record is taken by value, so a case can go on changing its variable after adding it;
    // netWeb is added twice this way with two suite masks.
    auto add = [&cases](SWindowsVersionRecord r, const QString& name) {
        cases.push_back({std::move(r), name});
    };

    // The pattern is name, edition, "Version 6.1 ", service pack, then the build in brackets. The
    // blank stands before the service pack and none follows it, which gives "6.1 Service Pack
    // 1(Build 7601)" here but "10.0 (Build 14393)" for a record without one.
    auto win7 = Windows(6, 1, 7601, 1, u"Service Pack 1"_s);
    win7.hasProductInfo = true;
    win7.productInfo = 0x30;
    add(win7, u"Windows 7 Professional Version 6.1 Service Pack 1(Build 7601)"_s);
    // A code the edition table lacks is shown as eight hexadecimal digits, so 0x99 becomes
    // 0x00000099 and stays readable in a report.
    auto unknownEdition = win7;
    unknownEdition.productInfo = 0x99;
    add(unknownEdition,
        u"Windows 7 Unrecognised product 0x00000099 Version 6.1 Service Pack 1(Build 7601)"_s);
    // productInfo still holds 0x30 here, but with hasProductInfo false it must be ignored. The
    // edition is then empty and both blanks around it remain.
    auto noProductInfo = win7;
    noProductInfo.hasProductInfo = false;
    add(noProductInfo, u"Windows 7  Version 6.1 Service Pack 1(Build 7601)"_s);
    // Product type 3 selects the server name; the same version 10.0 with type 1 is plain "Windows
    // 10" in the tests below.
    auto server2016 = Windows(10, 0, 14393, 3);
    server2016.hasProductInfo = true;
    server2016.productInfo = 0x07;
    add(server2016, u"Windows Server 2016 Server Standard Version 10.0 (Build 14393)"_s);
    auto vista = Windows(6, 0, 6002, 1, u"Service Pack 2"_s);
    vista.hasProductInfo = true;
    vista.productInfo = 0x06;
    add(vista, u"Windows Vista Business Version 6.0 Service Pack 2(Build 6002)"_s);
    add(Windows(6, 4, 9841, 1), u"  Version 6.4 (Build 9841)"_s); // 6.other: a blank and the (empty) edition

    add(Windows(4, 0, 1381, 1, u"Service Pack 6"_s),
        u"Microsoft Windows NT Version 4.0 Service Pack 6(Build 1381)"_s);
    add(Windows(5, 0, 2195, 3), u"Microsoft Windows 2000 Version 5.0 (Build 2195)"_s);
    auto xpHome = Windows(5, 1, 2600, 1, u"Service Pack 3"_s);
    xpHome.suiteMask = 0x0200;
    add(xpHome, u"Microsoft Windows XP Home Edition Version 5.1 Service Pack 3(Build 2600)"_s);
    // Both flags are set on purpose: the media centre name has to win over the tablet one.
    auto xpMediaCenter = Windows(5, 1, 2600, 1);
    xpMediaCenter.mediaCenter = true;
    xpMediaCenter.tabletPc = true;
    add(xpMediaCenter, u"Microsoft Windows XP Media Center Edition Professional Version 5.1 (Build 2600)"_s);
    // 0x0082 is 0x0080 and 0x0002 together. The second bit alone gives "Enterprise" in the 5.2
    // case below, so this checks that the data centre bit is looked at first.
    auto netDataCenter = Windows(5, 1, 2600, 3);
    netDataCenter.suiteMask = 0x0082;
    add(netDataCenter, u"Microsoft Windows .NET DataCenter Server  Version 5.1 (Build 2600)"_s);
    auto netWeb = Windows(5, 1, 2600, 3);
    netWeb.suiteMask = 0x0400;
    add(netWeb, u"Microsoft Windows .NET Web Server Version 5.1 (Build 2600)"_s);
    netWeb.suiteMask = 0x0410; // not exactly the blade suite
    add(netWeb, u"Microsoft Windows .NET Server Version 5.1 (Build 2600)"_s);
    add(Windows(5, 1, 2600, 2), u""_s); // a domain controller of 5.1 has no name

    auto xp64 = Windows(5, 2, 3790, 1);
    xp64.processorArchitecture = 9;
    add(xp64, u"Windows XP Professional x64 Edition Version 5.2 (Build 3790)"_s);
    auto r2 = Windows(5, 2, 3790, 3);
    r2.serverR2 = true;
    r2.processorArchitecture = 9;
    r2.suiteMask = 0x0002;
    add(r2, u"Windows Server 2003 R2 Enterprise x64 Edition Version 5.2 (Build 3790)"_s);
    auto itanium = Windows(5, 2, 3790, 3);
    itanium.processorArchitecture = 6;
    add(itanium, u"Windows Server 2003 Version 5.2 (Build 3790)"_s);
    // 0x4080 also contains the 0x0080 bit that means data centre in the 5.1 case above; the
    // cluster name must take precedence.
    auto cluster = Windows(5, 2, 3790, 3);
    cluster.suiteMask = 0x4080;
    add(cluster, u"Windows Server 2003 Compute Cluster Edition Version 5.2 (Build 3790)"_s);
    auto homeServer = Windows(5, 2, 3790, 3);
    homeServer.suiteMask = 0x8000;
    add(homeServer, u"Windows Home Server Standard Edition Version 5.2 (Build 3790)"_s);
    // Versions outside the known ranges give an empty name, not the nearest known one.
    add(Windows(5, 3, 1, 1), u""_s);
    add(Windows(11, 0, 1, 1), u""_s);

    for (const SCase& c : cases)
    {
        // The expected name identifies the failing case, as the loop carries on after a mismatch.
        // The cases that expect an empty name leave this trace blank.
        SCOPED_TRACE((c.name).toStdString());
        EXPECT_EQ(CSystemVersion(c.record).GetWindowsName(), c.name);
    }
}

TEST(SystemVersion, EditionTableIsSearchedInOrder)
{
    struct SCase
    {
        DWORD type;
        const char16_t* edition;
    };
    // Zero is an ordinary key with its own text, so a product type of 0 must not be taken for
    // missing information; only hasProductInfo says that. 0x1000 matches no entry and takes the
    // hexadecimal fallback.
    for (const SCase& c : {SCase{0x00, u"An unknown product"}, SCase{0x37, u"Server For SB Solutions EM"},
                           SCase{0x65, u"Windows 10 Home"}, SCase{0xABCDABCD, u"Unlicensed"},
                           SCase{0x1000, u"Unrecognised product 0x00001000"}})
    {
        auto r = Windows(10, 0, 19045, 1);
        r.hasProductInfo = true;
        r.productInfo = c.type;
        EXPECT_EQ(CSystemVersion(r).GetEditionName(), QString::fromUtf16(c.edition)) << c.type;
    }
}

TEST(SystemVersion, IsAtLeastComparesMajorMinorThenServicePack)
{
    const CSystemVersion sp3(Windows(5, 1, 2600, 1, u"Service Pack 3"_s));
    const CSystemVersion none(Windows(5, 1, 2600, 1));
    // "SP 3" is not of the form "Service Pack n", so no number is read from it and even a demand
    // for service pack 1 fails.
    const CSystemVersion odd(Windows(5, 1, 2600, 1, u"SP 3"_s));
    EXPECT_TRUE(sp3.IsAtLeast(5, 1, 2));
    EXPECT_TRUE(sp3.IsAtLeast(5, 1, 3));
    EXPECT_FALSE(sp3.IsAtLeast(5, 1, 4));
    EXPECT_FALSE(none.IsAtLeast(5, 1, 2));
    EXPECT_FALSE(odd.IsAtLeast(5, 1, 1));
    EXPECT_TRUE(none.IsAtLeast(5, 0, 9));
    EXPECT_TRUE(none.IsAtLeast(4, 9, 9));
    EXPECT_FALSE(none.IsAtLeast(5, 2, 0));
    EXPECT_TRUE(none.IsXPOrLater());
    EXPECT_FALSE(none.IsVistaOrLater());

    // The version alone would pass, being 5.1; the changed platform must make the answer false.
    auto nine = Windows(5, 1, 2600, 1);
    nine.platformId = 1;
    EXPECT_FALSE(CSystemVersion(nine).IsWindows2000OrLater());
}

TEST(SystemVersion, BrowserVersionCheckAndDescription)
{
    auto win10 = Windows(10, 0, 19041, 1);
    win10.internetExplorerVersion = u"9.11.19041.1"_s;
    EXPECT_TRUE(CSystemVersion(win10).IsInternetExplorerSufficient());
    EXPECT_EQ(CSystemVersion(win10).GetDescription(),
              u"Windows 10  Version 10.0 (Build 19041)  IE 9.11.19041.1"_s);

    // An empty browser version means no browser: the check fails, and the description says so
    // after an extra blank.
    win10.internetExplorerVersion.clear();
    EXPECT_FALSE(CSystemVersion(win10).IsInternetExplorerSufficient());
    EXPECT_EQ(CSystemVersion(win10).GetDescription(),
              u"Windows 10  Version 10.0 (Build 19041)  IE  not installed"_s);

    // These steps bracket the minimum for 5.1: build 2462 is too old, 2600 is just enough and 2900
    // is above it.
    auto xp = Windows(5, 1, 2600, 1);
    xp.internetExplorerVersion = u"6.00.2462.0000"_s;
    EXPECT_FALSE(CSystemVersion(xp).IsInternetExplorerSufficient());
    xp.internetExplorerVersion = u"6.00.2600.0000"_s; // the minimum's trailing blank is trimmed away
    EXPECT_TRUE(CSystemVersion(xp).IsInternetExplorerSufficient());
    xp.internetExplorerVersion = u"6.00.2900.2180"_s;
    EXPECT_TRUE(CSystemVersion(xp).IsInternetExplorerSufficient());
    xp.platformId = 1;
    EXPECT_EQ(CSystemVersion(xp).GetDescription(), u"Windows ??  IE 6.00.2900.2180"_s);
}

TEST(SystemVersion, ThisSystemIsDescribedFromOsReleaseKernelAndQt)
{
    const CSystemVersion system;
    EXPECT_TRUE(system.IsWindows2000OrLater());
    EXPECT_TRUE(system.IsXPOrLater());
    EXPECT_TRUE(system.IsVistaOrLater());
    EXPECT_TRUE(system.IsInternetExplorerSufficient());
    EXPECT_TRUE(system.GetWindowsName().isEmpty());
    // Outside Windows the Qt version at run time takes the browser's place, which is why the
    // sufficiency check above passes.
    EXPECT_EQ(system.GetInternetExplorerVersion(), QString::fromLatin1(qVersion()));
    const QString release = ToolOutput(u"uname"_s, {u"-r"_s});
    // Stops the test here, so that a failing uname is reported as such and not as a wrong
    // description.
    ASSERT_FALSE(release.isEmpty());
    // Only the end is compared, because the distribution's name in front differs between machines.
    EXPECT_TRUE(system.GetDescription().endsWith(u" Version "_s + release + u"  Qt "_s +
                                                 QString::fromLatin1(qVersion())))
        << system.GetDescription().toStdString();
}

TEST(SystemVersion, OsReleaseTextsFromAFixedTree)
{
    struct SCase
    {
        QByteArray text;
        QString name;
    };
    // The cases cover the order of preference (PRETTY_NAME before NAME, even when NAME comes
    // first), unquoted values, both kinds of quotes with backslash escapes, a last line without a
    // newline, and input with no usable key, which gives an empty name.
    const SCase cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         u"Debian GNU/Linux 12 (bookworm)"_s},
        {"NAME=Plain\n", u"Plain"_s},
        {"PRETTY_NAME='Single \\'quoted\\''\n", u"Single 'quoted'"_s},
        {"PRETTY_NAME=\"Escaped \\\"x\\\" \\\\ y\"", u"Escaped \"x\" \\ y"_s},
        {"garbage\n\x01\xff=\n", u""_s},
        {"", u""_s},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(ReadOsReleaseName(c.text), c.name) << c.text.toStdString();

    // Must stand before the objects below: each of them reads the system when it is constructed,
    // and so finds the fixed tree.
    const CScopedSystemRoot root(zvtest::SourceFile(u"libs/winx/testdata/system-a"_s));
    EXPECT_EQ(CSystemVersion().GetDescription(),
              u"Testix 7 (fixed) Version 6.1.0-99-test  Qt "_s + QString::fromLatin1(qVersion()));
    // Major and minor are parsed from the front of the kernel release, so "6.1.0-99-test" gives 6
    // and 1.
    EXPECT_EQ(CSystemVersion().GetRecord().majorVersion, 6u);
    EXPECT_EQ(CSystemVersion().GetRecord().minorVersion, 1u);
}

TEST(SystemInfo, DescriptionNamesArchitectureProcessorsAndPage)
{
    // The page size is written with the locale's group separator; without a fixed locale the
    // expected "4,096" would depend on the machine.
    pmx::CScopedLocaleProvider locale(pmx::CFixedLocaleProvider::EnglishUS());
    EXPECT_EQ(CSystemInfo(0, 8, 4096, true).GetDescription(), u"Intel x 8 Page 4,096 Wow64"_s);
    EXPECT_EQ(CSystemInfo(9, 16, 65536, false).GetDescription(), u"AMD64 x 16 Page 65,536"_s);
    EXPECT_EQ(CSystemInfo(6, 2, 8192, false).GetDescription(), u"IA64 x 2 Page 8,192"_s);
    EXPECT_EQ(CSystemInfo(12, 1, 4096, false).GetDescription(), u"Unknown CPU x 1 Page 4,096"_s);
    {
        // The same page size now reads 4.096, which shows that the separator comes from the
        // current provider and is not fixed in the code.
        pmx::CScopedLocaleProvider german(pmx::CFixedLocaleProvider::GermanDE());
        EXPECT_EQ(CSystemInfo(9, 1, 4096, false).GetDescription(), u"AMD64 x 1 Page 4.096"_s);
    }

    const CSystemInfo here;
    // The machine's online processors, not the ones this process may run on (nproc under taskset).
    EXPECT_EQ(QString::number(here.GetNumberOfProcessors()),
              ToolOutput(u"getconf"_s, {u"_NPROCESSORS_ONLN"_s}));
    EXPECT_EQ(QString::number(here.GetPageSize()), ToolOutput(u"getconf"_s, {u"PAGESIZE"_s}));
    // A 32-bit build on a 64-bit kernel also sees x86_64 from uname, so the pointer size is
    // checked too; on other machines this part is skipped.
    if (ToolOutput(u"uname"_s, {u"-m"_s}) == u"x86_64"_s && sizeof(void*) == 8)
    {
        EXPECT_EQ(here.GetProcessorArchitecture(), CSystemInfo::kArchitectureAMD64);
        EXPECT_FALSE(here.IsWow64());
    }
}
