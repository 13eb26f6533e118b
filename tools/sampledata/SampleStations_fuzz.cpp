// Arbitrary bytes as the station list: no crash; a text that is no station list is refused as a whole;
// otherwise every station given is either in the files or named once in the log.
#include "sampledata/SampleBuilder.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <stdexcept>

namespace
{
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
} // namespace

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
    for (const QString& line : QString::fromUtf8(csv->second).split(u'\n', Qt::SkipEmptyParts))
    {
        const QStringList fields = CsvFields(line);
        if (fields.size() != 10)
            std::abort();
        written.insert(fields[5]);
    }
    written.erase(QStringLiteral("source id"));
    if (written.size() + static_cast<std::size_t>(log.size() - readLines) != stations.size())
        std::abort();
    return 0;
}
