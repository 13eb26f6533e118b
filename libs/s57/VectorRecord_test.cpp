/*
 * Runs the checks, pointer reads and dumps of vector records on records assembled in the tests.
 * Tables pair each record with the text its check must produce, which is "valid" or the message.
 * Where a test needs another field layout, it starts from the usual cell description, redefines
 * one field, creates the data descriptions and only then reads a record against them. Dumps are
 * compared with stored text files.
 */
#include "s57/VectorRecord.h"

#include "s57/RecordTesting.h"

using namespace Qt::StringLiterals;
using s57::CVectorRecord;
namespace w = zvtest::s57w;

namespace
{
using VectorRecords = s57test::RecordKinds;

TEST_F(VectorRecords, CheckValidity)
{
    struct SCase
    {
        const char* name;
        std::string bytes;
        int exchangePurpose;
        std::string outcome;
    };
    // The fourth argument of Vrid is RUIN, and leaving it out gives 1, the one value a base cell
    // accepts. The two pointer control cases both carry a VPUI of 4 but differ in purpose: it is
    // reported for 2 and ignored for 1.
    const SCase cases[] = {
        {"isolated node", w::Record(1).Field("VRID", w::Vrid(110, 1)).Build(), 1, "valid"},
        {"edge", w::Record(1).Field("VRID", w::Vrid(130, 1)).Build(), 1, "valid"},
        {"face", w::Record(1).Field("VRID", w::Vrid(140, 1)).Build(), 1, "Unexpected Record Name: |140"},
        {"delete in a base cell", w::Record(1).Field("VRID", w::Vrid(120, 1, 1, 2)).Build(), 1,
         "Unexpected Update Instruction: |2"},
        {"delete in an update", w::Record(1).Field("VRID", w::Vrid(120, 1, 1, 2)).Build(), 2, "valid"},
        {"unknown instruction in an update", w::Record(1).Field("VRID", w::Vrid(120, 1, 1, 4)).Build(), 2,
         "Unexpected Update Instruction: |4"},
        {"pointer control in an update",
         w::Record(1).Field("VRID", w::Vrid(120, 1, 1, 3)).Field("VRPC", w::UpdateControl(4, 1, 1)).Build(), 2,
         "Unexpected VRPC VPUI value|4"},
        {"pointer control in a base cell",
         w::Record(1).Field("VRID", w::Vrid(120, 1)).Field("VRPC", w::UpdateControl(4, 1, 1)).Build(), 1, "valid"},
        {"feature record", w::Record(1).Field("FRID", w::Frid()).Build(), 1,
         "Unexpected Level One Tag|Read: FRID Expected: VRID"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Check<CVectorRecord>(c.bytes, 1, c.exchangePurpose), c.outcome);
    }
    // The face record again, now with every check set to Ignore: an unexpected name is a matter of
    // settings, unlike one that cannot be read. The index 2 depends on the order of the table.
    EXPECT_EQ(Check<CVectorRecord>(cases[2].bytes, 1, 1, s57test::AllChecks(s57::ECheckAction::Ignore)), "valid");
}

// Identities in text form take the subfield queries, binary ones are read from the field's bytes: the kind's
// checks are the same either way, and a number that does not read refuses the record.
TEST_F(VectorRecords, IdentityInTextFormIsCheckedAsInBinary)
{
    zvtest::DdrBuilder ddr = w::CellDdr();
    // A(3) and A(1) make RCNM and RUIN text, so the direct byte read gives up and GetU8 has to
    // parse the digits.
    ddr.Field("VRID", "Vector record identifier field", "RCNM!RCID!RVER!RUIN", "(A(3),b14,b12,A(1))");
    const std::string ddrBytes = ddr.Build();
    iso8211::CDataDescriptiveRecord textDdr(zvtest::AsBytes(ddrBytes));
    // Stops the test on failure, since records read against an incomplete description would say
    // nothing about the checks.
    ASSERT_TRUE(textDdr.CreateDataDescriptions());
    struct SCase
    {
        const char* rcnm;
        const char* ruin;
        std::string outcome; // as Check gives it, or the start of a refusal
    };
    // Each refusal case spoils one subfield only, so the message tells which of the two reads
    // failed.
    const SCase cases[] = {
        {"130", "1", "valid"},
        {"140", "1", "Unexpected Record Name: |140"},
        {"1x0", "1", "Unable to read the Record Name"},
        {"120", "2", "Unexpected Update Instruction: |2"},
        {"120", "x", "Unable to read the Update Instruction"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.rcnm) + " " + c.ruin);
        // The bytes have to match the formats above: 3 characters, 4 and 2 binary bytes and 1
        // character, 10 in all.
        const std::string bytes =
            w::Record(1).Field("VRID", zvtest::FieldBuilder().Fixed(c.rcnm, 3).b4(7).b2(1).Fixed(c.ruin, 1)).Build();
        const CVectorRecord record(zvtest::AsBytes(bytes), &textDdr);
        const std::string outcome = CheckKind(record);
        // Only the start is compared, because a refusal may carry more text after its description;
        // the full outcome is printed on a mismatch.
        EXPECT_TRUE(outcome.starts_with(c.outcome)) << outcome;
    }
}

// A binary identity is read from the places its labels name, wherever the description puts them: its
// checks must give what the subfield queries give.
TEST_F(VectorRecords, BinaryIdentityIsReadWhereItsLabelsAre)
{
    // The labels and formats describe the field and vrid holds its bytes, so the three must agree
    // in order and width within a case.
    struct SCase
    {
        const char* name;
        const char* labels;
        const char* formats;
        zvtest::FieldBuilder vrid;
        std::string outcome; // as Check gives it, or the start of a refusal
    };
    const auto usual = [](int rcnm, int ruin)
    { return zvtest::FieldBuilder().b1(rcnm).b4(7).b2(1).b1(ruin); };
    // In the other order, place 0 holds a RUIN of 2, which must not be taken for RCNM. With XXXX
    // at place 3, reading that place blindly would report instruction 5 instead of finding the 1
    // behind it. With RCNM twice, 130 comes first and 140 last, and the expected message shows
    // that the last one counts. With RUIX in place of RUIN the search finds nothing, so the
    // query's failure is what gets reported.
    const SCase cases[] = {
        {"usual order", "RCNM!RCID!RVER!RUIN", "(b11,b14,b12,b11)", usual(130, 1), "valid"},
        {"usual order, bad instruction", "RCNM!RCID!RVER!RUIN", "(b11,b14,b12,b11)", usual(130, 2),
         "Unexpected Update Instruction: |2"},
        {"other order", "RUIN!RVER!RCID!RCNM", "(b11,b12,b14,b11)",
         zvtest::FieldBuilder().b1(2).b2(1).b4(7).b1(130), "Unexpected Update Instruction: |2"},
        {"another subfield at the usual place", "RCNM!RCID!RVER!XXXX!RUIN", "(b11,b14,b12,2b11)",
         usual(130, 5).b1(1), "valid"},
        {"label twice", "RCNM!RCID!RVER!RUIN!RCNM", "(b11,b14,b12,2b11)", usual(130, 1).b1(140),
         "Unexpected Record Name: |140"},
        {"instruction missing", "RCNM!RCID!RVER!RUIX", "(b11,b14,b12,b11)", usual(130, 1),
         "Unable to read the Update Instruction"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case has its own layout, so the description is built anew each time, before the
        // record that depends on it.
        zvtest::DdrBuilder ddr = w::CellDdr();
        ddr.Field("VRID", "Vector record identifier field", c.labels, c.formats);
        const std::string ddrBytes = ddr.Build();
        iso8211::CDataDescriptiveRecord described(zvtest::AsBytes(ddrBytes));
        ASSERT_TRUE(described.CreateDataDescriptions());
        const std::string bytes = w::Record(1).Field("VRID", c.vrid).Build();
        const CVectorRecord record(zvtest::AsBytes(bytes), &described);
        const std::string outcome = CheckKind(record);
        EXPECT_TRUE(outcome.starts_with(c.outcome)) << outcome;
    }
}

TEST_F(VectorRecords, PointersNeedTheirBinaryForm)
{
    const std::string bytes = w::Record(1)
                                  .Field("VRID", w::Vrid(130, 5))
                                  .Field("VRPT", w::Vrpt({{120, 7, 255, 255, 1, 255}, {120, 8, 255, 255, 2, 255}}))
                                  .Build();
    const CVectorRecord record(zvtest::AsBytes(bytes), &m_ddr);
    s57::RecordName name;
    // Repeats count from 0: 1 is the second pointer, with RCID 8, and 2 is one past the end.
    ASSERT_EQ(record.GetVectorPointer(name, 0, 1), iso8211::eDataValid);
    EXPECT_EQ(name.RCNM, 120);
    EXPECT_EQ(name.RCID, 8u);
    EXPECT_NE(record.GetVectorPointer(name, 0, 2), iso8211::eDataValid);

    zvtest::DdrBuilder ddr = w::CellDdr();
    // The text NAME is also 5 bytes wide, which shows that the width alone does not make a pointer
    // readable.
    ddr.Field("VRPT", "Vector record pointer field", "*NAME!TOPI", "(A(5),b11)");
    const std::string ddrBytes = ddr.Build();
    iso8211::CDataDescriptiveRecord textDdr(zvtest::AsBytes(ddrBytes));
    ASSERT_TRUE(textDdr.CreateDataDescriptions());
    const std::string text =
        w::Record(1).Field("VRID", w::Vrid(130, 5)).Field("VRPT", zvtest::FieldBuilder().Fixed("12345", 5).b1(1)).Build();
    EXPECT_EQ(CVectorRecord(zvtest::AsBytes(text), &textDdr).GetVectorPointer(name, 0, 0), iso8211::eStorageMismatch);
    // Still the 8 of the earlier read: neither failed call has touched the name.
    EXPECT_EQ(name.RCID, 8u);
}

TEST_F(VectorRecords, Dump)
{
    // Made to reach the dump's branches rather than to be a sensible edge. The first ARCC has an
    // ORDR of 255, written as NULL, and the second has 3, written as a number; the second's type
    // and surface of 9 lie beyond the name tables. One VRPT repeat has a TOPI within its table and
    // the other has 255.
    const std::string edge = w::Record(9)
                                 .Field("VRID", w::Vrid(130, 9, 2, 1))
                                 .Field("ATTV", w::Attributes({{187, "1"}, {116, "Edge"}, {75, "\x7F"}}))
                                 .Field("VRPC", w::UpdateControl(1, 1, 2))
                                 .Field("VRPT", w::Vrpt({{120, 7, 255, 255, 1, 255}, {120, 8, 255, 255, 255, 255}}))
                                 .Field("SGCC", w::UpdateControl(3, 2, 1))
                                 .Field("SG2D", w::Sg2d({{-10, 20}, {30, -40}}))
                                 .Field("ARCC", w::Arcc(1, 2, 255, 0, 1))
                                 .Field("ARCC", w::Arcc(9, 9, 3, 5, 10))
                                 .Field("AR2D", w::Ar2d({{1, 2, 3, 4, 5, 6}}))
                                 .Build();
    s57test::ExpectDump(Dump<CVectorRecord>(edge, 0), u"vector-edge.txt"_s);
    // The same record with only bit 0x20 added, so the two expected files differ just by the
    // expanded attribute values.
    s57test::ExpectDump(Dump<CVectorRecord>(edge, 0x20), u"vector-edge-expanded.txt"_s);
    // SG3D gets its own record, as the edge above has none. The negative third value checks that
    // the sign survives.
    const std::string soundings =
        w::Record(3).Field("VRID", w::Vrid(110, 3)).Field("SG3D", w::Sg3d({{1, 2, 35}, {4, 5, -6}})).Build();
    s57test::ExpectDump(Dump<CVectorRecord>(soundings, 0), u"vector-soundings.txt"_s);
}
} // namespace
