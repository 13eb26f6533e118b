// zv-sample-builder: writes the bundled station data from the chosen stations.
//
//   zv-sample-builder [--check] STATIONS.json DATA_FOLDER
//
// Writes DATA_FOLDER/areas/0003_NN.hvArea, the archive of the same cells DATA_FOLDER/areas/0003_UK.tides,
// DATA_FOLDER/sample/0003_14.hvArea and DATA_FOLDER/stations.csv, each atomically; with --check writes
// nothing and fails unless every file already there holds exactly the bytes it would write. Stations left out
// are listed on standard error. Exit status 0 on success, 1 for a bad input, a failed write or a difference,
// 2 for bad arguments.

#include "AreaArchive.h"
#include "sampledata/SampleBuilder.h"
#include "win/AtomicFile.h"
#include "win/FrameworkException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <stdexcept>
#include <string>

int main(int argc, char** argv)
{
    bool check = false;
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
    {
        if (std::string(argv[i]) == "--check")
            check = true;
        else
            arguments << QString::fromLocal8Bit(argv[i]);
    }
    if (arguments.size() != 2)
    {
        std::fputs("usage: zv-sample-builder [--check] STATIONS.json DATA_FOLDER\n", stderr);
        return 2;
    }

    QFile in(arguments[0]);
    if (!in.open(QIODevice::ReadOnly))
    {
        std::fprintf(stderr, "zv-sample-builder: cannot read %s\n", qPrintable(arguments[0]));
        return 1;
    }
    QStringList log;
    std::map<QString, QByteArray> files;
    try
    {
        files = sampledata::BuildFiles(sampledata::ReadStations(in.readAll(), log), log);
    }
    catch (const std::runtime_error& e)
    {
        std::fprintf(stderr, "zv-sample-builder: %s: %s\n", qPrintable(arguments[0]), e.what());
        return 1;
    }
    try
    {
        files[QStringLiteral("areas/%1_UK.tides").arg(sampledata::kDataVersion, 4, 10, QLatin1Char('0'))] =
            sampledata::AreaArchive(files);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "zv-sample-builder: the archive of the area cells: %s\n", e.what());
        return 1;
    }
    catch (const win::CException& e)
    {
        QString message;
        e.GetErrorMessage(message);
        std::fprintf(stderr, "zv-sample-builder: the archive of the area cells: %s\n", qPrintable(message));
        return 1;
    }
    for (const QString& line : log)
        std::fprintf(stderr, "%s\n", qPrintable(line));

    const QDir folder(arguments[1]);
    int failures = 0;
    for (const auto& [name, bytes] : files)
    {
        const QString path = folder.filePath(name);
        if (check)
        {
            QFile existing(path);
            if (!existing.open(QIODevice::ReadOnly) || existing.readAll() != bytes)
            {
                std::fprintf(stderr, "zv-sample-builder: %s differs from what the stations make\n",
                             qPrintable(path));
                ++failures;
            }
            continue;
        }
        // A failure leaves the earlier file as it was.
        win::CAtomicFile out(path);
        if (!QDir().mkpath(QFileInfo(path).path()) || !out.Open() || !out.Write(bytes) || !out.Commit())
        {
            std::fprintf(stderr, "zv-sample-builder: cannot write %s: %s\n", qPrintable(path),
                         qPrintable(out.ErrorText()));
            ++failures;
        }
    }
    if (!check)
        std::fprintf(stderr, "zv-sample-builder: %zu files, %lld stations left out\n", files.size(),
                     static_cast<long long>(log.size()));
    return failures == 0 ? 0 : 1;
}
