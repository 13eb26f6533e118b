#pragma once
// The first page of a port's sheet: the tide height graph over a duration the user picks, and a footer
// on safe heights, the station's notes and the heights' unit and datum.

#include "doc/PredictorPage.h"

class QComboBox;
class QLabel;

namespace hv
{
class CTideHeightWnd;

class CPortPageGraph : public CPredictorPage
{
public:
    static constexpr int kGraphId = 1000;
    static constexpr int kDurationId = 1085;
    static constexpr int kDurationLabelId = 1059;
    static constexpr int kFooterId = 1214;

    explicit CPortPageGraph(CPredictor* predictor);
    ~CPortPageGraph() override;

    // Hours of the duration index; 6 for an unknown one.
    static int GetSpanHours(int index);
    // The footer's first line for the safe range found (or not) and its limits in metres.
    static QString GetSafeHeightLine(bool found, double lower, double upper);

    int GetDurationIndex() const { return m_durationIndex; }
    CTideHeightWnd* GetGraph() const { return m_graph; }
    QComboBox* GetDurationCombo() const { return m_duration; }
    QLabel* GetFooter() const { return m_footer; }

    void OnInitPage() override;
    void RefreshFromModel() override;
    int GetPageIconId() const override { return 353; }
    void OnSelchangeDuration();

protected:
    void DoDataExchange(mfcx::CDataExchange& dx) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_durationIndex = 3;
    CTideHeightWnd* m_graph;
    QComboBox* m_duration;
    QLabel* m_footer;
};
} // namespace hv
