// The bundled stations as a navigator reads them: every name in the area files is the correction
// table's where it has one and keeps every letter its source id carries, every station lies in its
// region's bounds, no two stations show alike, and the installed regions lead to every area.

#include "s57/LoadCell.h"
#include "testing/TestData.h"

#include "doc/Cell_AreaData.h"
#include "doc/Feature_Point.h"
#include "doc/StationText.h"
#include "pvc/Angle.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <map>
#include <set>

using namespace Qt::StringLiterals;

namespace
{
QJsonObject ReadJson(const QString& path)
{
    return QJsonDocument::fromJson(zvtest::ReadSourceFile(path)).object();
}

// The fields of one line of stations.csv: quoted fields may hold commas and doubled quotes.
QStringList CsvFields(const QString& line)
{
    QStringList fields(1);
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i)
    {
        const QChar c = line[i];
        if (quoted && c == u'"' && i + 1 < line.size() && line[i + 1] == u'"')
            fields.back() += line[++i];
        else if (c == u'"')
            quoted = !quoted;
        else if (c == u',' && !quoted)
            fields.append(QString());
        else
            fields.back() += c;
    }
    return fields;
}

struct SListed
{
    QString sourceId, name, sourceName;
    QStringList merged;
};

// stations.csv by area and number: the rows that name the source id of each station of the cells.
std::map<std::pair<int, QString>, SListed> ListedStations()
{
    std::map<std::pair<int, QString>, SListed> listed;
    const QStringList lines = QString::fromUtf8(zvtest::ReadSourceFile(u"data/stations.csv"_s)).split(u'\n');
    const QStringList head = CsvFields(lines.value(0));
    const qsizetype area = head.indexOf(u"area"_s), number = head.indexOf(u"number"_s),
                    name = head.indexOf(u"name"_s), id = head.indexOf(u"source id"_s),
                    sourceName = head.indexOf(u"source name"_s), merged = head.indexOf(u"merged"_s);
    EXPECT_GE(std::min({area, number, name, id, sourceName, merged}), 0) << lines.value(0).toStdString();
    for (qsizetype i = 1; i < lines.size(); ++i)
    {
        const QStringList f = CsvFields(lines[i]);
        if (f.size() == head.size())
            listed[{f[area].toInt(), f[number]}] = {f[id], f[name], f[sourceName],
                                                    f[merged].split(u' ', Qt::SkipEmptyParts)};
    }
    return listed;
}

struct SCellStation
{
    int area = 0;
    QString number, name, region;
    double latitude = 0, longitude = 0;
    bool stream = false;
};

// Every station of the bundled area cells and the sample, as the program reads them.
std::vector<SCellStation> CellStations()
{
    std::vector<SCellStation> out;
    for (const QString& folder : {u"data/areas"_s, u"data/sample"_s})
    {
        const QDir dir(zvtest::SourceFile(folder));
        for (const QString& file : dir.entryList({u"0003_??.hvArea"_s}, QDir::Files))
        {
            const int area = file.mid(5, 2).toInt();
            hv::CCell_AreaData cell{hv::CAreaNumber(area), 3};
            s57::SLoadCellRequest request;
            request.path = dir.filePath(file);
            s57::LoadCell(cell, request);
            for (s57::CFeature* feature : cell.GetDiscreteFeatures())
                if (auto* station = dynamic_cast<hv::CFeature_Point*>(feature))
                {
                    const pvc::CGeoPoint where = station->GetPosition();
                    out.push_back({area, station->GetPortNumber(), hv::GetStationNameText(station->GetAttributes()),
                                   hv::GetRegionText(station->GetAttributes()),
                                   where.GetLatitude(0, pvc::CAngle::Degrees),
                                   where.GetLongitude(pvc::CAngle::Degrees), station->IsStream()});
                }
        }
    }
    return out;
}

// The letters of a name without accents, in lower case: what a source id keeps of it.
QString Letters(const QString& name)
{
    QString out;
    for (const QChar c : name.normalized(QString::NormalizationForm_D))
    {
        if (c == u'ø' || c == u'Ø')
            out += u'o';
        else if (c == u'æ' || c == u'Æ')
            out += u"ae"_s;
        else if (c == u'ß')
            out += u"ss"_s;
        else if (c.unicode() < 128 && c.isLetterOrNumber())
            out += c.toLower();
    }
    return out;
}

// The letters of a TICON source id's name part ("dagebll" of "ticon/dagebll-9570040-deu-wsv"), less a
// last word of one or two letters (a state the database drops from the name: "bella_bella_bc").
QString IdLetters(const QString& sourceId)
{
    QStringList words = sourceId.section(u'/', 1).section(u'-', 0, 0).split(u'_');
    if (words.size() > 1 && words.back().size() <= 2 && !words.back().front().isDigit())
        words.removeLast();
    return Letters(words.join(QString()));
}

// Whether every letter of part, counted, is in whole.
bool HoldsLetters(const QString& whole, const QString& part)
{
    std::map<QChar, int> count;
    for (const QChar c : whole)
        ++count[c];
    for (const QChar c : part)
        if (--count[c] < 0)
            return false;
    return true;
}

TEST(BundledStations, NamesAreTheTablesAndKeepTheLettersOfTheirSourceIds)
{
    const QJsonObject table = ReadJson(u"tools/sampledata/names.json"_s)[u"names"_s].toObject();
    ASSERT_FALSE(table.isEmpty());
    const auto listed = ListedStations();
    const auto cells = CellStations();
    ASSERT_GT(cells.size(), 800u);
    std::set<QString> corrected;
    for (const SCellStation& s : cells)
    {
        const auto found = listed.find({s.area, s.number});
        ASSERT_NE(found, listed.end()) << s.area << " " << s.number.toStdString();
        const SListed& l = found->second;
        SCOPED_TRACE(l.sourceId.toStdString());
        EXPECT_EQ(s.name, l.name);
        if (table.contains(l.sourceId))
        {
            EXPECT_EQ(s.name, table[l.sourceId].toString());
            corrected.insert(l.sourceId);
        }
        else
        {
            // A name the table does not give is the source's and keeps every letter of its TICON id.
            EXPECT_EQ(s.name, l.sourceName);
            const bool keepsLetters =
                !l.sourceId.startsWith(u"ticon/"_s) || HoldsLetters(Letters(s.name), IdLetters(l.sourceId));
            EXPECT_TRUE(keepsLetters) << s.name.toStdString() << " lost letters of "
                                      << IdLetters(l.sourceId).toStdString();
        }
    }
    // Every correction reaches a station of the cells, or one merged into another or left out.
    std::set<QString> gone;
    for (const auto& [key, l] : listed)
        gone.insert(l.merged.begin(), l.merged.end());
    for (const QString& id : ReadJson(u"tools/sampledata/names.json"_s)[u"left_out"_s].toObject().keys())
        gone.insert(id);
    for (const QString& id : table.keys())
        EXPECT_TRUE(corrected.count(id) || gone.count(id)) << id.toStdString() << " corrected but not bundled";
}

TEST(BundledStations, EveryStationLiesInItsRegionAndNoTwoShowAlike)
{
    const QJsonObject bounds = ReadJson(u"tools/sampledata/regions.json"_s)[u"bounds"_s].toObject();
    ASSERT_FALSE(bounds.isEmpty());
    std::map<QString, QString> shown;
    for (const SCellStation& s : CellStations())
    {
        SCOPED_TRACE((s.number + u' ' + s.name).toStdString());
        bool inside = false;
        for (const QJsonValue box : bounds[s.region].toArray())
        {
            const QJsonArray b = box.toArray();
            inside = inside || (s.latitude >= b[0].toDouble() && s.latitude <= b[2].toDouble() &&
                                s.longitude >= b[1].toDouble() && s.longitude <= b[3].toDouble());
        }
        EXPECT_TRUE(inside) << s.region.toStdString() << " " << s.latitude << " " << s.longitude;
        // A port and a stream may share a name; two ports or two streams differ in name or region.
        const QString key = s.name + u'|' + s.region + (s.stream ? u"|stream"_s : u"|port"_s);
        const auto [it, added] = shown.emplace(key, s.number);
        EXPECT_TRUE(added || it->second == s.number) << "shows as " << it->second.toStdString() << " does";
    }
}

// The installed regions: each fits a chart window at the chart's smallest scale (1:2,500,000 shows about
// 600 by 450 km in a window of 900 by 650 pixels), and every bundled area has regions holding its stations.
TEST(BundledStations, InstalledRegionsFitTheChartAndReachEveryArea)
{
    const QStringList lines =
        QString::fromUtf8(zvtest::ReadSourceFile(u"app/zelvane/Zelvane.rgn"_s)).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.value(0).trimmed(), u"1"_s);
    struct SBox
    {
        double north, west, south, east;
    };
    std::vector<SBox> boxes;
    for (qsizetype i = 1; i < lines.size(); ++i)
    {
        const QStringList t = lines[i].split(u',');
        ASSERT_EQ(t.size(), 5) << lines[i].toStdString();
        const SBox b{t[1].toDouble(), t[2].toDouble(), t[3].toDouble(), t[4].toDouble()};
        SCOPED_TRACE(t[0].toStdString());
        EXPECT_GT(b.north, b.south);
        EXPECT_GT(b.east, b.west);
        const double midLatitude = (b.north + b.south) / 2 * M_PI / 180;
        EXPECT_LT((b.north - b.south) * 111.2, 450.0);
        EXPECT_LT((b.east - b.west) * 111.3 * std::cos(midLatitude), 600.0);
        boxes.push_back(b);
    }
    std::set<int> reached;
    for (const SCellStation& s : CellStations())
        for (const SBox& b : boxes)
            if (s.latitude <= b.north && s.latitude >= b.south && s.longitude >= b.west && s.longitude <= b.east)
                reached.insert(s.area);
    EXPECT_EQ(reached, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 14, 15}));
}

TEST(BundledStations, TheCheckOfLettersCatchesALostLetter)
{
    EXPECT_EQ(IdLetters(u"ticon/bella_bella_bc-8976-can-meds"_s), u"bellabella"_s);
    EXPECT_EQ(IdLetters(u"ticon/oosterschelde_13-oostsde13-nld-rws"_s), u"oosterschelde13"_s);
    EXPECT_TRUE(HoldsLetters(Letters(u"Dagebüll"_s), IdLetters(u"ticon/dagebll-9570040-deu-wsv"_s)));
    EXPECT_TRUE(HoldsLetters(Letters(u"Rørvik"_s), IdLetters(u"ticon/rorvik-803-nor-uhslc_fd"_s)));
    EXPECT_FALSE(HoldsLetters(Letters(u"Port Eri"_s), u"porterin"_s));
    EXPECT_FALSE(HoldsLetters(Letters(u"Helgoland Hafen"_s), IdLetters(u"ticon/helgolandsdhafen-9510075-deu-wsv"_s)));
}
} // namespace
