// zv-world-builder: the world shoreline cell store from the binned shoreline files.
//
//   zv-world-builder [--larger] COAST_FOLDER STORE_FOLDER [TILES_FOLDER]
//
// Reads binned_GSHHS_c.nc, _l.nc and _i.nc of COAST_FOLDER (with --larger also _h.nc and _f.nc); writes each
// tile as an S-57 cell (usage 1, 2 or 3 of product 25, and 4 and 5 with --larger) into TILES_FOLDER (a
// temporary folder when not given), loads it back and writes the store into STORE_FOLDER. Land (levels 1 and 3) becomes LNDARE, lakes (2 and 4) LAKARE, each with the next
// level's polygons as holes; the stretches along bin sides are masked, so only shorelines are outlined.
// Exit status 0 on success, 1 on a failure, 2 for bad arguments.

#include "GshhgBins.h"
#include "env/Exception.h"
#include "s57/Cell.h"
#include "s57/LoadCell.h"
#include "testing/iso8211/S57Writer.h"
#include "testing/senc/SencWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <string>

namespace
{
using namespace worldstore;
namespace w = zvtest::s57w;

constexpr std::uint16_t kAgency = 39578;
constexpr std::uint8_t kProduct = 25;
constexpr std::uint16_t kLNDARE = 71, kLAKARE = 69, kM_COVR = 302, kCATCOV = 18;
constexpr std::int64_t kComf = 10000000;

struct SUsageSource
{
    std::uint8_t usage;
    const char* file;
    std::uint32_t scale;
    int tileDegrees;
    // Rivers wide enough for the source to draw them as lakes: at the smaller scales only strokes.
    bool riverLakes;
};
// Crude bins are 20 degrees, so its tiles are three bins square rather than 30 degrees.
// High and full come at set-up (too large to ship): the store draws each usage from its compilation scale
// to the next smaller usage's, so high from 1:2,000,000 and full below 1:250,000. Their bins are 2 and 1
// degrees, and tiles of a bin keep the cells of the larger scales small.
constexpr SUsageSource kUsages[] = {{1, "binned_GSHHS_c.nc", 50'000'000, 60, false},
                                  {2, "binned_GSHHS_l.nc", 10'000'000, 10, false},
                                  {3, "binned_GSHHS_i.nc", 2'000'000, 5, true},
                                  {4, "binned_GSHHS_h.nc", 250'000, 2, true},
                                  {5, "binned_GSHHS_f.nc", 50'000, 1, true}};
constexpr std::uint8_t kShippedUsages = 3;

// A polygon the resolution shrank below a fifth of its full-resolution area is a sliver or a spike.
constexpr int kMinMicroFraction = 200'000;

// A point in cell units (1e-7 degree): y, x.
using SCellPoint = std::pair<std::int32_t, std::int32_t>;

struct SPlacedPolygon
{
    int level = 1;
    // Rings of cell points with their along-the-sides flags; the first is the outer ring.
    std::vector<std::pair<std::vector<SCellPoint>, std::vector<bool>>> rings;
};

struct STile
{
    int south = 0, west = 0; // degrees
    std::vector<SPlacedPolygon> polygons;
};

class CCellWriter
{
public:
    explicit CCellWriter(const std::string& name, const SUsageSource& source)
    {
        w::SDsid dsid;
        dsid.dsnm = name + ".000";
        dsid.intu = source.usage;
        dsid.prsp = kProduct;
        dsid.agen = kAgency;
        dsid.uadt = dsid.isdt = "20170615";
        m_dsid = dsid;
        m_dspm.cscl = source.scale;
        m_dspm.comf = static_cast<std::uint32_t>(kComf);
    }

    // One feature of rings (the first the outer one); returns nothing, counts records.
    void AddArea(std::uint16_t objl, std::uint8_t group, const SPlacedPolygon& polygon,
                 const std::vector<std::pair<std::uint16_t, std::string>>& attributes = {})
    {
        std::vector<w::SPointer> pointers;
        for (std::size_t r = 0; r < polygon.rings.size(); ++r)
        {
            const auto& [points, along] = polygon.rings[r];
            const std::uint8_t usag = r == 0 ? 1 : 2;
            for (const auto& [edge, masked] : AddRing(points, along))
                pointers.push_back({130, edge, 1, usag, 255, static_cast<std::uint8_t>(masked ? 1 : 255)});
        }
        w::SFrid frid;
        frid.rcid = ++m_features;
        frid.prim = 3;
        frid.grup = group;
        frid.objl = objl;
        auto record =
            w::Record(Next()).Field("FRID", w::Frid(frid)).Field("FOID", w::Foid(kAgency, frid.rcid, 1));
        if (!attributes.empty())
            record.Field("ATTF", w::Attributes(attributes));
        m_featureRecords += record.Field("FSPT", w::Fspt(pointers)).Build();
        if (objl == kM_COVR)
            ++m_meta;
    }

    std::string Build()
    {
        w::SDssi dssi;
        dssi.nomr = m_meta;
        dssi.nogr = m_features - m_meta;
        dssi.nocn = m_nodes;
        dssi.noed = m_edges;
        return w::CellDdr().Build() +
               w::Record(1).Field("DSID", w::Dsid(m_dsid)).Field("DSSI", w::Dssi(dssi)).Build() +
               w::Record(2).Field("DSPM", w::Dspm(m_dspm)).Build() + m_nodeRecords + m_edgeRecords +
               m_featureRecords;
    }

private:
    std::uint16_t Next() { return static_cast<std::uint16_t>(++m_record); }

    std::uint32_t AddNode(SCellPoint p)
    {
        const auto [it, added] = m_nodeIds.try_emplace(p, m_nodes + 1);
        if (added)
        {
            ++m_nodes;
            m_nodeRecords +=
                w::Record(0).Field("VRID", w::Vrid(120, it->second)).Field("SG2D", w::Sg2d({p})).Build();
        }
        return it->second;
    }

    // The ring as edges split where it leaves or joins the bin sides: edge ids and whether each is masked.
    std::vector<std::pair<std::uint32_t, bool>> AddRing(const std::vector<SCellPoint>& points,
                                                        const std::vector<bool>& along)
    {
        const std::size_t n = points.size();
        std::size_t start = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (along[i] != along[(i + n - 1) % n])
            {
                start = i;
                break;
            }
        std::vector<std::pair<std::uint32_t, bool>> edges;
        std::size_t i = 0;
        while (i < n)
        {
            const bool masked = along[(start + i) % n];
            std::size_t j = i + 1;
            while (j < n && along[(start + j) % n] == masked)
                ++j;
            std::vector<SCellPoint> inner;
            for (std::size_t k = i + 1; k < j; ++k)
                inner.push_back(points[(start + k) % n]);
            const std::uint32_t from = AddNode(points[(start + i) % n]);
            const std::uint32_t to = AddNode(points[(start + j) % n]);
            const std::uint32_t edge = ++m_edges;
            auto record =
                w::Record(0)
                    .Field("VRID", w::Vrid(130, edge))
                    .Field("VRPT", w::Vrpt({{120, from, 255, 255, 1, 255}, {120, to, 255, 255, 2, 255}}));
            if (!inner.empty())
                record.Field("SG2D", w::Sg2d(inner));
            m_edgeRecords += record.Build();
            edges.emplace_back(edge, masked);
            i = j;
        }
        return edges;
    }

    w::SDsid m_dsid;
    w::SDspm m_dspm;
    std::uint32_t m_record = 2, m_features = 0, m_meta = 0, m_nodes = 0, m_edges = 0;
    std::map<SCellPoint, std::uint32_t> m_nodeIds;
    std::string m_nodeRecords, m_edgeRecords, m_featureRecords;
};

std::string TileName(std::uint8_t usage, int south, int west)
{
    char name[32];
    std::snprintf(name, sizeof name, "W%u%c%02d%c%03d", usage, south < 0 ? 'S' : 'N', std::abs(south),
                  west < 0 ? 'W' : 'E', std::abs(west));
    return name;
}

// Bin-relative units to cell units: the sides land exactly on whole minutes.
std::int32_t ToCell(int originMinutes, int spanMinutes, std::int32_t relative)
{
    const std::int64_t origin = originMinutes * kComf / 60;
    const std::int64_t span = spanMinutes * kComf / 60;
    return static_cast<std::int32_t>(origin + (relative * span * 2 + kBinSpan) / (2 * kBinSpan));
}

int Build(const QString& coast, const QString& store, const QString& tilesFolder, bool larger)
{
    std::vector<zvtest::senc::SCell> cells;
    for (const SUsageSource& source : kUsages)
    {
        if (!larger && source.usage > kShippedUsages)
            continue;
        const SBinnedFile file =
            ReadBinnedFile(QDir(coast).filePath(QString::fromLatin1(source.file)).toStdString(),
                           kMinMicroFraction, source.riverLakes);
        std::map<std::pair<int, int>, STile> tiles;
        std::size_t problems = 0, polygons = 0, vertices = 0;
        for (std::size_t b = 0; b < file.bins.size(); ++b)
        {
            const SBinResult result = BuildBinPolygons(file.bins[b]);
            int west = file.West(b);
            if (west >= 180 * 60)
                west -= 360 * 60;
            const int south = file.South(b);
            for (const std::string& problem : result.problems)
                std::fprintf(stderr, "%s bin %zu (%d, %d): %s\n", source.file, b, south / 60, west / 60,
                             problem.c_str());
            problems += result.problems.size();
            if (result.polygons.empty())
                continue;
            const int t = source.tileDegrees;
            const int tileSouth = static_cast<int>(std::floor((south / 60.0 + 90) / t)) * t - 90;
            const int tileWest = static_cast<int>(std::floor((west / 60.0 + 180) / t)) * t - 180;
            STile& tile = tiles[{tileSouth, tileWest}];
            tile.south = tileSouth;
            tile.west = tileWest;
            for (const SPolygon& polygon : result.polygons)
            {
                SPlacedPolygon placed;
                placed.level = polygon.level;
                const auto place = [&](const SRing& ring)
                {
                    std::vector<SCellPoint> points;
                    for (const SPoint p : ring.points)
                        points.emplace_back(ToCell(south, file.binMinutes, p.y),
                                            ToCell(west, file.binMinutes, p.x));
                    vertices += points.size();
                    placed.rings.emplace_back(std::move(points), ring.along);
                };
                place(polygon.outer);
                for (const SRing& hole : polygon.holes)
                    place(hole);
                tile.polygons.push_back(std::move(placed));
                ++polygons;
            }
        }
        std::fprintf(stderr, "%s: %zu tiles, %zu polygons, %zu vertices, %zu problems, %zu collapsed or river-lakes left out\n",
                     source.file, tiles.size(), polygons, vertices, problems, file.collapsed);
        for (const auto& [key, tile] : tiles)
        {
            const std::string name = TileName(source.usage, tile.south, tile.west);
            CCellWriter writer(name, source);
            const auto deg = [](int degrees) { return static_cast<std::int32_t>(degrees * kComf); };
            const int t = source.tileDegrees;
            SPlacedPolygon coverage;
            coverage.rings.push_back({{{deg(tile.south), deg(tile.west)},
                                       {deg(tile.south + t), deg(tile.west)},
                                       {deg(tile.south + t), deg(tile.west + t)},
                                       {deg(tile.south), deg(tile.west + t)}},
                                      {false, false, false, false}});
            writer.AddArea(kM_COVR, 2, coverage, {{kCATCOV, "1"}});
            for (const SPlacedPolygon& polygon : tile.polygons)
            {
                const bool land = polygon.level % 2 == 1;
                writer.AddArea(land ? kLNDARE : kLAKARE, land ? 1 : 2, polygon);
            }
            const QString path = QDir(tilesFolder).filePath(QString::fromStdString(name + ".000"));
            const std::string bytes = writer.Build();
            if (!zvtest::senc::WriteFile(path,
                                         QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))))
            {
                std::fprintf(stderr, "zv-world-builder: cannot write %s\n", qPrintable(path));
                return 1;
            }
            s57::CCell cell;
            s57::SLoadCellRequest request;
            request.path = path;
            s57::LoadCell(cell, request);
            zvtest::senc::SCell entry;
            entry.name = QString::fromStdString(name);
            entry.usage = s57::SUsage(source.usage, kProduct);
            entry.extent.Set(deg(tile.south + t), deg(tile.south), deg(tile.west + t), deg(tile.west), kComf);
            entry.scale = static_cast<std::int32_t>(source.scale);
            entry.current = zvtest::senc::CellFile(cell);
            cells.push_back(std::move(entry));
        }
    }
    bool made = QDir(store).removeRecursively();
    // The store's writer looks for each new cell's folder without regard to case, listing its usage's
    // folder: made first, tens of thousands of cells are written at once.
    for (const zvtest::senc::SCell& cell : cells)
        made = made && QDir().mkpath(QDir(store).absoluteFilePath(
                           QStringLiteral("cells/WVS/%1/%2").arg(cell.usage.usage).arg(cell.name)));
    if (!made || !zvtest::senc::WriteStore(QDir(store).absolutePath() + u'/', cells))
    {
        std::fprintf(stderr, "zv-world-builder: cannot write the store %s\n", qPrintable(store));
        return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const bool larger = !arguments.isEmpty() && arguments.front() == QStringLiteral("--larger");
    if (larger)
        arguments.removeFirst();
    if (arguments.size() != 2 && arguments.size() != 3)
    {
        std::fputs("usage: zv-world-builder [--larger] COAST_FOLDER STORE_FOLDER [TILES_FOLDER]\n", stderr);
        return 2;
    }
    QTemporaryDir scratch;
    try
    {
        return Build(arguments[0], arguments[1], arguments.size() == 3 ? arguments[2] : scratch.path(), larger);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "zv-world-builder: %s\n", e.what());
        return 1;
    }
    catch (const env::CExceptionBase& e)
    {
        std::fprintf(stderr, "zv-world-builder: %s %s\n", qPrintable(e.GetDescription()),
                     qPrintable(e.GetDetails()));
        return 1;
    }
}
