// Arbitrary text into the ISO 8601 readers: no crash; an accepted text gives an initialised time that,
// written in the basic form, reads back as the same time; a plain calendar date reads as that date.
#include "pvc/Iso8601.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
using pvc::CDateTime;

// Whole seconds in UTC, basic form, or empty for a year the form cannot write.
QString BasicForm(const CDateTime& time)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    double millisecond = 0;
    time.GetDate(year, month, day, pvc::CTimeZone::GetDefault(), CDateTime::AutomaticDst);
    time.GetTime(hour, minute, second, millisecond, pvc::CTimeZone::GetDefault(), CDateTime::AutomaticDst);
    if (year < 1 || year > 9999)
        return QString();
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", year, month, day, hour, minute, second);
    return QString::fromLatin1(text);
}

bool IsDigits(const QString& text)
{
    for (const QChar c : text)
    {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const CDateTime reference = CDateTime::FromLocalDateTime(2024, 6, 15, 12, 0, 0, 0.0, pvc::CTimeZone(), 0);
    for (const bool undouble : {false, true})
    {
        CDateTime result;
        if (!pvc::ParseIso8601DateTime(result, text, reference, undouble))
            continue;
        if (result.IsUninitialised())
            std::abort();
        const QString written = BasicForm(result);
        CDateTime again;
        if (!written.isEmpty() &&
            (!pvc::ParseIso8601DateTime(again, written, CDateTime(), false) || BasicForm(again) != written))
            std::abort();
        // "YYYYMMDD" never reads as another date.
        if (!undouble && text.size() == 8 && IsDigits(text) && text.left(4) != u"0000" &&
            !written.startsWith(text))
            std::abort();
    }

    CDateTime date;
    pvc::ParseIso8601Date(date, reference, text, true, reference, false);

    int error = 0;
    const int value = pvc::ParseIntegerChecked(text, 0, error);
    if (error != 0 && value != 0)
        std::abort();
    // A decimal number that reads is the number written.
    if (error == 0 && !text.isEmpty() && IsDigits(text) && text.size() <= 9 && value != text.toInt())
        std::abort();
    return 0;
}
