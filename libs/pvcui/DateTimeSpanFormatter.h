#pragma once
// Lengths of time as hours and minutes laid out like the locale's time of day, optionally with a count
// of days in front, with seconds, with a sign, or as a plain number of seconds.

#include "mfcx/MultiWordFormatter.h"
#include "pvc/DateTimeSpan.h"
#include "win/Types.h"

#include <QString>

#include <mutex>

namespace pvcui
{
class CDateTimeSpanFormatter : public mfcx::CMultiWordFormatter
{
public:
    enum PartType : int
    {
        NegativePart = 32, // 1 when negative
        DaysPart = 33,
        HoursPart = 34,
        MinutesPart = 35,
        SecondsPart = 36,
        TotalSecondsPart = 38,
        TotalTenthsPart = 39,
        TotalHundredthsPart = 40,
        LiteralPart = 41
    };
    using CParts = CPartsOfValue<PartType, 32, 41>;

    // Layouts: 0 hours and minutes (the days counted in the hours), 1 with seconds, 2 whole hours; 3 days,
    // hours and minutes, 4 and 5 with seconds, 6 days and whole hours, 7 whole days; 8 the span in whole
    // seconds, 9 in seconds with tenths, 10 with hundredths.
    CDateTimeSpanFormatter(bool bSigned, int layout, LCID locale);

    // The display text of the span, into out; empty for an invalid (NaN) or infinite span.
    virtual QString& Format(QString& out, const pvc::CDateTimeSpan& span) const;

    // The span's parts for the layout. Always true; an invalid span leaves the counts unset.
    bool ToParts(CParts& parts, const pvc::CDateTimeSpan& span) const;

    // Reads a text in the form Format writes. Throws env::CExceptionUser for text that is not such.
    pvc::CDateTimeSpan Parse(const QString& text) const;

private:
    void EnsurePicture() const;
    void BuildPicture() const;

    mutable CA m_picture;
    bool m_signed;
    int m_layout;
    LCID m_locale;
    mutable std::once_flag m_pictureBuilt;
};

// The locale's time picture and a line end; a cache key part.
QString GetSpanLocaleSignature(LCID locale);
} // namespace pvcui
