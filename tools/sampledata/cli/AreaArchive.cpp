/*
 * Parses area files held in memory into cells and stores the cells together in one archive,
 * returned as bytes. Each cell is keyed by its area number in a map that owns it until the whole
 * map is serialized.
 */
#include "AreaArchive.h"

#include "archive/Archive.h"
#include "doc/AreaArchive.h"
#include "doc/Cell_AreaData.h"
#include "pmx/ProgressMonitor.h"
#include "s57/LoadCell.h"
#include "sampledata/SampleBuilder.h"

namespace sampledata
{
QByteArray AreaArchive(const std::map<QString, QByteArray>& files)
{
    hv::CAreaCellMap map;
    for (const int area : kAreas)
    {
        // Both numbers are zero padded, so version 3 and area 14 give "areas/0003_14.hvArea"; the
        // name must match the caller's key exactly.
        const QString name = QStringLiteral("areas/%1_%2.hvArea")
                                 .arg(kDataVersion, 4, 10, QLatin1Char('0'))
                                 .arg(area, 2, 10, QLatin1Char('0'));
        const auto found = files.find(name);
        // An area without a file is left out of the archive and is no error.
        if (found == files.end())
            continue;
        auto cell = std::make_unique<hv::CCell_AreaData>(area, kDataVersion);
        pmx::CProgressMonitor monitor;
        const QByteArray& bytes = found->second;
        // The loader's defaults, as the program reads an area file.
        s57::LoadCellFromMemory(*cell, reinterpret_cast<const std::byte*>(bytes.constData()),
                                static_cast<std::uint32_t>(bytes.size()), nullptr, 0, {}, false, monitor,
                                nullptr, {}, name, false, QString(), 0.00003, true);
        map.emplace(area, std::move(cell));
    }
    QByteArray archive;
    arch::CArchive ar(archive, arch::CArchive::store);
    hv::SerializeAreaCellMap(ar, map);
    ar.Close();
    return archive;
}
} // namespace sampledata
