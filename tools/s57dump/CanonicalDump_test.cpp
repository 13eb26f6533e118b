// Cells written by GDAL's S-57 writer, loaded by the chart loader, against what GDAL's reader reports for
// them (testing/iso8211/cells, made by tools/make_s57_cells.py): the canonical dumps line for line, and the
// assembled area rings against GDAL's polygons by area and ring count.
#include "s57dump/CanonicalDump.h"

#include "s57/Cell.h"
#include "s57/Feature.h"
#include "s57/LoadCell.h"
#include "s57/VectorAreas.h"
#include "testing/TestData.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

using namespace Qt::StringLiterals;

namespace
{
void Load(s57::CCell& cell, const QString& stem, double tolerance)
{
    s57::SLoadCellRequest request;
    request.path = zvtest::SourceFile(u"testing/iso8211/cells/"_s + stem + u".000"_s);
    request.tolerance = tolerance;
    s57::LoadCell(cell, request);
}

QString Canonical(const s57::CCell& cell)
{
    QString text;
    QTextStream out(&text);
    s57dump::WriteCanonical(cell, out);
    out.flush();
    return text;
}

// The area covered by the rings in square degrees: they are simple and do not overlap, so the sum of
// their absolute areas.
double RingsArea(const s57::CFeature_Area& area)
{
    double total = 0;
    for (const s57::CVector_Area* face : area.GetAreas().GetAreas())
    {
        std::vector<geo::SCylPoint> ring;
        for (vc::CFaceVertexIterator it(*face, true, geo::SCylRect::World()); it.Next();)
            ring.push_back(it.GetPoint());
        double sum = 0;
        for (std::size_t i = 0; i < ring.size(); ++i)
        {
            const geo::SCylPoint& a = ring[i];
            const geo::SCylPoint& b = ring[(i + 1) % ring.size()];
            sum += double(a.lon) * b.lat - double(b.lon) * a.lat;
        }
        total += std::abs(sum) / 2 / 1e14;
    }
    return total;
}
} // namespace

TEST(CanonicalDump, LoadedCellsMatchTheIndependentReader)
{
    for (const QString& stem : {u"harbour-cell"_s, u"station-cell"_s, u"station-data-cell"_s})
    {
        SCOPED_TRACE(stem.toStdString());
        s57::CCell cell;
        Load(cell, stem, 0);
        EXPECT_EQ(Canonical(cell), QString::fromUtf8(zvtest::ReadSourceFile(u"testing/iso8211/cells/"_s + stem + u".canonical"_s)));
    }
}

TEST(CanonicalDump, AssembledRingsCoverTheIndependentReadersPolygons)
{
    const QJsonObject expected =
        QJsonDocument::fromJson(zvtest::ReadSourceFile(u"testing/iso8211/cells/harbour-cell.areas.json"_s)).object();
    ASSERT_FALSE(expected.isEmpty());
    // Without simplification the rings are GDAL's to rounding; the default tolerance (0.36 m at this
    // scale) may move them by a little.
    for (const auto& [tolerance, relative] : {std::pair{0.0, 1e-9}, std::pair{0.00003, 1e-3}})
    {
        SCOPED_TRACE(tolerance);
        s57::CCell cell;
        Load(cell, u"harbour-cell"_s, tolerance);
        int areas = 0;
        for (const s57::CFeature* feature : cell.GetDiscreteFeatures())
        {
            const auto* area = dynamic_cast<const s57::CFeature_Area*>(feature);
            if (!area)
                continue;
            ++areas;
            const s57::LongForeignPointer& name = area->GetLongName();
            const QString key = u"%1 %2 %3"_s.arg(name.AGEN, 4, 10, QChar(u'0'))
                                    .arg(name.FIDN, 10, 10, QChar(u'0'))
                                    .arg(name.FIDS, 5, 10, QChar(u'0'));
            SCOPED_TRACE(key.toStdString());
            const QJsonObject polygon = expected[key].toObject();
            ASSERT_FALSE(polygon.isEmpty());
            const double theirs = polygon[u"area"_s].toDouble();
            EXPECT_NEAR(RingsArea(*area), theirs, theirs * relative);
            // A polygon with holes is cut into more simple rings than it has exteriors.
            const auto rings = static_cast<int>(area->GetAreas().GetAreas().size());
            if (polygon[u"holes"_s].toInt() == 0)
                EXPECT_EQ(rings, polygon[u"exteriors"_s].toInt());
            else
                EXPECT_GT(rings, polygon[u"exteriors"_s].toInt());
        }
        EXPECT_EQ(areas, expected.size());
    }
}
