#include "doc/widgets/SimplePrintText.h"

#include "api/ClientFixture.h"
#include "core/AccessValueFormats.h"
#include "core/ApplicationValueFormats.h"
#include "core/AreaNumber.h"
#include "doc/Cell_AreaData.h"
#include "doc/Doc.h"
#include "doc/Feature_Point.h"
#include "doc/PredictorPort.h"
#include "s57/LoadCell.h"
#include "testing/TestData.h"
#include "testing/widgets/WidgetTest.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{
constexpr std::int32_t kDataVersion = 3;

// The bundled sample area through the real prediction server, with the application's value formats.
class SimplePrintText : public zvtest::ClientFixture
{
protected:
    static void SetUpTestSuite() { zvtest::EnsureApplication(); }
    void SetUp() override
    {
        ClientFixture::SetUp();
        m_formats.registries = hv::CreateFormatterDBs();
        hv::SetApplicationValueFormats(&m_formats);
    }
    void TearDown() override
    {
        for (hv::CFeature_Point* station : m_used)
            station->UsePredictor(false);
        m_cells.clear();
        hv::SetApplicationValueFormats(nullptr);
        ClientFixture::TearDown();
    }

    hv::CCell_AreaData& Load(int area)
    {
        auto& cell =
            m_cells.emplace_back(std::make_unique<hv::CCell_AreaData>(hv::CAreaNumber(area), kDataVersion));
        s57::SLoadCellRequest request;
        request.path = zvtest::SourceFile(u"data/sample/0003_14.hvArea"_s);
        s57::LoadCell(*cell, request);
        return *cell;
    }

    // The first station of the cell of that class for which want answers true; its predictor in use.
    template <class Station>
    hv::CFeature_Point* Find(hv::CCell_AreaData& cell, bool (*want)(hv::CFeature_Point&))
    {
        for (s57::CFeature* feature : cell.GetDiscreteFeatures())
            if (auto* station = dynamic_cast<Station*>(feature); station && want(*station))
            {
                station->UsePredictor(true);
                m_used.insert(m_used.begin(), station); // given back first: secondaries hold their reference
                return station;
            }
        return nullptr;
    }

    hv::CDoc m_doc;
    hv::SValueFormats m_formats;
    std::vector<std::unique_ptr<hv::CCell_AreaData>> m_cells;
    std::vector<hv::CFeature_Point*> m_used;
    const pvc::CDateTime m_time = pvc::CDateTime::FromOleDate(45914.25, pvc::CTimeZone::GetDefault(), 2);
};

bool WithoutNotes(hv::CFeature_Point& station)
{
    return station.GetNotes(u"\r\n"_s).isEmpty();
}
bool Any(hv::CFeature_Point&)
{
    return true;
}

TEST_F(SimplePrintText, AHarmonicPortHasThreeHeaderLinesAndAFooterOfDatumAndMaker)
{
    hv::CCell_AreaData& cell = Load(14);
    hv::CFeature_Point* port = Find<hv::CFeature_Port_Harmonic>(cell, WithoutNotes);
    ASSERT_NE(port, nullptr);
    auto* predictor = dynamic_cast<hv::CPredictorPort*>(port->GetPredictor());
    ASSERT_NE(predictor, nullptr);
    ASSERT_TRUE(predictor->IsHeightAvailable());

    hv::SetTimeZoneMode(0, nullptr); // times in UTC
    const CSimplePrintText text(predictor, &m_time);
    const QStringList lines = text.GetHeaderText().split(u"\r\n"_s);
    ASSERT_EQ(lines.size(), 4) << text.GetHeaderText().toStdString(); // three lines, each ended
    EXPECT_EQ(lines[0], port->GetDisplayName(u" "_s));
    EXPECT_TRUE(
        lines[1].startsWith(port->GetPositionText(true, true) + u"  "_s + port->GetRegionName() + u"    "_s))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(u"2025"_s)) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(u"  UTC"_s)) << lines[1].toStdString();
    EXPECT_EQ(lines[2], u"Data Area "_s + hv::CAreaNumber::GetLongName(14) + u"   Version 3"_s);
    EXPECT_EQ(lines[3], QString());

    EXPECT_EQ(CSimplePrintText::GetFooterText(predictor),
              predictor->GetHeightsDatumText() + u"\r\nPrinted by Zelvane"_s);
    EXPECT_TRUE(hv::CInterest_TimeZone::GetMonitor().IsListening(&text));
}

TEST_F(SimplePrintText, ASecondaryPortNamesItsReferenceOnAFourthLine)
{
    hv::CCell_AreaData& cell = Load(14);
    hv::CFeature_Point* port = Find<hv::CFeature_Port_NonHarmonic>(cell, Any);
    ASSERT_NE(port, nullptr);
    const hv::CFeature_Point* reference = port->GetReferenceFeature();
    ASSERT_NE(reference, nullptr);
    const CSimplePrintText text(port->GetPredictor(), &m_time);
    const QStringList lines = text.GetHeaderText().split(u"\r\n"_s);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[3], u"Predictions are based on "_s + reference->GetStationName());

    // The footer: the optional lines in their order, then the datum and the maker.
    auto* predictor = dynamic_cast<hv::CPredictorPort*>(port->GetPredictor());
    ASSERT_NE(predictor, nullptr);
    const QString footer = CSimplePrintText::GetFooterText(predictor);
    EXPECT_TRUE(footer.endsWith(predictor->GetHeightsDatumText() + u"\r\nPrinted by Zelvane"_s));
    EXPECT_EQ(footer.startsWith(u"* Prediction approximate\r\n"_s), predictor->IsHighLowWaterApproximate());
    const QString notes = port->GetNotes(u"\r\n"_s);
    if (!notes.isEmpty())
    {
        EXPECT_TRUE(footer.contains(notes + u"\r\n"_s + predictor->GetHeightsDatumText()));
    }
}

TEST_F(SimplePrintText, AnAreaOf30OrMoreShowsItsCellsAreaName)
{
    hv::CCell_AreaData& cell = Load(31);
    hv::CFeature_Point* port = Find<hv::CFeature_Port_Harmonic>(cell, Any);
    ASSERT_NE(port, nullptr);
    const CSimplePrintText text(port->GetPredictor(), &m_time);
    const QStringList lines = text.GetHeaderText().split(u"\r\n"_s);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[2], port->GetAreaName());
    EXPECT_FALSE(lines[2].startsWith(u"Data Area"_s));
}

TEST_F(SimplePrintText, WithoutAPredictorBothTextsAreEmpty)
{
    const CSimplePrintText text(nullptr, &m_time);
    EXPECT_EQ(text.GetHeaderText(), QString());
    EXPECT_EQ(CSimplePrintText::GetFooterText(nullptr), QString());
}
} // namespace
