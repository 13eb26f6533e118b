#pragma once
// The tidal-diamond predictor: a non-harmonic stream given as a table of bearings and spring and neap
// rates, hourly (13 rows) or half-hourly (25 rows) from six hours before to six hours after high water
// (or low water) at a reference port. The velocity at a time comes from the nearest reference event,
// interpolated between table rows as vectors, and between neap and spring rates by where the time lies
// between the enclosing neap and spring tides, the rates scaled by those tides' ranges against the
// reference's mean ranges. It reads record types 7 and 22; no locks, one thread at a time.

#include "engine/DiamondReference.h"
#include "engine/ResultCode.h"

#include "pvc/Brg.h"
#include "pvc/DateTime.h"
#include "pvc/DateTimeSpan.h"
#include "pvc/Speed.h"
#include "pvc/TimeZone.h"
#include "pvc/Velocity.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tide
{
// One row of a diamond's table.
struct SDiamondRow
{
    pvc::CDateTimeSpan offset; // from the reference event, days
    pvc::CBrg bearing;
    pvc::CSpeed springRate;
    pvc::CSpeed neapRate;
};

class CTidalDiamondPredictor
{
public:
    // record: the plain (deciphered) record text; reference: the reference port, already attached (null
    // answers like a reference that fails every question). Throws CRecordException: "Wrong type of data"
    // for a record type other than 7 or 22, "Invalid data" for a record its reader refuses or a table
    // without the rows of its form, "Missing data" without a record the form needs.
    CTidalDiamondPredictor(const char* record, std::unique_ptr<CDiamondReference> reference);

    // East and north in metres per second, and Result_Success; a zero velocity and
    // Result_FailedReferencePort when the reference gives no usable events around the time.
    tagResultCode GetVelocityAt(const pvc::CDateTime& time, pvc::CVelocity& velocity) const;

    void GetTable(std::vector<SDiamondRow>& rows, bool& centredAroundLowWater) const;
    const std::vector<SDiamondRow>& GetRows() const { return m_rows; }
    bool IsCentredAroundLowWater() const { return m_centredAroundLowWater; }
    std::uint8_t GetDaysToSprings() const { return m_daysToSprings; }
    // The reference port's zone.
    pvc::CTimeZone GetZone() const;

private:
    void ReadRecord(const char* record);
    // Cuts or pads the table to count rows and lays out their times again.
    void SetRowCount(std::size_t count);

    std::vector<SDiamondRow> m_rows;
    bool m_centredAroundLowWater = false;
    std::uint8_t m_daysToSprings = 2;
    std::unique_ptr<CDiamondReference> m_reference;
};
} // namespace tide
