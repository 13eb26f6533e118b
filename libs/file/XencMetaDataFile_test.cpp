/*
 * Writes small files byte for byte and checks what the string and integer readers make of them.
 * Both tests run through a table of contents and expected results, and every case overwrites the
 * same file in the fixture's temporary folder. The defaults, the text "default" and the number 2,
 * are not the parsed value of any case, so a fallback cannot be mistaken for a value that was
 * read.
 */
#include "file/XencMetaDataFile.h"

#include "env/ContextScope.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
class MetaDataTest : public ::testing::Test
{
protected:
    // Clears what earlier code left on this thread, so that the empty check at the end of the
    // first test speaks only of the reads made there.
    void SetUp() override { env::GetThreadContexts().TakeAll(); }

    // The local QFile closes on return, so the bytes are on disk before a reader opens the path.
    // Truncating keeps a longer earlier case from leaving its tail behind.
    file::CXencMetaDataFile Write(const QByteArray& bytes)
    {
        const QString path = dir.filePath(u"metadata.senc"_qs);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        return file::CXencMetaDataFile(path);
    }

    QTemporaryDir dir;
};

TEST_F(MetaDataTest, ValuesAreFoundByTheirLowerCaseTagOnTheFirstLineThatHasIt)
{
    struct SCase
    {
        const char* contents;
        const char16_t* tag;
        const char16_t* expected;
    };
    const SCase cases[] = {
        {"  <versionnumber>3</versionnumber>\r\n", u"VersionNumber", u"3"},
        {"  <VersionNumber>3</VersionNumber>\n", u"VersionNumber", u"default"}, // tags are lower case
        {"<versionnumber>3\n", u"VersionNumber", u"3"},                         // runs to the line's end
        {"x<readonly>1</readonly>y\n<readonly>0</readonly>\n", u"ReadOnly", u"1"},
        {"<readonly> 1 </readonly>", u" <ReadOnly> ", u" 1 "}, // no trimming of the value
        {"</senctype><senctype>5\n", u"SencType", u""},        // closing tag before the value
        {"<senctype></senctype>\n", u"SencType", u""},
        {"<other>1</other>\n", u"SencType", u"default"},
        {"<senctype>1</senctype>\n", u"<>", u"default"}, // empty tag
        {"caf\xe9\n<name>\xe9t\xe9</name>\n", u"name", u"\u00e9t\u00e9"},
    };
    for (const SCase& c : cases)
    {
        // Names the failing case in the output, since all cases share the same check.
        SCOPED_TRACE(c.contents);
        const file::CXencMetaDataFile meta = Write(c.contents);
        EXPECT_EQ(file::ReadMetaDataString(meta, c.tag, u"default"_qs), QString::fromUtf16(c.expected));
    }
    EXPECT_EQ(file::ReadMetaDataString(file::CXencMetaDataFile(dir.filePath(u"none"_qs)), u"a", u"d"_qs),
              u"d"_qs);
    // An empty file name must give the default as well, just like a file that does not exist.
    EXPECT_EQ(file::ReadMetaDataString(file::CXencMetaDataFile(QString()), u"a", u"d"_qs), u"d"_qs);
    EXPECT_TRUE(env::GetThreadContexts().empty());
}

TEST_F(MetaDataTest, IntegersFillTheWholeValue)
{
    struct SCase
    {
        const char* value;
        int expected;
    };
    // The cases cover skipped zeros, leading blanks and signs, text left over, a sign without
    // digits, and a number held at the upper end of int.
    const SCase cases[] = {
        {"007", 7},  {"000", 0},   {"", 2},  {"0x1F", 2}, {"12 ", 2},
        {" -3", -3}, {"+4", 4},    {"-", 2}, {"abc", 2},  {"99999999999", 2147483647},
        {"-0", 0},   {"00-5", -5},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.value);
        const file::CXencMetaDataFile meta =
            Write(QByteArray("<versionnumber>") + c.value + "</versionnumber>\n");
        EXPECT_EQ(file::ReadMetaDataInt(meta, u"VersionNumber", 2), c.expected);
    }
    // Without the tag the default passes through the reader as text, so a negative one shows that
    // its sign survives.
    EXPECT_EQ(file::ReadMetaDataInt(Write("nothing\n"), u"ReadOnly", -1), -1);
}
} // namespace
