/*
 * Checks the catalyst reader from single tokens up to whole documents, and the store when filled
 * by hand. The number tests call the token readers directly; the document tests mostly wrap
 * fragments in a full XML text, then inspect the parsed catalyst or compare the user error it
 * raised. Many expected values sit on the edge of a rule, such as 65535 and 65536.
 */
#include "s57/CellCatalyst.h"

#include "env/Exception.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringDecoder>
#include <QStringEncoder>

#include <functional>

using namespace Qt::StringLiterals;
using s57::CCellCatalyst;

namespace
{
// The tolerance lies 1e-16 from 0.00003, so a document that gets that far also takes the snapping
// branch of RoundTolerance. Passing an empty schema leaves the element out.
QByteArray Xml(const QString& vas, const QString& schema = u"<schema>1</schema>"_s)
{
    return (u"<?xml version=\"1.0\"?><catalyst>"_s + schema +
            u"<edtn>3</edtn><updn>2</updn><et>0.0000300000000001</et><vas>"_s + vas + u"</vas></catalyst>"_s)
        .toUtf8();
}

CCellCatalyst Read(const QByteArray& bytes)
{
    return CCellCatalyst(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Joins both parts of the user error with a bar, or gives "read" on success. Another exception
// type escapes and fails the test.
QString Failure(const QByteArray& bytes)
{
    try
    {
        Read(bytes);
    }
    catch (const env::CExceptionUser& e)
    {
        return e.GetDescription() + u'|' + e.GetDetails();
    }
    return u"read"_s;
}

TEST(CellCatalystNumbers, TokensReadByTheCatalystRules)
{
    struct SCase
    {
        const char16_t* token;
        std::uint32_t unsignedValue;
        std::int16_t count;
    };
    // The columns are the token, its ReadUnsigned value and its ReadCount value. 40000 fits 32
    // bits but not a signed 16, so its count is 0; -32768 is the lowest count that still passes.
    const SCase cases[] = {
        {u"010", 10, 10},       {u"0x10", 16, 16},        {u"0", 0, 0},      {u"", 0, 0},
        {u"12a", 0, 0},         {u"-5", 4294967291u, -5}, {u"40000", 40000, 0},
        {u"-010", 4294967286u, -10}, // a zero after the sign is not octal
        {u"+0x1A", 26, 26},     {u"99999999999", 4294967295u, 0}, {u" 7 ", 7, 7}, {u"-32768", 4294934528u, -32768},
        {u"0x", 0, 0},          {u"--1", 0, 0},
    };
    for (const SCase& c : cases)
    {
        EXPECT_EQ(s57::catalyst::ReadUnsigned(c.token), c.unsignedValue) << QString::fromUtf16(c.token).toStdString();
        EXPECT_EQ(s57::catalyst::ReadCount(c.token), c.count) << QString::fromUtf16(c.token).toStdString();
    }
    EXPECT_EQ(s57::catalyst::ReadFirst(u"65535"), 65535);
    EXPECT_EQ(s57::catalyst::ReadFirst(u"65536"), 0);
    EXPECT_EQ(s57::catalyst::ReadReal(u"0.5"), 0.5);
    EXPECT_EQ(s57::catalyst::ReadReal(u"-2.5e-3"), -0.0025);
    // from_chars reports this overflow, while the character filter stops inf and the trailing x in
    // the next two cases.
    EXPECT_EQ(s57::catalyst::ReadReal(u"1e999"), 0);
    EXPECT_EQ(s57::catalyst::ReadReal(u"inf"), 0);
    EXPECT_EQ(s57::catalyst::ReadReal(u"1.5x"), 0);

    EXPECT_EQ(s57::catalyst::RoundTolerance(0.0000300000000001), 0.00003);
    EXPECT_EQ(s57::catalyst::RoundTolerance(0.000012345678912345), 0.00001234568);
    // Adding 0.5 before truncation without regard to the sign would give -1234567 units of 1e-11
    // here instead of -1234568.
    EXPECT_EQ(s57::catalyst::RoundTolerance(-0.000012345678915), -0.00001234568);
    // Beyond what 32 bits of the rounded value held.
    EXPECT_EQ(s57::catalyst::RoundTolerance(0.5), 0.5);
    // In units of 1e-11 this is about 1200000000000.4, so the tail is dropped.
    EXPECT_EQ(s57::catalyst::RoundTolerance(12.000000000004), 12.0);
}

TEST(CellCatalyst, ReadsVersionToleranceAndEntries)
{
    // Three va elements, two of them under one id, with edges referenced by index, by X and by Q.
    const CCellCatalyst catalyst = Read(Xml(
        u"<va><id>5 X 9</id><positions>10 -20 30 40</positions><areas>"
        "<area>0 1 2 X 0 -3</area><area>Q1234 0x10 -5 2 0 40000</area></areas></va>"
        "<va><id>5 X 9</id><areas><area>0 0 1</area></areas></va>"
        "<va><id>7</id></va>"_s));
    EXPECT_TRUE(catalyst.IsVersion(3, 2));
    EXPECT_FALSE(catalyst.IsVersion(3, 1));
    EXPECT_EQ(catalyst.GetTolerance(), 0.00003);
    // The repeated id adds nothing, while the va without positions or areas still counts.
    EXPECT_EQ(catalyst.GetCount(), 2u);
    // X is 0 in the key too, so a lookup has to pass 0 in its place.
    const auto entry = catalyst.Find({5, 0, 9});
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->points, (std::vector<geo::SCylPoint>{{10, -20}, {30, 40}}));
    using E = s57::SVector_AreasCatalyst::SEntry;
    // The later "va" with the same id was ignored.
    ASSERT_EQ(entry->faces.size(), 2u);
    // Index 0 picks id 5 from the list, and X gives id 0 without looking there.
    EXPECT_EQ(entry->faces[0], (std::vector<E>{{5, 1, 2}, {0, 0, -3}}));
    // Q1234 is taken as the id itself although the list lacks it, 0x10 is 16, index 2 picks 9, and
    // the count 40000 is out of range and reads as 0.
    EXPECT_EQ(entry->faces[1], (std::vector<E>{{1234, 16, -5}, {9, 0, 0}}));
    const auto bare = catalyst.Find({7});
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->faces.empty());
    // An id that merely begins with a stored one is no match.
    EXPECT_EQ(catalyst.Find({7, 8}), nullptr);
}

TEST(CellCatalyst, ReadsEveryTextEncoding)
{
    const QString text = QString::fromUtf8(Xml(u"<va><id>1</id><areas><area>0 0 2</area></areas></va>"_s));
    QStringEncoder le(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QStringEncoder be(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
    // The same document in UTF-16 of both byte orders and in UTF-8, each with its mark; the XML
    // declaration names no encoding.
    for (const QByteArray& bytes : {QByteArray(le(text)), QByteArray(be(text)), "\xef\xbb\xbf" + text.toUtf8()})
        EXPECT_EQ(Read(bytes).Find({1})->faces.size(), 1u);
}

TEST(CellCatalyst, BadContentIsOneClearError)
{
    struct SCase
    {
        QByteArray bytes;
        QString failure;
    };
    // A missing schema reads as 0 and shows as nSchema(0). Index 3 in a list of three ids is the
    // first one out of range.
    const SCase cases[] = {
        {Xml(u""_s, u"<schema>2</schema>"_s), u"Invalid catalyst schema|nSchema(2)"_s},
        {Xml(u""_s, u""_s), u"Invalid catalyst schema|nSchema(0)"_s},
        {Xml(u"<va><id>1</id><positions>1 2 3</positions></va>"_s),
         u"Invalid position string|Expected an even number of numbers"_s},
        {Xml(u"<va><id>1</id><areas><area>0 1</area></areas></va>"_s),
         u"Invalid edge string|Expected a multiple of 3 numbers"_s},
        {Xml(u"<va><id>1 2 3</id><areas><area>3 0 1</area></areas></va>"_s),
         u"Invalid edge index|dwIndex(3) vIDs.size()(3)"_s},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Failure(c.bytes), c.failure) << c.bytes.toStdString();
    // An unclosed root element, then empty input. Just the description is compared, so the wording
    // of the details may vary.
    EXPECT_TRUE(Failure("<catalyst><schema>1</schema>").startsWith(u"Failed to load XML|"_s));
    EXPECT_TRUE(Failure(QByteArray()).startsWith(u"Failed to load XML|"_s));
    // An entity that would expand without bound is refused by the parser.
    const QByteArray bomb = "<?xml version=\"1.0\"?><!DOCTYPE c [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                            "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                            "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
                            "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
                            "<catalyst><schema>1</schema><vas><va><id>&h;</id></va></vas></catalyst>";
    // Each level repeats the one before ten times, from 10 characters in a to 100 million in h.
    // Had it been expanded, the id would be one long non-numeric token read as 0, and the result
    // would be "read".
    EXPECT_NE(Failure(bomb), u"read"_s);
}

TEST(CellCatalyst, RecordingKeepsTheFirstEntryAndSkipsEmptyOnes)
{
    auto catalyst = s57::MakeCellCatalyst(4, 1, 0.5);
    EXPECT_TRUE(catalyst->IsVersion(4, 1));
    EXPECT_EQ(catalyst->GetTolerance(), 0.5);
    auto first = std::make_shared<s57::SVector_AreasCatalyst>();
    first->faces = {{{1, 0, 2}}};
    catalyst->Add({3, 1}, first);
    // A different object under the same id, so the pointer comparison below shows which one
    // stayed.
    catalyst->Add({3, 1}, std::make_shared<s57::SVector_AreasCatalyst>());
    catalyst->Add({2}, nullptr);
    EXPECT_EQ(catalyst->Find({3, 1}), first);
    EXPECT_EQ(catalyst->GetCount(), 1u);
}
} // namespace
