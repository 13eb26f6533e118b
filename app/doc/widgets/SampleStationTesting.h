#pragma once
// Stations of the bundled sample area read through the real prediction server, with the application's
// value formats, for the tests of the printed and copied station texts.

#include "api/ClientFixture.h"
#include "core/AccessValueFormats.h"
#include "core/ApplicationValueFormats.h"
#include "core/AreaNumber.h"
#include "doc/Cell_AreaData.h"
#include "doc/Doc.h"
#include "doc/Feature_Point.h"
#include "s57/LoadCell.h"
#include "testing/TestData.h"
#include "testing/widgets/WidgetTest.h"

#include <memory>
#include <vector>

namespace zvtest
{
class SampleStations : public ClientFixture
{
protected:
    static constexpr std::int32_t kDataVersion = 3;

    static void SetUpTestSuite() { EnsureApplication(); }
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

    // The sample cell under that area number.
    hv::CCell_AreaData& Load(int area)
    {
        auto& cell =
            m_cells.emplace_back(std::make_unique<hv::CCell_AreaData>(hv::CAreaNumber(area), kDataVersion));
        s57::SLoadCellRequest request;
        request.path = SourceFile(QStringLiteral("data/sample/0003_14.hvArea"));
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
} // namespace zvtest
