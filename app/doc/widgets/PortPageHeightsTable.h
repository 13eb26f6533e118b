#pragma once
// The "Heights" page of a port's sheet: the heights table at the interval chosen in the combo (5
// minutes to an hour, an hour when the page opens), its scroll bar and a footer.

#include "doc/PredictorPage.h"

#include <vector>

class QComboBox;
class QLabel;
class QScrollBar;

namespace hv
{
class CTideHeightsTableWnd;

class CPortPageHeightsTable : public CPredictorPage
{
public:
    static constexpr int kTableId = 1000;
    static constexpr int kIntervalLabelId = 1071;
    static constexpr int kIntervalId = 1073;
    static constexpr int kFooterId = 1214;
    static constexpr int kScrollBarId = 1220;

    explicit CPortPageHeightsTable(CPredictor* predictor);
    ~CPortPageHeightsTable() override;

    // Adds the item and selects it.
    void AddInterval(const QString& text, int minutes);
    // Minutes of the selected item; 60 when none is.
    int GetSelectedMinutes() const;

    CTideHeightsTableWnd* GetTable() const { return m_table; }
    QComboBox* GetIntervalCombo() const { return m_interval; }
    QScrollBar* GetScrollBar() const { return m_scrollBar; }
    QLabel* GetFooter() const { return m_footer; }

    void OnInitPage() override;
    void RefreshFromModel() override;
    int GetPageIconId() const override { return 352; }
    // A new interval shows at once.
    void OnSelendokInterval();
    void OnHScroll(int code, int position);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct SInterval
    {
        int minutes;
        int index;
    };

    QComboBox* m_interval;
    QScrollBar* m_scrollBar;
    CTideHeightsTableWnd* m_table;
    QLabel* m_footer;
    std::vector<SInterval> m_intervals;
};
} // namespace hv
