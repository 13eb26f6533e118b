// Arbitrary bytes as a store's properties file and as its metadata file: no crash; the properties of a
// text are the same when read twice, and those of a file equal those of its text.
#include "s57/CellAccess.h"

#include "file/FolderName.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
bool operator==(const s57::SSencProperties& a, const s57::SSencProperties& b)
{
    return a.scanPace == b.scanPace && a.notificationInterval == b.notificationInterval && a.readOnly == b.readOnly &&
           a.taggedText == b.taggedText;
}

bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const s57::SSencProperties parsed = s57::ParseSencProperties(bytes);
    if (!(parsed == s57::ParseSencProperties(bytes)) || parsed.taggedText != parsed.taggedText.toLower())
        std::abort();

    const QString folder = dir.path() + QStringLiteral("/");
    // A text file read drops the carriage returns, which the text's lines are trimmed of anyway.
    if (!bytes.contains('\r') && Write(folder + QStringLiteral("pellmark.senc"), bytes) &&
        !(s57::ReadSencProperties(file::CFolderName(folder)) == parsed))
        std::abort();

    if (Write(folder + QStringLiteral("metadata.senc"), bytes))
    {
        const s57::CSencMetaData metaData(folder + QStringLiteral("metadata.senc"));
        (void)metaData.IsReadOnly();
        (void)metaData.GetVersionNumber();
    }
    return 0;
}
