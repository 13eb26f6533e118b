#pragma once
// The prediction client of one station feature: the station's zone time with the user's shift for its
// property sheet, and the sheet itself while open. Port and stream predictors derive from it.

#include "pvc/DateTime.h"
#include "pvc/DateTimeSpan.h"
#include "pvc/TimeZone.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace pvcui
{
class CDistanceFormatter;
class CVelocityFormatter;
} // namespace pvcui

namespace hv
{
class CFeature_Point;
class CPredictorTimeZone;
class CPropSheet;

// Station sheets that may stay open at once; also the selection size up to which "&Properties" works.
constexpr int GetMaxOpenPropertySheets() noexcept
{
    return 10;
}

// GetSummaryAt's modes: the state and height at the time (what the chart, the list and the tooltip show),
// or the next high or low water with its time as a line of text.
constexpr int kSummaryAtTime = 0;
constexpr int kSummaryNextEvent = 1;

class CPredictor
{
public:
    explicit CPredictor(CFeature_Point* feature) : m_Feature(feature) {}
    // Destroys the open sheet window.
    virtual ~CPredictor();
    CPredictor(const CPredictor&) = delete;
    CPredictor& operator=(const CPredictor&) = delete;

    CFeature_Point* GetFeature() const { return m_Feature; }

    // The station's zone from the server.
    virtual pvc::CTimeZone GetZoneTime() = 0;
    // State code (0 rising, 1 high water, 2 falling, 3 low water, 4 none) and a one-line text for the
    // chart and the lists; false when there is nothing to show. The mode is a summary mode below, not a
    // time-zone mode: the zone chooser carries that.
    virtual bool GetSummaryAt(int& /*state*/, QString& /*text*/, const pvc::CDateTime& /*time*/, int /*mode*/,
                              const CPredictorTimeZone& /*zone*/,
                              const pvcui::CDistanceFormatter& /*heights*/,
                              const pvcui::CVelocityFormatter* /*velocities*/)
    {
        return false;
    }
    // Opens the station's sheet, closing the least recently active station sheets beyond the limit, or
    // shows the open one again; then sizes it to the remembered size, shows the notice page when asked
    // and places it beside the parent. False when no sheet is open afterwards.
    bool OpenPropertySheet(QWidget* parent, bool showNotice);
    // Destroys the open sheet window, if any, and forgets it.
    void DestroyPropertySheet();
    // The open sheet window, or null.
    CPropSheet* GetPropertySheet() const;

    // The page a new sheet starts on, and the one the user turned to last.
    virtual int GetLastActivePage() const { return 0; }
    virtual void SetLastActivePage(int /*index*/) {}

    // The station's standard-time zone shifted by the time offset, as one fixed bias.
    pvc::CTimeZone GetEffectiveZoneTime();
    // The offset in days.
    pvc::CDateTimeSpan GetTimeOffset() const;
    // Truncates toward zero to whole minutes.
    void SetTimeOffset(const pvc::CDateTimeSpan& offset);

protected:
    // The sheet object with its header, its window not yet shown; null for none. May throw
    // win::CException. The header comes from the installed maker; without one the sheet has none.
    virtual std::unique_ptr<CPropSheet> CreatePropertySheet(QWidget* parent);
    // Adds the pages in their order.
    virtual void AddPages(CPropSheet& /*sheet*/) {}

    CFeature_Point* m_Feature;
    // Minutes; back to 0 whenever a sheet is created.
    int m_TimeOffsetMinutes = 0;

private:
    // The sheet deletes itself when its window goes; the pointer then reads null.
    QPointer<CPropSheet> m_Sheet;
};

// The open station sheets, the most recently active first.
QList<CPropSheet*> CollectPropertySheets();

class CPredictorPort;
class CPredictorStream;
// How a new port or stream sheet gets its header and its pages: the sheets' page library installs
// them, and until it does a sheet opens bare.
struct SStationPageMakers
{
    std::function<void(CPredictorPort&, CPropSheet&)> port;
    std::function<void(CPredictorStream&, CPropSheet&)> stream;
    // The header panel, its controls made, for the sheet to take in; null for none. The owner is the
    // window the sheet is placed beside.
    std::function<std::unique_ptr<QWidget>(CPredictor&, QWidget* owner)> header;
};
void SetStationPageMakers(SStationPageMakers makers);
const SStationPageMakers& GetStationPageMakers();
} // namespace hv
