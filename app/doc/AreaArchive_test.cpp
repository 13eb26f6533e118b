#include "doc/AreaArchive.h"

#include "archive/Archive.h"
#include "doc/Cell_AreaData.h"
#include "doc/Feature_Point.h"
#include "doc/StationCellTesting.h"
#include "s57/Cell.h"
#include "s57/VectorPoint.h"
#include "win/FrameworkException.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Qt::StringLiterals;

namespace
{
using namespace zvtest::stations;

// A cell of one harmonic port with the given number.
std::unique_ptr<hv::CCell_AreaData> PortCell(int area, int version, const std::string& number)
{
    auto cell = std::make_unique<hv::CCell_AreaData>(area, version);
    Load(*cell, CellHeader() + Node(3, 1, 500000000) +
                    Station(10, 140, 1, 1, number + ",PORT", "", nullptr));
    return cell;
}

QByteArray Store(hv::CAreaCellMap& map)
{
    QByteArray bytes;
    arch::CArchive ar(bytes, arch::CArchive::store);
    hv::SerializeAreaCellMap(ar, map);
    ar.Close();
    return bytes;
}

void LoadAreaMap(const QByteArray& bytes, hv::CAreaCellMap& map)
{
    QByteArray copy = bytes;
    arch::CArchive ar(copy, arch::CArchive::load);
    hv::SerializeAreaCellMap(ar, map);
}

QString FirstNumber(const hv::CCell_AreaData& cell)
{
    const auto* station = dynamic_cast<const hv::CFeature_Point*>(cell.GetDiscreteFeatures().at(0));
    return station ? station->GetPortNumber() : QString();
}

TEST(AreaArchive, StoresInAreaOrderAndReadsBack)
{
    hv::CAreaCellMap map;
    map[7] = PortCell(7, 12, "700");
    map[3] = PortCell(3, 31, "300");
    const QByteArray bytes = Store(map);

    // The count, the first area, then the cell's class: a new class tag, schema 0, its name.
    const QByteArray head = QByteArray::fromHex("02000000"
                                                "03000000"
                                                "ffff"
                                                "0000"
                                                "0e00") +
                            "CCell_AreaData";
    EXPECT_EQ(bytes.left(head.size()), head);

    hv::CAreaCellMap back;
    back[1] = PortCell(1, 1, "1"); // loading replaces what was there
    LoadAreaMap(bytes, back);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back.begin()->first, 3);
    EXPECT_EQ(back.at(3)->GetDataVersion(), 31);
    EXPECT_EQ(back.at(7)->GetArea().GetNumber(), 7);
    EXPECT_EQ(FirstNumber(*back.at(3)), u"300"_s);
    EXPECT_EQ(FirstNumber(*back.at(7)), u"700"_s);
}

// Written entry by entry as the storing direction does, with area 5 listed twice.
QByteArray AreaFiveTwice()
{
    const auto first = PortCell(5, 1, "first");
    const auto second = PortCell(5, 2, "second");
    const auto other = PortCell(9, 1, "nine");
    QByteArray bytes;
    arch::CArchive ar(bytes, arch::CArchive::store);
    ar << std::uint32_t{3} << std::int32_t{5};
    ar.WriteObject(first.get());
    ar << std::int32_t{5};
    ar.WriteObject(second.get());
    ar << std::int32_t{9};
    ar.WriteObject(other.get());
    ar.Close();
    return bytes;
}

TEST(AreaArchive, FirstEntryOfAnAreaWins)
{
    hv::CAreaCellMap map;
    LoadAreaMap(AreaFiveTwice(), map);
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(FirstNumber(*map.at(5)), u"first"_s);
    EXPECT_EQ(map.at(5)->GetDataVersion(), 1);
    EXPECT_EQ(FirstNumber(*map.at(9)), u"nine"_s);
}

// An area cell whose link records find their reference stations among another cell's as well as its own.
class CBorrowingCell : public hv::CCell_AreaData
{
public:
    CBorrowingCell(int area, const hv::CCell_AreaData& lender) : CCell_AreaData(area, 1), m_lender(lender) {}
    s57::CFeature* CreateFeature_NoGeo(const s57::SFeatureContext& context) override
    {
        s57::SFeatureContext::FeatureMap both(*context.features);
        for (s57::CFeature* feature : m_lender.GetDiscreteFeatures())
            both.emplace(feature->GetLongName(), feature);
        s57::SFeatureContext borrowed = context;
        borrowed.features = &both;
        return CCell_AreaData::CreateFeature_NoGeo(borrowed);
    }

private:
    const hv::CCell_AreaData& m_lender;
};

TEST(AreaArchive, DamagedArchivesLeaveAnEmptyMap)
{
    const QByteArray good = AreaFiveTwice();
    const QByteArray count = QByteArray::fromHex("01000000");
    QByteArray plainCell;
    {
        s57::CCell cell;
        arch::CArchive ar(plainCell, arch::CArchive::store);
        ar << std::uint32_t{1} << std::int32_t{4};
        ar.WriteObject(&cell);
        ar.Close();
    }
    // The first cell's object again for a second area: WORD index of that object.
    QByteArray sameCellTwice;
    {
        const auto cell = PortCell(2, 1, "2");
        arch::CArchive ar(sameCellTwice, arch::CArchive::store);
        ar << std::uint32_t{2} << std::int32_t{2};
        ar.WriteObject(cell.get());
        ar << std::int32_t{3};
        ar.WriteObject(cell.get());
        ar.Close();
    }
    // Area 1's cell is written before area 2's cell is given a feature sharing what it holds, so the
    // shared object's stored count leaves out the second holder.
    const auto firstSharedBySecond = [](const std::function<s57::CFeature*(const hv::CCell_AreaData&)>& share)
    {
        QByteArray bytes;
        const auto first = PortCell(1, 1, "1");
        hv::CCell_AreaData second(2, 1);
        arch::CArchive ar(bytes, arch::CArchive::store);
        ar << std::uint32_t{2} << std::int32_t{1};
        ar.WriteObject(first.get());
        second.AddDiscreteFeature(share(*first));
        second.BuildSpatialIndex();
        ar << std::int32_t{2};
        ar.WriteObject(&second);
        ar.Close();
        return bytes;
    };
    // The first cell's station itself, or a new station on its node.
    const QByteArray sharedStation = firstSharedBySecond(
        [](const hv::CCell_AreaData& first) { return first.GetDiscreteFeatures().at(0); });
    const QByteArray sharedNode = firstSharedBySecond(
        [](const hv::CCell_AreaData& first) -> s57::CFeature*
        {
            const auto& station = dynamic_cast<const hv::CFeature_Point&>(*first.GetDiscreteFeatures().at(0));
            return new hv::CFeature_Point(s57::LongForeignPointer{550, 9, 1}, &station.GetPoint());
        });
    // A count of two where the cell is the station's only holder: nothing would ever free it.
    QByteArray stationOverCounted;
    {
        const auto cell = PortCell(1, 1, "1");
        s57::CFeature* station = cell->GetDiscreteFeatures().at(0);
        station->AddRef();
        arch::CArchive ar(stationOverCounted, arch::CArchive::store);
        ar << std::uint32_t{1} << std::int32_t{1};
        ar.WriteObject(cell.get());
        ar.Close();
        station->Release();
    }
    // Area 2's secondary port is predicted from area 1's port, which goes with area 1's cell.
    QByteArray referenceInAnotherCell;
    {
        const auto first = PortCell(1, 1, "1");
        CBorrowingCell second(2, *first);
        zvtest::stations::Load(second, CellHeader() + Node(3, 1, 500000000) +
                                           Station(10, 141, 2, 1, "2,SECONDARY", "", nullptr) +
                                           Link(11, 9, {1, 2}));
        ASSERT_EQ(second.GetReferenceMap().size(), 1u);
        ASSERT_EQ(second.GetReferenceMap().begin()->second, first->GetDiscreteFeatures().at(0));
        arch::CArchive ar(referenceInAnotherCell, arch::CArchive::store);
        ar << std::uint32_t{2} << std::int32_t{1};
        ar.WriteObject(first.get());
        ar << std::int32_t{2};
        ar.WriteObject(&second);
        ar.Close();
    }
    const struct
    {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"station counted above its holders", stationOverCounted},
        {"reference station of another cell", referenceInAnotherCell},
        {"station shared under a count of one", sharedStation},
        {"node shared across cells under a count of one", sharedNode},
        {"empty", QByteArray()},
        {"count beyond the file", QByteArray::fromHex("ffffffff05000000ffff")},
        {"null cell", count + QByteArray::fromHex("050000000000")},
        {"cell of another class", plainCell},
        {"one cell for two areas", sameCellTwice},
        {"truncated after the first cell", good.left(good.size() * 2 / 3)},
        {"truncated by one byte", good.chopped(1)},
    };
    for (const auto& c : cases)
    {
        hv::CAreaCellMap map;
        map[1] = PortCell(1, 1, "1");
        EXPECT_THROW(LoadAreaMap(c.bytes, map), win::CException) << c.what;
        EXPECT_TRUE(map.empty()) << c.what;
    }
    // Every shorter prefix fails the same way.
    for (qsizetype size = 0; size < good.size(); size += 7)
    {
        hv::CAreaCellMap map;
        EXPECT_THROW(LoadAreaMap(good.left(size), map), win::CException) << size;
        EXPECT_TRUE(map.empty());
    }
}
} // namespace
