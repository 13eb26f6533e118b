#pragma once
// The prediction client of a tidal port: it makes the server's object for the port, loads the station's
// record into it and turns its answers into heights, high and low waters, levels and the zone. On top
// of those: the pages the port's sheet gets, the tide's state at a time, the datum of the heights and the
// days to springs. A server failure of any kind reads as "not available" and never reaches the user.

#include "api/ZvkespLib.h"
#include "com/ComBSTR.h"
#include "com/ErrorInfo.h"
#include "doc/Predictor.h"
#include "doc/ServerAccess.h"
#include "pvc/DateTime.h"
#include "pvc/Distance.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace hv
{
// A high or low water as the pages show it.
struct STimeHeight
{
    pvc::CDateTime time;
    // Above the station's datum.
    pvc::CDistance height;
    std::uint8_t isHighWater = 0;
    // The server removed turning points next to this event (a stand or double tide).
    std::uint8_t isIrregular = 0;
    // 0 invalid, 1 valid, 2 approximate.
    std::uint8_t heightValidity = 0;
    std::uint8_t timeValidity = 0;

    // Bit 0 high water, bits 1-2 height validity, bits 3-4 time validity, bit 5 irregular.
    void SetFlags(std::uint16_t flags);
};

// Page-mask bits of a port's sheet, in page order.
enum EPortPage : int
{
    PortPageGraph = 0,
    PortPageExtreme = 1,
    PortPageHeightsTable = 2,
    PortPageAbsolutes = 3,
    PortPageClearance = 4,
    PortPageClearanceDiagram = 5,
    PortPageSafe = 6,
    PortPageStats = 7,
    PortPageExtremeStats = 8,
    FeaturePageAstro = 9,
    FeaturePageNote = 10,
    PortPageNotice = 11,
    PortPageCount = 12
};

// The text pages and prints append to approximate times and heights.
const QString& GetApproximateMark();

class CPredictorPort : public CPredictor
{
public:
    using CPredictor::CPredictor;

    // The server object's port interface, or null without one. A failure other than a missing
    // interface throws com::CComError.
    virtual IPort3Ptr GetServer() const = 0;

    pvc::CTimeZone GetZoneTime() override;
    bool GetSummaryAt(int& state, QString& text, const pvc::CDateTime& time, int mode, const CPredictorTimeZone& zone,
                      const pvcui::CDistanceFormatter& heights, const pvcui::CVelocityFormatter* velocities) override;

    bool GetHeightAt(pvc::CDistance& height, const pvc::CDateTime& time) const;
    // The events of whole days from start in time order. Without a server object the list is left as it
    // was; any other failure empties it.
    bool GetHighLowWaters(std::vector<STimeHeight>& events, const pvc::CDateTime& start, std::int16_t days) const;
    bool IsHeightAvailable() const;
    bool IsHighLowWaterAvailable() const;
    bool IsHighLowWaterApproximate() const;
    bool IsLevelsAvailable() const;
    // Each leaves the level as it was when it answers false.
    bool GetHighestHighWater(pvc::CDistance& level) const;
    bool GetLowestHighWater(pvc::CDistance& level) const;
    bool GetHighestLowWater(pvc::CDistance& level) const;
    bool GetLowestLowWater(pvc::CDistance& level) const;
    bool GetMeanSeaLevel(pvc::CDistance& level) const;
    bool GetHighestAstronomicalTide(pvc::CDistance& level) const;
    bool GetLowestAstronomicalTide(pvc::CDistance& level) const;
    // 0 when not available.
    int GetTideType() const;

    // Works out the pages of a new sheet from the server's availability and the station's note.
    std::uint32_t ComputePageMask();
    std::uint32_t GetPageMask() const { return m_PageMask; }
    // Present pages before the first present page at or after the bit; 0 when there is none.
    int GetPageIndex(int bit) const;
    int GetClearancePageIndex() const { return GetPageIndex(PortPageClearance); }
    // Remembered for every port sheet of the process, as a page bit.
    int GetLastActivePage() const override;
    void SetLastActivePage(int index) override;

    // The first event at or after the time, or the last one before it, within three days.
    bool GetNextHighLowWater(STimeHeight& event, const pvc::CDateTime& time) const;
    bool GetPreviousHighLowWater(STimeHeight& event, const pvc::CDateTime& time) const;

    // Added to the station's heights to bring them to the chosen vertical datum.
    pvc::CDistance GetDatumOffset() const;
    pvc::CDistance GetDiagramDatumOffset() const { return pvc::CDistance(0, pvc::CDistance::Metres); }
    // Empty for the ordinary chart datum.
    QString GetDatumName() const;
    // "Predicted heights are in metres above Chart Datum".
    QString GetHeightsDatumText() const;
    bool IsSecondaryQuality() const;
    // Signed whole days in the zone's calendar; the server's delay after new and full moon, 2 without it.
    int GetDaysToNearestSprings(const pvc::CDateTime& time, const pvc::CTimeZone& zone) const;

    void SetSafeHeightRange(bool set, const pvc::CDistance& low, const pvc::CDistance& high);
    bool GetSafeHeightRange(pvc::CDistance& low, pvc::CDistance& high) const;

protected:
    // A new sheet's pages follow the page mask worked out as it is made.
    std::unique_ptr<CPropSheet> CreatePropertySheet(QWidget* parent) override;
    void AddPages(CPropSheet& sheet) override;

    std::uint32_t m_PageMask = 0;
    pvc::CDistance m_SafeLow;
    pvc::CDistance m_SafeHigh;
    bool m_SafeRangeSet = false;

private:
    using LevelMethod = HRESULT (IPort3::*)(double*, tagResultCode*);
    using FlagMethod = HRESULT (IPort3::*)(VARIANT_BOOL*);
    bool GetLevel(LevelMethod method, pvc::CDistance& level) const;
    bool GetFlag(FlagMethod method) const;
    bool SummaryNow(int& state, QString& text, const pvc::CDateTime& time, const pvcui::CDistanceFormatter& heights) const;
    bool SummaryNext(int& state, QString& text, const pvc::CDateTime& time, const CPredictorTimeZone& zone,
                     const pvcui::CDistanceFormatter& heights) const;
};

class CPredictorPortHarmonic : public CPredictorPort
{
public:
    // Never fails on server problems: the predictor then has no server object.
    explicit CPredictorPortHarmonic(CFeature_Point* feature);
    IPort3Ptr GetServer() const override;
    IPortHarmonic3* GetServerObject() const { return m_Server; }

protected:
    IPortHarmonic3Ptr m_Server;
};

class CPredictorPortNonHarmonic : public CPredictorPort
{
public:
    // Holds one use of the reference port's predictor while it lives.
    explicit CPredictorPortNonHarmonic(CFeature_Point* feature);
    ~CPredictorPortNonHarmonic() override;
    IPort3Ptr GetServer() const override;
    bool HoldsReferenceUse() const { return m_HoldsReferenceUse; }

protected:
    IPortNonHarmonic3Ptr m_Server;
    bool m_HoldsReferenceUse = false;
    // The port whose use is held.
    CFeature_Point* m_Reference = nullptr;
};

// Takes one predictor use of the feature's reference port, and a reference to the port's feature so that
// it outlives its cell as long as the use; null, and nothing taken, when no document is current or the
// reference is missing or no harmonic port.
CFeature_Point* TakeReferencePortUse(CFeature_Point& feature);
// Gives both back.
void ReleaseReferencePortUse(CFeature_Point* reference);
// The reference port's harmonic server object for a secondary station's load, or null; CComError when
// the port has no harmonic predictor.
IPortHarmonicPtr GetReferenceHarmonicPort(const CFeature_Point* reference);

// A secondary station's server object of the class, loaded with its reference port's harmonic object;
// null when the class gives no object, the station has no record or the load fails.
template <class Created, class Ptr>
Ptr LoadSecondaryServer(const CFeature_Point& feature, const CFeature_Point* reference, const com::CLSID& clsid)
{
    const SLoadArguments load(feature);
    try
    {
        Ptr server(CreateServerObject<Created>(clsid));
        if (!server || !load.data)
            return Ptr();
        const IPortHarmonicPtr port = GetReferenceHarmonicPort(reference);
        const com::CComBSTR data(*load.data), number(load.number);
        const HRESULT hr = server->Load(load.dataVersion, load.area, data, number, port);
        if (FAILED(hr))
            throw com::TakeErrorInfo(hr);
        return server;
    }
    catch (const com::CComError&)
    {
        return Ptr();
    }
}
} // namespace hv
