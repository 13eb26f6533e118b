// The stream displays over the real prediction server and the bundled tidal diamonds: the diamond
// window shows exactly the server's rows, and the rates table's texts at the instants of an
// independent predictor's expectations (app/doc/testdata/sample_streams.csv) agree with them within
// that data's own bounds, and with the predictor's own velocities to the shown precision.

#include "api/ClientFixture.h"
#include "core/AccessValueFormats.h"
#include "core/ApplicationValueFormats.h"
#include "core/FormatterDBs.h"
#include "doc/BundledAreasTesting.h"
#include "doc/Doc.h"
#include "doc/PredictorStream.h"
#include "doc/widgets/StreamFormats.h"
#include "doc/widgets/StreamRatesTableWnd.h"
#include "doc/widgets/TidalDiamondWnd.h"
#include "pmx/LocaleProvider.h"
#include "testing/TestData.h"
#include "testing/widgets/WidgetTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace
{
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// One expected stream: knots is positive with the flood and negative against it, and flood is the
// bearing in degrees of that axis.
struct SStreamExpected
{
    QString number;
    pvc::CDateTime time;
    double knots = 0; // along the flood direction
    bool springs = true;
    double flood = 0;
};

// Reads the semicolon-separated samples, skipping blank lines and those starting with #. Any other
// line must hold at least five fields, because they are indexed without a check.
std::vector<SStreamExpected> ReadExpected()
{
    std::vector<SStreamExpected> rows;
    for (const QByteArray& raw : zvtest::ReadSourceFile(u"app/doc/testdata/sample_streams.csv"_s).split('\n'))
    {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList f = line.split(u';');
        const QString& t = f[1];
        // The instant is cut at fixed positions, so any separators will do: in 2025-09-14
        // 06:30:00, mid(11, 2) gives hour 6 and mid(14, 2) minute 30. It is local time in the
        // default zone, and any state but S counts as neaps.
        rows.push_back({f[0],
                        pvc::CDateTime::FromLocalDateTime(
                            t.mid(0, 4).toInt(), t.mid(5, 2).toInt(), t.mid(8, 2).toInt(),
                            t.mid(11, 2).toInt(), t.mid(14, 2).toInt(), t.mid(17, 2).toInt(), 0,
                            pvc::CTimeZone::GetDefault(), pvc::CDateTime::AutomaticDst),
                        f[2].toDouble(), f[3] == u"S"_s, f[4].toDouble()});
    }
    return rows;
}

class StreamDisplaysServer : public zvtest::ClientFixture
{
protected:
    static void SetUpTestSuite() { zvtest::EnsureApplication(); }
    void SetUp() override
    {
        ClientFixture::SetUp();
        m_formats.registries = hv::CreateFormatterDBs();
        // The application keeps the address of this member, so the registries are filled first and
        // TearDown takes the pointer back before the fixture goes.
        hv::SetApplicationValueFormats(&m_formats);
        // The mode is global to the process; it is kept here so that TearDown can put it back for
        // later tests.
        m_mode = hv::GetTimeZoneMode();
        hv::SetTimeZoneMode(0, nullptr);
        m_cells = zvtest::LoadBundledAreaCells();
    }
    void TearDown() override
    {
        // The uses taken through Use() are given back while the cells still hold their stations;
        // only then are the cells cleared.
        zvtest::ReleaseBundledStationUses(m_cells);
        m_cells.clear();
        hv::SetTimeZoneMode(m_mode, nullptr);
        hv::SetApplicationValueFormats(nullptr);
        ClientFixture::TearDown();
    }
    // Finds the station and takes a predictor use only when it has none, so calling this for every
    // expected row does not pile up uses. Null when the station is not found or its predictor is
    // not a non-harmonic stream.
    hv::CPredictorStreamNonHarmonic* Use(const QString& number)
    {
        hv::CFeature_Point* station = zvtest::FindBundledStation(m_cells, number);
        if (!station)
            return nullptr;
        if (station->GetPredictorUses() == 0)
            station->UsePredictor(true);
        return dynamic_cast<hv::CPredictorStreamNonHarmonic*>(station->GetPredictor());
    }

    pmx::CScopedLocaleProvider m_locale{pmx::CFixedLocaleProvider::EnglishUS()};
    hv::CDoc m_doc;
    hv::SValueFormats m_formats;
    zvtest::BundledAreaCells m_cells;
    int m_mode = 0;
};

TEST_F(StreamDisplaysServer, DiamondShowsExactlyTheServersRows)
{
    for (const QString& number : {u"ACT6651"_s, u"DEB2129"_s})
    {
        SCOPED_TRACE(number.toStdString());
        hv::CPredictorStreamNonHarmonic* stream = Use(number);
        ASSERT_NE(stream, nullptr);
        // The rows taken straight from the predictor are the reference for both the window's rows
        // and its CSV text.
        std::vector<hv::SDiamondRow> rows;
        bool centred = false;
        ASSERT_TRUE(stream->GetDiamondRows(rows, centred));
        hv::CTidalDiamondWnd wnd(stream);
        ASSERT_TRUE(wnd.Load());
        ASSERT_EQ(wnd.GetRows().size(), 13u);
        ASSERT_EQ(wnd.GetRows().size(), rows.size());
        EXPECT_EQ(wnd.IsCentredOnLowWater(), centred);
        const QStringList csv = wnd.GetCsvText().split(u"\r\n"_s);
        // This is the index of the heading's line in the text, not of a field: data row i stands
        // at column + 1 + i. A heading that differs in any character gives -1, which the next
        // assertion stops.
        const int column =
            int(csv.indexOf(u"Time (hrs from %1),Direction(°),Spring rate (kn),Neap Rate (kn)"_s.arg(
                centred ? u"LW"_s : u"HW"_s)));
        ASSERT_GE(column, 0);
        for (std::size_t i = 0; i < rows.size(); ++i)
        {
            const hv::SDiamondRow& shown = wnd.GetRows()[i];
            EXPECT_EQ(shown.minutes, rows[i].minutes);
            // Compared without tolerance, since the window must pass the server's numbers on
            // unchanged.
            EXPECT_EQ(shown.bearing.GetValue(pvc::CAngle::Degrees),
                      rows[i].bearing.GetValue(pvc::CAngle::Degrees));
            EXPECT_EQ(shown.springRate, rows[i].springRate);
            EXPECT_EQ(shown.neapRate, rows[i].neapRate);
            const QStringList fields = csv[column + 1 + int(i)].split(u',');
            ASSERT_EQ(fields.size(), 4);
            EXPECT_EQ(fields[2], hv::FormatStreamRate(rows[i].springRate, false));
            EXPECT_EQ(fields[3], hv::FormatStreamRate(rows[i].neapRate, false));
        }
    }
}

// Each station's worst miss and root mean square (knots) at springs and at neaps: the diamonds' own
// departure from the streams, as SampleAccuracy_test.cpp finds it (the neaps of ACT6651 carry the reference's
// diurnal inequality); the texts' rounding (0.05 knot, half a degree) is well inside them.
struct SRateBound
{
    const char16_t* number;
    bool springs;
    double worst;
    double rms;
};
// One entry for each station and tidal state; the test below requires as many groups of misses as
// there are entries here.
constexpr SRateBound kRateBounds[] = {
    {u"ACT6651", false, 0.5, 0.35},
    {u"ACT6651", true, 0.25, 0.14},
    {u"DEB2129", false, 0.3, 0.16},
    {u"DEB2129", true, 0.3, 0.17},
};

// For each expected instant the table is refilled, the two rows around it are found, their shown
// texts are resolved along the flood and interpolated, and the difference from the expected rate
// is collected. The bounds are checked per station and state only after all rows are read.
TEST_F(StreamDisplaysServer, RatesAgreeWithTheIndependentExpectations)
{
    std::map<std::pair<QString, bool>, std::vector<double>> misses;
    std::map<QString, std::unique_ptr<hv::CStreamRatesTableWnd>> tables;
    for (const SStreamExpected& e : ReadExpected())
    {
        SCOPED_TRACE((e.number + (e.springs ? u" S"_s : u" N"_s)).toStdString());
        hv::CPredictorStreamNonHarmonic* stream = Use(e.number);
        ASSERT_NE(stream, nullptr);
        // One window per station, made at its first row and refilled for each later one.
        auto& table = tables[e.number];
        if (!table)
            table = std::make_unique<hv::CStreamRatesTableWnd>(stream);
        // A 5-minute table from just before the instant; the instant lies between two of its rows.
        table->SetData(e.time.SubtractSpan(pvc::CDateTimeSpan::FromDays(10 / 1440.0)), 1);
        const QStringList csv = table->GetCsvText().split(u"\r\n"_s);
        const int column = int(csv.indexOf(u"Time,Rate (kn),Bearing(°)"_s));
        ASSERT_GE(column, 0);
        // The days are joined in order, as the CSV text writes them without a break, so a sample's
        // index here is also its line offset below the heading.
        std::vector<hv::CStreamRatesTableWnd::SRateSample> samples;
        for (const auto& day : table->GetDays())
            samples.insert(samples.end(), day.begin(), day.end());
        std::size_t i = 0;
        // Stops at the last sample not after the instant. For 06:03 the table is asked from 05:53
        // and starts at 05:50, so i ends at 2 (06:00) and i + 1 is 06:05.
        while (i + 1 < samples.size() && samples[i + 1].time.ToOleDate(pvc::CTimeZone::GetDefault(), 2) <=
                                             e.time.ToOleDate(pvc::CTimeZone::GetDefault(), 2))
            ++i;
        // Both neighbours are needed for the interpolation.
        ASSERT_LT(i + 1, samples.size());
        double along[2] = {};
        for (std::size_t k = 0; k < 2; ++k)
        {
            const auto& s = samples[i + k];
            ASSERT_TRUE(s.valid);
            // The shown rate is the predictor's own to the shown precision.
            pvc::CVelocity velocity;
            ASSERT_TRUE(stream->GetVelocityAt(velocity, s.time));
            const double speed = velocity.GetSpeed().GetValue(pvc::CSpeed::MetresPerSecond);
            const QStringList fields = csv[column + 1 + int(i + k)].split(u',');
            ASSERT_EQ(fields.size(), 3);
            EXPECT_EQ(fields[1], hv::FormatStreamRate(speed, false));
            // The bearing is left out exactly when the rate is too small for a direction.
            EXPECT_EQ(fields[2].isEmpty(), !hv::IsDirectionShown(speed));
            // The flood-wise rate from the shown texts.
            const double knots = fields[1].toDouble();
            const double bearing = fields[2].isEmpty() ? e.flood + 90 : fields[2].toDouble();
            // The part of the rate along the flood: 2.0 knots at 60 degrees off it count 1.0, and
            // at 180 degrees -2.0. A row without a bearing was set at right angles to the flood,
            // so it counts practically nothing.
            along[k] = knots * std::cos((bearing - e.flood) * kRadiansPerDegree);
        }
        const double t0 = samples[i].time.ToOleDate(pvc::CTimeZone::GetDefault(), 2);
        const double t1 = samples[i + 1].time.ToOleDate(pvc::CTimeZone::GetDefault(), 2);
        // The instant's share of the way between the rows: 06:03 between 06:00 and 06:05 gives
        // 0.6.
        const double f = (e.time.ToOleDate(pvc::CTimeZone::GetDefault(), 2) - t0) / (t1 - t0);
        // A signed miss: 1.0 and 1.5 knots at 0.6 give 1.3, which against an expected 1.2 is 0.1.
        misses[{e.number, e.springs}].push_back(along[0] + f * (along[1] - along[0]) - e.knots);
    }
    ASSERT_EQ(misses.size(), std::size(kRateBounds));
    for (const SRateBound& b : kRateBounds)
    {
        // A missing key would create an empty list here, which the size check then reports.
        const std::vector<double>& m = misses[{QString::fromUtf16(b.number), b.springs}];
        SCOPED_TRACE(QString::fromUtf16(b.number).toStdString() + (b.springs ? " S" : " N"));
        // The same 13 divides the sum of squares below, so the two must change together.
        ASSERT_EQ(m.size(), 13u);
        double worst = 0, sum = 0;
        for (const double d : m)
        {
            worst = std::max(worst, std::fabs(d));
            sum += d * d;
        }
        EXPECT_LE(worst, b.worst);
        EXPECT_LE(std::sqrt(sum / 13), b.rms);
    }
}
} // namespace
