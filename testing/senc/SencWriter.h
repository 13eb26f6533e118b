#pragma once
// Synthetic cell stores: the properties, metadata and directory files and the cell files of a store
// folder, written through the storing direction of the archive code the store reads them with.

#include "geo/CylRect.h"
#include "s57/ProductUsage.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace s57
{
class CCell;
}

namespace zvtest::senc
{
struct SCell
{
    QString name;
    s57::SUsage usage;
    geo::SCylRect extent;
    std::int32_t scale = 50000;
    bool suppressed = false;
    // The files' bytes; an empty one is not written.
    QByteArray current;
    QByteArray previous;
    QByteArray coverage;
};

// A cell-store file: the two header words, then the cell's archive.
QByteArray CellFile(s57::CCell& cell);
// The cell file of an ISO 8211 cell of the source tree ("testing/iso8211/cells/gdal-cell.000").
QByteArray CellFileOf(const QString& sourceRelative);

// Writes bytes to the path, making its folders; false on failure.
bool WriteFile(const QString& path, const QByteArray& bytes);
// The directory archive of the cells (their index extent the extent).
QByteArray DirectoryFile(const std::vector<SCell>& cells);
// The folder (with a trailing '/') as a store: "pellmark.senc" with the properties text, "metadata.senc"
// when metadata is not empty, the directory and the cell files.
bool WriteStore(const QString& folder, const std::vector<SCell>& cells, const QByteArray& properties = "scan pace = 0\n",
                const QByteArray& metadata = {});
} // namespace zvtest::senc
