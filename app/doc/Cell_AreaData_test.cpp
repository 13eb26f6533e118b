#include "doc/Cell_AreaData.h"

#include "archive/Archive.h"
#include "doc/Feature_Point.h"
#include "doc/StationCellTesting.h"
#include "mfcx/ArchiveSchema.h"
#include "s57/Catalogue.h"
#include "win/FrameworkException.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{
using namespace zvtest::stations;

std::string CellStation(std::uint16_t record, std::uint16_t objl, std::uint32_t fidn, std::uint32_t node,
                        const std::string& objnam, const std::string& data)
{
    return zvtest::stations::Station(record, objl, fidn, node, objnam, "Wales~Note\\nline~Remark", data.c_str());
}

// A harmonic port, a secondary port and a stream linked to it, a light, and a link record whose first
// pointer names no feature.
std::string StationCell()
{
    std::string b = CellHeader();
    b += Node(3, 1, 500000000) + Node(4, 2, 500100000) + Node(5, 3, 500200000) + Node(6, 4, 500300000);
    b += CellStation(10, 140, 1, 1, "100,DOVER", "0H");
    b += CellStation(11, 141, 2, 2, "101,DEAL", "0F");
    b += CellStation(12, 137, 3, 3, "S1,", "0F");
    b += CellStation(13, 75, 4, 4, "", "");
    b += Link(14, 5, {1, 2, 3});
    b += Link(15, 6, {99, 2});
    return b;
}

TEST(AreaDataCell, LoadsStationsAndTheirReferences)
{
    hv::CCell_AreaData cell(5, 3);
    Load(cell, StationCell());
    ASSERT_EQ(cell.GetDiscreteFeatures().size(), 3u); // the light and the link records make no feature
    const auto* port = ByNumber(cell, u"100"_s);
    const auto* secondary = ByNumber(cell, u"101"_s);
    const auto* stream = ByNumber(cell, u"S1"_s);
    ASSERT_TRUE(port && secondary && stream);
    EXPECT_EQ(port->GetKind(), 4);
    EXPECT_EQ(port->GetStationName(), u"Dover"_s);
    EXPECT_EQ(secondary->GetKind(), 1);
    EXPECT_EQ(stream->GetKind(), 5);
    EXPECT_EQ(port->GetCell(), &cell);
    EXPECT_EQ(port->GetReferenceFeature(), nullptr);
    EXPECT_EQ(secondary->GetReferenceFeature(), port);
    EXPECT_EQ(stream->GetReferenceFeature(), port);
    EXPECT_EQ(cell.GetReferenceMap().size(), 2u);
    EXPECT_EQ(cell.GetAreaShortName(), hv::CAreaNumber(5).GetShortName());
    EXPECT_EQ(port->GetArea().GetNumber(), 5);
    EXPECT_EQ(port->GetAreaName(), hv::CAreaNumber(5).GetLongName());
    EXPECT_EQ(secondary->GetNotePageText(u"|"_s), u"Note|line"_s);
    EXPECT_EQ(secondary->GetNotes(u"|"_s), u"Remark"_s);

    // The catalogue's own row for the station data stays as it is.
    hv::RegisterStationAttribute();
    EXPECT_EQ(s57::GetAttributeAcronym(45000), u"ostrhv"_s);
}

TEST(AreaDataCell, ArchiveKeepsAreaVersionAndReferencesAndRefusesSchema2)
{
    hv::CCell_AreaData cell(5, 3);
    Load(cell, StationCell());
    QByteArray bytes;
    {
        arch::CArchive ar(bytes, arch::CArchive::store);
        ar.WriteObject(&cell);
        ar.Close();
    }
    {
        arch::CArchive ar(bytes, arch::CArchive::load);
        std::unique_ptr<arch::CObject> object(ar.ReadObject(ARCH_RUNTIME_CLASS(hv::CCell_AreaData)));
        auto* back = dynamic_cast<hv::CCell_AreaData*>(object.get());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetArea().GetNumber(), 5);
        EXPECT_EQ(back->GetDataVersion(), 3);
        const auto* port = ByNumber(*back, u"100"_s);
        const auto* secondary = ByNumber(*back, u"101"_s);
        ASSERT_TRUE(port && secondary);
        EXPECT_EQ(port->GetCell(), back);
        EXPECT_EQ(secondary->GetReferenceFeature(), port);
        EXPECT_EQ(back->GetReferenceMap().size(), 2u);
    }

    // The cell's own schema byte sits before data version 3, area 5 and the 2 references.
    const QByteArray tail("\x01\x03\0\0\0\x05\0\0\0\x02\0\0\0", 13);
    const qsizetype at = bytes.lastIndexOf(tail);
    ASSERT_GT(at, 0);
    bytes[at] = 2;
    arch::CArchive ar(bytes, arch::CArchive::load);
    EXPECT_THROW(ar.ReadObject(ARCH_RUNTIME_CLASS(hv::CCell_AreaData)), mfcx::CArchiveSchemaException);
}
} // namespace

namespace
{
// Stores as a plain area cell, but its stations name another cell as theirs.
class CForeignCell : public hv::CCell_AreaData
{
public:
    CForeignCell() : CCell_AreaData(5, 3) {}
    s57::CFeature* CreateFeature_Point(const s57::SFeatureContext& context) override
    {
        return new hv::CFeature_Port_Harmonic(context, &m_other);
    }
    hv::CCell_AreaData m_other{6, 3};
};

// A station whose cell reference makes a cell of its own would leave that cell owned by nobody.
TEST(AreaDataCell, ArchiveRefusesAStationOfAnotherCell)
{
    CForeignCell cell;
    Load(cell, StationCell());
    ASSERT_FALSE(cell.GetDiscreteFeatures().empty());
    QByteArray bytes;
    {
        arch::CArchive ar(bytes, arch::CArchive::store);
        ar.WriteObject(&cell);
        ar.Close();
    }
    arch::CArchive ar(bytes, arch::CArchive::load);
    EXPECT_THROW(ar.ReadObject(ARCH_RUNTIME_CLASS(hv::CCell_AreaData)), win::CArchiveException);
}
} // namespace
