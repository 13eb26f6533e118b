// Arbitrary bytes as a chart cell file (the first byte as the loader's fuzz target reads it); a cell that
// loads is drawn in one full pass with the world and the land libraries, hits recorded and hidden
// features marked, every third feature highlighted, its coverage areas fed to the coverage state and
// tested against the view, and painted on the recording device: no crash, and the reset list holds
// nothing.
#include "file/FileName.h"
#include "s57/CellFuzzInput.h"
#include "s57/Feature.h"
#include "s57/PresentationLibrary.h"
#include "s57/VectorAreas.h"
#include "s57/draw/DrawContext.h"
#include "s57/draw/DrawingList.h"
#include "testing/drawrec/DrawRecorder.h"
#include "vc/GeoPixCylindrical.h"

#include <QPainter>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
const s57::CPresentationLibraries& Libraries(int kind)
{
    static const s57::CPresentationLibraries world(
        std::make_shared<s57::CPresentationLibrary>(0, nullptr, 0, file::CFileName()));
    static const s57::CPresentationLibraries land(
        std::make_shared<s57::CPresentationLibrary>(2, nullptr, 1, file::CFileName()));
    return kind == 0 ? world : land;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    s57::CCell cell;
    if (!s57::LoadFuzzCell(cell, data, size))
        return 0;

    // The whole cell in view, at a scale from the second byte.
    vc::CGeoPix_MercatorWGS84 view;
    view.SetWindowSize({256, 256});
    view.SetPixelSize(pvc::CDistance(0.000254, pvc::CDistance::Metres));
    const geo::SCylRect& extent = cell.GetExtent();
    if (!extent.IsEmpty())
    {
        pvc::CGeoPoint centre;
        centre.SetLatLon((extent.north / 2.0 + extent.south / 2.0) * 1e-7, (extent.east / 2.0 + extent.west / 2.0) * 1e-7,
                         pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, true);
        view.SetCentre(centre, geo::NoAnchor);
    }
    view.SetScale(size > 1 ? 1000 << (data[1] % 16) : 20000, geo::NoAnchor);
    s57::SChartDrawSettings settings;
    for (auto& word : settings.viewingGroups)
        word = ~std::uint64_t{0};
    settings.dateDependentMarks = true;
    settings.dataCoverage = true;
    settings.laterGroups = true;
    const s57::SCellDirectoryEntry entry{cell.GetUsage().GetCode(), static_cast<std::uint32_t>(cell.GetCompilationScale()),
                                         QStringLiteral("FUZZ"), 0};
    s57::HighlightMap highlighted;
    const auto& features = cell.GetDiscreteFeatures();
    for (std::size_t i = 0; i < features.size(); i += 3)
        highlighted.emplace(s57::SHighlightKey{features[i]->GetLongName(), i % 2 ? QString() : entry.key}, 1.0);
    const std::vector<const s57::CFeature*> all(features.begin(), features.end());

    zvtest::CDrawRecorder recorder(256, 256);
    for (const int kind : {0, 2})
    {
        s57::CDrawingList list;
        list.SetPresentationLibraries(&Libraries(kind));
        list.SetHighlighted(highlighted);
        list.BeginPass(true, true, false, &view, &settings);
        list.BeginCell(&entry, false);
        if (list.AddCoverageOverlaps(all))
            list.EndCell(entry.usage, 0, {0, 0, 256, 256}, false);
        for (const s57::CFeature* feature : features)
        {
            if (feature->GetPrimitive() == s57::ePrimitiveArea)
            {
                const auto& areas = static_cast<const s57::CFeature_Area*>(feature)->GetAreas();
                list.AddScaleCoverage(areas, entry.compilationScale, feature->GetObjectClass() == 302);
                list.AddDataCoverageArea(areas);
            }
            list.AddFeature(feature);
        }
        // Against the cell's own coverage now gathered: every coverage area overlaps.
        list.AddCoverageOverlaps(all);
        list.EndCell(entry.usage, 0, {0, 0, 256, 256}, true);
        {
            QPainter painter(&recorder);
            const auto& palette = Libraries(kind).GetLibrary(0)->GetPaletteDB().GetPalette(s57::CPaletteDB::eDay);
            s57::CDrawContext dc(painter, s57::CDrawContext::MakePalette(palette));
            list.Render(dc);
        }
        list.Reset();
        if (list.GetBucketCount() != 0 || !list.Current().IsEmpty() || !list.CellEdgeLines().empty())
            std::abort();
    }
    return 0;
}
