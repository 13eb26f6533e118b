/*
 * Checks which pages a station's sheet gets and in which order. Stations are built in memory, a
 * predictor is put on them, and the run-time types of the pages made are compared with a list of
 * expected types. Further tests go through the installed makers with real sheets and place a
 * single page in an ordinary widget.
 */
#include "doc/widgets/PredictorPages.h"

#include "doc/Feature_Point.h"
#include "doc/PredictorPort.h"
#include "doc/PredictorStream.h"
#include "doc/PropSheet.h"
#include "doc/widgets/StationPages.h"
#include "mfcx/widgets/XPropSheet.h"
#include "testing/widgets/WidgetTest.h"

#include <QVBoxLayout>

#include <bit>
#include <typeinfo>

using namespace Qt::StringLiterals;

namespace
{
class PredictorPages : public zvtest::WidgetTest
{
};

// The two kinds get identifiers that differ in the middle number, so a test can hold one of each.
// The inform text is what decides whether the station has a note.
std::unique_ptr<hv::CFeature_Point> MakeStation(bool stream, const QString& inform)
{
    std::unique_ptr<hv::CFeature_Point> station;
    if (stream)
        station =
            std::make_unique<hv::CFeature_Stream_NonHarmonic>(s57::LongForeignPointer{550, 1, 1}, nullptr);
    else
        station = std::make_unique<hv::CFeature_Port_Harmonic>(s57::LongForeignPointer{550, 2, 1}, nullptr);
    station->GetAttributes().Pack({{hv::AttributeObjectName, u"1,X"_s}, {hv::AttributeInformation, inform}});
    return station;
}

// A port predictor with the page mask the test gives.
class CMaskedPort : public hv::CPredictorPortHarmonic
{
public:
    CMaskedPort(hv::CFeature_Point* feature, std::uint32_t mask) : CPredictorPortHarmonic(feature)
    {
        // Set after the base constructor, so it replaces whatever that left. It holds because
        // these tests never open this predictor's own sheet, which is when a port works out its
        // mask.
        m_PageMask = mask;
    }
};

// typeid on the dereferenced page gives the class of the object, not of the pointer, so a page of
// a derived or neighbouring class does not pass. The list must hold no null pointer.
std::vector<std::string> Types(const hv::StationPageList& pages)
{
    std::vector<std::string> names;
    for (const auto& page : pages)
        names.push_back(typeid(*page).name());
    return names;
}

// The pack expands from left to right, so the template arguments state the expected order as well
// as the types.
template <class... Pages> std::vector<std::string> Expected()
{
    return {typeid(Pages).name()...};
}

TEST_F(PredictorPages, PortPagesFollowTheMaskInOrder)
{
    const auto station = MakeStation(false, u"Region"_s);
    mfcx::CXPropSheet sheet;
    CNotices* const notices = reinterpret_cast<CNotices*>(&sheet); // only passed on
    const struct
    {
        // Bit 0 is the graph and bit 11 the notice. 0xA01 has bits 0, 9 and 11 set, hence graph,
        // astro and notice; 0xE02 has bits 1, 9, 10 and 11.
        std::uint32_t mask;
        std::vector<std::string> types;
    } cases[] = {
        {0xFFF, Expected<hv::CPortPageGraph, hv::CPortPageExtreme, hv::CPortPageHeightsTable,
                         hv::CPortPageAbsolutes, hv::CPortPageClearance, hv::CPortPageClearanceDiagram,
                         hv::CPortPageSafe, hv::CPortPageStats, hv::CPortPageExtremeStats,
                         hv::CFeaturePageAstro, hv::CFeaturePageNote, hv::CPortPageNotice>()},
        {0xA01, Expected<hv::CPortPageGraph, hv::CFeaturePageAstro, hv::CPortPageNotice>()},
        {0xE02,
         Expected<hv::CPortPageExtreme, hv::CFeaturePageAstro, hv::CFeaturePageNote, hv::CPortPageNotice>()},
    };
    for (const auto& c : cases)
    {
        // Declared before the pages, so it outlives them; they keep a plain pointer to it.
        CMaskedPort port(station.get(), c.mask);
        const hv::StationPageList pages = hv::MakePortPages(port, &sheet, notices);
        EXPECT_EQ(Types(pages), c.types) << std::hex << c.mask;
        for (const auto& page : pages)
        {
            // The cast is unchecked and relies on every page made here deriving from
            // CPredictorPage.
            EXPECT_EQ(static_cast<hv::CPredictorPage&>(*page).GetPredictor(), &port);
            if (auto* extreme = dynamic_cast<hv::CPortPageExtreme*>(page.get()))
            {
                // Tested both ways: 0xFFF has the graph bit, 0xE02 has the extremes page without
                // it. 0xA01 has no extremes page and skips this.
                EXPECT_EQ(extreme->HasGraphPage(), (c.mask & 1) != 0);
            }
            if (auto* clearance = dynamic_cast<hv::CPortPageClearance*>(page.get()))
            {
                EXPECT_EQ(clearance->GetOwnerSheet(), &sheet);
            }
            if (auto* notice = dynamic_cast<hv::CPortPageNotice*>(page.get()))
            {
                EXPECT_EQ(notice->GetNotices(), notices);
            }
        }
    }
    CMaskedPort port(station.get(), 0xA01);
    hv::AddPortPages(port, sheet, nullptr);
    // The pages made in the loop were never added to the sheet, so the count is that of the three
    // bits in 0xA01.
    EXPECT_EQ(sheet.GetPageCount(), 3);
}

TEST_F(PredictorPages, StreamPagesWithAndWithoutANote)
{
    for (const bool note : {false, true})
    {
        // The text starting with a tilde yields a note, the plain region name does not.
        const auto station = MakeStation(true, note ? u"~A note"_s : u"North Sea"_s);
        hv::CPredictorStreamNonHarmonic stream(station.get());
        std::vector<std::string> types = Expected<hv::CStreamPageVector, hv::CStreamPageTidalDiamond,
                                                  hv::CStreamPageRateTable, hv::CFeaturePageAstro>();
        if (note)
            types.push_back(typeid(hv::CFeaturePageNote).name());
        EXPECT_EQ(Types(hv::MakeStreamPages(stream)), types);
        // Made after the predictor, so the sheet and its pages go first.
        mfcx::CXPropSheet sheet;
        hv::AddStreamPages(stream, sheet);
        EXPECT_EQ(sheet.GetPageCount(), note ? 5 : 4);
    }
}

TEST_F(PredictorPages, OpenedSheetsGetTheirPagesOnceInstalled)
{
    const auto streamStation = MakeStation(true, u"~A note"_s);
    const auto portStation = MakeStation(false, u"Region"_s);
    hv::CPredictorStreamNonHarmonic stream(streamStation.get());
    hv::CPredictorPortHarmonic port(portStation.get());

    // Without the page library a sheet opens bare.
    ASSERT_TRUE(stream.OpenPropertySheet(nullptr, false));
    EXPECT_EQ(stream.GetPropertySheet()->GetPageCount(), 0);
    // The bare sheet has to go, so that the next opening makes a new one and runs the installed
    // makers.
    stream.DestroyPropertySheet();

    hv::InstallStationPages(nullptr);
    ASSERT_TRUE(stream.OpenPropertySheet(nullptr, false));
    EXPECT_EQ(stream.GetPropertySheet()->GetPageCount(), 5);
    ASSERT_TRUE(port.OpenPropertySheet(nullptr, false));
    // The mask is worked out as the sheet is made.
    EXPECT_EQ(port.GetPropertySheet()->GetPageCount(), std::popcount(port.GetPageMask()));
    // Without this, a mask of 0 and an empty sheet would satisfy the comparison above.
    EXPECT_GT(port.GetPropertySheet()->GetPageCount(), 0);
    stream.DestroyPropertySheet();
    port.DestroyPropertySheet();
    // The makers are global state. Empty ones restore the bare sheets that the start of this test
    // counts on.
    hv::SetStationPageMakers({});
}

TEST_F(PredictorPages, APageStandsInAPlainHost)
{
    const auto station = MakeStation(false, u"Region"_s);
    CMaskedPort port(station.get(), 0xA01);
    // No sheet is needed: bit 4, the clearance page, is not in 0xA01. The front page is the graph.
    const hv::StationPageList pages = hv::MakePortPages(port, nullptr, nullptr);
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    // The layout makes the page a child of the host, although the list still owns it through a
    // shared pointer.
    layout->addWidget(pages.front().get());
    host.resize(300, 200);
    host.show();
    EXPECT_TRUE(pages.front()->isVisible());
    layout->removeWidget(pages.front().get());
    // A QWidget deletes its children, and the host is destroyed before the list. Taking the page
    // out of the layout leaves its parent unchanged, so without this line the page would be
    // deleted twice.
    pages.front()->setParent(nullptr);
}
} // namespace
