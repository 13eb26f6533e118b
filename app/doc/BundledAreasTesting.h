#pragma once
// The cells of the bundled data's areas (data/areas), loaded as the program loads them, for the tests and
// benchmarks that read the bundled stations through the real prediction server.

#include "core/AreaNumber.h"
#include "doc/Cell_AreaData.h"
#include "doc/Feature_Point.h"
#include "doc/PredictorPort.h"
#include "s57/LoadCell.h"
#include "testing/TestData.h"

#include <QDir>
#include <QString>

#include <memory>
#include <vector>

namespace zvtest
{
using BundledAreaCells = std::vector<std::unique_ptr<hv::CCell_AreaData>>;

inline BundledAreaCells LoadBundledAreaCells()
{
    BundledAreaCells cells;
    const QDir areas(SourceFile(QStringLiteral("data/areas")));
    for (const QString& name : areas.entryList({QStringLiteral("0003_??.hvArea")}, QDir::Files))
    {
        auto cell = std::make_unique<hv::CCell_AreaData>(hv::CAreaNumber(name.mid(5, 2).toInt()), 3);
        s57::SLoadCellRequest request;
        request.path = areas.filePath(name);
        s57::LoadCell(*cell, request);
        cells.push_back(std::move(cell));
    }
    return cells;
}

// The first station of that number in the cells, or null.
inline hv::CFeature_Point* FindBundledStation(const BundledAreaCells& cells, const QString& number)
{
    for (const auto& cell : cells)
        for (s57::CFeature* feature : cell->GetDiscreteFeatures())
            if (auto* station = dynamic_cast<hv::CFeature_Point*>(feature);
                station && station->GetPortNumber() == number)
                return station;
    return nullptr;
}

// The port predictor of the first station of that number, its station holding one use; null for none.
inline hv::CPredictorPort* UseBundledPort(const BundledAreaCells& cells, const QString& number)
{
    hv::CFeature_Point* station = FindBundledStation(cells, number);
    if (station == nullptr)
        return nullptr;
    if (station->GetPredictorUses() == 0)
        station->UsePredictor(true);
    return dynamic_cast<hv::CPredictorPort*>(station->GetPredictor());
}

// Gives back every predictor use the cells' stations hold, secondary stations first: they hold uses of
// their reference.
inline void ReleaseBundledStationUses(const BundledAreaCells& cells)
{
    for (const bool references : {false, true})
        for (const auto& cell : cells)
            for (s57::CFeature* feature : cell->GetDiscreteFeatures())
                if (auto* s = dynamic_cast<hv::CFeature_Point*>(feature);
                    s && (dynamic_cast<hv::CFeature_Port_Harmonic*>(s) != nullptr) == references)
                    while (s->GetPredictorUses() > 0)
                        s->UsePredictor(false);
}
} // namespace zvtest
