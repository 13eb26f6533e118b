/*
 * Turns stream rates and bearings into text for the stream displays and decides when a direction
 * is worth showing. Each text function first tries the application's formatters and falls back to
 * a fixed form in knots or degrees when there are no formats, no database or no matching
 * formatter.
 */
#include "doc/widgets/StreamFormats.h"

#include "core/AccessValueFormats.h"
#include "core/ApplicationValueFormats.h"
#include "pvc/Speed.h"
#include "pvcui/BrgFormatterAbs.h"
#include "pvcui/FormatterDB.h"
#include "pvcui/SpeedFormatter.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace hv
{
bool IsDirectionShown(double metresPerSecond)
{
    return std::abs(metresPerSecond) >= kDirectionMinSpeed;
}

bool IsDiamondDirectionShown(double springRate, double neapRate)
{
    // The test for NaN is needed because IsDirectionShown is false for it, every comparison with
    // NaN being false.
    const auto reaches = [](double rate) { return std::isnan(rate) || IsDirectionShown(rate); };
    return reaches(springRate) || reaches(neapRate);
}

QString FormatStreamRate(double metresPerSecond, bool withUnits)
{
    const pvc::CSpeed speed(metresPerSecond, pvc::CSpeed::MetresPerSecond);
    if (SValueFormats* formats = GetApplicationValueFormats())
    {
        const CAccess_ValueFormats access(*formats);
        const auto db =
            withUnits ? access.GetStreamSpeedFormatterDB() : access.GetStreamSpeedNoUnitsFormatterDB();
        if (db)
            if (const auto formatter = db->Get(db->unit))
            {
                QString text;
                formatter->Format(text, speed);
                return text;
            }
    }
    // One decimal: 0.5 m/s is 0.97 knot and reads 1.0.
    const QString number = QString::asprintf("%.1f", speed.GetValue(pvc::CSpeed::Knots));
    return withUnits ? number + u" kn"_s : number;
}

QString FormatStreamBearing(const pvc::CBrg& bearing, int reference, bool withUnits)
{
    if (SValueFormats* formats = GetApplicationValueFormats())
    {
        const CAccess_ValueFormats access(*formats);
        const auto db =
            withUnits ? access.GetStreamBrgFormatterDB() : access.GetStreamBrgNoUnitsFormatterDB();
        if (db)
            if (const auto formatter = db->Get(db->reference, db->kind))
                return pvcui::FormatBrg(bearing, reference, *formatter);
    }
    // Whole degrees padded to three digits: 7.4 gives 007 and 359.7 gives 360. The reference plays
    // no part here.
    const QString number = QString::asprintf("%03.0f", bearing.GetValue(pvc::CAngle::Degrees));
    return withUnits ? number + u"\u00b0"_s : number;
}

QString GetStreamRateUnitName()
{
    if (SValueFormats* formats = GetApplicationValueFormats())
        return CAccess_ValueFormats(*formats).GetStreamVelocityUnits() == 1 ? u"m/s"_s : u"kn"_s;
    return u"kn"_s;
}
} // namespace hv
