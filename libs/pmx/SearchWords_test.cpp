#include "pmx/SearchWords.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{
TEST(SearchWords, SplitsIntoUpperCaseWords)
{
    const std::pair<QString, std::vector<QString>> cases[] = {
        {u"Port-of-Spain #2 (Trinidad)"_s, {u"PORT-OF-SPAIN"_s, u"2"_s, u"(TRINIDAD)"_s}},
        {u"  st. john's\tharbour "_s, {u"ST."_s, u"JOHN'S"_s, u"HARBOUR"_s}},
        {u"a*b:c;d?e_f"_s, {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s}},
        {u"caf\u00e9 1.5\u00b0"_s, {u"CAF"_s, u"1.5\u00b0"_s}}, // letters beyond A-Z end a word
        {u""_s, {}},
        {u" # "_s, {}},
    };
    for (const auto& [text, words] : cases)
    {
        const pmx::CSearchWords search(text);
        EXPECT_EQ(static_cast<const std::vector<QString>&>(search), words) << text.toStdString();
    }
}

TEST(SearchWords, Punctuation)
{
    for (char16_t c : u"'\".,/\\()!\u00b0-")
    {
        if (c != 0)
        {
            EXPECT_TRUE(pmx::IsSearchPunctuation(c)) << int(c);
        }
    }
    for (char16_t c : u" #*:;?_+&aZ0\u2019")
    {
        if (c != 0)
        {
            EXPECT_FALSE(pmx::IsSearchPunctuation(c)) << int(c);
        }
    }
}

TEST(MatchSearchWord, Cases)
{
    struct Case
    {
        const char16_t* word;
        const char16_t* text;
        bool matches;
    };
    const Case cases[] = {
        // Punctuation is stepped over one character at a time, blanks are not.
        {u"STJOHNS", u"St.John's", true},
        {u"STJOHNS", u"St. John's", false},
        {u"ST", u"st", true},
        {u"PORT-OF-SPAIN", u"Port of Spain", false},
        {u"PORTOFSPAIN", u"Port-of-Spain", true},
        {u"(TRINIDAD)", u"Port of Spain (Trinidad)", true},
        {u"HARBOUR", u"Inner Harbour", true},
        {u"HARBOUR", u"Harbor", false},
        {u"BOR", u"Harbor", true},
        // Numbers compare as numbers.
        {u"5", u"Berth 05", true},
        {u"5", u"Berth 5", true},
        {u"05", u"Berth 5", false},
        {u"7", u"Pier 007", true},
        {u"007", u"Pier 7", false},
        {u"007", u"Pier 007", true},
        {u"15", u"Berth 115", false},
        {u"12", u"Berth 112", false},
        {u"11", u"Berth 115", false},
        {u"1", u"Berth 10", false},
        {u"0", u"Berth 0", true},
        {u"0", u"Berth 000", true},
        {u"0", u"Berth 10", false},
        {u"1.5", u"Depth 1.50", true},
        {u"1.50", u"Depth 1.5", false},
        {u"1.5", u"Depth 1.55", false},
        {u"1", u"Depth 1.5", true},
        {u"0.5", u"10.5 m", false},
        {u"2B", u"Berth 02b", true},
        {u"B2", u"Berth b02", true}, // the text's zeros are stepped over inside a word too
        {u"NO5", u"No.5", true},
        {u"NO5", u"No. 5", false},
        // Empty words and texts.
        {u"", u"anything", true},
        {u"", u"", true},
        {u"A", u"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pmx::MatchSearchWord(QString::fromUtf16(c.word), QString::fromUtf16(c.text)), c.matches)
            << QString::fromUtf16(c.word).toStdString() << " in " << QString::fromUtf16(c.text).toStdString();
}

TEST(SearchWords, MatchesAll)
{
    const pmx::CSearchWords words(u"st johns 5"_s);
    EXPECT_TRUE(words.MatchesAll(u"St. John's, Berth 05"_s));
    EXPECT_FALSE(words.MatchesAll(u"St. John's, Berth 15"_s));
    EXPECT_FALSE(words.MatchesAll(u"Johnson 5"_s));  // no ST
    EXPECT_TRUE(words.MatchesAll(u"Johnstown 5"_s)); // the ST of Johnstown will do
    EXPECT_TRUE(pmx::CSearchWords(u""_s).MatchesAll(u"anything"_s));
    EXPECT_TRUE(pmx::CSearchWords(u""_s).MatchesAll(u""_s));
}

TEST(AdvanceSearchPosition, StepsOverZerosAndOnePunctuation)
{
    struct Case
    {
        const char16_t* text;
        int start;
        char16_t next;
        int end;
    };
    const Case cases[] = {
        {u"ab", 0, u'B', 1},    {u"a.b", 0, u'B', 2}, // a punctuation character the word lacks
        {u"a.b", 0, u'.', 1},                         // but not one the word has
        {u"a.b", 0, 0, 1},                            // nor when no character is looked for
        {u"a..b", 0, u'B', 2},                        // only one
        {u"a 007", 1, u'7', 4},                       // a number's leading zeros
        {u"a 000", 1, u'0', 4},                       // down to its last zero
        {u"a 0", 1, u'0', 2},   {u"a10", 1, u'0', 2}, // a zero inside a number stays
        {u"a", 0, u'B', 1},                           // onto the end
        {u"", 0, u'B', 0},                            // and no further
    };
    for (const Case& c : cases)
    {
        const char16_t* position = c.text + c.start;
        const char16_t result = pmx::AdvanceSearchPosition(position, c.next);
        EXPECT_EQ(position - c.text, c.end)
            << QString::fromUtf16(c.text).toStdString() << " from " << c.start;
        EXPECT_EQ(result, *position);
    }
}
} // namespace
