#pragma once
// The high and low water table and the heights table of a port's sheet, in a least form: each computes
// its rows from the predictor for the page's time and lists them one per line. The full tables (day
// blocks, copy, print) take their place under the same names.

#include "core/AccessValueFormats.h"
#include "doc/Interests.h"
#include "doc/PredictorPort.h"
#include "mfcx/widgets/VirtualWnd.h"
#include "pvc/DateTime.h"
#include "pvc/TimeZone.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace hv
{
// What both tables share: the zone, the listening and the line list.
class CTideTableWndBase : public mfcx::CVirtualWnd,
                          public CInterest_TimeZone,
                          public pmx::CSubscriber<CAccess_ValueFormats_Publisher>
{
public:
    explicit CTideTableWndBase(CPredictorPort* predictor);
    ~CTideTableWndBase() override;

    // Takes the place and the id of the page's item (which goes) and joins the time-zone interest and
    // the value-format publisher; false when the page has no such item.
    bool Attach(int id, QWidget* page);

    void OnChanged(void*) override { OnTimeZoneChanged(); }
    // Units changed: the same rows in the new unit.
    void OnPublished(CAccess_ValueFormats_Publisher&) override;

    const pvc::CTimeZone& GetZone() const { return m_zone; }
    // The lines as shown.
    const QStringList& GetLines() const { return m_lines; }

protected:
    virtual void OnTimeZoneChanged() = 0;
    virtual QStringList MakeLines() const = 0;
    void ComputeZone();
    void Relist();

    void GetExtent(int& total, int& page, bool pageOnly) override;
    void DrawContent(QPainter& painter) override;

    CPredictorPort* m_predictor;
    pvc::CTimeZone m_zone;

private:
    int LineHeight() const;
    QStringList m_lines;
    std::shared_ptr<CAccess_ValueFormats_Publisher> m_formats;
    bool m_joined = false;
};

class CTideExtremeWnd : public CTideTableWndBase
{
public:
    CTideExtremeWnd(CPredictorPort* predictor, bool graphNote);

    // The high and low waters of the table's days from the local midnight of the time's day.
    void SetData(const pvc::CDateTime& start);

    bool HasGraphNote() const { return m_graphNote; }
    const pvc::CDateTime& GetFirstDayStart() const { return m_firstDayStart; }
    const std::vector<STimeHeight>& GetEvents() const { return m_events; }

protected:
    void OnTimeZoneChanged() override;
    QStringList MakeLines() const override;

private:
    void Rebuild();

    bool m_graphNote;
    pvc::CDateTime m_start;
    pvc::CDateTime m_firstDayStart;
    pvc::CDateTime m_end;
    std::vector<STimeHeight> m_events;
    bool m_hasData = false;
    bool m_failed = false;
};

class CTideHeightsTableWnd : public CTideTableWndBase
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

protected:
    void OnTimeZoneChanged() override;
    QStringList MakeLines() const override;

private:
    void Rebuild();

    int m_interval = 60;
    pvc::CDateTime m_start;
    bool m_hasData = false;
    bool m_safeOn = false;
    double m_safeLower = 0;
    double m_safeUpper = 0;
    std::vector<std::vector<SHeightSample>> m_days;
};
} // namespace hv
