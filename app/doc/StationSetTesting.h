/*
 * Lets code that works on hv::CStationFilterHost run on stations made by hand. Add creates the
 * cell of an area on first use and puts a station in it, the two ForEach methods walk the stations
 * in the order of adding, and SendHint only records its arguments. The set owns cells and
 * stations, and hands out plain references, so nothing got from it may be used after it is
 * destroyed.
 */
#pragma once
// A set of test stations in area cells, standing in for the document: stations with a number, an
// optional property sheet with a title, and a record of the hints sent.

#include "doc/Cell_AreaData.h"
#include "doc/DocFilters.h"
#include "doc/Feature_Point.h"
#include "doc/Predictor.h"
#include "doc/PropSheet.h"
#include "geo/CylPoint.h"
#include "s57/VectorPoint.h"

#include <QString>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace zvtest::stations
{
// Answers with a default time zone and a plain CPropSheet, so that code asking a station of the
// set for its sheet gets a real one.
class CSheetPredictor : public hv::CPredictor
{
public:
    using CPredictor::CPredictor;
    pvc::CTimeZone GetZoneTime() override { return pvc::CTimeZone(); }
    std::unique_ptr<hv::CPropSheet> CreatePropertySheet(QWidget* parent) override
    {
        return std::make_unique<hv::CPropSheet>(this, nullptr, parent);
    }
};

// Number and name come from the constructor arguments instead of the attributes, so a test has
// nothing to pack.
class CNumberedStation : public hv::CFeature_Point
{
public:
    // Without a position the station has no point: GetPosition must not be asked.
    CNumberedStation(hv::CCell_AreaData* cell, QString number, QString name, const pvc::CGeoPoint* position)
        : hv::CFeature_Point(s57::LongForeignPointer{550, 1, 1},
                             position ? new s57::CVector_Point(geo::ToCylPoint(*position)) : nullptr),
          m_number(std::move(number)), m_name(std::move(name))
    {
        // The base constructor is not given the cell, so it is set here. It is a bare pointer: the
        // cell has to outlive the station.
        m_Cell = cell;
    }
    QString GetStationNumber() const override { return m_number; }
    QString GetStationName() const override { return m_name; }

protected:
    std::unique_ptr<hv::CPredictor> CreatePredictor() override { return std::make_unique<CSheetPredictor>(this); }

private:
    QString m_number;
    QString m_name;
};

class CStationSet : public hv::CStationFilterHost
{
public:
    hv::CFeature_Point& Add(int area, const QString& number, const QString& name = QString(),
                            const pvc::CGeoPoint* position = nullptr)
    {
        // For a new area operator[] leaves a null entry, which is filled through this reference;
        // later stations of the area share that cell.
        auto& cell = m_cells[area];
        if (!cell)
            cell = std::make_unique<hv::CCell_AreaData>(area, 1);
        m_stations.push_back(std::make_unique<CNumberedStation>(cell.get(), number, name, position));
        // The reference survives further calls of Add: when the vector grows it moves the owning
        // pointers, not the stations.
        return *m_stations.back();
    }
    hv::CFeature_Point& At(std::size_t index) { return *m_stations.at(index); }
    std::size_t Size() const { return m_stations.size(); }

    // The callback must not call Add, as growth of the vector would invalidate the running loop.
    void ForEachStation(bool includedOnly, const Visit& visit) override
    {
        for (auto& station : m_stations)
            if (!includedOnly || station->IsIncluded())
                visit(*station);
    }
    bool ForEachStationOfArea(int area, const Visit& visit) override
    {
        // Only Add creates cells, so false means that no station was ever added for this area.
        if (!m_cells.contains(area))
            return false;
        for (auto& station : m_stations)
            if (station->GetArea().GetNumber() == area)
                visit(*station);
        return true;
    }
    void SendHint(int hint, hv::CFeature_Point* station) override { hints.emplace_back(hint, station); }

    std::vector<std::pair<int, hv::CFeature_Point*>> hints;

private:
    // Declared before the stations and so destroyed after them, because each station points to its
    // cell.
    std::map<int, std::unique_ptr<hv::CCell_AreaData>> m_cells;
    std::vector<std::unique_ptr<hv::CFeature_Point>> m_stations;
};
} // namespace zvtest::stations
