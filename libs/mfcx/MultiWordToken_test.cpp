/*
 * Checks the tokens of a multi-part value edit, from the free helpers (character types, integer
 * conversion, word look-up) up to the concrete token classes. Larger tests run a table of rows
 * through one function or token and name the failing row in the output. Parse, Format and Step are
 * const and are called directly: an empty message from Parse means success, and the number then
 * comes back through the reference argument. InsertChar, DeleteText and ApplyChange work on the
 * token's own m_text and m_value instead, so the order of calls within those tests matters.
 */
#include "mfcx/MultiWordToken.h"

#include "pmx/LocaleProvider.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{
using mfcx::CMultiWordEditTokens;
using CToken = CMultiWordEditTokens::CToken;

// Pins "." as the decimal and "," as the thousands separator, so the expected texts don't depend
// on the machine's settings. googletest builds a new fixture for each test before the body runs
// and destroys it afterwards, so the provider is in place before a token is built and outlives it.
class EnglishLocale : public ::testing::Test
{
    pmx::CScopedLocaleProvider m_locale{pmx::CFixedLocaleProvider::EnglishUS()};
};

TEST(CharType, OurTableCountsSymbolsAndOtherNumbersAsPunctuation)
{
    // IsCharOfType is true when any bit of the mask matches, so a row demands only the bit it
    // names; 'a' may carry further bits without failing. U+0663, an Arabic-Indic digit, has the
    // digit type here, yet TextToInteger refuses it below.
    const struct
    {
        char16_t c;
        WORD type;
    } cases[] = {
        {u'a', mfcx::C1_ALPHA}, {u'Z', mfcx::C1_ALPHA}, {u'5', mfcx::C1_DIGIT}, {0x0663, mfcx::C1_DIGIT},
        {u'+', mfcx::C1_PUNCT}, {0x00B0, mfcx::C1_PUNCT}, {0x00B2, mfcx::C1_PUNCT}, {u'.', mfcx::C1_PUNCT},
        {u'\t', mfcx::C1_CNTRL}, {0x0007, mfcx::C1_CNTRL}, {u' ', mfcx::C1_SPACE},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(mfcx::IsCharOfType(c.c, c.type)) << int(c.c);
    // Superscript two is punctuation only, never a digit.
    EXPECT_FALSE(mfcx::IsCharOfType(0x00B2, mfcx::C1_DIGIT));
    // A lone surrogate has no type at all, so every kind refuses it.
    EXPECT_EQ(mfcx::GetCharType(0xD800), 0);
    // 0xD800 opens the range of high surrogates and 0xDC00 that of low ones, so both halves of a
    // pair are covered.
    EXPECT_EQ(mfcx::GetCharType(0xDC00), 0);
}

TEST(TokenKinds, EachKindAcceptsItsCharacterClass)
{
    // KindLettersAndSigns takes particular signs rather than all punctuation: the pound and yen
    // signs pass, the euro sign, "." and "*" do not. Superscript two shows the effect of its
    // punctuation type: KindDigits refuses it and KindNumber accepts it. The loops stop at the
    // terminating zero, so U+0000 can't be a row.
    const struct
    {
        unsigned kind;
        const char16_t* accepted;
        const char16_t* refused;
    } cases[] = {
        {CToken::KindLetters, u"aZé", u"5+ -"},
        {CToken::KindLettersAndSigns, u"aZ\"#$%'+-/\u00B0\u00B5\u00A3\u00A5\u0080", u"5\u20AC.*"},
        {CToken::KindDigits, u"05\u0663", u"a.+\u00B2"},
        {CToken::KindLettersAndDigits, u"a5", u"+.\u00B0"},
        {CToken::KindNumber, u"5.,\u00B0\u00B2", u"+-a"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        const CToken token(c.kind, 1, false, true, false, u"n"_s);
        for (const char16_t* p = c.accepted; *p; ++p)
            EXPECT_TRUE(token.AcceptsChar(*p)) << int(*p);
        for (const char16_t* p = c.refused; *p; ++p)
            EXPECT_FALSE(token.AcceptsChar(*p)) << int(*p);
        EXPECT_FALSE(token.AcceptsChar(0xD800));
    }
    // KindAny applies no character class, so even a control character passes.
    const CToken anyPart(CToken::KindAny, 1, false, true, false, u""_s);
    EXPECT_TRUE(anyPart.AcceptsChar(u'\x01'));
}

TEST(TokenSeparator, AcceptsOnlyItsOwnCharactersAndTypingOverLeavesItUnchanged)
{
    CMultiWordEditTokens::CToken_Punctuation colon(u": "_s);
    // For a separator, true means only that the key was accepted; the text stays as it was, so the
    // result can't be read as "text changed".
    EXPECT_TRUE(colon.InsertChar(0, u':'));
    EXPECT_EQ(colon.m_text, u": "_s);
    EXPECT_FALSE(colon.InsertChar(0, u'5'));
    // The typographic table is not a separator's: an en dash stays an en dash.
    CMultiWordEditTokens::CToken_Punctuation dash(u"-"_s);
    EXPECT_EQ(dash.MapCharacter(0x2013), 0x2013);

    // The first character of an alternative is what the others in it type: '*' and 'd' both give
    // the degree sign. 'x' heads its own group and comes back as itself.
    CMultiWordEditTokens::CToken_Punctuation degree(u"\u00B0 "_s, {u"xyz"_s, u"\u00B0*d"_s});
    EXPECT_EQ(degree.MapCharacter(u'*'), 0x00B0);
    EXPECT_EQ(degree.MapCharacter(u'd'), 0x00B0);
    EXPECT_EQ(degree.MapCharacter(u'x'), u'x');
    // 'd' is not in the separator's text; it gets in through the degree sign it stands for, and
    // the text still doesn't change.
    EXPECT_TRUE(degree.InsertChar(0, u'd'));
    EXPECT_EQ(degree.m_text, u"\u00B0 "_s);
}

TEST(TokenMapCharacter, PartTokensTakeTheTypographicForms)
{
    // This is the base class mapping, which CToken_Punctuation overrides; hence the en dash
    // becomes '-' here but not in the separator test. 'x' and the em dash U+2014 are the rows that
    // must come back unchanged.
    const CToken part(CToken::KindAny, 1, false, false, false, QString());
    const struct
    {
        char16_t typed, mapped;
    } cases[] = {{0x00B4, u'\''}, {0x2019, u'\''}, {0x2032, u'\''}, {0x00B7, u'.'}, {0x2022, u'.'},
                 {0x2219, u'.'},  {0x22C5, u'.'},  {0x00BA, 0x00B0}, {0x2012, u'-'}, {0x2013, u'-'},
                 {0x201D, u'"'},  {0x2033, u'"'},  {u'x', u'x'},     {0x2014, 0x2014}};
    for (const auto& c : cases)
        EXPECT_EQ(part.MapCharacter(c.typed), c.mapped) << int(c.typed);
}

TEST(TextToInteger, SkipsLeadingZerosAndNeedsTheWholeText)
{
    // "000" is a valid 0 while an empty text is error 2, so skipping zeros must not make the two
    // look alike. White space is tolerated in front but not behind. Overflow is no error: the
    // value saturates, and a caller that needs a range must check it itself.
    const struct
    {
        const char16_t* text;
        int value, error;
    } cases[] = {{u"", 0, 2},   {u"000", 0, 0},  {u"007", 7, 0},      {u"12a", 0, 1},       {u"0x1", 0, 1},
                 {u"-5", -5, 0}, {u" 5", 5, 0},  {u"5 ", 0, 1},       {u"+", 0, 1},         {u"\u0663", 0, 1},
                 {u"99999999999", INT_MAX, 0},   {u"-99999999999", INT_MIN, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        const mfcx::STextToInteger result = mfcx::TextToInteger(QString::fromUtf16(c.text));
        EXPECT_EQ(result.value, c.value);
        EXPECT_EQ(result.error, c.error);
    }
    EXPECT_EQ(mfcx::TextToInteger(nullptr).error, 3);
    // With base 16 the 0x prefix is allowed: 1 * 16 + 15 = 31. In base 10 the same prefix is error
    // 1.
    EXPECT_EQ(mfcx::TextToInteger(u"0x1f"_s, 16).value, 31);
}

TEST(FindWordByPrefix, ExactFindsEqualWordsAndPrefixesMustBeUnique)
{
    const QStringList words{u"N"_s, u"NE"_s, u"NW"_s};
    EXPECT_EQ(mfcx::FindWordByPrefix(words, u"n"_s, true), 0);
    // "N" is itself a word but also begins "NE" and "NW", so the prefix search finds it ambiguous.
    // A caller that wants a short word to win must try the exact search first.
    EXPECT_EQ(mfcx::FindWordByPrefix(words, u"N"_s, false), -1);
    EXPECT_EQ(mfcx::FindWordByPrefix(words, u"ne"_s, false), 1);
    EXPECT_EQ(mfcx::FindWordByPrefix(words, u"S"_s, false), -1);
    EXPECT_EQ(mfcx::FindWordByPrefix(words, u"NEE"_s, true), -1);
}

TEST(ClassifyWords, KindFollowsTheCharactersOfTheWords)
{
    // The kind has to cover the words taken together: signs with digits leave only KindAny, while
    // a no-break space doesn't count against letters. A lone degree sign gives KindAny even though
    // KindLettersAndSigns would accept that character.
    const struct
    {
        QStringList words;
        unsigned kind;
    } cases[] = {
        {{}, CToken::KindLetters},
        {{u"North"_s, u"South"_s}, CToken::KindLetters},
        {{u"+N"_s, u"-S"_s}, CToken::KindLettersAndSigns},
        {{u"m2"_s, u"km"_s}, CToken::KindLettersAndDigits},
        {{u"+1"_s}, CToken::KindAny},
        {{u"n\u00A0mi"_s}, CToken::KindLetters},
        {{u"\u00B0"_s}, CToken::KindAny},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mfcx::ClassifyWords(c.words), c.kind) << c.words.join(u',').toStdString();
}

TEST(TokenEditing, TypingReplacesThePromptAndDeletingEverythingUnsetsThePart)
{
    mfcx::CMultiWordEditToken_IntValue token(u"Enter a value between %1 and %2"_s, 0, 99, true, 1, true, false,
                                            u"nn"_s);
    EXPECT_TRUE(token.IsShowingPrompt());
    EXPECT_FALSE(token.InsertChar(2, u'a'));
    // The first accepted character replaces the whole prompt, so the text is "4" and not "nn4",
    // although offset 2 was the end of the prompt. The refused 'a' before it left the prompt
    // standing.
    EXPECT_TRUE(token.InsertChar(2, u'4'));
    EXPECT_EQ(token.m_text, u"4"_s);
    EXPECT_TRUE(token.InsertChar(0, u'2'));
    EXPECT_EQ(token.m_text, u"24"_s);
    // True means the value changed, so typing alone had not stored 24; m_value follows the text
    // only once a change is applied.
    EXPECT_TRUE(token.ApplyChange(CToken::ParseOnly, 0));
    EXPECT_EQ(token.m_value, 24);
    token.DeleteText(0, 99);
    EXPECT_TRUE(token.IsShowingPrompt());
    EXPECT_EQ(token.m_value, CToken::Unset);
    // A prompt is never deleted, nor a range beyond the text.
    token.DeleteText(0, 1);
    EXPECT_EQ(token.m_text, u"nn"_s);
    // The argument decides whether an unset part passes. With false, the prompt gets the same
    // range message as a wrong number.
    EXPECT_EQ(token.Check(true), QString());
    EXPECT_EQ(token.Check(false), u"Enter a value between 0 and 99"_s);
}

TEST(IntValueToken, RangeLeadingZerosAndPadding)
{
    mfcx::CMultiWordEditToken_IntValue month(u"Enter a value between %1 and %2"_s, 1, 12, false, 1, true, false,
                                            u"n"_s);
    int value = -1;
    EXPECT_EQ(month.Parse(u"0"_s, value), u"Enter a value between 1 and 12"_s);
    EXPECT_EQ(month.Parse(u"13"_s, value), u"Enter a value between 1 and 12"_s);
    EXPECT_EQ(month.Parse(u""_s, value), u"Enter a value between 1 and 12"_s);
    month.m_text = u"007"_s;
    EXPECT_TRUE(month.ApplyChange(CToken::ParseOnly, 0));
    EXPECT_EQ(month.m_value, 7);
    EXPECT_EQ(month.m_text, u"007"_s);
    // False although the text changes from "007" to "7": the result reports the value, which was 7
    // already. A caller can't use it to decide whether to redraw the text.
    EXPECT_FALSE(month.ApplyChange(CToken::ParseAndReformat, 0));
    EXPECT_EQ(month.m_text, u"7"_s);
    // A refused text changes nothing.
    month.m_text = u"13"_s;
    EXPECT_FALSE(month.ApplyChange(CToken::ParseOnly, 0));
    EXPECT_EQ(month.m_value, 7);
    EXPECT_EQ(month.m_text, u"13"_s);

    const mfcx::CMultiWordEditToken_IntValue padded(u""_s, 0, 99, true, 1, true, false, u"nn"_s);
    EXPECT_EQ(padded.Format(7), u"07"_s);
    EXPECT_EQ(month.Format(7), u"7"_s);
    // A padded part with maximum 0 has no digits at all, so even 0 is shown as an empty text,
    // matching the empty prompt MakeIntegerPrompt gives for such a maximum.
    const mfcx::CMultiWordEditToken_IntValue zero(u""_s, 0, 0, true, 1, true, false, u""_s);
    EXPECT_EQ(zero.Format(0), u""_s);

    const struct
    {
        // The default is 0 where the range holds it, otherwise the limit nearest to 0: 1 for 1 to
        // 12, and -1 for -10 to -1.
        int minimum, maximum, def;
    } defaults[] = {{0, 10, 0}, {-5, 5, 0}, {1, 12, 1}, {-10, -1, -1}};
    for (const auto& d : defaults)
        EXPECT_EQ(mfcx::CMultiWordEditToken_IntValue(u""_s, d.minimum, d.maximum, false, 1, true, false, u""_s)
                      .GetDefault(),
                  d.def);
}

TEST_F(EnglishLocale, LeftIntReadsTypedDigitsAsTheLeadingOnes)
{
    mfcx::CMultiWordEditToken_LeftInt minutes(2, 0, 59, 2, u"%1-%2 (%3 digits)"_s, false);
    EXPECT_EQ(minutes.m_prompt, u"nn"_s);
    int value = -1;
    EXPECT_EQ(minutes.Parse(u"5"_s, value), QString());
    EXPECT_EQ(value, 50);
    // "6" is filled up to 60, which is above 59, and no second digit could bring it down. The
    // message shows both limits padded to the width and the width itself as %3.
    EXPECT_EQ(minutes.Parse(u"6"_s, value), u"00-59 (2 digits)"_s);
    EXPECT_EQ(minutes.Parse(u"59"_s, value), QString());
    EXPECT_EQ(value, 59);
    EXPECT_EQ(minutes.Format(5), u"05"_s);
    // An empty part is no value, though padding it would give 00.
    EXPECT_EQ(minutes.Parse(QString(), value), u"00-59 (2 digits)"_s);

    // A leading 0 of a seven-digit easting from 100000 may still become one: its highest reading,
    // 0999999, is in range.
    const mfcx::CMultiWordEditToken_LeftInt easting(211, 100000, 899999, 7, u"%1-%2"_s, false);
    EXPECT_EQ(easting.Parse(u"0"_s, value), QString());
    EXPECT_EQ(easting.Parse(u"01"_s, value), QString());
    // "01" filled up with zeros is 0100000, exactly the minimum. A leading "9" already means at
    // least 9000000, so it is refused at once.
    EXPECT_EQ(value, 100000);
    EXPECT_EQ(easting.Parse(u"9"_s, value), u"0100000-0899999"_s);
}

TEST(RightIntToken, WholeNumberUpToTheMaximum)
{
    mfcx::CMultiWordEditToken_RightInt day(3, true, 365, u"%1 to %2"_s, false);
    EXPECT_EQ(day.m_prompt, u"nnn"_s);
    EXPECT_EQ(day.Format(7), u"007"_s);
    int value = -1;
    EXPECT_EQ(day.Parse(u"366"_s, value), u"000 to 365"_s);
    // The digits count from the right here: "12" is 12, where a three-digit
    // CMultiWordEditToken_LeftInt would read 120.
    EXPECT_EQ(day.Parse(u"12"_s, value), QString());
    EXPECT_EQ(value, 12);
    const mfcx::CMultiWordEditToken_RightInt plain(3, false, 365, u""_s, false);
    EXPECT_EQ(plain.m_prompt, u"n"_s);
    EXPECT_EQ(plain.Format(0), u"0"_s);
}

TEST(TokenChangeModes, StepWrapsClampsAndSetsLimits)
{
    mfcx::CMultiWordEditToken_IntValue token(u"0-59"_s, 0, 59, true, 1, true, false, u"nn"_s);
    const struct
    {
        // An unset part goes to 0 whatever the delta, rather than having the delta added to
        // INT_MIN. SetMinimum and SetMaximum ignore the argument for this numeric token. Modes 9
        // and -1 lie outside the enum and leave the value alone.
        int start, mode, argument, expected;
        bool changed;
    } cases[] = {
        {59, CToken::StepWrap, 1, 0, true},
        {0, CToken::StepWrap, -1, 59, true},
        {CToken::Unset, CToken::StepWrap, -1, 0, true},
        {30, CToken::StepWrap, 5, 35, true},
        {58, CToken::StepClamped, 5, 59, true},
        {CToken::Unset, CToken::StepClamped, 5, 0, true},
        {30, CToken::SetMinimum, 99, 0, true},
        {30, CToken::SetMaximum, 99, 59, true},
        {30, CToken::Keep, 0, 30, false},
        {30, 9, 0, 30, false},
        {30, -1, 0, 30, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // Puts the shared token into the row's start state, so no row depends on the one before.
        // Setting Unset is allowed too and brings the prompt back.
        token.ApplyChange(CToken::SetValue, c.start);
        EXPECT_EQ(token.ApplyChange(c.mode, c.argument), c.changed);
        EXPECT_EQ(token.m_value, c.expected);
        EXPECT_EQ(token.m_text, c.expected == CToken::Unset ? u"nn"_s : token.Format(c.expected));
    }
    // Minimum and maximum of a non-numeric kind take the argument.
    mfcx::CMultiWordEditToken_WordList hemisphere(u""_s, {{u"N"_s, u"N"_s}, {u"S"_s, u"S"_s}}, true, 4, true, true,
                                                  u"?"_s);
    EXPECT_TRUE(hemisphere.ApplyChange(CToken::SetMaximum, 1));
    EXPECT_EQ(hemisphere.m_text, u"S"_s);
}

TEST_F(EnglishLocale, RealValueParsesTheLocaleNumberAndLimitsTheRange)
{
    // Two decimals make the scale 100, so the maximum asked for, 1e9, is lowered to 1e9 / 100 =
    // 1e7. The refusal message below quotes this lowered limit, not the one passed in.
    mfcx::CMultiWordEditToken_RealValue token(u"Between %1 and %2"_s, 0, 1e9, 1, true, false, 2, 9);
    EXPECT_EQ(token.m_prompt, u"n.nn"_s);
    EXPECT_EQ(token.GetMaximumInUse(), 1e7);
    const struct
    {
        // Values are in hundredths: "1,234.5" is 1234.5 * 100 = 123450. A space also passes as a
        // group separator, and digits may be missing on either side of the decimal separator.
        // "0.005" scales to 0.5 and rounds up to 1.
        const char16_t* text;
        int value; // INT_MIN: refused
    } cases[] = {{u"1,234.5", 123450}, {u"1 234.5", 123450}, {u"1.2.3", INT_MIN}, {u"12.", 1200},
                 {u".5", 50},          {u"", INT_MIN},       {u"1-2", INT_MIN},   {u"10000001", INT_MIN},
                 {u"-1", INT_MIN},     {u"\u00B2", INT_MIN}, {u"nan", INT_MIN},   {u"0.005", 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        int value = INT_MIN;
        const QString message = token.Parse(QString::fromUtf16(c.text), value);
        EXPECT_EQ(message.isEmpty(), c.value != INT_MIN) << message.toStdString();
        if (c.value != INT_MIN)
            EXPECT_EQ(value, c.value);
        else
            EXPECT_EQ(message, u"Between 0 and 10,000,000"_s);
    }
    // Trailing zeros of the fraction are dropped, and the separator with them when nothing is
    // left: 100 reads "1", not "1.00".
    EXPECT_EQ(token.Format(123450), u"1,234.5"_s);
    EXPECT_EQ(token.Format(100), u"1"_s);
}

TEST_F(EnglishLocale, RealValueRoundsNegativeValuesHalfAwayFromZero)
{
    mfcx::CMultiWordEditToken_RealValue token(u""_s, -100, 100, 1, true, false, 0, 9);
    int value = 0;
    // Adding 0.5 and truncating would turn -1.7 into -1; rounding has to work away from zero on
    // both sides.
    EXPECT_EQ(token.Parse(u"-1.7"_s, value), QString());
    EXPECT_EQ(value, -2);
    EXPECT_EQ(token.Parse(u"1.7"_s, value), QString());
    EXPECT_EQ(value, 2);
    EXPECT_EQ(token.GetMin(), -100);
    EXPECT_EQ(token.RoundToSignificant(-2.5), -3);
}

TEST(RealValueToken, OtherLocalesSeparators)
{
    // Despite its name this starts from the German provider, for its decimal comma, and changes
    // only the thousands separator to a narrow no-break space.
    pmx::CFixedLocaleProvider french = pmx::CFixedLocaleProvider::GermanDE();
    french.SetItem(LOCALE_STHOUSAND, u"\u202F"_s);
    const struct
    {
        pmx::CFixedLocaleProvider locale;
        const char16_t* text;
        const char16_t* formatted;
    } cases[] = {{pmx::CFixedLocaleProvider::EnglishUS(), u"1,234.5", u"1,234.5"},
                 {pmx::CFixedLocaleProvider::GermanDE(), u"1.234,5", u"1.234,5"},
                 {french, u"1\u202F234,5", u"1\u202F234,5"}};
    for (const auto& c : cases)
    {
        // Must come before the token: the separators are members of the token, and the const Parse
        // and Format can't renew them after a locale change.
        pmx::CScopedLocaleProvider scope(c.locale);
        const mfcx::CMultiWordEditToken_RealValue token(u""_s, 0, 1e6, 1, true, false, 2, 9);
        int value = 0;
        EXPECT_EQ(token.Parse(QString::fromUtf16(c.text), value), QString());
        EXPECT_EQ(value, 123450);
        EXPECT_EQ(token.Format(value), QString::fromUtf16(c.formatted));
    }
}

TEST_F(EnglishLocale, RealValueStepsByTheVisibleDigit)
{
    mfcx::CMultiWordEditToken_RealValue token(u""_s, 0, 50, 1, true, false, 2, 9);
    const struct
    {
        // Values are hundredths, so the range is 0 to 5000. The size of a step depends on the
        // value: 1000 (10.00) moves by 10 to 10.1, 0 moves by 100, and 100 going down moves by 1
        // to 0.99.
        int value, delta, expected;
    } cases[] = {
        {1000, 1, 1010},  // trailing zero: the step moves the last shown digit
        {0, 1, 100},      // one whole unit from zero
        {4999, 1, 5000},  // stops at the maximum
        {5000, 1, 5000},  // already there
        {4990, 100, 5000}, // a step past the maximum is clamped
        {7, 0, 7},
        {100, -1, 99},
        {0, -1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(token.Step(c.value, c.delta), c.expected) << c.value << " " << c.delta;
}

TEST_F(EnglishLocale, RealValueKeepsItsValueAcrossADecimalsChange)
{
    mfcx::CMultiWordEditToken_RealValue token(u""_s, 0, 1e9, 1, true, false, 2, 9);
    token.ApplyChange(CToken::SetValue, 12345);
    // 123.45 at one decimal is 1234.5 tenths, rounded to 1235. The value is only returned, as the
    // token itself is cleared; a caller that wants to keep it must set it again.
    EXPECT_EQ(token.SetDecimalsKeepingValue(1), 1235);
    EXPECT_TRUE(token.IsShowingPrompt());
    // The limit is worked out anew from the maximum asked for, 1e9 / 10 = 1e8, so fewer decimals
    // widen the range again instead of keeping the earlier 1e7.
    EXPECT_EQ(token.GetMaximumInUse(), 1e8);
    EXPECT_EQ(token.SetDecimalsKeepingValue(1), CToken::Unset);
    token.SetDecimals(12);
    // A request for 12 decimals is cut to 7.
    EXPECT_EQ(token.GetDecimals(), 7);
}

TEST(WordListToken, RecognisesShortNamesWholeAndEitherByUniquePrefix)
{
    QStringList longNames, shortNames;
    for (int i = 1; i <= 12; ++i)
    {
        longNames.append(u"Name%1"_s.arg(i, 2, 10, QChar(u'0')));
        shortNames.append(u"S%1"_s.arg(i));
    }
    // Makes "m" a whole short name and at the same time a prefix of "metres". It also removes "S1"
    // from the short names, leaving it only as the start of S10, S11 and S12.
    longNames[0] = u"metres"_s;
    shortNames[0] = u"m"_s;
    mfcx::CMultiWordEditToken_WordList token(u"Choose %1, %2, %3, %4, %5, %6, %7, %8, %9"_s, longNames, shortNames,
                                             true, 5, true, true, u"?"_s);
    const struct
    {
        // "m" is found whole in the short names, "met" by its unique prefix, both regardless of
        // case. "S1" is refused because three short names begin with it; -1 stands for a refusal.
        const char16_t* text;
        int value;
    } cases[] = {{u"m", 0}, {u"met", 0}, {u"METRES", 0}, {u"name03", 2}, {u"s12", 11}, {u"S1", -1}, {u"x", -1}};
    for (const auto& c : cases)
    {
        int value = -1;
        const QString message = token.Parse(QString::fromUtf16(c.text), value);
        EXPECT_EQ(message.isEmpty() ? value : -1, c.value) << QString::fromUtf16(c.text).toStdString();
    }
    int value = -1;
    // "Name" begins eleven words, so it is ambiguous and refused. A choice is listed as its long
    // name with the short one in brackets.
    EXPECT_EQ(token.Parse(u"Name"_s, value), u"Choose metres (m), Name02 (S2), Name03 (S3), Name04 (S4), Name05 "
                                              u"(S5), Name06 (S6), Name07 (S7), ..., Name12 (S12)"_s);
    EXPECT_EQ(token.Format(2), u"Name03"_s);
    EXPECT_EQ(token.Format(12), QString());
    EXPECT_EQ(token.GetMax(), 11);

    // Nine words all fit; from ten on the eighth place says "..." and the ninth gives the last word.
    const struct
    {
        // Both lists are the same here, so the message names each word once, without brackets.
        int count;
        const char16_t* message;
    } lengths[] = {{9, u"Choose w1, w2, w3, w4, w5, w6, w7, w8, w9"},
                   {10, u"Choose w1, w2, w3, w4, w5, w6, w7, ..., w10"}};
    for (const auto& l : lengths)
    {
        QStringList words;
        for (int i = 1; i <= l.count; ++i)
            words.append(u"w%1"_s.arg(i));
        const mfcx::CMultiWordEditToken_WordList list(u"Choose %1, %2, %3, %4, %5, %6, %7, %8, %9"_s, words,
                                                      words, true, 5, true, true, u"?"_s);
        EXPECT_EQ(list.Parse(u"x"_s, value), QString::fromUtf16(l.message)) << l.count;
    }

    // Missing insertions are empty and the trailing separators go.
    const mfcx::CMultiWordEditToken_WordList two(u"One of %1, %2, %3, %4"_s, {{u"N"_s, u""_s}, {u"S"_s, u"S"_s}},
                                                 true, 5, true, true, u"?"_s);
    // The empty short name of "N" adds no brackets, and an empty text doesn't match it either.
    EXPECT_EQ(two.Parse(u""_s, value), u"One of N, S"_s);
    // The constructor takes no kind; it follows from the characters of the words, and the empty
    // one doesn't disturb it.
    EXPECT_EQ(two.m_kind, CToken::KindLetters);
}
} // namespace
