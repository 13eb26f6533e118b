#pragma once
// The prediction client of one station feature: the station's zone time with the user's shift for its
// property sheet, and the sheet itself while open. Port and stream predictors derive from it.

#include "pvc/DateTimeSpan.h"
#include "pvc/TimeZone.h"

class QWidget;

namespace hv
{
class CFeature_Point;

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
