/*
 * Tests the symbology reader on texts put together with CPresLibWriter, and its helper functions
 * directly. The reader tests write an identification and look-up entries, run ReadSymbologies
 * without a library pointer and compare the resulting list by position. Some entries are broken on
 * purpose with raw records, to show which groups are dropped and that reading resumes after them.
 * The remaining tests feed tables of cases to IsEdition4 and AddObjectNameText, with a few single
 * checks of FindWord and HasObjectNameText.
 */
#include "s57/PresLibFile_Symbologies.h"

#include "pmx/ProgressMonitor.h"
#include "s57/Catalogue.h"
#include "testing/preslib/PresLibWriter.h"

#include <gtest/gtest.h>

namespace
{
using namespace s57;
using zvtest::CPresLibWriter;
using Entry = CPresLibWriter::SLookUp;

// Keeps the technical messages, so a test can check exactly which classes were refused.
class CTechnicalLog : public pmx::CProgressMonitor
{
public:
    // levels is a set of bits, so a message sent to several levels is kept as long as the
    // technical one is among them.
    void OnLog(LevelSet levels, const QString& text) override
    {
        if (levels & LevelBit(eLevelTechnical))
            lines << text;
    }
    QStringList lines;
};

// Goes through the same catalogue lookup as MakeSymbology, so the expected conditions need no
// fixed numbers.
int Code(const char* acronym)
{
    return CAttribute(QString::fromLatin1(acronym)).GetCode();
}

TEST(PresLibSymbologies, EntriesTakeTheirValuesFromTheRecordsWithEitherLineEnd)
{
    // Both line ends must give the same values; a carriage return left in a field would spoil the
    // comparisons of the last subfields.
    for (const std::string lineEnd : {"\n", "\r\n"})
    {
        CPresLibWriter text(lineEnd);
        // Five entries go in and four come out: XXXXXX is not in the catalogue, while ######
        // passes although it is no ordinary class. The unknown attribute NOSUCH costs DEPARE one
        // condition, not the entry.
        text.Identification("3.2")
            .LookUp({"DEPARE", 'A', 2, 'S', "SYMBOLIZED_BOUNDARIES", {{"DRVAL1", "?"}, {"NOSUCH", "1"}}, "AC(DEPVS)",
                     "STANDARD", "23010"})
            .LookUp({"COALNE", 'L', 7, 'O', "LINES", {}, "LS(SOLD,1,CSTLN)", "", ""})
            .LookUp({"######", 'P', 5, 'O', "PAPER_CHART", {}, "SY(QUESMRK1)", "MARINERS OTHER", "21010"})
            .LookUp({"XXXXXX", 'P', 5, 'O', "SIMPLIFIED", {}, "SY(QUESMRK1)", "OTHER", "1"})
            .LookUp({"SLCONS", 'Z', 4, 'O', "PLAIN_BOUNDARIES", {}, "", "SOMETHING", "5"});
        CTechnicalLog monitor;
        const auto list = PresLibFile::ReadSymbologies(CPresLibBuffer(text.Text()), monitor, nullptr, false);
        // Asserted, because the indexing below would run past the end of a shorter list.
        ASSERT_EQ(list.size(), 4u);
        EXPECT_EQ(monitor.lines, QStringList{"Not using Object XXXXXX"});
        EXPECT_EQ(monitor.GetCaption(), "Importing Symbology Instructions");
        // The reader finishes by reporting the full length, however few lines there are. The two
        // are equal only while the progress shift for a text of this size is 0.
        EXPECT_EQ(monitor.GetPosition(), int(text.Text().size()));

        const CSymbology& depare = *list[0].second;
        EXPECT_EQ(list[0].first, "DEPARE");
        EXPECT_EQ(depare.GetPrimitive(), 3);
        EXPECT_FALSE(depare.IsPlainTable());
        EXPECT_EQ(depare.GetDisplayPriority(), 2);
        // The letter S gives false here; MakeSymbology takes only O as over radar.
        EXPECT_FALSE(depare.IsOverRadar());
        EXPECT_EQ(depare.GetAttributes(), (CSymbology::AttributeCombination{{Code("DRVAL1"), "?"}}));
        EXPECT_EQ(depare.GetInstructionText(), "AC(DEPVS)");
        EXPECT_EQ(depare.GetDisplayCategory(), 1);
        EXPECT_EQ(depare.GetViewingGroup(), 23010u);

        const CSymbology& coalne = *list[1].second;
        EXPECT_EQ(coalne.GetPrimitive(), 2);
        EXPECT_TRUE(coalne.IsOverRadar());
        EXPECT_TRUE(coalne.IsPlainTable());
        // COALNE has neither a category nor a viewing group in its records, which gives category 3
        // and group 0.
        EXPECT_EQ(coalne.GetDisplayCategory(), 3);
        EXPECT_EQ(coalne.GetViewingGroup(), 0u);

        // The refused class leaves no gap, so ###### is at 2 and SLCONS at 3.
        EXPECT_EQ(list[2].first, "######");
        EXPECT_EQ(list[2].second->GetDisplayCategory(), 5);
        EXPECT_FALSE(list[2].second->IsPlainTable());
        // The letter Z is none of the known primitives and gives 5; the unknown category text
        // gives 7.
        EXPECT_EQ(list[3].second->GetPrimitive(), 5);
        EXPECT_EQ(list[3].second->GetDisplayCategory(), 7);
    }
}

// Three broken groups stand before one good entry, and only the good one may come out.
TEST(PresLibSymbologies, OutOfSequenceRecordsAbandonTheEntryAndNothingBeforeTheIdentificationIsRead)
{
    CPresLibWriter text;
    // This entry is complete, but the reader is still waiting for LBID and passes over its
    // records.
    text.LookUp({"DEPARE", 'A', 1, 'O', "PLAIN_BOUNDARIES", {}, "AC(DEPVS)"}).Identification("3.2");
    // INST before ATTC: the entry is dropped and the ATTC that follows is not a LUPT.
    text.Record("0001", "00009")
        .Record("LUPT", "LU00009NILLAKAREA00001OPLAIN_BOUNDARIES\x1F")
        .Record("INST", "AC(DEPVS)\x1F")
        .Record("ATTC", "\x1F")
        .Record("DISC", "DISPLAYBASE\x1F")
        .Record("LUCM", "1\x1F")
        .Record("****", "");
    // A LUPT inside an entry abandons it and is not taken either.
    text.Record("LUPT", "LU00010NILLAKAREA00001OPLAIN_BOUNDARIES\x1F")
        .Record("LUPT", "LU00011NILSLCONL00001OLINES\x1F")
        .Record("ATTC", "\x1F")
        .Record("INST", "LS(SOLD,1,CHBLK)\x1F")
        .Record("DISC", "DISPLAYBASE\x1F")
        .Record("LUCM", "1\x1F");
    // Shows that the reader is back between entries after the broken groups and takes the next
    // LUPT.
    text.LookUp({"COALNE", 'L', 7, 'O', "LINES", {}, "LS(SOLD,1,CSTLN)"});
    pmx::CProgressMonitor monitor;
    const auto list = PresLibFile::ReadSymbologies(CPresLibBuffer(text.Text()), monitor, nullptr, false);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].first, "COALNE");
}

TEST(PresLibSymbologies, AttributeConditionsKeepEmptyValuesAndDropUnknownAcronyms)
{
    // Pairs end with the unit separator. The first six characters are the acronym and the rest is
    // the value, so ORIENT alone has an empty value and COLOUR1,2 has the value 1,2.
    struct SCase
    {
        std::string data;
        CSymbology::AttributeCombination expected;
    } const cases[] = {
        {"\x1F", {}},
        {"", {}},
        {"ORIENT\x1FTRAFIC1\x1F", {{Code("ORIENT"), ""}, {Code("TRAFIC"), "1"}}},
        {"COLOUR1,2\x1FZZZZZZ3\x1F", {{Code("COLOUR"), "1,2"}}},
    };
    for (const SCase& c : cases)
    {
        CPresLibWriter text;
        // The other records hold a bare separator, and still an entry is made: a group needs its
        // tags in order, not their content.
        text.Identification("3.2")
            .Record("LUPT", "LU00001NILDEPAREA00001OPLAIN_BOUNDARIES\x1F")
            .Record("ATTC", c.data)
            .Record("INST", "\x1F")
            .Record("DISC", "\x1F")
            .Record("LUCM", "\x1F");
        pmx::CProgressMonitor monitor;
        const auto list = PresLibFile::ReadSymbologies(CPresLibBuffer(text.Text()), monitor, nullptr, false);
        ASSERT_EQ(list.size(), 1u) << c.data;
        EXPECT_EQ(list[0].second->GetAttributes(), c.expected) << c.data;
    }
}

TEST(PresLibSymbologies, EditionComesFromTheThirdPartReadWhole)
{
    // The literals are split after each separator because a hex escape takes every hex digit that
    // follows; joined, the 0 or 4 would become part of the character. The refused parts are 3.0.2
    // and 3.0.0 with text left over, 000 with nothing left, 1e39 beyond float, 4.0 with a trailing
    // blank, and a text of only two parts.
    const std::pair<const char16_t*, bool> cases[] = {
        {u"LI\x1F" u"0\x1F" u"04.0\x1F", true}, {u"LI\x1F" u"0\x1F" u"4\x1F", true},
        {u"LI\x1F" u"0\x1F" u"3.0.2\x1F", false}, {u"LI\x1F" u"0\x1F" u"3.0.0", false},
        {u"LI\x1F" u"0\x1F" u"0x4", true},        {u"LI\x1F" u"0\x1F" u"000", false},
        {u"LI\x1F" u"0\x1F" u"1e39", false},      {u"LI\x1F" u"0\x1F" u"4.0 ", false},
        {u"LI\x1F" u"04.0", false},               {u"LI\x1F" u"0\x1F" u"3.99999999", true},
    };
    for (const auto& [lbid, edition4] : cases)
        EXPECT_EQ(PresLibFile::IsEdition4(QStringView(lbid)), edition4) << QString::fromUtf16(lbid).toStdString();
}

TEST(PresLibSymbologies, EditionFourPutsMoreSpecificEntriesFirst)
{
    // The number in each LS instruction marks the entry, so the returned list shows where each one
    // ended up.
    const auto read = [](const std::string& edition)
    {
        CPresLibWriter text;
        text.Identification(edition)
            .LookUp({"COALNE", 'L', 1, 'O', "LINES", {}, "LS(SOLD,1,CSTLN)"})
            .LookUp({"COALNE", 'L', 1, 'O', "LINES", {{"CATCOA", "6"}}, "LS(SOLD,2,CSTLN)"})
            .LookUp({"DEPARE", 'L', 1, 'O', "LINES", {{"CATCOA", "6"}, {"COLOUR", "1"}}, "LS(SOLD,3,CSTLN)"})
            .LookUp({"COALNE", 'A', 1, 'O', "PLAIN_BOUNDARIES", {{"CATCOA", "6"}, {"COLOUR", "1"}}, "AC(CSTLN)"})
            .LookUp({"COALNE", 'L', 1, 'O', "LINES", {{"CATCOA", "6"}, {"COLOUR", "1"}}, "LS(SOLD,4,CSTLN)"})
            .LookUp({"COALNE", 'L', 1, 'O', "LINES", {{"COLOUR", "1"}, {"CATCOA", "6"}, {"CONDTN", "2"}},
                     "LS(SOLD,5,CSTLN)"});
        pmx::CProgressMonitor monitor;
        QStringList order;
        for (const auto& [name, entry] : PresLibFile::ReadSymbologies(CPresLibBuffer(text.Text()), monitor, nullptr, false))
            order << name + ":" + entry->GetInstructionText();
        return order;
    };
    // Before edition 4 the text order stands, though more specific entries come last.
    EXPECT_EQ(read("3.2"), (QStringList{"COALNE:LS(SOLD,1,CSTLN)", "COALNE:LS(SOLD,2,CSTLN)", "DEPARE:LS(SOLD,3,CSTLN)",
                                        "COALNE:AC(CSTLN)", "COALNE:LS(SOLD,4,CSTLN)", "COALNE:LS(SOLD,5,CSTLN)"}));
    // Entries without conditions stay; CATCOA 6 moves behind the entries that add to it, and the entry
    // of another class or primitive keeps its place.
    EXPECT_EQ(read("04.0"), (QStringList{"COALNE:LS(SOLD,1,CSTLN)", "COALNE:LS(SOLD,5,CSTLN)", "DEPARE:LS(SOLD,3,CSTLN)",
                                         "COALNE:AC(CSTLN)", "COALNE:LS(SOLD,4,CSTLN)", "COALNE:LS(SOLD,2,CSTLN)"}));
}

TEST(PresLibSymbologies, ObjectNameTextsGoBeforeTheProcedureUnlessShownAlready)
{
    // The codes come from the catalogue by acronym, so the cases name classes and not numbers.
    const int resare = CObjectClass(QStringLiteral("RESARE")).GetCode();
    const int slcons = CObjectClass(QStringLiteral("SLCONS")).GetCode();
    const int lights = CObjectClass(QStringLiteral("LIGHTS")).GetCode();
    const int depare = CObjectClass(QStringLiteral("DEPARE")).GetCode();
    // Covers each way through AddObjectNameText: text put before CS, appended, or standing alone
    // for an empty instruction, and the unchanged results. RESARE gets 42 by its ARE ending but 47
    // when the instruction is empty, since that is decided first. Primitive 5 has no text of its
    // own, so SLCONS stays as it was.
    struct SCase
    {
        const char16_t* instruction;
        int code;
        int primitive;
        const char16_t* expected;
    } const cases[] = {
        {u"AC(DEPVS);CS(RESTRN01)", slcons, 3, u"AC(DEPVS);TX(OBJNAM,1,2,2,'15110',0,0,CHGRD,43);CS(RESTRN01)"},
        {u"AC(DEPVS)", resare, 3, u"AC(DEPVS);TX(OBJNAM,1,2,2,'15112',0,-1,CHGRD,42)"},
        {u"", resare, 3, u"TX(OBJNAM,1,2,2,'15110',0,0,CHGRD,47)"},
        {u"SY(LIGHTS11)", lights, 1, u"SY(LIGHTS11);TX(OBJNAM,3,1,2,'15110',2,2,CHGRD,45)"},
        {u"LS(SOLD,1,CHBLK)", slcons, 2, u"LS(SOLD,1,CHBLK);TX(OBJNAM,1,2,2,'15110',0,0,CHGRD,44)"},
        {u"AC(DEPVS);TX( OBJNAM,1,2,2,'15110',0,0,CHGRD,43)", slcons, 3,
         u"AC(DEPVS);TX( OBJNAM,1,2,2,'15110',0,0,CHGRD,43)"},
        {u"TE('%s','OBJNAM',1,2,2,'15110',0,0,CHBLK,26)", slcons, 3, u"TE('%s','OBJNAM',1,2,2,'15110',0,0,CHBLK,26)"},
        {u"AC(DEPVS)", depare, 3, u"AC(DEPVS)"}, // DEPARE has no OBJNAM
        {u"AC(DEPVS)", slcons, 5, u"AC(DEPVS)"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(PresLibFile::AddObjectNameText(QString::fromUtf16(c.instruction), c.code, c.primitive),
                  QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.instruction).toStdString();

    // The X before it touches TX, so there is no match.
    EXPECT_FALSE(PresLibFile::FindWord(u"XTX(OBJNAM)", u"TX", 0));
    EXPECT_EQ(PresLibFile::FindWord(u"A;TX(OBJNAM)", u"TX", 0), std::make_pair(qsizetype(2), qsizetype(4)));
    // Start 3 lies beyond the two characters, which gives no result instead of a search.
    EXPECT_FALSE(PresLibFile::FindWord(u"TX", u"TX", 3));
    EXPECT_FALSE(PresLibFile::HasObjectNameText(u"TX(NOBJNM,1)"));
    EXPECT_FALSE(PresLibFile::HasObjectNameText(u"TE('%s','NOBJNM')"));
    // A blank after the comma between format and name is allowed.
    EXPECT_TRUE(PresLibFile::HasObjectNameText(u"TE('%s', 'OBJNAM')"));
}
} // namespace
