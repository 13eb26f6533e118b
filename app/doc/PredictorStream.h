#pragma once
// The prediction client of a tidal-stream station (a tidal diamond): a non-harmonic stream of the
// server tied to the station's reference port. It answers the stream's velocity and summary, the rows of
// the diamond table and the days to springs. Without a server object every answer is "not available".

#include "api/ZvkespLib.h"
#include "doc/Predictor.h"
#include "pvc/Brg.h"
#include "pvc/Velocity.h"

#include <cstdint>
#include <vector>

namespace hv
{
// One row of the diamond table.
struct SDiamondRow
{
    // From the reference port's high water (or low water when the table is centred on it).
    std::int32_t minutes = 0;
    pvc::CBrg bearing;
    // Metres per second.
    double springRate = 0;
    double neapRate = 0;
};

// Pages of a stream's sheet, in order; the note page only with a note.
enum EStreamPage : int
{
    StreamPageVector = 0,
    StreamPageTidalDiamond = 1,
    StreamPageRateTable = 2,
    StreamPageAstro = 3,
    StreamPageNote = 4
};

class CPredictorStream : public CPredictor
{
public:
    using CPredictor::CPredictor;

    // The server object's stream interface, or null without one.
    virtual ITidalStream2Ptr GetServer() const = 0;
    virtual bool IsHarmonic() const = 0;
    virtual bool HasRateTable() const = 0;

    pvc::CTimeZone GetZoneTime() override;
    // The velocity formatted (state 4); false when there is no velocity.
    bool GetSummaryAt(int& state, QString& text, const pvc::CDateTime& time, int mode, const CPredictorTimeZone& zone,
                      const pvcui::CDistanceFormatter& heights, const pvcui::CVelocityFormatter* velocities) override;

    bool GetVelocityAt(pvc::CVelocity& velocity, const pvc::CDateTime& time) const;
    // The rows of the diamond table, as many as the server gives; false (rows empty) when the server cannot
    // tell or gives arrays of different lengths.
    bool GetDiamondRows(std::vector<SDiamondRow>& rows, bool& centredOnLowWater) const;
    int GetDaysToNearestSprings(const pvc::CDateTime& time, const pvc::CTimeZone& zone) const;

    // The pages a new sheet gets, as EStreamPage values in order.
    std::vector<int> GetPages() const;
    // Remembered for every stream sheet of the process, apart from the ports'.
    int GetLastActivePage() const override;
    void SetLastActivePage(int index) override;

protected:
    void AddPages(CPropSheet& sheet) override;
};

class CPredictorStreamNonHarmonic : public CPredictorStream
{
public:
    // Holds one use of the reference port's predictor while it lives.
    explicit CPredictorStreamNonHarmonic(CFeature_Point* feature);
    ~CPredictorStreamNonHarmonic() override;
    ITidalStream2Ptr GetServer() const override;
    bool IsHarmonic() const override { return false; }
    bool HasRateTable() const override { return false; }
    bool HoldsReferenceUse() const { return m_HoldsReferenceUse; }

protected:
    IStreamNonHarmonic2Ptr m_Server;
    bool m_HoldsReferenceUse = false;
    // The port whose use is held.
    CFeature_Point* m_Reference = nullptr;
};

// The velocity of a stream object at a time; false without one or when it cannot tell.
bool GetTidalStreamVelocity(ITidalStream2* stream, pvc::CVelocity& velocity, const pvc::CDateTime& time);
} // namespace hv
