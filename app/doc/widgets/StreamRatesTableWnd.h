#pragma once
// The rates table of a tidal-stream station's sheet: seven days of the stream's rate and direction at
// an interval of 5 to 60 minutes from the prediction time, one block per local day flowing down a column
// and on into the next, like a newspaper. The window scrolls sideways by columns; printing flows the
// same blocks over as many pages as needed. A direction is shown only from 0.05 knot.

#include "doc/PredictorStream.h"
#include "doc/widgets/TableWnd.h"

#include <utility>
#include <vector>

namespace hv
{
// Minutes of an interval code: 1 → 5, 2 → 10, 3 → 20, 4 → 30, any other → 60.
int GetStreamIntervalMinutes(int code);

class CStreamRatesTableWnd : public CTableWnd
{
public:
    struct SRateSample
    {
        bool valid = false;
        pvc::CDateTime time;
        // (0, 0) when not valid.
        pvc::CVelocity velocity;
    };

    explicit CStreamRatesTableWnd(CPredictorStream* predictor);

    // The table's days at the code's interval from the time, put back to the interval's grid.
    void SetData(const pvc::CDateTime& start, int code);
    // The samples of n instants from the start put back to the grid, grouped by local day.
    void Rebuild(int n);

    int GetIntervalCode() const { return m_code; }
    const std::vector<std::vector<SRateSample>>& GetDays() const { return m_days; }
    std::size_t GetSampleCount() const;
    // Where each screen column begins: (day, row).
    const std::vector<std::pair<int, int>>& GetColumnStarts() const { return m_columnStarts; }

    QString GetCsvText() const override;
    QString GetFixedText() const override;
    void OnPrint() override;

    // Draws from the scroll position's column start, or when printing from the print cursor, which it
    // moves past what it drew. False when the area took no sample.
    bool DrawPage(QPainter& dc, const QRect& area, bool printing) override;
    void BeginPrinting(const SPrintInfo& info) override;
    bool HasMorePages() override { return m_printDay < m_days.size(); }
    std::pair<std::size_t, std::size_t> GetPrintCursor() const { return {m_printDay, m_printRow}; }

protected:
    void OnTimeZoneChanged() override;
    void GetExtent(int& total, int& page, bool pageOnly) override;

private:
    struct SLayout
    {
        SMeasures m;
        int T = 0, R = 0, D = 0, B = 1, pitch = 1;
    };
    SLayout Measure(QPainter& dc);
    QString Footer() const;

    CPredictorStream* m_stream;
    int m_code = 0;
    bool m_hasData = false;
    std::vector<std::vector<SRateSample>> m_days;
    std::vector<std::pair<int, int>> m_columnStarts;
    std::size_t m_printDay = 0;
    std::size_t m_printRow = 0;
};
} // namespace hv
