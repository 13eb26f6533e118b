// The tide graph's shading against an independent ephemeris: at three ports, at midsummer and midwinter,
// every change of light falls within one plot column of the instant PyEphem gives for the sun's
// crossing (tools/shading/make_sun_crossings.py, app/doc/widgets/testdata/sun_crossings.csv).

#include "doc/widgets/TideHeightWnd.h"

#include "testing/TestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace Qt::StringLiterals;

namespace
{
struct SCrossing
{
    int kind = 0;
    pvc::CDateTime time;
};

struct SCase
{
    double latitude = 0, longitude = 0;
    pvc::CDateTime start;
    std::vector<SCrossing> crossings;
};

pvc::CDateTime UtcFromText(const QString& t)
{
    return pvc::CDateTime::FromLocalDateTime(t.mid(0, 4).toInt(), t.mid(5, 2).toInt(), t.mid(8, 2).toInt(),
                                             t.mid(11, 2).toInt(), t.mid(14, 2).toInt(), t.mid(17, 2).toInt(),
                                             0, pvc::CTimeZone::GetDefault(), pvc::CDateTime::AutomaticDst);
}

std::map<QString, SCase> ReadCases()
{
    std::map<QString, SCase> cases;
    const QByteArray bytes = zvtest::ReadSourceFile(u"app/doc/widgets/testdata/sun_crossings.csv"_s);
    for (const QByteArray& raw : bytes.split('\n'))
    {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList f = line.split(u';');
        SCase& c = cases[f[0] + u' ' + f[3]];
        c.latitude = f[1].toDouble();
        c.longitude = f[2].toDouble();
        c.start = UtcFromText(f[3]);
        c.crossings.push_back({f[4].toInt(), UtcFromText(f[5])});
    }
    return cases;
}

TEST(SunShading, ShadeChangesLieWithinOneColumnOfTheEphemeris)
{
    const std::map<QString, SCase> cases = ReadCases();
    ASSERT_EQ(cases.size(), 6u);
    // A day over a 1920-pixel plot (45 s a column) and a week over a 1000-pixel one (10 min a column).
    const struct
    {
        int span, columns;
    } plots[] = {{24, 1920}, {168, 1000}};
    for (const auto& [name, c] : cases)
        for (const auto& plot : plots)
        {
            SCOPED_TRACE(name.toStdString() + ' ' + std::to_string(plot.span));
            pvc::CGeoPoint position;
            position.SetLatLon(c.latitude, c.longitude, 0, pvc::CAngle::Degrees, false);
            const std::vector<hv::SDayNightSegment> segments =
                hv::ComputeDayNightSegments(c.start, plot.span, position);
            std::vector<SCrossing> expected;
            for (const SCrossing& x : c.crossings)
                if ((x.time - c.start).GetValue() * 24 <= plot.span)
                    expected.push_back(x);
            ASSERT_EQ(segments.size(), expected.size() + 1);
            ASSERT_GT(expected.size(), 3u);
            const double perHour = double(plot.columns) / plot.span;
            for (std::size_t i = 0; i < expected.size(); ++i)
            {
                const hv::SDayNightSegment& s = segments[i + 1];
                EXPECT_EQ(s.state, expected[i].kind) << i;
                // The graph draws the change at the rounded column of its hours.
                const double column = std::round(s.hours * perHour);
                const double theirs = (expected[i].time - c.start).GetValue() * 24 * perHour;
                EXPECT_LE(std::fabs(column - theirs), 1.0) << i;
            }
        }
}
} // namespace
