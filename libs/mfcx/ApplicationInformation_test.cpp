/*
 * Checks the technical report's sections against facts gathered apart from the class: ldd's list
 * of libraries, the kernel's /proc/self, a temporary folder and registry keys made by the tests.
 * Helpers turn ldd's output, the counter line and /proc/self/status into values that can be
 * compared, and the tests take the section texts apart by line, column or prefix. Many expected
 * texts are exact down to spaces and line breaks, so a change to a section's wording or padding
 * shows up here. The last test builds the whole report and checks the order of its sections.
 */
#include "mfcx/ApplicationInformation.h"

#include "com/Guid.h"
#include "pmx/ProfileKeys.h"
#include "registry/Registry.h"
#include "testing/ScopedProfile.h"
#include "winx/ModulePath.h"
#include "winx/RegistryUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace mfcx;
using namespace Qt::StringLiterals;

namespace
{
// name -> resolved path of every library ldd lists for the file (the kernel's virtual library aside).
std::map<QString, QString> LddLibraries(const QString& file)
{
    // ldd must have finished before its output is read. Paths are made canonical because one file
    // may be reached through different symbolic links, and only the resolved form compares equal.
    QProcess ldd;
    ldd.start(u"ldd"_s, {file});
    ldd.waitForFinished();
    std::map<QString, QString> libraries;
    // Takes name and path from a line such as "libm.so.6 => /lib/libm.so.6 (0x7f00)". The kernel's
    // virtual library has neither an arrow nor a leading slash, so it matches neither pattern and
    // drops out.
    static const QRegularExpression line(uR"(^\s*(\S+)\s+=>\s+(\S+))"_s);
    // The dynamic loader is listed by its path alone.
    static const QRegularExpression loader(uR"(^\s*(/\S+)\s+\()"_s);
    for (const QString& text : QString::fromLocal8Bit(ldd.readAllStandardOutput()).split(u'\n'))
        if (const auto m = line.match(text); m.hasMatch())
            libraries[m.captured(1)] = QFileInfo(m.captured(2)).canonicalFilePath();
        else if (const auto l = loader.match(text); l.hasMatch())
            libraries[QFileInfo(l.captured(1)).fileName()] = QFileInfo(l.captured(1)).canonicalFilePath();
    return libraries;
}

// The values of the process counter line, by the header's eight columns.
QStringList CounterValues(const QString& section)
{
    // The header is matched as a whole line, so any change to its spacing gives an empty list.
    // Runs of spaces count as one separator; when neighbouring columns touch, fewer than eight
    // values come back.
    const QStringList lines = section.split(u'\n');
    const qsizetype header = lines.indexOf(
        u"Time        Bytes      Time %    Count    Bytes      Bytes Peak  Set        Set Peak"_s);
    if (header < 0 || header + 1 >= lines.size())
        return {};
    return lines[header + 1].split(u' ', Qt::SkipEmptyParts);
}

// Reads one size from the kernel's status text; field includes the colon. "VmRSS:\t  1234 kB"
// loses the name and the tab, is trimmed to "1234 kB" and gives 1234 * 1024 = 1263616. The result
// is -1 when no line starts with field.
double StatusBytes(const char* field)
{
    QFile status(u"/proc/self/status"_s);
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').first().toDouble() * 1024;
    return -1;
}
} // namespace

TEST(ApplicationInformation, DependencyListOfTheProgramIsWhatTheLoaderResolves)
{
    if (QStandardPaths::findExecutable(u"ldd"_s).isEmpty())
        GTEST_SKIP() << "ldd is not installed";
    const QString program = winx::GetProgramFilePath();
    const QString list = CApplicationInformation::GetDependencyList(QString());
    QStringList lines = list.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.takeFirst(), u"Dependency list for "_s + QFileInfo(program).fileName().toLower());
    ASSERT_FALSE(lines.isEmpty());
    // The program itself first, then its libraries, each with its version and path.
    EXPECT_TRUE(lines.takeFirst().startsWith(QFileInfo(program).fileName()));
    // Resolved path -> the line's start (name and version: a long name runs into the version).
    std::map<QString, QString> listed;
    for (const QString& line : lines)
    {
        SCOPED_TRACE(line.toStdString());
        // Names and versions hold no slash; the path starts with one.
        const qsizetype slash = line.indexOf(u'/');
        // Name and version are padded to 20 characters each, so the path cannot begin before
        // column 40; a longer name only pushes it further right.
        ASSERT_GE(slash, 40);
        listed[QFileInfo(line.mid(slash)).canonicalFilePath()] = line.left(slash);
    }
    const std::map<QString, QString> resolved = LddLibraries(program);
    // Equal sizes, together with finding every ldd path below, mean that the two sets match, with
    // no library missing and none extra.
    EXPECT_EQ(listed.size(), resolved.size());
    for (const auto& [name, path] : resolved)
    {
        SCOPED_TRACE(name.toStdString());
        const auto found = listed.find(path);
        ASSERT_NE(found, listed.end());
        EXPECT_TRUE(found->second.startsWith(name.leftJustified(20)));
    }
}

TEST(ApplicationInformation, DependencyLinesPadNameAndVersionToTwentyCharacters)
{
    const QString list = CApplicationInformation::GetDependencyList(u"libc.so.6"_s);
    const QStringList lines = list.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], u"Dependency list for libc.so.6"_s);
    // A library without our version record takes its version from the numbers of its file name.
    EXPECT_TRUE(lines[1].startsWith(u"libc.so.6           6,0,0,0             /"_s))
        << lines[1].toStdString();
    // A name of 20 or more characters runs straight into the version.
    const QString longName = CApplicationInformation::GetDependencyList(u"ld-linux-x86-64.so.2"_s);
    EXPECT_TRUE(longName.contains(u"\nld-linux-x86-64.so.22,0,0,0"_s)) << longName.toStdString();
    // An unknown module lists nothing below its header.
    EXPECT_EQ(CApplicationInformation::GetDependencyList(u"no-such-library.so.9"_s),
              u"Dependency list for no-such-library.so.9\n"_s);
}

TEST(ApplicationInformation, ProcessCountersAgreeWithTheKernel)
{
    CApplicationInformation information;
    const QStringList values = CounterValues(information.GetGeneralSection());
    // Under the address sanitizer the virtual sizes outgrow their columns and run into their
    // neighbours; the working set columns at the end stay apart.
    ASSERT_GE(values.size(), 3);
    const double workingSet = values[values.size() - 2].toDouble();
    const double rss = StatusBytes("VmRSS:");
    // The two readings are taken at different moments, so the resident size may have moved between
    // them; a fifth of it is allowed.
    EXPECT_NEAR(workingSet, rss, rss * 0.2);
    EXPECT_GE(values.last().toDouble(), workingSet);
    // Only with all eight values apart does index 3 surely hold the handle count.
    if (values.size() == 8)
    {
        const double handles = values[3].toDouble();
        // Descriptors of sockets and pipes are links without a target on disk, which QDir lists
        // only with the System flag. Listing the folder opens a descriptor itself, one reason for
        // the tolerance of 5.
        const double open = double(QDir(u"/proc/self/fd"_s)
                                       .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                                       .size());
        EXPECT_NEAR(handles, open, 5);
    }
}

TEST(ApplicationInformation, GeneralSectionHasItsLinesInOrder)
{
    CApplicationInformation information;
    const QStringList lines = information.GetGeneralSection().split(u'\n');
    ASSERT_GE(lines.size(), 12);
    EXPECT_EQ(lines[1], winx::GetProgramFilePath());
    EXPECT_EQ(lines[2], information.GetVersionText());
    EXPECT_TRUE(QRegularExpression(uR"(^System time \d\d/\d\d/\d{4} \d\d:\d\d:\d\d\.\d{3} UTC$)"_s)
                    .match(lines[4])
                    .hasMatch())
        << lines[4].toStdString();
    EXPECT_TRUE(lines[5].startsWith(u"System timezone "_s));
    EXPECT_EQ(lines[7], u"Touch Capabilities: None"_s);
    EXPECT_EQ(lines[8], u"User Profile: Normal"_s);
    EXPECT_TRUE(information.GetGeneralSection().endsWith(u"\n\n"_s));
}

TEST(ApplicationInformation, FolderTestLeavesAnExistingTestFileAndNothingElseBehind)
{
    QTemporaryDir dir;
    // This name begins with the same text as the probe file's, so a probe that used the plain name
    // would overwrite or delete the user's file.
    const QString existing = dir.filePath(u"Testing_for_writable_file.tmp"_s);
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's own data");
    }
    EXPECT_EQ(CApplicationInformation::TestFolderWritable(dir.path()),
              u"Folder \""_s + dir.path() + u"\" is writable\n"_s);
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "the user's own data");
    // The probe must be gone again, and asking for hidden files too means that a leftover with a
    // dot name would also show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{u"Testing_for_writable_file.tmp"_s});

    // Nobody can make files here, whatever their rights.
    EXPECT_EQ(CApplicationInformation::TestFolderWritable(u"/proc"_s),
              u"Folder \"/proc\" is not writable\n"_s);
    EXPECT_EQ(CApplicationInformation::TestFolderWritable(dir.filePath(u"missing"_s)),
              u"Folder \""_s + dir.filePath(u"missing"_s) + u"\" is not writable\n"_s);
}

TEST(ApplicationInformation, RegistrySectionListsTheProgramsKeys)
{
    zvtest::CScopedProfile profile;
    const reg::HKEY key =
        winx::CreateOrOpenKey(reg::HKEY_CURRENT_USER, pmx::GetSoftwareKeyPathOfApp() + u"\\Settings"_s);
    ASSERT_NE(key, nullptr);
    const QString value = u"Chart"_s;
    // The size is in bytes and includes the terminating zero: "Chart" takes (5 + 1) * 2 = 12.
    reg::RegSetValueEx(key, u"Last View"_s, reg::REG_SZ, reinterpret_cast<const BYTE*>(value.utf16()),
                       DWORD((value.size() + 1) * 2));
    reg::RegCloseKey(key);
    const QString section = CApplicationInformation::GetRegistrySection();
    // Both keys can be made: no "not writable" lines, only the blank line before the listings.
    EXPECT_TRUE(section.startsWith(u"\nRegistry HKEY_CURRENT_USER\\SOFTWARE\\Pellmark\\Zelvane\n"_s))
        << section.toStdString();
    EXPECT_TRUE(section.contains(u"Last View"_s));
    EXPECT_TRUE(section.contains(u"\nRegistry HKEY_LOCAL_MACHINE\\SOFTWARE\\Pellmark\\Zelvane\n"_s));
}

TEST(ApplicationInformation, ClassSectionShowsTheFirstRegistrationThatExists)
{
    zvtest::CScopedProfile profile;
    constexpr com::GUID kClass = com::MakeGuid("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
    const QString id = u"{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}"_s;
    // The id is given in upper case and expected in lower case. Its sixteen bytes all differ, so a
    // swapped byte or field would show.
    EXPECT_EQ(CApplicationInformation::FormatClassId(kClass), id);

    // Nothing registered: the class key's listing, saying it cannot be opened.
    QString text = CApplicationInformation::DescribeClass(kClass);
    EXPECT_TRUE(
        text.startsWith(u"Registry HKEY_CLASSES_ROOT\\CLSID\\"_s + id + u"\n<< Unable to open key >>"_s))
        << text.toStdString();
    // Only a type library.
    reg::HKEY key = winx::CreateOrOpenKey(reg::HKEY_CURRENT_USER, u"Software\\Classes\\TypeLib\\"_s + id);
    // The key is made under the user's Software\Classes but read back through HKEY_CLASSES_ROOT,
    // whose view includes the user's classes.
    ASSERT_NE(key, nullptr);
    reg::RegCloseKey(key);
    text = CApplicationInformation::DescribeClass(kClass);
    EXPECT_TRUE(text.startsWith(u"Registry HKEY_CLASSES_ROOT\\TypeLib\\"_s + id + u'\n'))
        << text.toStdString();
    // The class key wins over the type library.
    key = winx::CreateOrOpenKey(reg::HKEY_CURRENT_USER, u"Software\\Classes\\CLSID\\"_s + id);
    ASSERT_NE(key, nullptr);
    reg::RegCloseKey(key);
    // The TypeLib key still exists here, so the CLSID listing shows precedence and not just
    // presence.
    text = CApplicationInformation::DescribeClass(kClass);
    EXPECT_TRUE(text.startsWith(u"Registry HKEY_CLASSES_ROOT\\CLSID\\"_s + id + u'\n')) << text.toStdString();
}

TEST(ApplicationInformation, ReportJoinsTheSectionsInOrder)
{
    zvtest::CScopedProfile profile;
    constexpr com::GUID kClass = com::MakeGuid("{11111111-2222-3333-4444-555555555555}");
    CApplicationInformation information;
    EXPECT_TRUE(information.GetReport().isEmpty());
    const QString report = information.BuildReport({u"libc.so.6"_s}, {{u"Port class"_s, &kClass}});
    const QStringList marks = {u"\nSystem time "_s,
                               u"\nDependency list for "_s,
                               u"\nDependency list for libc.so.6\n"_s,
                               u"\n\nFolder \""_s,
                               u"\nRegistry HKEY_CURRENT_USER\\"_s,
                               u"\nPort class\nRegistry HKEY_CLASSES_ROOT\\CLSID\\{11111111-"_s,
                               u"\nHardware /proc/cpuinfo\n"_s,
                               u"\nHardware /proc/meminfo\n"_s};
    // The start of the last mark found. Each search begins there, so a section out of order is
    // reported as not found. After a miss it stays where it is, and the later marks are still
    // checked.
    qsizetype at = 0;
    for (const QString& mark : marks)
    {
        SCOPED_TRACE(mark.toStdString());
        const qsizetype found = report.indexOf(mark, at);
        EXPECT_GE(found, at);
        if (found >= 0)
            at = found;
    }
    EXPECT_EQ(report.count(u"\nFolder \""_s), 3);
    EXPECT_TRUE(report.contains(u"MemTotal:"_s));
}
