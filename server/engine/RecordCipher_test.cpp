#include "engine/RecordCipher.h"

#include <gtest/gtest.h>

#include <string>

using namespace tide;

namespace
{
// Runs the decipherer as a server object does: a buffer of length + 1 with the null already in place.
// Answers "!" when the decipherer refuses the text.
std::string DecipherText(const std::u16string& text, short dav, short area, const char16_t* station)
{
    std::string out(text.size() + 1, 'x');
    out.back() = '\0';
    if (!DecipherRecord(out.data(), text.c_str(), static_cast<int>(text.size()), dav, area, station))
        return "!";
    return std::string(out.c_str());
}

// The stored form of a plain text (header of four characters in clear, then symbol pairs).
std::u16string Encipher(const std::string& plain, short dav, short area, std::u16string_view station)
{
    CRecordCipher cipher(dav, area, station.substr(0, std::min<std::size_t>(station.size(), 6)));
    std::u16string out = u"1";
    for (std::size_t i = 1; i < 4; ++i)
        out += static_cast<char16_t>(plain[i]);
    for (std::size_t i = 4; i + 1 < plain.size(); i += 2)
    {
        const int value = SymbolValue(static_cast<unsigned char>(plain[i])) << 4 |
                          SymbolValue(static_cast<unsigned char>(plain[i + 1]));
        const std::uint8_t c = cipher.Encipher(static_cast<std::uint8_t>(value));
        out += static_cast<char16_t>(SymbolOf(c >> 4));
        out += static_cast<char16_t>(SymbolOf(c & 0x0F));
    }
    return out;
}

// The header field takes one more character so that the body enciphers in whole bytes.
const std::string kPlain = "01000,T1,1000,900,0,0,500,1800,T7,2500,T9,-60,T33,1,";

TEST(RecordCipher, SymbolTableCoversTheRecordAlphabet)
{
    std::string seen;
    for (int v = 0; v < 16; ++v)
    {
        const char c = SymbolOf(v);
        EXPECT_EQ(SymbolValue(static_cast<char16_t>(c)), v);
        seen += c;
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, std::string("+,-.0123456789ET"));
    EXPECT_EQ(SymbolValue(u'e'), -1);
    EXPECT_EQ(SymbolValue(u'\0'), -1);
    EXPECT_EQ(SymbolValue(u'\x130'), -1); // low byte '0' but not the symbol
}

// Every data file depends on the cipher's tables; this pins them.
TEST(RecordCipher, KnownAnswer)
{
    const std::u16string stored = Encipher(kPlain, 3, 1, u"0001");
    EXPECT_EQ(stored, u"11003,9E.019598E05998T80-49+859832-+64T+,,+.61+01574");
    EXPECT_EQ(DecipherText(stored, 3, 1, u"0001"), kPlain);
}

TEST(RecordCipher, RoundTripsEveryKeyAndByte)
{
    for (short dav : {short(-32768), short(-1), short(0), short(2), short(3), short(32767)})
    {
        for (short area : {short(1), short(7), short(15)})
        {
            const std::u16string stored = Encipher(kPlain, dav, area, u"123456");
            EXPECT_EQ(DecipherText(stored, dav, area, u"123456"), kPlain) << dav << " " << area;
        }
    }
    // All 256 byte values, so every table entry of the network is used.
    std::string all = "0100";
    for (int b = 0; b < 256; ++b)
    {
        all += SymbolOf(b >> 4);
        all += SymbolOf(b & 15);
    }
    EXPECT_EQ(DecipherText(Encipher(all, 5, 2, u"A"), 5, 2, u"A"), all);
}

TEST(RecordCipher, WrongKeyOrStationChangesThePlainText)
{
    const std::u16string stored = Encipher(kPlain, 3, 1, u"0001");
    // The data version and the area key every byte.
    for (const auto& [dav, area] : {std::pair<short, short>{4, 1}, {3, 2}, {-3, 1}, {1, 3}})
    {
        const std::string wrong = DecipherText(stored, dav, area, u"0001");
        ASSERT_EQ(wrong.size(), kPlain.size());
        int same = 0;
        for (std::size_t i = 4; i < kPlain.size(); ++i)
            same += wrong[i] == kPlain[i] ? 1 : 0;
        EXPECT_LT(same, 16) << wrong; // about one in sixteen by chance
    }
    // The station number seeds the register, so it keys the first six bytes (twelve characters).
    const std::string wrongStation = DecipherText(stored, 3, 1, u"0002");
    EXPECT_NE(wrongStation.substr(4, 12), kPlain.substr(4, 12));
    EXPECT_EQ(wrongStation.substr(16), kPlain.substr(16));
}

TEST(RecordCipher, PlainForms)
{
    // Types 8 and 18..22 travel plain and are copied as their low bytes.
    for (const char16_t type : {u'8', u'I', u'J', u'K', u'L', u'M'})
    {
        std::u16string text = u"0?00,T7,1,";
        text[1] = type;
        std::string expected = "0?00,T7,1,";
        expected[1] = static_cast<char>(type);
        EXPECT_EQ(DecipherText(text, 0, 0, nullptr), expected);
    }
    EXPECT_EQ(DecipherText(u"08\x154", 0, 0, nullptr), "08T"); // low 8 bits
    // Other types, base-36 digits or not, are refused in clear.
    for (const char16_t* text : {u"0900,", u"0H00,", u"0100,", u"0N00,", u"0a00,"})
        EXPECT_EQ(DecipherText(text, 0, 0, nullptr), "!");
}

TEST(RecordCipher, RefusedTexts)
{
    EXPECT_EQ(DecipherText(u"", 0, 0, nullptr), "!");
    EXPECT_EQ(DecipherText(u"0", 0, 0, nullptr), "!");
    EXPECT_EQ(DecipherText(u"1", 0, 0, nullptr), "!");
    EXPECT_EQ(DecipherText(u"1H0", 0, 0, nullptr), "!");
    EXPECT_EQ(DecipherText(u"2H00,T1,", 0, 0, nullptr), "!");
    EXPECT_EQ(DecipherText(u"1H00x3", 0, 0, nullptr), "!"); // outside the alphabet
    char out[1] = {'\0'};
    EXPECT_FALSE(DecipherRecord(out, nullptr, 0, 0, 0, nullptr));
}

TEST(RecordCipher, ShortAndOddTexts)
{
    EXPECT_EQ(DecipherText(u"1H00", 1, 1, u"X"), "0H00");
    EXPECT_EQ(DecipherText(u"1H003", 1, 1, u"X"), "0H00"); // the last character has no partner
    const std::u16string stored = Encipher(kPlain, 1, 1, u"X");
    EXPECT_EQ(DecipherText(stored + u"T", 1, 1, u"X"), kPlain);
}

TEST(RecordCipher, StationNumberBeyondSixCharactersIsIgnored)
{
    const std::u16string stored = Encipher(kPlain, 3, 1, u"123456");
    EXPECT_EQ(DecipherText(stored, 3, 1, u"1234567890"), kPlain);
    EXPECT_EQ(DecipherText(stored, 3, 1, u"123456"), kPlain);
    EXPECT_NE(DecipherText(stored, 3, 1, u"12345"), kPlain);
    // Only the low byte of each character counts; a missing number is an empty one.
    EXPECT_EQ(DecipherText(stored, 3, 1, u"\x131\x132\x133\x134\x135\x136"), kPlain);
    EXPECT_EQ(DecipherText(Encipher(kPlain, 3, 1, u""), 3, 1, nullptr), kPlain);
}
} // namespace
