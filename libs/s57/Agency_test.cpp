/*
 * Checks the agency lookups against the compiled list: text to producer code, code to names, and
 * the archive form. A failed lookup must leave its output untouched, so the tests fill outputs
 * beforehand.
 */
#include "s57/Agency.h"

#include "archive/Archive.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using s57::SAgency;

TEST(Agency, TokensAndCountryCodesFindProducers)
{
    const SAgency uk(u"GB"_s);
    QString name, country, code;
    ASSERT_TRUE(uk.GetProducerName(name));
    EXPECT_EQ(name, u"Hydrographic Office"_s);
    EXPECT_TRUE(uk.GetCountryName(country));
    EXPECT_EQ(country, u"UK"_s);
    EXPECT_TRUE(uk.GetCountryCode(code));
    EXPECT_EQ(code, u"GB"_s);

    // A producer that is not a country's office has empty country texts.
    const SAgency aramco(u"1A"_s);
    EXPECT_EQ(aramco.code, 6682);
    ASSERT_TRUE(aramco.GetProducerName(name));
    EXPECT_EQ(name, u"ARAMCO"_s);
    // Filled first, so that the empty result proves the call wrote it.
    country = u"untouched"_s;
    EXPECT_TRUE(aramco.GetCountryName(country));
    EXPECT_TRUE(country.isEmpty());
}

TEST(Agency, UnknownTextsAndCodes)
{
    // An unlisted pair, a lower-case token, a letter outside ASCII and a three-letter code:
    // matching is exact and case-sensitive.
    for (const QString& text : {u"ZZ"_s, u"gb"_s, u"\u00c4X"_s, u"GBR"_s})
    {
        SCOPED_TRACE(text.toStdString());
        const SAgency agency(text);
        EXPECT_EQ(agency.code, SAgency::kUnknown);
        QString name, country = u"x"_s;
        ASSERT_TRUE(agency.GetProducerName(name));
        EXPECT_EQ(name, u"Unknown Producer"_s);
        EXPECT_TRUE(agency.GetCountryName(country));
        EXPECT_TRUE(country.isEmpty());
    }
    // A code the list does not hold leaves the outputs alone.
    QString kept = u"kept"_s;
    EXPECT_FALSE(SAgency(12345).GetProducerName(kept));
    EXPECT_FALSE(SAgency(12345).GetCountryCode(kept));
    EXPECT_EQ(kept, u"kept"_s);
    EXPECT_FALSE(SAgency::GetOwn().GetProducerName(kept)) << "the program's own code names no listed producer";
    // A lower bound, so rows can be added to the list without touching the test.
    EXPECT_GT(s57::GetAgencyCount(), 200);
}

TEST(Agency, ArchiveFormIsTheTwoBytesOfTheCode)
{
    QByteArray bytes;
    {
        arch::CArchive ar(bytes, arch::CArchive::store);
        ar << SAgency(0x1234);
        ar.Close();
    }
    // The low byte comes first: 0x1234 is stored as 34 12.
    EXPECT_EQ(bytes, QByteArray::fromHex("3412"));
    arch::CArchive in(bytes, arch::CArchive::load);
    SAgency read;
    in >> read;
    EXPECT_EQ(read.code, 0x1234);
}
