/*
 * Checks how providers are swapped and what they answer. The first tests work on the process-wide
 * provider and put the earlier one back before they end, so later tests do not notice them. Most
 * of the others give the system provider's static functions a named QLocale or a literal format,
 * which keeps the expected texts independent of the machine's own locale.
 */
#include "pmx/LocaleProvider.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{
TEST(LocaleProvider, ScopeInstallsAndRestores)
{
    const auto before = pmx::GetLocaleProvider();
    {
        // Scopes end in reverse order: the inner one puts German back, the outer one whatever was
        // there before the test.
        pmx::CScopedLocaleProvider german(pmx::CFixedLocaleProvider::GermanDE());
        EXPECT_EQ(pmx::GetLocaleInfoText(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), u",");
        {
            pmx::CScopedLocaleProvider english(pmx::CFixedLocaleProvider::EnglishUS());
            EXPECT_EQ(pmx::GetLocaleInfoText(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), u".");
        }
        EXPECT_EQ(pmx::GetLocaleInfoText(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), u",");
    }
    // Compares addresses, which works because the system provider is one shared object.
    EXPECT_EQ(pmx::GetLocaleProvider(), before);
}

TEST(LocaleProvider, NullInstallsTheSystemProvider)
{
    // Gives the null installation something to replace, and at the end of the test restores the
    // provider from before it.
    pmx::CScopedLocaleProvider german(pmx::CFixedLocaleProvider::GermanDE());
    const auto previous = pmx::SetLocaleProvider(nullptr);
    EXPECT_NE(dynamic_cast<const pmx::CSystemLocaleProvider*>(pmx::GetLocaleProvider().get()), nullptr);
    // Needed for the next check, which expects the German point and would otherwise ask the
    // machine's locale.
    pmx::SetLocaleProvider(previous);
    EXPECT_EQ(pmx::GetLocaleInfoText(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND), u".");
}

TEST(LocaleProvider, FixedProvidersAnswerEveryItemTheFormattersAsk)
{
    for (const auto& provider :
         {pmx::CFixedLocaleProvider::EnglishUS(), pmx::CFixedLocaleProvider::GermanDE()})
    {
        for (LCTYPE item :
             {LOCALE_SDECIMAL, LOCALE_STHOUSAND, LOCALE_SGROUPING, LOCALE_IDIGITS, LOCALE_ILZERO,
              LOCALE_INEGNUMBER, LOCALE_SNEGATIVESIGN, LOCALE_SSHORTDATE, LOCALE_SLONGDATE,
              LOCALE_STIMEFORMAT, LOCALE_S1159, LOCALE_S2359, LOCALE_IFIRSTDAYOFWEEK})
            EXPECT_FALSE(provider.GetLocaleInfo(LOCALE_USER_DEFAULT, item).isEmpty()) << item;
        // The names are reached by offset from the first constant, the way SetNames stored them.
        for (LCTYPE d = 0; d < 7; ++d)
        {
            EXPECT_FALSE(provider.GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1 + d).isEmpty());
            EXPECT_FALSE(provider.GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SABBREVDAYNAME1 + d).isEmpty());
        }
        for (LCTYPE m = 0; m < 12; ++m)
        {
            EXPECT_FALSE(provider.GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SMONTHNAME1 + m).isEmpty());
            EXPECT_FALSE(provider.GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SABBREVMONTHNAME1 + m).isEmpty());
        }
        // An item that is in neither table gives an empty text, not an error.
        EXPECT_TRUE(provider.GetLocaleInfo(LOCALE_USER_DEFAULT, 0xFFFF).isEmpty());
    }
    const auto german = pmx::CFixedLocaleProvider::GermanDE();
    // Offsets count from 0, so + 2 is March; LOCALE_SMONTHNAME12 must be the last of the same
    // consecutive run.
    EXPECT_EQ(german.GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SMONTHNAME1 + 2), u"M\u00e4rz");
    EXPECT_EQ(german.GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SMONTHNAME12), u"Dezember");
    EXPECT_EQ(german.GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1 + 6), u"Sonntag");
}

// What the system provider makes of a given QLocale.
TEST(SystemLocaleProvider, NumberSettings)
{
    struct Case
    {
        const char* locale;
        const char16_t* decimal;
        const char16_t* thousand;
        const char16_t* grouping;
    };
    // hi_IN covers groups of unequal size, 3 and then 2s. The C row gets its grouping only because
    // the provider resets the number options first.
    const Case cases[] = {
        {"en_US", u".", u",", u"3;0"},
        {"de_DE", u",", u".", u"3;0"},
        {"hi_IN", u".", u",", u"3;2;0"},
        {"C", u".", u",", u"3;0"},
    };
    for (const Case& c : cases)
    {
        const QLocale qlocale(QString::fromLatin1(c.locale));
        // Names the locale in every failure reported from this round of the loop.
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(pmx::CSystemLocaleProvider::GetLocaleInfo(qlocale, LOCALE_SDECIMAL), c.decimal);
        EXPECT_EQ(pmx::CSystemLocaleProvider::GetLocaleInfo(qlocale, LOCALE_STHOUSAND), c.thousand);
        EXPECT_EQ(pmx::CSystemLocaleProvider::GetLocaleInfo(qlocale, LOCALE_SGROUPING), c.grouping);
        EXPECT_EQ(pmx::CSystemLocaleProvider::GetLocaleInfo(qlocale, LOCALE_IDIGITS), u"2");
        EXPECT_EQ(pmx::CSystemLocaleProvider::GetLocaleInfo(qlocale, LOCALE_ILZERO), u"1");
        EXPECT_EQ(pmx::CSystemLocaleProvider::GetLocaleInfo(qlocale, LOCALE_INEGNUMBER), u"1");
        // Compared with QLocale's own answer because the minus character differs between locales.
        EXPECT_EQ(pmx::CSystemLocaleProvider::GetLocaleInfo(qlocale, LOCALE_SNEGATIVESIGN),
                  qlocale.negativeSign());
    }
}

TEST(SystemLocaleProvider, DateSettings)
{
    const QLocale us(u"en_US"_s);
    const QLocale de(u"de_DE"_s);
    using P = pmx::CSystemLocaleProvider;
    // Qt's marker comes out as tt, and any time zone in the long format is gone.
    EXPECT_EQ(P::GetLocaleInfo(us, LOCALE_STIMEFORMAT), u"h:mm:ss tt");
    EXPECT_EQ(P::GetLocaleInfo(de, LOCALE_STIMEFORMAT), u"HH:mm:ss");
    EXPECT_EQ(P::GetLocaleInfo(us, LOCALE_SLONGDATE), u"dddd, MMMM d, yyyy");
    // QLocale gives a two-digit year here, unlike the fixed German provider with its "dd.MM.yyyy".
    EXPECT_EQ(P::GetLocaleInfo(de, LOCALE_SSHORTDATE), u"dd.MM.yy");
    EXPECT_EQ(P::GetLocaleInfo(us, LOCALE_SDAYNAME1), u"Monday");
    EXPECT_EQ(P::GetLocaleInfo(de, LOCALE_SABBREVDAYNAME1 + 6), u"So");
    EXPECT_EQ(P::GetLocaleInfo(de, LOCALE_SMONTHNAME12), u"Dezember");
    EXPECT_EQ(P::GetLocaleInfo(us, LOCALE_SABBREVMONTHNAME1), u"Jan");
    EXPECT_EQ(P::GetLocaleInfo(us, LOCALE_S1159), u"AM");
    EXPECT_EQ(P::GetLocaleInfo(us, LOCALE_S2359), u"PM");
    // Qt numbers Sunday 7 and Monday 1; the answers are one lower.
    EXPECT_EQ(P::GetLocaleInfo(us, LOCALE_IFIRSTDAYOFWEEK), u"6");
    EXPECT_EQ(P::GetLocaleInfo(de, LOCALE_IFIRSTDAYOFWEEK), u"0");
    EXPECT_TRUE(P::GetLocaleInfo(us, 0xFFFF).isEmpty());
}

TEST(SystemLocaleProvider, PicturesInWindowsLetters)
{
    // Each pair is the Qt format and the picture expected from it.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"h:mm:ss AP t", u"h:mm:ss tt"}, // 12-hour, time zone dropped
        {u"h:mm ap", u"h:mm tt"},
        {u"HH:mm:ss t", u"HH:mm:ss"},
        {u"H:mm", u"H:mm"},
        {u"h:mm", u"H:mm"}, // without a marker Qt's h is 24-hour
        {u"HH:mm:ss.zzz", u"HH:mm:ss"},
        {u"'Uhr' h", u"'Uhr' H"}, // quoted text kept as it is
        {u"hh 'o''clock' A", u"hh 'o''clock' tt"},
        {u"dddd, d. MMMM yyyy", u"dddd, d. MMMM yyyy"},
    };
    for (const auto& [qt, windows] : cases)
        EXPECT_EQ(pmx::CSystemLocaleProvider::ToWindowsPicture(QString::fromUtf16(qt)), windows)
            << QString::fromUtf16(qt).toStdString();
}

TEST(SystemLocaleProvider, InvariantLocaleIsTheCLocale)
{
    // Goes through an object because only the member function takes a locale identifier.
    const pmx::CSystemLocaleProvider provider;
    EXPECT_EQ(provider.GetLocaleInfo(LOCALE_INVARIANT, LOCALE_SDECIMAL), u".");
    EXPECT_EQ(provider.GetLocaleInfo(LOCALE_INVARIANT, LOCALE_STHOUSAND), u",");
    // The user's decimal sign depends on the machine, so only its presence is checked.
    EXPECT_FALSE(provider.GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL).isEmpty());
}

TEST(SystemLocaleProvider, LanguageIdentifierFollowsLanguageAndTerritory)
{
    // en_US has no territory entry and gets 1 << 10 | 0x09, "0409"; fr_CA has one and gets 3 << 10
    // | 0x0C, "0C0C". cy_GB stays empty although the United Kingdom is listed, since that entry
    // belongs to English.
    const std::pair<const char*, const char16_t*> cases[] = {
        {"en_US", u"0409"}, {"en_GB", u"0809"}, {"de_DE", u"0407"}, {"de_AT", u"0C07"}, {"fr_CA", u"0C0C"},
        {"pt_BR", u"0416"}, {"de_LU", u"0407"}, // a territory not listed takes the language's default
        {"C", u"007F"},     {"cy_GB", u""},     // a language not listed has no identifier
    };
    for (const auto& [name, id] : cases)
        EXPECT_EQ(pmx::CSystemLocaleProvider::GetLocaleInfo(QLocale(QString::fromLatin1(name)), LOCALE_ILANGUAGE), id) << name;
}
} // namespace
