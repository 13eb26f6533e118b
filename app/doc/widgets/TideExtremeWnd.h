#pragma once
// The high and low water table of a port's sheet: seven local days, one framed block per day with its
// date, its moon phase as a symbol, and the times and heights of the high waters above the low waters.
// Blocks run left to right and on into the next block row; the window scrolls by block rows. Prints
// one page.

#include "doc/PredictorPort.h"
#include "doc/widgets/TableWnd.h"

#include <vector>

namespace hv
{
class CTideExtremeWnd : public CTableWnd
{
public:
    struct SExtremeDay
    {
        pvc::CDateTime start;
        // The next local midnight: days of 23 or 25 hours are exact.
        pvc::CDateTime nextStart;
        std::vector<STimeHeight> highs;
        std::vector<STimeHeight> lows;
    };

    // graphNote: the sheet has a graph page, so flagged events send the reader there.
    CTideExtremeWnd(CPredictorPort* predictor, bool graphNote);

    // The days from the local midnight of the time's day.
    void SetData(const pvc::CDateTime& start);

    bool HasGraphNote() const { return m_graphNote; }
    const pvc::CDateTime& GetFirstDayStart() const { return m_firstDayStart; }
    const std::vector<SExtremeDay>& GetDays() const { return m_days; }
    // The events of the table's days in day order.
    const std::vector<STimeHeight>& GetEvents() const { return m_events; }
    int GetMaxHighs() const { return m_maxHighs; }
    int GetMaxLows() const { return m_maxLows; }
    const std::vector<int>& GetBlockRowStarts() const { return m_blockRowStarts; }
    // The width C of a day's block on the screen.
    int GetBlockWidth();
    // The phase (astro::CMoonPhase::EPhase) shown on the day, -1 for none; tried full, new, first, last.
    int GetMoonSymbol(std::size_t day) const;
    // The moon names of the day for the texts (" New Moon" ...), the last kind found winning.
    QString GetMoonText(std::size_t day) const;

    QString GetCsvText() const override;
    QString GetFixedText() const override;
    void OnPrint() override;

    bool DrawPage(QPainter& dc, const QRect& area, bool printing) override;

    static constexpr const char16_t* kGraphNote = u"Predictions should be read in conjunction with the graph";

protected:
    void OnTimeZoneChanged() override;
    void GetExtent(int& total, int& page, bool pageOnly) override;
    // A line per shown day's date and per event, as the plain copied text has them, and the graph note.
    QStringList MakeVisibleLines(const std::vector<SDrawnText>& drawn) const override;

private:
    struct SLayout
    {
        SMeasures m;
        int g = 1, N = 0, C = 1, B = 1;
    };
    SLayout Measure(QPainter& dc);
    void Rebuild();
    // The day's lines of the plain copied text: the date and moon, then each high and low water.
    QStringList FixedDayLines(std::size_t day) const;
    bool HasPhase(std::size_t day, int phase) const;
    double Shown(const STimeHeight& e) const;
    bool AnyGraphFlag() const;

    CPredictorPort* m_port;
    bool m_graphNote;
    bool m_hasData = false;
    pvc::CDateTime m_firstDayStart;
    std::vector<SExtremeDay> m_days;
    std::vector<STimeHeight> m_events;
    int m_maxHighs = 2;
    int m_maxLows = 2;
    int m_dayCount;
    std::vector<int> m_blockRowStarts;
    std::vector<pvc::CDateTime> m_phases[4];
    // What the screen drawing last showed: the days [first, end) and the graph note.
    std::size_t m_shownFirst = 0;
    std::size_t m_shownEnd = 0;
    bool m_shownNote = false;
};
} // namespace hv
