/*
 * Checks the executable readers and module look-ups against independent answers. Fixture images
 * are compared with saved objdump and readelf text, small headers are built byte by byte, and
 * sound images are cut or patched to see that the answers shrink without turning wrong. The later
 * tests use the running system instead: the program's own libraries as ldd and readelf see them,
 * and the loader cache. Two of these skip themselves when ldd or the cache is not available.
 */
#include "winx/ElfImage.h"
#include "winx/FileExe.h"
#include "winx/ModuleDependancyList.h"
#include "winx/ModulePath.h"
#include "testing/TestData.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace Qt::StringLiterals;
using namespace winx;

namespace
{
QString Fixture(const QString& relative)
{
    return zvtest::SourceFile(u"libs/winx/testdata/"_s + relative);
}

// A file that cannot be opened reads as empty, so callers that depend on the contents have to test
// for that themselves.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The span borrows the array's storage: the array has to outlive it and stay unmodified while a
// reader holds it.
std::span<const BYTE> Bytes(const QByteArray& b)
{
    return {reinterpret_cast<const BYTE*>(b.constData()), std::size_t(b.size())};
}

// Stores the low byte first, as PE fields are laid out: 0x010B becomes 0B 01. The array is not
// grown, so both positions must already exist.
void Put16(QByteArray& b, int at, unsigned v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}
void Put32(QByteArray& b, int at, unsigned v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}
// Going through uchar keeps bytes of 0x80 and above from being sign-extended where char is signed,
// which would set the higher bits of the result.
unsigned Get32(const QByteArray& b, int at)
{
    return unsigned(uchar(b[at])) | unsigned(uchar(b[at + 1])) << 8 | unsigned(uchar(b[at + 2])) << 16 |
           unsigned(uchar(b[at + 3])) << 24;
}

// An "MZ" header of `size` bytes with the relocation-table and new-header offsets, and a signature there.
// A size below the 64-byte header cuts the header short.
QByteArray MzImage(int size, unsigned relocations, unsigned newHeader, const QByteArray& signature = {})
{
    // At least 64 bytes are allocated even for a shorter image, so the writes at 24 and 60 stay
    // inside; the cut to the wanted size comes last.
    QByteArray b(std::max(size, 64), '\0');
    b[0] = 'M';
    b[1] = 'Z';
    Put16(b, 24, relocations);
    Put32(b, 60, newHeader);
    // A signature is placed only when it fits whole, which keeps replace from growing the image:
    // "NE" at 0x40 ends at 66, well within 128.
    if (int(newHeader) + signature.size() <= size)
        b.replace(int(newHeader), signature.size(), signature);
    b.truncate(size);
    return b;
}

// The import names objdump found, in its order.
QStringList ObjdumpImports(const QString& file)
{
    // The order is kept because callers compare whole lists and leading parts of them.
    QStringList names;
    static const QRegularExpression line(u"DLL Name: (\\S+)"_s);
    for (const auto& m :
         line.globalMatch(QString::fromUtf8(ReadAll(Fixture(u"pe/"_s + file + u".objdump.txt"_s)))))
        names << m.captured(1);
    return names;
}

class CTemporaryFiles
{
public:
    // Writing a name again replaces the earlier contents. The QFile closes on return, so the bytes
    // are flushed before the caller opens the path.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

private:
    QTemporaryDir m_dir;
};

// The current folder for the life of the scope: PE import names are bare file names found there.
class CScopedCurrentFolder
{
public:
    // The current folder belongs to the whole process, so the old one is saved before the change
    // and put back by the destructor, also when an ASSERT leaves the test early.
    explicit CScopedCurrentFolder(const QString& folder) : m_previous(QDir::currentPath())
    {
        QDir::setCurrent(folder);
    }
    ~CScopedCurrentFolder() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};
} // namespace

TEST(FileExe, ClassifiesMzHeaders)
{
    struct SCase
    {
        // Both kind and headerOffset are compared only in cases that open.
        const char* what;
        QByteArray bytes;
        bool opens;
        int kind;
        int headerOffset;
    };
    // The relocation offset decides first: with 0x1C the file is plain DOS, kind 1 and header
    // offset -1, although the new-header field holds 0x40. With 0x40 the signature decides. It is
    // read low byte first, so "XE" (58 45) is the 0x4558 case, and an unknown signature still
    // opens, as kind 0.
    const SCase cases[] = {
        // The 4 signature bytes would lie beyond the end of the file.
        {"64 bytes, header at 0x40", MzImage(64, 0x40, 0x40), false, 0, -1},
        {"64 bytes, plain DOS", MzImage(64, 0x1C, 0x40), true, 1, -1},
        {"63 bytes", MzImage(63, 0x1C, 0x40), false, 0, -1},
        {"no MZ", QByteArray(128, 'x'), false, 0, -1},
        {"header offset far beyond", MzImage(128, 0x40, 0xFFFFFFF0), false, 0, -1},
        {"NE", MzImage(128, 0x40, 0x40, "NE"), true, 2, 0x40},
        {"LE", MzImage(128, 0x40, 0x44, "LE"), true, 3, 0x44},
        {"0x4558", MzImage(128, 0x40, 0x40, "XE"), true, 4, 0x40},
        {"PE", MzImage(128, 0x40, 0x40, QByteArray("PE\0\0", 4)), true, 5, 0x40},
        {"PE without the zero bytes", MzImage(128, 0x40, 0x40, "PEab"), true, 0, 0x40},
        {"unknown", MzImage(128, 0x40, 0x7C, "ZZZZ"), true, 0, 0x7C},
    };
    CTemporaryFiles files;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CFileExe exe;
        QString error;
        EXPECT_EQ(exe.Open(files.Write(u"case.exe"_s, c.bytes), error), c.opens);
        // A successful open must leave the error text untouched, hence the comparison with an
        // empty string.
        EXPECT_EQ(error, c.opens ? QString() : u"Invalid format"_s);
        if (c.opens)
        {
            EXPECT_EQ(exe.GetKind(), c.kind);
            EXPECT_EQ(exe.GetHeaderOffset(), c.headerOffset);
        }
        // Nothing but a sound PE opens as one.
        CFilePE pe;
        EXPECT_FALSE(pe.Open(files.Write(u"case.exe"_s, c.bytes), error));
        // The text shows which stage refused. A file CFileExe accepts fails later, in the PE
        // check; this includes the "PE" row, whose signature is followed by nothing but zeros.
        EXPECT_EQ(error, c.opens ? u"Not a valid PE file"_s : u"Invalid format"_s);
        EXPECT_EQ(pe.GetNtHeaders(), nullptr);
    }

    // Files the mapping refuses keep its reason.
    for (const QString& path : {u"/no/such/file.exe"_s, files.Write(u"empty.exe"_s, {})})
    {
        // The mapping's wording is not fixed here; it only has to be present and differ from the
        // classifier's message.
        CFileExe exe;
        QString error;
        EXPECT_FALSE(exe.Open(path, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_NE(error, u"Invalid format"_s);
    }
}

// The fixtures' imports, optional-header kind and large-address-aware mark as objdump reads them.
TEST(FilePE, ReadsImportsAndHeadersOfPe32AndPe32Plus)
{
    for (const char16_t* name :
         {u"prog64.exe", u"a64.dll", u"b64.dll", u"prog32.exe", u"a32.dll", u"b32.dll"})
    {
        const QString file = QString::fromUtf16(name);
        SCOPED_TRACE(file.toStdString());
        CFilePE pe;
        QString error;
        // A fatal check, since what follows reads through the opened image.
        ASSERT_TRUE(pe.Open(Fixture(u"pe/"_s + file), error)) << error.toStdString();
        EXPECT_EQ(pe.GetKind(), kExePE);
        EXPECT_EQ(pe.GetImage().GetImportNames(), ObjdumpImports(file));

        const QString objdump = QString::fromUtf8(ReadAll(Fixture(u"pe/"_s + file + u".objdump.txt"_s)));
        const bool plus = objdump.contains(u"(PE32+)"_s);
        EXPECT_EQ(pe.GetImage().GetMagic(), plus ? CPeImage::kMagicPE32Plus : CPeImage::kMagicPE32);
        // The capture leaves out the "0x" prefix and is converted in base 16, so a text of 0x22
        // compares as 34.
        const auto characteristics = QRegularExpression(u"Characteristics 0x([0-9a-f]+)"_s).match(objdump);
        EXPECT_EQ(pe.GetImage().GetFileCharacteristics(), characteristics.captured(1).toUInt(nullptr, 16));

        // A PE image has sixteen data directories, 0 to 15, so 16 is the first index out of range
        // and gives the all-ones answer rather than a size.
        EXPECT_EQ(pe.GetDirectorySize(16), 0xFFFFFFFFu);
        EXPECT_GT(pe.GetDirectorySize(CPeImage::kImportDirectory), 0u);
        EXPECT_NE(pe.GetDirectoryData(CPeImage::kImportDirectory), nullptr);
        EXPECT_EQ(pe.RvaToPointer(0), nullptr); // the headers belong to no section
    }
}

// Truncations and damaged fields of a real image: refusals or shorter answers, never a read outside the file
// (the fuzz target and the sanitizer builds watch the reads; here the answers).
TEST(FilePE, DamagedImagesGiveRefusalsOrPartialImports)
{
    const QByteArray good = ReadAll(Fixture(u"pe/prog64.exe"_s));
    ASSERT_FALSE(good.isEmpty());
    const QStringList all = ObjdumpImports(u"prog64.exe"_s);
    // An odd step moves the cut through all alignments, so it falls inside 2-, 4- and 8-byte
    // fields as well as between them.
    for (qsizetype size = 0; size < good.size(); size += 7)
    {
        const QByteArray cut = good.left(size);
        CPeImage pe;
        if (!pe.Parse(Bytes(cut)))
            continue;
        const QStringList names = pe.GetImportNames();
        // Whatever survives the cut must be a leading part of the full list: two names have to be
        // the first two. No names at all is also a fair answer, while a wrong, reordered or extra
        // name fails.
        EXPECT_EQ(names, all.mid(0, names.size())) << size;
        EXPECT_LE(pe.FindVersionResource().size(), std::size_t(cut.size()));
    }

    // Offset 60 of the MZ header holds the position of the PE signature.
    const int nt = int(Get32(good, 60));
    // The section table follows the signature (4 bytes), the file header (20) and the optional
    // header, whose size is the 16-bit field at nt + 20. A size of 0xF0 puts the table at nt +
    // 264.
    const int sections = nt + 24 + int(uchar(good[nt + 20]) | uchar(good[nt + 21]) << 8);
    struct SCase
    {
        const char* what;
        int at;
        unsigned value;
        int bytes;
        bool parses;
    };
    // Offsets follow the PE32+ layout. The optional header starts at nt + 24, its directory count
    // lies 108 bytes in and the directories 112 bytes in, at nt + 136; the import entry is the
    // second, 8 bytes on. In a section header the raw size is at 16 and the raw data position at
    // 20. Damage to the headers' own structure must fail Parse; damage to what they point at must
    // only shorten the imports.
    const SCase cases[] = {
        {"optional-header magic of a ROM image", nt + 24, 0x107, 2, false},
        {"section count beyond the file", nt + 6, 0xFFFF, 2, false},
        {"optional header larger than the file", nt + 20, 0xFFF0, 2, false},
        {"import directory far outside every section", nt + 136 + 8, 0x7FFFFFF0, 4, true},
        {"directory count of zero", nt + 24 + 108, 0, 4, true},
        {"first section's raw data beyond the file", sections + 20, 0x7FFFFFF0, 4, true},
        {"first section's raw size huge", sections + 16, 0xFFFFFFFF, 4, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case patches its own copy, so the damage does not add up from one case to the next.
        QByteArray damaged = good;
        if (c.bytes == 2)
            Put16(damaged, c.at, c.value);
        else
            Put32(damaged, c.at, c.value);
        CPeImage pe;
        EXPECT_EQ(pe.Parse(Bytes(damaged)), c.parses);
        if (c.parses)
        {
            const QStringList names = pe.GetImportNames();
            EXPECT_EQ(names, all.mid(0, names.size()));
        }
    }

    // A name that runs to the end of the file without its terminator ends the walk.
    QByteArray unterminated = good;
    CPeImage pe;
    ASSERT_TRUE(pe.Parse(Bytes(unterminated)));
    const BYTE* firstName = nullptr;
    {
        // An import descriptor keeps the RVA of the module name in bytes 12 to 15, low byte first;
        // this is the first descriptor.
        const BYTE* descriptor = pe.GetDirectoryData(CPeImage::kImportDirectory);
        const DWORD nameRva =
            DWORD(descriptor[12] | descriptor[13] << 8 | descriptor[14] << 16 | descriptor[15] << 24);
        firstName = pe.RvaToPointer(nameRva);
    }
    ASSERT_NE(firstName, nullptr);
    // The pointer is turned into a file offset before the truncation, because pe still views the
    // untruncated bytes and must not be used after they change.
    const qsizetype nameAt = firstName - reinterpret_cast<const BYTE*>(unterminated.constData());
    unterminated.truncate(nameAt + 3); // "a64" and no terminator
    // A fresh image over the shortened bytes. The headers lie before the cut, so it still parses,
    // but the very first name has lost its end and the import list comes out empty.
    CPeImage shortened;
    ASSERT_TRUE(shortened.Parse(Bytes(unterminated)));
    EXPECT_TRUE(shortened.GetImportNames().isEmpty());
}

TEST(ModuleDependancyList, FollowsImportsDepthFirstListingEachModuleOnce)
{
    // Needed for the whole test, as the fixtures import each other by bare file name.
    const CScopedCurrentFolder folder(Fixture(u"pe"_s));
    // B64.DLL is the same module as b64.dll; KERNEL32.dll cannot be found here and stays a leaf.
    EXPECT_EQ(CModuleDependancyList(u"prog64.exe"_s).GetNames(),
              (QStringList{u"prog64.exe"_s, u"a64.dll"_s, u"b64.dll"_s, u"KERNEL32.dll"_s}));
    EXPECT_EQ(CModuleDependancyList(u"b32.dll"_s).GetNames(), (QStringList{u"b32.dll"_s, u"a32.dll"_s}));
    // A starting module that cannot be found gives an empty list, unlike an import that cannot be
    // found, which is still listed.
    EXPECT_EQ(CModuleDependancyList(u"no-such-module.dll"_s).GetSize(), 0);

    // Names are compared without regard to case and the first spelling stays: A64.DLL adds
    // nothing, kernel32.DLL is appended, and KERNEL32.dll then counts as a duplicate.
    CModuleDependancyList list(u"a64.dll"_s);
    list.Add(u"A64.DLL"_s);
    list.Add(u"kernel32.DLL"_s);
    list.Add(u"KERNEL32.dll"_s);
    EXPECT_EQ(list.GetNames(), (QStringList{u"a64.dll"_s, u"b64.dll"_s, u"kernel32.DLL"_s}));
}

TEST(ElfImage, ReadsDynamicNamesAsReadelfDoes)
{
    const QByteArray tiny = ReadAll(Fixture(u"elf/tiny.so"_s));
    CElfImage elf;
    ASSERT_TRUE(elf.Parse(Bytes(tiny)));
    EXPECT_TRUE(elf.Is64());
    QStringList needed;
    QString soname, runpath;
    // Captures the tag in parentheses and the text in square brackets: "(SONAME) Library soname:
    // [x.so]" gives SONAME and x.so.
    static const QRegularExpression line(u"\\((\\w+)\\)\\s+[^\\[]*\\[([^\\]]*)\\]"_s);
    for (const auto& m : line.globalMatch(QString::fromUtf8(ReadAll(Fixture(u"elf/tiny.so.readelf.txt"_s)))))
    {
        if (m.captured(1) == u"NEEDED"_s)
            needed << m.captured(2);
        else if (m.captured(1) == u"SONAME"_s)
            soname = m.captured(2);
        else if (m.captured(1) == u"RUNPATH"_s)
            runpath = m.captured(2);
    }
    EXPECT_EQ(elf.GetNeeded(), needed);
    EXPECT_EQ(elf.GetSoname(), soname);
    EXPECT_EQ(elf.GetRunpath(), runpath);
    EXPECT_TRUE(elf.GetRpath().isEmpty());
    EXPECT_TRUE(elf.FindNote("Pellmark", 16).empty());

    for (qsizetype size = 0; size < tiny.size(); size += 5)
    {
        CElfImage cut;
        const QByteArray part = tiny.left(size);
        if (!cut.Parse(Bytes(part)))
            continue;
        // As with the cut PE images, a shortened file may lose needed libraries from the end of
        // the list but must not invent or reorder them.
        EXPECT_EQ(cut.GetNeeded(), needed.mid(0, cut.GetNeeded().size())) << size;
    }
}

// The program's list holds the same modules the loader resolves (ldd), whatever the order.
TEST(ModuleDependancyList, ProgramListMatchesTheLoader)
{
    QProcess ldd;
    ldd.start(u"ldd"_s, {GetProgramFilePath()});
    if (!ldd.waitForFinished(30000) || ldd.exitCode() != 0)
        GTEST_SKIP() << "ldd is not available";
    // The program itself is in the module list but not in ldd's output, so it is added by hand.
    QSet<QString> expected{QFileInfo(GetProgramFilePath()).fileName()};
    for (const QString& line :
         QString::fromUtf8(ldd.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
    {
        // The first word is the library's name in "libc.so.6 => /lib/libc.so.6 (0x...)". The
        // loader is printed as a full path, which fileName() reduces to match the list. The vdso
        // entries are supplied by the kernel and have no file behind them.
        const QString name = line.trimmed().section(u' ', 0, 0);
        if (!name.startsWith(u"linux-vdso"_s) && !name.startsWith(u"linux-gate"_s))
            expected.insert(QFileInfo(name).fileName());
    }
    const CModuleDependancyList list;
    // Compared as sets because ldd may list the libraries in another order; only the program's
    // place at the front is fixed.
    const QSet<QString> actual(list.GetNames().begin(), list.GetNames().end());
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(list.GetAt(0), QFileInfo(GetProgramFilePath()).fileName());

    QProcess readelf;
    readelf.start(u"readelf"_s, {u"-d"_s, GetProgramFilePath()});
    ASSERT_TRUE(readelf.waitForFinished(30000));
    QStringList needed;
    static const QRegularExpression line(u"\\(NEEDED\\)\\s+Shared library: \\[([^\\]]+)\\]"_s);
    for (const auto& m : line.globalMatch(QString::fromUtf8(readelf.readAllStandardOutput())))
        needed << m.captured(1);
    // Only the direct dependencies are read here, so the order of the dynamic section counts and
    // lists are compared.
    EXPECT_EQ(ReadImportedModules(GetProgramFilePath()), needed);
}

TEST(ModulePath, FindsLoadedModulesFilesAndKernelModules)
{
    EXPECT_EQ(FindModulePath(QFileInfo(GetProgramFilePath()).fileName()), GetProgramFilePath());
    const QString qt = FindModulePath(u"libQt6Core.so.6"_s);
    EXPECT_TRUE(qt.endsWith(u"/libQt6Core.so.6"_s)) << qt.toStdString();
    EXPECT_TRUE(QFileInfo(qt).isAbsolute());
    EXPECT_EQ(FindModulePath(Fixture(u"pe/a64.dll"_s)), Fixture(u"pe/a64.dll"_s));
    EXPECT_TRUE(FindModulePath(u""_s).isEmpty());
    EXPECT_FALSE(FindModulePath(u"sh"_s).isEmpty()); // a program, through PATH

    // A null address stands for the program itself; the address of a function compiled into this
    // test must lead to the same file.
    EXPECT_EQ(GetModuleFilePath(nullptr), GetProgramFilePath());
    EXPECT_EQ(GetModuleFilePath(reinterpret_cast<const void*>(&Fixture)), GetProgramFilePath());
    // Canonical paths are compared since the two look-ups may reach the same library through
    // different symbolic links.
    EXPECT_EQ(QFileInfo(GetModuleFilePath(reinterpret_cast<const void*>(&qVersion))).canonicalFilePath(),
              QFileInfo(qt).canonicalFilePath());

    // In modules.dep the module stands before the colon and its dependencies after it. A look-up
    // takes the file name without .ko or .ko.xz, needs it to match whole, so "xy" does not find
    // xyz, and puts the given folder in front of the path.
    const QByteArray modulesDep = "kernel/fs/ext4/ext4.ko.xz: kernel/lib/crc16.ko.xz\n"
                                  "kernel/drivers/xyz/xyz.ko: \n"
                                  "broken line without colon\n";
    EXPECT_EQ(LookUpKernelModule(modulesDep, u"/lib/modules/6.1"_s, u"xyz"_s),
              u"/lib/modules/6.1/kernel/drivers/xyz/xyz.ko"_s);
    EXPECT_EQ(LookUpKernelModule(modulesDep, u"/m"_s, u"ext4"_s), u"/m/kernel/fs/ext4/ext4.ko.xz"_s);
    EXPECT_TRUE(LookUpKernelModule(modulesDep, u"/m"_s, u"crc16"_s).isEmpty()); // only as a dependency
    EXPECT_TRUE(LookUpKernelModule(modulesDep, u"/m"_s, u"xy"_s).isEmpty());
}

TEST(ModulePath, LoaderCacheLookUpIsBounded)
{
    const QByteArray cache = ReadAll(u"/etc/ld.so.cache"_s);
    if (cache.isEmpty())
        GTEST_SKIP() << "no loader cache";
    const QString libc = LookUpLoaderCache(cache, u"libc.so.6"_s);
    EXPECT_TRUE(libc.endsWith(u"/libc.so.6"_s)) << libc.toStdString();
    EXPECT_TRUE(LookUpLoaderCache(cache, u"libnothing-at-all.so.9"_s).isEmpty());
    // The results are ignored; the loop only exercises short inputs, and the 4096 limit keeps it
    // quick on a large cache.
    for (qsizetype size = 0; size < std::min<qsizetype>(cache.size(), 4096); size += 3)
        LookUpLoaderCache(cache.left(size), u"libc.so.6"_s); // no read outside the bytes
    QByteArray lying = cache;
    // Read low byte first, bytes 20 to 23 now make 0x7FFFFFFF, and the look-up has to answer with
    // nothing.
    lying[20] = char(0xFF), lying[21] = char(0xFF), lying[22] = char(0xFF), lying[23] = char(0x7F);
    EXPECT_TRUE(LookUpLoaderCache(lying, u"libc.so.6"_s).isEmpty());
}
