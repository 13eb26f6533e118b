// Arbitrary pasted text into the position reader: no crash; an accepted text gives a position in range
// that, written in degrees, minutes and seconds, reads back within the format's rounding.
#include "pvc/Angle.h"
#include "pvcui/LatLonFormatter.h"
#include "pvcui/widgets/LatLonCtrl.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const pvcui::CLatLonFormatterDB database({});
    static const pvc::CCharacterSubstitutionTable table = database.GetSubstitutionTable();
    static const pvcui::CLatLonFmtGeodeticDMMSS_SS seconds(u'.', u'\'', u'"', false);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    pvc::CGeoPoint point;
    if (!pvcui::ReadPastedPosition(point, text, table))
    {
        if (point.IsValid())
            std::abort(); // a refused text left a position behind
        return 0;
    }
    const double latitude = point.GetLatitude(pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees);
    const double longitude = point.GetLongitude(pvc::CAngle::Degrees);
    if (!(std::fabs(latitude) <= 90) || !(std::fabs(longitude) <= 180))
        std::abort();
    pvc::CGeoPoint back;
    if (!pvcui::ReadPastedPosition(back, pvcui::FormatLatLon(point, seconds, true, true), table))
        std::abort();
    const double dLat = back.GetLatitude(pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees) - latitude;
    double dLon = std::fabs(back.GetLongitude(pvc::CAngle::Degrees) - longitude);
    dLon = std::min(dLon, 360 - dLon);
    if (std::fabs(dLat) > 1e-5 || dLon > 1e-5)
        std::abort();
    return 0;
}
