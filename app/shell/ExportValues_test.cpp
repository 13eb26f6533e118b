// Exports of bundled stations through their predictors and the real server, read back and held against
// the independent expectations of the bundled data (app/doc/testdata/sample_*.csv) within that data's
// tolerances, and against the predictors' own answers exactly.

#include "shell/ExportWriter.h"

#include "api/ClientFixture.h"
#include "doc/BundledAreasTesting.h"
#include "doc/Cell_AreaData.h"
#include "doc/Doc.h"
#include "doc/Feature_Point.h"
#include "doc/PredictorPort.h"
#include "doc/PredictorStream.h"
#include "file/FolderName.h"
#include "pmx/LocaleProvider.h"
#include "pmx/ProgressMonitor.h"
#include "s57/LoadCell.h"
#include "testing/TestData.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace Qt::StringLiterals;

namespace
{
// Metres per second in one knot, about 0.5144. The stream test divides by it because the bundled
// stream rates are in knots while the export writes metres per second.
constexpr double kKnot = 1852.0 / 3600.0;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// Builds the instant in the default time zone, the zone Export also hands to the settings. Reading
// an exported time back undoes the formatting only while both use that same zone.
pvc::CDateTime Utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return pvc::CDateTime::FromLocalDateTime(year, month, day, hour, minute, second, 0,
                                             pvc::CTimeZone::GetDefault(), pvc::CDateTime::AutomaticDst);
}

// "2025-09-01T04:05:33Z"
pvc::CDateTime FromIsoText(const QString& t)
{
    // Fields are taken by fixed position, so the text must be zero-padded. The closing Z is not
    // looked at, and a field that is no number counts as 0.
    return Utc(t.mid(0, 4).toInt(), t.mid(5, 2).toInt(), t.mid(8, 2).toInt(), t.mid(11, 2).toInt(),
               t.mid(14, 2).toInt(), t.mid(17, 2).toInt());
}

// "9/1/2025 4:05", the export's times in the pinned English locale.
pvc::CDateTime FromExportText(const QString& t)
{
    // Month comes first and the clock runs to 24 hours, so this depends on the fixture's pinned
    // locale. A text that does not match is reported but not fatal, as a gtest ASSERT cannot be
    // used in a function that returns a value.
    static const QRegularExpression form(u"^(\\d+)/(\\d+)/(\\d{4}) (\\d+):(\\d\\d)$"_s);
    const QRegularExpressionMatch m = form.match(t);
    EXPECT_TRUE(m.hasMatch()) << t.toStdString();
    return Utc(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt(), m.captured(4).toInt(),
               m.captured(5).toInt());
}

// One row of the expectations. Heights use time and value alone, events add H in kind for a high
// water, and streams use kind S for sample rows with flood as the flood direction in degrees.
struct SExpected
{
    pvc::CDateTime time;
    double value = 0;
    QString kind;
    double flood = 0;
};

// Rows are semicolon-separated as number, time, value, then optional kind and flood. Comparing the
// first field with the number drops blank lines and other stations' rows, and f.value gives an
// empty text, hence 0, for fields a row lacks.
std::vector<SExpected> ReadExpected(const QString& file, const QString& number)
{
    std::vector<SExpected> rows;
    for (const QByteArray& raw : zvtest::ReadSourceFile(u"app/doc/testdata/"_s + file).split('\n'))
    {
        const QStringList f = QString::fromUtf8(raw).trimmed().split(u';');
        if (f.size() >= 3 && f[0] == number)
            rows.push_back({FromIsoText(f[1]), f[2].toDouble(), f.value(3), f.value(4).toDouble()});
    }
    return rows;
}

// The exported records: for each element of the name, the texts of its children by name.
std::vector<std::map<QString, QString>> Records(const QByteArray& document, const QString& name)
{
    std::vector<std::map<QString, QString>> records;
    QXmlStreamReader reader(document);
    while (!reader.atEnd())
    {
        // Elements match by name at whatever depth they stand. Asking for Height therefore yields
        // the samples under Heights and also the Height inside an Event, whose record stays empty
        // because it holds text and no children.
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != name)
            continue;
        std::map<QString, QString> record;
        while (reader.readNextStartElement())
        {
            const QString child = reader.name().toString();
            // The attribute has to be read before readElementText, which moves the reader on to
            // the child's end tag where the attributes are gone.
            const QString validity = reader.attributes().value(u"validity"_s).toString();
            record[child] = reader.readElementText();
            // An @ cannot occur in an XML element name, so this key cannot collide with a child's
            // own.
            if (!validity.isEmpty())
                record[child + u"@validity"_s] = validity;
        }
        records.push_back(record);
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return records;
}

// Holds the loaded cells, the predictor uses taken and a temporary folder for the files. Stations
// are borrowed from m_cells, so a pointer from Use is good only until TearDown.
class ExportValues : public zvtest::ClientFixture
{
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        m_cells = zvtest::LoadBundledAreaCells();
    }
    void TearDown() override
    {
        // Uses are given back before m_cells is cleared, since m_used points to stations inside
        // those cells.
        for (hv::CFeature_Point* station : m_used)
            hv::CDoc::UseFeaturePredictor(station, false);
        m_used.clear();
        m_cells.clear();
        ClientFixture::TearDown();
    }

    // The station of that number with a predictor use taken, as the export run takes one.
    hv::CFeature_Point* Use(const QString& number)
    {
        hv::CFeature_Point* s = zvtest::FindBundledStation(m_cells, number);
        // An unknown number returns null and records nothing to release, so the tests assert on
        // the result before they go on.
        if (s != nullptr)
        {
            hv::CDoc::UseFeaturePredictor(s, true);
            m_used.push_back(s);
        }
        return s;
    }

    // Runs the production path for the station's kind, then finds the file through the same
    // GetFilePath the writer used. If the file cannot be opened the test is marked failed and the
    // result is empty.
    QByteArray Export(hv::CFeature_Point& station, const pvc::CDateTime& start, std::int16_t days,
                      std::int16_t period)
    {
        const CExportSettings settings(start, days, pvc::CTimeZone::GetDefault(), u"UTC"_s);
        const file::CFolderName folder(m_dir.path() + u'/');
        if (station.IsPort())
            settings.ExportPort(station, folder, m_monitor, period);
        else
            settings.ExportStream(station, folder, m_monitor, period);
        QFile file(settings.GetFilePath(station, folder));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // Declared first, so the locale is pinned before the other members are built and released
    // after they are gone.
    pmx::CScopedLocaleProvider m_locale{pmx::CFixedLocaleProvider::EnglishUS()};
    hv::CDoc m_doc;
    std::vector<std::unique_ptr<hv::CCell_AreaData>> m_cells;
    std::vector<hv::CFeature_Point*> m_used;
    QTemporaryDir m_dir;
    pmx::CProgressMonitor m_monitor;
};

// A week of two ports at an hour: heights within 3 cm RMS and events within 10 minutes and 5 cm of the
// expectations, every value the predictor's own, none moved by the datum offset.
TEST_F(ExportValues, PortsMatchTheExpectationsAndThePredictor)
{
    for (const QString& number : {u"9455500"_s, u"BGO"_s})
    {
        SCOPED_TRACE(number.toStdString());
        hv::CFeature_Point* station = Use(number);
        ASSERT_NE(station, nullptr);
        auto* port = dynamic_cast<hv::CPredictorPort*>(station->GetPredictor());
        ASSERT_NE(port, nullptr);
        const pvc::CDateTime start = Utc(2025, 9, 1);
        const QByteArray document = Export(*station, start, 7, 60);

        // Keyed by the raw day value and looked up by exact equality. That works because both the
        // expected and the exported times go through Utc with whole minutes, which gives the same
        // double.
        std::map<double, double> expectedHeights;
        for (const SExpected& e : ReadExpected(u"sample_heights.csv"_s, number))
            expectedHeights[e.time.GetValue()] = e.value;
        const auto heights = Records(document, u"Height"_s);
        double sum = 0;
        int compared = 0;
        for (std::size_t i = 0; i < heights.size(); ++i)
        {
            if (!heights[i].contains(u"Value"_s))
                continue; // an event's Height
            // The instant the export asked: the day's start, then whole hours.
            pvc::CDateTime asked = start;
            for (int day = 0; day < compared / 24; ++day)
                asked = asked.AddLocalDay(pvc::CTimeZone::GetDefault());
            // Repeats the writer's arithmetic, local days first and then a multiple of the step,
            // so the predictor is asked for the same instant and the ten-decimal texts can be
            // equal. With compared at 25 this is day 1 at 01:00.
            asked = asked + pvc::CDateTimeSpan::FromDays((compared % 24) * (60 / 1440.0));
            const pvc::CDateTime t = FromExportText(heights[i].at(u"Time"_s));
            EXPECT_LT(std::fabs((t - asked).GetValue()) * 86400, 1);
            pvc::CDistance own;
            ASSERT_TRUE(port->GetHeightAt(own, asked));
            EXPECT_EQ(heights[i].at(u"Value"_s), FormatExportNumber(pvc::Metres(own)));
            const auto expected = expectedHeights.find(t.GetValue());
            ASSERT_NE(expected, expectedHeights.end()) << heights[i].at(u"Time"_s).toStdString();
            const double d = heights[i].at(u"Value"_s).toDouble() - expected->second;
            sum += d * d;
            ++compared;
        }
        EXPECT_EQ(compared, 7 * 24);
        EXPECT_LT(std::sqrt(sum / compared), 0.03);

        std::vector<hv::STimeHeight> own;
        ASSERT_TRUE(port->GetHighLowWaters(own, start, 7));
        const auto events = Records(document, u"Event"_s);
        // The writer gathers events from overlapping two-day windows, while own comes from a
        // single seven-day call. Equal counts show that no event was lost or doubled at a day's
        // edge, and they make own[i] valid below.
        ASSERT_EQ(events.size(), own.size());
        const std::vector<SExpected> expectedEvents = ReadExpected(u"sample_events.csv"_s, number);
        for (std::size_t i = 0; i < events.size(); ++i)
        {
            const auto& e = events[i];
            EXPECT_EQ(e.at(u"Height"_s), FormatExportNumber(pvc::Metres(own[i].height)));
            EXPECT_EQ(e.at(u"Time"_s), FormatExportTime(own[i].time, pvc::CTimeZone::GetDefault()));
            EXPECT_EQ(e.at(u"State"_s), own[i].isHighWater ? u"High"_s : u"Low"_s);
            EXPECT_EQ(e.at(u"Time@validity"_s), GetValidityText(own[i].timeValidity));
            const pvc::CDateTime t = FromExportText(e.at(u"Time"_s));
            // Only expectations of the same kind compete, so a high water is not paired with a low
            // water that happens to lie closer in time.
            const SExpected* nearest = nullptr;
            for (const SExpected& x : expectedEvents)
                if ((x.kind == u"H"_s) == (e.at(u"State"_s) == u"High"_s) &&
                    (!nearest ||
                     std::fabs((x.time - t).GetValue()) < std::fabs((nearest->time - t).GetValue())))
                    nearest = &x;
            ASSERT_NE(nearest, nullptr);
            // The export's minute is the predictor's truncated: half a minute more room.
            EXPECT_LE(std::fabs((nearest->time - t).GetValue()) * 1440, 10.5)
                << e.at(u"Time"_s).toStdString();
            EXPECT_LE(std::fabs(e.at(u"Height"_s).toDouble() - nearest->value), 0.05);
        }
    }
}

// A stream at springs at one minute: the rate along the flood direction within 0.25 knot of the
// expectations, speed and bearing the predictor's velocity.
TEST_F(ExportValues, StreamRatesMatchTheExpectationsAndThePredictor)
{
    hv::CFeature_Point* station = Use(u"ACT6651"_s);
    ASSERT_NE(station, nullptr);
    auto* stream = dynamic_cast<hv::CPredictorStream*>(station->GetPredictor());
    ASSERT_NE(stream, nullptr);
    const pvc::CDateTime start = Utc(2025, 9, 9);
    const auto rates = Records(Export(*station, start, 1, 1), u"Rate"_s);
    // With all 1440 minutes present, a record's index is its minute of the day, which the lookup
    // below relies on.
    ASSERT_EQ(rates.size(), 1440u);
    int compared = 0;
    for (const SExpected& x : ReadExpected(u"sample_streams.csv"_s, u"ACT6651"_s))
    {
        if (x.kind != u"S"_s || !(x.time < start + pvc::CDateTimeSpan::FromDays(1)) || x.time < start)
            continue;
        // Expected times carry seconds, so each is held against the nearest minute: 04:05:33 is
        // 245.55 minutes and takes record 246.
        const auto index = std::size_t(std::lround((x.time - start).GetValue() * 1440));
        const auto& r = rates.at(index);
        // The instant the export asked: the day's start and whole minutes.
        const pvc::CDateTime asked = start + pvc::CDateTimeSpan::FromDays(double(index) * (1 / 1440.0));
        EXPECT_LT(std::fabs((FromExportText(r.at(u"Time"_s)) - asked).GetValue()) * 86400, 1);
        pvc::CVelocity own;
        ASSERT_TRUE(stream->GetVelocityAt(own, asked));
        EXPECT_EQ(r.at(u"Speed"_s), FormatExportNumber(std::hypot(own.GetEast(), own.GetNorth())));
        const double speed = r.at(u"Speed"_s).toDouble();
        const double bearing = r.at(u"Bearing"_s).toDouble();
        // Bearings run clockwise from north, so east is the sine and north the cosine. The margin
        // of 1e-9 leaves room for speed and bearing having been rounded to ten decimals.
        EXPECT_NEAR(speed * std::sin(bearing * kRadiansPerDegree), own.GetEast(), 1e-9);
        EXPECT_NEAR(speed * std::cos(bearing * kRadiansPerDegree), own.GetNorth(), 1e-9);
        // Projects the velocity on the flood direction: a bearing equal to the flood gives the
        // full speed, the opposite one gives it negative.
        const double along = speed * std::cos((bearing - x.flood) * kRadiansPerDegree) / kKnot;
        EXPECT_NEAR(along, x.value, 0.25) << r.at(u"Time"_s).toStdString();
        ++compared;
    }
    // Guards against passing with nothing compared, should the file lack rows for this day.
    EXPECT_GE(compared, 10);
}
} // namespace
