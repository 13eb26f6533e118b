// The builder of the bundled station data on a small station list: bad stations are left out with a
// log line and nothing of them is written, secondary ports and streams need their reference, and the
// stations of area 15 are area 1's as well.

#include "sampledata/SampleBuilder.h"

#include "testing/TestData.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace
{
QJsonArray FiveStations()
{
    return QJsonDocument::fromJson(
               zvtest::ReadSourceFile(u"tools/sampledata/fuzz/SampleStations/five_stations.json"_s))
        .object()[u"stations"_s]
        .toArray();
}

QByteArray List(const QJsonArray& stations)
{
    return QJsonDocument(QJsonObject{{u"stations"_s, stations}}).toJson();
}

QStringList CsvLines(const std::map<QString, QByteArray>& files)
{
    return QString::fromUtf8(files.at(u"stations.csv"_s)).split(u'\n', Qt::SkipEmptyParts);
}

TEST(SampleBuilder, WritesEveryAreaWithItsStationsAndTheSample)
{
    QStringList log;
    const std::vector<sampledata::SStation> stations = sampledata::ReadStations(List(FiveStations()), log);
    ASSERT_EQ(stations.size(), 5u);
    const std::map<QString, QByteArray> files = sampledata::BuildFiles(stations, log);
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
    EXPECT_TRUE(files.count(u"areas/0003_07.hvArea"_s) == 0);
    EXPECT_TRUE(files.count(u"areas/0003_06.hvArea"_s) == 1);
    EXPECT_TRUE(files.count(u"areas/0003_01.hvArea"_s) == 1);
    EXPECT_TRUE(files.count(u"areas/0003_15.hvArea"_s) == 1);
    EXPECT_TRUE(files.count(u"sample/0003_14.hvArea"_s) == 1);
    const QStringList lines = CsvLines(files);
    EXPECT_EQ(lines.value(0), u"area,number,name,kind,source,source id,licence,attribution,source name,merged"_s);
    // The Dutch port in areas 1 and 15 and the sample; four stations in area 6.
    EXPECT_EQ(lines.filter(u"ticon/amelander"_s).size(), 3);
    EXPECT_EQ(lines.filter(QRegularExpression(u"^6,"_s)).size(), 4);

    // The same list gives the same bytes.
    QStringList again;
    EXPECT_EQ(sampledata::BuildFiles(sampledata::ReadStations(List(FiveStations()), again), again), files);
}

TEST(SampleBuilder, BadStationsAreLeftOutWithALogLine)
{
    using Change = std::function<void(QJsonObject&)>;
    const auto set = [](const char* key, QJsonValue value) -> Change
    { return [=](QJsonObject& o) { o[QLatin1String(key)] = value; }; };
    const auto level = [](const char* key, double value) -> Change
    {
        return [=](QJsonObject& o)
        {
            QJsonObject levels = o[u"levels"_s].toObject();
            levels[QLatin1String(key)] = value;
            o[u"levels"_s] = levels;
        };
    };
    const auto term = [](QJsonValue row, QJsonValue amplitude) -> Change
    {
        return [=](QJsonObject& o)
        {
            QJsonArray terms = o[u"constituents"_s].toArray();
            terms.append(QJsonArray{row, amplitude, 10.0, u"X"_s});
            o[u"constituents"_s] = terms;
        };
    };
    const struct
    {
        const char* what;
        Change change;
    } cases[] = {
        {"amplitude not a number", term(51, u"nan"_s)},
        {"row outside the table", term(400, 0.1)},
        {"absurd mean sea level", level("msl", 55.0)},
        {"spring and neap levels out of order", level("mhwn", 9.0)},
        {"home station number", set("number", u"NL12"_s)},
        {"number the cipher cannot key on", set("number", u"12 34"_s)},
        {"unknown kind", set("kind", u"lake"_s)},
        {"unknown area", set("areas", QJsonArray{9})},
        {"zone beyond a day", set("zone_bias_minutes", 2000)},
        {"attribution licence without attribution", set("licence", u"cc-by-4.0"_s)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        QJsonArray list = FiveStations();
        QJsonObject reference = list[0].toObject();
        c.change(reference);
        list[0] = reference;
        QStringList log;
        const auto stations = sampledata::ReadStations(List(list), log);
        const auto files = sampledata::BuildFiles(stations, log);
        // The reference goes, and with it the three stations that use it; the Dutch port stays.
        ASSERT_EQ(log.size(), 4);
        EXPECT_TRUE(log[0].startsWith(u"left out noaa/9455500: "_s)) << log[0].toStdString();
        EXPECT_TRUE(log[1].endsWith(u"reference port missing"_s)) << log[1].toStdString();
        EXPECT_EQ(files.count(u"areas/0003_06.hvArea"_s), 0u);
        EXPECT_EQ(CsvLines(files).filter(u"noaa/"_s).size(), 0);
        EXPECT_EQ(CsvLines(files).filter(u"ticon/"_s).size(), 3);
    }
}

TEST(SampleBuilder, AStationListThatIsNoneIsRefusedWhole)
{
    for (const char* text : {"", "[]", "{\"stations\": 3}", "{\"stations\": [", "\xff\xfe"})
    {
        QStringList log;
        EXPECT_THROW(sampledata::ReadStations(QByteArray(text), log), std::runtime_error) << text;
    }
    // Entries that are no stations are left out one by one.
    QStringList log;
    EXPECT_TRUE(sampledata::ReadStations(R"({"stations": [7, null, {"source_id": "x"}]})", log).empty());
    EXPECT_EQ(log.size(), 3);
}

TEST(SampleBuilder, FeatureIdentifiersFollowTheSourceId)
{
    EXPECT_EQ(sampledata::FeatureId(u"noaa/8443970"_s), sampledata::FeatureId(u"noaa/8443970"_s));
    EXPECT_NE(sampledata::FeatureId(u"noaa/8443970"_s), sampledata::FeatureId(u"noaa/8443971"_s));
    // FNV-1a of the empty text is its offset basis.
    EXPECT_EQ(sampledata::FeatureId(QString()), 2166136261u);
}
} // namespace
