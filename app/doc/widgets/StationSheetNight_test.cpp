// A port's whole sheet over a bundled sample station and the real prediction server, at night: the sheet,
// its header and its pages take the display palette's night colours.
#include "doc/Feature_Point.h"
#include "doc/Interests.h"
#include "doc/Predictor.h"
#include "doc/PropSheet.h"
#include "doc/widgets/SampleStationTesting.h"
#include "doc/widgets/PredictorPages.h"
#include "pmx/DisplayPalette.h"
#include "testing/widgets/GoldenImage.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{
class StationSheetAtNight : public zvtest::SampleStations
{
protected:
    void SetUp() override
    {
        SampleStations::SetUp();
        m_mode = hv::GetTimeZoneMode();
        m_shown = hv::GetPredictionTime();
        hv::SetTimeZoneMode(0, nullptr);
        hv::SetPredictionTime(m_time, nullptr);
        hv::InstallStationPages(nullptr);
    }
    void TearDown() override
    {
        hv::SetStationPageMakers({});
        m_palette.SetPaletteSettings(pmx::SDisplayPaletteSettings{}, false);
        hv::SetPredictionTime(m_shown, nullptr);
        hv::SetTimeZoneMode(m_mode, nullptr);
        SampleStations::TearDown();
    }

    CInterestSubject_DisplayPalette m_palette;
    int m_mode = 0;
    pvc::CDateTime m_shown;
};

TEST_F(StationSheetAtNight, APortsSheetLooksAsTheGoldenImageAtNight)
{
    hv::CFeature_Point* station =
        Find<hv::CFeature_Port_Harmonic>(Load(14), [](hv::CFeature_Point&) { return true; });
    ASSERT_NE(station, nullptr);
    hv::CPredictor* predictor = station->GetPredictor();
    ASSERT_NE(predictor, nullptr);
    ASSERT_TRUE(predictor->OpenPropertySheet(nullptr, false));
    hv::CPropSheet* sheet = predictor->GetPropertySheet();
    ASSERT_NE(sheet, nullptr);
    // The graph, whichever page an earlier sheet of the station was left on.
    sheet->SetActivePage(0);
    // Opened by day, then the night comes: the change reaches a sheet already open.
    m_palette.SetPaletteSettings(pmx::SDisplayPaletteSettings{4, 1.0, 1.0}, false);
    sheet->resize(760, 480);
    QCoreApplication::processEvents();
    EXPECT_TRUE(
        zvtest::MatchesGolden(sheet->grab().toImage(), u"app/doc/widgets/golden/PortSheetNight.png"_s));
    predictor->DestroyPropertySheet();
}
} // namespace
