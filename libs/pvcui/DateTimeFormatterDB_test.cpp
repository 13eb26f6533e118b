/*
 * Checks the two formatter registries by comparing the shared pointers they hand out: the same
 * pointer means a cache hit, a different one a separate key. The fixture installs a locale
 * provider that answers in English or German by locale number. Two tests then lay a German
 * provider over it, which changes the texts behind an unchanged locale number, as a change of
 * regional settings does.
 */
#include "pvcui/DateTimeFormatterDB.h"

#include "pmx/LocaleProvider.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using pvc::CDateTimeSpan;
using pvc::CTimeZone;
using pvcui::CDateTimeFormatterDB;
using pvcui::CDateTimeSpanFormatterDB;

namespace
{
constexpr LCID German = 1031;

// English for every locale but German, so that locales differ in their texts.
class CTwoLocales : public pmx::ILocaleProvider
{
public:
    QString GetLocaleInfo(LCID locale, LCTYPE item) const override
    {
        return (locale == German ? m_german : m_english).GetLocaleInfo(locale, item);
    }

private:
    pmx::CFixedLocaleProvider m_english = pmx::CFixedLocaleProvider::EnglishUS();
    pmx::CFixedLocaleProvider m_german = pmx::CFixedLocaleProvider::GermanDE();
};

class DateTimeFormatterDBTest : public testing::Test
{
protected:
    // Held as a member so that the provider is in place before the test body creates a registry,
    // whose constructor already reads the locale's texts.
    pmx::CScopedLocaleProvider m_locale{std::make_shared<CTwoLocales>()};
};

TEST_F(DateTimeFormatterDBTest, StartsOnUtcTheUserLocaleAndAutomaticDaylightSaving)
{
    const CDateTimeFormatterDB formatters;
    EXPECT_TRUE(formatters.GetTimeZone() == CTimeZone::GetDefault());
    EXPECT_EQ(formatters.GetLocale(), LCID(LOCALE_USER_DEFAULT));
    EXPECT_EQ(formatters.GetDstMode(), 2);
    EXPECT_EQ(formatters.GetSettings().signature, pvcui::GetLocaleSignature(LOCALE_USER_DEFAULT));
    EXPECT_FALSE(formatters.IsLocaleChanged());

    // Two fresh registries must have equal settings; after that one setting at a time is changed.
    // The mode goes back to 2 before the zone is touched, so the second inequality can come from
    // the zone alone.
    CDateTimeFormatterDB changed;
    EXPECT_TRUE(changed.GetSettings() == formatters.GetSettings());
    changed.SetDstMode(1);
    EXPECT_FALSE(changed.GetSettings() == formatters.GetSettings());
    changed.SetDstMode(2);
    changed.SetTimeZone(CTimeZone::FromUtcOffset(CDateTimeSpan(0, 1)));
    EXPECT_FALSE(changed.GetSettings() == formatters.GetSettings());
    // The bias is in days and is negative east of UTC: one hour ahead gives -1/24.
    EXPECT_EQ(changed.GetTimeZone().GetBias(0).GetValue(), -1.0 / 24);
}

TEST_F(DateTimeFormatterDBTest, OneFormatterPerCombination)
{
    CDateTimeFormatterDB formatters;
    const CTimeZone utc = formatters.GetTimeZone();
    const CTimeZone plusOne = CTimeZone::FromUtcOffset(CDateTimeSpan(0, 1));
    const auto first = formatters.Get(1, 2, utc, LOCALE_USER_DEFAULT, 2);
    ASSERT_TRUE(first);
    // The first call repeats every argument and must hit the cache; the five after it each change
    // one argument and must miss.
    EXPECT_EQ(formatters.Get(1, 2, utc, LOCALE_USER_DEFAULT, 2), first);
    EXPECT_NE(formatters.Get(1, 2, utc, LOCALE_USER_DEFAULT, 1), first);
    EXPECT_NE(formatters.Get(1, 2, plusOne, LOCALE_USER_DEFAULT, 2), first);
    EXPECT_NE(formatters.Get(1, 2, utc, German, 2), first);
    EXPECT_NE(formatters.Get(2, 2, utc, LOCALE_USER_DEFAULT, 2), first);
    EXPECT_NE(formatters.Get(1, 3, utc, LOCALE_USER_DEFAULT, 2), first);
    EXPECT_EQ(formatters.Get(1, 2, utc, German, 2), formatters.Get(1, 2, utc, German, 2));
    EXPECT_EQ(formatters.Get(1, 2, utc, German, 2)->GetLocale(), German);

    // Two zones of one name and offset that change to daylight time on other dates.
    CTimeZone summer = plusOne;
    // With no extra daylight offset the daylight name stays that of UTC+1 whatever the change
    // dates are, which the two zones below need.
    summer.DaylightBias = 0;
    summer.DaylightDate.wMonth = 3;
    summer.DaylightDate.wDay = 5;
    summer.StandardDate.wMonth = 10;
    summer.StandardDate.wDay = 5;
    CTimeZone otherDates = summer;
    otherDates.DaylightDate.wMonth = 4;
    // A precondition: were the names different, they alone would separate the keys and the test
    // would say nothing about the zone record's part in them.
    ASSERT_EQ(summer.GetDisplayName(CTimeZone::DaylightPeriod),
              otherDates.GetDisplayName(CTimeZone::DaylightPeriod));
    const auto a = formatters.Get(1, 2, summer, LOCALE_USER_DEFAULT, 2);
    const auto b = formatters.Get(1, 2, otherDates, LOCALE_USER_DEFAULT, 2);
    EXPECT_NE(a, b);
    EXPECT_TRUE(b->GetTimeZone() == otherDates);
}

TEST_F(DateTimeFormatterDBTest, ChangedRegionalSettingsGiveNewFormattersAndKeepTheOldOnes)
{
    CDateTimeFormatterDB formatters;
    const auto before = formatters.Get(1, 0, formatters.GetTimeZone(), LOCALE_USER_DEFAULT, 2);
    const pvc::CDateTime value =
        pvc::CDateTime::FromLocalDateTime(2026, 3, 5, 7, 4, 9, 0, CTimeZone::GetDefault(), 2);
    // Formatting here also makes the formatter build its picture while the texts are still
    // English; the last check of this test relies on that.
    EXPECT_EQ(pvcui::FormatDateTime(value, *before), u"3/5/2026");

    const pmx::CScopedLocaleProvider german(pmx::CFixedLocaleProvider::GermanDE());
    EXPECT_TRUE(formatters.IsLocaleChanged());
    // The locale number stays the same and only the signature changes, so the next Get differs
    // from the first in nothing but the texts within its key.
    formatters.SetLocale(LOCALE_USER_DEFAULT);
    EXPECT_FALSE(formatters.IsLocaleChanged());
    const auto after = formatters.Get(1, 0, formatters.GetTimeZone(), LOCALE_USER_DEFAULT, 2);
    EXPECT_NE(after, before);
    EXPECT_EQ(pvcui::FormatDateTime(value, *after), u"05.03.2026");
    EXPECT_EQ(pvcui::FormatDateTime(value, *before), u"3/5/2026");
}

TEST_F(DateTimeFormatterDBTest, SpanFormattersLikewise)
{
    CDateTimeSpanFormatterDB spans;
    EXPECT_EQ(spans.GetLocale(), LCID(LOCALE_USER_DEFAULT));
    const auto first = spans.Get(false, 3, LOCALE_USER_DEFAULT);
    EXPECT_EQ(spans.Get(false, 3, LOCALE_USER_DEFAULT), first);
    EXPECT_NE(spans.Get(true, 3, LOCALE_USER_DEFAULT), first);
    EXPECT_NE(spans.Get(false, 0, LOCALE_USER_DEFAULT), first);
    EXPECT_NE(spans.Get(false, 3, German), first);
    QString text;
    // A span's value is in days, so 1.5 is one day and twelve hours.
    EXPECT_EQ(first->Format(text, CDateTimeSpan(1.5)), u"1 day, 12:00");

    const pmx::CScopedLocaleProvider twentyFourHour(pmx::CFixedLocaleProvider::GermanDE());
    EXPECT_TRUE(spans.IsLocaleChanged());
    spans.SetLocale(LOCALE_USER_DEFAULT);
    EXPECT_FALSE(spans.IsLocaleChanged());
    const auto after = spans.Get(false, 3, LOCALE_USER_DEFAULT);
    EXPECT_NE(after, first);
    // This span reads the same under both time pictures, so the pointer comparison above is what
    // shows that a new formatter was made.
    EXPECT_EQ(after->Format(text, CDateTimeSpan(1.5)), u"1 day, 12:00");
}
} // namespace
