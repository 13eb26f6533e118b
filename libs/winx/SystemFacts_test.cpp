/*
 * Checks the memory, process counter and volume readers in two ways. Tests with a fixed tree hold
 * a CScopedSystemRoot, so that files read through SystemPath come from test data and the texts can
 * be compared exactly. Tests of the live system leave the root alone and compare with ps,
 * hostname, findmnt or free, and skip when ps, findmnt or free gives no usable output. The root
 * and the timer driver belong to the whole process, so they are changed through guards that must
 * end in reverse order.
 */
#include "winx/MemoryStatus.h"
#include "winx/PerformanceMonitor.h"
#include "winx/SystemRoot.h"
#include "winx/VolumeInfo.h"

#include "pmx/LocaleProvider.h"
#include "testing/TestData.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace winx;

namespace
{
QString Tree(const char16_t* name)
{
    return zvtest::SourceFile(u"libs/winx/testdata/"_s + QString::fromUtf16(name));
}

// Returns an empty string when the tool cannot start, runs past 30 seconds or exits with an error.
// Callers that split the text notice by counting: an empty string still gives one empty field,
// fewer than they ask for.
QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Timers by hand, so a process log can be started without an event loop.
class CIdleDriver : public ITickerTimerDriver
{
public:
    // SetTickerTimerDriver hands back the driver it replaces, which the destructor reinstalls.
    // Declare this object before a log that uses it, so that it outlives the log.
    CIdleDriver() : m_previous(SetTickerTimerDriver(this)) {}
    ~CIdleDriver() override { SetTickerTimerDriver(m_previous); }
    // No timer is kept, so ticks happen only when a test calls OnTik itself.
    TickerTimerId SetTimer(int) override { return 1; }
    void KillTimer(TickerTimerId) override {}

private:
    ITickerTimerDriver* m_previous;
};
} // namespace

TEST(ProcessLog, LineFromAFixedProcTree)
{
    const CScopedSystemRoot root(Tree(u"system-a"));
    CProcessLog log;
    ASSERT_TRUE(log.GetMonitor().IsAvailable());
    ASSERT_EQ(log.GetMonitor().GetCounterPaths().size(), 8);
    EXPECT_EQ(log.GetMonitor().GetCounterPaths()[6],
              u"\\\\"_s + GetComputerNameText() + u"\\Process("_s + GetProgramTitle() + u")\\Working Set"_s);
    // 100 s old, 3 s of processor time, 4 open files; the byte counts are the kB lines times 1024.
    const QString expected =
        u"   100    92160000        3.00     4   184320000   204800000  1638400000  1689600000"_s;
    // With no earlier reading to compare, 3 s of processor time over an age of 100 s gives 3.00
    // percent. The next line covers only the time since this one.
    EXPECT_EQ(log.GetLine(), expected);
    {
        pmx::CScopedLocaleProvider german(pmx::CFixedLocaleProvider::GermanDE());
        // The first two columns take 6 + 12 = 18 characters and the processor column ends at 30,
        // so only that column differs. The decimal point must stay a point under the German
        // locale.
        EXPECT_EQ(log.GetLine(),
                  expected.left(18) + u"        0.00"_s + expected.mid(30)); // no time has passed
    }
    EXPECT_EQ(CProcessLog::GetHeader(),
              u"Elapsed     Private    Processor Handle Page File    Page File   Working    Working\n"
              u"Time        Bytes      Time %    Count    Bytes      Bytes Peak  Set        Set Peak"_s);
}

TEST(ProcessLog, CountersThatCannotBeReadShowUnknown)
{
    const CScopedSystemRoot root(Tree(u"system-b"));
    CPerformanceMonitor monitor;
    // Adding succeeds for a known counter name even when this tree holds no value for it; the gap
    // only shows later as Unknown.
    ASSERT_TRUE(monitor.AddProcessCounter(u"Working Set"_s, u"%12.0f"_s));
    ASSERT_TRUE(monitor.AddProcessCounter(u"Handle Count"_s, u"%6.0f"_s));
    ASSERT_TRUE(monitor.AddProcessCounter(u"Working Set Peak"_s, u"%12.0f"_s));
    ASSERT_TRUE(monitor.AddProcessCounter(u"Page File Bytes"_s, u""_s));
    // A refused counter takes no place in the list, which is why four values come back below. The
    // three calls after it each change one part of a valid path: the instance, the computer, then
    // the object.
    EXPECT_FALSE(monitor.AddProcessCounter(u"Virtual Bytes"_s, u"%12.0f"_s));
    EXPECT_FALSE(
        monitor.AddCounter(GetComputerNameText(), u"Process"_s, u"someone-else"_s, u"Working Set"_s, {}));
    EXPECT_FALSE(monitor.AddCounter(u"elsewhere"_s, u"Process"_s, GetProgramTitle(), u"Working Set"_s, {}));
    EXPECT_FALSE(
        monitor.AddCounter(GetComputerNameText(), u"Memory"_s, GetProgramTitle(), u"Working Set"_s, {}));

    pmx::CScopedLocaleProvider english(pmx::CFixedLocaleProvider::EnglishUS());
    QStringList values;
    // The result counts the counters that could be read, while the list holds one text for each
    // counter added, in the order of adding.
    EXPECT_EQ(monitor.GetValues(values), 2);
    EXPECT_EQ(values, (QStringList{u"  1638400000"_s, u"Unknown"_s, u"Unknown"_s, u"184,320,000.00"_s}));
}

TEST(ProcessLog, WithoutProcNothingIsAvailable)
{
    QTemporaryDir empty;
    const CScopedSystemRoot root(empty.path());
    CProcessLog log;
    EXPECT_FALSE(log.GetMonitor().IsAvailable());
    EXPECT_TRUE(log.GetMonitor().GetCounterPaths().isEmpty());
    EXPECT_EQ(log.GetLine(), u"Performance monitoring is not available on this operating system"_s);
    // Nothing is written to the list in this state, so callers must look at the returned 0.
    QStringList values{u"kept"_s};
    EXPECT_EQ(log.GetMonitor().GetValues(values), 0);
    EXPECT_EQ(values, QStringList{u"kept"_s});
}

TEST(ProcessLog, TicksAppendToAnExistingLogAndStopAtTheFirstFailure)
{
    const CIdleDriver driver;
    const CScopedSystemRoot root(Tree(u"system-a"));
    QTemporaryDir folder;
    const QString path = folder.filePath(u"process.log"_s);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("header\n");
    }
    CProcessLog log;
    log.SetPath(path);
    ASSERT_TRUE(log.StartSeconds(60));
    log.OnTik(TickerNumber<1>{});
    log.OnTik(TickerNumber<1>{});
    EXPECT_TRUE(log.IsActive());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The header and two log lines each end in a newline, so splitting gives three texts and an
    // empty fourth.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1].left(6), "   100");
    EXPECT_EQ(lines[3], "");

    CProcessLog missing;
    missing.SetPath(folder.filePath(u"never-made.log"_s));
    // Starting does not report the missing file; the first tick finds it, stops the log and does
    // not create the file.
    ASSERT_TRUE(missing.StartSeconds(60));
    missing.OnTik(TickerNumber<1>{});
    EXPECT_FALSE(missing.IsActive());
    EXPECT_FALSE(QFile::exists(folder.filePath(u"never-made.log"_s)));
}

TEST(ProcessLog, FormatsOnlyOneNumberWithoutTheLocale)
{
    struct SCase
    {
        const char16_t* format;
        double value;
        const char16_t* text;
    };
    // One floating-point conversion is accepted, with text and %% around it; other kinds of
    // conversion or a second one give an empty text. 99.5 without decimals rounds to 100, padded
    // to six places, and 12.34 in %5.1f becomes a blank and 12.3.
    const SCase cases[] = {
        {u"%6.f", 99.5, u"   100"},
        {u"%12.2f", 1234.5, u"     1234.50"},
        {u"%.1e", 1500.0, u"1.5e+03"},
        {u"%d", 1, u""},
        {u"%s", 1, u""},
        {u"%f %f", 1, u""},
        {u"%n", 1, u""},
        {u"load %5.1f%%", 12.34, u"load  12.3%"},
    };
    pmx::CScopedLocaleProvider german(pmx::CFixedLocaleProvider::GermanDE());
    for (const SCase& c : cases)
        EXPECT_EQ(CPerformanceMonitor::FormatValue(QString::fromUtf16(c.format), c.value),
                  QString::fromUtf16(c.text))
            << QString::fromUtf16(c.format).toStdString();
}

// This process's counters against ps: memory in KiB within a tenth, elapsed time within a few seconds.
TEST(ProcessLog, LiveCountersAgreeWithPs)
{
    CPerformanceMonitor monitor;
    ASSERT_TRUE(monitor.IsAvailable());
    ASSERT_TRUE(monitor.AddProcessCounter(u"Working Set"_s, u"%.0f"_s));
    ASSERT_TRUE(monitor.AddProcessCounter(u"Page File Bytes"_s, u"%.0f"_s));
    ASSERT_TRUE(monitor.AddProcessCounter(u"Elapsed Time"_s, u"%.0f"_s));
    ASSERT_TRUE(monitor.AddProcessCounter(u"Handle Count"_s, u"%.0f"_s));
    QStringList values;
    ASSERT_EQ(monitor.GetValues(values), 4);
    // The equals signs suppress the column headings; simplified() then folds the padding, leaving
    // resident size, virtual size and age in seconds.
    const QStringList ps =
        RunTool(u"ps"_s, {u"-o"_s, u"rss=,vsz=,etimes="_s, u"-p"_s, QString::number(getpid())})
            .simplified()
            .split(u' ');
    if (ps.size() != 3)
        GTEST_SKIP() << "ps is not available";
    EXPECT_NEAR(values[0].toDouble() / 1024, ps[0].toDouble(), ps[0].toDouble() * 0.1);
    EXPECT_NEAR(values[1].toDouble() / 1024, ps[1].toDouble(), ps[1].toDouble() * 0.1);
    EXPECT_NEAR(values[2].toDouble(), ps[2].toDouble(), 3.0);
    EXPECT_GE(values[3].toInt(), 3); // at least the standard streams
    EXPECT_FALSE(GetComputerNameText().contains(u'.'));
    EXPECT_EQ(GetComputerNameText(), RunTool(u"hostname"_s, {}).section(u'.', 0, 0));
}

TEST(VolumeInfo, DescriptionsFromAFixedMountTable)
{
    const CScopedSystemRoot root(Tree(u"system-a"));
    struct SCase
    {
        const char16_t* path;
        const char16_t* description;
        UINT type;
    };
    // The mount point that holds the path wins, matched by whole folder names, with / as the last
    // resort. A mountinfo writes the blank in "cd rom" as \040, so that case also covers decoding.
    const SCase cases[] = {
        {u"/media/card/photos", u"/media/card [FDD] Drive not ready", CVolumeInfo::kDriveRemovable},
        {u"/media/cd rom/x", u"/media/cd rom [CD] Drive not ready", CVolumeInfo::kDriveCdRom},
        {u"/net/share/a/b", u"/net/share [NET] Drive not ready", CVolumeInfo::kDriveRemote},
        {u"/tmp", u"/tmp [RAM,tmpfs] tmpfs", CVolumeInfo::kDriveRamDisk},
        {u"/media/cardigan", u"/ [HDD,ext4] System", CVolumeInfo::kDriveFixed}, // not under /media/card
        {u"/var/lib/x", u"/ [HDD,ext4] System", CVolumeInfo::kDriveFixed},
    };
    for (const SCase& c : cases)
    {
        const CVolumeInfo volume(QString::fromUtf16(c.path));
        EXPECT_EQ(volume.GetDescription(), QString::fromUtf16(c.description));
        EXPECT_EQ(volume.GetDriveType(), c.type) << QString::fromUtf16(c.path).toStdString();
    }

    QTemporaryDir empty;
    const CScopedSystemRoot noMounts(empty.path());
    EXPECT_EQ(CVolumeInfo(u"/x"_s).GetDescription(), u" [???] Drive not ready"_s);
}

TEST(VolumeInfo, LiveVolumeMatchesFindmnt)
{
    const QString source = zvtest::SourceFile(QString());
    const QStringList findmnt =
        RunTool(u"findmnt"_s, {u"-n"_s, u"-o"_s, u"TARGET,FSTYPE"_s, u"--target"_s, source})
            .simplified()
            .split(u' ');
    if (findmnt.size() != 2)
        GTEST_SKIP() << "findmnt is not available";
    const CVolumeInfo volume(source);
    EXPECT_EQ(volume.GetRoot(), findmnt[0]);
    EXPECT_EQ(volume.GetFileSystemName(), findmnt[1]);
    EXPECT_TRUE(volume.IsReadable());
    EXPECT_GT(volume.GetMaximumComponentLength(), 0u);
    EXPECT_TRUE(volume.GetDescription().startsWith(findmnt[0] + u" ["_s))
        << volume.GetDescription().toStdString();

    // An empty path describes the current folder's volume.
    const QString previous = QDir::currentPath();
    // The current folder belongs to the whole process. Only EXPECT checks may stand before it is
    // put back, since a failed ASSERT would leave the test early.
    QDir::setCurrent(source);
    EXPECT_EQ(CVolumeInfo(QString()).GetDescription(), volume.GetDescription());
    QDir::setCurrent(previous);
}

TEST(MemoryStatus, ProcessShareAndMachineLoadFromAFixedTree)
{
    const CScopedSystemRoot root(Tree(u"system-a"));
    // 1,600,000 KiB against 2,000,000,000 bytes of memory is a share of 80; the machine's load is 23.
    EXPECT_EQ(CMemoryStatus::ProcessShare(1'600'000, 2'000'000'000), 80u);
    EXPECT_EQ(CMemoryStatus::ProcessShare(1, 999), 0u);
    // The argument picks the figure: 0 gives the machine's load, 1 brings in this process's share,
    // and 2 yields 0 here.
    EXPECT_EQ(CMemoryStatus(0).GetLoadPercent(), 23u);
    if (CMemoryStatus::GetProcessMemoryLimit() == 2'000'000'000ull) // RLIMIT_AS is this process's own
    {
        EXPECT_EQ(CMemoryStatus(1).GetLoadPercent(), 80u);
    }
    EXPECT_EQ(CMemoryStatus(2).GetLoadPercent(), 0u);

    QTemporaryDir empty;
    const CScopedSystemRoot nothing(empty.path());
    EXPECT_EQ(CMemoryStatus(0).GetLoadPercent(), 0u);
    EXPECT_EQ(CMemoryStatus(1).GetLoadPercent(), 0u);
}

TEST(MemoryStatus, AddressSpaceLimitFollowsTheLargeAddressMark)
{
    const QString pe = zvtest::SourceFile(u"libs/winx/testdata/pe/"_s);
    EXPECT_EQ(CMemoryStatus::AddressSpaceLimitOf(pe + u"prog64.exe"_s), 3'000'000'000ull);
    EXPECT_EQ(CMemoryStatus::AddressSpaceLimitOf(pe + u"prog32.exe"_s), 2'000'000'000ull);
    EXPECT_EQ(CMemoryStatus::GetAddressSpaceLimit(), 2'000'000'000ull); // our program is ELF
}

TEST(MemoryStatus, LiveLoadAgreesWithFree)
{
    const QStringList lines = RunTool(u"free"_s, {u"-b"_s}).split(u'\n');
    if (lines.size() < 2)
        GTEST_SKIP() << "free is not available";
    const QStringList mem = lines[1].simplified().split(u' ');
    // The row's label is field 0, so the total is field 1 and the available memory field 6.
    ASSERT_GE(mem.size(), 7);
    const double total = mem[1].toDouble();
    const double available = mem[6].toDouble();
    EXPECT_NEAR(double(CMemoryStatus(0).GetLoadPercent()), (total - available) * 100 / total, 5.0);
    EXPECT_GE(CMemoryStatus(1).GetLoadPercent(), CMemoryStatus(0).GetLoadPercent());
    EXPECT_GT(CMemoryStatus::GetProcessMemoryLimit(), 0u);
}
