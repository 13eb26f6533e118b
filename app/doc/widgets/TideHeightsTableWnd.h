#pragma once
// The heights table of a port's sheet: the table's days of heights at an interval of 5 to 60 minutes,
// one block per local day flowing down a column and on into the next, like a newspaper. The window
// scrolls sideways by columns; printing flows the same blocks over as many pages as needed. Heights
// outside the safe range are grey, and "DST changed" marks where the zone changes its daylight time.

#include "doc/PredictorPort.h"
#include "doc/widgets/TableWnd.h"

#include <utility>
#include <vector>

namespace hv
{
class CTideHeightsTableWnd : public CTableWnd
{
public:
    struct SHeightSample
    {
        bool valid = false;
        pvc::CDateTime time;
        // Metres before the datum offset.
        double height = 0;
    };

    explicit CTideHeightsTableWnd(CPredictorPort* predictor);

    // The table's days of heights at the interval from the time, put back to the interval's grid.
    void SetData(const pvc::CDateTime& start, int minutes, bool safeOn, double lower, double upper);

    int GetInterval() const { return m_interval; }
    bool IsSafeRangeOn() const { return m_safeOn; }
    double GetSafeLower() const { return m_safeLower; }
    double GetSafeUpper() const { return m_safeUpper; }
    // One list per local day.
    const std::vector<std::vector<SHeightSample>>& GetDays() const { return m_days; }
    std::size_t GetSampleCount() const;
    // Where each screen column begins: (day, row).
    const std::vector<std::pair<int, int>>& GetColumnStarts() const { return m_columnStarts; }
    int GetColumnPitch();
    // A "DST changed" line goes before the row: the zone's daylight time differs from the row before's.
    bool IsDstChangeBefore(std::size_t day, std::size_t row) const;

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
        int T = 0, H = 0, D = 0, B = 1, pitch = 1;
    };
    SLayout Measure(QPainter& dc);
    void Rebuild();
    QString HeightText(const SHeightSample& s) const;

    CPredictorPort* m_port;
    int m_interval = 60;
    bool m_hasData = false;
    bool m_safeOn = false;
    double m_safeLower = 0;
    double m_safeUpper = 0;
    std::vector<std::vector<SHeightSample>> m_days;
    std::vector<std::pair<int, int>> m_columnStarts;
    std::size_t m_printDay = 0;
    std::size_t m_printRow = 0;
    // The page before ended right after the "DST changed" line of the print cursor's sample.
    bool m_printDstShown = false;
};
} // namespace hv
