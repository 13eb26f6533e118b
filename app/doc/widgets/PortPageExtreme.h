#pragma once
// The "HWLW" page of a port's sheet: the high and low water table with its scroll bar, and a footer that
// says when the predictions are approximate or incomplete.

#include "doc/PredictorPage.h"

class QLabel;
class QScrollBar;

namespace hv
{
class CTideExtremeWnd;

class CPortPageExtreme : public CPredictorPage
{
public:
    static constexpr int kTableId = 1000;
    static constexpr int kFooterId = 1214;
    static constexpr int kScrollBarId = 1220;

    // graphPage: the sheet also has the graph page.
    CPortPageExtreme(CPredictor* predictor, bool graphPage);
    ~CPortPageExtreme() override;

    bool HasGraphPage() const { return m_graphPage; }
    CTideExtremeWnd* GetTable() const { return m_table; }
    QScrollBar* GetScrollBar() const { return m_scrollBar; }
    QLabel* GetFooter() const { return m_footer; }
    // The footer's text for the port.
    static QString MakeFooterText(CPredictor* predictor);

    void OnInitPage() override;
    void RefreshFromModel() override;
    int GetPageIconId() const override { return 351; }
    void OnVScroll(int code, int position);

private:
    bool m_graphPage;
    CTideExtremeWnd* m_table;
    QScrollBar* m_scrollBar;
    QLabel* m_footer;
};
} // namespace hv
