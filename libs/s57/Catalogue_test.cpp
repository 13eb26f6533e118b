/*
 * Checks the lookups of Catalogue.h in two ways. The first two tests read CSV tables through
 * ReadCsv and compare them row by row with the catalogue, from code to texts and from acronym back
 * to code, with fixed totals so that an empty table cannot pass. The other tests run hand-picked
 * codes and values through the lookups, the product check, the registration and the formatting.
 * All of them share one process-wide catalogue, which RegisterExtendedAttribute changes, so the
 * codes expected to be unknown, 44999 and 99999, must stay unregistered.
 */
#include "s57/Catalogue.h"

#include "pmx/LocaleProvider.h"
#include "pvcui/Clock.h"
#include "s57/ListValue.h"
#include "testing/TestData.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace s57;

namespace
{
// The source files mix UTF-8 and Latin-1, with Windows-1252 punctuation in the C1 positions.
QString DecodeLine(const QByteArray& line)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The conversion to QString is what runs the decoder, so hasError has a meaning only after
    // this line. One bad sequence sends the whole line to Latin-1, never a part of it.
    QString text = utf8(line);
    if (utf8.hasError())
        text = QString::fromLatin1(line);
    // Latin-1 turns a byte into the code point of the same number, so a Windows-1252 apostrophe,
    // byte 0x92, arrives as the control character U+0092 and is replaced by U+2019. Code points
    // without an entry stay as they are.
    static const std::map<char16_t, char16_t> c1 = {{0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201c},
                                                    {0x94, 0x201d}, {0x96, 0x2013}, {0x97, 0x2014}};
    for (QChar& c : text)
    {
        if (const auto it = c1.find(c.unicode()); it != c1.end())
            c = QChar(it->second);
    }
    return text;
}

// Rows of a committed copy of the generator's CSV input, header dropped; quoted fields may hold commas
// and backslash-escaped quotes.
std::vector<QStringList> ReadCsv(const QString& name)
{
    std::vector<QStringList> rows;
    // The bytes are split into lines before decoding, because the encoding is chosen line by line.
    // A quoted field therefore cannot run over a line break.
    const QByteArray bytes = zvtest::ReadSourceFile(u"libs/s57/tables/gdal/"_s + name);
    bool header = true;
    for (const QByteArray& raw : bytes.split('\n'))
    {
        // The carriage return of a CRLF ending is cut off here; otherwise it would end up in the
        // last field.
        const QString line = DecodeLine(raw.endsWith('\r') ? raw.chopped(1) : raw);
        // Blank lines are skipped before the header flag is touched, so a blank line at the top is
        // not taken for the header.
        if (line.isEmpty())
            continue;
        QStringList fields(1);
        bool quoted = false;
        for (qsizetype i = 0; i < line.size(); ++i)
        {
            const QChar c = line[i];
            // Must come before the quote test: an escaped quote is then stored as text and does
            // not end the quoted field. Outside quotes a backslash is an ordinary character.
            if (c == u'\\' && quoted && i + 1 < line.size())
                fields.back() += line[++i];
            else if (c == u'"')
                quoted = !quoted;
            else if (c == u',' && !quoted)
                fields.append(QString());
            else
                fields.back() += c;
        }
        if (!header)
            rows.push_back(fields);
        header = false;
    }
    return rows;
}

// Both ends of each range count, so the ranges hold 163 + 13 + 3 + 5 = 184 codes, the total
// ObjectClassRowsMatchTheirSource expects.
bool IsS57ClassCode(int code)
{
    return (code >= 1 && code <= 163) || (code >= 300 && code <= 312) || (code >= 400 && code <= 402) ||
           (code >= 500 && code <= 504);
}

// The ranges hold 192 + 5 + 3 = 200 codes, the total AttributeRowsMatchTheirSource expects.
// Attribute and class codes are numbered separately, so the two checks are not interchangeable: 75
// is COLOUR as an attribute and LIGHTS as a class.
bool IsS57AttributeCode(int code)
{
    return (code >= 1 && code <= 192) || (code >= 300 && code <= 304) || (code >= 400 && code <= 402);
}
} // namespace

TEST(Catalogue, AttributeRowsMatchTheirSource)
{
    // The position of a letter is its AttributeType value: E is 0, L is 1, up to S at 5.
    // Reordering either one breaks the comparison. A letter not in the string gives -1, which
    // matches no type.
    const QString types = u"ELFIAS"_s;
    int s57Rows = 0;
    for (const QStringList& row : ReadCsv(u"s57attributes.csv"_s))
    {
        // toInt gives 0 for text that is not a number, and 0 means no code, so such rows are
        // passed over.
        const int code = row[0].toInt();
        if (code == 0)
            continue;
        SCOPED_TRACE(row.join(u',').toStdString());
        const QString acronym = row[2].trimmed();
        if (acronym == u"N/A")
        {
            // Rows without an acronym or type are left out and read as unknown codes.
            EXPECT_EQ(GetAttributeType(code), eNoRow);
            EXPECT_TRUE(GetAttributeAcronym(code).isEmpty());
            continue;
        }
        // Adds 1 for a code in the S-57 ranges and 0 for others. Rows marked N/A have already left
        // the loop, so the total covers only rows that carry an acronym.
        s57Rows += IsS57AttributeCode(code);
        EXPECT_EQ(GetAttributeAcronym(code), acronym);
        EXPECT_EQ(GetAttributeName(code), row[1].trimmed());
        EXPECT_EQ(GetAttributeType(code), types.indexOf(row[3].trimmed()));
        // The way back from acronym to code works for every row only while no two attribute rows
        // share an acronym.
        EXPECT_EQ(CAttribute(acronym).GetCode(), code);
    }
    EXPECT_EQ(s57Rows, 200);

    // Each row holds an attribute code, a value and its meaning. The count is checked at the end
    // because a loop over no rows would pass without comparing anything.
    int values = 0;
    for (const QStringList& row : ReadCsv(u"s57expectedinput.csv"_s))
    {
        SCOPED_TRACE(row.join(u',').toStdString());
        EXPECT_EQ(GetEnumValueText(row[0].toInt(), row[1].toInt()), row[2].trimmed());
        ++values;
    }
    EXPECT_EQ(values, 1007);
}

TEST(Catalogue, ObjectClassRowsMatchTheirSource)
{
    int s57Rows = 0;
    for (const QStringList& row : ReadCsv(u"s57objectclasses.csv"_s))
    {
        const int code = row[0].toInt();
        if (code == 0)
            continue;
        SCOPED_TRACE(row.join(u',').toStdString());
        s57Rows += IsS57ClassCode(code);
        // "airres + catasr": the class and the attribute that splits it; the class keeps the first word.
        const QString acronym = row[2].section(u' ', 0, 0);
        EXPECT_EQ(GetObjectClassAcronym(code), acronym);
        EXPECT_EQ(GetObjectClassName(code), row[1].trimmed());
        // Two rows share "brgare"; the AML row, inserted later, owns the acronym.
        EXPECT_EQ(CObjectClass(acronym).GetCode(), acronym == u"brgare" ? 20536 : code);
        // Columns 3, 4 and 5 hold the attribute sets A, B and C as acronyms separated by
        // semicolons, so set 1 is read from row[4].
        for (int set = 0; set < 3; ++set)
        {
            std::set<int> expected;
            for (const QString& name : row[3 + set].split(u';', Qt::SkipEmptyParts))
            {
                // Acronyms the catalogue does not know give 0 and are left out of the expected
                // set, and repeated ones collapse into one entry. This relies on the attribute
                // lookup that the test above checks.
                if (const int attribute = CAttribute(name.trimmed()).GetCode())
                    expected.insert(attribute);
            }
            // The -1 is there to be removed: the sets compare equal only if the call empties its
            // output before filling it.
            std::set<int> actual{-1};
            EXPECT_TRUE(GetObjectClassAttributes(code, actual, set));
            EXPECT_EQ(actual, expected) << "set " << set;
        }
    }
    EXPECT_EQ(s57Rows, 184);
}

TEST(Catalogue, AcronymsAreExactAndDigitsOrEmptyTextsGiveNoAttribute)
{
    struct SCase
    {
        QString acronym;
        int attribute;
        int objectClass;
    };
    // Each acronym is looked up as an attribute and as a class, so a row also shows that the two
    // name tables are kept apart: LIGHTS gives 0 as an attribute and 75 as a class.
    const SCase cases[] = {
        {u"OBJNAM"_s, 116, 0},   {u"objnam"_s, 0, 0},     {u"OBJNAM "_s, 0, 0},    {u""_s, 0, 0},
        {u"1OBJNA"_s, 0, 0},     {u"LIGHTS"_s, 0, 75},    {u"ostrla"_s, 0, 45001}, {u"polbnd"_s, 0, 45002},
        {u"ostrhv"_s, 45000, 0}, {u"mndepd"_s, 45103, 0}, {u"encaff"_s, 22284, 0}, {u"chnsec"_s, 0, 31600},
        {u"modtyp"_s, 31602, 0}, {u"noinfo"_s, 0, 21384}, {u"achbrt"_s, 0, 17000}, {u"catwwm"_s, 17112, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.acronym.toStdString());
        EXPECT_EQ(CAttribute(c.acronym).GetCode(), c.attribute);
        EXPECT_EQ(CObjectClass(c.acronym).GetCode(), c.objectClass);
    }
}

TEST(Catalogue, ExtensionEntriesHaveAcronymAndTitleButNoRow)
{
    EXPECT_EQ(GetAttributeAcronym(45000), u"ostrhv");
    EXPECT_EQ(GetAttributeName(45000), u"Ostrel Havrun data");
    EXPECT_EQ(GetAttributeType(45000), eNoRow);
    EXPECT_EQ(GetAttributeType(99999), eNoRow);
    EXPECT_EQ(GetAttributeType(31602), eEnumerated);
    EXPECT_EQ(GetObjectClassAcronym(45001), u"ostrla");
    EXPECT_EQ(GetObjectClassName(45001), u"Ostrel Licence Area");
    EXPECT_TRUE(CObjectClass(45001).IsKnown());
    EXPECT_TRUE(CObjectClass(75).IsKnown());
    EXPECT_FALSE(CObjectClass(44999).IsKnown());
    EXPECT_TRUE(GetObjectClassName(44999).isEmpty());

    // Starts with an entry so that the next two checks show a refused call still empties the set.
    std::set<int> set{1};
    EXPECT_FALSE(GetObjectClassAttributes(45001, set, 0)); // extension classes have no sets
    EXPECT_TRUE(set.empty());
    EXPECT_FALSE(GetObjectClassAttributes(75, set, 3));
    EXPECT_TRUE(GetObjectClassAttributes(75, set, 0));
    EXPECT_TRUE(set.contains(CAttribute(u"COLOUR"_s).GetCode()));
}

TEST(Catalogue, RegisteringAnExtendedAttributeNeverReplacesATakenCodeOrAcronym)
{
    // The document's registration of its own data meets the static entry and changes nothing.
    EXPECT_FALSE(RegisterExtendedAttribute(45000, u"ostrhv"_s, u"Havrun port and stream data"_s));
    EXPECT_EQ(GetAttributeName(45000), u"Ostrel Havrun data");
    // Each of these calls has one part that is taken and one that is free, so the refusal can only
    // come from the taken part.
    EXPECT_FALSE(RegisterExtendedAttribute(46000, u"OBJNAM"_s, u"x"_s)); // acronym of a row
    EXPECT_FALSE(RegisterExtendedAttribute(116, u"newacr"_s, u"x"_s));   // code of a row
    EXPECT_FALSE(RegisterExtendedAttribute(45001, u"newacr"_s, u"x"_s)); // code of an extension
    // Refused calls must leave nothing behind: newacr was offered twice and still has no code.
    EXPECT_EQ(CAttribute(u"newacr"_s).GetCode(), 0);

    // The new entry outlives this test, so no other test in the process may register 46001 or
    // tstreg or expect them to be unknown.
    EXPECT_TRUE(RegisterExtendedAttribute(46001, u"tstreg"_s, u"Registered in a test"_s));
    EXPECT_EQ(CAttribute(u"tstreg"_s).GetCode(), 46001);
    EXPECT_EQ(GetAttributeName(46001), u"Registered in a test");
    EXPECT_EQ(GetAttributeType(46001), eNoRow);
    EXPECT_FALSE(RegisterExtendedAttribute(46001, u"tstre2"_s, u"Again"_s));
}

TEST(Catalogue, ProductMembership)
{
    const int DEPARE = 42, LNDARE = 71, CANBNK = 24, M_COVR = 302, SOUNDG = 129, TS_PRH = 136;
    const int BCNCAR = CObjectClass(u"BCNCAR"_s).GetCode();
    const int achbrt = 17000, atsctl = 20484, chnsec = 31600, noinfo = 21384, ostrla = 45001, polbnd = 45002;
    struct SCase
    {
        int code;
        int product;
        bool in;
    };
    // The same class can be in one product and out of another: DEPARE is in 1 and 2 but not in 10,
    // 20 or 25. Product 2 takes both DEPARE and ostrla, so its false rows for 44999, 0, 1023, 1024
    // and -1 are down to the code, not to the product.
    const SCase cases[] = {
        {DEPARE, 1, true},   {CANBNK, 1, false},   {ostrla, 1, true},   {polbnd, 1, false},
        {DEPARE, 2, true},   {ostrla, 2, true},    {44999, 2, false},   {achbrt, 10, true},
        {DEPARE, 10, false}, {achbrt, 20, true},   {chnsec, 20, true},  {BCNCAR, 20, true},
        {DEPARE, 20, false}, {LNDARE, 25, true},   {DEPARE, 25, false}, {polbnd, 25, true},
        {atsctl, 51, true},  {atsctl, 56, true},   {atsctl, 57, true},  {atsctl, 117, true},
        {DEPARE, 57, false}, {atsctl, 1, false},   {M_COVR, 80, true},  {noinfo, 80, true},
        {noinfo, 1, false},  {TS_PRH, 100, true},  {ostrla, 100, true}, {DEPARE, 100, false},
        {SOUNDG, 200, true}, {LNDARE, 200, false}, {DEPARE, 3, false},  {ostrla, 57, false},
        {0, 2, false},       {1023, 2, false},     {1024, 2, false},    {-1, 2, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "class " << c.code << " product " << c.product);
        EXPECT_EQ(CObjectClass(c.code).IsInProduct(c.product), c.in);
    }
}

TEST(Catalogue, EnumAndListValueTexts)
{
    // Extension values are written as grouped numbers in the user's locale, so 12345 reads 12,345
    // only while this US English provider is in place.
    const pmx::CScopedLocaleProvider locale(
        std::make_shared<pmx::CFixedLocaleProvider>(pmx::CFixedLocaleProvider::EnglishUS()));
    const int BCNSHP = 2, COLOUR = 75;
    EXPECT_EQ(GetEnumValueText(BCNSHP, 1), u"stake, pole, perch, post");
    EXPECT_EQ(GetEnumValueText(BCNSHP, 99), u"<unknown enum value 99>");
    // An unknown code gets the same text as an unknown value of a known attribute; only
    // GetListValueText tells the two apart, with one text for the whole list.
    EXPECT_EQ(GetEnumValueText(44999, -3), u"<unknown enum value -3>");
    EXPECT_EQ(GetEnumValueText(45000, 12345), u"12,345");
    EXPECT_EQ(GetEnumValueText(31602, 2), u"Gridded Bathymetry");

    // The meanings are joined by blanks here, while FormatAttributeValue joins the same values
    // with a comma and a blank. A value without a meaning keeps its place in the text, as 99 does
    // below.
    EXPECT_EQ(GetListValueText(COLOUR, CListValue(u"1,3"_s)), u"white red");
    EXPECT_EQ(GetListValueText(COLOUR, CListValue(u"1,99"_s)), u"white <unknown enum value 99>");
    EXPECT_EQ(GetListValueText(45000, CListValue(u"1000,2"_s)), u"1,000 2");
    EXPECT_EQ(GetListValueText(44999, CListValue(u"1"_s)), u"<unknown list value>");
}

TEST(Catalogue, FormatAttributeValueByType)
{
    const pmx::CScopedLocaleProvider locale(pmx::CFixedLocaleProvider::EnglishUS());
    // Yearly dates are placed around now; pin it.
    const pvcui::CScopedNow now(pvc::CDateTime::FromLocalDateTime(
        2024, 7, 4, 9, 15, 0, 0, pvc::CTimeZone::GetDefault(), pvc::CDateTime::AutomaticDst));
    const int AGENCY = 1, BCNSHP = 2, CATLIT = 37, COLOUR = 75, NATION = 111, PEREND = 118, PERSTA = 119,
              SORDAT = 147, SORIND = 148, OBJNAM = 116, VALSOU = 179, SIGGRP = 141, T_HWLW = 162;
    const int databa = 20484, quabch = 20576;
    // Marks an output that was not written, which an empty string could not do: empty values are
    // expected to set the text to empty, even for the unknown code 44999.
    const QString unchanged = u"<unchanged>"_s;
    struct SCase
    {
        int code;
        QString value;
        iso8211::AccessStatus status;
        QString out;
    };
    // With now at 4 July 2024, --0601 as a start (PERSTA) is the 1 June already past, in 2024, and
    // as an end (PEREND) the next one, in 2025. SORIND fills its parts from left to right and
    // stops at the first unknown name, keeping the text so far. In GB,,a,b,c the empty authority
    // is accepted, a is the source, and all the rest, b,c, is the ID code. A quabch value without
    // a meaning comes back as it is with eDataValid, while AGENCY reports eSubfieldNotFound for
    // one.
    const SCase cases[] = {
        {BCNSHP, u"1"_s, iso8211::eDataValid, u"stake, pole, perch, post"_s},
        {BCNSHP, u"99"_s, iso8211::eSubfieldNotFound, unchanged},
        {BCNSHP, u"1x"_s, iso8211::eBadNumber, unchanged},
        {BCNSHP, u"x"_s, iso8211::eBadNumber, unchanged},
        {BCNSHP, u"99999999999"_s, iso8211::eBadNumber, unchanged},
        {BCNSHP, u""_s, iso8211::eSubfieldEmpty, u""_s},
        {COLOUR, u"1,3"_s, iso8211::eDataValid, u"white, red"_s},
        {COLOUR, u"3;;1"_s, iso8211::eDataValid, u"red, white"_s},
        {CATLIT, u"1,2"_s, iso8211::eSubfieldNotFound, u"directional function"_s},
        {COLOUR, u","_s, iso8211::eDataValid, u""_s},
        {OBJNAM, u"Pier \"A\""_s, iso8211::eDataValid, u"Pier \"A\""_s},
        {VALSOU, u"12.5"_s, iso8211::eDataValid, u"12.5"_s},
        {45000, u"anything"_s, iso8211::eDataValid, u"anything"_s},
        {44999, u"1"_s, iso8211::eFieldDataProblem, unchanged},
        {44999, u""_s, iso8211::eSubfieldEmpty, u""_s},
        // Coded strings.
        {AGENCY, u"FR"_s, iso8211::eDataValid, u"Service Hydrographique et Oceanographique de la Marine"_s},
        {AGENCY, u"ZZ"_s, iso8211::eSubfieldNotFound, unchanged},
        {NATION, u"GB"_s, iso8211::eDataValid, u"UK"_s},
        {NATION, u"B1"_s, iso8211::eSubfieldNotFound, unchanged}, // a producer without a country
        {SORDAT, u"20240115"_s, iso8211::eDataValid, u"1/15/2024"_s},
        {databa, u"1999-12-31"_s, iso8211::eDataValid, u"12/31/1999"_s},
        {SORDAT, u"2024013"_s, iso8211::eDataValid, u"1/13/2024"_s}, // an ordinal date
        {SORDAT, u"20241315"_s, iso8211::eBadNumber, u"20241315"_s},
        {PERSTA, u"--0601"_s, iso8211::eDataValid, u"6/1/2024"_s},
        {PEREND, u"--0601"_s, iso8211::eDataValid, u"6/1/2025"_s},
        {PERSTA, u"--13"_s, iso8211::eBadNumber, unchanged},
        {SORIND, u"GB,FR,graph,12-3"_s, iso8211::eDataValid,
         u"Country: UK, Authority: Service Hydrographique et Oceanographique de la Marine, Source: graph, "
         u"ID-Code: 12-3"_s},
        {SORIND, u"GB"_s, iso8211::eDataValid, u"Country: UK, Authority: , Source: , ID-Code: "_s},
        {SORIND, u"GB,,a,b,c"_s, iso8211::eDataValid, u"Country: UK, Authority: , Source: a, ID-Code: b,c"_s},
        {SORIND, u"GB,ZZ,a"_s, iso8211::eSubfieldNotFound, u"Country: UK, Authority: "_s},
        {SORIND, u"QQ,FR"_s, iso8211::eSubfieldNotFound, u"Country: "_s},
        {quabch, u"a"_s, iso8211::eDataValid, u"Good recent large scale air photographic cover. (AML)"_s},
        {quabch, u"7"_s, iso8211::eDataValid,
         u"Virtually no information other than charts, maps and publications. (AML)"_s},
        {quabch, u"9"_s, iso8211::eDataValid, u"9"_s},
        {quabch, u"12"_s, iso8211::eDataValid, u"12"_s},
        {SIGGRP, u"(2+1)"_s, iso8211::eDataValid, u"(2+1)"_s},
        {T_HWLW, u"x"_s, iso8211::eSubfieldNotFound, unchanged},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.value.toStdString());
        // Set afresh for each case, so text from the case before cannot pass as this one's result.
        QString out = unchanged;
        EXPECT_EQ(FormatAttributeValue(c.code, c.value, out), c.status);
        // Compared after failures too, because some of them still write text: CATLIT 1,2 keeps the
        // one meaning found, and SORDAT 20241315, whose month is 13, returns the raw value with
        // eBadNumber.
        EXPECT_EQ(out, c.out);
    }
}
