#pragma once
// Stations whose published heights refer to another datum by a fixed offset, and the names of the
// lowest-astronomical-tide datum by station code.

#include "pvc/Distance.h"

#include <QString>

namespace hv
{
struct SSpecialStation
{
    QString number;
    pvc::CDistance offset;
};

class CSpecialStation
{
public:
    // The first row of the table whose station number equals the text exactly (case counts), if any.
    explicit CSpecialStation(const QString& stationNumber);

    bool IsKnown() const noexcept { return m_index != -1; }
    int GetIndex() const noexcept { return m_index; }
    // 0 when zero is set, else the row's offset negated. A station not in the table has no offset: 0.
    pvc::CDistance GetOffset(bool zero) const;

private:
    int m_index = -1;
};

// "approximate LAT" for the stations of the home waters whose datum is only approximately the lowest
// astronomical tide, else "LAT".
QString GetLatDatumName(const QString& stationCode);

// A code of at most four characters beginning with the two letters of the home waters.
bool IsHomeStationCode(const QString& stationCode);
// The same test under the name the station features use.
inline bool IsCountryStationCode(const QString& stationCode)
{
    return IsHomeStationCode(stationCode);
}
} // namespace hv
