// The station data cell written by GDAL's S-57 writer (testing/iso8211/cells/station-data-cell.000, made by
// tools/make_s57_cells.py) loaded as area data, against what GDAL's reader reports for every feature in
// station-data-cell.json: the station texts derived from GDAL's OBJNAM and INFORM, and the reference map
// from GDAL's link record pointers.
#include "doc/Cell_AreaData.h"

#include "doc/Feature_Point.h"
#include "s57/ListOfAttributes.h"
#include "s57/LoadCell.h"
#include "testing/TestData.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace
{
struct SGdalFeature
{
    s57::LongForeignPointer name;
    int objectClass = 0;
    QJsonObject attributes;
    std::vector<s57::LongForeignPointer> slaves;
};

constexpr int StreamClass = 137, PortHarmonicClass = 140, PortNonHarmonicClass = 141;

bool IsStationClass(int objectClass)
{
    return objectClass == StreamClass || objectClass == PortHarmonicClass ||
           objectClass == PortNonHarmonicClass;
}

// GDAL writes a long name as 16 hex digits: AGEN, FIDN, FIDS.
s57::LongForeignPointer ParseLongName(const QString& hex)
{
    bool ok[3] = {};
    s57::LongForeignPointer name;
    name.AGEN = static_cast<std::uint16_t>(hex.mid(0, 4).toUInt(&ok[0], 16));
    name.FIDN = hex.mid(4, 8).toUInt(&ok[1], 16);
    name.FIDS = static_cast<std::uint16_t>(hex.mid(12, 4).toUInt(&ok[2], 16));
    EXPECT_TRUE(hex.size() == 16 && ok[0] && ok[1] && ok[2]) << hex.toStdString();
    return name;
}

QString Hex(const s57::LongForeignPointer& name)
{
    const QChar zero(u'0');
    return u"%1%2%3"_s.arg(uint{name.AGEN}, 4, 16, zero)
        .arg(uint{name.FIDN}, 8, 16, zero)
        .arg(uint{name.FIDS}, 4, 16, zero)
        .toUpper();
}

// In record order, as the cell reads them.
std::vector<SGdalFeature> ReadGdalFeatures()
{
    const QJsonArray features =
        QJsonDocument::fromJson(zvtest::ReadSourceFile(u"testing/iso8211/cells/station-data-cell.json"_s))
            .object()[u"features"_s]
            .toArray();
    std::vector<SGdalFeature> result;
    for (const QJsonValue& value : features)
    {
        const QJsonObject feature = value.toObject();
        SGdalFeature item;
        item.name = ParseLongName(feature[u"LNAM"_s].toString());
        item.objectClass = feature[u"OBJL"_s].toInt();
        item.attributes = feature[u"attributes"_s].toObject();
        for (const QJsonValue& slave : feature[u"LNAM_REFS"_s].toArray())
            item.slaves.push_back(ParseLongName(slave.toString()));
        result.push_back(item);
    }
    return result;
}

void LoadGdalCell(hv::CCell_AreaData& cell)
{
    s57::SLoadCellRequest request;
    request.path = zvtest::SourceFile(u"testing/iso8211/cells/station-data-cell.000"_s);
    s57::LoadCell(cell, request);
}

std::map<s57::LongForeignPointer, const hv::CFeature_Point*> StationsByName(const hv::CCell_AreaData& cell)
{
    std::map<s57::LongForeignPointer, const hv::CFeature_Point*> stations;
    for (const s57::CFeature* feature : cell.GetDiscreteFeatures())
        if (const auto* station = dynamic_cast<const hv::CFeature_Point*>(feature))
            stations.emplace(station->GetLongName(), station);
    return stations;
}

QString Text(const s57::CListOfAttributes& attributes, std::uint16_t code)
{
    const char16_t* value = nullptr;
    return attributes.FindValue(code, value) && value ? QString::fromUtf16(value) : QString();
}

// The note page from GDAL's INFORM: the field between the first two "~"; with one "~" only, the rest for
// data version 2 or lower.
QString ExpectedNotePage(const QString& inform, int dataVersion)
{
    const qsizetype tildes = inform.count(u'~');
    if (tildes >= 2 || (tildes == 1 && dataVersion <= 2))
        return hv::UndoNoteEscapes(inform.section(u'~', 1, tildes >= 2 ? 1 : -1), u"|"_s);
    return QString();
}

TEST(AreaDataCellAgainstGdal, StationsCarryGdalsNumbersNamesAndTexts)
{
    const std::vector<SGdalFeature> gdal = ReadGdalFeatures();
    for (const int dataVersion : {2, 3})
    {
        SCOPED_TRACE(dataVersion);
        hv::CCell_AreaData cell(5, dataVersion);
        LoadGdalCell(cell);
        const auto stations = StationsByName(cell);
        std::size_t expectedStations = 0;
        for (const SGdalFeature& feature : gdal)
        {
            SCOPED_TRACE(feature.name.FIDN);
            const auto found = stations.find(feature.name);
            if (!IsStationClass(feature.objectClass))
            {
                EXPECT_EQ(found, stations.end()); // lights, TS_PRH and link records make no station
                continue;
            }
            ++expectedStations;
            ASSERT_NE(found, stations.end());
            const hv::CFeature_Point& station = *found->second;
            const QString objnam = feature.attributes[u"OBJNAM"_s].toString();
            const QString inform = feature.attributes[u"INFORM"_s].toString();
            EXPECT_EQ(station.GetObjectClass(), feature.objectClass);
            EXPECT_EQ(Text(station.GetAttributes(), hv::AttributeObjectName), objnam);
            EXPECT_EQ(Text(station.GetAttributes(), hv::AttributeInformation), inform);
            EXPECT_EQ(Text(station.GetAttributes(), hv::AttributeStationData),
                      feature.attributes[u"ostrhv"_s].toString());

            const qsizetype comma = objnam.indexOf(u',');
            EXPECT_EQ(station.GetStationNumber(), comma >= 1 ? objnam.left(comma) : objnam);
            const QString name = comma < 0 ? QString() : objnam.mid(comma + 1);
            if (feature.objectClass == StreamClass)
            {
                // A stream keeps its name as given and shows its position without one.
                EXPECT_EQ(station.GetStationName(),
                          name.isEmpty() ? station.GetPositionText(true, true) : name);
                EXPECT_FALSE(station.GetStationName().isEmpty());
                EXPECT_EQ(station.GetRegionName(), u"North Sea"_s);
            }
            else
            {
                EXPECT_EQ(station.GetStationName(), hv::ToTitleCaseIfCapitals(name));
                EXPECT_EQ(station.GetRegionName(), inform.section(u'~', 0, 0));
            }
            EXPECT_EQ(station.GetNotePageText(u"|"_s), ExpectedNotePage(inform, dataVersion));
            EXPECT_EQ(station.GetNotes(u"|"_s), inform.count(u'~') >= 2
                                                    ? hv::UndoNoteEscapes(inform.section(u'~', 2, 2), u"|"_s)
                                                    : QString());
        }
        EXPECT_EQ(stations.size(), expectedStations);
        EXPECT_EQ(cell.GetDiscreteFeatures().size(), expectedStations);
    }
}

// The reference map follows GDAL's pointers of the link records read in order: the first pointer, when a
// station, is the reference of every further station pointer; a later record overrides an earlier one.
TEST(AreaDataCellAgainstGdal, ReferencesFollowGdalsLinkPointers)
{
    const std::vector<SGdalFeature> gdal = ReadGdalFeatures();
    std::map<s57::LongForeignPointer, int> classes;
    for (const SGdalFeature& feature : gdal)
        classes[feature.name] = feature.objectClass;
    const auto isStation = [&](const s57::LongForeignPointer& name)
    {
        const auto found = classes.find(name);
        return found != classes.end() && IsStationClass(found->second);
    };
    // Long names as GDAL writes them, so that a difference reads as GDAL's.
    std::map<QString, QString> expected;
    for (const SGdalFeature& feature : gdal)
    {
        if (feature.slaves.empty() || !isStation(feature.slaves.front()))
            continue;
        for (std::size_t i = 1; i < feature.slaves.size(); ++i)
            if (isStation(feature.slaves[i]))
                expected[Hex(feature.slaves[i])] = Hex(feature.slaves.front());
    }
    ASSERT_EQ(expected.size(), 6u); // the committed cell links six stations

    hv::CCell_AreaData cell(5, 3);
    LoadGdalCell(cell);
    const auto stations = StationsByName(cell);
    std::map<QString, QString> actual;
    for (const auto& [station, reference] : cell.GetReferenceMap())
        actual[Hex(station->GetLongName())] = Hex(reference->GetLongName());
    EXPECT_EQ(actual, expected);
    for (const auto& [name, station] : stations)
    {
        SCOPED_TRACE(Hex(name).toStdString());
        const auto link = expected.find(Hex(name));
        const hv::CFeature_Point* reference = station->GetReferenceFeature();
        if (link == expected.end())
            EXPECT_EQ(reference, nullptr);
        else
            EXPECT_TRUE(reference && Hex(reference->GetLongName()) == link->second);
    }
}
} // namespace
