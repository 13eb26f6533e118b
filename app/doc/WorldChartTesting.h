#pragma once
// The chart as the program draws it for the golden images and benchmarks of the world store: the shipped
// world shoreline store (data/world) beneath chart cells and the bundled stations, through a chart draw
// whose lists are station drawing lists. The stations stand in for the bundled ones, answering their
// summaries and stream rates from a table, so that no prediction server is needed.

#include "doc/Cell_AreaData.h"
#include "doc/Feature_Point.h"
#include "doc/StationDrawingList.h"
#include "doc/StationSymbology.h"
#include "file/FolderName.h"
#include "pvcui/DistanceFormatter.h"
#include "pvcui/VelocityFormatter.h"
#include "s57/Senc.h"
#include "s57/VectorEdge.h"
#include "s57/VectorPoint.h"
#include "s57/draw/ChartDraw.h"
#include "s57/FeatureRecord.h"
#include "s57/LoadCell.h"
#include "s57/draw/DrawTesting.h"
#include "testing/TestData.h"
#include "testing/senc/SencWriter.h"

#include <QDir>

#include <cmath>
#include <set>
#include <memory>
#include <vector>

namespace zvtest::world
{
// A bundled station answering from a table: tide state and height text by its feature identifier, a
// stream's rate and bearing likewise.
template <class Base> class CTableStation : public Base
{
public:
    using Base::Base;
    bool GetPredictionSummary(int& state, QString& text, const pvc::CDateTime&, int,
                              const hv::CPredictorTimeZone&, const pvcui::CDistanceFormatter&,
                              const pvcui::CVelocityFormatter*) const override
    {
        static constexpr const char* kHeights[] = {"0.4m", "1.2m", "2.7m", "3.9m", "5.1m", "6.3m", "0.9m"};
        const std::uint32_t row = this->GetLongName().FIDN;
        state = static_cast<int>(row % 4);
        text = QString::fromLatin1(kHeights[row % std::size(kHeights)]);
        return true;
    }
    pvc::CVelocity GetStreamVelocityAt(const pvc::CDateTime&) const override
    {
        static constexpr double kKnots[] = {0.3, 0.8, 1.5, 2.4, 3.1};
        const std::uint32_t row = this->GetLongName().FIDN;
        const double ms = kKnots[row % std::size(kKnots)] * 1852.0 / 3600.0;
        const double bearing = static_cast<double>(row % 360) * M_PI / 180.0;
        return pvc::CVelocity(ms * std::sin(bearing), ms * std::cos(bearing));
    }
};

constexpr std::uint16_t kStreamNonHarmonic = 137, kPortHarmonic = 140, kPortNonHarmonic = 141;

// An area cell whose stations answer from the table.
class CTableAreaCell : public hv::CCell_AreaData
{
public:
    using hv::CCell_AreaData::CCell_AreaData;
    s57::CFeature* CreateFeature_Point(const s57::SFeatureContext& context) override
    {
        if (!context.record)
            return nullptr;
        switch (context.record->GetObjectClass())
        {
        case kPortHarmonic:
            return new CTableStation<hv::CFeature_Port_Harmonic>(context, this);
        case kPortNonHarmonic:
            return new CTableStation<hv::CFeature_Port_NonHarmonic>(context, this);
        case kStreamNonHarmonic:
            return new CTableStation<hv::CFeature_Stream_NonHarmonic>(context, this);
        default:
            return nullptr;
        }
    }
};

// The bundled areas (data/areas) as table cells.
inline std::vector<std::unique_ptr<CTableAreaCell>> TableAreaCells()
{
    std::vector<std::unique_ptr<CTableAreaCell>> cells;
    const QDir areas(SourceFile(QStringLiteral("data/areas")));
    for (const QString& name : areas.entryList({QStringLiteral("0003_??.hvArea")}, QDir::Files))
    {
        auto cell = std::make_unique<CTableAreaCell>(hv::CAreaNumber(name.mid(5, 2).toInt()), 3);
        s57::SLoadCellRequest request;
        request.path = areas.filePath(name);
        s57::LoadCell(*cell, request);
        cells.push_back(std::move(cell));
    }
    return cells;
}

// Their stations, each feature identifier once (area 15 repeats ports of area 1).
inline std::vector<s57::CFeature*> Stations(const std::vector<std::unique_ptr<CTableAreaCell>>& cells)
{
    std::vector<s57::CFeature*> stations;
    std::set<std::uint32_t> seen;
    for (const auto& cell : cells)
        for (s57::CFeature* feature : cell->GetDiscreteFeatures())
            if (dynamic_cast<const hv::CFeature_Point*>(feature) &&
                seen.insert(feature->GetLongName().FIDN).second)
                stations.push_back(feature);
    return stations;
}

// The library of kind 0 with the station layer, defined as the document defines it.
inline std::shared_ptr<s57::CPresentationLibrary> StationLibrary()
{
    auto library = s57test::Library(0);
    hv::CDrawingList::DefineStationColours(*library);
    hv::RegisterStationAttribute();
    hv::CDrawingList::DefineStationSymbology(*library);
    hv::RegisterAreaSymbology(*library);
    hv::RegisterStationSymbology(*library);
    return library;
}

// Features handed out as one cell of a usage.
struct SLayer
{
    s57::CCellDirectoryEntry entry;
    std::vector<s57::CFeature*> features;
};

inline SLayer Layer(const QString& name, s57::SUsage usage, std::int32_t scale,
                    std::vector<s57::CFeature*> features)
{
    SLayer layer;
    layer.entry.SetKey({name, usage});
    layer.entry.SetCompilationScale(scale);
    layer.features = std::move(features);
    return layer;
}

// The layers first, each as a usage of its own, then the store's usages.
class CLayersThenStore : public s57::CSpatialIterator_Usages
{
    class CFeatures : public s57::CSpatialIterator_Features
    {
    public:
        explicit CFeatures(const std::vector<s57::CFeature*>& features) : m_features(features) {}
        bool Next() override { return ++m_index < m_features.size(); }
        s57::CFeature* GetFeature() const override { return m_features[m_index]; }

    private:
        const std::vector<s57::CFeature*>& m_features;
        std::size_t m_index = static_cast<std::size_t>(-1);
    };
    class CCells : public s57::CSpatialIterator_Cells
    {
    public:
        explicit CCells(const SLayer& layer) : m_layer(layer) {}
        bool Next() override { return !m_done && (m_done = true); }
        const s57::CCellDirectoryEntry& GetDirectoryEntry() const override { return m_layer.entry; }
        s57::CSpatialIterator_Features* GetFeatures() override
        {
            m_features = std::make_unique<CFeatures>(m_layer.features);
            return m_features.get();
        }

    private:
        const SLayer& m_layer;
        std::unique_ptr<CFeatures> m_features;
        bool m_done = false;
    };

public:
    CLayersThenStore(const std::vector<SLayer>& layers, std::unique_ptr<s57::CSpatialIterator_Usages> store)
        : m_layers(layers), m_store(std::move(store))
    {
    }
    bool Next() override
    {
        if (!m_inStore)
        {
            if (++m_index < m_layers.size())
            {
                m_cells = std::make_unique<CCells>(m_layers[m_index]);
                return true;
            }
            m_inStore = true;
        }
        return m_store && m_store->Next();
    }
    s57::SUsage GetUsage() const override
    {
        return m_inStore ? m_store->GetUsage() : m_layers[m_index].entry.GetKey().usage;
    }
    s57::CSpatialIterator_Cells* GetCells() override
    {
        return m_inStore ? m_store->GetCells() : m_cells.get();
    }
    bool IsGroup1Pass() const override { return m_inStore && m_store->IsGroup1Pass(); }

private:
    const std::vector<SLayer>& m_layers;
    std::unique_ptr<s57::CSpatialIterator_Usages> m_store;
    std::unique_ptr<CCells> m_cells;
    std::size_t m_index = static_cast<std::size_t>(-1);
    bool m_inStore = false;
};

// The world shoreline usage in the settings' usages; the store swaps in the usage of the view's scale.
inline constexpr s57::SUsage kWorldUsage{9, 25};

class CWorldChartDraw : public s57::CChartDraw
{
public:
    explicit CWorldChartDraw(s57::CSenc* store)
        : CWorldChartDraw(store, std::make_unique<hv::CDrawingList>(nullptr, nullptr))
    {
    }

    std::unique_ptr<s57::CSpatialIterator_Usages>
    CreateSpatialIterator(const s57::CSpatialFilter& context) override
    {
        return std::make_unique<CLayersThenStore>(
            layers, m_store ? std::make_unique<s57::CSenc::CSpatialIterator>(*m_store, context) : nullptr);
    }
    s57::CSencAreaInterest* GetDrawTarget() override { return &interest; }
    ~CWorldChartDraw() override { interest.Unregister(); }

    hv::CDrawingList& GetStationList() { return static_cast<hv::CDrawingList&>(GetDrawingList()); }
    hv::CDrawingList& GetHitList() { return *m_hitList; }

    std::vector<SLayer> layers;
    s57::CSencAreaInterest interest;

private:
    CWorldChartDraw(s57::CSenc* store, std::unique_ptr<hv::CDrawingList> hitList)
        : CChartDraw(TakeHitList(std::move(hitList)), std::make_unique<hv::CDrawingList>(nullptr, nullptr)),
          m_store(store), m_hitList(m_pendingHitList)
    {
    }
    // The hit list's address, noted while it passes to the base.
    static std::unique_ptr<s57::CDrawingList> TakeHitList(std::unique_ptr<hv::CDrawingList> list)
    {
        m_pendingHitList = list.get();
        return list;
    }
    static inline thread_local hv::CDrawingList* m_pendingHitList = nullptr;

    s57::CSenc* m_store;
    hv::CDrawingList* m_hitList = nullptr;
};

// Settings for a chart of every group with texts, the world usage shown.
inline s57::SChartDrawSettings WorldSettings()
{
    s57::SChartDrawSettings settings = s57test::AllGroups();
    settings.SetTextGroups(0, 100, true);
    settings.usagesShown = {{kWorldUsage, true}};
    // Group 2 holds what the library does not know, the coverage areas among them, as question marks.
    settings.SetViewingGroup(2, false);
    return settings;
}

// Both lists' prediction context: heights in metres, rates in knots.
inline void SetTableContext(hv::CDrawingList& list)
{
    list.SetPredictionContext(
        pvc::CDateTime(), 0,
        std::make_shared<pvcui::CDistanceFmtUnsigned>(1, 1, pvc::CDistance::Metres, u'.', 0), nullptr);
}

inline QString WorldStoreFolder()
{
    return SourceFile(QStringLiteral("data/world")) + QLatin1Char('/');
}

// The committed extract of the full-resolution shoreline (testing/world, tools/worldstore/extract.sh): its
// one-degree tiles as a store of their own in the folder. False when a tile cannot be read or written.
inline bool WriteExtractStore(const QString& folder)
{
    const QDir extract(SourceFile(QStringLiteral("testing/world")));
    std::vector<senc::SCell> cells;
    for (const QString& file : extract.entryList({QStringLiteral("W5*.000")}, QDir::Files))
    {
        // W5N52E004: the tile's south-west corner.
        const QString name = file.chopped(4);
        const int south = name.mid(3, 2).toInt() * (name[2] == u'S' ? -1 : 1);
        const int west = name.mid(6, 3).toInt() * (name[5] == u'W' ? -1 : 1);
        s57::CCell cell;
        s57::SLoadCellRequest request;
        request.path = extract.filePath(file);
        s57::LoadCell(cell, request);
        senc::SCell entry;
        entry.name = name;
        entry.usage = cell.GetUsage();
        constexpr std::int32_t kComf = 10'000'000;
        entry.extent.Set((south + 1) * kComf, south * kComf, (west + 1) * kComf, west * kComf, kComf);
        entry.scale = cell.GetCompilationScale();
        entry.current = senc::CellFile(cell);
        if (entry.current.isEmpty())
            return false;
        cells.push_back(std::move(entry));
    }
    return !cells.empty() && senc::WriteStore(folder + QLatin1Char('/'), cells, "scan pace = 0\nisreadonly\n");
}

// The world store's land and lake areas whose bounds meet the rectangle at the scale, and their vertices.
struct SInView
{
    int polygons = 0;
    std::int64_t vertices = 0;
};
inline SInView CountInView(s57::CSenc& store, const geo::SCylRect& area, std::uint32_t scale)
{
    s57::CSencAreaInterest interest;
    s57::CSpatialFilter filter;
    filter.area = area;
    filter.scale = scale;
    filter.callerValue = &interest;
    filter.SetLevelBrackets({kWorldUsage.GetCode()});
    SInView found;
    {
        s57::CSenc::CSpatialIterator usages(store, filter);
        while (usages.Next())
        {
            s57::CSpatialIterator_Cells* cells = usages.GetCells();
            while (cells->Next())
            {
                s57::CSpatialIterator_Features* it = cells->GetFeatures();
                while (it->Next())
                    if (const auto* a = dynamic_cast<const s57::CFeature_Area*>(it->GetFeature()))
                        if (a->GetBoundingCylRect().Intersects(area) && a->GetObjectClass() != 302)
                        {
                            ++found.polygons;
                            for (const s57::CVector_Edge* edge : a->GetEdges())
                                found.vertices += edge->GetVertexCount();
                        }
            }
        }
    }
    interest.Unregister();
    return found;
}
} // namespace zvtest::world
