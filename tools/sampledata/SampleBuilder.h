#pragma once
// The bundled station data, made from the chosen stations (tools/sampledata/stations.json): one station
// record per station, enciphered for the data version, the area and the station number, and one S-57
// cell per area holding the stations as points with links from each reference port to the secondary
// ports and streams that use it.
//
// The input is outside data: a station whose values a record cannot hold, or whose reference is not
// there, is left out with a line in the log, never written in part.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace sampledata
{
// The data version of the files, in their names and in every record's cipher.
constexpr short kDataVersion = 3;
// The sample area and the areas that carry the stations.
constexpr int kSampleArea = 14;
constexpr std::array<int, 8> kAreas = {1, 2, 3, 4, 5, 6, 7, 15};

enum class EKind
{
    Harmonic,
    Secondary,
    Stream,
};

struct STerm
{
    int row = 0;
    double amplitude = 0; // metres (ports) or knots (streams)
    double phase = 0;     // degrees, Greenwich
    QString name;
};

struct SLevels
{
    double msl = 0, mhws = 0, mhwn = 0, mlwn = 0, mlws = 0;
    std::optional<double> hat, lat;
};

struct SStation
{
    QString sourceId;
    QString source;
    QString number;
    QString name;
    QString sourceName;          // the source's own spelling of the name
    QStringList merged;          // source ids of the same place's stations that this one stands for
    EKind kind = EKind::Harmonic;
    std::vector<int> areas;
    double latitude = 0, longitude = 0;
    int biasMinutes = 0; // UTC = standard time + bias
    QString region;
    QString licence;
    QString attribution; // empty for public-domain stations

    // Harmonic ports.
    std::vector<STerm> terms;
    SLevels levels;
    int tideType = 1;
    int daysToSprings = 2;

    // Secondary ports and streams.
    QString reference;
    bool ratio = false;
    std::array<int, 2> timeMinutes{};
    std::array<double, 2> height{};
    std::array<double, 13> bearings{}, springs{}, neaps{};
};

// Reads stations.json. Throws std::runtime_error when the text is no such file at all; a station with
// a missing, non-finite or out-of-range value is left out with a log line.
std::vector<SStation> ReadStations(const QByteArray& json, QStringList& log);

// The 32-bit feature identifier of a station, from its source id, so that a rebuild keeps it.
std::uint32_t FeatureId(const QString& sourceId);

// The data files by their path below data/: areas/0003_NN.hvArea for every area, sample/0003_14.hvArea,
// and stations.csv (with the source's spelling of each name and the stations merged into it). Stations whose record cannot be made, or whose reference is missing, are left out
// with a log line.
std::map<QString, QByteArray> BuildFiles(const std::vector<SStation>& stations, QStringList& log);
} // namespace sampledata
