/*
 * Builds DSID and DSSI records in memory and checks what the first record of a cell file reads,
 * accepts, refuses and prints. DataSet() turns two small value structs into record bytes, and each
 * test changes just the values it is about. The reader tests start every output at a marker value,
 * so they prove both the returned status and that a failed read leaves the output alone. The
 * validity tests compare one outcome string, which is either "valid" or the description and
 * details of the failure. Where a subfield has to be unreadable, the test supplies its own field
 * descriptions in place of the fixture's.
 */
#include "s57/DataSetGeneralInformationRecord.h"

#include "pvc/DateTime.h"
#include "pvc/TimeZone.h"
#include "s57/ProductUsage.h"
#include "s57/RecordTesting.h"

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;
using iso8211::AccessStatus;
using s57::CDataSetGeneralInformationRecord;
namespace w = zvtest::s57w;

namespace
{
// Leaving out the second argument gives a record with a default DSSI, as in a base cell;
// std::nullopt gives one with DSID alone, as in an update.
std::string DataSet(const w::SDsid& dsid, const std::optional<w::SDssi>& dssi = w::SDssi())
{
    zvtest::RecordBuilder record = w::Record(1);
    record.Field("DSID", w::Dsid(dsid));
    if (dssi)
        record.Field("DSSI", w::Dssi(*dssi));
    return record.Build();
}

class GeneralInformation : public s57test::RecordKinds
{
protected:
    // The callers keep the bytes in a named string that outlives the record, so no test depends on
    // whether the record copies them. Keep to that when adding one.
    CDataSetGeneralInformationRecord Make(const std::string& bytes)
    {
        return CDataSetGeneralInformationRecord(zvtest::AsBytes(bytes), &m_ddr);
    }
};

TEST_F(GeneralInformation, EditionAndUpdateNumbers)
{
    // The value is what the output must hold after the call: the number read, or the 77 it started
    // with when the status isn't eDataValid.
    struct SCase
    {
        const char* text;
        AccessStatus status;
        std::uint32_t value;
    };
    // A fraction was not read: status 6 and the output unchanged, never success.
    const SCase cases[] = {{"2", iso8211::eDataValid, 2},       {"2.0", iso8211::eDataValid, 2},
                           {"2.5", iso8211::eBadNumber, 77},    {"0", iso8211::eDataValid, 0},
                           {"-3.0", iso8211::eBadNumber, 77},   {"1e10", iso8211::eBadNumber, 77},
                           {"abc", iso8211::eBadNumber, 77},    {"", iso8211::eSubfieldEmpty, 77},
                           {"12345678901", iso8211::eStorageMismatch, 77}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        w::SDsid dsid;
        // Both subfields get the same text because both readers must follow the same rules.
        dsid.edtn = c.text;
        dsid.updn = c.text;
        const std::string bytes = DataSet(dsid);
        const CDataSetGeneralInformationRecord record = Make(bytes);
        // No case spells 77, so finding it afterwards shows that nothing was written.
        std::uint32_t edition = 77;
        EXPECT_EQ(record.GetEdition(edition), c.status);
        EXPECT_EQ(edition, c.value);
        std::uint32_t update = 77;
        EXPECT_EQ(record.GetUpdateNumber(update), c.status);
        EXPECT_EQ(update, c.value);
    }
}

TEST_F(GeneralInformation, Dates)
{
    // The 0.5 is half a day, which puts the expected time at noon of the day that the first case
    // writes as 20240315.
    const pvc::CDateTime noon =
        pvc::CDateTime::FromLocalDate(2024, 3, 15, 0.5, pvc::CTimeZone::GetDefault(), 2);
    struct SCase
    {
        const char* text;
        AccessStatus status;
    };
    // Eight blanks are a bad number here, not an empty subfield, unlike the empty text of an
    // edition.
    const SCase cases[] = {{"20240315", iso8211::eDataValid}, {"00000000", iso8211::eBadNumber},
                           {"        ", iso8211::eBadNumber}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        w::SDsid dsid;
        dsid.isdt = c.text;
        dsid.uadt = c.text;
        const std::string bytes = DataSet(dsid);
        const CDataSetGeneralInformationRecord record = Make(bytes);
        const pvc::CDateTime untouched(1234.0);
        pvc::CDateTime issue = untouched;
        EXPECT_EQ(record.GetIssueDate(issue), c.status);
        pvc::CDateTime applied = untouched;
        EXPECT_EQ(record.GetUpdateApplicationDate(applied), c.status);
        // After a refused date the variable must still hold its starting value, so that value is
        // the expectation for the failing cases.
        const pvc::CDateTime expected = c.status == iso8211::eDataValid ? noon : untouched;
        EXPECT_EQ(issue.GetValue(), expected.GetValue());
        EXPECT_EQ(applied.GetValue(), expected.GetValue());
    }
}

TEST_F(GeneralInformation, ProductAndOtherReaders)
{
    // PRSP 57 names no product by itself: the product has to be found through the short name in
    // PSDN. "ICE" therefore has to give 116, not 57, while the product text stays the PSDN as
    // written.
    w::SDsid aml;
    aml.prsp = 57;
    aml.psdn = "ICE";
    aml.pred = "3.0";
    aml.comt = "hello";
    const std::string bytes = DataSet(aml);
    const CDataSetGeneralInformationRecord record = Make(bytes);
    int product = 0;
    EXPECT_EQ(record.GetProductSpecification(product), iso8211::eDataValid);
    EXPECT_EQ(product, 116);
    QString text;
    EXPECT_EQ(record.GetProductSpecificationText(text), iso8211::eDataValid);
    EXPECT_EQ(text, u"ICE"_s);
    double edition = 0;
    EXPECT_EQ(record.GetProductSpecificationEdition(edition), iso8211::eDataValid);
    EXPECT_EQ(edition, 3.0);
    EXPECT_EQ(record.GetComment(text), iso8211::eDataValid);
    EXPECT_EQ(text, u"hello"_s);

    // The default DSID has product 1, so the text comes from the product table and not from PSDN.
    w::SDsid enc;
    const std::string encBytes = DataSet(enc);
    EXPECT_EQ(Make(encBytes).GetProductSpecificationText(text), iso8211::eDataValid);
    EXPECT_EQ(text, s57::GetProductLongName(1));

    // Index 2 is NOGR, which is 1 in the default DSSI. The indexes on either side of 0 to 7 must
    // fail and leave that 1 in place.
    std::uint32_t count = 5;
    EXPECT_EQ(record.GetRecordCount(count, 2), iso8211::eDataValid);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(record.GetRecordCount(count, 8), iso8211::eSubfieldTagUnresolved);
    EXPECT_EQ(record.GetRecordCount(count, -1), iso8211::eSubfieldTagUnresolved);
    EXPECT_EQ(count, 1u);
}

// Calls the static ReadDouble directly on raw bytes, so the type and length of a subfield can be
// varied without describing a field for each case.
TEST_F(GeneralInformation, ReadDoubleForms)
{
    struct SCase
    {
        std::string bytes;
        iso8211::SubfieldType type;
        AccessStatus status;
        double value;
    };
    // The eight bytes of the double 1.0, lowest byte first. The length must be given: the literal
    // begins with a zero byte, where a constructor taking only the pointer would stop and give an
    // empty string.
    const std::string one("\x00\x00\x00\x00\x00\x00\xF0\x3F", 8);
    // Reversing the bytes gives the form with the highest byte first. Four bytes are refused, not
    // read as a float. In text, leading blanks are skipped and blanks alone count as empty, but
    // trailing characters, a value past the range of a double (1e999) and "nan" are bad numbers.
    // Two-byte text is refused whatever it holds.
    const SCase cases[] = {
        {one, iso8211::eBinaryLsb, iso8211::eDataValid, 1.0},
        {std::string(one.rbegin(), one.rend()), iso8211::eBinaryMsb, iso8211::eDataValid, 1.0},
        {one.substr(0, 4), iso8211::eBinaryLsb, iso8211::eStorageMismatch, -1},
        {"  2.5", iso8211::eText, iso8211::eDataValid, 2.5},
        {"   ", iso8211::eText, iso8211::eSubfieldEmpty, -1},
        {"2.5x", iso8211::eText, iso8211::eBadNumber, -1},
        {"1e999", iso8211::eText, iso8211::eBadNumber, -1},
        {"nan", iso8211::eText, iso8211::eBadNumber, -1},
        {"2.5", iso8211::eTwoByteText, iso8211::eStorageMismatch, -1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        double value = -1;
        EXPECT_EQ(s57::CDataRecord::ReadDouble(value, reinterpret_cast<const std::byte*>(c.bytes.data()),
                                               static_cast<std::uint32_t>(c.bytes.size()), c.type),
                  c.status);
        EXPECT_EQ(value, c.value);
    }
}

TEST_F(GeneralInformation, CheckValidity)
{
    // The change is applied to default structs that pass every check, so a case names only what
    // differs. In the outcome a bar separates the description from the details.
    struct SCase
    {
        const char* name;
        std::function<void(w::SDsid&, w::SDssi&)> change;
        bool withDssi;
        int product;
        int exchangePurpose;
        std::string outcome;
    };
    const auto none = [](w::SDsid&, w::SDssi&) {};
    // The expected values depend on the record itself. EXPP 2 needs PROF 2, so a revision with the
    // default profile 1 is refused. Product 51 goes with profile 12 and usage 101 and may have
    // cartographic records, and product 80 may have NALL 3. The usage is checked together with the
    // product, which is why an unknown product fails with the usage message.
    const SCase cases[] = {
        {"base cell", none, true, 1, 1, "valid"},
        {"any product", none, true, 0, 3, "valid"},
        {"other product", none, true, 10, 3, "Unexpected Product Specification|1"},
        {"update refused", [](w::SDsid& d, w::SDssi&) { d.expp = 2; d.prof = 2; }, false, 1, 1,
         "Unexpected Exchange Purpose|2 (an update file: updates are not applied; open the base cell, the file "
         "whose name ends in .000)"},
        {"update taken as either", [](w::SDsid& d, w::SDssi&) { d.expp = 2; d.prof = 2; }, false, 1, 3, "valid"},
        {"update without DSSI stops after the profile",
         [](w::SDsid& d, w::SDssi& s) { d.expp = 2; d.prof = 2; s.aall = 9; }, false, 0, 3, "valid"},
        {"profile of a revision", [](w::SDsid& d, w::SDssi&) { d.expp = 2; }, true, 0, 3,
         "Unexpected Application Profile: |1"},
        {"profile of an AML product", [](w::SDsid& d, w::SDssi&) { d.prsp = 51; d.prof = 12; d.intu = 101; }, true, 0,
         3, "valid"},
        {"unknown product", [](w::SDsid& d, w::SDssi&) { d.prsp = 2; }, true, 0, 3,
         "Unexpected Product Intended Useage: |(Product 2, Intended usage 5)"},
        {"usage", [](w::SDsid& d, w::SDssi&) { d.intu = 9; }, true, 0, 3,
         "Unexpected Product Intended Useage: |(Product 1, Intended usage 9)"},
        {"AALL", [](w::SDsid&, w::SDssi& s) { s.aall = 2; }, true, 0, 3, "Unexpected Lexical level for ATTF: |2"},
        {"NALL", [](w::SDsid&, w::SDssi& s) { s.nall = 3; }, true, 0, 3, "Unexpected Lexical level for NATF: |3"},
        {"NALL of the overlay", [](w::SDsid& d, w::SDssi& s) { d.prsp = 80; d.intu = 8; s.nall = 3; s.nocr = 0; },
         true, 0, 3, "valid"},
        {"DSTR", [](w::SDsid&, w::SDssi& s) { s.dstr = 1; }, true, 0, 3, "Unexpected Data Structure Type: |1"},
        {"NOCR", [](w::SDsid&, w::SDssi& s) { s.nocr = 70000; }, true, 0, 3,
         "Unexpected number of Cartographical Records: |70,000"},
        {"NOCR of an AML product",
         [](w::SDsid& d, w::SDssi& s) { d.prsp = 51; d.prof = 12; d.intu = 101; s.nocr = 3; }, true, 0, 3, "valid"},
        {"NOFA", [](w::SDsid&, w::SDssi& s) { s.nofa = 1; }, true, 0, 3, "Unexpected number of Face Records: |1"},
    };
    // The details hold numbers grouped by locale, such as 70,000, so the locale is pinned to keep
    // the strings the same on every machine.
    const pmx::CScopedLocaleProvider english(pmx::CFixedLocaleProvider::EnglishUS());
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        w::SDsid dsid;
        w::SDssi dssi;
        c.change(dsid, dssi);
        const std::string bytes = DataSet(dsid, c.withDssi ? std::optional(dssi) : std::nullopt);
        EXPECT_EQ(Check<CDataSetGeneralInformationRecord>(bytes, c.product, c.exchangePurpose), c.outcome);
    }

    // A logged check goes on to the next one; an ignored one isn't looked at.
    w::SDsid dsid;
    w::SDssi dssi;
    // Two wrong values: the first is to be logged, the second ignored.
    dssi.aall = 2;
    dssi.dstr = 1;
    s57::SCheckSettings settings = s57test::AllChecks(s57::ECheckAction::Log);
    settings.dataStructure = s57::ECheckAction::Ignore;
    EXPECT_EQ(Check<CDataSetGeneralInformationRecord>(DataSet(dsid, dssi), 1, 1, settings), "valid");
    // Exactly one entry shows that DSTR 1 left no trace. In the log, description and details are
    // joined without the bar.
    EXPECT_EQ(m_logged, QStringList{u"Unexpected Lexical level for ATTF: 2"_s});
}

// Describes some numeric subfields as text, so that the data can hold something that is not a
// usable number. A failed read must throw even when every value check is ignored.
TEST_F(GeneralInformation, UnreadableFieldsThrow)
{
    zvtest::DdrBuilder ddr = w::CellDdr();
    // EXPP becomes one character and PROF three. The other subfields stay binary and need no
    // special data.
    ddr.Field("DSID", "Data set identification field", "RCNM!RCID!EXPP!INTU!PRSP!PROF", "(b11,b14,A(1),b11,b11,A(3))");
    ddr.Field("DSSI", "Data set structure information field", "DSTR!AALL!NALL!NOCR!NOFA", "(3b11,A(2),b14)");
    const std::string ddrBytes = ddr.Build();
    iso8211::CDataDescriptiveRecord textDdr(zvtest::AsBytes(ddrBytes));
    ASSERT_TRUE(textDdr.CreateDataDescriptions());
    // Returns the description of the failure, or "valid". Product 0 and purpose 3 take anything,
    // and all checks are set to Ignore, so only a failed read or a wrong tag can end in the catch.
    const auto check = [&](const zvtest::FieldBuilder& dsid, const zvtest::FieldBuilder* dssi)
    {
        zvtest::RecordBuilder record = w::Record(1);
        record.Field("DSID", dsid);
        if (dssi)
            record.Field("DSSI", *dssi);
        const std::string bytes = record.Build();
        pmx::CLogger log;
        try
        {
            CDataSetGeneralInformationRecord(zvtest::AsBytes(bytes), &textDdr)
                .CheckValidity(0, 3, log, s57test::AllChecks(s57::ECheckAction::Ignore));
        }
        catch (const env::CExceptionUser& e)
        {
            return e.GetDescription().toStdString();
        }
        return std::string("valid");
    };
    using zvtest::FieldBuilder;
    // The calls must follow the order and widths of the description above: RCNM, RCID, EXPP, INTU,
    // PRSP, PROF.
    const FieldBuilder good = FieldBuilder().b1(10).b4(1).Fixed("1", 1).b1(5).b1(1).Fixed("001", 3);
    // Digits as text are read like a binary byte here, "001" as 1, and a missing DSSI is no
    // failure.
    EXPECT_EQ(check(good, nullptr), "valid");
    EXPECT_EQ(check(FieldBuilder().b1(10).b4(1).Fixed("x", 1).b1(5).b1(1).Fixed("001", 3), nullptr),
              "Unable to read the Exchange Purpose");
    // 999 consists of digits only but is above 255, the most a byte can hold.
    EXPECT_EQ(check(FieldBuilder().b1(10).b4(1).Fixed("1", 1).b1(5).b1(1).Fixed("999", 3), nullptr),
              "Unable to read the Application Profile. ");
    // A record count in text form is refused, whatever it says.
    const FieldBuilder textCount = FieldBuilder().b1(2).b1(1).b1(1).Fixed("00", 2).b4(0);
    EXPECT_EQ(check(good, &textCount), "Unable to read the Cartographical Record Count");
    // The tag is looked at before any subfield, so a DSPM record is reported as the wrong record
    // and not as one with an unreadable DSID.
    EXPECT_EQ(Check<CDataSetGeneralInformationRecord>(w::Record(1).Field("DSPM", w::Dspm()).Build(), 0, 3),
              "Unexpected Level One Tag|Read: DSPM Expected: DSID");
}

TEST_F(GeneralInformation, Dump)
{
    w::SDsid dsid;
    dsid.comt = "Test cell";
    dsid.isdt = "20240315";
    const std::string base = DataSet(dsid);
    // The same bytes are dumped with and without flag 0x40, and each result has its own expected
    // text.
    s57test::ExpectDump(Dump<CDataSetGeneralInformationRecord>(base, 0), u"dsid-base.txt"_s);
    s57test::ExpectDump(Dump<CDataSetGeneralInformationRecord>(base, 0x40), u"dsid-base-comma.txt"_s);
    // An update has no DSSI, so this dump also shows that the printing copes without one.
    dsid.expp = 2;
    dsid.edtn = "0";
    s57test::ExpectDump(Dump<CDataSetGeneralInformationRecord>(DataSet(dsid, std::nullopt), 0), u"dsid-update.txt"_s);
}
} // namespace
