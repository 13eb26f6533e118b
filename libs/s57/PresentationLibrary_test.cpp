/*
 * Checks the presentation library from its tables up to whole loads. Small texts are written in
 * memory, loaded into an otherwise empty library, and asked for the instruction text that a class,
 * primitive and attribute set lead to; further tests load the kinds' built-in texts and files on
 * disk. A look-up runs from the class's entry list, through the conditions, to the class's first
 * entry or the table's fallback, and leaves its result in a cache word held by the feature. That
 * word outlives a look-up, so tests which reuse a feature check the cache, while those with a
 * fresh feature check the tables. Building palettes reads settings, hence the temporary registry
 * beside the libraries.
 */
#include "s57/PresentationLibrary.h"

#include "env/ContextScope.h"
#include "env/Exception.h"
#include "file/FileName.h"
#include "pmx/ProgressMonitor.h"
#include "s57/AreaTesting.h"
#include "s57/Catalogue.h"
#include "s57/Feature.h"
#include "s57/FeatureRecord.h"
#include "s57/ColourTokens.h"
#include "s57/ListOfAttributes.h"
#include "s57/PresLibLine.h"
#include "s57/PresLibTexts.h"
#include "testing/TemporaryRegistry.h"
#include "testing/TestData.h"
#include "testing/preslib/PresLibWriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
using namespace s57;
using zvtest::CPresLibWriter;

// Takes the class number from the catalogue, so the cases can be written with acronyms and
// compared with the tables, which are keyed by number.
int Class(const char* acronym)
{
    return CObjectClass(QString::fromLatin1(acronym)).GetCode();
}

// Narrowed to 16 bits because attribute lists and conditions hold their codes in that width.
std::uint16_t Attribute(const char* acronym)
{
    return std::uint16_t(CAttribute(QString::fromLatin1(acronym)).GetCode());
}

// A feature as the look-up sees it: class, primitive, attributes and its cache word.
struct SFeature
{
    // The pairs are packed once here; a case that needs other attributes needs another feature,
    // which also gives it an empty cache word.
    SFeature(const char* objectClass, int primitive, std::vector<CListOfAttributes::SPair> pairs = {})
        : code(Class(objectClass)), primitive(primitive)
    {
        attributes.Pack(pairs);
    }
    int code;
    int primitive;
    CListOfAttributes attributes;
    // Zero means nothing is cached, since no table stamp is zero. The alignment is a precondition
    // of std::atomic_ref, which Answer places over this word.
    alignas(std::atomic_ref<int>::required_alignment) int cache = 0;
};

// Runs a look-up and turns the entry into comparable text. The feature is not const because the
// look-up writes its cache word, so a second call with the same feature may be answered from that
// word.
QString Answer(const CPresentationLibrary& library, SFeature& feature, bool plain)
{
    const CSymbology* entry =
        library.LookUp(feature.primitive, feature.code, feature.attributes, std::atomic_ref<int>(feature.cache), plain);
    // A missing entry and an entry with an empty instruction must stay distinct: the routeing
    // library's DEPARE line gives "", an unserved primitive gives "none".
    return entry ? entry->GetInstructionText() : QStringLiteral("none");
}

// The hand-made text: depth areas, coastlines, lakes and shoreline constructions with the fallbacks of
// the plain area and line tables; the symbolized area table has no fallback.
std::string SmallLibrary()
{
    // Order within a class matters: the first listed entry is the one used when no later entry's
    // conditions hold, so those without conditions stand first. The ###### entries serve classes
    // that have none of their own in that table. Two of them are given for SIMPLIFIED, and the
    // later one, with the 90, is the one expected to answer.
    CPresLibWriter text;
    text.Identification("3.2")
        .LookUp({"DEPARE", 'A', 1, 'O', "PLAIN_BOUNDARIES", {}, "AC(DEPDW)"})
        .LookUp({"DEPARE", 'A', 1, 'O', "PLAIN_BOUNDARIES", {{"DRVAL1", "?"}, {"DRVAL2", "?"}}, "AC(NODTA)"})
        .LookUp({"DEPARE", 'A', 1, 'O', "SYMBOLIZED_BOUNDARIES", {}, "AC(DEPMD)"})
        .LookUp({"COALNE", 'L', 5, 'O', "LINES", {}, "LS(SOLD,1,CSTLN)"})
        .LookUp({"COALNE", 'L', 5, 'O', "LINES", {{"CATCOA", "6"}}, "LS(SOLD,2,CSTLN)"})
        .LookUp({"COALNE", 'L', 5, 'O', "LINES", {{"CATCOA", "7"}}, "LS(SOLD,3,CSTLN)"})
        .LookUp({"LAKARE", 'A', 2, 'O', "PLAIN_BOUNDARIES", {{"CATLAM", "1"}}, "AC(DEPVS)"})
        .LookUp({"SLCONS", 'L', 5, 'O', "LINES", {{"CONDTN", ""}}, "LS(DASH,1,CSTLN)"})
        .LookUp({"SLCONS", 'L', 5, 'O', "LINES", {{"CONDTN", "2"}}, "LS(SOLD,4,CSTLN)"})
        .LookUp({"######", 'A', 1, 'O', "PLAIN_BOUNDARIES", {}, "AC(NODTA)"})
        .LookUp({"######", 'L', 1, 'O', "LINES", {}, "LS(DASH,1,CHMGD)"})
        .LookUp({"######", 'P', 1, 'O', "SIMPLIFIED", {}, "SY(QUESMRK1)"})
        .LookUp({"######", 'P', 1, 'O', "SIMPLIFIED", {}, "SY(QUESMRK1,90)"});
    return text.Text();
}

// A library of the kind that loads nothing, loaded with text.
std::unique_ptr<CPresentationLibrary> Load(const std::string& text,
                                           const std::function<void(CPresentationLibrary&)>& before = {})
{
    // Load builds only the parts not built yet. Kind 14 leaves them all unbuilt, so everything in
    // the result comes from the text and no built-in entries mix in.
    auto library = std::make_unique<CPresentationLibrary>(14, nullptr, 0, file::CFileName());
    // The hook runs while the look-up tables are still unbuilt, the only time at which added
    // entries are put aside instead of inserted.
    if (before)
        before(*library);
    pmx::CProgressMonitor monitor;
    library->Load(text, monitor, file::CFileName(), false);
    return library;
}

// Makes an entry that differs from its siblings only in table, conditions and instruction; the
// remaining arguments are fixed. Two entries made without conditions for the same class and table
// therefore share a key, and one can replace the other.
std::shared_ptr<CSymbology> Entry(int primitive, bool plain, const QString& instruction,
                                  CSymbology::AttributeCombination conditions = {})
{
    return std::make_shared<CSymbology>(primitive, plain, 1, true, 0, 1, std::move(conditions), instruction,
                                        nullptr);
}

// Gives each test its own settings, because the colour conversion reads its primaries from them
// while palettes are built.
class PresentationLibrary : public ::testing::Test
{
protected:
    zvtest::TemporaryRegistry m_registry;
};

// Covers each way to an answer. DEPARE with DRVAL1 5 fails the entry that wants both depths
// unknown and falls back to the class's first entry, AC(DEPDW); with no depths that entry holds
// and gives AC(NODTA). RESARE has no entries, so the plain table's fallback answers, while the
// symbolized table has no fallback and gives none. Lines use one table whatever plain says.
TEST_F(PresentationLibrary, LookUpAnswersByClassConditionsAndFallback)
{
    const auto library = Load(SmallLibrary());
    struct SCase
    {
        const char* objectClass;
        int primitive;
        std::vector<CListOfAttributes::SPair> attributes;
        bool plain;
        const char* expected;
    } const cases[] = {
        {"DEPARE", 3, {}, true, "AC(NODTA)"},
        {"DEPARE", 3, {{Attribute("DRVAL1"), "5"}}, true, "AC(DEPDW)"},
        {"DEPARE", 3, {{Attribute("DRVAL1"), ""}, {Attribute("DRVAL2"), ""}}, true, "AC(NODTA)"},
        {"DEPARE", 3, {}, false, "AC(DEPMD)"},
        {"COALNE", 2, {{Attribute("CATCOA"), "7"}}, true, "LS(SOLD,3,CSTLN)"},
        {"COALNE", 2, {{Attribute("CATCOA"), "1"}}, false, "LS(SOLD,1,CSTLN)"},
        {"COALNE", 2, {}, true, "LS(SOLD,1,CSTLN)"},
        {"LAKARE", 3, {{Attribute("CATCOA"), "7"}}, true, "AC(DEPVS)"},
        // A single entry answers whatever its conditions; of two, the first is only the fallback.
        {"SLCONS", 2, {}, true, "LS(DASH,1,CSTLN)"},
        {"SLCONS", 2, {{Attribute("CONDTN"), "1"}}, true, "LS(DASH,1,CSTLN)"},
        {"SLCONS", 2, {{Attribute("CONDTN"), "2"}}, true, "LS(SOLD,4,CSTLN)"},
        {"RESARE", 3, {}, true, "AC(NODTA)"},
        {"RESARE", 3, {}, false, "none"},
        {"BOYLAT", 1, {}, true, "SY(QUESMRK1,90)"},
        {"SOUNDG", 4, {}, true, "SY(QUESMRK1,90)"},
        {"BOYLAT", 1, {}, false, "none"},
        {"DEPARE", 0, {}, true, "none"},
        {"DEPARE", 5, {}, true, "none"},
    };
    for (const SCase& c : cases)
    {
        // A new feature per case starts with a zero cache word, so no case can be answered by the
        // result of the one before.
        SFeature feature(c.objectClass, c.primitive, c.attributes);
        EXPECT_EQ(Answer(*library, feature, c.plain), c.expected) << c.objectClass << " " << c.primitive;
    }
}

TEST_F(PresentationLibrary, ConditionsHoldByTheAttributesType)
{
    // One attribute for each kind of value: an enumeration, a list, a decimal number, an integer
    // and a text. The comparison depends on that kind, so the same condition can hold for one and
    // fail for another.
    const std::uint16_t catcoa = Attribute("CATCOA"), colour = Attribute("COLOUR"), valsou = Attribute("VALSOU"),
                        scamin = Attribute("SCAMIN"), objnam = Attribute("OBJNAM");
    // An empty condition wants some value and "?" wants none, where an empty value counts as none.
    // "*1,3" wants one of the numbers, so the list 2,3 passes and 2,4 fails. Without the star a
    // list must begin with the condition's items in order: 1,2,5 satisfies 1,2 but 2,1 does not.
    // Numbers compare by value, so 06 equals 6 and 2.50 equals 2.5, but 6x is no match. Texts must
    // be identical, down to case and trailing blanks.
    struct SCase
    {
        std::uint16_t code;
        const char* condition;
        std::vector<CListOfAttributes::SPair> feature;
        bool holds;
    } const cases[] = {
        {catcoa, "", {{catcoa, "1"}}, true},
        {catcoa, "", {{catcoa, ""}}, false},
        {catcoa, "", {}, false},
        {catcoa, "?", {}, true},
        {catcoa, "?", {{catcoa, ""}}, true},
        {catcoa, "?", {{catcoa, "2"}}, false},
        {catcoa, "*1,3", {{catcoa, "1"}}, true},
        {catcoa, "*1,3", {{catcoa, "3"}}, true},
        {catcoa, "*1,3", {{catcoa, "2"}}, false},
        {catcoa, "*1,3", {}, false},
        {colour, "*1,3", {{colour, "2,3"}}, true},
        {colour, "*1,3", {{colour, "2,4"}}, false},
        {colour, "1,2", {{colour, "1,2"}}, true},
        {colour, "1,2", {{colour, "1,2,5"}}, true},
        {colour, "1,2", {{colour, "2,1"}}, false},
        {colour, "1,2", {{colour, "1"}}, false},
        {catcoa, "6", {{catcoa, "06"}}, true},
        {catcoa, "6", {{catcoa, "6 "}}, true},
        {catcoa, "6", {{catcoa, "6x"}}, false},
        {catcoa, "6", {{catcoa, "7"}}, false},
        {scamin, "22000", {{scamin, "22000"}}, true},
        {valsou, "2.5", {{valsou, "2.50"}}, true},
        {valsou, "2.5", {{valsou, "2.6"}}, false},
        {valsou, "*2", {{valsou, "2"}}, false},
        {objnam, "Dock", {{objnam, "Dock"}}, true},
        {objnam, "Dock", {{objnam, "dock"}}, false},
        {objnam, "Dock", {{objnam, "Dock "}}, false},
    };
    for (const SCase& c : cases)
    {
        CListOfAttributes attributes;
        attributes.Pack(c.feature);
        // The matching is static and needs only an entry and an attribute list, so no library is
        // loaded here.
        const CSymbology entry(3, true, 1, true, 0, 1, {{c.code, QString::fromLatin1(c.condition)}}, "", nullptr);
        EXPECT_EQ(CPresentationLibrary::MatchesAttributes(entry, attributes), c.holds)
            << GetAttributeAcronym(c.code).toStdString() << " " << c.condition;
    }
    CListOfAttributes none;
    // With no conditions there is nothing to fail, so such an entry holds even for a feature
    // without attributes.
    EXPECT_TRUE(CPresentationLibrary::MatchesAttributes(CSymbology(3, true, 1, true, 0, 1, {}, "", nullptr), none));
}

// Follows one feature's cache word through changes to the table. Insertions leave the table's
// stamp valid for words already written, so those keep pointing at their old entry; the old entry
// must therefore stay at its index in the vector.
TEST_F(PresentationLibrary, ReplacingInsertionsAndTheCacheWord)
{
    const auto library = Load(SmallLibrary());
    const int depare = Class("DEPARE");
    SFeature cached("DEPARE", 3, {{Attribute("DRVAL1"), "5"}});
    ASSERT_EQ(Answer(*library, cached, true), "AC(DEPDW)");
    const CLookupTable* table = library->GetLookupTable(3, true);
    ASSERT_NE(table->GetStamp(), 0);
    // The upper half of the word is the table's stamp and the lower half the entry's index in the
    // library's vector. The cast to unsigned comes before the shift because a stamp of 0x8000 or
    // more makes the int negative, and its sign bits would spread into the result.
    EXPECT_EQ(std::uint32_t(cached.cache) >> 16, table->GetStamp());
    EXPECT_EQ(library->GetSymbologies()[std::uint32_t(cached.cache) & 0xFFFF]->GetInstructionText(), "AC(DEPDW)");

    // A copy, since the table's own list is changed by the insertion below and the old index is
    // needed for the comparison.
    const std::vector<std::uint16_t> before = *table->FindIndices(depare);
    ASSERT_TRUE(library->AddSymbology(depare, Entry(3, true, "AC(CHRED)"), 0, true));
    const std::vector<std::uint16_t>& after = *table->FindIndices(depare);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(library->GetSymbologies()[after[0]]->GetInstructionText(), "AC(CHRED)");
    EXPECT_EQ(after[1], before[1]) << "the entry with conditions stays";
    EXPECT_EQ(library->GetSymbologies().size(), 15u) << "the replaced entry stays in the vector";

    // The looked-up feature keeps its answer; a fresh one sees the new entry.
    EXPECT_EQ(Answer(*library, cached, true), "AC(DEPDW)");
    // Same attributes as the cached feature but an empty word, so the table is really searched:
    // DRVAL1 is known, the conditional entry fails, and the list's first entry, now AC(CHRED),
    // answers.
    SFeature fresh("DEPARE", 3, {{Attribute("DRVAL1"), "5"}});
    EXPECT_EQ(Answer(*library, fresh, true), "AC(CHRED)");
    // Another library's tables carry other stamps, so its look-ups ignore the word.
    const auto other = Load(SmallLibrary());
    EXPECT_EQ(Answer(*other, fresh, true), "AC(DEPDW)");

    // Appending and positions past the end.
    library->AddSymbology(depare, Entry(3, true, "AC(CHGRN)", {{Attribute("DRVAL1"), "?"}}), -1, false);
    // The list holds three entries at this point, so position 99 lies past its end and the entry
    // lands at index 3, just as an append would.
    library->AddSymbology(depare, Entry(3, true, "AC(CHBLK)", {{Attribute("DRVAL2"), "?"}}), 99, false);
    const auto& appended = *table->FindIndices(depare);
    ASSERT_EQ(appended.size(), 4u);
    EXPECT_EQ(library->GetSymbologies()[appended[3]]->GetInstructionText(), "AC(CHBLK)");
    // Class 0 and class 99999 are outside the catalogue and must be refused.
    EXPECT_FALSE(library->AddSymbology(0, Entry(3, true, "AC(CHBLK)"), 0, true));
    EXPECT_FALSE(library->AddSymbology(99999, Entry(3, true, "AC(CHBLK)"), 0, true));

    // A colour for day, dusk and night reaches the six palettes, replacing what the token had.
    ASSERT_TRUE(library->DefineColour(97, RGB(10, 20, 30), RGB(40, 50, 60), RGB(70, 80, 90)));
    const CPaletteDB& palettes = library->GetPaletteDB();
    // Indexed by palette number: 0 to 2 take the day colour, 3 the dusk colour, 4 and 5 the night
    // colour.
    const COLORREF expected[] = {RGB(10, 20, 30), RGB(10, 20, 30), RGB(10, 20, 30),
                                 RGB(40, 50, 60), RGB(70, 80, 90), RGB(70, 80, 90)};
    for (int p = 0; p < CPaletteDB::ePaletteCount; ++p)
        EXPECT_EQ(palettes.GetPalette(p).GetColour(97), expected[p]) << p;
}

// Additions made too early are kept in order and carried out after the text's entries. Replacement
// and position then act on the full list, as they would have after loading. The class check is not
// postponed: class 0 is refused at once.
TEST_F(PresentationLibrary, EntriesAddedBeforeTheTablesAreBuiltFollowTheTextsEntries)
{
    const auto library = Load(SmallLibrary(),
                              [](CPresentationLibrary& l)
                              {
                                  EXPECT_TRUE(l.AddSymbology(Class("LAKARE"), Entry(3, true, "AC(CHRED)"), -1, false));
                                  EXPECT_TRUE(l.AddSymbology(Class("LAKARE"), Entry(3, true, "AC(CHGRN)"), 0, true));
                                  EXPECT_FALSE(l.AddSymbology(0, Entry(3, true, "AC(CHBLK)"), 0, true));
                              });
    const auto& indices = *library->GetLookupTable(3, true)->FindIndices(Class("LAKARE"));
    // The first addition came after the text's entry; the second replaced it (same key) and went first,
    // while the text's entry, which has a condition, stays.
    ASSERT_EQ(indices.size(), 2u);
    EXPECT_EQ(library->GetSymbologies()[indices[0]]->GetInstructionText(), "AC(CHGRN)");
    EXPECT_EQ(library->GetSymbologies()[indices[1]]->GetInstructionText(), "AC(DEPVS)");
}

TEST_F(PresentationLibrary, KindsAddTheirBuiltInEntries)
{
    // Lists a table's classes in the table's own order, which follows the S-57 class number and
    // not the alphabet: DWRTPT is 41 and so precedes DEPARE, 42. The fallback is not among the
    // entries.
    const auto classes = [](const CPresentationLibrary& library, int primitive, bool plain)
    {
        QStringList names;
        for (const auto& entry : library.GetLookupTable(primitive, plain)->GetEntries())
            names << GetObjectClassAcronym(entry.objectCode);
        return names;
    };
    const CPresentationLibrary kind0(0, nullptr, 0, file::CFileName());
    EXPECT_TRUE(kind0.IsBuilt());
    EXPECT_EQ(classes(kind0, 2, true), (QStringList{"COALNE", "DEPARE", "DEPCNT", "SLCONS", "TSSBND", "polbnd"}));
    EXPECT_EQ(classes(kind0, 3, true),
              (QStringList{"DWRTPT", "DEPARE", "ISTZNE", "LAKARE", "PRCARE", "SLCONS", "TSEZNE"}));
    for (const auto& entry : kind0.GetLookupTable(2, true)->GetEntries())
    {
        if (GetObjectClassAcronym(entry.objectCode) == u"polbnd")
        {
            // The branch is silent if polbnd is absent, but the list of classes compared above
            // already requires it.
            EXPECT_EQ(entry.indices.size(), 1u) << "the second line replaced the first";
        }
    }

    // The built-in land entry answers before the text's own.
    const CPresentationLibrary kind2(2, nullptr, 1, file::CFileName());
    EXPECT_EQ(kind2.GetCacheSlot(), 1);
    EXPECT_EQ(classes(kind2, 3, true), (QStringList{"LAKARE", "LNDARE"}));
    EXPECT_EQ(classes(kind2, 3, false), (QStringList{"LAKARE", "LNDARE"}));
    SFeature land("LNDARE", 3);
    // A land area without attributes must get the built-in instruction in the symbolized table
    // too, as the built-in entries are added to both variants.
    EXPECT_EQ(Answer(kind2, land, false), "WC(esyld);LS(SOLD,1,CHBLK)");

    // Over the main chart library's own entries, which cover every class: the built-in ones answer first.
    const CPresentationLibrary kind9(9, nullptr, 0, file::CFileName());
    const QStringList areas9 = classes(kind9, 3, true);
    for (const char* name : {"M_CSCL", "M_COVR", "noinfo", "tempnm", "prelnm"})
        EXPECT_TRUE(areas9.contains(QLatin1String(name))) << name;
    // With plain false, points are served by the paper chart table, so this looks at a different
    // table from the area check above.
    EXPECT_TRUE(classes(kind9, 1, false).contains(QStringLiteral("TS_PAD")));
    SFeature coverage("M_COVR", 3), scale("M_CSCL", 3), panel("TS_PAD", 1);
    EXPECT_EQ(Answer(kind9, coverage, true), "CS(DATCVR03)");
    EXPECT_EQ(Answer(kind9, scale, false), "CS(DATCVR03)");
    EXPECT_EQ(Answer(kind9, panel, false), "SY(tidstr02)");

    // Kind 12 adds nothing to its text's entries.
    const CPresentationLibrary kind12(12, nullptr, 0, file::CFileName());
    EXPECT_EQ(classes(kind12, 3, true),
              (QStringList{"DEPARE", "DRGARE", "LAKARE", "LNDARE", "M_COVR", "M_QUAL", "M_SREL"}));
    EXPECT_TRUE(classes(kind12, 2, true).isEmpty());
    EXPECT_TRUE(classes(kind12, 1, true).isEmpty());

    const CPresentationLibrary kind13(13, nullptr, 0, file::CFileName());
    // The depth contours take LITRD's colour as the palettes held it before.
    CColourTokens tokens;
    // Kind 13's own palettes show only the state after its changes, so a second set is built from
    // the edition 4 text to supply the earlier colours.
    CPaletteDB plain(tokens);
    pmx::CProgressMonitor monitor;
    plain.Build(CPresLibBuffer(GetPresLibText_Ed4()), monitor);
    const CPaletteDB& palettes = kind13.GetPaletteDB();
    // Each pair names the palette checked and the palette its colour came from. They differ for
    // bright day and unfiltered night because a colour is defined with one value for day, one for
    // dusk and one for night, not one per palette.
    const std::pair<int, int> from[] = {{CPaletteDB::eDayBright, CPaletteDB::eDay},
                                        {CPaletteDB::eDusk, CPaletteDB::eDusk},
                                        {CPaletteDB::eNightUnfiltered, CPaletteDB::eNight}};
    for (const auto& [p, source] : from)
    {
        EXPECT_EQ(palettes.GetPalette(p).GetColour(49), plain.GetPalette(source).GetColour(37)) << p;
        EXPECT_EQ(palettes.GetPalette(p).GetColour(50), plain.GetPalette(source).GetColour(37)) << p;
    }

    // A kind past the table loads nothing and answers no look-up.
    CPresentationLibrary kind14(14, nullptr, 0, file::CFileName());
    EXPECT_FALSE(kind14.IsBuilt());
    EXPECT_TRUE(kind14.GetSymbologies().empty());
    SFeature feature("DEPARE", 3);
    EXPECT_EQ(Answer(kind14, feature, true), "none");
}

// Walks the program's own text through its conditions. DEPARE gives AC(NODTA) only when both
// depths are missing; DRVAL1 10 alone is enough for CS(DEPARE03). COALNE with CATCOA 10 must get
// the dashed line while 1 must not, which shows that whole numbers are compared and not leading
// digits. The fallbacks differ by table, so each is asked through a class without entries.
TEST_F(PresentationLibrary, TheRouteingLibraryAnswersItsClasses)
{
    const CPresentationLibrary library(0, nullptr, 0, file::CFileName());
    const std::uint16_t drval1 = Attribute("DRVAL1"), drval2 = Attribute("DRVAL2"), trafic = Attribute("TRAFIC"),
                        orient = Attribute("ORIENT"), catcoa = Attribute("CATCOA");
    struct SCase
    {
        const char* objectClass;
        int primitive;
        std::vector<CListOfAttributes::SPair> attributes;
        bool plain;
        const char* expected;
    } const cases[] = {
        {"DEPARE", 3, {{drval1, "0"}, {drval2, "5"}}, true, "CS(DEPARE03)"},
        {"DEPARE", 3, {}, true, "AC(NODTA);AP(PRTSUR01);LS(SOLD,2,CHGRD)"},
        {"DEPARE", 3, {}, false, "AC(NODTA);AP(PRTSUR01);LS(SOLD,2,CHGRD)"},
        {"DEPARE", 3, {{drval1, "10"}}, false, "CS(DEPARE03)"},
        {"DEPARE", 2, {}, true, ""},
        {"DWRTPT", 3, {}, true, "SY(TSLDEF51);LS(DASH,3,TRFCD);CS(RESTRN01)"},
        {"DWRTPT", 3, {{orient, "45"}, {trafic, "1"}}, true, "SY(TSSLPT51,ORIENT);LS(DASH,3,TRFCD);CS(RESTRN01)"},
        {"DWRTPT", 3, {{orient, "45"}, {trafic, "3"}}, false, "SY(TSSLPT51,ORIENT);LC(DWRUTE51);CS(RESTRN01)"},
        {"DWRTPT", 3, {{orient, "45"}, {trafic, "4"}}, true, "SY(DWRUTE51,ORIENT);LS(DASH,3,TRFCD);CS(RESTRN01)"},
        {"DWRTPT", 3, {{orient, "45"}, {trafic, "4"}}, false, "SY(DWRUTE51,ORIENT);LC(DWRUTE51);CS(RESTRN01)"},
        // Without its orientation a lane's direction cannot be drawn.
        {"DWRTPT", 3, {{trafic, "4"}}, false, "SY(TSLDEF51);LC(DWRUTE51);CS(RESTRN01)"},
        {"ISTZNE", 3, {}, false, "LC(RESARE51);CS(RESTRN01)"},
        {"PRCARE", 3, {}, false, "AP(TSSJCT02);LC(PRCARE51);CS(RESTRN01)"},
        {"PRCARE", 1, {}, false, "SY(PRCARE12)"},
        {"TSEZNE", 3, {}, true, "AC(TRFCF,3)"},
        {"LAKARE", 3, {}, true, "AC(DEPVS);LS(SOLD,1,CHGRD)"},
        {"COALNE", 2, {}, true, "CS(QUAPOS01)"},
        {"COALNE", 2, {{catcoa, "1"}}, true, "CS(QUAPOS01)"},
        {"COALNE", 2, {{catcoa, "6"}}, true, "LS(DASH,1,CSTLN)"},
        {"COALNE", 2, {{catcoa, "10"}}, true, "LS(DASH,1,CSTLN)"},
        {"TSSBND", 2, {}, true, "LS(DASH,4,TRFCD)"},
        {"DEPCNT", 2, {}, true, "CS(DEPCNT03)"},
        {"SLCONS", 1, {}, true, "SY(MORFAC03);CS(SLCONS04)"},
        {"SLCONS", 2, {}, true, "CS(SLCONS04)"},
        {"SLCONS", 3, {}, false, "CS(SLCONS04)"},
        // Each table's fallback.
        {"RESARE", 3, {}, true, "AP(QUESMRK1);LS(DASH,1,CHMGD)"},
        {"RESARE", 3, {}, false, "AP(QUESMRK1);LS(DASH,1,CHMGD)"},
        {"CBLSUB", 2, {}, true, "LC(QUESMRK1)"},
        {"BOYLAT", 1, {}, true, "SY(QUESMRK1)"},
        {"BOYLAT", 1, {}, false, "SY(QUESMRK1)"},
    };
    for (const SCase& c : cases)
    {
        SFeature feature(c.objectClass, c.primitive, c.attributes);
        EXPECT_EQ(Answer(library, feature, c.plain), c.expected)
            << c.objectClass << " " << c.primitive << (c.plain ? " plain" : " symbolized");
    }
}

// Covers the choice between file and built-in text, and the two ways a load fails: a text cut
// short and a file that is not there.
TEST_F(PresentationLibrary, FilesAreReadAndADamagedOneLeavesTheConstructor)
{
    QTemporaryDir folder;
    const auto write = [&](const QString& name, const std::string& bytes)
    {
        QFile f(folder.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
        return folder.filePath(name);
    };
    const CPresentationLibrary loaded(0, nullptr, 0, file::CFileName(write("small.dai", SmallLibrary())));
    SFeature coast("COALNE", 2, {{Attribute("CATCOA"), "6"}});
    EXPECT_EQ(Answer(loaded, coast, true), "LS(SOLD,2,CSTLN)");
    // The file takes the place of the built-in text, so TSSBND and the others from that text are
    // gone, but kind 0 still adds its own polbnd line afterwards.
    EXPECT_EQ(loaded.GetLookupTable(2, true)->GetEntries().size(), 3u) << "COALNE, SLCONS and polbnd";

    // A name without a title is no file: the built-in text is used.
    const CPresentationLibrary builtin(0, nullptr, 0, file::CFileName(write(".dai", "garbage")));
    // The file's content is no library text, so a library that is built shows that the content was
    // never read.
    EXPECT_TRUE(builtin.IsBuilt());

    const std::string text = SmallLibrary();
    // Half the text, ended by a lone carriage return. Which check stops the load depends on where
    // the cut falls, so either message is accepted below.
    const std::string damaged = text.substr(0, text.size() / 2) + "\r";
    // Contexts gather per thread and outlast the exception. Emptying them first ensures that those
    // examined afterwards belong to this load.
    env::GetThreadContexts().TakeAll();
    try
    {
        CPresentationLibrary library(0, nullptr, 0, file::CFileName(write("damaged.dai", damaged)));
        FAIL() << "a damaged library loaded";
    }
    catch (const env::CExceptionUser& e)
    {
        EXPECT_TRUE(e.GetDescription().startsWith(u"Bad presentation library") ||
                    e.GetDescription() == u"Unexpected presentation library line ending")
            << e.GetDescription().toStdString();
    }
    const auto contexts = env::GetThreadContexts().TakeAll();
    ASSERT_FALSE(contexts.empty());
    EXPECT_EQ(contexts.back().what, "Loading Presentation Library");

    EXPECT_THROW(CPresentationLibrary(0, nullptr, 0, file::CFileName(folder.filePath("missing.dai"))),
                 env::CExceptionUser);
    // Drops what the failed open recorded, so a later test on this thread does not find it.
    env::GetThreadContexts().TakeAll();
}

// Chart features answer through their class, geometry, attributes and the cache word of the slot.
class PresentationLibraryFeatures : public s57test::RecordKinds
{
protected:
    // Builds a feature from an encoded record, as a chart would supply it. The Feature type and
    // prim must agree: 2 goes with a line, 255 with no geometry. The identifier is counted up, so
    // no two features of a test share one. The fixture keeps the bytes, the record and a reference
    // to the feature, and the caller must not release the result.
    template <class Feature> CFeature* Make(std::uint8_t prim, int objl, const std::string& catcoa)
    {
        zvtest::RecordBuilder record = zvtest::s57w::Record(1);
        zvtest::s57w::SFrid frid;
        frid.prim = prim;
        frid.objl = std::uint16_t(objl);
        frid.grup = 1;
        record.Field("FRID", zvtest::s57w::Frid(frid)).Field("FOID", zvtest::s57w::Foid(550, ++m_fidn, 1));
        record.Field("ATTF", zvtest::s57w::Attributes({{Attribute("CATCOA"), catcoa}}));
        m_bytes.push_back(std::make_unique<std::string>(record.Build()));
        m_records.push_back(std::make_unique<CFeatureRecord>(zvtest::AsBytes(*m_bytes.back()), &m_ddr));
        SFeatureContext c;
        c.record = m_records.back().get();
        c.features = &m_features;
        c.edges = &m_topology.byId;
        c.edgeIds = &m_topology.ids;
        c.areas = &m_areas;
        c.log = &m_log;
        c.lonSpacing = c.latSpacing = 1 << 30;
        CFeature* feature = new Feature(c);
        feature->AddRef();
        m_held.push_back(feature);
        return feature;
    }
    // Gives back the reference taken in Make. It happens here because the features were built with
    // pointers to the fixture's maps, records and log, which are still alive now and are destroyed
    // after this call.
    void TearDown() override
    {
        for (CFeature* feature : m_held)
            vc::ReleaseReference<CFeature>(feature);
    }

    zvtest::TemporaryRegistry m_registry;
    s57test::CTopology m_topology;
    SFeatureContext::FeatureMap m_features;
    SFeatureContext::AreasMap m_areas;
    pmx::CLogger m_log;
    // Bytes and records sit behind unique_ptr so that their addresses stay fixed when a vector
    // grows with the next Make.
    std::vector<std::unique_ptr<std::string>> m_bytes;
    std::vector<std::unique_ptr<CFeatureRecord>> m_records;
    std::vector<CFeature*> m_held;
    std::uint32_t m_fidn = 0;
};

// The first look-up fills slot 0's word only, and the second must return the very same entry. The
// feature without geometry has the class and CATCOA 7 that gave the coastline its entry, yet gets
// null, since the primitive decides the table first.
TEST_F(PresentationLibraryFeatures, FeaturesAreLookedUpAndCachedInTheirSlot)
{
    const auto slot0 = Load(SmallLibrary());
    CFeature* coast = Make<CFeature_Line>(2, Class("COALNE"), "7");
    ASSERT_EQ(coast->GetPrimitive(), 2);
    const CSymbology* entry = slot0->LookUp(*coast, true);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetInstructionText(), "LS(SOLD,3,CSTLN)");
    EXPECT_NE(coast->GetWorkingValue(0), 0);
    EXPECT_EQ(coast->GetWorkingValue(1), 0) << "the other slot's word is left alone";
    EXPECT_EQ(slot0->LookUp(*coast, true), entry);

    CFeature* none = Make<CFeature_NoGeo>(255, Class("COALNE"), "7");
    EXPECT_EQ(slot0->LookUp(*none, true), nullptr);
}

// An index must fit the 16 bits it has in the lists and in the cache word.
TEST(LookupTable, EntriesPastTheReachOfSixteenBitIndicesAreRefused)
{
    CLookupTable table;
    // Filled with 0xFFFF null entries, so the next one gets index 0xFFFF, the last that fits. The
    // one after would need 0x10000 and must be refused with both the vector and the class's list
    // unchanged.
    CLookupTable::Symbologies symbologies(0xFFFF);
    ASSERT_TRUE(table.Insert(symbologies, 42, Entry(3, true, "AC(CHRED)"), false, -1));
    EXPECT_EQ(table.FindIndices(42)->back(), 0xFFFF);
    EXPECT_FALSE(table.Insert(symbologies, 42, Entry(3, true, "AC(CHGRN)"), false, -1));
    EXPECT_EQ(symbologies.size(), 0x10000u);
    EXPECT_EQ(table.FindIndices(42)->size(), 1u);
}

// A zero stamp would make an untouched cache word, which is zero, look like a valid answer
// pointing at index 0.
TEST(LookupTable, StampsAreNeverZero)
{
    // That is 65,537 draws, one more than a 16-bit stamp has values, so stamps must repeat and a
    // counter is taken past its wrap.
    for (int i = 0; i < 0x10001; ++i)
        ASSERT_NE(CLookupTable::DrawStamp(), 0);
}
} // namespace

namespace
{
// Loads an edition 4 file with CRLF line ends and looks for something from each part: points,
// patterns, colours and look-up entries. Kind 12 is used because it adds no entries of its own, so
// the answers come from the file.
TEST(PresentationLibraryCorpus, TheFuzzCorpusLibraryLoadsWhole)
{
    zvtest::TemporaryRegistry registry;
    const CPresentationLibrary library(
        12, nullptr, 0, file::CFileName(zvtest::SourceFile("libs/s57/fuzz/PresLibLoad/crlf_edition4.dai")));
    ASSERT_TRUE(library.IsBuilt());
    EXPECT_EQ(library.GetPointSymbols().GetSymbolCount(), 2u);
    const CSymbol* can = library.GetPointSymbols().GetSymbol(int(SymbolPoint::BOYCAN01));
    ASSERT_NE(can, nullptr);
    // Compares addresses: the symbol drawn inside BOYCAN01 must be the library's own QUESMRK1
    // object, not a second one of the same name.
    EXPECT_EQ(can->GetSymbols()[0].symbol, library.GetPointSymbols().GetSymbol(int(SymbolPoint::QUESMRK1)));
    EXPECT_EQ(library.GetAreaPatterns().GetSymbolCount(), 1u);
    // A token that is not free has been given a colour, so the file's colour table reached the day
    // palette.
    EXPECT_FALSE(library.GetPaletteDB().GetPalette(CPaletteDB::eDay).IsFree(FindColourToken(u"NEWTK")));
    SFeature depare("DEPARE", 3);
    EXPECT_EQ(Answer(library, depare, true), "AC(NODTA)");
    SFeature light("LIGHTS", 1, {{Attribute("COLOUR"), "3"}});
    EXPECT_EQ(Answer(library, light, false), "SY(BOYCAN01);CS(LIGHTS06)");
}
} // namespace
