// The clearance diagram page over bundled stations and the real prediction server: the height of tide
// it draws is the predictor's own answer for the prediction time, and its reference level the server's
// HAT. The two stations are ones no other test stores clearance values for: the store lives as long as
// the process.

#include "doc/BundledAreasTesting.h"
#include "doc/widgets/ClearanceWnd.h"
#include "doc/widgets/PortPageClearanceDiagram.h"
#include "doc/widgets/TideHeightWnd.h"

#include "api/ClientFixture.h"
#include "doc/Cell_AreaData.h"
#include "doc/Doc.h"
#include "doc/Feature_Point.h"
#include "doc/Interests.h"
#include "doc/PredictorPort.h"
#include "doc/Store.h"
#include "doc/widgets/PageTestHelpers.h"
#include "file/DirectoryMap.h"
#include "s57/LoadCell.h"
#include "testing/TemporaryRegistry.h"
#include "testing/TestData.h"
#include "testing/widgets/WidgetTest.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{
using zvtest::pages::M;

class ClearanceDiagramServer : public zvtest::ClientFixture
{
protected:
    static void SetUpTestSuite() { zvtest::EnsureApplication(); }
    void SetUp() override
    {
        ClientFixture::SetUp();
        file::GetDirectoryMap().Register(2, QString(), u"Ports and Regions"_s, u"PortsAndRegions"_s,
                                         QString(), m_registry.Path(u"ports"_s), 1);
        m_cells = zvtest::LoadBundledAreaCells();
        m_time = hv::GetPredictionTime();
        m_vessel = hv::GetVesselData();
        hv::SetVesselData(M(14), M(2.5), M(0.5), nullptr);
    }
    void TearDown() override
    {
        hv::SetVesselData(m_vessel.mastHeight, m_vessel.draught, m_vessel.underKeelAllowance, nullptr);
        hv::SetPredictionTime(m_time, nullptr);
        zvtest::ReleaseBundledStationUses(m_cells);
        m_cells.clear();
        ClientFixture::TearDown();
    }

    hv::CPredictorPort* Use(const QString& number) { return zvtest::UseBundledPort(m_cells, number); }

    zvtest::TemporaryRegistry m_registry;
    hv::CDoc m_doc;
    std::vector<std::unique_ptr<hv::CCell_AreaData>> m_cells;
    pvc::CDateTime m_time;
    hv::SVesselData m_vessel;
};

TEST_F(ClearanceDiagramServer, DrawsThePredictorsHeightOfTideUnderItsHat)
{
    const pvc::CTimeZone& utc = pvc::CTimeZone::GetDefault();
    const pvc::CDateTime start =
        pvc::CDateTime::FromLocalDateTime(2025, 9, 8, 0, 0, 0, 0, utc, pvc::CDateTime::AutomaticDst);
    for (const QString& number : {u"HAR"_s, u"T0027"_s})
    {
        SCOPED_TRACE(number.toStdString());
        hv::CPredictorPort* port = Use(number);
        ASSERT_NE(port, nullptr);
        const hv::CPortStorage key{&port->GetFeature()->GetLongName()};
        ASSERT_TRUE(hv::CStore::SetPortData(key, true, M(25), M(6), M(0), M(0)));
        pvc::CDistance hat;
        ASSERT_TRUE(port->GetHighestAstronomicalTide(hat));
        const double offset = pvc::Metres(port->GetDatumOffset());

        hv::SetPredictionTime(start, nullptr);
        hv::CPortPageClearanceDiagram page(port);
        page.EnsureInitialised();
        page.OnSetActive();
        page.show();
        const hv::CClearanceWnd& diagram = *page.GetDiagram();
        // Every three hours over a day, as the prediction time moves.
        for (int hours = 0; hours < 24; hours += 3)
        {
            const pvc::CDateTime t = start + pvc::CDateTimeSpan::FromDays(hours / 24.0);
            hv::SetPredictionTime(t, nullptr);
            pvc::CDistance h;
            ASSERT_TRUE(port->GetHeightAt(h, hv::GetPredictionTime()));
            ASSERT_TRUE(diagram.HasData());
            EXPECT_EQ(diagram.GetLevels()[hv::ClearanceTide], pvc::Metres(h)) << hours;
            EXPECT_EQ(diagram.GetLevels()[hv::ClearanceHighWater], pvc::Metres(hat));
            EXPECT_EQ(diagram.GetLabelText(hv::LabelTide),
                      u"Height of Tide "_s + hv::FormatShownHeight(pvc::Metres(h) + offset));
        }
        // Between the two safe limits at the tide's height: a warning at each end.
        pvc::CDistance h;
        ASSERT_TRUE(port->GetHeightAt(h, hv::GetPredictionTime()));
        port->SetSafeHeightRange(true, M(pvc::Metres(h) + 0.01), M(pvc::Metres(h) - 0.01));
        page.GetDiagram()->grab();
        EXPECT_EQ(diagram.GetWarnings().size(), 2u);
        port->SetSafeHeightRange(false, M(0), M(0));
    }
}
} // namespace
