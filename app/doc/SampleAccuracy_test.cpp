// Predictions of a dozen bundled stations through the station cell, the predictors and the real server,
// against an independent predictor given the same constants (tools/sampledata/make_expectations.mjs,
// app/doc/testdata/sample_*.csv): NOAA, TICON and Kartverket ports, a fixed-offset and a ratio secondary
// port, and two tidal diamonds whose rows were derived from their streams' harmonic constants, at the
// springs and neaps of the month. The engines differ in their astronomical arguments and, for secondary
// ports, in how heights between high and low waters are drawn; the bounds leave room for that and no more.

#include "api/ClientFixture.h"
#include "doc/BundledAreasTesting.h"
#include "doc/Cell_AreaData.h"
#include "doc/Doc.h"
#include "doc/Feature_Point.h"
#include "doc/PredictorPort.h"
#include "doc/PredictorStream.h"
#include "s57/LoadCell.h"
#include "testing/TestData.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace
{
constexpr double kKnot = 1852.0 / 3600.0;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

struct SRow
{
    QString number;
    pvc::CDateTime time;
    double value = 0;
    QString kind;
    double flood = 0;
};

std::vector<SRow> ReadRows(const QString& name)
{
    std::vector<SRow> rows;
    for (const QByteArray& raw : zvtest::ReadSourceFile(u"app/doc/testdata/"_s + name).split('\n'))
    {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList f = line.split(u';');
        SRow r;
        r.number = f[0];
        const QString& t = f[1];
        r.time = pvc::CDateTime::FromLocalDateTime(
            t.mid(0, 4).toInt(), t.mid(5, 2).toInt(), t.mid(8, 2).toInt(), t.mid(11, 2).toInt(),
            t.mid(14, 2).toInt(), t.mid(17, 2).toInt(), 0, pvc::CTimeZone::GetDefault(),
            pvc::CDateTime::AutomaticDst);
        r.value = f[2].toDouble();
        r.kind = f.value(3);
        r.flood = f.value(4).toDouble();
        rows.push_back(r);
    }
    return rows;
}

class SampleAccuracy : public zvtest::ClientFixture
{
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        m_cells = zvtest::LoadBundledAreaCells();
    }
    void TearDown() override
    {
        zvtest::ReleaseBundledStationUses(m_cells);
        m_used.clear();
        m_cells.clear();
        ClientFixture::TearDown();
    }

    // The predictor of the first station of that number; one use is taken the first time.
    template <class P> P* Use(const QString& number)
    {
        hv::CFeature_Point*& station = m_used[number];
        for (std::size_t c = 0; !station && c < m_cells.size(); ++c)
            for (s57::CFeature* feature : m_cells[c]->GetDiscreteFeatures())
                if (auto* s = dynamic_cast<hv::CFeature_Point*>(feature); s && s->GetPortNumber() == number)
                {
                    s->UsePredictor(true);
                    station = s;
                    break;
                }
        return station ? dynamic_cast<P*>(station->GetPredictor()) : nullptr;
    }

    // Secondary stations take their reference's use through the current document.
    hv::CDoc m_doc;
    std::vector<std::unique_ptr<hv::CCell_AreaData>> m_cells;
    std::map<QString, hv::CFeature_Point*> m_used;
};

TEST_F(SampleAccuracy, HeightsWithinThreeCentimetresRms)
{
    std::map<QString, std::pair<double, int>> sums;
    for (const SRow& r : ReadRows(u"sample_heights.csv"_s))
    {
        auto* port = Use<hv::CPredictorPort>(r.number);
        ASSERT_NE(port, nullptr) << r.number.toStdString();
        pvc::CDistance height;
        ASSERT_TRUE(port->GetHeightAt(height, r.time)) << r.number.toStdString();
        const double d = pvc::Metres(height) - r.value;
        sums[r.number].first += d * d;
        ++sums[r.number].second;
    }
    ASSERT_EQ(sums.size(), 9u);
    for (const auto& [number, sum] : sums)
    {
        const double rms = std::sqrt(sum.first / sum.second);
        EXPECT_LT(rms, 0.03) << number.toStdString();
    }
}

TEST_F(SampleAccuracy, HighAndLowWatersWithinTenMinutesAndFiveCentimetres)
{
    std::map<QString, std::vector<SRow>> expected;
    for (const SRow& r : ReadRows(u"sample_events.csv"_s))
        expected[r.number].push_back(r);
    ASSERT_EQ(expected.size(), 9u);
    const pvc::CDateTime start = expected.begin()->second.front().time + pvc::CDateTimeSpan::FromDays(-1);
    for (const auto& [number, rows] : expected)
    {
        SCOPED_TRACE(number.toStdString());
        auto* port = Use<hv::CPredictorPort>(number);
        ASSERT_NE(port, nullptr);
        std::vector<hv::STimeHeight> ours;
        ASSERT_TRUE(port->GetHighLowWaters(ours, start, 32));
        double worstMinutes = 0, worstMetres = 0;
        for (const SRow& r : rows)
        {
            const bool high = r.kind == u"H"_s;
            const hv::STimeHeight* nearest = nullptr;
            for (const hv::STimeHeight& e : ours)
                if (e.isHighWater == high && (!nearest || std::fabs((e.time - r.time).GetValue()) <
                                                              std::fabs((nearest->time - r.time).GetValue())))
                    nearest = &e;
            ASSERT_NE(nearest, nullptr);
            worstMinutes = std::max(worstMinutes, std::fabs((nearest->time - r.time).GetValue()) * 1440);
            worstMetres = std::max(worstMetres, std::fabs(pvc::Metres(nearest->height) - r.value));
        }
        EXPECT_LE(worstMinutes, 10.0);
        EXPECT_LE(worstMetres, 0.05);
    }
}

// The diamonds' rates against the streams' exact harmonic rates over the 13 hours of each row set: each
// station at springs and at neaps, the worst miss and the root mean square (knots) within these bounds.
struct SDiamondBound
{
    const char16_t* number;
    const char16_t* kind;
    double worst;
    double rms;
};
constexpr SDiamondBound kDiamondBounds[] = {
    // The rows hold a mean tide; a single tide departs from them by the diurnal inequality. At neaps the
    // rows are scaled by the range of the one half-tide at the neap instant, which that inequality moves
    // most at ACT6651: 1.59 m against this tide's 1.14 m (mean neap range 1.34 m), 0.48 knot off.
    {u"ACT6651", u"N", 0.5, 0.35},
    {u"ACT6651", u"S", 0.25, 0.14},
    {u"DEB2129", u"N", 0.3, 0.16},
    {u"DEB2129", u"S", 0.3, 0.17},
};

TEST_F(SampleAccuracy, DiamondRatesFollowTheStreamsAtSpringsAndNeaps)
{
    std::map<QString, std::vector<double>> misses;
    for (const SRow& r : ReadRows(u"sample_streams.csv"_s))
    {
        SCOPED_TRACE((r.number + u' ' + r.kind).toStdString());
        auto* stream = Use<hv::CPredictorStreamNonHarmonic>(r.number);
        ASSERT_NE(stream, nullptr);
        pvc::CVelocity velocity;
        ASSERT_TRUE(stream->GetVelocityAt(velocity, r.time));
        const double along = (velocity.GetEast() * std::sin(r.flood * kRadiansPerDegree) +
                              velocity.GetNorth() * std::cos(r.flood * kRadiansPerDegree)) /
                             kKnot;
        misses[r.number + u' ' + r.kind].push_back(along - r.value);
    }
    ASSERT_EQ(misses.size(), std::size(kDiamondBounds));
    for (const SDiamondBound& b : kDiamondBounds)
    {
        const QString key = QString::fromUtf16(b.number) + u' ' + QString::fromUtf16(b.kind);
        const std::vector<double>& m = misses[key];
        ASSERT_EQ(m.size(), 13u) << key.toStdString();
        double worst = 0, sum = 0;
        for (const double d : m)
        {
            worst = std::max(worst, std::fabs(d));
            sum += d * d;
        }
        EXPECT_LE(worst, b.worst) << key.toStdString();
        EXPECT_LE(std::sqrt(sum / 13), b.rms) << key.toStdString();
    }
}
} // namespace
