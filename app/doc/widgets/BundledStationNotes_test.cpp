// Every bundled station whose licence asks for attribution shows it: its sheet has a Notes page, and
// the page reads the attribution that data/stations.csv gives for it.

#include "doc/BundledAreasTesting.h"
#include "doc/widgets/FeaturePageNote.h"

#include "api/ClientFixture.h"
#include "doc/Doc.h"
#include "testing/TestData.h"
#include "testing/widgets/WidgetTest.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{
// The fields of one line of comma-separated text, fields in double quotes holding commas and "" for a
// quote.
QStringList CsvFields(const QString& line)
{
    QStringList fields{QString()};
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i)
    {
        const QChar c = line[i];
        if (quoted && c == u'"' && i + 1 < line.size() && line[i + 1] == u'"')
        {
            fields.last() += c;
            ++i;
        }
        else if (c == u'"')
            quoted = !quoted;
        else if (c == u',' && !quoted)
            fields << QString();
        else
            fields.last() += c;
    }
    return fields;
}

struct SStation
{
    int area = 0;
    QString number, name, attribution;
};

// The rows of data/stations.csv under a licence that asks for attribution.
std::vector<SStation> AttributedStations()
{
    std::vector<SStation> stations;
    const QStringList lines = QString::fromUtf8(zvtest::ReadSourceFile(u"data/stations.csv"_s)).split(u'\n');
    const QStringList head = CsvFields(lines.value(0).trimmed());
    const qsizetype area = head.indexOf(u"area"_s), number = head.indexOf(u"number"_s),
                    name = head.indexOf(u"name"_s), licence = head.indexOf(u"licence"_s),
                    attribution = head.indexOf(u"attribution"_s);
    if (std::min({area, number, name, licence, attribution}) < 0)
        return stations;
    for (qsizetype i = 1; i < lines.size(); ++i)
    {
        const QStringList f = CsvFields(lines[i].trimmed());
        if (f.size() == head.size() && f[licence].startsWith(u"cc-by"_s))
            stations.push_back({f[area].toInt(), f[number], f[name], f[attribution]});
    }
    return stations;
}

class BundledStationNotes : public zvtest::ClientFixture
{
protected:
    static void SetUpTestSuite() { zvtest::EnsureApplication(); }
    void SetUp() override
    {
        ClientFixture::SetUp();
        m_cells = zvtest::LoadBundledAreaCells();
        // The sample area beside the program.
        auto sample = std::make_unique<hv::CCell_AreaData>(hv::CAreaNumber(14), 3);
        s57::SLoadCellRequest request;
        request.path = zvtest::SourceFile(u"data/sample/0003_14.hvArea"_s);
        s57::LoadCell(*sample, request);
        m_cells.push_back(std::move(sample));
    }
    void TearDown() override
    {
        zvtest::ReleaseBundledStationUses(m_cells);
        m_cells.clear();
        ClientFixture::TearDown();
    }

    // The station of that number in the cell of that area.
    hv::CFeature_Point* Find(int area, const QString& number) const
    {
        for (const auto& cell : m_cells)
            if (cell->GetArea() == hv::CAreaNumber(area))
                for (s57::CFeature* feature : cell->GetDiscreteFeatures())
                    if (auto* station = dynamic_cast<hv::CFeature_Point*>(feature);
                        station && station->GetPortNumber() == number)
                        return station;
        return nullptr;
    }

    hv::CDoc m_doc;
    zvtest::BundledAreaCells m_cells;
};

TEST_F(BundledStationNotes, EveryAttributedStationShowsItsAttributionOnItsNotesPage)
{
    const std::vector<SStation> stations = AttributedStations();
    // Kartverket's and TICON-4's ports.
    ASSERT_GT(stations.size(), 500u);
    int checked = 0;
    for (const SStation& s : stations)
    {
        SCOPED_TRACE((QString::number(s.area) + u' ' + s.number + u' ' + s.name).toStdString());
        ASSERT_FALSE(s.attribution.isEmpty());
        hv::CFeature_Point* station = Find(s.area, s.number);
        ASSERT_NE(station, nullptr);
        station->UsePredictor(true);
        auto* port = dynamic_cast<hv::CPredictorPort*>(station->GetPredictor());
        ASSERT_NE(port, nullptr);
        EXPECT_TRUE(port->ComputePageMask() & (1u << hv::FeaturePageNote));
        // The mask is what puts the page into the sheet.
        hv::CFeaturePageNote note(port);
        note.EnsureInitialised();
        EXPECT_EQ(note.GetEdit()->toPlainText(), s.attribution);
        ++checked;
    }
    EXPECT_EQ(checked, int(stations.size()));
}
} // namespace
