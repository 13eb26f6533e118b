/*
 * Turns plain station records into the data a document loads, in steps: the records become the
 * bytes of a cell, the bytes are read into an area cell, and a map of such cells becomes archive
 * bytes that can be written to disk. RecordingView stands at the other end and turns each hint a
 * document sends into a string that a test can compare.
 */
#pragma once
// Area data written for the document's tests: station cells as S-57 bytes at given positions, loaded
// into area cells, and archives of them.

#include "archive/Archive.h"
#include "doc/AreaArchive.h"
#include "doc/DocBase.h"
#include "doc/StationCellTesting.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

namespace zvtest::stations
{
// Records every hint with what its object is: a station's number, a search text, "rect" or "point".
class RecordingView : public mfcx::CView
{
public:
    QWidget* GetViewWidget() override { return &widget; }
    void OnUpdate(mfcx::CView*, mfcx::LPARAM hint, const std::any& object) override
    {
        QString what;
        if (object.has_value())
        {
            // The cast throws unless the object holds exactly an arch::CObject*, so a hint sent
            // with a pointer of a derived type ends the test here.
            auto* cobject = std::any_cast<arch::CObject*>(object);
            if (auto* station = dynamic_cast<hv::CFeature_Point*>(cobject))
                what = station->GetStationNumber();
            else if (auto* text = dynamic_cast<tide::CViewUpdateHint_CObject<QString>*>(cobject))
                what = *text;
            else if (auto* rect = dynamic_cast<tide::CViewUpdateHint_CObject<geo::SCylRect>*>(cobject))
                what = rect->IsEmpty() ? QStringLiteral("empty rect") : QStringLiteral("rect");
            else if (dynamic_cast<tide::CViewUpdateHint_CObject<pvc::CGeoPoint>*>(cobject))
                what = QStringLiteral("point");
        }
        // Without an object, or with one of another type, the text stays empty and trimmed() drops
        // the space left over: hint 0 gives "0", hint 5 for station A gives "5 A".
        hints << QStringLiteral("%1 %2").arg(hint).arg(what).trimmed();
    }
    QWidget widget;
    QStringList hints;
};

struct SStation
{
    std::uint32_t fidn;
    std::string number;
    std::int32_t lat; // 1e-7 degrees
    std::int32_t lon;
};

// One harmonic port per entry, each on its own node.
inline std::string StationCellBytes(const std::vector<SStation>& stations)
{
    std::string b = CellHeader();
    // One counter runs through both loops, so nodes and stations share no record number. 10,000
    // stations take 3 to 20,002; the 16 bits suffice for 32,766 stations.
    std::uint16_t record = 3;
    for (std::size_t i = 0; i < stations.size(); ++i)
        b += w::Record(record++)
                 .Field("VRID", w::Vrid(110, static_cast<std::uint32_t>(i + 1)))
                 .Field("SG2D", w::Sg2d({{stations[i].lat, stations[i].lon}}))
                 .Build();
    for (std::size_t i = 0; i < stations.size(); ++i)
        b += Station(record++, 140, stations[i].fidn, static_cast<std::uint32_t>(i + 1),
                     stations[i].number + ",PORT " + stations[i].number, "", nullptr);
    return b;
}

inline std::unique_ptr<hv::CCell_AreaData> StationCell(int area, int version, const std::vector<SStation>& stations)
{
    auto cell = std::make_unique<hv::CCell_AreaData>(area, version);
    Load(*cell, StationCellBytes(stations));
    return cell;
}

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // False when the file does not open or takes fewer bytes than given. An existing file is
    // emptied first.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray ArchiveBytes(hv::CAreaCellMap& map)
{
    QByteArray bytes;
    arch::CArchive ar(bytes, arch::CArchive::store);
    hv::SerializeAreaCellMap(ar, map);
    ar.Close();
    return bytes;
}
} // namespace zvtest::stations
