// Arbitrary bytes as a record file: no crash, and the records read from it, written to a new file, read
// back as themselves.
#include "pmx/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
class CRecordFile : public pmx::CProfileFile
{
public:
    using CProfileFile::CProfileFile;
    using CProfileFile::Load;
    using CProfileFile::Store;
};

QStringList ReadRecords(const QString& path)
{
    CRecordFile in(path, pmx::CProfileFile::kRead);
    QStringList records;
    do
        records.append(in.Load());
    while (in.NextRecord());
    return records;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/zv-fuzz-XXXXXX"));
    const QString input = folder.filePath(QStringLiteral("input.txt"));
    const QString output = folder.filePath(QStringLiteral("output.txt"));
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const QStringList records = ReadRecords(input);
    // Text that UTF-8 cannot hold (a lone surrogate of UTF-16 input) cannot come back as it was.
    for (const QString& record : records)
    {
        if (!record.isValidUtf16())
            return 0;
    }
    {
        CRecordFile out(output, pmx::CProfileFile::kWrite);
        for (qsizetype i = 0; i < records.size(); ++i)
        {
            if (i > 0)
                out.NextRecord();
            out.Store(records[i]);
        }
        if (!out.Close())
            std::abort();
    }
    // A final line end closes the last record, so a written empty last record reads back as no record:
    // callers end their files with a line end and keep that format.
    QStringList expected = records;
    if (expected.size() > 1 && expected.last().isEmpty())
        expected.removeLast();
    if (ReadRecords(output) != expected)
        std::abort();
    return 0;
}
