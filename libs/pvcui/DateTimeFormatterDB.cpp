/*
 * Caches formatters in maps keyed by text, so that equal requests share one object. Get spells its
 * arguments out as a key, looks it up and makes the formatter when the slot is empty. The locale
 * enters the key through its texts, and for the current locale the stored signature is used.
 * SetLocale renews that signature and so steers later calls to new slots.
 */
#include "pvcui/DateTimeFormatterDB.h"

#include <QByteArray>

namespace pvcui
{
namespace
{
QString StyleLetter(int style)
{
    // One character per style keeps the front of the key fixed in width: styles 1 and 2 with mode
    // 2 give "BCC".
    return QChar(char16_t(u'A' + style));
}
} // namespace

CDateTimeFormatterDB::CDateTimeFormatterDB()
    : m_settings{pvc::CTimeZone::GetDefault(), LOCALE_USER_DEFAULT, GetLocaleSignature(LOCALE_USER_DEFAULT),
                 2}
{
}

CDateTimeFormatterDB::FormatterPtr CDateTimeFormatterDB::Get(int dateStyle, int timeStyle,
                                                             const TIME_ZONE_INFORMATION& zone, LCID locale,
                                                             int dstMode)
{
    const pvc::CTimeZone timeZone(&zone);
    QString key = StyleLetter(dateStyle) + StyleLetter(timeStyle) + StyleLetter(dstMode) +
                  timeZone.GetDisplayName(pvc::CTimeZone::DaylightPeriod) + u'\n' +
                  (locale == m_settings.locale ? m_settings.signature : GetLocaleSignature(locale));
    // Two zones may share a name and offset yet change to daylight time on other dates; the record
    // itself tells them apart.
    key += QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(&zone), sizeof(TIME_ZONE_INFORMATION)).toHex());
    // operator[] puts in an empty pointer for a new key, which the test below fills. If
    // construction throws, the slot stays empty and the next call tries again.
    FormatterPtr& formatter = m_cache[key];
    if (!formatter)
        formatter = std::make_shared<CDateTimeFormatter>(dateStyle, timeStyle, zone, locale, dstMode);
    return formatter;
}

void CDateTimeFormatterDB::SetTimeZone(const TIME_ZONE_INFORMATION& zone)
{
    m_settings.zone = pvc::CTimeZone(&zone);
}

void CDateTimeFormatterDB::SetLocale(LCID locale)
{
    // Setting the same locale again has an effect too: its texts are read afresh.
    m_settings.locale = locale;
    m_settings.signature = GetLocaleSignature(locale);
}

bool CDateTimeFormatterDB::IsLocaleChanged() const
{
    return GetLocaleSignature(LOCALE_USER_DEFAULT) != m_settings.signature;
}

// m_locale is declared before m_signature, so it already holds its default when the signature is
// read.
CDateTimeSpanFormatterDB::CDateTimeSpanFormatterDB() : m_signature(GetSpanLocaleSignature(m_locale)) {}

CDateTimeSpanFormatterDB::FormatterPtr CDateTimeSpanFormatterDB::Get(bool bSigned, int layout, LCID locale)
{
    const QString key = StyleLetter(bSigned ? 1 : 0) + StyleLetter(layout) +
                        (locale == m_locale ? m_signature : GetSpanLocaleSignature(locale));
    FormatterPtr& formatter = m_cache[key];
    if (!formatter)
        formatter = std::make_shared<CDateTimeSpanFormatter>(bSigned, layout, locale);
    return formatter;
}

void CDateTimeSpanFormatterDB::SetLocale(LCID locale)
{
    m_locale = locale;
    m_signature = GetSpanLocaleSignature(locale);
}

bool CDateTimeSpanFormatterDB::IsLocaleChanged() const
{
    return GetSpanLocaleSignature(LOCALE_USER_DEFAULT) != m_signature;
}
} // namespace pvcui
