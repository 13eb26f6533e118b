/*
 * Builds S-57 feature records byte by byte and compares what CFeatureRecord makes of them with
 * expected texts, numbers and statuses. Small tables of cases drive the validity checks, the group
 * rule by product, the accessors and the long name; the dumps are compared with text files. Where
 * a field can be described in several ways, a test first reads its subfields one by one through
 * the general getters and takes that as the expected result for the faster reading of the whole
 * field. A test with its own field descriptions must build a descriptive record and create its
 * data descriptions before a feature record can use them. The fixture's m_ddr serves the tests
 * that need no special description.
 */
#include "s57/FeatureRecord.h"

#include "archive/Archive.h"
#include "s57/RecordTesting.h"

#include <QByteArray>

#include <array>
#include <functional>
#include <map>

using namespace Qt::StringLiterals;
using s57::CFeatureRecord;
namespace w = zvtest::s57w;

namespace
{
using FeatureRecords = s57test::RecordKinds;

// Gives the bytes of record 1 with FRID and then FOID 550, 1234, 1; the callback appends its
// fields after these two, so FRID stays first as the checks require.
std::string Feature(const w::SFrid& frid, const std::function<void(zvtest::RecordBuilder&)>& more = {})
{
    zvtest::RecordBuilder record = w::Record(1);
    record.Field("FRID", w::Frid(frid)).Field("FOID", w::Foid(550, 1234, 1));
    // The default argument is an empty std::function, and calling one throws
    // std::bad_function_call.
    if (more)
        more(record);
    return record.Build();
}

// Each case changes one thing in a record that passes as it stands, so the expected text can only
// come from that change. A failure reads as the message, a bar and its details.
TEST_F(FeatureRecords, CheckValidity)
{
    struct SCase
    {
        const char* name;
        // Edits the FRID values before the record is built; more adds fields after FOID.
        std::function<void(w::SFrid&)> change;
        std::function<void(zvtest::RecordBuilder&)> more;
        int product;
        // 1 checks the record as part of a base cell, 2 as part of an update. RUIN 2 is refused
        // with 1 and accepted with 2.
        int exchangePurpose;
        std::string outcome;
    };
    const auto same = [](w::SFrid&) {};
    // The pointer control cases fix the range of FSUI from both sides: with purpose 2, FFPC
    // refuses 0 and 4 and accepts 3, while the same FSUI 0 passes in a base cell. PRIM 255 stands
    // for no geometry and passes, but 4 does not, although GetPrimitive may return 4.
    const SCase cases[] = {
        {"base cell", same, {}, 1, 1, "valid"},
        {"record name", [](w::SFrid& f) { f.rcnm = 110; }, {}, 1, 1, "Unexpected Record Name: |110"},
        {"delete in a base cell", [](w::SFrid& f) { f.ruin = 2; }, {}, 1, 1, "Unexpected Update Instruction: |2"},
        {"delete in an update", [](w::SFrid& f) { f.ruin = 2; }, {}, 1, 2, "valid"},
        {"feature pointer control", [](w::SFrid& f) { f.ruin = 3; },
         [](zvtest::RecordBuilder& r) { r.Field("FFPC", w::UpdateControl(0, 1, 1)); }, 1, 2,
         "Unexpected FFPC FSUI value: |0"},
        {"feature pointer control 3", [](w::SFrid& f) { f.ruin = 3; },
         [](zvtest::RecordBuilder& r) { r.Field("FFPC", w::UpdateControl(3, 1, 1)); }, 1, 2, "valid"},
        {"feature pointer control 4", [](w::SFrid& f) { f.ruin = 3; },
         [](zvtest::RecordBuilder& r) { r.Field("FFPC", w::UpdateControl(4, 1, 1)); }, 1, 2,
         "Unexpected FFPC FSUI value: |4"},
        {"spatial pointer control", [](w::SFrid& f) { f.ruin = 3; },
         [](zvtest::RecordBuilder& r) { r.Field("FSPC", w::UpdateControl(5, 1, 1)); }, 1, 2,
         "Unexpected FSPC FSUI value: |5"},
        {"pointer control of a base cell", same,
         [](zvtest::RecordBuilder& r) { r.Field("FFPC", w::UpdateControl(0, 1, 1)); }, 1, 1, "valid"},
        {"primitive", [](w::SFrid& f) { f.prim = 4; }, {}, 1, 1, "Unexpected Geometric Primitive: |4"},
        {"no primitive", [](w::SFrid& f) { f.prim = 255; }, {}, 1, 1, "valid"},
        {"class of another product", [](w::SFrid& f) { f.objl = 42; }, {}, 25, 1, "Unexpected Object Class: |42"},
        {"group", [](w::SFrid& f) { f.grup = 3; }, {}, 1, 1, "Unexpected Group: |3"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new FRID for each case, so that no change carries over into the next one.
        w::SFrid frid;
        c.change(frid);
        EXPECT_EQ(Check<CFeatureRecord>(Feature(frid, c.more), c.product, c.exchangePurpose), c.outcome);
    }
    // A record that begins with VRID fails on its first tag, before any feature field is looked
    // at.
    EXPECT_EQ(Check<CFeatureRecord>(w::Record(1).Field("VRID", w::Vrid(110, 1)).Build(), 1, 1),
              "Unexpected Level One Tag|Read: VRID Expected: FRID");
}

// The GRUP values allowed depend on the product, so the same group can pass for one and fail for
// another: 255 is refused for product 1 and accepted for 51, and 2 the other way round.
TEST_F(FeatureRecords, GroupByProduct)
{
    struct SCase
    {
        int product;
        std::uint8_t group;
        bool valid;
    };
    // Product 2 refuses both 1 and 255, and product 100 takes 7, so a plain choice between the
    // numbers 1 and 2 and the value 255 would not satisfy the table.
    const SCase cases[] = {{1, 1, true},    {1, 2, true},    {200, 2, true},   {1, 255, false},
                           {51, 255, true}, {51, 2, false},  {116, 255, true}, {80, 255, true},
                           {80, 1, false},  {100, 7, true},  {2, 1, false},    {2, 255, false},
                           {25, 1, true},   {25, 255, false}};
    // The other checks are set to be ignored because they may depend on the product too, as the
    // object class check does; only the group can then decide the outcome.
    s57::SCheckSettings groupOnly = s57test::AllChecks(s57::ECheckAction::Ignore);
    groupOnly.group = s57::ECheckAction::Raise;
    for (const SCase& c : cases)
    {
        // Without the cast a std::uint8_t would be streamed as a character, not as a number.
        SCOPED_TRACE(testing::Message() << c.product << " " << int(c.group));
        w::SFrid frid;
        frid.grup = c.group;
        const std::string outcome = Check<CFeatureRecord>(Feature(frid), c.product, 1, groupOnly);
        EXPECT_EQ(outcome, c.valid ? "valid" : "Unexpected Group: |" + std::to_string(c.group));
    }
}

// The first part covers the values taken from FRID, the second the pointers, the attributes and
// the update instruction of one record with all the optional fields.
TEST_F(FeatureRecords, Accessors)
{
    struct SCase
    {
        std::uint8_t prim;
        std::uint16_t objl;
        int primitive;
    };
    // GetPrimitive depends on PRIM and OBJL together: 255 becomes 0, and PRIM 1 becomes 4 only
    // with class 129. PRIM 2 with the same class stays 2, and PRIM 1 with class 75 stays 1.
    for (const SCase& c : {SCase{255, 75, 0}, SCase{1, 129, 4}, SCase{1, 75, 1}, SCase{2, 129, 2}, SCase{3, 42, 3}})
    {
        w::SFrid frid;
        frid.prim = c.prim;
        frid.objl = c.objl;
        frid.grup = 1;
        const std::string bytes = Feature(frid);
        // A new record for each case is needed because the identity is kept after its first read;
        // the named string holds the bytes for as long as the record is used.
        const CFeatureRecord record(zvtest::AsBytes(bytes), &m_ddr);
        EXPECT_EQ(record.GetPrimitive(), c.primitive);
        EXPECT_EQ(record.GetObjectClass(), c.objl);
        EXPECT_TRUE(record.IsGroup1());
    }

    const std::string bytes =
        Feature({}, [](zvtest::RecordBuilder& r)
                {
                    // Code 116 is given here and in NATF with different texts to show which one
                    // wins; 82 has an empty value, which must be told apart from a code that is
                    // not there.
                    r.Field("ATTF", w::Attributes({{116, "Harbour"}, {82, ""}}));
                    r.Field("NATF", w::NationalAttributes({{116, u"Hafen"}, {301, u"\u00c9cluse"}}));
                    r.Field("FFPT", w::Ffpt({{550, 99, 2, 2, ""}}));
                    r.Field("FSPT", w::Fspt({{130, 3, 1, 1, 0, 2}}));
                });
    const CFeatureRecord record(zvtest::AsBytes(bytes), &m_ddr);
    s57::LongForeignPointer id;
    // The status is asserted, not just expected, because the output is written only with status 9
    // and comparing it after a failure would say nothing.
    ASSERT_EQ(record.GetObjectIdentifier(id), iso8211::eDataValid);
    EXPECT_EQ(id, (s57::LongForeignPointer{550, 1234, 1}));
    s57::LongForeignPointer pointer;
    ASSERT_EQ(record.GetFeaturePointer(pointer, 0, 0), iso8211::eDataValid);
    EXPECT_EQ(pointer, (s57::LongForeignPointer{550, 99, 2}));
    s57::RecordName name;
    ASSERT_EQ(record.GetSpatialPointer(name, 0, 0), iso8211::eDataValid);
    // Record name 130 is shown as VE, and the record id 3 is padded to ten digits.
    EXPECT_EQ(s57::FormatRecordName(name), u"VE 0000000003"_s);

    QString value;
    EXPECT_EQ(record.FindAttribute(116, value), iso8211::eDataValid);
    EXPECT_EQ(value, u"Harbour"_s); // ATTF before NATF
    // Code 301 is only in NATF, so the search has to go on after ATTF yields no match.
    EXPECT_EQ(record.FindAttribute(301, value), iso8211::eDataValid);
    EXPECT_EQ(value, u"\u00c9cluse"_s);
    EXPECT_EQ(record.FindAttribute(82, value), iso8211::eSubfieldEmpty);
    EXPECT_EQ(value, u""_s); // not the text of the pair before it
    // No pair has code 83: status 7, where the empty value of 82 gave 8.
    EXPECT_EQ(record.FindAttribute(83, value), iso8211::eSubfieldNotFound);
    std::uint8_t ruin = 0;
    EXPECT_EQ(record.GetUpdateInstruction(ruin), iso8211::eDataValid);
    EXPECT_EQ(ruin, 1);
}

TEST_F(FeatureRecords, LongNamesOnlyFromWholeBinaryFields)
{
    // FOID and FFPT whose long names are not 8 binary bytes: status 5, the output untouched, and no
    // read past the field.
    zvtest::DdrBuilder ddr = w::CellDdr();
    // Only AGEN is most significant byte first; FIDN and FIDS keep the usual form. One subfield of
    // the wrong form is enough to refuse the whole identifier.
    ddr.Field("FOID", "Feature object identifier field", "AGEN!FIDN!FIDS", "(B12,b14,b12)");
    // The text form has the right width of 8 bytes, so the width alone must not be enough for a
    // long name.
    ddr.Field("FFPT", "Feature record to feature object pointer field", "*LNAM!RIND", "(A(8),b11)");
    const std::string ddrBytes = ddr.Build();
    iso8211::CDataDescriptiveRecord otherDdr(zvtest::AsBytes(ddrBytes));
    ASSERT_TRUE(otherDdr.CreateDataDescriptions());
    const std::string bytes = w::Record(1)
                                  .Field("FRID", w::Frid())
                                  .Field("FOID", zvtest::FieldBuilder().Msb(550, 2).b4(1).b2(1))
                                  .Field("FFPT", zvtest::FieldBuilder().Fixed("12345678", 8).b1(2))
                                  .Build();
    const CFeatureRecord record(zvtest::AsBytes(bytes), &otherDdr);
    // Differs from both the names in the record and a zeroed name, so that a partial write or a
    // reset would show in the comparison.
    const s57::LongForeignPointer untouched{1, 2, 3};
    s57::LongForeignPointer name = untouched;
    EXPECT_EQ(record.GetObjectIdentifier(name), iso8211::eStorageMismatch);
    EXPECT_EQ(record.GetFeaturePointer(name, 0, 0), iso8211::eStorageMismatch);
    EXPECT_EQ(name, untouched);

    // A FOID cut short after AGEN.
    const std::string shortFoid =
        w::Record(1).Field("FRID", w::Frid()).Field("FOID", zvtest::FieldBuilder().b2(550)).Build();
    // AGEN is whole here and only the rest is missing, yet nothing of it may reach the output. The
    // test asks for a failure, not for a particular status.
    EXPECT_NE(CFeatureRecord(zvtest::AsBytes(shortFoid), &m_ddr).GetObjectIdentifier(name), iso8211::eDataValid);
    EXPECT_EQ(name, untouched);
}

// The identifier is read from the bytes of a FOID of fixed-width groups; whatever its description, it must
// be what the three subfields read one by one give.
TEST_F(FeatureRecords, ObjectIdentifierAsItsSubfieldsReadOneByOne)
{
    struct SCase
    {
        const char* name;
        const char* labels;
        const char* formats;
        std::string field;
    };
    // The bytes are 26 02, D2 04 00 00, 07 00: 550, 1234 and 7, each least significant byte first.
    const std::string plain = zvtest::FieldBuilder().b2(550).b4(1234).b2(7).Build();
    // In "other order" the same 8 bytes mean something else: FIDN takes 26 02 D2 04, which is
    // 80871974, FIDS is 0 and AGEN is 7. A reader that assumed fixed offsets would give 550, 1234,
    // 7 and fail. In "repeating, two groups" the name has to come from the first group.
    const SCase cases[] = {
        {"plain", "AGEN!FIDN!FIDS", "(b12,b14,b12)", plain},
        {"other order", "FIDN!FIDS!AGEN", "(b14,b12,b12)", plain},
        {"label twice", "AGEN!FIDN!FIDS!AGEN", "(b12,b14,b12,b12)", zvtest::FieldBuilder().b2(1).b4(2).b2(3).b2(4).Build()},
        {"label missing", "AGEN!FIDN!FIDT", "(b12,b14,b12)", plain},
        {"repeating, two groups", "*AGEN!FIDN!FIDS", "(b12,b14,b12)",
         zvtest::FieldBuilder().b2(550).b4(1234).b2(7).b2(551).b4(99).b2(8).Build()},
        {"repeating, no whole group", "*AGEN!FIDN!FIDS", "(b12,b14,b12)", zvtest::FieldBuilder().b2(550).b4(1234).Build()},
        {"cut short", "AGEN!FIDN!FIDS", "(b12,b14,b12)", zvtest::FieldBuilder().b2(550).b4(1234).Build()},
        {"no terminator", "AGEN!FIDN!FIDS", "(b12,b14,b12)", zvtest::FieldBuilder().b2(550).b4(1234).b2(7).NoTerminator().Build()},
        {"other widths", "AGEN!FIDN!FIDS", "(b14,b14,b12)", zvtest::FieldBuilder().b4(550).b4(1234).b2(7).Build()},
        {"FIDS wider", "AGEN!FIDN!FIDS", "(b12,b14,b14)", zvtest::FieldBuilder().b2(550).b4(1234).b4(7).Build()},
        {"most significant first", "AGEN!FIDN!FIDS", "(b12,B32,b12)", plain},
        {"text", "AGEN!FIDN!FIDS", "(A(2),A(4),A(2))", zvtest::FieldBuilder().Fixed("55", 2).Fixed("1234", 4).Fixed("07", 2).Build()},
        {"delimited", "AGEN!FIDN!FIDS", "(b12,A,b12)", zvtest::FieldBuilder().b2(550).A("1234").b2(7).Build()},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        zvtest::DdrBuilder ddr = w::CellDdr();
        ddr.Field("FOID", "Feature object identifier field", c.labels, c.formats);
        const std::string ddrBytes = ddr.Build();
        iso8211::CDataDescriptiveRecord described(zvtest::AsBytes(ddrBytes));
        ASSERT_TRUE(described.CreateDataDescriptions());
        const std::string bytes = w::Record(1).Field("FRID", w::Frid()).RawField("FOID", c.field).Build();
        const CFeatureRecord record(zvtest::AsBytes(bytes), &described);

        const s57::LongForeignPointer untouched{1, 2, 3};
        // Stays as it is unless all three subfields can be read, just as the output of
        // GetObjectIdentifier must.
        s57::LongForeignPointer expected = untouched;
        iso8211::AccessStatus expectedStatus = iso8211::eDataValid;
        std::array<std::uint64_t, 3> values{};
        const std::array<std::pair<const char*, std::uint32_t>, 3> subfields = {{{"AGEN", 2}, {"FIDN", 4}, {"FIDS", 2}}};
        // Stops at the first subfield that fails, in the order AGEN, FIDN, FIDS;
        // GetObjectIdentifier must report that same status when several of them are bad.
        for (std::size_t i = 0; i < subfields.size() && expectedStatus == iso8211::eDataValid; ++i)
        {
            const std::byte* address = nullptr;
            std::uint32_t length = 0;
            iso8211::SubfieldType type = iso8211::eUnsupported;
            expectedStatus = record.GetSubfieldData(address, length, type, "FOID", 0, subfields[i].first, 0);
            // A subfield that reads well but has another type or width counts as a storage
            // mismatch. In "other widths" AGEN has 4 bytes instead of 2, so the first pass already
            // ends here.
            if (expectedStatus == iso8211::eDataValid && (type != iso8211::eBinaryLsb || length != subfields[i].second))
                expectedStatus = iso8211::eStorageMismatch;
            // Puts the value together from its lowest byte up, independent of the machine's byte
            // order: 26 02 gives 0x26 + (0x02 << 8) = 550. The status in the condition skips this
            // for a subfield just refused.
            for (std::uint32_t b = 0; expectedStatus == iso8211::eDataValid && b < length; ++b)
                values[i] |= std::uint64_t{std::to_integer<std::uint8_t>(address[b])} << (8 * b);
        }
        // The casts lose nothing, since the widths were checked to be 2, 4 and 2 bytes.
        if (expectedStatus == iso8211::eDataValid)
            expected = {static_cast<std::uint16_t>(values[0]), static_cast<std::uint32_t>(values[1]),
                        static_cast<std::uint16_t>(values[2])};

        s57::LongForeignPointer name = untouched;
        EXPECT_EQ(record.GetObjectIdentifier(name), expectedStatus);
        // Covers both outcomes: the three values after a success, the untouched name after a
        // failure.
        EXPECT_EQ(name, expected);
    }
}

TEST_F(FeatureRecords, TextAndMostSignificantFirstForms)
{
    // The identity in text form and in binary most significant byte first reads as the binary form does.
    struct SCase
    {
        const char* name;
        const char* formats;
        zvtest::FieldBuilder frid;
    };
    // RCNM and RCID stay binary in both cases; only the five subfields after them change form. The
    // text has leading blanks and zeros, and "  2" must read as 2 and "00129" as 129.
    const SCase cases[] = {
        {"text", "(b11,b14,A(3),A(1),A(5),A(2),A(1))",
         zvtest::FieldBuilder().b1(100).b4(5).Fixed("  2", 3).Fixed("1", 1).Fixed("00129", 5).Fixed("03", 2).Fixed("1", 1)},
        {"most significant first", "(b11,b14,2B11,2B12,B11)",
         zvtest::FieldBuilder().b1(100).b4(5).Msb(2, 1).Msb(1, 1).Msb(129, 2).Msb(3, 2).Msb(1, 1)},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        zvtest::DdrBuilder ddr = w::CellDdr();
        ddr.Field("FRID", "Feature record identifier field", "RCNM!RCID!PRIM!GRUP!OBJL!RVER!RUIN", c.formats);
        const std::string ddrBytes = ddr.Build();
        iso8211::CDataDescriptiveRecord formsDdr(zvtest::AsBytes(ddrBytes));
        ASSERT_TRUE(formsDdr.CreateDataDescriptions());
        const std::string bytes = w::Record(1).Field("FRID", c.frid).Build();
        const CFeatureRecord record(zvtest::AsBytes(bytes), &formsDdr);
        pmx::CLogger log;
        // With each check set to raise, passing also means that RCNM and RUIN were read properly,
        // which the accessors below do not show.
        EXPECT_NO_THROW(record.CheckValidity(1, 1, log, s57test::AllChecks(s57::ECheckAction::Raise)));
        // PRIM 2 is returned unchanged although the class is 129, because only a point of that
        // class becomes 4.
        EXPECT_EQ(record.GetPrimitive(), 2);
        EXPECT_EQ(record.GetObjectClass(), 129);
        EXPECT_TRUE(record.IsGroup1());
    }
}

// The checks and the identity read FRID's subfields from its bytes when it is a group of fixed width;
// whatever its description, they must give what the subfields read one by one give.
TEST_F(FeatureRecords, IdentityAndChecksAsTheSubfieldsReadOneByOne)
{
    struct SCase
    {
        const char* name;
        const char* labels;
        const char* formats;
        zvtest::FieldBuilder frid;
    };
    const char* labels = "RCNM!RCID!PRIM!GRUP!OBJL!RVER!RUIN";
    const char* formats = "(b11,b14,2b11,2b12,b11)";
    // Returns a new builder on each call, because some cases append to it: "label twice" adds a
    // second PRIM of 3, and "repeating, two groups" adds a group with other values.
    const auto plain = [] { return zvtest::FieldBuilder().b1(100).b4(5).b1(2).b1(1).b2(129).b2(3).b1(1); };
    // The repeated parts differ from the first ones on purpose. The second group has PRIM 3, GRUP
    // 2, OBJL 42 and RUIN 2, so a read from the wrong group shows up in the identity, or in the
    // checks, which refuse RUIN 2 in a base cell.
    const SCase cases[] = {
        {"plain", labels, formats, plain()},
        {"other order", "RUIN!OBJL!GRUP!PRIM!RVER!RCID!RCNM", "(b11,b12,2b11,b12,b14,b11)",
         zvtest::FieldBuilder().b1(1).b2(129).b1(1).b1(2).b2(3).b4(5).b1(100)},
        {"label twice", "RCNM!RCID!PRIM!GRUP!OBJL!RVER!RUIN!PRIM", "(b11,b14,2b11,2b12,2b11)", plain().b1(3)},
        {"label missing", "RCNM!RCID!PRIM!GRUP!OBJL!RVER!RUIX", formats, plain()},
        {"repeating, two groups", "*RCNM!RCID!PRIM!GRUP!OBJL!RVER!RUIN", formats,
         plain().b1(100).b4(6).b1(3).b1(2).b2(42).b2(1).b1(2)},
        {"repeating, no whole group", "*RCNM!RCID!PRIM!GRUP!OBJL!RVER!RUIN", formats,
         zvtest::FieldBuilder().b1(100).b4(5).b1(2).b1(1).b2(129)},
        {"cut short", labels, formats, zvtest::FieldBuilder().b1(100).b4(5).b1(2).b1(1).b2(129)},
        {"no terminator", labels, formats, plain().NoTerminator()},
        {"text", labels, "(b11,b14,A(3),A(1),A(5),A(2),A(1))",
         zvtest::FieldBuilder()
             .b1(100)
             .b4(5)
             .Fixed("  2", 3)
             .Fixed("1", 1)
             .Fixed("00129", 5)
             .Fixed("03", 2)
             .Fixed("1", 1)},
        {"blank and bad text", labels, "(b11,b14,A(3),A(1),A(5),A(2),A(1))",
         zvtest::FieldBuilder()
             .b1(100)
             .b4(5)
             .Fixed("   ", 3)
             .Fixed("1", 1)
             .Fixed("0x1zz", 5)
             .Fixed("03", 2)
             .Fixed("1", 1)},
        {"other widths", labels, "(b11,b14,b12,b11,b14,b12,b12)",
         zvtest::FieldBuilder().b1(100).b4(5).b2(2).b1(1).b4(129).b2(3).b2(1)},
        {"delimited", labels, "(b11,b14,A,b11,b12,b12,b11)",
         zvtest::FieldBuilder().b1(100).b4(5).A("2").b1(1).b2(129).b2(3).b1(1)},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        zvtest::DdrBuilder ddr = w::CellDdr();
        ddr.Field("FRID", "Feature record identifier field", c.labels, c.formats);
        const std::string ddrBytes = ddr.Build();
        iso8211::CDataDescriptiveRecord described(zvtest::AsBytes(ddrBytes));
        ASSERT_TRUE(described.CreateDataDescriptions());
        const std::string bytes = w::Record(1).Field("FRID", c.frid).Build();

        // One record for the reads one by one, another for the identity and the checks.
        const CFeatureRecord one(zvtest::AsBytes(bytes), &described);
        struct SRead
        {
            iso8211::AccessStatus status;
            std::uint16_t value;
        };
        // Reads one subfield of the first group with the general getter. The value counts only
        // with status 9; otherwise it may still be the starting pattern.
        const auto u8 = [&one](const char* label)
        {
            std::uint8_t value = 0xA5;
            const iso8211::AccessStatus status = one.GetU8(value, "FRID", 0, label, 0);
            return SRead{status, value};
        };
        std::uint16_t objl = 0xA5A5;
        // Relies on the braces: a braced list is evaluated from left to right, so objl is copied
        // after GetU16 has written it. With function call parentheses that order would not be
        // guaranteed.
        const SRead objlRead{one.GetU16(objl, "FRID", 0, "OBJL", 0), objl};
        // The order in which CheckKind reads the subfields, which is not their order in the field:
        // RUIN comes second. The comparison of the identity further down takes PRIM and GRUP from
        // here by index 2 and 4, so a change of order must be made there too.
        const std::array<std::pair<const char*, SRead>, 5> inCheckOrder = {
            {{"Record Name", u8("RCNM")},
             {"Update Instruction", u8("RUIN")},
             {"Geometric Primitive", u8("PRIM")},
             {"Object Class", objlRead},
             {"Group", u8("GRUP")}}};
        // The first subfield that cannot be read decides the message. In "label missing" RCNM
        // reads well and RUIN is absent, so the text names the Update Instruction and the later
        // subfields do not matter.
        std::string expected = "valid";
        for (const auto& [what, read] : inCheckOrder)
            if (read.status != iso8211::eDataValid)
            {
                expected =
                    std::string("Unable to read the ") + what + "|" + iso8211::GetStatusText(read.status);
                break;
            }
        // The values of the cases pass every check.
        const s57::SCheckSettings settings = s57test::AllChecks(s57::ECheckAction::Raise);
        // Separate from the record read one by one, so that nothing kept by those reads can help
        // the checks.
        const CFeatureRecord checked(zvtest::AsBytes(bytes), &described);
        pmx::CLogger log;
        std::string outcome = "valid";
        try
        {
            // CheckKind is called directly, without the checks of the base class, which come first
            // in CheckValidity and could fail with a message of their own.
            checked.CheckKind(1, 1, log, settings);
        }
        catch (const env::CExceptionUser& e)
        {
            // Description and details joined with a bar, the same form as the expected text.
            outcome = (e.GetDescription() + u'|' + e.GetDetails()).toStdString();
        }
        EXPECT_EQ(outcome, expected);

        // The identity as the checks left it, and as read first.
        const CFeatureRecord fresh(zvtest::AsBytes(bytes), &described);
        // The checked record may return an identity it already holds, while the fresh one has to
        // read it now; both must agree with the reads one by one, even where the checks stopped
        // early.
        for (const CFeatureRecord* record : {&checked, &fresh})
        {
            const CFeatureRecord::SIdentity& identity = record->GetIdentity();
            // Indices into inCheckOrder: 2 is the Geometric Primitive and 4 the Group.
            const SRead prim = inCheckOrder[2].second, grup = inCheckOrder[4].second;
            EXPECT_EQ(identity.primStatus, prim.status);
            EXPECT_EQ(identity.objlStatus, objlRead.status);
            EXPECT_EQ(identity.grupStatus, grup.status);
            // Statuses are compared in all cases, values only with status 9, because nothing is
            // promised about a value that could not be read.
            if (prim.status == iso8211::eDataValid)
            {
                EXPECT_EQ(identity.prim, prim.value);
            }
            if (objlRead.status == iso8211::eDataValid)
            {
                EXPECT_EQ(identity.objl, objlRead.value);
            }
            if (grup.status == iso8211::eDataValid)
            {
                EXPECT_EQ(identity.grup, grup.value);
            }
        }
    }
}

TEST(LongForeignPointer, EqualityOrderAndArchive)
{
    // The two names differ only in FIDS, so equality has to take in the last part as well.
    const s57::LongForeignPointer a{550, 1234, 1};
    const s57::LongForeignPointer b{550, 1234, 2};
    EXPECT_NE(a, b);
    EXPECT_EQ(s57::FormatLongForeignPointer(a), u"550 0000001234 00001"_s);
    // Ordered as the 8 bytes read as one signed little-endian number: FIDS decides first.
    std::map<s57::LongForeignPointer, int> ordered{{{1, 1, 2}, 0}, {{2, 9, 1}, 1}, {{1, 1, 0x8000}, 2}};
    std::vector<int> order;
    for (const auto& [name, index] : ordered)
        order.push_back(index);
    // The keys were given in reverse of their order. FIDS 0x8000 sets the top bit, which makes the
    // signed number negative, so index 2 comes first; then FIDS 1, index 1, before FIDS 2, index
    // 0, although its AGEN and FIDN are larger.
    EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));

    QByteArray bytes;
    {
        // The storing archive is closed and gone before the bytes are compared and loaded again.
        arch::CArchive ar(bytes, arch::CArchive::store);
        ar << a;
        ar.Close();
    }
    // 550 is 0x0226, written as 26 02; 1234 is 0x04D2, written as D2 04 00 00; FIDS 1 is 01 00.
    // The length is given because the zero bytes would otherwise end the string early.
    EXPECT_EQ(bytes, QByteArray("\x26\x02\xD2\x04\x00\x00\x01\x00", 8));
    s57::LongForeignPointer read;
    arch::CArchive ar(bytes, arch::CArchive::load);
    ar >> read;
    EXPECT_EQ(read, a);
}

// One record is dumped with three sets of flags, so differences between the three expected files
// come from the flags alone.
TEST_F(FeatureRecords, Dump)
{
    w::SFrid frid;
    frid.prim = 3;
    frid.grup = 2;
    frid.objl = 42;
    frid.rver = 3;
    const std::string bytes = Feature(frid,
                                      [](zvtest::RecordBuilder& r)
                                      {
                                          // Mixes an ordinary value, two empty ones, a control
                                          // character and a high code, so the dump has to cope
                                          // with values that have no plain text to show.
                                          r.Field("ATTF", w::Attributes({{87, "2.5"}, {75, ""}, {116, ""},
                                                                          {113, "\x7F"}, {45100, "x"}}));
                                          r.Field("NATF", w::NationalAttributes({{301, u"\u00c9cluse"}}));
                                          r.Field("FFPC", w::UpdateControl(1, 1, 1));
                                          r.Field("FFPT", w::Ffpt({{550, 99, 2, 2, "peer"}, {550, 98, 1, 7, ""}}));
                                          r.Field("FSPC", w::UpdateControl(2, 1, 1));
                                          // The second pointer has 255 in two of its subfields
                                          // where the first has ordinary values, which puts both
                                          // kinds in the dump.
                                          r.Field("FSPT", w::Fspt({{130, 3, 1, 1, 0, 2}, {130, 4, 255, 3, 0, 255}}));
                                      });
    s57test::ExpectDump(Dump<CFeatureRecord>(bytes, 0), u"feature.txt"_s);
    s57test::ExpectDump(Dump<CFeatureRecord>(bytes, 0x02), u"feature-expanded.txt"_s);
    // 0x40 keeps the expansion to a few national attributes.
    s57test::ExpectDump(Dump<CFeatureRecord>(bytes, 0x42), u"feature-restricted.txt"_s);
}
} // namespace
