/*
 * Checks the conversions against literal bytes, against each other in round trips, and against
 * sample files that hold the same text in several encodings. Tables of input and expected result
 * carry most of the single cases, and a failing decoding case prints its bytes in hex. Small
 * helpers pass a byte array's full size on, so zero bytes inside a case reach the code under test.
 * The limits are tested from both sides where a result flips, as with the ratio of good sequences
 * to errors.
 */
#include "pmx/TextEncoding.h"

#include "win/FrameworkException.h"
#include "testing/TestData.h"

#include <QFile>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace
{
QString Decode(const QByteArray& bytes)
{
    return pmx::DecodeText(bytes.constData(), unsigned(bytes.size()));
}

bool LooksLikeUtf8(const QByteArray& bytes)
{
    return pmx::LooksLikeUtf8(bytes.constData(), int(bytes.size()));
}

QByteArray Repeat(const QByteArray& part, int times)
{
    QByteArray bytes;
    for (int i = 0; i < times; ++i)
        bytes += part;
    return bytes;
}

// The committed samples (see testdata/README.md).
class EncodingSamples : public ::testing::Test
{
protected:
    static QByteArray Sample(const char* name)
    {
        return zvtest::ReadSourceFile(u"libs/pmx/testdata/"_s + QString::fromLatin1(name));
    }
};

TEST(DecodeText, MarksAndPlainBytes)
{
    // Cases with zero bytes give their length explicitly, because the constructor without one
    // stops at the first zero.
    const std::pair<QByteArray, QString> cases[] = {
        {QByteArray("\xFF\xFE\x41\x00", 4), u"A"_s},
        {QByteArray("\xFE\xFF\x00\x41", 4), u"A"_s},
        {QByteArray("\xEF\xBB\xBF\x41", 4), u"A"_s},
        {QByteArray("\xFF\xFE\x41\x00\x42", 5), u"A"_s}, // a trailing odd byte is dropped
        {QByteArray("\xFF\xFE", 2), u""_s},
        {QByteArray("\xFE\xFF\xD8\x34\xDD\x1E", 6), u"\U0001D11E"_s},
        {QByteArray("\xEF\xBB\xBF", 3), u""_s},         // the mark alone
        {QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF", 6), u"\uFEFF"_s}, // only the file's own mark goes
        {QByteArray("\xEF\xBB\xBF\x41\xEF\xBB\xBF", 7), u"A\uFEFF"_s},
        {QByteArray("\xFF\xFE\xFF\xFE\x41\x00", 6), u"\uFEFFA"_s},
        {QByteArray("\xEF\xBB", 2), u"\u00EF\u00BB"_s}, // too short for a mark: an open sequence
        {QByteArray("A"), u"A"_s},
        {QByteArray("\xE9"), u"\u00E9"_s},           // a single byte is the code page's
        {QByteArray("caf\xC3\xA9"), u"caf\u00E9"_s}, // one good sequence, no error: UTF-8
        {QByteArray("caf\xE9"), u"caf\u00E9"_s},     // an open sequence at the end: the code page
        {QByteArray("\x80\x9F\xA0"), u"\u20AC\u0178\u00A0"_s},
        // Without a mark, zero bytes are no sign of UTF-16: they stay, through the code page.
        {QByteArray("abc\0", 4), QString::fromUtf16(u"abc\0", 4)},
        {QByteArray("\x41\0", 2), QString::fromUtf16(u"A\0", 2)},
        {QByteArray("a\0b\0c\0", 6), QString::fromUtf16(u"a\0b\0c\0", 6)},
        {QByteArray("\0a\0b\0", 5), QString::fromUtf16(u"\0a\0b\0", 5)},
        {QByteArray("\xE9\0t\xE9\0", 5), QString::fromUtf16(u"\u00E9\0t\u00E9\0", 5)},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(Decode(bytes), text) << bytes.toHex().toStdString();
    // A null pointer with a count and a valid pointer without one both return early with an empty
    // text.
    EXPECT_EQ(pmx::DecodeText(nullptr, 4), u"");
    EXPECT_EQ(pmx::DecodeText("abc", 0), u"");
}

TEST(DecodeText, ElevenToOneLooksLikeUtf8TenToOneDoesNot)
{
    const QByteArray good = "\xC3\xA9"; // é in UTF-8
    const QByteArray error = "x\xA9 ";  // a stray continuation byte
    const QByteArray eleven = Repeat(good, 11) + error;
    const QByteArray ten = Repeat(good, 10) + error;
    EXPECT_TRUE(LooksLikeUtf8(eleven));
    EXPECT_FALSE(LooksLikeUtf8(ten));
    // Once the text is taken for UTF-8 the stray byte can only become U+FFFD.
    EXPECT_EQ(Decode(eleven), QString(11, u'\u00E9') + u"x\uFFFD "_s);
    EXPECT_EQ(Decode(ten), u"\u00C3\u00A9"_s.repeated(10) + u"x\u00A9 "_s);
}

TEST(LooksLikeUtf8, Counting)
{
    struct Case
    {
        QByteArray bytes;
        bool looks;
    };
    const Case cases[] = {
        {"plain ASCII", false}, // no good sequence
        {"", false},
        {"\xE2\x82\xAC", true},         // one three-byte sequence
        {"\xF0\x9D\x84\x9E", true},     // four bytes
        {"\xF8\x88\x80\x80\x80", true}, // the old five-byte form still counts
        {"\xC0\x80\xC1\xBF", false},    // C0 and C1 lead nothing; their followers are strays
        {"\xFE\xFF\xC3\xA9", true},     // FE and FF are ignored
        {"\xC3\xA9\xC3", false},        // open at the end: 1 good, 1 bad
        {"\xC3\xC3\xA9", false},        // the interrupting byte is not a new lead: 0 good, 1 bad, 1 bad
        {Repeat("\xC3\xA9", 11) + "\xC3", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LooksLikeUtf8(c.bytes), c.looks) << c.bytes.toHex().toStdString();
    // Here null and a negative count mean false, while the converting functions throw on a
    // negative count.
    EXPECT_FALSE(pmx::LooksLikeUtf8(nullptr, 3));
    EXPECT_FALSE(pmx::LooksLikeUtf8("\xC3\xA9", -1));
}

TEST(Utf8ToWide, CountsAndInvalidBytes)
{
    EXPECT_EQ(pmx::Utf8ToWide("caf\xC3\xA9", 0), u"caf\u00E9");
    // The count is in bytes, not characters: the three letters and the two bytes of U+00E9 make 5.
    EXPECT_EQ(pmx::Utf8ToWide("caf\xC3\xA9 and more", 5), u"caf\u00E9");
    EXPECT_EQ(pmx::Utf8ToWide("a\0b", 3), QString::fromUtf16(u"a\0b", 3));
    // The literal is split because a hex escape takes every hex digit that follows, and b is one.
    EXPECT_EQ(pmx::Utf8ToWide("a\xFF"
                              "b",
                              0),
              u"a\uFFFDb");
    // With null the count is not used to read anything, as long as it is not negative.
    EXPECT_EQ(pmx::Utf8ToWide(nullptr, 3), u"");
    EXPECT_THROW(pmx::Utf8ToWide("abc", -1), win::CInvalidArgException);
}

TEST(Utf8ToWide, RoundTripsKeepEveryCharacterALeadingMarkToo)
{
    const std::pair<QByteArray, QString> cases[] = {
        {QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"), u"\uFEFF\uFEFF"_s},
        {QByteArray("\xEF\xBB\xBF"), u"\uFEFF"_s},
        {QByteArray("\xEF\xBB\xBF"
                    "A"),
         u"\uFEFFA"_s},
        {QByteArray("a\xEF\xBB\xBF"), u"a\uFEFF"_s},
        {QByteArray("\xEF\xBB\xBF\xF0\x9D\x84\x9E"), u"\uFEFF\U0001D11E"_s},
    };
    for (const auto& [bytes, text] : cases)
    {
        SCOPED_TRACE(bytes.toHex().toStdString());
        EXPECT_EQ(pmx::Utf8ToWide(bytes.constData(), int(bytes.size())), text);
        // A count of 0 must give the same text; this works because no case contains a zero byte,
        // where the length search would stop.
        EXPECT_EQ(pmx::Utf8ToWide(bytes.constData(), 0), text);
        EXPECT_EQ(pmx::WideToUtf8(text), bytes);
        // Bytes to text and back would come out three bytes short if the decoder dropped a leading
        // mark.
        EXPECT_EQ(pmx::WideToUtf8(pmx::Utf8ToWide(bytes.constData(), int(bytes.size()))), bytes);
        const QByteArray utf8 = pmx::WideToUtf8(text);
        EXPECT_EQ(pmx::Utf8ToWide(utf8.constData(), int(utf8.size())), text);
    }
}

TEST(WideToUtf8, Texts)
{
    EXPECT_EQ(pmx::WideToUtf8(QString()), QByteArray());
    EXPECT_EQ(pmx::WideToUtf8(u""_s), QByteArray());
    EXPECT_EQ(pmx::WideToUtf8(u"a\u00E9\u20AC\U0001D11E"_s),
              QByteArray("a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E"));
    // For wide text the count is in UTF-16 units, so 4 covers the U+00E9 that takes two bytes in
    // the result.
    EXPECT_EQ(pmx::WideToUtf8(u"caf\u00E9 and more", 4), QByteArray("caf\xC3\xA9"));
    EXPECT_EQ(pmx::WideToUtf8(u"caf\u00E9", 0), QByteArray("caf\xC3\xA9"));
    // Unpaired surrogates become the replacement character.
    const QChar unpaired[] = {QChar(0xD834), QChar(u'x'), QChar(0xDD1E)};
    // The high surrogate is followed by x and the low one has no partner before it, so each is
    // replaced alone and x survives: 3 + 1 + 3 bytes.
    EXPECT_EQ(pmx::WideToUtf8(QString(unpaired, 3)), QByteArray("\xEF\xBF\xBDx\xEF\xBF\xBD"));
    EXPECT_EQ(pmx::WideToUtf8String(u"\u00E9"_s), std::string("\xC3\xA9"));
}

TEST(WideToUtf7, Texts)
{
    // In the second case U+263A gives the 6-bit values 9, 35 and 40, written Jjo. The dash after
    // it closes the run and the next is the text's own. The exclamation mark is not a direct
    // character and gets a run of its own, closed by a dash at the end of the text. Three units,
    // as in the seventh case, are 48 bits and fill 8 digits without padding.
    const std::pair<QString, QByteArray> cases[] = {
        {u""_s, ""},
        {u"Hi Mom -\u263A-!"_s, "Hi Mom -+Jjo--+ACE-"},
        {u"A+B"_s, "A+-B"},
        {u"\u00E9+"_s, "+AOkAKw-"}, // a plus inside Base64 is encoded there
        {u"\u00E9."_s, "+AOk."},    // no dash where the next character cannot be Base64
        {u"\u00E9a"_s, "+AOk-a"},
        {u"\u65E5\u672C\u8A9E"_s, "+ZeVnLIqe-"},
        {u"\U0001D11E"_s, "+2DTdHg-"},
        {u"tab\there"_s, "tab\there"},
    };
    for (const auto& [text, bytes] : cases)
    {
        // The empty case passes a count of 0, which means a search for the terminator; utf16()
        // supplies one, so the length is still 0.
        EXPECT_EQ(pmx::WideToUtf7(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size())), bytes)
            << text.toStdString();
        EXPECT_EQ(pmx::WideToUtf7String(text), bytes.toStdString());
    }
    // The space cannot be read as Base64, so it ends the run without a dash.
    EXPECT_EQ(pmx::WideToUtf7(u"\u00E9 stop", 0), QByteArray("+AOk stop"));
}

TEST(WideConversions, CountsBeyondTheBufferSizeThrowBeforeReading)
{
    const char16_t text[] = u"abc";
    // The counts are one past the limits, 536870912 and 429496730 units, while the array holds 4.
    // The check must therefore come before any unit is read.
    EXPECT_THROW(pmx::WideToUtf8(text, INT_MAX / 4 + 1), win::CInvalidArgException);
    EXPECT_THROW(pmx::WideToUtf7(text, INT_MAX / 5 + 1), win::CInvalidArgException);
    EXPECT_THROW(pmx::WideToUtf8(text, -1), win::CInvalidArgException);
    EXPECT_THROW(pmx::WideToUtf7(text, -1), win::CInvalidArgException);
    EXPECT_EQ(pmx::WideToUtf8(nullptr, 5), QByteArray());
}

TEST_F(EncodingSamples, DecodeEveryForm)
{
    const QString wide = QString::fromUtf8(Sample("wide.utf8"));
    // An empty sample would let the comparisons below pass without testing anything.
    ASSERT_FALSE(wide.isEmpty());
    for (const char* name : {"wide.utf8", "wide-bom.utf8", "wide-le-bom.utf16", "wide-be-bom.utf16"})
        EXPECT_EQ(Decode(Sample(name)), wide) << name;
    // Without its mark UTF-16 is not guessed: each byte is a character of the code page.
    for (const char* name : {"wide-le.utf16", "wide-be.utf16"})
    {
        const QByteArray bytes = Sample(name);
        // Only the sizes are compared: one character for each byte shows that no pair of bytes was
        // joined into a UTF-16 unit.
        EXPECT_EQ(Decode(bytes).size(), bytes.size()) << name;
    }

    const QByteArray latin = Sample("latin.cp1252");
    // Both scores are checked as well as both texts, so a wrong guess shows up apart from a wrong
    // conversion.
    EXPECT_FALSE(LooksLikeUtf8(latin));
    EXPECT_EQ(Decode(latin), QString::fromUtf8(Sample("latin.utf8")));
    EXPECT_TRUE(LooksLikeUtf8(Sample("latin.utf8")));
    EXPECT_EQ(Decode(Sample("latin.utf8")), QString::fromUtf8(Sample("latin.utf8")));
}

TEST_F(EncodingSamples, CodePageTable)
{
    const QByteArray table = Sample("cp1252-table.bin");
    // Stops on a sample of another size, before the comparison of the whole table.
    ASSERT_EQ(table.size(), 218);
    EXPECT_EQ(Decode(table), QString::fromUtf8(Sample("cp1252-table.utf8")));
}

TEST_F(EncodingSamples, EncodeUtf8AndUtf7)
{
    const QByteArray utf8 = Sample("wide.utf8");
    // Qt's own decoder supplies the wide text, so the encoders are tested independently of
    // Utf8ToWide, which is compared last.
    const QString wide = QString::fromUtf8(utf8);
    EXPECT_EQ(pmx::WideToUtf8(wide), utf8);
    EXPECT_EQ(pmx::WideToUtf7String(wide), Sample("wide.utf7").toStdString());
    EXPECT_EQ(pmx::Utf8ToWide(utf8.constData(), int(utf8.size())), wide);
}
} // namespace
