// The first byte chooses the scale (bits 0-4), images or vector symbols (bit 5) and station data or a
// chart cell, whose station classes are no station features (bit 6); the rest is a cell as the loader's
// fuzz target reads it. The cell is drawn through the station drawing list with the station layer's
// library: a collecting hit pass, which may collect only the cell's own stations, then an ordinary pass
// painted on the recording device. No crash, and the reset list holds nothing.
#include "doc/Cell_AreaData.h"
#include "doc/Feature_Point.h"
#include "doc/StationDrawingList.h"
#include "doc/StationSymbology.h"
#include "file/FileName.h"
#include "pvcui/DistanceFormatter.h"
#include "s57/CellFuzzInput.h"
#include "s57/PresentationLibrary.h"
#include "s57/draw/DrawContext.h"
#include "testing/drawrec/DrawRecorder.h"
#include "vc/GeoPixCylindrical.h"

#include <QPainter>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
// The station layer as the document defines it, once per process.
const s57::CPresentationLibraries& Libraries()
{
    static const s57::CPresentationLibraries libraries = []
    {
        auto library = std::make_shared<s57::CPresentationLibrary>(0, nullptr, 0, file::CFileName());
        hv::CDrawingList::DefineStationColours(*library);
        hv::RegisterStationAttribute();
        hv::CDrawingList::DefineStationSymbology(*library);
        hv::RegisterAreaSymbology(*library);
        hv::RegisterStationSymbology(*library);
        return s57::CPresentationLibraries(library);
    }();
    return libraries;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The station attribute is in the catalogue before the first cell loads, as at start-up.
    const s57::CPresentationLibraries& libraries = Libraries();
    const std::uint8_t choice = data[0];
    std::unique_ptr<s57::CCell> cell = choice & 0x40
                                           ? std::make_unique<hv::CCell_AreaData>(hv::CAreaNumber(1), 1)
                                           : std::make_unique<s57::CCell>();
    if (!s57::LoadFuzzCell(*cell, data + 1, size - 1))
        return 0;

    vc::CGeoPix_MercatorWGS84 view;
    view.SetWindowSize({256, 256});
    view.SetPixelSize(pvc::CDistance(0.000254, pvc::CDistance::Metres));
    const geo::SCylRect& extent = cell->GetExtent();
    if (!extent.IsEmpty())
    {
        pvc::CGeoPoint centre;
        centre.SetLatLon((extent.north / 2.0 + extent.south / 2.0) * 1e-7,
                         (extent.east / 2.0 + extent.west / 2.0) * 1e-7, pvc::CGeoPoint::Geodetic,
                         pvc::CAngle::Degrees, true);
        view.SetCentre(centre, geo::NoAnchor);
    }
    // 1:1,000 to 1:131,072,000: past every limit of the station procedures.
    view.SetScale(1000 << ((choice & 0x1F) % 18), geo::NoAnchor);
    s57::SChartDrawSettings settings;
    for (auto& word : settings.viewingGroups)
        word = ~std::uint64_t{0};
    for (auto& word : settings.textGroups)
        word = ~std::uint64_t{0};
    settings.symbolizedBoundaries = false;
    const s57::SCellDirectoryEntry entry{cell->GetUsage().GetCode(),
                                         static_cast<std::uint32_t>(cell->GetCompilationScale()),
                                         QStringLiteral("FUZZ"), 0};
    const auto& features = cell->GetDiscreteFeatures();

    hv::StationMap viewStations;
    bool viewCurrent = true;
    hv::CDrawingList list(&viewStations, &viewCurrent);
    list.SetPresentationLibraries(&libraries);
    list.SetPredictionContext(
        pvc::CDateTime(), 0,
        std::make_shared<pvcui::CDistanceFmtUnsigned>(1, 1, pvc::CDistance::Metres, u'.', 0), nullptr);

    list.SetCollectMode(true);
    list.BeginPass(true, false, false, &view, &settings);
    list.BeginCell(&entry, false);
    list.AddFeatures(features);
    list.EndCell(entry.usage, 0);
    for (const hv::CFeature_Point* station : list.GetCollectedStations())
        if (std::find(features.begin(), features.end(), station) == features.end())
            std::abort();
    list.SetCollectMode(false);
    list.Reset();

    list.SetUseIcons(choice & 0x20);
    zvtest::CDrawRecorder recorder(256, 256);
    list.BeginPass(false, false, false, &view, &settings);
    list.BeginCell(&entry, false);
    list.AddFeatures(features);
    list.EndCell(entry.usage, 0);
    {
        QPainter painter(&recorder);
        const auto& palette = libraries.GetLibrary(0)->GetPaletteDB().GetPalette(s57::CPaletteDB::eDay);
        s57::CDrawContext dc(painter, s57::CDrawContext::MakePalette(palette));
        list.Render(dc);
    }
    list.Reset();
    if (list.GetBucketCount() != 0 || !list.Current().IsEmpty() || !list.CellEdgeLines().empty())
        std::abort();
    return 0;
}
