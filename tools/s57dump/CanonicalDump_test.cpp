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

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <map>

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

// The digest form of a canonical dump that tools/make_s57_cells.py writes for a cell too large to commit
// whole: the line count and sha256 of the dump, then per class its feature count, line count and sha256.
QStringList Digest(const QString& text)
{
    const auto sha = [](const QString& part) {
        return QString::fromLatin1(
            QCryptographicHash::hash(part.toUtf8(), QCryptographicHash::Sha256).toHex());
    };
    QStringList lines{u"all %1 %2"_s.arg(text.count(u'\n')).arg(sha(text))};
    QStringList block;
    const auto flush = [&]
    {
        if (block.isEmpty())
            return;
        const QStringList head = block.front().trimmed().split(u' ');
        lines << u"class %1 %2 %3 %4"_s.arg(head.value(1), head.value(2))
                     .arg(block.size())
                     .arg(sha(block.join(QString())));
        block.clear();
    };
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
    {
        if (line.startsWith(u"class "_s))
            flush();
        block << line + u'\n';
    }
    flush();
    return lines;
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
    for (const QString& stem :
         {u"harbour-cell"_s, u"station-cell"_s, u"station-data-cell"_s, u"noaa-depths-cell"_s})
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

TEST(CanonicalDump, RealCellMatchesTheIndependentReader)
{
    // NOAA's cell with every empty number kept, as GDAL's reader gives them when asked to; its dump is
    // committed as digests, headed by the sha256 of the cell they were made from.
    const QString path = zvtest::SharedDataFile(u"enc/US4MD81M/US4MD81M.000"_s);
    if (path.isEmpty())
        GTEST_SKIP() << "shared/data/enc/US4MD81M/US4MD81M.000 is not beside the source tree";
    QStringList expected =
        QString::fromUtf8(zvtest::ReadSourceFile(u"testing/iso8211/cells/US4MD81M.canonical.sha256"_s))
            .split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(expected.isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_EQ(expected.takeFirst(),
              u"cell "_s + QString::fromLatin1(
                               QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()))
        << "the digests were made from another file than " << path.toStdString();

    s57::CCell cell;
    s57::SLoadCellRequest request;
    request.path = path;
    request.tolerance = 0;
    s57::LoadCell(cell, request);
    const QStringList digest = Digest(Canonical(cell));
    // Class by class, so that a difference names its classes.
    EXPECT_EQ(digest.value(0), expected.value(0));
    const auto byClass = [](const QStringList& lines)
    {
        std::map<QString, QString> classes;
        for (const QString& line : lines.mid(1))
            classes[line.section(u' ', 1, 1)] = line;
        return classes;
    };
    std::map<QString, QString> ours = byClass(digest);
    const std::map<QString, QString> theirs = byClass(expected);
    for (const auto& [acronym, line] : theirs)
        EXPECT_EQ(ours[acronym], line);
    for (const auto& [acronym, line] : ours)
        EXPECT_TRUE(theirs.contains(acronym)) << line.toStdString();
}
