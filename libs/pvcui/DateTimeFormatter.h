#pragma once
// Date-times as text in a chosen style, zone and daylight-saving mode, laid out by the locale's date and
// time pictures; and the same value as parts for the date-time entry control.

#include "mfcx/MultiWordFormatter.h"
#include "pvc/DateTime.h"
#include "pvc/TimeZone.h"
#include "win/Types.h"

#include <QString>
#include <QStringList>

#include <mutex>

namespace pvcui
{
class CDateTimeFormatter : public mfcx::CMultiWordFormatter
{
public:
    enum PartType : int
    {
        DayNamePart = 92, // 0 Monday ... 6 Sunday
        DayPart = 93,     // 1-31
        MonthPart = 94,   // 1-12
        YearPart = 95,    // four digits
        Hour12Part = 96,  // hour mod 12
        Hour24Part = 97,  // 0-23
        MinutePart = 98,  // 0-59
        SecondPart = 99,  // 0-59
        HundredthPart = 100,
        AmPmPart = 101, // 0 AM, 1 PM
        UnusedPart = 102,
        DstChoicePart = 103, // 0 daylight time, 1 standard time, 2 the formatter's mode
        LiteralPart = 104
    };
    using CParts = CPartsOfValue<PartType, 92, 104>;

    // Date styles: 0 none, 1 short, 2 long, 3 short and 4 long with "Tomorrow" or the day name for the
    // next six days (and no date today), 5 and above relative always. Time styles: 0 none, 1 as the
    // locale, 2 without seconds, 3 with seconds, 4 hours only; 5-8 the same on the 24-hour clock, 9 with
    // seconds and hundredths on the 24-hour clock. The daylight-saving mode is pvc::CDateTime's.
    CDateTimeFormatter(int dateStyle, int timeStyle, const TIME_ZONE_INFORMATION& zone, LCID locale,
                       int dstMode);

    // The display text of the value, into out; "Uninitialised" for an uninitialised value.
    virtual QString& Format(QString& out, const pvc::CDateTime& value) const;

    // The value's local parts. Always true.
    bool ToParts(CParts& parts, const pvc::CDateTime& value) const;
    // The value from local parts. False when the local time is skipped or repeated at a daylight-saving
    // change under automatic daylight saving (out is still set); an impossible date gives an
    // uninitialised value.
    bool FromParts(const CParts& parts, pvc::CDateTime& out) const;

    // Reads a text in the form Format writes (the full date, or the relative forms of the relative date
    // styles, which count from pvcui::GetNow). Throws env::CExceptionUser for text that is not such.
    pvc::CDateTime Parse(const QString& text) const;

    // The picture (built on first use) into out, current index -1.
    void CopyPicture(CA& out) const;

    // Locale names; dayOfWeek 0 Monday ... 6 Sunday, month 0 January ... 11 December, amPm 0 or 1.
    QString GetDayName(int dayOfWeek, bool bLong) const;
    void GetDayNames(QStringList& longNames, QStringList& shortNames) const;
    QString GetMonthName(int month, bool bLong) const;
    void GetMonthNames(QStringList& longNames, QStringList& shortNames) const;
    QString GetAmPmText(int amPm) const;
    void GetAmPmTexts(QStringList& texts) const;

    // 0 Monday ... 6 Sunday.
    static int GetDayOfWeek(int year, int month, int day) noexcept;
    static int GetDaysInMonth(int year, int month) noexcept;
    // Of pvcui::GetNow in the formatter's zone and mode.
    int GetCurrentYear() const noexcept;
    int GetCurrentMonth() const noexcept;

    LCID GetLocale() const noexcept { return m_locale; }
    const pvc::CTimeZone& GetTimeZone() const noexcept { return m_zone; }

    // The years the entry control accepts.
    static constexpr int GetMinYear() noexcept { return 1753; }
    static constexpr int GetMaxYear() noexcept { return 9999; }

private:
    struct CLocalParts;

    void EnsurePicture() const;
    void BuildPicture() const;
    void Split(CLocalParts& local, const pvc::CDateTime& value) const noexcept;
    bool ReadText(const QString& text, bool relative, CParts& parts, int& days, qsizetype& stop,
                  QString& expected) const;

    mutable CA m_picture;
    int m_dateStyle;
    int m_timeStyle;
    pvc::CTimeZone m_zone;
    LCID m_locale;
    int m_dstMode;
    mutable bool m_twelveHour = false;
    mutable std::once_flag m_pictureBuilt;
};

// The formatter's text of the value.
QString FormatDateTime(const pvc::CDateTime& value, const CDateTimeFormatter& formatter);

// The locale texts that a date-time picture depends on, one per line; a cache key part.
QString GetLocaleSignature(LCID locale);
} // namespace pvcui
