#pragma once
// The "Clearance" page of a port's sheet: the clearance diagram for the application's prediction time,
// its levels gathered again from the predictor, the vessel data and the port store on every refresh.

#include "doc/PredictorPage.h"

class QLabel;

namespace hv
{
class CClearanceWnd;

class CPortPageClearanceDiagram : public CPredictorPage
{
public:
    static constexpr int kDiagramId = 1114;
    static constexpr int kHintId = 1141;
    static constexpr int kFooterId = 1214;
    // A diagram window at most this high is hidden and the hint shown instead.
    static constexpr int kMinimumDiagramHeight = 50;

    explicit CPortPageClearanceDiagram(CPredictor* predictor);
    ~CPortPageClearanceDiagram() override;

    CClearanceWnd* GetDiagram() const { return m_diagram; }
    QLabel* GetHint() const { return m_hint; }
    QLabel* GetFooter() const { return m_footer; }

    void OnInitPage() override;
    void RefreshFromModel() override;
    int GetPageIconId() const override { return 180; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowDiagramOrHint();

    CClearanceWnd* m_diagram;
    QLabel* m_hint;
    QLabel* m_footer;
};
} // namespace hv
