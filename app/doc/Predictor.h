#pragma once
// The prediction client of one station feature: the station's zone time with the user's shift for its
// property sheet, and the sheet itself while open. Port and stream predictors derive from it.

#include "pvc/DateTime.h"
#include "pvc/DateTimeSpan.h"
#include "pvc/TimeZone.h"

#include <QString>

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

// Station sheets that may stay open at once; also the selection size up to which "&Properties" works.
constexpr int GetMaxOpenPropertySheets() noexcept
{
    return 10;
}

class CPredictor
{
public:
    explicit CPredictor(CFeature_Point* feature) : m_Feature(feature) {}
    virtual ~CPredictor() = default;
    CPredictor(const CPredictor&) = delete;
    CPredictor& operator=(const CPredictor&) = delete;

    CFeature_Point* GetFeature() const { return m_Feature; }

    // The station's zone from the server.
    virtual pvc::CTimeZone GetZoneTime() = 0;
    // State code (0 rising, 1 high water, 2 falling, 3 low water, 4 none) and a one-line text for the
    // chart and the lists; false when there is nothing to show.
    virtual bool GetSummaryAt(int& /*state*/, QString& /*text*/, const pvc::CDateTime& /*time*/, int /*mode*/,
                              const CPredictorTimeZone& /*zone*/, const pvcui::CDistanceFormatter& /*heights*/,
                              const pvcui::CVelocityFormatter* /*velocities*/)
    {
        return false;
    }
    // Opens the station's sheet or shows the open one again; false when no sheet is open afterwards.
    virtual bool OpenPropertySheet(QWidget* parent, bool showNotice) = 0;
    // Destroys the open sheet window, if any.
    virtual void DestroyPropertySheet() = 0;
    // The open sheet window, or null.
    virtual QWidget* GetPropertySheet() const = 0;

    // The station's standard-time zone shifted by the time offset, as one fixed bias.
    pvc::CTimeZone GetEffectiveZoneTime();
    // The offset in days.
    pvc::CDateTimeSpan GetTimeOffset() const;
    // Truncates toward zero to whole minutes.
    void SetTimeOffset(const pvc::CDateTimeSpan& offset);

protected:
    CFeature_Point* m_Feature;
    // Minutes; back to 0 whenever a sheet is created.
    int m_TimeOffsetMinutes = 0;
};
} // namespace hv
