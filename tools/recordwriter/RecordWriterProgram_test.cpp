/*
 * Runs the record writer program on a small mounted file system to check that a full disk makes it
 * fail without harming the output file already there.
 */
#include "testing/SmallFileSystem.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{
struct SRun
{
    int exitCode = -1;
    QString errors;
};

SRun RunWriter(const QString& output)
{
    QProcess process;
    process.start(QString::fromUtf8(ZV_RECORD_WRITER),
                  {u"--plain"_s, u"-o"_s, output, QString::fromUtf8(ZV_RECORD_EXAMPLE)});
    process.waitForFinished(60000);
    // A crash is reported as -1, which matches neither the 0 nor the 1 that the test expects.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardError())};
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(RecordWriterProgram, OutputOnAFullDiskFailsAndKeepsTheOldFileNeedsMount)
{
    zvtest::CSmallFileSystem fs;
    ZV_SKIP_UNLESS_MOUNTED(fs);
    const QString output = fs.Path(u"record.txt"_s);
    // This run needs the free space: its output is the file that must survive the failing run.
    ASSERT_EQ(RunWriter(output).exitCode, 0);
    const QByteArray good = ReadAll(output);
    ASSERT_FALSE(good.isEmpty());
    fs.Fill();
    const SRun run = RunWriter(output);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(u"No space left on device"_s)) << run.errors.toStdString();
    EXPECT_EQ(ReadAll(output), good);
    // The exact listing also proves that no partly written temporary file stays behind.
    EXPECT_EQ(QDir(fs.Path()).entryList(QDir::Files, QDir::Name),
              (QStringList{u"filler"_s, u"record.txt"_s}));
}
} // namespace
