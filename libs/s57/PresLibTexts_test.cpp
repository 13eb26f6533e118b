/*
 * Checks the built-in presentation library texts as raw records, as loaded libraries and as the
 * output of the table composer. Records cuts a text by its stated lengths, Subfields cuts a record
 * by its terminators, and the other helpers draw names, symbol calls and colours from the result.
 * kTexts holds what is expected of the texts, and the tests that look inside them loop over it
 * with the text's name in the trace. LoadText takes a text through the real loader, so that what
 * the records define can be compared with what the library holds.
 */
#include "s57/PresLibTexts.h"

#include "env/ContextScope.h"
#include "env/Exception.h"
#include "file/FileName.h"
#include "pmx/ProgressMonitor.h"
#include "s57/PresLibFile_Palettes.h"
#include "s57/PresLibLine.h"
#include "s57/PresentationLibrary.h"
#include "s57/Symbology.h"
#include "testing/TemporaryRegistry.h"
#include "testing/TestData.h"
#include "testing/preslib/PresLibTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

namespace
{
struct SRecord
{
    std::string tag;
    std::string data;
};

// Every record of a text, walked by the lengths they state; each must end with the line end.
std::vector<SRecord> Records(std::string_view text, std::string_view lineEnd)
{
    // The walk trusts the stated length, not the line ends. The closing record "****    0" has
    // length 0, as stoul skips the blanks, so with CR LF it moves the position by 9 + 0 + 2 = 11.
    // A length that leads past the end makes substr throw, and one that is merely wrong shows up
    // as a missing line end.
    std::vector<SRecord> records;
    std::size_t position = 0;
    while (position + 9 <= text.size())
    {
        const std::string_view tag = text.substr(position, 4);
        const std::size_t length = std::stoul(std::string(text.substr(position + 4, 5)));
        records.push_back({std::string(tag), std::string(text.substr(position + 9, length))});
        EXPECT_EQ(text.substr(position + 9 + length, lineEnd.size()), lineEnd);
        position += 9 + length + lineEnd.size();
    }
    // Fewer than nine characters left over end the loop without a record; this finds them.
    EXPECT_EQ(position, text.size());
    return records;
}

std::vector<std::string> Subfields(const std::string& data)
{
    // Both the unit and the record terminator close a part, and a part may be empty. What follows
    // the last terminator is dropped, so data without one gives an empty list and a caller's at(0)
    // throws.
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < data.size(); ++i)
        if (data[i] == '\x1F' || data[i] == '\x1E')
        {
            parts.push_back(data.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

struct SText
{
    // Also serves as the identity of the text: tests compare this pointer with a getter to pick
    // out the texts that have rules of their own.
    std::string_view (*text)();
    const char* name;
    // Compared with the third subfield of the LBID record. The title is compared with the end of
    // the fourth, so other words may stand before it.
    std::string_view edition;
    std::string_view title;
    std::string_view lineEnd;
    // Numbers of distinct names in the LIND, PATD and SYMD records. They also enter the expected
    // module count, so a new drawing in the tables changes a number here.
    std::size_t lineStyles, patterns, symbols;
    // Record identifier and object class of each look-up entry, in text order.
    const char* entries;
};

// The loader makes a ###### entry the default of a look-up table instead of filing it under an
// object class.
constexpr const char* kFallbacks = "00007 ###### 00234 ###### 00461 ###### 00623 ###### 00949 ######";

// The routeing text must stay first, as the colour comparison takes kTexts[0] as its reference. An
// entry is written as five digits, a blank and six characters, with one blank between entries; two
// tests count entries from that spacing.
const SText kTexts[] = {
    {s57::GetPresLibText_Routeing, "routeing", "3.0.2", "Official IHO Presentation Library for ECDIS Ed3.0", "\n", 4,
     3, 10,
     "00007 ###### 00045 DEPARE 00046 DEPARE 00053 DWRTPT 00054 DWRTPT 00055 DWRTPT 00056 DWRTPT 00057 DWRTPT "
     "00088 ISTZNE 00089 LAKARE 00135 PRCARE 00198 TSEZNE 00177 SLCONS 00404 SLCONS 00234 ###### 00272 DEPARE "
     "00273 DEPARE 00280 DWRTPT 00281 DWRTPT 00282 DWRTPT 00283 DWRTPT 00284 DWRTPT 00315 ISTZNE 00316 LAKARE "
     "00362 PRCARE 00425 TSEZNE 00594 SLCONS 00461 ###### 00605 TSSBND 00484 COALNE 00485 COALNE 00486 COALNE "
     "00487 COALNE 00488 COALNE 00517 DEPARE 00518 DEPCNT 00886 SLCONS 00623 ###### 00844 PRCARE 01223 SLCONS "
     "00949 ###### 01181 PRCARE"},
    {s57::GetPresLibText_Lights, "lights", "3.0.2", "Official IHO Presentation Library for ECDIS Ed3.0", "\n", 1, 1,
     38,
     "00007 ###### 00089 LAKARE 00234 ###### 00316 LAKARE 00461 ###### 00623 ###### 00759 FOGSIG 00777 LIGHTS "
     "00949 ###### 01083 FOGSIG 01101 LIGHTS"},
    {s57::GetPresLibText_Background, "background", "3.0.2", "Official IHO Presentation Library for ECDIS Ed3.0", "\n",
     1, 1, 2,
     "00007 ###### 00046 LNDARE 00089 LAKARE 00234 ###### 00272 LNDARE 00316 LAKARE 00461 ###### 00623 ###### "
     "00949 ######"},
    // The main chart library's entries are too many to list here; the catalogue tests cover them.
    {s57::GetPresLibText_Ed4, "edition 4", "04.0", "Official IHO Presentation Library for ECDIS Ed 4 revision 0",
     "\r\n", 33, 21, 462, nullptr},
    {s57::GetPresLibText_Aml, "AML", "3.0.0", "GMWG Presentation Library for AML", "\r\n", 1, 1, 2, kFallbacks},
    {s57::GetPresLibText_SourceDiagrams, "source diagrams", "3.0.2",
     "Presentation Library for Source Data Diagrams Ed3.0", "\r\n", 3, 4, 2,
     "00007 ###### 00046 LNDARE 00089 LAKARE 00044 DEPARE 00045 DEPARE 00049 DRGARE 00104 M_COVR 00120 M_QUAL "
     "00120 M_SREL 00234 ###### 00272 LNDARE 00316 LAKARE 00280 DEPARE 00281 DEPARE 00285 DRGARE 00340 M_COVR "
     "00120 M_QUAL 00120 M_SREL 00461 ###### 00623 ###### 00949 ######"},
};

// The names a text defines, by kind: SYMD point symbols, LIND line styles, PATD patterns.
std::map<std::string, std::set<std::string>> DefinedNames(const std::vector<SRecord>& records)
{
    std::map<std::string, std::set<std::string>> names;
    // The first eight characters of the data are the name. A set hides a name defined twice, but
    // the second definition still adds a module, which the module count in the first test notices.
    for (const SRecord& record : records)
        if (record.tag == "SYMD" || record.tag == "LIND" || record.tag == "PATD")
            names[record.tag].insert(record.data.substr(0, 8));
    return names;
}

// Goes through the records of each text once, gathering entries, colour tables and modules in text
// order, and then compares them with the kTexts row.
TEST(PresLibTexts, EachTextHoldsItsIdentificationEntriesAndDefinitionsInOrder)
{
    for (const SText& t : kTexts)
    {
        SCOPED_TRACE(t.name);
        const std::string_view text = t.text();
        // The stated length must not take in a terminating NUL of the array.
        EXPECT_EQ(text.find('\0'), std::string_view::npos);
        const std::vector<SRecord> records = Records(text, t.lineEnd);
        // Stops here on a short text, since the next lines index the second record.
        ASSERT_GE(records.size(), 3u);
        EXPECT_EQ(records[1].tag, "LBID");
        const std::vector<std::string> lbid = Subfields(records[1].data);
        // An assertion and not an expectation, because lbid[2] and lbid[3] are read next.
        ASSERT_EQ(lbid.size(), 4u);
        EXPECT_EQ(lbid[2], t.edition);
        EXPECT_TRUE(std::string_view(lbid[3]).ends_with(t.title)) << lbid[3];
        EXPECT_TRUE(text.ends_with(std::string("****    0") + std::string(t.lineEnd)));

        std::string entries;
        std::vector<std::string> tables;
        // Counts the 0001 records, one for each module. The expected number takes the entries from
        // the blanks in the list: five entries have nine blanks, and (9 + 1) / 2 = 5. The AML text
        // thus needs 4 + 5 + 1 + 1 + 2 = 13 modules.
        std::size_t modules = 0;
        for (const SRecord& record : records)
        {
            modules += record.tag == "0001";
            // Columns 2 to 6 hold the identifier and columns 10 to 15 the object class, so a
            // fallback adds "00007 ######" to the list. The blank goes in front of every entry but
            // the first, to match the spacing of kTexts.
            if (record.tag == "LUPT")
                entries += (entries.empty() ? "" : " ") + record.data.substr(2, 5) + " " + record.data.substr(10, 6);
            // The table's name is what follows the first ten characters of the first subfield.
            if (record.tag == "COLS")
                tables.push_back(Subfields(record.data).at(0).substr(10));
            // The background text writes an entry without conditions as one unit terminator.
            if (record.tag == "ATTC" && t.text == s57::GetPresLibText_Background)
            {
                EXPECT_EQ(record.data, "\x1F");
            }
        }
        // A null list skips this comparison; the entries gathered from the text still enter the
        // module count.
        if (t.entries)
        {
            EXPECT_EQ(entries, t.entries);
        }
        // The order matters beyond this test: Cie numbers the tables 0, 1 and 2 by their place in
        // the text.
        EXPECT_EQ(tables, (std::vector<std::string>{"DAY", "DUSK", "NIGHT"}));
        auto names = DefinedNames(records);
        EXPECT_EQ(names["LIND"].size(), t.lineStyles);
        EXPECT_EQ(names["PATD"].size(), t.patterns);
        EXPECT_EQ(names["SYMD"].size(), t.symbols);
        // Identification, three colour tables, the entries and the definitions, one module each.
        EXPECT_EQ(modules, 4 + std::size_t(std::count(entries.begin(), entries.end(), ' ') + 1) / 2 + t.lineStyles +
                               t.patterns + t.symbols);
    }
}

class PresLibTextsLoaded : public ::testing::Test
{
protected:
    // Built before the test body and destroyed after it, so it outlives the libraries that a body
    // creates.
    zvtest::TemporaryRegistry m_registry;
};

std::unique_ptr<s57::CPresentationLibrary> LoadText(std::string_view text)
{
    // Kind 14 is one past the last kind, so the constructor returns without loading a text or
    // adding built-in entries. The library then holds just what the Load below reads. If the
    // program gains a kind 14, this number must move up, or the constructor would build the
    // look-up tables first and Load would leave them as they are.
    auto library = std::make_unique<s57::CPresentationLibrary>(14, nullptr, 0, file::CFileName());
    pmx::CProgressMonitor monitor;
    // The empty file name makes the loader take the text it is given.
    library->Load(text, monitor, file::CFileName(), false);
    return library;
}

// The literal symbol names of the SY, LC and AP instructions of an instruction text, with the record
// kind that must define them.
std::vector<std::pair<std::string, std::string>> SymbolCalls(const std::string& instruction)
{
    std::vector<std::pair<std::string, std::string>> calls;
    // Instructions with other names, such as LS or AC, are not in the map and are passed over.
    const std::map<std::string, std::string> kinds{{"SY", "SYMD"}, {"LC", "LIND"}, {"AP", "PATD"}};
    std::size_t start = 0;
    while (start < instruction.size())
    {
        // The last instruction may lack a semicolon: find then gives npos, and the minimum turns
        // that into the end of the text.
        const std::size_t end = std::min(instruction.find(';', start), instruction.size());
        const std::string call = instruction.substr(start, end - start);
        const auto kind = kinds.find(call.substr(0, 2));
        // The name runs from the fourth character to the first comma, or to the closing bracket if
        // there is none. "SY(TSLDEF51)" has 12 characters, so the name has min(npos, 11) - 3 = 8
        // characters; with a rotation after a comma the comma is at 11 and the result is the same.
        if (kind != kinds.end())
            calls.emplace_back(kind->second, call.substr(3, std::min(call.find(','), call.size() - 1) - 3));
        start = end + 1;
    }
    return calls;
}

// Looks at the instructions twice: in the raw records for names that the text does not define, and
// in the loaded library for instructions that did not parse.
TEST_F(PresLibTextsLoaded, EveryInstructionParsesAndCallsOnlySymbolsTheTextDefines)
{
    for (const SText& t : kTexts)
    {
        SCOPED_TRACE(t.name);
        const std::vector<SRecord> records = Records(t.text(), t.lineEnd);
        auto defined = DefinedNames(records);
        std::size_t calls = 0;
        for (const SRecord& record : records)
        {
            if (record.tag != "INST")
                continue;
            // The added terminator guarantees a first part even if the record's data has none.
            const std::string instruction = Subfields(record.data + '\x1F').at(0);
            for (const auto& [kind, name] : SymbolCalls(instruction))
            {
                EXPECT_TRUE(defined[kind].contains(name)) << instruction;
                ++calls;
            }
        }
        // Without a single call found, the check above would pass without having tested anything.
        EXPECT_GT(calls, 0u);

        const auto library = LoadText(t.text());
        std::size_t parsed = 0;
        for (const auto& entry : library->GetSymbologies())
        {
            // The loader puts a null entry at index 0 of the list, so a null is not an error here.
            if (!entry)
                continue;
            EXPECT_TRUE(entry->IsParsed()) << entry->GetInstructionText().toStdString();
            ++parsed;
        }
        // An entry takes 12 characters and a blank, except the last, which has no blank. The five
        // fallbacks make 64 characters, and 64 / 13 + 1 = 5. Where kTexts has no list, the LUPT
        // records are counted instead.
        const std::size_t entries =
            t.entries ? std::string_view(t.entries).size() / 13 + 1
                      : std::size_t(std::count_if(records.begin(), records.end(),
                                                  [](const SRecord& record) { return record.tag == "LUPT"; }));
        // An entry that the loader dropped, for example for want of a table for its primitive,
        // would make this number too small.
        EXPECT_EQ(parsed, entries);
    }
}

// The acronyms of a gdal-data catalogue file (third column).
std::set<std::string> Acronyms(const QString& file)
{
    std::set<std::string> acronyms;
    const QByteArray bytes = zvtest::ReadSourceFile(QStringLiteral("libs/s57/tables/gdal/") + file);
    // Splitting at line feeds first means that a quoted field must not contain one. A carriage
    // return left at the end of a line is removed by the trimming if it reaches the third field.
    for (const QByteArray& line : bytes.split('\n'))
    {
        // Names may hold quoted commas: the acronym is the third field from a split that skips quotes.
        QList<QByteArray> fields;
        QByteArray field;
        bool quoted = false;
        for (const char c : line)
        {
            if (c == '"')
                quoted = !quoted;
            else if (c == ',' && !quoted)
                fields.push_back(std::exchange(field, {}));
            else
                field += c;
        }
        // No comma follows the last field, so it is added after the loop.
        fields.push_back(field);
        // Blank and short lines have no third field and are skipped.
        if (fields.size() > 2)
            acronyms.insert(fields[2].trimmed().toStdString());
    }
    return acronyms;
}

TEST(PresLibTexts, ClassesAndAttributesOfEveryEntryAreInTheCatalogue)
{
    const std::set<std::string> classes = Acronyms(QStringLiteral("s57objectclasses.csv"));
    const std::set<std::string> attributes = Acronyms(QStringLiteral("s57attributes.csv"));
    // One known name from each catalogue shows that the files were read and the right column was
    // taken, before the names of the texts are judged by them.
    ASSERT_TRUE(classes.contains("DEPARE"));
    ASSERT_TRUE(attributes.contains("DRVAL1"));
    for (const SText& t : kTexts)
    {
        SCOPED_TRACE(t.name);
        for (const SRecord& record : Records(t.text(), t.lineEnd))
        {
            if (record.tag == "LUPT")
            {
                // The fallback name ###### is no object class and is let through.
                const std::string objectClass = record.data.substr(10, 6);
                EXPECT_TRUE(objectClass == "######" || classes.contains(objectClass)) << objectClass;
            }
            if (record.tag != "ATTC")
                continue;
            // A condition begins with the six-character attribute acronym, and its value follows.
            // An empty part is allowed because an entry without conditions may be written as a
            // lone terminator.
            for (const std::string& condition : Subfields(record.data))
                EXPECT_TRUE(condition.empty() || attributes.contains(condition.substr(0, 6))) << condition;
        }
    }
}

// The 63 tokens in the order in which each colour table lists them. The colour test finds table
// and token from a colour's position alone, so the order is part of the check.
const char* const kTokens[] = {
    "NODTA", "CURSR", "CHBLK", "CHGRD", "CHGRF", "CHRED", "CHGRN", "CHYLW", "CHMGD", "CHMGF", "CHBRN",
    "CHWHT", "SCLBR", "CHCOR", "LITRD", "LITGN", "LITYW", "ISDNG", "DNGHL", "TRFCD", "TRFCF", "LANDA",
    "LANDF", "CSTLN", "SNDG1", "SNDG2", "DEPSC", "DEPCN", "DEPDW", "DEPMD", "DEPMS", "DEPVS", "DEPIT",
    "RADHI", "RADLO", "ARPAT", "NINFO", "RESBL", "ADINF", "RESGR", "SHIPS", "PSTRK", "SYTRK", "PLRTE",
    "APLRT", "UINFD", "UINFF", "UIBCK", "UIAFD", "UINFR", "UINFG", "UINFO", "UINFB", "UINFM", "UIBDR",
    "UIAFF", "OUTLW", "OUTLL", "RES01", "RES02", "RES03", "RES04", "RES05"};

// Table (0 DAY, 1 DUSK, 2 NIGHT) and token to the CCIE values x, y, L.
using CieTables = std::map<std::pair<int, std::string>, std::array<double, 3>>;

CieTables Cie(const SText& t)
{
    CieTables tables;
    // The first COLS record raises this to 0, so the CCIE records after it belong to DAY.
    int table = -1;
    for (const SRecord& record : Records(t.text(), t.lineEnd))
    {
        table += record.tag == "COLS";
        if (record.tag == "CCIE")
        {
            // The token fills the first five characters of the first subfield and x follows
            // directly: "NODTA0.2725" gives the token NODTA and x 0.2725. The values y and L are
            // subfields of their own.
            const std::vector<std::string> parts = Subfields(record.data);
            tables[{table, parts.at(0).substr(0, 5)}] = {std::stod(parts.at(0).substr(5)), std::stod(parts.at(1)),
                                                         std::stod(parts.at(2))};
        }
    }
    return tables;
}

// Checks the converted colours of each text by position, by channel range and by their distance
// from each other, and then the luminances as the text writes them.
TEST_F(PresLibTextsLoaded, ColoursAreTheTokensInOrderInsideTheScreenAndClearlyApart)
{
    for (const SText& t : kTexts)
    {
        SCOPED_TRACE(t.name);
        const bool diagrams = t.text == s57::GetPresLibText_SourceDiagrams;
        pmx::CProgressMonitor monitor;
        const std::vector<s57::SPresLibColour> colours =
            s57::ImportPalettes(s57::CPresLibBuffer(t.text()), monitor);
        // Three tables of 63 tokens make 189 colours. The positions below mean nothing with
        // another number, so the test stops here if it differs.
        ASSERT_EQ(colours.size(), 3 * std::size(kTokens));
        std::map<std::pair<int, QString>, std::uint32_t> rgb;
        for (std::size_t i = 0; i < colours.size(); ++i)
        {
            const s57::SPresLibColour& c = colours[i];
            // Position 64 gives 64 % 63 = 1, the token CURSR, and 64 / 63 = 1, the DUSK table.
            QString token = QString::fromLatin1(kTokens[i % std::size(kTokens)]);
            // The source diagram text names its last two tokens differently; their places in the
            // table are the same.
            if (diagrams && token == u"RES04")
                token = QStringLiteral("BKAJ1");
            if (diagrams && token == u"RES05")
                token = QStringLiteral("BKAJ2");
            EXPECT_EQ(c.token, token);
            constexpr int kTableIndices[] = {1, 3, 4}; // DAY, DUSK, NIGHT
            EXPECT_EQ(c.tableIndex, kTableIndices[i / std::size(kTokens)]);
            // The conversion clamps a colour outside the cube to 0 or 255 in some channel.
            for (int k = 0; k < 3; ++k)
            {
                // The channels are the three low bytes of the colour, taken from the lowest up.
                const int channel = int((c.colour >> (8 * k)) & 0xFF);
                EXPECT_TRUE(channel > 0 && channel < 255) << c.token.toStdString() << " " << channel;
            }
            rgb[{int(i / std::size(kTokens)), c.token}] = c.colour;
        }
        // Straight-line distance between two colours over the three channels. Differences of 12,
        // 16 and 0 give the root of 144 + 256, which is 20 and just meets the DUSK margin. The
        // map's operator[] gives 0 for an unknown token, so a misspelt name in the pairs is
        // measured as black instead of failing.
        const auto distance = [&](int table, const char* a, const char* b)
        {
            const std::uint32_t p = rgb[{table, QString::fromLatin1(a)}], q = rgb[{table, QString::fromLatin1(b)}];
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += std::pow(double((p >> (8 * k)) & 0xFF) - double((q >> (8 * k)) & 0xFF), 2);
            return std::sqrt(sum);
        };
        const std::pair<const char*, const char*> pairs[] = {
            {"LANDA", "DEPVS"}, {"LANDA", "DEPDW"}, {"DEPVS", "DEPDW"}, {"DEPVS", "DEPMD"}, {"DEPMD", "DEPDW"}};
        // Indexed by table. Night colours are all dark and lie closer together, so the margin
        // falls with the table.
        const double margins[] = {40, 20, 8}; // DAY, DUSK, NIGHT
        for (int table = 0; table < 3; ++table)
            for (const auto& [a, b] : pairs)
                EXPECT_GE(distance(table, a, b), margins[table]) << table << " " << a << " " << b;

        // Area fills darken from day to dusk to night.
        const CieTables cie = Cie(t);
        // Index 2 is the luminance L. It must fall strictly from table to table, so equal values
        // fail too; a missing token makes at() throw.
        for (const char* token : {"NODTA", "LANDA", "LANDF", "DEPDW", "DEPMD", "DEPMS", "DEPVS", "DEPIT", "UIBCK"})
        {
            EXPECT_LT(cie.at({1, token})[2], cie.at({0, token})[2]) << token;
            EXPECT_LT(cie.at({2, token})[2], cie.at({1, token})[2]) << token;
        }
    }
}

TEST(PresLibTexts, LibrariesShareOrDifferInTheirColoursAsIntended)
{
    // The reference for all texts. The loop below also compares it with itself, which must give no
    // difference.
    const CieTables routeing = Cie(kTexts[0]);
    // The lights text must differ from the reference in exactly these six colours: a difference
    // elsewhere fails, and so does one of these that has become equal.
    const std::set<std::pair<int, std::string>> lightsOwn{{0, "CHMGD"}, {0, "LITRD"}, {0, "LITGN"},
                                                          {0, "RESBL"}, {1, "LITRD"}, {1, "LITGN"}};
    for (const SText& t : kTexts)
    {
        SCOPED_TRACE(t.name);
        const CieTables cie = Cie(t);
        std::size_t differing = 0;
        // Walks the reference's keys, so a token that just the other text has is not counted by
        // itself.
        for (const auto& [key, value] : routeing)
        {
            const auto other = cie.find(key);
            // A missing token counts as a difference, as RES04 and RES05 do in the source
            // diagrams. The values are compared exactly, which works because equal digits parse to
            // equal numbers.
            const bool differs = other == cie.end() || other->second != value;
            differing += differs;
            if (t.text == s57::GetPresLibText_Lights)
            {
                EXPECT_EQ(differs, lightsOwn.contains(key)) << key.first << " " << key.second;
            }
        }
        if (t.text == s57::GetPresLibText_SourceDiagrams)
        {
            // With 189 reference colours the half is 94, so at least 95 must differ.
            EXPECT_GT(differing, routeing.size() / 2);
        }
        else if (t.text != s57::GetPresLibText_Lights)
        {
            EXPECT_EQ(differing, 0u);
        }
    }
}

TEST_F(PresLibTextsLoaded, EverySymbolLoadsWithinItsBox)
{
    for (const SText& t : kTexts)
    {
        SCOPED_TRACE(t.name);
        // Must live as long as the table pointers below, which point into it.
        const auto library = LoadText(t.text());
        auto defined = DefinedNames(Records(t.text(), t.lineEnd));
        const std::pair<const char*, const s57::CSymbolDB*> tables[] = {{"SYMD", &library->GetPointSymbols()},
                                                                        {"LIND", &library->GetLineStyles()},
                                                                        {"PATD", &library->GetAreaPatterns()}};
        for (const auto& [kind, table] : tables)
        {
            // The loaded number is compared with the distinct names of the text, so a lost
            // definition shows here before the names are looked up one by one.
            EXPECT_EQ(table->GetSymbolCount(), defined[kind].size()) << kind;
            for (const std::string& name : defined[kind])
            {
                SCOPED_TRACE(name);
                // A look-up can answer with the table's own no-symbol number, so a pointer that is
                // not null proves little; the comparison of the name is what shows that the right
                // symbol was found.
                const s57::CSymbol* symbol = table->GetSymbol(table->FindValue(QString::fromStdString(name)));
                ASSERT_NE(symbol, nullptr);
                EXPECT_EQ(symbol->GetName().toStdString(), name);
                EXPECT_FALSE(symbol->GetCommands().empty());
                const s57::CSymbol::SBox& box = symbol->GetBox();
                const auto& points = symbol->GetPoints();
                ASSERT_FALSE(points.empty());
                // Every point, and every circle's extent, inside the box.
                const auto inside = [&](const s57::CSymbol::SPoint& p, int radius)
                {
                    // Edges count as inside. A radius of 0 tests the bare point, and a circle is
                    // tested by its extent to all four sides.
                    return p.x - radius >= box.left && p.x + radius <= box.right && p.y - radius >= box.top &&
                           p.y + radius <= box.bottom;
                };
                for (const auto& point : points)
                    EXPECT_TRUE(inside(point, 0)) << point.x << "," << point.y;
                for (const auto& command : symbol->GetCommands())
                {
                    // For these two command types a is the index of the centre among the points
                    // and b is the radius.
                    const bool circle = command.type == 4 || command.type == 7;
                    // The test of circle comes first so that a is not used as an index for the
                    // other commands; at() throws if a circle's index is out of range.
                    EXPECT_TRUE(!circle || inside(points.at(std::size_t(command.a)), command.b)) << "circle";
                }
            }
        }
    }
}

// Uses the real constructor, so unlike LoadText it also covers the table of kinds and the built-in
// entries.
TEST_F(PresLibTextsLoaded, EveryKindBuildsFromItsBuiltInText)
{
    // The bounds follow the 14 kinds of the library and must grow with them.
    for (int kind = 0; kind <= 13; ++kind)
    {
        const s57::CPresentationLibrary library(kind, nullptr, 0, file::CFileName());
        EXPECT_TRUE(library.IsBuilt()) << kind;
        // Two is the smallest number of point symbols that kTexts expects of a text.
        EXPECT_GE(library.GetPointSymbols().GetSymbolCount(), 2u) << kind;
        EXPECT_NE(library.GetLookupTable(1, true), nullptr);
    }
}

// Composes the tables in the source tree again and compares the result byte for byte with the text
// linked into the program.
TEST(PresLibTexts, TheCommittedTablesComposeToTheBuiltInTexts)
{
    const zvtest::TableReader read = zvtest::ReadTablesFrom(zvtest::SourceFile(u"libs/s57/preslib"_qs).toStdString());
    const std::pair<const char*, std::string_view (*)()> texts[] = {
        {"routeing.txt", s57::GetPresLibText_Routeing}, {"lights.txt", s57::GetPresLibText_Lights},
        {"background.txt", s57::GetPresLibText_Background}, {"ed4.txt", s57::GetPresLibText_Ed4},
        {"aml.txt", s57::GetPresLibText_Aml}, {"sourcediagrams.txt", s57::GetPresLibText_SourceDiagrams}};
    for (const auto& [table, text] : texts)
        EXPECT_EQ(zvtest::ComposePresLib(table, read), text()) << table;
}

// Changes one spot in the committed tables for each case and expects a message that names the file
// and line. The messages carry line numbers of the committed tables, so a line added above one of
// these spots means changing the number here.
TEST_F(PresLibTextsLoaded, BrokenTablesAreRefusedByTheComposerOrTheLoader)
{
    const zvtest::TableReader committed =
        zvtest::ReadTablesFrom(zvtest::SourceFile(u"libs/s57/preslib"_qs).toStdString());
    // The routeing tables with one text replaced.
    const auto with = [&](const std::string& table, const std::string& from, const std::string& to)
    {
        // Captures by copy, so the reader keeps its own strings and does not depend on the
        // arguments, which are temporaries made from the pointers of a case.
        return [=](const std::string& name)
        {
            std::string text = committed(name);
            if (name == table)
            {
                // The first occurrence is replaced, so the text to find must be long enough to hit
                // the line that the message names. If it is gone from the tables, the expectation
                // reports it and replace then throws.
                const std::size_t at = text.find(from);
                EXPECT_NE(at, std::string::npos) << from;
                text.replace(at, from.size(), to);
            }
            return text;
        };
    };
    struct SComposeCase
    {
        const char* table;
        const char* from;
        const char* to;
        const char* message;
    } const composeCases[] = {
        {"routeing.txt", "use S DWRTPT51", "use S DWRTPT52", "routeing.txt:52: no symbol DWRTPT52 of kind S"},
        {"routeing.txt", "|DISPLAYBASE|13030\n", "|DISPLAYBASE\n", "routeing.txt:9: an entry has ten fields"},
        {"routeing.txt", "|00004|S|", "|0000x|S|", "routeing.txt:11: not a number: '0000x'"},
        {"symbols.txt", "box 860 780 240 340", "box 860 780 240", "symbols.txt:9: unknown or malformed line"},
        {"colours.txt", "NODTA  0.2725", "NODTA  zero", "colours.txt:3: not a number: 'zero'"},
        // Dangling names: in an entry, in a symbol's colours, pens or calls.
        {"routeing.txt", "SY(TSLDEF51);LS(DASH,3", "SY(TSLDEF52);LS(DASH,3",
         "routeing.txt:11: SY names TSLDEF52, which the library does not write"},
        {"routeing.txt", "AC(NODTA)", "AC(NODTX)", "routeing.txt:10: no colour NODTX in the DAY table"},
        {"routeing.txt", "LS(SOLD,2,CHGRD)", "LS(SOLD,2,CHGRX)", "routeing.txt:10: no colour CHGRX"},
        {"symbols.txt", "colours A:CHMGD", "colours A:CHMGX", "symbols.txt:10: no colour CHMGX in the DAY table"},
        {"symbols.txt", "SPA;SW2;PU870", "SPB;SW2;PU870", "symbols.txt:12: pen colour letter not among"},
        {"symbols.txt", "vector PU920,920;PD1080,1080;", "vector PU920,920;SCNOSUCH1,0;",
         "symbols.txt:102: MORFAC03 calls the symbol NOSUCH1, which the library does not write"},
    };
    for (const SComposeCase& c : composeCases)
    {
        try
        {
            zvtest::ComposePresLib("routeing.txt", with(c.table, c.from, c.to));
            // Reached when the composer accepts the broken table.
            ADD_FAILURE() << c.message;
        }
        catch (const std::runtime_error& e)
        {
            // Compares the beginning alone, so a case may leave out the end of a long message.
            EXPECT_TRUE(std::string_view(e.what()).starts_with(c.message)) << e.what();
        }
    }

    // A drawing without its semicolons composes, but the load refuses it and builds no library.
    const std::string broken = zvtest::ComposePresLib(
        "routeing.txt", with("symbols.txt", "1000,1030;\nvector PU1000,1100;PD;", "1000,1030 PU1000,1100"));
    EXPECT_THROW(LoadText(broken), env::CExceptionUser);
    env::GetThreadContexts().TakeAll();
}
} // namespace
