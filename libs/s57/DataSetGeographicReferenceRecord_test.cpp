/*
 * Checks the readers, the validity check and the dump of the DSPM record on records built in
 * memory. Parameters() makes the bytes from a struct whose defaults form a valid base cell, so
 * each case states only its deviation. Failures that need an unreadable subfield use field
 * descriptions made in the test, since the fixture's own describe every byte subfield as binary.
 */
#include "s57/DataSetGeographicReferenceRecord.h"

#include "s57/Catalogue.h"
#include "s57/RecordTesting.h"

#include <functional>

using namespace Qt::StringLiterals;
using s57::CDataSetGeographicReferenceRecord;
namespace w = zvtest::s57w;

namespace
{
// The record number 2 follows the order in a cell, where DSPM comes after the DSID record.
std::string Parameters(const w::SDspm& dspm = {})
{
    return w::Record(2).Field("DSPM", w::Dspm(dspm)).Build();
}

using GeographicReference = s57test::RecordKinds;

TEST_F(GeographicReference, Readers)
{
    const std::string bytes = Parameters();
    const CDataSetGeographicReferenceRecord record(zvtest::AsBytes(bytes), &m_ddr);
    // One variable serves both datums. Their defaults differ, 17 and 23, so a second read that
    // wrote nothing would be noticed.
    std::uint8_t byte = 0;
    EXPECT_EQ(record.GetVerticalDatum(byte), iso8211::eDataValid);
    EXPECT_EQ(byte, 17);
    EXPECT_EQ(record.GetSoundingDatum(byte), iso8211::eDataValid);
    EXPECT_EQ(byte, 23);
    std::uint32_t value = 0;
    EXPECT_EQ(record.GetCompilationScale(value), iso8211::eDataValid);
    EXPECT_EQ(value, 50000u);
    EXPECT_EQ(record.GetCoordinateMultiplicationFactor(value), iso8211::eDataValid);
    EXPECT_EQ(value, 10000000u);
}

TEST_F(GeographicReference, CheckValidity)
{
    struct SCase
    {
        const char* name;
        std::function<void(w::SDspm&)> change;
        int product;
        int exchangePurpose;
        std::string outcome;
    };
    // One wrong value per case, which ties each message to its subfield. The update case has
    // faultless data and fails on the expected purpose alone. SOMF 1 is refused for product 1 and
    // accepted for product 80.
    const SCase cases[] = {
        {"base cell", [](w::SDspm&) {}, 1, 1, "valid"},
        {"in an update", [](w::SDspm&) {}, 1, 2, "Unexpected DSPM record|DSPM only appears in base cells"},
        {"RCNM", [](w::SDspm& d) { d.rcnm = 10; }, 1, 1, "Unexpected Record Name: |10"},
        {"HDAT", [](w::SDspm& d) { d.hdat = 1; }, 1, 1, "Unexpected Horizontal Geodetic Datum: |1"},
        {"DUNI", [](w::SDspm& d) { d.duni = 2; }, 1, 1, "Unexpected Units of Depth Measurement: |2"},
        {"HUNI", [](w::SDspm& d) { d.huni = 2; }, 1, 1, "Unexpected Units of Height Measurement: |2"},
        {"PUNI", [](w::SDspm& d) { d.puni = 2; }, 1, 1, "Unexpected Units of Positional Accuracy: |2"},
        {"COUN", [](w::SDspm& d) { d.coun = 2; }, 1, 1, "Unexpected Coordinate Units: |2"},
        {"SOMF of an ENC", [](w::SDspm& d) { d.somf = 1; }, 1, 1, "Unexpected 3D (Sounding) Multiplication Factor: |1"},
        {"SOMF of the overlay", [](w::SDspm& d) { d.somf = 1; }, 80, 1, "valid"},
        {"SOMF grouped", [](w::SDspm& d) { d.somf = 10000; }, 1, 1,
         "Unexpected 3D (Sounding) Multiplication Factor: |10,000"},
    };
    // Needed for the last case, where 10000 must appear as 10,000 whatever the machine's own
    // locale.
    const pmx::CScopedLocaleProvider english(pmx::CFixedLocaleProvider::EnglishUS());
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        w::SDspm dspm;
        c.change(dspm);
        EXPECT_EQ(Check<CDataSetGeographicReferenceRecord>(Parameters(dspm), c.product, c.exchangePurpose), c.outcome);
    }

    // With every value check off, only what can't be read fails.
    w::SDspm odd;
    // Three values that would each be reported under the default settings.
    odd.rcnm = 10;
    odd.hdat = 9;
    odd.somf = 1;
    EXPECT_EQ(Check<CDataSetGeographicReferenceRecord>(Parameters(odd), 1, 1,
                                                      s57test::AllChecks(s57::ECheckAction::Ignore)),
              "valid");
    EXPECT_EQ(Check<CDataSetGeographicReferenceRecord>(w::Record(2).Field("DSID", w::Dsid()).Build(), 1, 1),
              "Unexpected Level One Tag|Read: DSID Expected: DSPM");

    zvtest::DdrBuilder ddr = w::CellDdr();
    // DUNI is described as two characters of text, and the subfields after it are left out. RCNM
    // and HDAT are read before it and are fine, so the check stops at DUNI and never gets to the
    // missing ones.
    ddr.Field("DSPM", "Data set parameter field", "RCNM!RCID!HDAT!DUNI", "(b11,b14,b11,A(2))");
    const std::string ddrBytes = ddr.Build();
    iso8211::CDataDescriptiveRecord textDdr(zvtest::AsBytes(ddrBytes));
    ASSERT_TRUE(textDdr.CreateDataDescriptions());
    // Record name 20, number 1 and datum 2, then "1x", which starts with a digit but is not a
    // number.
    const std::string bytes =
        w::Record(2).Field("DSPM", zvtest::FieldBuilder().b1(20).b4(1).b1(2).Fixed("1x", 2)).Build();
    pmx::CLogger log;
    try
    {
        CDataSetGeographicReferenceRecord(zvtest::AsBytes(bytes), &textDdr)
            .CheckValidity(1, 1, log, s57test::AllChecks(s57::ECheckAction::Ignore));
        // Reached only when nothing was thrown; without it the test would pass silently in that
        // case.
        ADD_FAILURE() << "an unreadable DUNI passed";
    }
    catch (const env::CExceptionUser& e)
    {
        EXPECT_EQ(e.GetDescription(), u"Unable to read the Units of Depth Measurement"_s);
        // The details must carry the reason for the failed read, here the text of eBadNumber.
        EXPECT_EQ(e.GetDetails(), QString::fromLatin1(iso8211::GetStatusText(iso8211::eBadNumber)));
    }
}

TEST_F(GeographicReference, Dump)
{
    w::SDspm dspm;
    dspm.comt = "Parameters";
    // Seven digits, so that the scale in the dump shows how large numbers are grouped.
    dspm.cscl = 1234567;
    s57test::ExpectDump(Dump<CDataSetGeographicReferenceRecord>(Parameters(dspm), 0), u"dspm.txt"_s);

    // Without COMT no comment line; an unreadable VDAT shows 0 with the catalogue's text for 0.
    zvtest::DdrBuilder ddr = w::CellDdr();
    // The description ends at VDAT, so the scale, the factor and the units can't be read either,
    // and the dump still has to run to its end.
    ddr.Field("DSPM", "Data set parameter field", "RCNM!RCID!VDAT", "(b11,b14,A(1))");
    const std::string ddrBytes = ddr.Build();
    iso8211::CDataDescriptiveRecord shortDdr(zvtest::AsBytes(ddrBytes));
    ASSERT_TRUE(shortDdr.CreateDataDescriptions());
    const std::string bytes = w::Record(2).Field("DSPM", zvtest::FieldBuilder().b1(20).b4(7).Fixed("x", 1)).Build();
    const CDataSetGeographicReferenceRecord record(zvtest::AsBytes(bytes), &shortDdr);
    QString text;
    QTextStream out(&text);
    record.DumpText(out, 0);
    out.flush();
    // The expected text comes from the catalogue, so a change of its wording for 0 does not break
    // the test.
    EXPECT_TRUE(text.contains(u" Vertical Datum: 0 ("_s + s57::GetEnumValueText(185, 0) + u")\n"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"Comments"_s));
}
} // namespace
