/*
 * Checks how number, name, region, notes, kind and label side are read from the attributes of a
 * station. Each test packs a raw value into an attribute list and passes it to the functions of
 * StationText.h, so no feature object or data file is needed. The cases centre on the places where
 * a shortcut in the code could drift from the plain reading: the ASCII path of the title casing,
 * the name read in place and the two-character prefix behind the kind.
 */
#include "doc/StationText.h"

#include "s57/ListOfAttributes.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{
s57::CListOfAttributes Attributes(std::vector<s57::CListOfAttributes::SPair> pairs)
{
    s57::CListOfAttributes list;
    list.Pack(pairs);
    return list;
}

s57::CListOfAttributes Name(const QString& text)
{
    return Attributes({{hv::AttributeObjectName, text}});
}

TEST(StationText, NumberAndTitleCasedName)
{
    struct Case
    {
        QString objnam, number, name;
    };
    // In ",Name" the comma is the first character, so the number is the whole text while the name
    // still starts after the comma. "NORTH PIEz" and "ÅLESUND b" have their only small letter at
    // the very end, which shows that the check for capitals reads to the last character on both
    // the ASCII and the Unicode path. An apostrophe counts like a letter before the current one,
    // so O'NEILL gives O'neill. "X" is returned early, being shorter than two characters.
    const Case cases[] = {
        {u"1423,SAINT PETER'S HARBOUR"_s, u"1423"_s, u"Saint Peter's Harbour"_s},
        {u"1424"_s, u"1424"_s, QString()},
        {u",Name"_s, u",Name"_s, u"Name"_s},
        {u"7,North Pier"_s, u"7"_s, u"North Pier"_s},
        {u"8,MCBRIDE POINT"_s, u"8"_s, u"Mcbride Point"_s},
        {u"9,ST. MARY'S"_s, u"9"_s, u"St. Mary's"_s},
        {u"10,ÅLESUND 2ND"_s, u"10"_s, u"Ålesund 2Nd"_s}, // a letter after a digit keeps its capital,
        {u"11,STRASSE ß"_s, u"11"_s, u"STRASSE ß"_s},     // ß has no single capital: not all capitals
        {u"12,McBRIDE POINT"_s, u"12"_s, u"McBRIDE POINT"_s},
        {u"13,ÅLESUND b"_s, u"13"_s, u"ÅLESUND b"_s},
        {u"14,NORTH PIEz"_s, u"14"_s, u"NORTH PIEz"_s},
        {u"15,O'NEILL BAY-2ND"_s, u"15"_s, u"O'neill Bay-2Nd"_s},
        {u"16,X"_s, u"16"_s, u"X"_s},
        {u"17,ÅLESUND O'NEILL"_s, u"17"_s, u"Ålesund O'neill"_s},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.objnam.toStdString());
        EXPECT_EQ(hv::GetStationNumberText(Name(c.objnam)), c.number);
        // Chained because GetStationNameText returns the letters as stored; the change of case is
        // a step of its own.
        EXPECT_EQ(hv::ToTitleCaseIfCapitals(hv::GetStationNameText(Name(c.objnam))), c.name);
    }
    EXPECT_EQ(hv::GetStationNumberText(s57::CListOfAttributes()), QString());
    // Each character is judged by its neighbour as it was before the change, so a run of 60000
    // capitals keeps the first and lowers the other 59999.
    const QString huge = u"1,"_s + QString(60000, u'A');
    EXPECT_EQ(hv::ToTitleCaseIfCapitals(hv::GetStationNameText(Name(huge))), u"A"_s + QString(59999, u'a'));
    // The caller's text is its own, whatever the result shares with it.
    const QString capitals = u"NORTH PIER"_s;
    // The argument shares its data with the caller's string. The non-const data() call in the
    // function detaches it first, so the writing in place reaches a copy.
    EXPECT_EQ(hv::ToTitleCaseIfCapitals(capitals), u"North Pier"_s);
    EXPECT_EQ(capitals, u"NORTH PIER"_s);
}

// The name is read from the value in place, as the text conversion reads the value: a byte order mark
// at its start turns or drops the rest, one later is a character like any other, and so are lone
// surrogates.
TEST(StationText, NameReadsAsTheConvertedValue)
{
    const QChar high(char16_t(0xD800)), low(char16_t(0xDC00));
    // The third value shows why the mark must be handled before the comma is sought. U+FFFE makes
    // the conversion swap the bytes of each unit, so the comma 0x002C turns into 0x2C00 and 0x2C00
    // into a comma. The only comma is then the last character and the name is empty, where a
    // search in the raw value would have returned U+2C00. In the second value the swap leaves no
    // comma at all, so that name is empty too.
    const QString values[] = {u"\uFEFF5,NAME"_s,
                              u"\uFFFE5,NAME"_s,
                              QChar(char16_t(0xFFFE)) + u",\u2C00"_s,
                              u"5,\uFEFFNAME"_s,
                              u"5,NA"_s + high + u"ME"_s,
                              u"5,"_s + low + u"X"_s,
                              u"5,"_s,
                              u","_s,
                              QString(),
                              u"5,A,B"_s};
    for (const QString& value : values)
    {
        SCOPED_TRACE(value.toStdU16String().size());
        const s57::CListOfAttributes list = Name(value);
        const char16_t* raw = nullptr;
        // The empty value has to be found as well: it counts as a present attribute with an empty
        // text.
        ASSERT_TRUE(list.FindValue(hv::AttributeObjectName, raw));
        const QString converted = QString::fromUtf16(raw);
        // The expected name is cut from the full conversion, the slow way that the reading in
        // place has to match.
        const qsizetype comma = converted.indexOf(u',');
        EXPECT_EQ(hv::GetStationNameText(list), comma < 0 ? QString() : converted.mid(comma + 1));
    }
}

TEST(StationText, InformFieldsByDataVersion)
{
    struct Case
    {
        QString inform;
        int version;
        QString region, notePage, notes;
    };
    // "Belgium~Text" has a single "~": version 2 takes the rest as the note page, version 3 drops
    // it. "A~B~C~D" shows that the notes end at the third "~". In the last row the escaped line
    // feed becomes the separator, the doubled backslash becomes one, and the single backslash at
    // the end stays.
    const Case cases[] = {
        {u"Germany~~See notes"_s, 3, u"Germany"_s, QString(), u"See notes"_s},
        {u"Belgium~Text"_s, 2, u"Belgium"_s, u"Text"_s, QString()},
        {u"Belgium~Text"_s, 3, u"Belgium"_s, QString(), QString()},
        {u"Wales"_s, 1, u"Wales"_s, QString(), QString()},
        {u"A~B~C~D"_s, 3, u"A"_s, u"B"_s, u"C"_s},
        {u"A~Line1\\nLine2~x\\\\y\\"_s, 3, u"A"_s, u"Line1 | Line2"_s, u"x\\y\\"_s},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.inform.toStdString());
        const auto list = Attributes({{hv::AttributeInformation, c.inform}});
        EXPECT_EQ(hv::GetRegionText(list), c.region);
        // QString compares null and empty as equal, so these checks do not tell a missing field
        // from an empty one.
        EXPECT_EQ(hv::GetNotePageText(list, c.version, u" | "_s), c.notePage);
        EXPECT_EQ(hv::GetNotesText(list, u" | "_s), c.notes);
    }
}

TEST(StationText, EscapesInOrder)
{
    // The separator goes in last, so the CR LF it contains here is not reduced to LF again.
    EXPECT_EQ(hv::UndoNoteEscapes(u"a\\r\\nb\\tc"_s, u"\r\n"_s), u"a\r\nb\tc"_s);
    EXPECT_EQ(hv::UndoNoteEscapes(u"a\r\nb\nc"_s, u"/"_s), u"a/b/c"_s);
    // A backslash with nothing after it matches none of the escapes and is kept.
    EXPECT_EQ(hv::UndoNoteEscapes(u"\\"_s, u"/"_s), u"\\"_s);
}

TEST(StationText, KindsAndNames)
{
    using hv::EStationClass;
    struct Case
    {
        EStationClass stationClass;
        const char16_t* data; // null: attribute absent
        int kind;
    };
    // The first two characters give the method code: "0H" is 17, "0F" is 15 and "02" is 2. The
    // same "02" means kind 0 for a harmonic port but 3 for a secondary one. "0A" and the lone "0"
    // yield none of the codes 2, 3 and 17, so a harmonic port falls to 2. The stream and the base
    // classes never look at the data, so "x" does no harm there.
    const Case cases[] = {
        {EStationClass::PortHarmonic, u"0H..", 4},   {EStationClass::PortHarmonic, u"02", 0},
        {EStationClass::PortHarmonic, u"03", 0},     {EStationClass::PortHarmonic, u"0A", 2},
        {EStationClass::PortHarmonic, nullptr, 2},   {EStationClass::PortHarmonic, u"0", 2},
        {EStationClass::PortNonHarmonic, u"0F", 1},  {EStationClass::PortNonHarmonic, u"02", 3},
        {EStationClass::PortNonHarmonic, nullptr, 3}, {EStationClass::StreamNonHarmonic, u"x", 5},
        {EStationClass::Point, u"02", 6},            {EStationClass::Port, u"02", 6},
        {EStationClass::Stream, u"0F", 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        const auto list = c.data ? Attributes({{hv::AttributeStationData, QString::fromUtf16(c.data)}})
                                 : s57::CListOfAttributes();
        EXPECT_EQ(hv::GetStationKind(c.stationClass, list), c.kind);
    }
    // A value that starts with a byte order mark is read as its text reads it: without the mark, or with
    // the rest turned round.
    EXPECT_EQ(hv::GetStationKind(EStationClass::PortHarmonic,
                                 Attributes({{hv::AttributeStationData, u"\uFEFF0H"_s}})),
              4);
    // Swapping turns the "0" from 0x0030 into 0x3000, so the prefix no longer reads as method 17
    // and the kind falls to 2.
    EXPECT_EQ(hv::GetStationKind(EStationClass::PortHarmonic,
                                 Attributes({{hv::AttributeStationData, u"\uFFFE0H"_s}})),
              2);
    EXPECT_TRUE(hv::IsPortKind(4));
    EXPECT_FALSE(hv::IsPortKind(40));
    EXPECT_TRUE(hv::IsStreamKind(5));
    // Clamping sends -3 to 0, a port, and 9 to 6, which has no name of its own.
    EXPECT_EQ(hv::GetFeatureKindName(-3, false), u"Port"_s);
    EXPECT_EQ(hv::GetFeatureKindName(5, true), u"Streams"_s);
    EXPECT_EQ(hv::GetFeatureKindName(9, true), u"<<Unknown>>"_s);
}

TEST(StationText, LabelSide)
{
    // "2" and "-1" are whole numbers outside 0 and 1, "x" is no number; they all end as 0, so only
    // "1" can give 1.
    const std::pair<const char16_t*, int> cases[] = {{u"1", 1}, {u"0", 0}, {u"2", 0}, {u"-1", 0}, {u"x", 0}, {u"", 0}};
    for (const auto& [text, side] : cases)
    {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        EXPECT_EQ(hv::GetLabelSideFlag(Attributes({{hv::AttributeLabelSide, QString::fromUtf16(text)}})), side);
    }
    EXPECT_EQ(hv::GetLabelSideFlag(s57::CListOfAttributes()), 0);
}
} // namespace
