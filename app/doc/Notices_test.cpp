/*
 * Checks how notices are read, looked up and published, through the public members of CNotices
 * alone. One test loads each committed fixture and compares it with the `.expected` file beside
 * it, which ReadExpected parses and the test merges with code of its own. The others set notices
 * directly, load a fixture, or write a small file into a temporary folder. Tests of failing or
 * unreadable input load good content first, so that what stays or goes can be seen. Where
 * notifications matter, a counting subscriber is attached before the load under test and detached
 * before it goes out of scope.
 */
#include "doc/Notices.h"

#include "env/Exception.h"
#include "testing/TestData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;
using pvc::CDateTime;
using pvc::CTimeZone;

namespace
{
// Counts calls rather than setting a flag, so that telling a subscriber twice fails a test as
// surely as not telling it.
class CCountingSubscriber : public pmx::CSubscriber<CNotices>
{
public:
    void OnPublished(CNotices&) override { ++told; }
    int told = 0;
};

QString Fixture(const QString& name)
{
    return zvtest::SourceFile(u"app/doc/testdata/notices/"_s + name);
}

// The day in UTC as "YYYY-MM-DD", or "none".
QString DayOf(const CDateTime& value)
{
    // Asked first, so that a missing date becomes a text which can be compared like a day.
    if (value.IsUninitialised())
        return u"none"_s;
    int year = 0, month = 0, day = 0;
    value.GetDate(year, month, day, CTimeZone::GetDefault(), CDateTime::AutomaticDst);
    // Padded to fixed widths: year 2021, month 3, day 15 give "2021-03-15".
    return u"%1-%2-%3"_s.arg(year, 4, 10, QChar(u'0'))
        .arg(month, 2, 10, QChar(u'0'))
        .arg(day, 2, 10, QChar(u'0'));
}

// What tools/notices/make_expectations.sh committed beside a fixture.
struct SExpected
{
    int dateCount = 0;
    QString date;
    QString general;
    std::vector<std::pair<QString, QString>> ports; // name, notice, in document order
};

// Turns `\n` into a line feed and `\t` into a tab; a backslash before another character gives that
// character, so two backslashes give one.
QString Unescape(QStringView text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        // A backslash at the very end has nothing to escape and is kept; the test also stops the
        // read of the next character from running past the end.
        if (text[i] != u'\\' || i + 1 == text.size())
        {
            out += text[i];
            continue;
        }
        // The index moves over the escaped character, so the second of two backslashes cannot
        // start an escape: `\\n` gives a backslash and an n, not a line feed.
        const QChar next = text[++i];
        out += next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next;
    }
    return out;
}

// Reads one "key value" pair a line and ignores unknown keys. A `name` line opens a port and a
// `notice` line fills the port opened last, so a name has to come before its notice.
SExpected ReadExpected(const QString& fixture)
{
    SExpected expected;
    // For "date_only.xml" this reads "date_only.expected". The name is copied first because
    // replace() changes the string it is called on.
    const QString text = QString::fromUtf8(zvtest::ReadSourceFile(
        u"app/doc/testdata/notices/"_s + QString(fixture).replace(u".xml"_s, u".expected"_s)));
    // Line breaks inside a value are written as escapes, so splitting at line feeds never cuts a
    // value in two.
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
    {
        // Only the first space separates, so a value keeps its own spaces. An empty value needs
        // the space too: "general " gives an empty text, but "general" alone gives -1 here and the
        // whole line as the value.
        const qsizetype space = line.indexOf(u' ');
        const QString key = line.left(space);
        const QString value = Unescape(QStringView(line).sliced(space + 1));
        if (key == u"date-count")
            expected.dateCount = value.toInt();
        else if (key == u"date")
            expected.date = value;
        else if (key == u"general")
            expected.general = value;
        else if (key == u"name")
            expected.ports.emplace_back(value, QString());
        else if (key == u"notice")
            expected.ports.back().second = value;
    }
    return expected;
}

const QStringList kFixtures = {u"date_only.xml"_s,          u"date_two_lines.xml"_s, u"no_date.xml"_s,
                               u"two_dates.xml"_s,          u"general_markup.xml"_s, u"names_two_cases.xml"_s,
                               u"blanks_around_names.xml"_s};

// Every fixture against another XPath engine's reading of it: the model must select the same nodes and join
// the same text, then trim and merge names as notices are merged (compared here with Qt's own trimming and
// case folding, which agree with the model's on these files).
TEST(Notices, FixturesReadAsAnotherXPathEngineSelectsThem)
{
    for (const QString& fixture : kFixtures)
    {
        SCOPED_TRACE(fixture.toStdString());
        const SExpected expected = ReadExpected(fixture);
        CNotices notices;
        // Anything but exactly one date must be refused, and as this object held nothing before,
        // it must still count as not loaded. There is no content left to compare.
        if (expected.dateCount != 1)
        {
            EXPECT_THROW(notices.Load(Fixture(fixture)), env::CExceptionUser);
            EXPECT_FALSE(notices.IsLoaded());
            continue;
        }
        notices.Load(Fixture(fixture));
        // Both sides go through the same ISO 8601 reader, so this checks which date is selected
        // and how it is trimmed, not the reader itself.
        EXPECT_EQ(DayOf(notices.GetIssueDate()), DayOf(CDateTime::FromIso8601(expected.date.trimmed())));
        // Compared untrimmed: unlike names and notices, the general text keeps its surrounding
        // white space.
        EXPECT_EQ(notices.GetGeneralText(), expected.general);

        // The expected result of the merge, built by linear search so that it does not lean on the
        // map's own ordering. "Port A" followed by "PORT A" gives one entry, with the first
        // spelling and the second notice.
        std::vector<std::pair<QString, QString>> merged;
        for (const auto& [name, notice] : expected.ports)
        {
            auto it = std::find_if(merged.begin(), merged.end(),
                                   [&name = name](const auto& entry)
                                   { return entry.first.compare(name.trimmed(), Qt::CaseInsensitive) == 0; });
            if (it == merged.end())
                merged.emplace_back(name.trimmed(), notice.trimmed());
            else
                it->second = notice.trimmed();
        }
        // With equal sizes, finding each expected name below also proves that the map holds no
        // others.
        ASSERT_EQ(notices.GetPortNotices().size(), merged.size());
        for (const auto& [name, notice] : merged)
        {
            SCOPED_TRACE(name.toStdString());
            // Has to stop the test on failure, since the next line dereferences what find()
            // returns.
            ASSERT_EQ(notices.GetPortNotices().count(name), 1u);
            // find() ignores ASCII case, so the stored key is compared exactly to see that the
            // first spelling was kept.
            EXPECT_EQ(notices.GetPortNotices().find(name)->first, name);
            EXPECT_EQ(notices.GetNotice(name), notice);
            EXPECT_EQ(notices.HasNotice(name), !notice.isEmpty());
        }
    }
}

TEST(Notices, FileWithOnlyADateIsLoadedAndToldOnce)
{
    CNotices notices;
    CCountingSubscriber first, second;
    notices.Subscribe(&first);
    notices.Subscribe(&second);
    EXPECT_FALSE(notices.IsLoaded());
    notices.Load(Fixture(u"date_only.xml"_s));
    EXPECT_TRUE(notices.IsLoaded());
    EXPECT_EQ(DayOf(notices.GetIssueDate()), u"2021-03-15"_s);
    EXPECT_TRUE(notices.GetGeneralText().isEmpty());
    EXPECT_TRUE(notices.GetPortNotices().empty());
    EXPECT_EQ(first.told, 1);
    EXPECT_EQ(second.told, 1);
    notices.Unsubscribe(&first);
    notices.Unsubscribe(&second);
}

TEST(Notices, SameNameInAnotherCaseIsOneEntryWithTheLaterNotice)
{
    CNotices notices;
    notices.Load(Fixture(u"names_two_cases.xml"_s));
    const auto& ports = notices.GetPortNotices();
    ASSERT_EQ(ports.count(u"Port A"_s), 1u);
    EXPECT_EQ(ports.find(u"port a"_s)->first, u"Port A"_s); // the first spelling stays
    for (const QString& spelling : {u"Port A"_s, u"PORT A"_s, u"port a"_s})
        EXPECT_EQ(notices.GetNotice(spelling), u"Later notice wins."_s) << spelling.toStdString();
    // Only ASCII letters fold.
    EXPECT_TRUE(notices.HasNotice(u"PORT Ä"_s));
    // U+00C4 and U+00E4 differ by 0x20, just as 'A' and 'a' do, but lie outside A to Z and so stay
    // two different names.
    EXPECT_FALSE(notices.HasNotice(u"Port ä"_s));
    // Listed, but a notice of blanks is no notice.
    ASSERT_EQ(ports.count(u"Empty Bay"_s), 1u);
    EXPECT_FALSE(notices.HasNotice(u"EMPTY BAY"_s));
    EXPECT_FALSE(notices.HasNotice(u"Nowhere"_s));
    // An unknown port gives the same empty text as a port listed without a notice; only the map
    // tells them apart.
    EXPECT_TRUE(notices.GetNotice(u"Nowhere"_s).isEmpty());
}

TEST(Notices, BlanksAroundNamesAndNoticesGoAndInnerOnesStay)
{
    CNotices notices;
    notices.Load(Fixture(u"blanks_around_names.xml"_s));
    EXPECT_EQ(DayOf(notices.GetIssueDate()), u"2021-03-15"_s);
    EXPECT_EQ(notices.GetNotice(u"ness point"_s), u"Line one.\n  Line  two."_s);
    EXPECT_EQ(notices.GetNotice(u"Inner  Harbour"_s), u"Closed."_s);
    // White space inside a name is not collapsed: two spaces and one make different names.
    EXPECT_FALSE(notices.HasNotice(u"Inner Harbour"_s));
    // Only the C library's white space is trimmed: a no-break space is text.
    notices.SetNotice(u"\u00a0Quay\u00a0"_s, u" \u00a0 "_s);
    // The notice is trimmed to a single no-break space, which is not empty and therefore counts as
    // a notice.
    EXPECT_TRUE(notices.HasNotice(u"\u00a0quay\u00a0"_s));
    EXPECT_FALSE(notices.HasNotice(u"Quay"_s));
    // A file written with CR LF line ends leaves a CR at the end of a line: it goes too.
    notices.SetNotice(u"\tSluice\r"_s, u"Open.\r"_s);
    EXPECT_EQ(notices.GetNotice(u"sluice"_s), u"Open."_s);
}

// Every ASCII letter folds to its other case, and only letters: the characters either side of the two
// alphabets keep their place.
TEST(Notices, EveryAsciiLetterFoldsAndNothingElse)
{
    CNotices notices;
    for (char16_t c = u'A'; c <= u'Z'; ++c)
    {
        const QString upper = u"Port "_s + QChar(c);
        const QString lower = u"Port "_s + QChar(char16_t(c + 0x20));
        // Each notice is its own port's name, so a lookup that lands on another entry shows.
        notices.SetNotice(upper, upper);
        EXPECT_EQ(notices.GetNotice(lower), upper) << char(c);
    }
    EXPECT_EQ(notices.GetPortNotices().size(), 26u);
    // These are the neighbours of A, Z, a and z. Were the folded range one character too wide at
    // both ends, '@' would become '`' and '[' would become '{', and the four names would merge
    // into two: 28 entries below instead of 30.
    for (const char16_t c : {u'@', u'[', u'`', u'{'})
    {
        const QString name = u"Port "_s + QChar(c);
        notices.SetNotice(name, name);
        EXPECT_EQ(notices.GetNotice(name), name) << char(c);
    }
    EXPECT_EQ(notices.GetPortNotices().size(), 30u);
    EXPECT_TRUE(notices.GetNotice(u"Port \u00e0"_s).isEmpty());
}

// As the C library compares wide names without case: letters folded to lower case, so '_' sorts before
// them; folding to upper case would put it after.
TEST(Notices, PortsAreInCaseFoldedOrder)
{
    CNotices notices;
    for (const QString& name : {u"b"_s, u"A"_s, u"_x"_s, u"Ab"_s, u"a"_s})
        notices.SetNotice(name, name);
    QStringList order;
    for (const auto& [name, notice] : notices.GetPortNotices())
        order << name;
    // "a" comes last but finds the entry "A", so four entries remain from five names. "A" precedes
    // "Ab" because a name that is the beginning of another sorts first.
    EXPECT_EQ(order, (QStringList{u"_x"_s, u"A"_s, u"Ab"_s, u"b"_s}));
    EXPECT_EQ(notices.GetNotice(u"A"_s), u"a"_s);
}

// The test framework builds a new object for each test, so each starts with an empty folder. Write
// uses one file name, and a second call in a test replaces the first file.
class NoticesFile : public ::testing::Test
{
protected:
    // The bytes, then zero bytes up to the size when it is larger (a sparse file: quick to write).
    QString Write(const QByteArray& bytes, qint64 size = 0)
    {
        const QString path = dir.filePath(u"Notices.xml"_s);
        QFile file(path);
        // EXPECT rather than ASSERT, which returns without a value and does not compile in a
        // function that returns a string.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        if (size > bytes.size())
        {
            EXPECT_TRUE(file.resize(size));
        }
        // The file object is destroyed on return, which flushes and closes the file before the
        // caller loads it.
        return path;
    }

    QTemporaryDir dir;
};

// A port without a notice among others: every other notice stays with its own port, not the next one's.
TEST_F(NoticesFile, APortWithoutANoticeLeavesTheOthersWithTheirOwn)
{
    // Four ports and names but three notices, so Read has to ask each port for its own. Paired by
    // position, Bravo would get "C" and Charlie "D".
    const QByteArray bytes = "<notices><date>2021-03-15</date>"
                             "<port><name>Alpha</name><notice>A</notice></port>"
                             "<port><name>Bravo</name></port>"
                             "<port><name>Charlie</name><notice>C</notice></port>"
                             "<port><name>Delta</name><notice>D</notice></port>"
                             "</notices>";
    CNotices notices;
    notices.Load(Write(bytes));
    EXPECT_EQ(notices.GetNotice(u"Alpha"_s), u"A"_s);
    EXPECT_FALSE(notices.HasNotice(u"Bravo"_s));
    EXPECT_EQ(notices.GetNotice(u"Charlie"_s), u"C"_s);
    EXPECT_EQ(notices.GetNotice(u"Delta"_s), u"D"_s);
    // Bravo is still listed, with an empty notice.
    EXPECT_EQ(notices.GetPortNotices().size(), 4u);
}

// A date that does not read is no error: the file loads, and counts as loaded only with a general text.
TEST_F(NoticesFile, UnreadableDateLeavesNoDate)
{
    struct SCase
    {
        QByteArray date;
        QByteArray general;
        bool loaded;
    };
    const SCase cases[] = {
        {"", "", false},
        {"202", "", false},
        {"202", "Read me.", true},
        {"no date at all", "", false},
        {"2021-02-30", "Read me.", true},
    };
    for (const SCase& row : cases)
    {
        SCOPED_TRACE(row.date.toStdString());
        CNotices notices;
        // Gives the object a date first, so each row also shows that the later load clears it
        // instead of leaving the old one.
        notices.Load(Fixture(u"date_only.xml"_s));
        CCountingSubscriber subscriber;
        notices.Subscribe(&subscriber);
        notices.Load(
            Write("<notices><date>" + row.date + "</date><general>" + row.general + "</general></notices>"));
        EXPECT_TRUE(notices.GetIssueDate().IsUninitialised());
        EXPECT_EQ(notices.IsLoaded(), row.loaded);
        EXPECT_EQ(subscriber.told, 1);
        notices.Unsubscribe(&subscriber);
    }
}

// Files from the network that must not load: a clear error, the notices as they were, nobody told.
TEST_F(NoticesFile, RefusedFileChangesNothingAndTellsNobody)
{
    // Well-formed XML, so it is the depth alone that the reader must refuse.
    const QByteArray deep = QByteArray("<a>").repeated(300) + QByteArray("</a>").repeated(300);
    struct SCase
    {
        const char* what;
        QByteArray bytes;
        // Tells which stage refused the file: the XML reader, or CNotices with its own checks of
        // size and date.
        QString description;
        qint64 size = 0;
    };
    const QString badXml = u"Failed to load XML"_s;
    const QString badNotices = u"Not a valid notices file"_s;
    // The "huge text" row is 17 MB of unclosed XML, yet expects the notices error: the size is
    // checked before parsing. In "entity expansion" each level is ten times the one before, from
    // 10 characters for `a` to 10^8 for `h`, so the general text would reach 10^9 characters from
    // a tiny file that passes the size check.
    const SCase cases[] = {
        {"empty", "", badXml},
        {"not closed", "<notices><date>2021-03-15</date>", badXml},
        {"not XML", "2021-03-15", badXml},
        {"no date", "<notices><general>Hello</general></notices>", badNotices},
        {"date not under notices", "<notices><port><date>2021-03-15</date></port></notices>", badNotices},
        {"other document element", "<notes><date>2021-03-15</date></notes>", badNotices},
        {"two dates", "<notices><date>2021-03-15</date><date>2021-03-16</date></notices>", badNotices},
        {"deep nesting", "<notices><date>2021-03-15</date>" + deep + "</notices>", badXml},
        {"huge text", "<notices><date>2021-03-15</date><general>", badNotices, qint64(17) << 20},
        {"unknown encoding",
         "<?xml version=\"1.0\" encoding=\"x-no-such\"?><notices><date>2021-03-15</date></notices>", badXml},
        {"Latin-1 bytes declared UTF-8",
         "<?xml version=\"1.0\" "
         "encoding=\"UTF-8\"?><notices><date>2021-03-15</date><general>K\xf8ge</general>"
         "</notices>",
         badXml},
        {"entity expansion",
         "<!DOCTYPE notices [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
         "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
         "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
         "<notices><date>2021-03-15</date><general>&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;</general></notices>",
         badXml},
    };
    for (const SCase& row : cases)
    {
        SCOPED_TRACE(row.what);
        CNotices notices;
        notices.Load(Fixture(u"names_two_cases.xml"_s));
        // A copy, not a reference: a reference would follow the map and compare it with itself at
        // the end.
        const auto before = notices.GetPortNotices();
        CCountingSubscriber subscriber;
        notices.Subscribe(&subscriber);
        try
        {
            notices.Load(Write(row.bytes, row.size));
            // Reached only when Load returns, so a file that is wrongly accepted fails here.
            ADD_FAILURE() << "loaded";
        }
        catch (const env::CExceptionUser& e)
        {
            EXPECT_EQ(e.GetDescription(), row.description);
        }
        EXPECT_EQ(subscriber.told, 0);
        EXPECT_EQ(DayOf(notices.GetIssueDate()), u"2021-03-15"_s);
        // Map equality compares keys exactly, so a changed spelling would fail as well as a
        // changed notice.
        EXPECT_EQ(notices.GetPortNotices(), before);
        notices.Unsubscribe(&subscriber);
    }
}

TEST_F(NoticesFile, MissingFileIsAnErrorThatChangesNothing)
{
    CNotices notices;
    notices.Load(Fixture(u"date_two_lines.xml"_s));
    // Nothing was written to the folder in this test. A missing file has size 0 and passes the
    // size check, so the error comes from loading the document.
    EXPECT_THROW(notices.Load(dir.filePath(u"Notices.xml"_s)), env::CExceptionUser);
    EXPECT_EQ(notices.GetGeneralText(), u"Tidal predictions for the season."_s);
    EXPECT_EQ(DayOf(notices.GetIssueDate()), u"2022-11-04"_s);
}
} // namespace
