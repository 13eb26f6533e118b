// Arbitrary text as a typed or pasted position: no crash, and a position that reads lies on the globe.
#include "pvc/Angle.h"
#include "pvc/CharacterSubstitutionTable.h"
#include "pvc/GeoPoint.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Both tables are static, so they are built on the first input only and shared by all later
    // runs, which just read them.
    static const pvc::CCharacterSubstitutionTable entry = pvc::CCharacterSubstitutionTable::CreateForEntry();
    static const pvc::CCharacterSubstitutionTable plain(false);
    for (const pvc::CCharacterSubstitutionTable* table : {&entry, &plain})
    {
        pvc::CGeoPoint point;
        if (!pvc::ParseLatLonText(point, text, *table))
            continue;
        const double latitude = point.GetLatitude(pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees);
        const double longitude = point.GetLongitude(pvc::CAngle::Degrees);
        // The comparisons are negated so that a NaN coordinate, which compares false with
        // everything, aborts just like one beyond 90 or 180 degrees.
        if (!(std::fabs(latitude) <= 90.0) || !(std::fabs(longitude) <= 180.0))
            std::abort();
    }
    pvc::ParseInteger(text, 0);
    return 0;
}
