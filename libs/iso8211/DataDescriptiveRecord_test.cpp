/*
 * Checks how the bytes of a data descriptive record (DDR) become field descriptions, a tag tree
 * and subfield layouts. A typical test builds the bytes with DdrBuilder, wraps them in a
 * CDataDescriptiveRecord, runs CreateDataDescriptions and only then asks FindField or
 * GetFieldControlField for what came of them. The built string stays in a named local, because the
 * reader works in place on bytes it does not own and they must outlive the record. Where a test
 * loops over a table, SCOPED_TRACE puts the case into the failure message.
 */
#include "iso8211/DataDescriptiveRecord.h"

#include "testing/iso8211/Iso8211Writer.h"
#include "win/FrameworkException.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zvtest::AsBytes;
using zvtest::DdrBuilder;
using namespace iso8211;

namespace
{
// An empty list gives an empty string, which is how the tables below write a field without
// subfields. The separator depends on whether text already holds something, so "4" and "4" become
// "4 4" with no blank in front.
std::string Join(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : " ") + part;
    return text;
}

TEST(DataDescriptiveRecord, InterchangeLevelAndFieldControlLength)
{
    struct SCase
    {
        char level;
        int controlLength;
        bool created;
    };
    // Level 1 passes with 0 or 3 bytes of field controls but not with 6 or 9, level 2 passes with
    // 6 or 9 but not with 3, level 3 passes with 9 and not with 0. Level 4 and a blank level fail
    // even with 9 bytes.
    const SCase cases[] = {
        {'1', 0, true},  {'1', 3, true}, {'1', 6, false}, {'1', 9, false}, {'2', 6, true},  {'2', 9, true},
        {'2', 3, false}, {'3', 9, true}, {'3', 0, false}, {'4', 9, false}, {' ', 9, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(1, c.level) + "/" + std::to_string(c.controlLength));
        DdrBuilder builder;
        builder.InterchangeLevel(c.level).FieldControlLength(c.controlLength);
        builder.Field("TEXT", "Texts", "NAME", "(A)");
        const std::string bytes = builder.Build();
        CDataDescriptiveRecord ddr(AsBytes(bytes));
        ASSERT_TRUE(ddr.HoldsBytes());
        EXPECT_EQ(ddr.CreateDataDescriptions(), c.created);
        if (c.created)
        {
            const CDataDescriptiveField* field = ddr.FindField("TEXT");
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->GetName(), "Texts");
            // Without structure codes there is no descriptor, so no subfield but the empty label.
            EXPECT_EQ(field->GetSubfieldCount(), c.controlLength >= 6 ? 1u : 0u);
        }
    }
}

TEST(DataDescriptiveRecord, DescriptorsAndFormatControls)
{
    struct SCase
    {
        const char* descriptor;
        const char* formats;
        // Set by a * in front of the descriptor, which is then no part of the first label. A *
        // further in stays inside its label, as in ENPT*YCOO, unless the arc reading replaces the
        // labels.
        bool repeating;
        const char* labels;
        const char* widths; // empty when the formats don't match the labels
        const char* types;
    };
    // Each format stands for as many labels as its repeat count says: (b11,2b24,A(3),3A) unrolls
    // to b11, b24, b24, A(3), A, A, A with the widths 1 4 4 3 0 0 0. Width 0 stands for a value
    // without a fixed size. B(40) counts bits and so gives 5 bytes, and a count of 0 adds no
    // format.
    const SCase cases[] = {
        {"*YCOO!XCOO", "(b24,b24)", true, "YCOO XCOO", "4 4", "1 1"},
        {"*YCOO!XCOO", "(2b24)", true, "YCOO XCOO", "4 4", "1 1"},
        {"*YCOO!XCOO", "b24,b24", true, "YCOO XCOO", "4 4", "1 1"},
        // The arc field is read as one group of six coordinates ...
        {"*STPT!CTPT!ENPT*YCOO!XCOO", "(2b24)", true, "STYC STXC CTYC CTXC ENYC ENXC", "4 4 4 4 4 4",
         "1 1 1 1 1 1"},
        // ... but only with exactly those format controls.
        {"*STPT!CTPT!ENPT*YCOO!XCOO", "(4b24)", true, "STPT CTPT ENPT*YCOO XCOO", "4 4 4 4", "1 1 1 1"},
        {"*STPT!CTPT!ENPT*YCOO!XCOO", "(6b24)", true, "STPT CTPT ENPT*YCOO XCOO", "", ""},
        {"A!B!C!D", "(A,3A)", false, "A B C D", "0 0 0 0", "3 3 3 3"},
        {"A!B", "(b11,b12,b14)", false, "A B", "", ""},
        {"X", "(12)", false, "X", "", ""},
        {"A!B!C!D!E!F!G", "(b11,2b24,A(3),3A)", false, "A B C D E F G", "1 4 4 3 0 0 0", "1 1 1 3 3 3 3"},
        {"A!B!C!D!E!F", "(B(40),B14,B,I(6),R,X(2))", false, "A B C D E F", "5 4 0 6 0 2", "0 2 0 3 3 5"},
        {"A!B", "(0A,2A)", false, "A B", "0 0", "3 3"},
        // A repeat count before a group repeats the whole group.
        {"A!B!C!D!E", "(A,2(b11,b12))", false, "A B C D E", "0 1 2 1 2", "3 1 1 1 1"},
        {"A", "(Z)", false, "A", "0", "6"},
        {"", "", false, "", "", ""},
        // Absurd repeat counts are not expanded beyond what the labels could use.
        {"A", "(2147483647A)", false, "A", "", ""},
        {"A", "(99999999999A)", false, "A", "", ""},
        {"A", "(A", false, "A", "0", "3"},
        {"A!B", "(A,A))junk", false, "A B", "0 0", "3 3"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.descriptor) + " " + c.formats);
        DdrBuilder builder;
        builder.Field("TEST", "Test field", c.descriptor, c.formats);
        const std::string bytes = builder.Build();
        CDataDescriptiveRecord ddr(AsBytes(bytes));
        // Succeeds even when formats and labels don't match; the field is still found with its
        // labels and only its subfields are lacking.
        ASSERT_TRUE(ddr.CreateDataDescriptions());
        const CDataDescriptiveField* field = ddr.FindField("TEST");
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->IsRepeating(), c.repeating);
        EXPECT_EQ(Join(field->GetLabels()), c.labels);
        std::vector<std::string> widths, types;
        for (std::size_t i = 0; i < field->GetSubfieldCount(); ++i)
        {
            widths.push_back(std::to_string(field->GetWidths()[i]));
            types.push_back(std::to_string(field->GetSubfield(i).GetType()));
        }
        EXPECT_EQ(Join(widths), c.widths);
        EXPECT_EQ(Join(types), c.types);
    }
}

TEST(DataDescriptiveRecord, SubfieldWidthsAndTypes)
{
    struct SCase
    {
        const char* format;
        bool twoByte;
        std::uint32_t width;
        SubfieldType type;
    };
    // The number in brackets is the width itself, except for B, where it counts bits and only
    // whole bytes remain: B(40) is 5 wide and B(7) is 0. In a two-byte field A(8) halves to 4.
    // Brackets that are left open, are empty or hold anything but digits give width 0, as if no
    // width had been written.
    const SCase cases[] = {
        {"A", false, 0, eText},           {"A(8)", false, 8, eText},       {"A(8)", true, 4, eTwoByteText},
        {"A", true, 0, eTwoByteText},     {"I(12)", false, 12, eText},     {"R(4)", false, 4, eText},
        {"C(2)", false, 2, eText},        {"S(3)", false, 3, eText},       {"X(2)", false, 2, eUnconverted},
        {"X(*)", false, 0, eUnconverted}, {"B(40)", false, 5, eBitString}, {"B(7)", false, 0, eBitString},
        {"B", false, 0, eBitString},      {"B14", false, 4, eBinaryMsb},   {"b11", false, 1, eBinaryLsb},
        {"b24", false, 4, eBinaryLsb},    {"A(8", false, 0, eText},        {"A(x)", false, 0, eText},
        {"A()", false, 0, eText},         {"A(12x)", false, 0, eText},     {"Z(4)", false, 0, eUnsupported},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.format);
        const CDataDescriptiveSubfield subfield(c.format, 0, c.twoByte);
        EXPECT_EQ(subfield.GetWidth(), c.width);
        EXPECT_EQ(subfield.GetType(), c.type);
    }
    // A lone B passes above as a bit string, but a lone b has no such reading, and one digit is
    // too few for either letter. The constructor throws, so no subfield of this kind comes into
    // being.
    for (const char* shortBinary : {"b", "b1", "B1"})
    {
        SCOPED_TRACE(shortBinary);
        EXPECT_THROW(CDataDescriptiveSubfield(shortBinary, 0, false), win::CInvalidArgException);
    }
}

TEST(DataDescriptiveRecord, FieldControlFieldAndTagClasses)
{
    DdrBuilder builder;
    // The pairs are attached in order, each under the first node with the parent's tag: FRID goes
    // under the root, ATTF under FRID, and the last pair goes back to the root for VRID. XXXX
    // names no node, so AddChild drops its pair, which leaves four nodes.
    builder.ControlField("Cell title", "0001",
                         {{"0001", "FRID"}, {"FRID", "ATTF"}, {"XXXX", "NONE"}, {"0001", "VRID"}});
    builder.Field("0001", {"ISO 8211 Record Identifier", "", "(b12)", "0100;&   "});
    // This description and the two after it share descriptor and formats, so it is the tag that
    // decides: 0002 and 0008 are not found below while 0009 is.
    builder.Field("0002", "Not described", "A", "(A)");
    builder.Field("0008", "Not described", "A", "(A)");
    builder.Field("0009", "Described", "A", "(A)");
    builder.Field("FRID", "Feature record identifier", "RCNM", "(b11)");
    // The 7 in the first place of the field controls is no accepted structure code; the field is
    // dropped and the rest of the DDR is still described.
    builder.Field("BAD1", {"Bad structure code", "A", "(A)", "7600;&   "});
    builder.Field("FRID", "Second FRID replaces the first", "RCNM!RCID", "(b11,b14)");
    const std::string bytes = builder.Build();
    CDataDescriptiveRecord ddr(AsBytes(bytes));
    ASSERT_TRUE(ddr.CreateDataDescriptions());

    const CFieldControlField* control = ddr.GetFieldControlField();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetFieldControls(), "0000;&   ");
    EXPECT_EQ(control->GetTitle(), "Cell title");
    const CTagTree* tree = control->GetTagTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetRoot().GetTag(), "0001");
    ASSERT_EQ(tree->GetRoot().GetChildren().size(), 2u); // FRID, VRID; XXXX has no node
    EXPECT_EQ(tree->GetRoot().GetChildren()[0]->GetTag(), "FRID");
    EXPECT_EQ(tree->GetRoot().GetChildren()[0]->GetChildren().at(0)->GetTag(), "ATTF");
    EXPECT_EQ(tree->GetRoot().GetChildren()[1]->GetTag(), "VRID");
    EXPECT_EQ(tree->GetNodeCount(), 4u);

    EXPECT_NE(ddr.FindField("0001"), nullptr);
    EXPECT_EQ(ddr.FindField("0002"), nullptr);
    EXPECT_EQ(ddr.FindField("0008"), nullptr);
    EXPECT_NE(ddr.FindField("0009"), nullptr);
    EXPECT_EQ(ddr.FindField("BAD1"), nullptr);
    EXPECT_EQ(ddr.FindField("0000"), nullptr);
    ASSERT_NE(ddr.FindField("FRID"), nullptr);
    // The first FRID had one subfield and the second has two, so the count tells which description
    // was kept.
    EXPECT_EQ(ddr.FindField("FRID")->GetSubfieldCount(), 2u);
    EXPECT_EQ(ddr.FindField("FRID")->GetEscapeSequence(), "   ");
}

TEST(DataDescriptiveRecord, TwoByteTextNeedsTheExtensionIndicatorAndEscape)
{
    // NATF has the escape sequence in both rounds and ATTF in neither, so the four combinations of
    // indicator and escape are covered, and only E together with %/A gives two-byte text.
    for (const char indicator : {'E', ' '})
    {
        SCOPED_TRACE(indicator);
        DdrBuilder builder;
        builder.InlineCodeExtension(indicator);
        builder.Field("NATF", {"National attributes", "*ATTL!ATVL", "(b12,A)", "", "%/A"});
        builder.Field("ATTF", {"Attributes", "*ATTL!ATVL", "(b12,A)", "", "   "});
        const std::string bytes = builder.Build();
        CDataDescriptiveRecord ddr(AsBytes(bytes));
        ASSERT_TRUE(ddr.CreateDataDescriptions());
        EXPECT_EQ(ddr.FindField("NATF")->IsTwoByte(), indicator == 'E');
        EXPECT_EQ(ddr.FindField("NATF")->GetSubfieldType("ATVL"), indicator == 'E' ? eTwoByteText : eText);
        EXPECT_EQ(ddr.FindField("NATF")->GetEscapeSequence(), "%/A");
        EXPECT_FALSE(ddr.FindField("ATTF")->IsTwoByte());
    }
}

TEST(DataDescriptiveRecord, MalformedDescriptionsAreLeftOut)
{
    const std::string us(1, zvtest::kUnitTerminator);
    const std::string ft(1, zvtest::kFieldTerminator);
    struct SCase
    {
        const char* name;
        std::string bytes;
        bool described;
    };
    // Format controls may be empty, but the unit terminator after the descriptor has to be there:
    // A, 1F, 1E is described, while A, 1E is not.
    const SCase cases[] = {
        {"well formed", "1600;&   Name" + us + "A" + us + "(A)" + ft, true},
        {"no format controls", "1600;&   Name" + us + "A" + us + ft, true},
        {"name runs to the end", "1600;&   Name" + ft, false},
        {"descriptor runs to the end", "1600;&   Name" + us + "A" + ft, false},
        {"field controls only", "1600;&   ", false},
        {"shorter than the field controls", "1600", false},
        {"type code 7", "1700;&   Name" + us + "A" + us + "(A)" + ft, false},
        {"structure code not a digit", "x600;&   Name" + us + "A" + us + "(A)" + ft, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        DdrBuilder builder;
        builder.RawField("TEST", c.bytes);
        const std::string bytes = builder.Build();
        CDataDescriptiveRecord ddr(AsBytes(bytes));
        ASSERT_TRUE(ddr.CreateDataDescriptions());
        EXPECT_EQ(ddr.FindField("TEST") != nullptr, c.described);
    }

    // A malformed field control field fails the whole DDR.
    DdrBuilder builder;
    // Parse takes nine bytes of controls, which leaves the five letters of Title and the
    // terminator. ReadDelimitedText returns 6 for these 6 bytes, so no root tag can follow and
    // Parse returns false.
    builder.RawField("0000", "0000;&   Title" + ft); // nothing follows the title at level 3
    const std::string bytes = builder.Build();
    CDataDescriptiveRecord ddr(AsBytes(bytes));
    EXPECT_FALSE(ddr.CreateDataDescriptions());

    // A binary format too short to hold its width is refused as an invalid argument.
    DdrBuilder shortBinary;
    shortBinary.Field("TEST", "Test", "A!B", "(b11,b1)");
    const std::string shortBytes = shortBinary.Build();
    CDataDescriptiveRecord refused(AsBytes(shortBytes));
    EXPECT_THROW(refused.CreateDataDescriptions(), win::CInvalidArgException);
}

TEST(DataDescriptiveRecord, FieldsWithoutMatchingFormatsAnswerStatusOne)
{
    DdrBuilder builder;
    builder.Field("0001", {"Record identifier", "", "(b12)", "0100;&   "});
    // Two labels but a single format, so the field is described without subfields. The record
    // below does hold two bytes for it, and the label still can't be resolved.
    builder.Field("TEST", "Test", "*A!B", "(b11)");
    const std::string ddrBytes = builder.Build();
    CDataDescriptiveRecord ddr(AsBytes(ddrBytes));
    ASSERT_TRUE(ddr.CreateDataDescriptions());
    zvtest::RecordBuilder record;
    record.Field("0001", zvtest::FieldBuilder().b2(1)).Field("TEST", zvtest::FieldBuilder().b1(1).b1(2));
    const std::string bytes = record.Build();
    const CDataRecord data(AsBytes(bytes), &ddr);
    const std::byte* address = nullptr;
    std::uint32_t length = 0;
    // Starts as a valid type, so that eUnsupported below proves the failing call wrote it; count
    // starts at -1 for the same reason.
    SubfieldType type = eText;
    EXPECT_EQ(data.GetSubfieldData(address, length, type, "TEST", 0, "A", 0), eSubfieldTagUnresolved);
    EXPECT_EQ(type, eUnsupported);
    int count = -1;
    EXPECT_EQ(data.GetRepeatCount(count, "TEST", 0), eSubfieldTagUnresolved);
    EXPECT_EQ(count, 0);
}

TEST(DataDescriptiveRecord, StatusTexts)
{
    EXPECT_STREQ(GetStatusText(0), "The field tag could not be resolved in the DDR.");
    EXPECT_STREQ(GetStatusText(5), "The storage specifier and the size of the data field are incompatible.");
    EXPECT_STREQ(GetStatusText(9), "Data is valid.");
    EXPECT_EQ(GetStatusText(10), nullptr);
    EXPECT_EQ(GetStatusText(-1), nullptr);
}
} // namespace

namespace
{
// A label given twice names its last subfield, however the labels were asked for before.
TEST(DataDescriptiveRecord, RepeatedLabelNamesItsLastSubfield)
{
    DdrBuilder builder;
    builder.Field("TEST", "Test", "A!B!A!C", "(b11,b12,b14,A)");
    const std::string bytes = builder.Build();
    CDataDescriptiveRecord ddr(AsBytes(bytes));
    ASSERT_TRUE(ddr.CreateDataDescriptions());
    const CDataDescriptiveField* field = ddr.FindField("TEST");
    ASSERT_NE(field, nullptr);
    int index = -1;
    // A is asked for after C, after B and after C again, so an answer that depended on the
    // previous query would show up. A stands at 0 and 2 and must give 2 each time.
    for (const char* label : {"C", "A", "B", "A", "C", "A"})
    {
        SCOPED_TRACE(label);
        ASSERT_TRUE(field->GetSubfieldIndex(label, index));
        EXPECT_EQ(index, std::string(label) == "A" ? 2 : std::string(label) == "B" ? 1 : 3);
    }
    EXPECT_FALSE(field->GetSubfieldIndex("D", index));
}
} // namespace
