#pragma once
// Reads one S-57 base cell (an ISO 8211 exchange set) into a cell in one pass: header records, vectors,
// features through the cell's factories, then the lists, extent, index and derived attributes. Update
// files are refused, and LoadCell logs the names of those lying beside the base cell; the update history
// only feeds the blacklists of a pre-assembled catalyst.

#include "pmx/Logger.h"
#include "s57/CheckSettings.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace pmx
{
class CProgressMonitor;
}

namespace s57
{
class CCell;

struct SLoadCellRequest
{
    QString path;
    pmx::CProgressMonitor* monitor = nullptr;
    const bool* cancel = nullptr;
    SCheckSettings settings;
    QString name;
    bool coverageOnly = false;
    QString detail;
    double tolerance = 0.00003;
};

// One update applied to the cell by whoever produced the file.
struct SUpdateHistoryEntry
{
    std::uint32_t edition = 0;
    std::int32_t update = 0;
    std::shared_ptr<const std::set<std::uint32_t>> changedNodes;
    std::shared_ptr<const std::set<std::uint32_t>> changedEdges;
};

// Callers pass a fresh cell. On an exception the cell is part-filled and must be discarded; a load
// stopped by the cancel flag returns quietly with the header values only. When the tolerance leaves an
// area's hole outside its perimeters, the cell is read once more at tolerance 0 with a line in the log,
// so the factories may see a record twice (the features of the first read are gone by then). A failure
// leaves context lines that give the place of the record being read and, as far as it tells them, its
// name and feature identifier; a file cut short is refused with "Unexpected end of file". The records'
// check lines follow the cell's name and the record's place, and a feature reaching more than a degree
// beyond the cell's coverage (a damaged coordinate) is named in the log.
void LoadCell(CCell& cell, const SLoadCellRequest& request);
void LoadCellFromMemory(CCell& cell, const std::byte* data, std::uint32_t length, const char* catalyst,
                        std::uint32_t catalystLength, const std::vector<SUpdateHistoryEntry>& history,
                        bool createCatalyst, pmx::CProgressMonitor& monitor, const bool* cancel,
                        const SCheckSettings& settings, const QString& name, bool coverageOnly,
                        const QString& detail, double tolerance, bool computeSubCellSizes);

// "<prefix>Vector <type> <id in ten digits>, which is not referenced by any feature, found and removed.", put
// together in one piece: a vectors-only load writes one for every vector.
QString UnreferencedVectorLine(const QString& prefix, const QString& type, std::uint32_t id);

// Drops from the map the vectors that only the loader holds (reference count 1), writing one line each
// to the log when there is one, in ascending record id.
template <class Map>
void RemoveUnreferencedVectors(Map& vectors, const QString& type, pmx::CLogger* log, const QString& name)
{
    std::vector<std::uint32_t> unused;
    for (const auto& [id, vector] : vectors)
        if (vector->GetReferenceCount() == 1)
            unused.push_back(id);
    std::sort(unused.begin(), unused.end());
    const QString prefix = name.isEmpty() ? QString() : name + QStringLiteral(", ");
    for (std::uint32_t id : unused)
    {
        if (log)
            log->Log(2, UnreferencedVectorLine(prefix, type, id));
        vectors.erase(id);
    }
}
} // namespace s57
