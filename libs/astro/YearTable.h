/*
 * Parses a comma-separated table whose rows depend on those before them: a P row sets the place, a
 * Y row opens a year there, and the rows that follow add events to that year. The result comes
 * back by value, with a non-empty error if the file could not be opened or a row was not
 * understood.
 */
#pragma once

// Test-only: reads testdata/year_events.csv, every sun and moon event of whole years at several places
// from an independent library (written by tools/make_astro_year_table.mjs).

#include "pvc/DateTime.h"
#include "pvc/DateTimeSpan.h"
#include "pvc/TimeZone.h"
#include "testing/TestData.h"

#include <QFile>
#include <QList>
#include <QString>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace astro::testdata
{

struct SYearEvent
{
    int type = 0;
    pvc::CDateTime time;
    // Degrees from the standard altitude of the nearer culmination (rise, set, twilight) or of the body at
    // transit; NaN when more than 2 degrees.
    double margin = std::numeric_limits<double>::quiet_NaN();
};

struct SPlaceYear
{
    std::string place;
    double latitude = 0, longitude = 0;
    int year = 0;
    std::vector<SYearEvent> events;
};

struct SYearTable
{
    std::vector<SPlaceYear> years;
    QString error;
};

inline SYearTable LoadYearTable()
{
    SYearTable table;
    const QString path = zvtest::SourceFile(QStringLiteral("libs/astro/testdata/year_events.csv"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        table.error = QStringLiteral("cannot open ") + path;
        return table;
    }
    std::string place;
    double latitude = 0, longitude = 0;
    double seconds = 0;
    while (!file.atEnd())
    {
        const QByteArray line = file.readLine().trimmed();
        // Blank lines and lines starting with # are skipped.
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> f = line.split(',');
        if (f[0] == "P" && f.size() == 4)
        {
            place = f[1].toStdString();
            latitude = f[2].toDouble();
            longitude = f[3].toDouble();
        }
        else if (f[0] == "Y" && f.size() == 2)
        {
            // The place is copied into each year, so several Y rows can follow one P row. The
            // running time restarts because events count from the start of their own year.
            table.years.push_back({place, latitude, longitude, f[1].toInt(), {}});
            seconds = 0;
        }
        else if ((f.size() == 2 || f.size() == 3) && !table.years.empty())
        {
            // Each row holds the seconds since the previous event, not since the new year: rows of
            // 3600 and 7200 put events one and three hours into the year. Row order therefore
            // matters.
            seconds += f[1].toDouble();
            SYearEvent e;
            e.type = f[0].toInt();
            e.time = pvc::CDateTime::FromLocalDate(table.years.back().year, 1, 1, 0.0, pvc::CTimeZone::GetDefault(),
                                                   pvc::CDateTime::StandardTime)
                         .AddSpan(pvc::CDateTimeSpan::FromDays(seconds / 86400.0));
            if (f.size() == 3)
                e.margin = f[2].toDouble();
            table.years.back().events.push_back(e);
        }
        else
        {
            // Reading goes on after a bad row, so the error names the last one and the years read
            // so far are still returned. Callers must check it before using them.
            table.error = QStringLiteral("bad line: ") + QString::fromLatin1(line);
        }
    }
    return table;
}

} // namespace astro::testdata
