// Arbitrary bytes as the station list: no crash; a text that is no station list is refused as a whole;
// otherwise every station given is either in the files or named once in the log.
#include "sampledata/SampleBuilder.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray json(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList log;
    std::vector<sampledata::SStation> stations;
    try
    {
        stations = sampledata::ReadStations(json, log);
    }
    catch (const std::runtime_error&)
    {
        return 0;
    }
    const qsizetype readLines = log.size();
    const std::map<QString, QByteArray> files = sampledata::BuildFiles(stations, log);
    const auto csv = files.find(QStringLiteral("stations.csv"));
    if (csv == files.end())
        std::abort();
    // Every station read is written to at least one area or left out by the builder with one line.
    std::set<QString> written;
    for (const QByteArray& line : csv->second.split('\n'))
        for (const sampledata::SStation& s : stations)
            if (line.contains("," + s.sourceId.toUtf8() + ","))
                written.insert(s.sourceId);
    if (written.size() + static_cast<std::size_t>(log.size() - readLines) != stations.size())
        std::abort();
    return 0;
}
