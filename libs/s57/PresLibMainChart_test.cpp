// The main chart library (kinds 7, 8, 9 and 13): every class of the catalogue finds an entry of its own
// in each table of its geometries, and the marks that charts tell apart by attribute get their symbols.
#include "file/FileName.h"
#include "s57/Catalogue.h"
#include "s57/ListOfAttributes.h"
#include "s57/LookupTable.h"
#include "s57/PresentationLibrary.h"
#include "s57/Symbology.h"
#include "testing/TemporaryRegistry.h"
#include "testing/TestData.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <string>
#include <vector>

namespace
{
struct SClass
{
    QString acronym;
    QStringList geometries; // Point, Line, Area
};

// The feature and meta classes of the gdal-data catalogue, with the geometries each allows.
std::vector<SClass> CatalogueClasses()
{
    std::vector<SClass> classes;
    const QByteArray bytes =
        zvtest::ReadSourceFile(QStringLiteral("libs/s57/tables/gdal/s57objectclasses.csv"));
    for (const QByteArray& line : bytes.split('\n'))
    {
        // Code,"Name",Acronym,...,Class,Primitives: names may hold quoted commas, the rest do not.
        QList<QByteArray> fields;
        QByteArray field;
        bool quoted = false;
        // Quotes switch the splitting off and on and are dropped themselves: 7,"Area,
        // named",ABCDEF gives the three fields 7, Area, named and ABCDEF. The exchange stores a
        // field and leaves it empty for the next one.
        for (const char c : line)
        {
            if (c == '"')
                quoted = !quoted;
            else if (c == ',' && !quoted)
                fields.push_back(std::exchange(field, {}));
            else
                field += c;
        }
        // The last field has no comma after it and is stored here. This also gives an empty line
        // one field, so fields[0] below always exists.
        fields.push_back(field);
        bool ok = false;
        const int code = fields[0].toInt(&ok);
        // Drops the heading and blank lines, whose first field is no number, and rows too short to
        // have the eighth column read below. Of the rest, only codes 1 to 163 and 300 to 312 are
        // kept.
        if (!ok || fields.size() < 8 || !((code >= 1 && code <= 163) || (code >= 300 && code <= 312)))
            continue;
        // Trimming removes the CR that splitting at LF may leave on the last column. Skipping
        // empty parts lets "Area;Point;" give two geometries and not a third, empty one.
        classes.push_back({QString::fromLatin1(fields[2].trimmed()),
                           QString::fromLatin1(fields[7].trimmed()).split(u';', Qt::SkipEmptyParts)});
    }
    return classes;
}

class PresLibMainChart : public ::testing::Test
{
protected:
    // Each call starts with a cache word of its own set to 0, so no answer can come from an
    // earlier look-up. atomic_ref needs the word aligned as its type demands, hence the alignas.
    const s57::CSymbology* LookUp(int primitive, const QString& acronym,
                                  const s57::CListOfAttributes& attributes, bool plain) const
    {
        alignas(std::atomic_ref<int>::required_alignment) int cache = 0;
        return library.LookUp(primitive, s57::CObjectClass(acronym).GetCode(), attributes,
                              std::atomic_ref<int>(cache), plain);
    }
    // The table's default entry, or null when there is no such table. Tests compare it by address
    // with a look-up's answer to tell a real match from the default.
    const s57::CSymbology* Fallback(int primitive, bool plain) const
    {
        const s57::CLookupTable* table = library.GetLookupTable(primitive, plain);
        return table ? library.GetSymbologies().at(table->GetDefaultIndex()).get() : nullptr;
    }

    // Declared before the library, so it is in place while the library is constructed and goes
    // away after it.
    zvtest::TemporaryRegistry registry;
    s57::CPresentationLibrary library{7, nullptr, 0, file::CFileName()};
};

TEST_F(PresLibMainChart, EveryClassHasItsOwnEntryInEachTableOfItsGeometries)
{
    const std::vector<SClass> classes = CatalogueClasses();
    // Guards against a catalogue that was misread: with few or no classes the loop below would
    // pass without testing much. The two code ranges hold 176 numbers.
    ASSERT_GE(classes.size(), 170u);
    ASSERT_TRUE(library.IsBuilt());
    // With no attributes given, the look-up has to arrive at the class's general entry, the one
    // that sets no attribute condition.
    const s57::CListOfAttributes none;
    std::size_t checked = 0;
    for (const SClass& c : classes)
    {
        // Code 0 means that the acronym is not known; the look-ups below would then say nothing
        // about this class.
        ASSERT_NE(s57::CObjectClass(c.acronym).GetCode(), 0) << c.acronym.toStdString();
        for (const QString& geometry : c.geometries)
        {
            const int primitive = geometry == u"Point" ? 1 : geometry == u"Line" ? 2 : 3;
            // Points: PAPER_CHART and SIMPLIFIED; areas: SYMBOLIZED and PLAIN_BOUNDARIES; lines: one table.
            for (const bool plain : {false, true})
            {
                SCOPED_TRACE(c.acronym.toStdString() + " " + geometry.toStdString() +
                             (plain ? " plain" : ""));
                const s57::CSymbology* entry = LookUp(primitive, c.acronym, none, plain);
                ASSERT_NE(entry, nullptr);
                // A non-null answer is not enough, since a class without an entry could still be
                // given the table's default.
                EXPECT_NE(entry, Fallback(primitive, plain));
                EXPECT_TRUE(entry->IsParsed());
                EXPECT_TRUE(entry->GetAttributes().empty());
                // A depth area's line is drawn by its area; every other entry says where it shows.
                if (c.acronym != u"DEPARE" || primitive != 2)
                {
                    EXPECT_GE(entry->GetViewingGroup(), 10000u);
                    EXPECT_LE(entry->GetDisplayCategory(), 2);
                    EXPECT_FALSE(entry->GetInstructions().empty());
                }
                // Counts each class and geometry twice, once for each value of plain. The bound
                // after the loops therefore asks for at least 280 pairs.
                ++checked;
            }
        }
    }
    EXPECT_GE(checked, 2 * 280u);
}

TEST_F(PresLibMainChart, MarksAndDangersGetTheSymbolsChartsShowForTheirAttributes)
{
    // One object as a chart would hold it, with its attributes as acronym and value, and the
    // instruction expected for it. The acronyms are turned into codes only when the case runs.
    struct SCase
    {
        const char* what;
        const char* acronym;
        int primitive;
        std::vector<std::pair<const char*, const char*>> attributes;
        // The bracket is left open, so the comparison covers the operation and the name but not
        // what follows. "SY(FAIRWY52" also accepts an entry that passes further parameters after
        // the name.
        const char* instruction; // the start of the entry's instruction text
    } const cases[] = {
        {"port-hand can buoy",
         "BOYLAT",
         1,
         {{"BOYSHP", "2"}, {"CATLAM", "1"}, {"COLOUR", "4"}},
         "SY(BOYLAT13"},
        {"starboard conical buoy",
         "BOYLAT",
         1,
         {{"BOYSHP", "1"}, {"CATLAM", "2"}, {"COLOUR", "3"}},
         "SY(BOYLAT14"},
        {"red pillar buoy", "BOYLAT", 1, {{"BOYSHP", "4"}, {"COLOUR", "3"}}, "SY(BOYPIL01"},
        {"preferred channel pillar",
         "BOYLAT",
         1,
         {{"BOYSHP", "4"}, {"COLOUR", "3,4,3"}, {"COLPAT", "1"}},
         "SY(BOYLAT34"},
        {"north cardinal pillar buoy",
         "BOYCAR",
         1,
         {{"BOYSHP", "4"}, {"CATCAM", "1"}, {"COLOUR", "2,6"}},
         "SY(BOYCAR01"},
        {"west cardinal beacon", "BCNCAR", 1, {{"BCNSHP", "1"}, {"CATCAM", "4"}}, "SY(BCNCAR04"},
        {"isolated danger beacon", "BCNISD", 1, {{"COLOUR", "2,3,2"}}, "SY(BCNISD21"},
        {"safe water buoy", "BOYSAW", 1, {{"COLOUR", "3,1"}, {"COLPAT", "2"}}, "SY(BOYSAW12"},
        {"green pile beacon", "BCNLAT", 1, {{"BCNSHP", "5"}, {"COLOUR", "4"}}, "SY(BCNLAT22"},
        {"red daymark triangle", "DAYMAR", 1, {{"TOPSHP", "24"}, {"COLOUR", "3,3"}}, "SY(DAYTRI21"},
        {"topmark", "TOPMAR", 1, {{"TOPSHP", "3"}}, "CS(TOPMAR01"},
        {"sectored light", "LIGHTS", 1, {{"SECTR1", "10"}, {"SECTR2", "90"}, {"COLOUR", "3"}}, "CS(LIGHTS06"},
        {"wreck showing hull", "WRECKS", 1, {{"CATWRK", "5"}}, "SY(WRECKS01"},
        {"dangerous wreck", "WRECKS", 1, {{"CATWRK", "2"}, {"WATLEV", "3"}}, "CS(WRECKS05"},
        {"dangerous rock", "UWTROC", 1, {{"VALSOU", "1.5"}, {"WATLEV", "3"}}, "CS(OBSTRN07"},
        {"conspicuous tower", "LNDMRK", 1, {{"CATLMK", "17"}, {"CONVIS", "1"}}, "SY(TOWERS12"},
        {"water tower", "SILTNK", 1, {{"CATSIL", "4"}}, "SY(TOWERS03"},
        {"restricted area", "RESARE", 3, {{"RESTRN", "7"}}, "CS(RESARE04"},
        {"anchorage", "ACHARE", 3, {}, "SY(ACHARE51"},
        {"two-way fairway", "FAIRWY", 3, {{"ORIENT", "45"}, {"TRAFIC", "4"}}, "SY(FAIRWY52"},
        {"traffic lane", "TSSLPT", 3, {{"ORIENT", "45"}}, "SY(TSSLPT51"},
        {"submarine cable", "CBLSUB", 2, {}, "LC(CBLSUB06"},
        {"oil pipeline", "PIPSOL", 2, {{"PRODCT", "1"}}, "LC(PIPSOL05"},
        {"bridge with clearance", "BRIDGE", 2, {{"VERCLR", "12"}}, "LS(SOLD"},
        {"overhead cable with clearance", "CBLOHD", 2, {{"VERCLR", "30"}}, "LS(DASH"},
        {"built-up area", "BUAARE", 3, {{"OBJNAM", "Annapolis"}}, "AC(CHBRN"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        s57::CListOfAttributes attributes;
        for (const auto& [acronym, value] : c.attributes)
        {
            const s57::AttributeCode code = s57::CAttribute(QString::fromLatin1(acronym)).GetCode();
            // Stops at a misspelt acronym, which would otherwise show up only as a wrong symbol
            // further down.
            ASSERT_NE(code, 0) << acronym;
            attributes.Append(code, QString::fromLatin1(value));
        }
        // Both table variants must give the same beginning, so a case fits in this list only if
        // its symbol does not depend on plain.
        for (const bool plain : {false, true})
        {
            const s57::CSymbology* entry =
                LookUp(c.primitive, QString::fromLatin1(c.acronym), attributes, plain);
            ASSERT_NE(entry, nullptr);
            EXPECT_TRUE(entry->GetInstructionText().startsWith(QString::fromLatin1(c.instruction)))
                << entry->GetInstructionText().toStdString();
        }
    }
}
} // namespace

namespace
{
// A line style or pattern that calls a point symbol holds the loaded symbol, so that it draws it.
TEST_F(PresLibMainChart, LineStylesAndPatternsHoldThePointSymbolsTheyCall)
{
    const s57::CSymbolDBPoint& points = library.GetPointSymbols();
    // Each name is paired with the table that must hold it: the first two are line styles, the
    // last two area patterns.
    const std::pair<const s57::CSymbolDB*, const char*> callers[] = {
        {&library.GetLineStyles(), "ACHARE51"},
        {&library.GetLineStyles(), "ACHRES51"},
        {&library.GetAreaPatterns(), "MARCUL02"},
        {&library.GetAreaPatterns(), "AIRARE02"}};
    for (const auto& [table, name] : callers)
    {
        SCOPED_TRACE(name);
        const s57::CSymbol* caller = table->GetSymbol(table->FindValue(QString::fromLatin1(name)));
        ASSERT_NE(caller, nullptr);
        // The name is checked as well, so that an answer for some other symbol does not pass as
        // the caller.
        ASSERT_EQ(caller->GetName(), QString::fromLatin1(name));
        // Exactly one call is expected, which also makes the index 0 below valid.
        ASSERT_EQ(caller->GetSymbols().size(), 1u);
        const s57::SSymbolRef& call = caller->GetSymbols()[0];
        ASSERT_NE(call.symbol, nullptr);
        // Compared by address: the call must point at the object in the library's own point table,
        // and its number must lead to that same object. A copy with equal contents would fail.
        EXPECT_EQ(call.symbol, points.GetSymbol(call.number));
        // Pointer and number could agree and still both lead to QUESMRK1, so that symbol is ruled
        // out by name.
        EXPECT_NE(call.symbol->GetName(), u"QUESMRK1");
    }
}
} // namespace
