#pragma once
// The date-time and span formatter registries: factories that make a formatter for each combination of
// styles, zone, locale and daylight-saving mode on first demand and keep it. The locale's texts are part
// of the cache key, so after the user changes the regional settings the next Get builds formatters with
// the new pictures, while formatters handed out earlier keep theirs. Used on the user-interface thread.

#include "pvc/TimeZone.h"
#include "pvcui/DateTimeFormatter.h"
#include "pvcui/DateTimeSpanFormatter.h"
#include "win/Types.h"

#include <QString>

#include <map>
#include <memory>

namespace pvcui
{
// The date-time registry's settings as one record.
struct SDateTimeFormatSettings
{
    pvc::CTimeZone zone;
    LCID locale = LOCALE_USER_DEFAULT;
    // pvcui::GetLocaleSignature of the locale when it was set.
    QString signature;
    int dstMode = 2;

    // Zones compared byte by byte, signatures exactly.
    friend bool operator==(const SDateTimeFormatSettings&, const SDateTimeFormatSettings&) = default;
};

class CDateTimeFormatterDB
{
public:
    using FormatterPtr = std::shared_ptr<CDateTimeFormatter>;

    // UTC, the user's default locale, automatic daylight saving.
    CDateTimeFormatterDB();

    // The formatter for the styles, zone, locale and daylight-saving mode (pvc::CDateTime's), made on
    // the first call for them and the same object afterwards.
    FormatterPtr Get(int dateStyle, int timeStyle, const TIME_ZONE_INFORMATION& zone, LCID locale,
                     int dstMode);

    // The current settings, which callers pass to Get.
    const pvc::CTimeZone& GetTimeZone() const noexcept { return m_settings.zone; }
    LCID GetLocale() const noexcept { return m_settings.locale; }
    int GetDstMode() const noexcept { return m_settings.dstMode; }
    const SDateTimeFormatSettings& GetSettings() const noexcept { return m_settings; }

    void SetTimeZone(const TIME_ZONE_INFORMATION& zone);
    // Stores the locale and takes its texts anew.
    void SetLocale(LCID locale);
    void SetDstMode(int dstMode) noexcept { m_settings.dstMode = dstMode; }
    // The user's regional settings changed since the locale was set: call SetLocale again.
    bool IsLocaleChanged() const;

private:
    std::map<QString, FormatterPtr> m_cache;
    SDateTimeFormatSettings m_settings;
};

class CDateTimeSpanFormatterDB
{
public:
    using FormatterPtr = std::shared_ptr<CDateTimeSpanFormatter>;

    // The user's default locale.
    CDateTimeSpanFormatterDB();

    // The formatter for the sign, layout and locale, made on the first call for them and the same object
    // afterwards.
    FormatterPtr Get(bool bSigned, int layout, LCID locale);

    LCID GetLocale() const noexcept { return m_locale; }
    // Stores the locale and takes its time picture anew.
    void SetLocale(LCID locale);
    // The user's time picture changed since the locale was set: call SetLocale again.
    bool IsLocaleChanged() const;

private:
    std::map<QString, FormatterPtr> m_cache;
    LCID m_locale = LOCALE_USER_DEFAULT;
    // pvcui::GetSpanLocaleSignature of the locale when it was set.
    QString m_signature;
};
} // namespace pvcui
