#pragma once
// The page of the highest and lowest high or low water of the year, of each month and of each day of
// the month that hold the prediction time, in the page's zone. The extremes are worked out again only
// when the month, the zone or the datum offset change; a new unit or colour only rewrites the text.

#include "doc/widgets/StatisticsPage.h"
#include "pvc/DateTime.h"
#include "pvc/Distance.h"
#include "pvc/TimeZone.h"

#include <vector>

class QLabel;

namespace rtf
{
class Document;
}

namespace hv
{
// The extremes of one period; both times unset when it had no event. Heights in the station's datum.
struct SExtremes
{
    pvc::CDateTime timeOfHighest;
    double highest = 0;
    pvc::CDateTime timeOfLowest;
    double lowest = 0;

    bool HasEvents() const { return !timeOfHighest.IsUninitialised() && !timeOfLowest.IsUninitialised(); }
};

class CPortPageExtremeStats : public CStatisticsPage
{
public:
    class CMyTer : public CStatisticsTer
    {
    public:
        using CStatisticsTer::CStatisticsTer;
    };

    static constexpr int kFooterId = 1214;
    static constexpr const char* kStyleTable = "styleTable";
    static constexpr const char* kStyleBold = "styleBold";

    explicit CPortPageExtremeStats(CPredictor* predictor);
    ~CPortPageExtremeStats() override;

    void OnInitPage() override;
    void RefreshFromModel() override;
    int GetPageIconId() const override { return 411; }

    // The high and low waters from start up to (not including) end; equal heights keep the earlier.
    SExtremes GetExtremes(const pvc::CDateTime& start, const pvc::CDateTime& end) const;
    // Each local day of the month and each local month of the year holding the time, in the page zone.
    void ComputeExtremes(const pvc::CDateTime& time);
    // The three sections, as far as there are extremes to show.
    void BuildDocument(rtf::Document& document) const;

    const SExtremes& GetAnnual() const { return m_annual; }
    const std::vector<SExtremes>& GetMonthly() const { return m_monthly; }
    const std::vector<SExtremes>& GetDaily() const { return m_daily; }
    QLabel* GetFooter() const { return m_footer; }

    // The change from the built offset to the new one in whole millimetres; 0 for less than one, and for
    // NaN to NaN.
    static int OffsetChange(const pvc::CDistance& built, const pvc::CDistance& offset);

private:
    pvc::CTimeZone GetPageZone() const;

    QLabel* m_footer;
    pvc::CDistance m_builtOffset;
    pvc::CDateTime m_builtTime;
    int m_builtUnit = 12; // none yet
    unsigned m_builtColour = 0;
    pvc::CTimeZone m_builtZone;
    SExtremes m_annual;
    std::vector<SExtremes> m_monthly;
    std::vector<SExtremes> m_daily;
};
} // namespace hv
