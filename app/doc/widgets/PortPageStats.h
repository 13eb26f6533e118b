#pragma once
// The page that lists, for 30 days from the start of the prediction day, the periods when the height of
// tide is above a height entered on the page; the height starts 5 m above the station's own datum each
// time the sheet opens.

#include "doc/PeriodScan.h"
#include "doc/widgets/StatisticsPage.h"
#include "pvc/Distance.h"

class QLabel;

namespace pvcui
{
class CDistanceCtrl;
}

namespace rtf
{
class Document;
}

namespace hv
{
class CPortPageStats : public CStatisticsPage
{
public:
    class CMyTer : public CStatisticsTer
    {
    public:
        using CStatisticsTer::CStatisticsTer;
    };

    static constexpr int kHeightLabelId = 1144;
    static constexpr int kHeightId = 1039;
    static constexpr int kFooterId = 1214;
    // Every run of the document but the closing empty ones.
    static constexpr const char* kStyleTable = "styleTable";

    explicit CPortPageStats(CPredictor* predictor);
    ~CPortPageStats() override;

    void OnInitPage() override;
    void RefreshFromModel() override;
    int GetPageIconId() const override { return 412; }
    // The box keeps the station's height when the units or the datum change.
    void OnValueFormatsPublished() override;

    // The heading and the sentence or the period table for a height in the station's own datum.
    void BuildDocument(rtf::Document& document, const pvc::CDateTime& start, double height);

    pvcui::CDistanceCtrl* GetHeightCtrl() const { return m_heightCtrl; }
    QLabel* GetFooter() const { return m_footer; }
    const pvc::CDateTime& GetWindowStart() const { return m_start; }
    // In the station's own datum: the box's value, or the last one it could give.
    double GetHeight() const { return m_height; }

protected:
    void DoDataExchange(mfcx::CDataExchange& dx) override;

private:
    // The box's value in the station's datum; the last usable one while it reads nothing usable.
    double ReadHeight();

    pvcui::CDistanceCtrl* m_heightCtrl;
    QLabel* m_footer;
    // The datum offset in force when the box's value was last set.
    pvc::CDistance m_datumOffset;
    double m_height = 5;
    pvc::CDateTime m_start;
};
} // namespace hv
