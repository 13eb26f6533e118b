#pragma once
// The "Rates" page of a tidal-stream station's sheet: the rates table at the interval chosen in the
// combo (5 minutes to an hour, an hour when the page opens) and its scroll bar.

#include "doc/PredictorPage.h"

class QComboBox;
class QScrollBar;

namespace hv
{
class CStreamRatesTableWnd;

class CStreamPageRateTable : public CPredictorPage
{
public:
    static constexpr int kTableId = 1000;
    static constexpr int kIntervalLabelId = 1071;
    static constexpr int kIntervalId = 1073;
    static constexpr int kScrollBarId = 1220;

    explicit CStreamPageRateTable(CPredictor* predictor);
    ~CStreamPageRateTable() override;

    // The interval code of the combo's selection: the first four items 1-4, anything else 5.
    int GetSelectedCode() const;

    CStreamRatesTableWnd* GetTable() const { return m_table; }
    QComboBox* GetIntervalCombo() const { return m_interval; }
    QScrollBar* GetScrollBar() const { return m_scrollBar; }

    void OnInitPage() override;
    void RefreshFromModel() override;
    int GetPageIconId() const override { return 346; }
    // A new interval shows at once, from the prediction time.
    void OnSelendokInterval();
    void OnHScroll(int code, int position);

private:
    QComboBox* m_interval;
    QScrollBar* m_scrollBar;
    CStreamRatesTableWnd* m_table;
    // The combo's index of each item, in the order of the codes.
    int m_items[5] = {-1, -1, -1, -1, -1};
};
} // namespace hv
