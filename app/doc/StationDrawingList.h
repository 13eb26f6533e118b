#pragma once
// The station drawing list: the chart's drawing list with the four station procedures ("hvport01",
// "hvstrm01", "hvarea01", "hvland01"), the prediction context its texts are made with, and the record of
// the stations it drew, with which the chart view keeps their predictors alive.

#include "pvc/DateTime.h"
#include "s57/Symbol.h"
#include "s57/draw/DrawingList.h"
#include "s57/draw/RasterSymbol.h"

#include <QString>

#include <array>

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pvcui
{
class CDistanceFormatter;
class CVelocityFormatter;
} // namespace pvcui

namespace s57
{
class CPresentationLibrary;
}

namespace hv
{
class CFeature_Point;

// The vector symbols of the stations, in the order they are defined.
enum class EStationSymbol
{
    PortStandard,
    PortSecondary,
    PortNonHarmonic,
    PortCustom,
    PortCustom2,
    ArrowHarmonic,
    ArrowNonHarmonic,
    Diamond,
    Count
};
// The symbol's value in the library's point-symbol table; -1 before the definitions.
int GetStationSymbol(EStationSymbol symbol);

// Builds the symbol from compact commands and enters it in the library; the value the library holds
// for the name (a name already held keeps its first symbol).
int DefineVectorSymbol(const QString& name, const s57::CSymbol::SBox& box, const QString& description,
                       std::vector<s57::CSymbol::SPoint> points,
                       const std::vector<s57::CSymbol::SCommand>& compact,
                       s57::CPresentationLibrary& library);

// The seven process-wide images by resource number: the tide-state marks 221-224, the notice mark 340
// and the port images 355 and 356. One that did not load draws nothing.
class CStationImages
{
public:
    static constexpr int kResources[] = {223, 224, 221, 222, 340, 355, 356};
    static CStationImages& Instance();
    // An image that is never loaded for any other number.
    s57::CRasterSymbol& Get(int resource);
    // Each picture from the program's resources, in the order above; one that fails stays empty.
    void Load();
    // Each picture, in the order of loading.
    void Release();

private:
    std::array<s57::CRasterSymbol, std::size(kResources)> m_images;
    s57::CRasterSymbol m_none;
};

using StationMap = std::unordered_map<const CFeature_Point*, bool>;

class CDrawingList : public s57::CDrawingList
{
public:
    // The view's station map and its up-to-date flag; neither is owned and both may be null.
    CDrawingList(const StationMap* viewStations, bool* viewStationsCurrent);
    ~CDrawingList() override;

    void ExecuteExtensionProcedure(const s57::CFeature* feature, int number) override;

    void SetPredictionContext(const pvc::CDateTime& time, int timeZoneMode,
                              std::shared_ptr<const pvcui::CDistanceFormatter> heights,
                              std::shared_ptr<const pvcui::CVelocityFormatter> velocities);
    void SetUseIcons(bool useIcons) noexcept { m_UseIcons = useIcons; }
    bool GetUseIcons() const noexcept { return m_UseIcons; }
    // Starts or ends a collecting pass; either way the collected stations are forgotten.
    void SetCollectMode(bool collecting);
    std::vector<const CFeature_Point*> GetCollectedStations() const;
    // While collecting the station is collected; otherwise a station the view lacks clears its flag.
    void NoteDrawnStation(const CFeature_Point* station);

    // Once while the library is built: the four colour tokens, the procedure names and the symbols.
    static void DefineStationColours(s57::CPresentationLibrary& library);
    // The land entry, "CS(hvland01)" for LNDARE areas of the plain tables.
    static void DefineStationSymbology(s57::CPresentationLibrary& library);
    // The eight vector symbols of the stations.
    static void DefineStationSymbols(s57::CPresentationLibrary& library);
    static void ReleaseStationIcons();

    // The diamond's scale at a display scale, and the arrow's length for a rate.
    static float GetDiamondFactor(int scale);
    static float GetArrowLength(double knots, float factor);

private:
    void DrawPort(const CFeature_Point& station);
    void DrawStream(const CFeature_Point& station);
    void DrawArea(const s57::CFeature& feature);
    void DrawLand(const s57::CFeature& feature);
    // The scale test of ports and streams: false when the station is not drawn at all.
    bool PassesScamin(const CFeature_Point& station, int scamin);
    bool GetSummary(const CFeature_Point& station, int& state, QString& text) const;

    const StationMap* m_ViewStations;
    bool* m_ViewStationsCurrent;
    std::unordered_set<const CFeature_Point*> m_Collected;
    bool m_Collecting = false;
    pvc::CDateTime m_PredictionTime;
    int m_TimeZoneMode = 0;
    std::shared_ptr<const pvcui::CDistanceFormatter> m_HeightFormatter;
    std::shared_ptr<const pvcui::CVelocityFormatter> m_VelocityFormatter;
    bool m_UseIcons = true;
};

struct SLabelPlacement
{
    int hJust = 3;
    int xOffset = 1;
};
// Right of the station, left-justified; left of it, right-justified, when its label side flag is 1.
SLabelPlacement GetStationLabelPlacement(const CFeature_Point& station);
} // namespace hv
