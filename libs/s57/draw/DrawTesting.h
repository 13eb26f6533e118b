#pragma once
// A small chart cell for the drawing tests, written with the test cell writer and loaded: land (left)
// and a depth area without depths (right) sharing their middle edge, which a coastline also uses; a lake
// in the land, a depth area with depths in the depth area, and a depth contour; a second form adds points
// and a sounding. Plus the view, settings and libraries a pass needs.

#include "file/FileName.h"
#include "pmx/ProgressMonitor.h"
#include "pvc/GeoPoint.h"
#include "s57/Cell.h"
#include "s57/Feature.h"
#include "s57/LoadCell.h"
#include "s57/PresentationLibrary.h"
#include "s57/draw/DrawContext.h"
#include "s57/draw/DrawingList.h"
#include "testing/iso8211/S57Writer.h"
#include "vc/GeoPixCylindrical.h"

#include <QImage>
#include <QPainter>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>

namespace s57test
{
namespace w = zvtest::s57w;

enum : std::uint16_t
{
    eBOYLAT = 17,
    eCOALNE = 30,
    eDEPARE = 42,
    eDEPCNT = 43,
    eLAKARE = 69,
    eLNDARE = 71,
    eSOUNDG = 129
};

// Latitudes and longitudes of the layout in 1e-7 degree.
constexpr std::int32_t kSouth = 499940000, kNorth = 500060000, kWest = -200000, kEast = 200000;

// What a test changes in the cell's features, by feature index (0-5 in the order of the layout below).
struct SDrawCellVariant
{
    // USAG and MASK of one edge pointer, by feature index and edge id.
    std::map<std::pair<std::uint16_t, std::uint32_t>, std::pair<std::uint8_t, std::uint8_t>> usageAndMask;
    // The features each feature holds as slaves; a slave must come earlier than its master.
    std::map<std::uint16_t, std::vector<std::uint16_t>> slaves;
};

inline std::string
DrawCellBytes(const std::map<std::uint16_t, std::vector<std::pair<std::uint16_t, std::string>>>& extra = {},
              const SDrawCellVariant& variant = {})
{
    std::string b = w::CellDdr().Build() + w::Record(1).Field("DSID", w::Dsid()).Field("DSSI", w::Dssi()).Build() +
                    w::Record(2).Field("DSPM", w::Dspm()).Build();
    std::uint16_t record = 3;
    const std::int32_t mid = (kSouth + kNorth) / 2;
    // Nodes: 1 SW, 2 NW, 3 N middle, 4 S middle, 5 NE, 6 SE, 7 lake, 8 deep pool, 9 and 10 contour ends.
    const std::vector<std::pair<std::int32_t, std::int32_t>> nodes{
        {kSouth, kWest}, {kNorth, kWest}, {kNorth, 0},         {kSouth, 0},         {kNorth, kEast},
        {kSouth, kEast}, {500020000, -120000}, {500020000, 60000}, {499960000, 20000}, {499960000, 180000}};
    for (std::size_t i = 0; i < nodes.size(); ++i)
        b += w::Record(record++)
                 .Field("VRID", w::Vrid(120, static_cast<std::uint32_t>(i + 1)))
                 .Field("SG2D", w::Sg2d({nodes[i]}))
                 .Build();
    struct SEdge
    {
        std::uint32_t from, to;
        std::vector<std::pair<std::int32_t, std::int32_t>> points;
    };
    const std::vector<SEdge> edges{
        {1, 2, {{mid, kWest}}},                                                      // 101 west
        {2, 3, {{kNorth, -100000}}},                                                 // 102 north, left
        {3, 4, {{mid, 0}}},                                                          // 103 middle, southwards
        {4, 1, {{kSouth, -100000}}},                                                 // 104 south, left
        {3, 5, {{kNorth, 100000}}},                                                  // 105 north, right
        {5, 6, {{mid, kEast}}},                                                      // 106 east
        {6, 4, {{kSouth, 100000}}},                                                  // 107 south, right
        {7, 7, {{500020000, -60000}, {499980000, -60000}, {499980000, -120000}}},    // 108 lake
        {8, 8, {{500020000, 120000}, {499980000, 120000}, {499980000, 60000}}},      // 109 deep pool
        {9, 10, {{499970000, 100000}}},                                              // 110 contour
    };
    for (std::size_t i = 0; i < edges.size(); ++i)
        b += w::Record(record++)
                 .Field("VRID", w::Vrid(130, static_cast<std::uint32_t>(101 + i)))
                 .Field("VRPT", w::Vrpt({{120, edges[i].from, 255, 255, 1, 255}, {120, edges[i].to, 255, 255, 2, 255}}))
                 .Field("SG2D", w::Sg2d(edges[i].points))
                 .Build();
    struct SFeature
    {
        std::uint16_t objl;
        std::uint8_t prim;
        std::vector<std::pair<std::uint32_t, std::uint8_t>> edges; // id, ORNT
        std::vector<std::pair<std::uint16_t, std::string>> attributes;
    };
    const std::vector<SFeature> features{
        {eLNDARE, 3, {{101, 1}, {102, 1}, {103, 1}, {104, 1}}, {}},
        {eDEPARE, 3, {{103, 2}, {105, 1}, {106, 1}, {107, 1}}, {}},
        {eLAKARE, 3, {{108, 1}}, {}},
        {eDEPARE, 3, {{109, 1}}, {{87, "5"}, {88, "10"}}},
        {eCOALNE, 2, {{103, 1}}, {{15, "6"}}},
        {eDEPCNT, 2, {{110, 1}}, {{174, "5"}}},
    };
    for (std::size_t i = 0; i < features.size(); ++i)
    {
        const SFeature& f = features[i];
        w::SFrid frid;
        frid.rcid = static_cast<std::uint32_t>(i + 1);
        frid.prim = f.prim;
        frid.objl = f.objl;
        frid.grup = f.prim == 3 ? 1 : 2;
        const auto index = static_cast<std::uint16_t>(i);
        std::vector<w::SPointer> pointers;
        for (const auto& [id, ornt] : f.edges)
        {
            std::uint8_t usag = f.prim == 3 ? 1 : 255;
            std::uint8_t mask = 255;
            if (const auto it = variant.usageAndMask.find({index, id}); it != variant.usageAndMask.end())
                std::tie(usag, mask) = it->second;
            pointers.push_back({130, id, ornt, usag, 255, mask});
        }
        auto attributes = f.attributes;
        if (const auto it = extra.find(index); it != extra.end())
            attributes.insert(attributes.end(), it->second.begin(), it->second.end());
        auto built = w::Record(record++);
        built.Field("FRID", w::Frid(frid))
            .Field("FOID", w::Foid(550, static_cast<std::uint32_t>(i + 1), 1))
            .Field("ATTF", w::Attributes(attributes));
        if (const auto it = variant.slaves.find(index); it != variant.slaves.end())
        {
            std::vector<w::SFeaturePointer> slaves;
            for (const std::uint16_t slave : it->second)
                slaves.push_back({550, static_cast<std::uint32_t>(slave + 1), 1});
            built.Field("FFPT", w::Ffpt(slaves));
        }
        b += built.Field("FSPT", w::Fspt(pointers)).Build();
    }
    return b;
}

// The drawing cell with a point inside the view, one far outside it and a sounding of two depths. The
// loader wants every vector record before the first feature record, so the nodes go in there.
inline std::string PointCellBytes()
{
    std::string b = DrawCellBytes();
    const std::string nodes =
        w::Record(100).Field("VRID", w::Vrid(110, 201)).Field("SG2D", w::Sg2d({{500010000, 10000}})).Build() +
        w::Record(101).Field("VRID", w::Vrid(110, 202)).Field("SG2D", w::Sg2d({{510000000, 10000}})).Build() +
        w::Record(102)
            .Field("VRID", w::Vrid(110, 203))
            .Field("SG3D", w::Sg3d({{500020000, 12000, 50}, {500040000, 16000, 70}}))
            .Build();
    // Records: five digits of length, the leader's field-area base at 12, the directory from 24.
    std::size_t at = 0;
    while (at + 24 <= b.size())
    {
        const std::size_t length = std::stoul(b.substr(at, 5));
        const std::size_t base = std::stoul(b.substr(at + 12, 5));
        if (at > 0 && b.substr(at + 24, base - 24).find("FRID") != std::string::npos)
            break;
        at += length;
    }
    b.insert(at, nodes);
    const auto feature = [&](std::uint16_t record, std::uint32_t id, std::uint16_t objl, std::uint32_t vector)
    {
        w::SFrid frid;
        frid.rcid = id;
        frid.prim = 1;
        frid.objl = objl;
        frid.grup = 2;
        return w::Record(record)
            .Field("FRID", w::Frid(frid))
            .Field("FOID", w::Foid(550, id, 1))
            .Field("ATTF", w::Attributes({}))
            .Field("FSPT", w::Fspt({{110, vector, 255, 255, 255, 255}}))
            .Build();
    };
    b += feature(103, 7, eBOYLAT, 201) + feature(104, 8, eBOYLAT, 202) + feature(105, 9, eSOUNDG, 203);
    return b;
}

inline void LoadBytes(s57::CCell& cell, const std::string& bytes)
{
    pmx::CProgressMonitor monitor;
    s57::LoadCellFromMemory(cell, reinterpret_cast<const std::byte*>(bytes.data()),
                            static_cast<std::uint32_t>(bytes.size()), nullptr, 0, {}, false, monitor, nullptr,
                            s57::SCheckSettings(), QStringLiteral("draw"), false, QString(), 0, false);
}

inline pvc::CGeoPoint Geo(double lat, double lon)
{
    pvc::CGeoPoint p;
    p.SetLatLon(lat, lon, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, true);
    return p;
}

// A Mercator view of the layout at 100 pixels per inch.
inline std::unique_ptr<vc::CGeoPix_MercatorWGS84> MakeView(int width, int height, std::int32_t scale = 20000)
{
    auto view = std::make_unique<vc::CGeoPix_MercatorWGS84>();
    view->SetWindowSize({width, height});
    view->SetPixelSize(pvc::CDistance(0.000254, pvc::CDistance::Metres));
    view->SetScale(scale, geo::NoAnchor);
    view->SetCentre(Geo(50.0, 0.0), geo::NoAnchor);
    return view;
}

// Every viewing group shown, no text group, plain area boundaries.
inline s57::SChartDrawSettings AllGroups()
{
    s57::SChartDrawSettings settings;
    for (auto& word : settings.viewingGroups)
        word = ~std::uint64_t{0};
    for (auto& word : settings.textGroups)
        word = 0;
    settings.symbolizedBoundaries = false;
    return settings;
}

// The features' keys in any cell, with depth 0.
inline s57::HighlightMap HighlightKeys(const std::set<const s57::CFeature*>& features)
{
    s57::HighlightMap keys;
    for (const s57::CFeature* feature : features)
        keys.emplace(s57::SHighlightKey{feature->GetLongName(), QString()}, 0.0);
    return keys;
}

// kind 0 and 2: the world background's library and the land and lakes library. Each call builds one
// afresh, so that no library (and no font its symbols share) outlives the test.
inline std::shared_ptr<s57::CPresentationLibrary> Library(int kind)
{
    return std::make_shared<s57::CPresentationLibrary>(kind, nullptr, kind, file::CFileName());
}

// One pass over the cell's features.
inline void DrawPass(s57::CDrawingList& list, const s57::CCell& cell, const geo::CGeoPix& view,
                     const s57::SChartDrawSettings& settings, bool recordHits = false,
                     bool markHidden = false)
{
    static const s57::SCellDirectoryEntry entry{0x0100, 50000};
    list.BeginPass(recordHits, markHidden, false, &view, &settings);
    list.BeginCell(&entry, false);
    list.AddFeatures(cell.GetDiscreteFeatures());
    list.EndCell(entry.usage, 0);
}

inline QImage RenderImage(s57::CDrawingList& list, const s57::CPresentationLibrary& library, int palette, int width,
                          int height, int opacity = 255)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    s57::CDrawContext dc(painter, s57::CDrawContext::MakePalette(library.GetPaletteDB().GetPalette(palette)), opacity);
    list.Render(dc);
    painter.end();
    return image;
}
} // namespace s57test
