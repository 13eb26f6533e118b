/*
 * Turns chart records into ISO 8211 fields and strings them together into sample files. CellDdr
 * declares the format of each field, and the functions after it append values in that same order
 * and width; nothing compares the two, so a changed format needs the matching change in its
 * writer. Each writer returns a FieldBuilder that the caller can still alter before
 * RecordBuilder::Field stores its bytes. SampleCell joins a DDR with data records that point at
 * one another, and SampleFiles alters that cell or builds short files of its own.
 */
#include "testing/iso8211/S57Writer.h"

namespace zvtest::s57w
{
DdrBuilder CellDdr()
{
    DdrBuilder ddr;
    // Each pair is parent then child, and together they form the tree under 0001. A field added to
    // the DDR later gets a description but no place in this tree.
    ddr.ControlField("Chart cell", "0001",
                     {{"0001", "DSID"}, {"DSID", "DSSI"}, {"0001", "DSPM"}, {"0001", "VRID"},
                      {"VRID", "ATTV"}, {"VRID", "VRPC"}, {"VRID", "VRPT"}, {"VRID", "SGCC"},
                      {"VRID", "SG2D"}, {"VRID", "SG3D"}, {"VRID", "ARCC"}, {"ARCC", "AR2D"},
                      {"0001", "FRID"}, {"FRID", "FOID"}, {"FRID", "ATTF"}, {"FRID", "NATF"},
                      {"FRID", "FFPC"}, {"FRID", "FFPT"}, {"FRID", "FSPC"}, {"FRID", "FSPT"}});
    // The braced form selects the SFieldDescription overload, whose fourth member replaces the
    // derived controls; without it this field would get "1600;&".
    ddr.Field("0001", {"ISO 8211 Record Identifier", "", "(b12)", "0100;&   "});
    ddr.Field("DSID", "Data set identification field",
              "RCNM!RCID!EXPP!INTU!DSNM!EDTN!UPDN!UADT!ISDT!STED!PRSP!PSDN!PRED!PROF!AGEN!COMT",
              "(b11,b14,2b11,3A,2A(8),R(4),b11,2A,b11,b12,A)");
    ddr.Field("DSSI", "Data set structure information field",
              "DSTR!AALL!NALL!NOMR!NOCR!NOGR!NOLR!NOIN!NOCN!NOED!NOFA", "(3b11,8b14)");
    ddr.Field("DSPM", "Data set parameter field",
              "RCNM!RCID!HDAT!VDAT!SDAT!CSCL!DUNI!HUNI!PUNI!COUN!COMF!SOMF!COMT",
              "(b11,b14,3b11,b14,4b11,2b14,A)");
    ddr.Field("VRID", "Vector record identifier field", "RCNM!RCID!RVER!RUIN", "(b11,b14,b12,b11)");
    ddr.Field("ATTV", "Vector record attribute field", "*ATTL!ATVL", "(b12,A)");
    ddr.Field("VRPC", "Vector record pointer control field", "VPUI!VPIX!NVPT", "(b11,2b12)");
    ddr.Field("VRPT", "Vector record pointer field", "*NAME!ORNT!USAG!TOPI!MASK", "(B(40),4b11)");
    ddr.Field("SGCC", "Coordinate control field", "CCUI!CCIX!CCNC", "(b11,2b12)");
    // The '*' would derive "2600;&", so the coordinate fields state their controls in full, padded
    // to the 9 characters that the leader announces.
    ddr.Field("SG2D", {"2-D coordinate field", "*YCOO!XCOO", "(2b24)", "2500;&   "});
    ddr.Field("SG3D", {"3-D coordinate (sounding array) field", "*YCOO!XCOO!VE3D", "(3b24)", "2500;&   "});
    ddr.Field("ARCC", "Arc/curve definition field", "ATYP!SURF!ORDR!RESO!FPMF", "(3b11,2b14)");
    ddr.Field("AR2D", {"Arc coordinates field", "*STPT!CTPT!ENPT*YCOO!XCOO", "(2b24)", "2500;&   "});
    ddr.Field("FRID", "Feature record identifier field", "RCNM!RCID!PRIM!GRUP!OBJL!RVER!RUIN",
              "(b11,b14,2b11,2b12,b11)");
    ddr.Field("FOID", "Feature object identifier field", "AGEN!FIDN!FIDS", "(b12,b14,b12)");
    ddr.Field("ATTF", "Feature record attribute field", "*ATTL!ATVL", "(b12,A)");
    // Empty controls keep the derived ones, and the escape completes them to "2600;&%/A". This
    // marks the text as two-byte, which NationalAttributes must match.
    ddr.Field("NATF", {"Feature record national attribute field", "*ATTL!ATVL", "(b12,A)", "", "%/A"});
    ddr.Field("FFPC", "Feature record to feature object pointer control field", "FFUI!FFIX!NFPT",
              "(b11,2b12)");
    ddr.Field("FFPT", "Feature record to feature object pointer field", "*LNAM!RIND!COMT", "(B(64),b11,A)");
    ddr.Field("FSPC", "Feature record to spatial record pointer control field", "FSUI!FSIX!NSPT",
              "(b11,2b12)");
    ddr.Field("FSPT", "Feature record to spatial record pointer field", "*NAME!ORNT!USAG!MASK",
              "(B(40),3b11)");
    return ddr;
}

RecordBuilder Record(std::uint16_t identifier)
{
    RecordBuilder record;
    // The identifier is two bytes plus the field terminator: Record(1) starts with the field 01 00
    // 1E.
    record.Field("0001", FieldBuilder().b2(identifier));
    return record;
}

FieldBuilder Dsid(const SDsid& d)
{
    FieldBuilder f;
    // Texts declared A end with a unit terminator, while the dates and the edition of the standard
    // are A(8) and R(4) and have none. Their width must be exact, or a reader would take the next
    // subfield from the wrong byte.
    f.b1(d.rcnm).b4(d.rcid).b1(d.expp).b1(d.intu).A(d.dsnm).A(d.edtn).A(d.updn).Fixed(d.uadt, 8).Fixed(d.isdt,
                                                                                                       8);
    f.Fixed(d.sted, 4).b1(d.prsp).A(d.psdn).A(d.pred).b1(d.prof).b2(d.agen).A(d.comt);
    return f;
}

FieldBuilder Dssi(const SDssi& d)
{
    FieldBuilder f;
    f.b1(d.dstr).b1(d.aall).b1(d.nall);
    // The order of this list is the order in the record. With the three bytes before it the field
    // holds 3 + 8 * 4 = 35 bytes and a terminator.
    for (const std::uint32_t count : {d.nomr, d.nocr, d.nogr, d.nolr, d.noin, d.nocn, d.noed, d.nofa})
        f.b4(count);
    return f;
}

FieldBuilder Dspm(const SDspm& d)
{
    FieldBuilder f;
    f.b1(d.rcnm).b4(d.rcid).b1(d.hdat).b1(d.vdat).b1(d.sdat).b4(d.cscl);
    f.b1(d.duni).b1(d.huni).b1(d.puni).b1(d.coun).b4(d.comf).b4(d.somf).A(d.comt);
    return f;
}

FieldBuilder Vrid(std::uint8_t rcnm, std::uint32_t rcid, std::uint16_t rver, std::uint8_t ruin)
{
    return FieldBuilder().b1(rcnm).b4(rcid).b2(rver).b1(ruin);
}

FieldBuilder Attributes(const std::vector<std::pair<std::uint16_t, std::string>>& attributes)
{
    FieldBuilder f;
    // The pair 187, "1" becomes BB 00 31 1F. An empty value still writes its code and unit
    // terminator, and an empty list leaves a field with only its terminator.
    for (const auto& [code, value] : attributes)
        f.b2(code).A(value);
    return f;
}

FieldBuilder NationalAttributes(const std::vector<std::pair<std::uint16_t, std::u16string>>& attributes)
{
    FieldBuilder f;
    for (const auto& [code, value] : attributes)
        f.b2(code).Ucs2(value);
    // The field terminator is 1E 00 here, in step with the two-byte units, even when the list is
    // empty.
    return f.TwoByteTerminator();
}

FieldBuilder Vrpt(const std::vector<SPointer>& pointers)
{
    FieldBuilder f;
    // Nine bytes per pointer: a five-byte name and four single bytes.
    for (const SPointer& p : pointers)
        f.Name(p.rcnm, p.rcid).b1(p.ornt).b1(p.usag).b1(p.topi).b1(p.mask);
    return f;
}

FieldBuilder Fspt(const std::vector<SPointer>& pointers)
{
    FieldBuilder f;
    for (const SPointer& p : pointers)
        f.Name(p.rcnm, p.rcid).b1(p.ornt).b1(p.usag).b1(p.mask);
    return f;
}

FieldBuilder Sg2d(const std::vector<std::pair<std::int32_t, std::int32_t>>& yx)
{
    FieldBuilder f;
    // Y comes before X, as the descriptor *YCOO!XCOO declares, so each pair is latitude-like first
    // and takes eight bytes.
    for (const auto& [y, x] : yx)
        f.s4(y).s4(x);
    return f;
}

FieldBuilder Sg3d(const std::vector<std::array<std::int32_t, 3>>& yxz)
{
    FieldBuilder f;
    for (const auto& point : yxz)
        f.s4(point[0]).s4(point[1]).s4(point[2]);
    return f;
}

FieldBuilder Arcc(std::uint8_t atyp, std::uint8_t surf, std::uint8_t ordr, std::uint32_t reso,
                  std::uint32_t fpmf)
{
    return FieldBuilder().b1(atyp).b1(surf).b1(ordr).b4(reso).b4(fpmf);
}

FieldBuilder Ar2d(const std::vector<std::array<std::int32_t, 6>>& arcs)
{
    FieldBuilder f;
    for (const auto& arc : arcs)
    {
        for (const std::int32_t value : arc)
            f.s4(value);
    }
    return f;
}

FieldBuilder Frid(const SFrid& d)
{
    return FieldBuilder().b1(d.rcnm).b4(d.rcid).b1(d.prim).b1(d.grup).b2(d.objl).b2(d.rver).b1(d.ruin);
}

FieldBuilder Foid(std::uint16_t agen, std::uint32_t fidn, std::uint16_t fids)
{
    return FieldBuilder().b2(agen).b4(fidn).b2(fids);
}

FieldBuilder Ffpt(const std::vector<SFeaturePointer>& pointers)
{
    FieldBuilder f;
    for (const SFeaturePointer& p : pointers)
        f.b2(p.agen).b4(p.fidn).b2(p.fids).b1(p.rind).A(p.comt);
    return f;
}

FieldBuilder UpdateControl(std::uint8_t instruction, std::uint16_t index, std::uint16_t count)
{
    // One layout, "(b11,2b12)", serves all the control fields, so the caller picks the tag.
    return FieldBuilder().b1(instruction).b2(index).b2(count);
}
} // namespace zvtest::s57w

namespace zvtest::s57w
{
namespace
{
// Takes the DDR as a parameter so that the same data records can follow a changed one. The records
// refer to each other by name: edge 130/3 to nodes 120/1 and 120/2, feature 7 to that edge, and
// feature 8 to node 110/4. Renumbering one record means changing its pointers too.
std::string SampleCell(const DdrBuilder& ddr)
{
    std::string cell = ddr.Build();
    cell += Record(1).Field("DSID", Dsid()).Field("DSSI", Dssi()).Build();
    cell += Record(2).Field("DSPM", Dspm()).Build();
    cell += Record(3).Field("VRID", Vrid(120, 1)).Field("SG2D", Sg2d({{5000000, -1000000}})).Build();
    cell += Record(4).Field("VRID", Vrid(120, 2)).Field("SG2D", Sg2d({{5001000, -1000000}})).Build();
    // The arc runs from Y 5000000 to 5001000 at X -1000000, so its ends coincide with the two
    // connected nodes written above.
    cell += Record(5)
                .Field("VRID", Vrid(130, 3))
                .Field("VRPT", Vrpt({{120, 1, 1, 1, 255, 255}, {120, 2, 1, 1, 255, 255}}))
                .Field("SG2D", Sg2d({{5000200, -1000100}, {5000400, -1000200}, {5000600, -1000100}}))
                .Field("ARCC", Arcc())
                .Field("AR2D", Ar2d({{5000000, -1000000, 5000500, -1000000, 5001000, -1000000}}))
                .Build();
    cell += Record(6)
                .Field("VRID", Vrid(110, 4))
                .Field("SG3D", Sg3d({{5000100, -1000100, 125}, {5000200, -1000200, -31}}))
                .Field("ATTV", Attributes({{187, "1"}}))
                .Build();
    SFrid frid;
    frid.rcid = 7;
    frid.prim = 2;
    frid.objl = 30;
    cell += Record(7)
                .Field("FRID", Frid(frid))
                .Field("FOID", Foid(550, 1234, 1))
                .Field("ATTF", Attributes({{116, "Harbour"}, {131, "3"}}))
                .Field("NATF", NationalAttributes({{300, u"Hafen \u00e9"}}))
                .Field("FSPT", Fspt({{130, 3, 1, 1, 0, 2}}))
                .Field("FFPT", Ffpt({{550, 1235, 1, 2, ""}}))
                .Build();
    // The struct is reused, so members not set here keep their values. Record 7 is unaffected, as
    // its bytes are already in the cell.
    frid.rcid = 8;
    frid.prim = 1;
    frid.objl = 75;
    cell += Record(8)
                .Field("FRID", Frid(frid))
                .Field("FOID", Foid(550, 1235, 1))
                .Field("ATTF", Attributes({{75, "3"}, {90, "0x1F"}, {180, "  00123"}, {181, "-1"}}))
                .Field("ATTF", Attributes({{182, ""}, {183, "65536"}}))
                .Field("FSPT", Fspt({{110, 4, 255, 255, 0, 255}}))
                .Build();
    return cell;
}
} // namespace

std::vector<std::pair<std::string, std::string>> SampleFiles()
{
    std::vector<std::pair<std::string, std::string>> files;
    const std::string cell = SampleCell(CellDdr());
    files.emplace_back("cell", cell);
    files.emplace_back("cell-truncated", cell.substr(0, cell.size() * 2 / 3));

    std::string badDigits = cell;
    // The DDR's first five digits are its length and thus the offset of the first data record. The
    // replacement hits the second and third digit of that record's length, so "00210" would become
    // "0x?10". This needs a DDR that states its length; 00000 would point back at the DDR itself.
    const std::size_t ddrLength = static_cast<std::size_t>(std::stoul(cell.substr(0, 5)));
    badDigits.replace(ddrLength + 1, 2, "x?");
    files.emplace_back("cell-bad-leader-digits", badDigits);

    DdrBuilder odd = CellDdr();
    // Descriptions are stored without being parsed, so the open parentheses and the huge repeat
    // count reach the file unchanged. Only XXA3 also gets data, in record 9.
    odd.Field("XXA1", "Unbalanced", "A!B", "(A,(b11");
    odd.Field("XXA2", "Absurd repeat", "A", "(999999999A)");
    odd.Field("XXA3", "Text numbers", "*A!B!C", "(I(5),R,A(3))");
    odd.InlineCodeExtension('E');
    std::string oddCell = SampleCell(odd);
    oddCell +=
        Record(9)
            .Field(
                "XXA3",
                FieldBuilder().Fixed("00042", 5).A("1.5").Fixed("abc", 3).Fixed("-0001", 5).A("x").Raw("z"))
            .Build();
    files.emplace_back("odd-descriptions", oddCell);

    RecordBuilder noDirectoryEnd = Record(10);
    // Leader() returns the leader and ends the chain, so the builder needs a name to be built
    // afterwards. The fields of 3 and 13 bytes make two 7-byte entries, and without the terminator
    // the base address is 24 + 14 = 38.
    noDirectoryEnd.Field("FRID", Frid()).Leader().directoryTerminator = false;
    noDirectoryEnd.Leader().lengthFromDirectory = true;
    files.emplace_back("directory-without-terminator", CellDdr().Build() + noDirectoryEnd.Build());

    // The directory takes its lengths from the bytes present, so it still agrees with these
    // fields; only the terminators are absent. NATF also carries three text bytes, which do not
    // divide into two-byte units.
    const std::string broken =
        CellDdr().Build() + Record(11)
                                .Field("FRID", Frid().NoTerminator())
                                .Field("ATTF", FieldBuilder().b2(1).Raw("open").NoTerminator())
                                .Field("NATF", FieldBuilder().b2(1).Raw("odd").NoTerminator())
                                .Build();
    files.emplace_back("fields-without-terminators", broken);

    DdrBuilder level1;
    // FieldControlLength must come before Field, which sizes the controls as it adds them. With
    // length 0 the description is just "Texts" and a terminator. The data record has no 0001 field
    // because it does not come from Record.
    level1.InterchangeLevel('1').FieldControlLength(0).Field("TEXT", "Texts", "", "");
    files.emplace_back("level-1",
                       level1.Build() + RecordBuilder().Field("TEXT", FieldBuilder().A("x")).Build());
    return files;
}
} // namespace zvtest::s57w
