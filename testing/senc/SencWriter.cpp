/*
 * Builds the contents of a cell store in memory and writes them to disk. WriteStore drives the
 * work: DirectoryFile turns the cell list into the directory archive, and WriteFile puts each byte
 * array at its path. A cell's name and usage form the key for both its directory entry and its
 * folder, so the two agree. CellFile and CellFileOf make bytes that a caller can put into an SCell
 * beforehand.
 */
#include "testing/senc/SencWriter.h"

#include "archive/Archive.h"
#include "mfcx/ArchiveSchema.h"
#include "s57/Cell.h"
#include "s57/CellDirectory.h"
#include "s57/LoadCell.h"
#include "s57/SencFolderName.h"
#include "testing/TestData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace zvtest::senc
{
QByteArray CellFile(s57::CCell& cell)
{
    // Read as little-endian 32-bit words, these eight bytes are 1 and 0.
    QByteArray bytes(8, '\0');
    bytes[0] = 1;
    QByteArray archive;
    arch::CArchive ar(archive, arch::CArchive::store);
    cell.Serialize(ar);
    ar.Close();
    return bytes + archive;
}

QByteArray CellFileOf(const QString& sourceRelative)
{
    s57::CCell cell;
    s57::SLoadCellRequest request;
    request.path = zvtest::SourceFile(sourceRelative);
    s57::LoadCell(cell, request);
    return CellFile(cell);
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    // QFile creates no folders, so they must exist before the open.
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray DirectoryFile(const std::vector<SCell>& cells)
{
    s57::CCellDirectory directory;
    for (const SCell& c : cells)
    {
        const s57::SCellKey key{c.name, c.usage};
        auto entry = std::make_shared<s57::CCellDirectoryEntry>();
        entry->SetKey(key);
        entry->SetExtents(c.extent, c.extent);
        entry->SetCompilationScale(c.scale);
        entry->SetSuppressed(c.suppressed);
        // A later cell with the same name and usage replaces the earlier entry.
        directory.GetEntries()[key] = std::move(entry);
    }
    QByteArray bytes;
    arch::CArchive ar(bytes, arch::CArchive::store);
    // The version precedes the directory in the stream, so a reader has to take it first.
    mfcx::SerializeSchemaVersion(ar, 1, 1);
    directory.Serialize(ar);
    ar.Close();
    return bytes;
}

bool WriteStore(const QString& folder, const std::vector<SCell>& cells, const QByteArray& properties,
                const QByteArray& metadata)
{
    const s57::CSencFolderName names{file::CFolderName(folder)};
    bool ok = WriteFile(folder + u"pellmark.senc"_s, properties) &&
              WriteFile(folder + u"directory/pellmark.directory"_s, DirectoryFile(cells));
    if (!metadata.isEmpty())
        ok = ok && WriteFile(folder + u"metadata.senc"_s, metadata);
    for (const SCell& c : cells)
    {
        const s57::SCellKey key{c.name, c.usage};
        const QString cellFolder = names.Path_CellFolder(key).AsString();
        // Pointers spare a copy of the arrays. Once a write has failed, ok stays false and the
        // remaining writes are skipped.
        for (const auto& [bytes, extension] : {std::pair{&c.current, u".current"_s}, std::pair{&c.previous, u".previous"_s},
                                              std::pair{&c.coverage, u".coverage"_s}})
            if (!bytes->isEmpty())
                ok = ok && WriteFile(cellFolder + c.name + extension, *bytes);
    }
    return ok;
}
} // namespace zvtest::senc
