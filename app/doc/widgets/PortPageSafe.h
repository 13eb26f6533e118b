#pragma once
// The page that lists, for 30 days from the start of the prediction day, the periods when the height of
// tide lies strictly between the port's safe heights, under the assumptions they come from: the port's
// depth and obstruction (a link to the clearance page) and the vessel (a link to the options).

#include "doc/PeriodScan.h"
#include "doc/widgets/StatisticsPage.h"

#include <QString>

class QLabel;

namespace mfcx
{
class CHyperLinkCtrl;
}

namespace rtf
{
class Document;
}

namespace hv
{
class CPortPageSafe : public CStatisticsPage
{
public:
    class CMyTer : public CStatisticsTer
    {
    public:
        using CStatisticsTer::CStatisticsTer;
    };

    static constexpr int kTitleId = 1255;
    static constexpr int kAssumptionsId = 1254;
    static constexpr int kVesselId = 1078;
    static constexpr int kFooterId = 1214;

    explicit CPortPageSafe(CPredictor* predictor);
    ~CPortPageSafe() override;

    void OnInitPage() override;
    void RefreshFromModel() override;
    int GetPageIconId() const override { return 278; }

    // The window's document above the notes: the scan when there are data, the assumptions and vessel
    // lines and the title for the controls, then the sentence or the period table.
    void BuildDocument(rtf::Document& document, const pvc::CDateTime& start, bool hasData, double lower,
                       double upper);

    // The clearance page of the predictor's open sheet is shown; false without one.
    bool OnAssumptionsClick();

    const QString& GetTitleText() const { return m_titleText; }
    const QString& GetAssumptionsText() const { return m_assumptionsText; }
    const QString& GetVesselText() const { return m_vesselText; }
    const pvc::CDateTime& GetWindowStart() const { return m_start; }
    QLabel* GetTitle() const { return m_title; }
    QLabel* GetAssumptionsLink() const { return m_assumptions; }
    mfcx::CHyperLinkCtrl* GetVesselLink() const { return m_vesselLink; }
    QLabel* GetFooter() const { return m_footer; }

protected:
    void DoDataExchange(mfcx::CDataExchange& dx) override;

private:
    QString m_titleText;
    QString m_assumptionsText;
    QString m_vesselText;
    pvc::CDateTime m_start;
    QLabel* m_title;
    QLabel* m_assumptions;
    mfcx::CHyperLinkCtrl* m_vesselLink;
    QLabel* m_footer;
};
} // namespace hv
