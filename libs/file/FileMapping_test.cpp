/*
 * Runs the file mapping against real files in a temporary folder. The tests go from reading whole
 * and partial files, through growing and locking a writable file, to failed opens with their exact
 * texts and recorded context. The last one shortens a file under a live mapping and expects the
 * memory fault to arrive as an exception.
 */
#include "file/FileMapping.h"

#include "env/ContextScope.h"
#include "env/Exception.h"
#include "env/Translator.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

namespace
{
class FileMappingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Contexts belong to the thread and may be left over from an earlier test; they are
        // emptied because one test counts them.
        env::GetThreadContexts().TakeAll();
    }

    // The file is closed, and so flushed, when out goes out of scope; a mapping opened on the
    // returned path sees all the bytes.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(FileMappingTest, ReadOnlyPresentsTheWholeFileOrItsFirstPart)
{
    const QString path = Write(u"cells.dat"_qs, "0123456789");
    struct SCase
    {
        std::uint64_t length;
        std::uint64_t presented;
    };
    // The lengths stand for no limit, beyond the end, exactly the end and a first part.
    for (const SCase c : {SCase{0, 10}, SCase{11, 10}, SCase{10, 10}, SCase{4, 4}})
    {
        SCOPED_TRACE(c.length);
        file::CFileMapping mapping(path, false, c.length, false);
        ASSERT_NE(mapping.GetData(), nullptr);
        EXPECT_EQ(mapping.GetLength(), c.presented);
        // Only four bytes are compared, as the shortest case presents no more.
        EXPECT_EQ(std::memcmp(mapping.GetData(), "0123", 4), 0);
        EXPECT_EQ(mapping.GetFullPath(), QDir(dir.path()).absoluteFilePath(u"cells.dat"_qs));
    }
    // Readers share the file.
    file::CFileMapping first(path, false, 0, false);
    file::CFileMapping second(path, false, 0, false);
    EXPECT_EQ(second.GetLength(), 10u);
}

TEST_F(FileMappingTest, WritableMappingsGrowTheFileAndWriteThrough)
{
    const QString path = dir.filePath(u"new.bin"_qs);
    {
        file::CFileMapping mapping(path, true, 16, true);
        ASSERT_EQ(mapping.GetLength(), 16u);
        std::memcpy(mapping.GetData(), "written", 7);
        // A writer has the file alone.
        QString error;
        // The lock belongs to the opened file and not to the process, so a second open is refused
        // even within this test.
        file::CFileMapping reader;
        EXPECT_FALSE(reader.Open(error, path, false, 0, false));
        EXPECT_EQ(error,
                  u"The process cannot access the file because it is being used by another process."_qs);
    }
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    // Seven bytes were written; the other nine are the zeros the file was grown with.
    EXPECT_EQ(bytes.size(), 16);
    EXPECT_TRUE(bytes.startsWith("written"));

    // An existing file keeps its contents and size unless a larger length is asked for.
    file::CFileMapping again(path, true, 0, false);
    EXPECT_EQ(again.GetLength(), 16u);
    EXPECT_EQ(std::memcmp(again.GetData(), "written", 7), 0);
}

TEST_F(FileMappingTest, FailuresSayWhyAndLeaveNothingOpen)
{
    const QString missing = dir.filePath(u"missing.dat"_qs);
    QString error;
    file::CFileMapping mapping;
    EXPECT_FALSE(mapping.Open(error, missing, false, 0, false));
    EXPECT_EQ(error, u"The system cannot find the file specified."_qs);
    EXPECT_EQ(mapping.GetData(), nullptr);
    EXPECT_EQ(mapping.GetLength(), 0u);
    EXPECT_TRUE(mapping.GetFullPath().isEmpty());

    EXPECT_FALSE(mapping.Open(error, Write(u"empty.dat"_qs, QByteArray()), false, 0, false));
    EXPECT_FALSE(error.isEmpty());
    // Opening a folder read-only succeeds at first, so this reaches the check for a regular file.
    EXPECT_FALSE(mapping.Open(error, dir.path(), false, 0, false));
    EXPECT_EQ(error, u"Access is denied."_qs);

    // A failed open after a good one leaves nothing of either.
    ASSERT_TRUE(mapping.Open(error, Write(u"good.dat"_qs, "abc"), false, 0, false));
    // Open closes the good mapping before it tries the new path, so the old data is gone even
    // though the new file is missing.
    EXPECT_FALSE(mapping.Open(error, missing, false, 0, false));
    EXPECT_EQ(mapping.GetData(), nullptr);

    try
    {
        file::CFileMapping thrown(missing, false, 0, false);
        FAIL();
    }
    catch (const env::CExceptionUser& e)
    {
        EXPECT_EQ(e.GetDescription(), u"Unable to open file"_qs);
        EXPECT_EQ(e.GetDetails(), u"The system cannot find the file specified."_qs);
        // This is __FILE__ as the compiler was given it, so it depends on the build using paths
        // relative to the source root.
        EXPECT_EQ(e.GetSourceFile(), u"libs/file/FileMapping.cpp"_qs);
    }
    const env::CContextList contexts = env::GetThreadContexts().TakeAll();
    // The constructor and Open each make a scope, but only the constructor's is left by the
    // exception, so one entry is expected.
    ASSERT_EQ(contexts.size(), 1u);
    EXPECT_EQ(contexts.front().what, u"Creating file mapping "_qs + missing);
    EXPECT_EQ(contexts.front().detail, u"bWritable(false)dwLength(0)bCreateNew(false)"_qs);
}

// Being volatile, it forces the byte to be really read; an unused result could otherwise be
// dropped together with the fault.
volatile char g_sink = 0;

[[gnu::noinline]] void ReadByte(const BYTE* data, std::size_t offset)
{
    g_sink = static_cast<char>(data[offset]);
}

TEST_F(FileMappingTest, AFileThatShrankUnderItsMappingFaultsAsAnInPageError)
{
    const QString path = Write(u"shrinks.dat"_qs, QByteArray(3 * 4096, 'x'));
    file::CFileMapping mapping(path, false, 0, false);
    // The lock is only advisory, so truncating by path goes through while the mapping is open.
    ASSERT_EQ(truncate(QFile::encodeName(path).constData(), 0), 0);
    // Offset 8192 still lies inside the mapped 12288 bytes, but the file now has none behind it,
    // so the read faults. The translator scope has to be alive at that moment to turn the fault
    // into the exception.
    EXPECT_THROW(
        {
            env::CTranslatorScope scope;
            ReadByte(mapping.GetData(), 2 * 4096);
        },
        env::CExceptionInPageError);
}
} // namespace
