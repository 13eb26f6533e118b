// The safe periods through the bundled stations and the real prediction server: every bound is where the
// server's own heights cross the limits, and lies within 3 minutes of an independent predictor's 1-minute
// timeline from the same constants (app/doc/testdata/sample_periods.csv).

#include "doc/BundledAreasTesting.h"
#include "doc/widgets/PortPageSafe.h"

#include "api/ClientFixture.h"
#include "doc/Cell_AreaData.h"
#include "doc/Doc.h"
#include "doc/Feature_Point.h"
#include "doc/Interests.h"
#include "doc/PeriodScan.h"
#include "doc/PredictorPort.h"
#include "doc/widgets/PageTestHelpers.h"
#include "rtf/Document.h"
#include "s57/LoadCell.h"
#include "testing/TestData.h"
#include "testing/widgets/WidgetTest.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace Qt::StringLiterals;

namespace
{
using zvtest::pages::Utc;

// "..." (an open end) reads as an uninitialised time.
pvc::CDateTime ReadTime(const QString& t)
{
    if (t == u"..."_s)
        return {};
    // The fields are cut by position: in "2025-09-01T00:00" the month starts at 5, the day at 8,
    // the hour at 11 and the minute at 14. The separators are not looked at, and anything after
    // the minute is ignored.
    return pvc::CDateTime::FromLocalDateTime(t.mid(0, 4).toInt(), t.mid(5, 2).toInt(), t.mid(8, 2).toInt(),
                                             t.mid(11, 2).toInt(), t.mid(14, 2).toInt(), 0, 0, Utc(),
                                             pvc::CDateTime::AutomaticDst)
        .Truncate(pvc::CDateTime::Minute, Utc(), pvc::CDateTime::AutomaticDst);
}

// The limits stay as the file gives them, in the shown datum; the test shifts them before it
// scans.
struct SExpected
{
    double lower = 0, upper = 0;
    std::vector<hv::SPeriod> periods;
};

// Each data line is number;lower;upper;from;to. A port with several periods takes several lines,
// gathered under its number in file order; the limits are written again each time, so those of its
// last line stand.
std::map<QString, SExpected> ReadPeriods()
{
    std::map<QString, SExpected> ports;
    for (const QByteArray& raw : zvtest::ReadSourceFile(u"app/doc/testdata/sample_periods.csv"_s).split('\n'))
    {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList f = line.split(u';');
        SExpected& port = ports[f[0]];
        port.lower = f[1].toDouble();
        port.upper = f[2].toDouble();
        port.periods.push_back({ReadTime(f[3]), ReadTime(f[4])});
    }
    return ports;
}

// Time differences count in days, so 0.0125 of a day gives 18 minutes, whichever time is later.
double MinutesApart(const pvc::CDateTime& a, const pvc::CDateTime& b)
{
    return std::fabs((a - b).GetValue()) * 1440;
}

class SafePeriodsServer : public zvtest::ClientFixture
{
protected:
    static void SetUpTestSuite() { zvtest::EnsureApplication(); }
    void SetUp() override
    {
        ClientFixture::SetUp();
        m_cells = zvtest::LoadBundledAreaCells();
    }
    void TearDown() override
    {
        // The stations' uses are released while the cells still exist, and both go before the base
        // fixture is torn down.
        zvtest::ReleaseBundledStationUses(m_cells);
        m_cells.clear();
        ClientFixture::TearDown();
    }
    hv::CPredictorPort* Use(const QString& number) { return zvtest::UseBundledPort(m_cells, number); }

    hv::CDoc m_doc;
    std::vector<std::unique_ptr<hv::CCell_AreaData>> m_cells;
};

// Each port is checked three ways: the scan's bounds against the server's own heights a minute to
// either side, then against the file's periods, then by the number of rows the page makes of them.
TEST_F(SafePeriodsServer, BoundsAreTheServersCrossingsAndTheIndependentPredictors)
{
    const auto expected = ReadPeriods();
    // Without this, a file that read as empty would pass, as the loop would have nothing to check.
    ASSERT_EQ(expected.size(), 2u);
    const pvc::CDateTime start = ReadTime(u"2025-09-01T00:00"_s);
    const pvc::CDateTimeSpan minute = pvc::CDateTimeSpan::FromDays(1.0 / 1440);
    for (const auto& [number, want] : expected)
    {
        SCOPED_TRACE(number.toStdString());
        hv::CPredictorPort* port = Use(number);
        ASSERT_NE(port, nullptr);
        // The file's heights are the shown ones; the range is in the station's own datum.
        const double offset = pvc::Metres(port->GetDatumOffset());
        // With an offset of 0.5 m, a shown limit of 3 m becomes 2.5 m here.
        const double lower = want.lower - offset, upper = want.upper - offset;
        const hv::SPeriodScan scan = hv::ScanPeriods(*port, start, hv::SafeHeightCondition(lower, upper));
        ASSERT_FALSE(scan.unable);

        // Both comparisons are strict, so a height equal to a limit counts as outside.
        const auto inside = [&](const pvc::CDateTime& t)
        {
            pvc::CDistance h(0, pvc::CDistance::Metres);
            EXPECT_TRUE(port->GetHeightAt(h, t));
            return lower < pvc::Metres(h) && pvc::Metres(h) < upper;
        };
        for (const hv::SPeriod& p : scan.periods)
        {
            // An open start means the window began inside the period, so there is no crossing to
            // test.
            if (!p.start.IsUninitialised())
            {
                EXPECT_TRUE(inside(p.start));
                EXPECT_FALSE(inside(p.start + (-minute)));
            }
            if (!p.end.IsUninitialised())
            {
                EXPECT_TRUE(inside(p.end));
                // The end is the last minute inside, not the first one outside, so the minute
                // after it must fail.
                EXPECT_FALSE(inside(p.end + minute));
            }
        }

        // The loop below indexes both lists with one counter, so a difference in length has to
        // stop the test here.
        ASSERT_EQ(scan.periods.size(), want.periods.size());
        for (std::size_t i = 0; i < want.periods.size(); ++i)
        {
            const hv::SPeriod& got = scan.periods[i];
            const hv::SPeriod& w = want.periods[i];
            // Openness is compared first, so that minutes are counted only between two times that
            // are set.
            ASSERT_EQ(got.start.IsUninitialised(), w.start.IsUninitialised()) << i;
            ASSERT_EQ(got.end.IsUninitialised(), w.end.IsUninitialised()) << i;
            if (!w.start.IsUninitialised())
            {
                EXPECT_LE(MinutesApart(got.start, w.start), 3) << i;
            }
            if (!w.end.IsUninitialised())
            {
                EXPECT_LE(MinutesApart(got.end, w.end), 3) << i;
            }
        }

        // The page lists the same periods, one row each under the header.
        port->SetSafeHeightRange(true, pvc::CDistance(lower, pvc::CDistance::Metres),
                                 pvc::CDistance(upper, pvc::CDistance::Metres));
        hv::CPortPageSafe page(port);
        rtf::Document document(true, true);
        page.BuildDocument(document, start, true, lower, upper);
        ASSERT_EQ(document.tables.size(), 1u);
        EXPECT_EQ(document.tables[0].rows.size(), want.periods.size() + 1);
    }
}
} // namespace
