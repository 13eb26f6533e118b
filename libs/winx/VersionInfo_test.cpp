#include "winx/FileVersionInfo.h"
#include "winx/ModulePath.h"
#include "winx/VersionBlock.h"
#include "winx/VersionNote.h"
#include "winx/VersionString.h"

#include "pmx/LocaleProvider.h"
#include "testing/TestData.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;
using namespace winx;

namespace
{
QString PeFixture(const QString& name)
{
    return zvtest::SourceFile(u"libs/winx/testdata/pe/"_s + name);
}

constexpr SVersionText kTexts[] = {{u"FileDescription", u"Englisch"}, {u"SpecialBuild", u""}};
constexpr DWORD kTwoTranslations[] = {0x04E40409, 0x04E40407};
constexpr SVersionFields kSample{{1, 2, 3, 4}, {5, 6, 7, 8}, 0, 2, u"040904E4", kTexts, kTwoTranslations};
constexpr auto kBlock = BuildVersionBlock<VersionBlockSize(kSample)>(kSample);

pmx::CFixedLocaleProvider WithLanguage(const QString& id)
{
    pmx::CFixedLocaleProvider provider = pmx::CFixedLocaleProvider::EnglishUS();
    provider.SetItem(LOCALE_ILANGUAGE, id);
    return provider;
}
} // namespace

TEST(VersionBlock, BuiltBlockReadsBackByPathWithoutRegardToCase)
{
    VS_FIXEDFILEINFO fixed;
    ASSERT_TRUE(ReadFixedFileInfo(kBlock, fixed));
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00010002u);
    EXPECT_EQ(fixed.dwFileVersionLS, 0x00030004u);
    EXPECT_EQ(fixed.dwProductVersionLS, 0x00070008u);
    EXPECT_EQ(fixed.dwFileType, 2u);

    const std::vector<std::pair<WORD, WORD>> expected = {{0x0409, 1252}, {0x0407, 1252}};
    EXPECT_EQ(ReadTranslations(kBlock), expected);
    EXPECT_EQ(ReadVersionString(kBlock, u"\\StringFileInfo\\040904e4\\filedescription"_s), u"Englisch"_s);
    EXPECT_EQ(ReadVersionString(kBlock, u"\\StringFileInfo\\040904e4\\SpecialBuild"_s), u""_s);
    EXPECT_EQ(ReadVersionString(kBlock, u"\\StringFileInfo\\040704e4\\FileDescription"_s), u""_s);
    SVersionValue value;
    EXPECT_FALSE(QueryVersionValue(kBlock, u"\\StringFileInfo\\040904e4\\Comments"_s, value));
}

// Every prefix of a good block, and the block with each length word made huge or tiny: no read outside
// the bytes (the address sanitizer and the fuzz target watch that), and no value reaching past them.
TEST(VersionBlock, DamagedBlocksGiveEmptyAnswersInsideTheirBytes)
{
    for (std::size_t size = 0; size < kBlock.size(); ++size)
    {
        SCOPED_TRACE(size);
        const std::vector<BYTE> cut(kBlock.begin(), kBlock.begin() + std::ptrdiff_t(size));
        VS_FIXEDFILEINFO fixed;
        EXPECT_FALSE(ReadFixedFileInfo(cut, fixed)); // the root's length now exceeds the bytes
        EXPECT_TRUE(ReadTranslations(cut).empty());
    }
    for (std::size_t at = 0; at + 1 < kBlock.size(); at += 2)
    {
        for (const WORD word : {WORD(0), WORD(5), WORD(0xFFFF)})
        {
            std::vector<BYTE> damaged(kBlock.begin(), kBlock.end());
            damaged[at] = BYTE(word & 0xFF);
            damaged[at + 1] = BYTE(word >> 8);
            SVersionValue value;
            if (QueryVersionValue(damaged, u"\\StringFileInfo\\040904e4\\FileDescription"_s, value))
            {
                EXPECT_GE(value.bytes.data(), damaged.data());
                EXPECT_LE(value.bytes.data() + value.bytes.size(), damaged.data() + damaged.size());
            }
        }
    }
}

TEST(FileVersionInfo, ProgramReadsTheRecordItsBuildGaveIt)
{
    const CFileVersionInfo info;
    EXPECT_EQ(info.GetPath(), GetProgramFilePath());
    EXPECT_EQ(info.GetString(u"ProductName"_s), u"Zelvane"_s);
    EXPECT_EQ(info.GetString(u"FileDescription"_s), u"Tests of the Windows utilities"_s);
    EXPECT_EQ(info.GetString(u"OriginalFilename"_s), u"winx_tests"_s);
    EXPECT_EQ(info.m_fixed.dwSignature, kFixedFileInfoSignature);
    EXPECT_EQ(FormatFileVersion(info), u"0,1,0,0"_s);
    EXPECT_EQ(info.GetLanguage(), 2057);
    EXPECT_EQ(info.GetCodePage(), 1200);
}

TEST(FileVersionInfo, EmptyOrUnknownNameReadsNothing)
{
    for (const QString& name : {u""_s, u"no-such-module-here.dll"_s})
    {
        SCOPED_TRACE((name).toStdString());
        const CFileVersionInfo info(name);
        EXPECT_TRUE(info.GetPath().isEmpty());
        EXPECT_EQ(info.m_fixed.dwSignature, 0u);
        EXPECT_EQ(FormatFileVersion(info), u"0,0,0,0"_s);
        EXPECT_TRUE(info.GetString(u"FileDescription"_s).isEmpty());
    }
}

// The fixtures' resource lists (0409, 1252) then (0407, 1252): a German user gets the second table.
TEST(FileVersionInfo, PeResourceTableFollowsTheUsersLanguage)
{
    struct SCase
    {
        const char16_t* language;
        const char16_t* description;
    };
    for (const char16_t* file : {u"prog64.exe", u"prog32.exe"})
    {
        for (const SCase& c : {SCase{u"0407", u"Testprogramm"}, SCase{u"0409", u"Fixture program"},
                               SCase{u"0809", u"Fixture program"}})
        {
            SCOPED_TRACE((QString::fromUtf16(file) + u' ' + QString::fromUtf16(c.language)).toStdString());
            pmx::CScopedLocaleProvider locale(WithLanguage(QString::fromUtf16(c.language)));
            const CFileVersionInfo info(PeFixture(QString::fromUtf16(file)));
            EXPECT_EQ(info.GetPath(), PeFixture(QString::fromUtf16(file)));
            EXPECT_EQ(FormatFileVersion(info), u"6,10,0,2"_s);
            EXPECT_EQ(info.GetString(u"FileDescription"_s), QString::fromUtf16(c.description));
            EXPECT_TRUE(info.GetString(u"SpecialBuild"_s).isEmpty());
        }
    }
}

TEST(FileVersionInfo, LibraryWithoutRecordTakesItsVersionFromItsFileName)
{
    const CFileVersionInfo info(u"libQt6Core.so.6"_s);
    ASSERT_FALSE(info.GetPath().isEmpty());
    const QStringList parts = QString::fromLatin1(qVersion()).split(u'.');
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(FormatFileVersion(info), parts.join(u',') + u",0"_s);
    EXPECT_TRUE(info.GetString(u"ProductName"_s).isEmpty());
}

// An independent reader sees the same note: owner, type and a descriptor of the block's size.
TEST(FileVersionInfo, ReadelfShowsTheVersionNote)
{
    QProcess readelf;
    readelf.start(u"readelf"_s, {u"-n"_s, u"-W"_s, GetProgramFilePath()});
    if (!readelf.waitForFinished(30000) || readelf.exitCode() != 0)
        GTEST_SKIP() << "readelf is not available";
    const QString out = QString::fromUtf8(readelf.readAllStandardOutput());
    EXPECT_TRUE(out.contains(u".note.pellmark.version"_s)) << out.toStdString();
    EXPECT_TRUE(
        out.contains(QRegularExpression(u"Pellmark\\s+0x[0-9a-f]+\\s+Unknown note type: \\(0x00000010\\)"_s)))
        << out.toStdString();
}

TEST(VersionString, ComparesComponentsAsNumbers)
{
    struct SCase
    {
        const char16_t* a;
        const char16_t* b;
        bool less;
    };
    const SCase cases[] = {
        {u"", u"1", true},
        {u"", u"", true}, // an empty text is less than anything, even another empty one
        {u"7.0", u"7.0.0", false},
        {u"7.0.0", u"7.0", false},
        {u"7.00.5730.1100", u"7.0.6000", true},
        {u"11", u"9.11", false},
        {u"1.x", u"1.1", true},
        {u"9.11.19041.1", u"7.00.5730.1100", false},
        {u"6.00.2600.0000", u"6.00.2600.0000 ", false},
        {u"...", u"1", true}, // no components at all
        {u"1.2.3", u"1.2.4", true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE((QString::fromUtf16(c.a) + u" < "_s + QString::fromUtf16(c.b)).toStdString());
        EXPECT_EQ(CVersionString(QString::fromUtf16(c.a)) < CVersionString(QString::fromUtf16(c.b)), c.less);
        EXPECT_EQ(CVersionString(QString::fromUtf16(c.a)) >= CVersionString(QString::fromUtf16(c.b)),
                  !c.less);
    }
}
