/*
 * Turns a comma-separated text file into one SExpectations value that tests walk through. The
 * first character of a line picks the kind of record, and the field count must fit that kind. Days
 * and their events are nested by line order: an event line belongs to the last day line before it.
 * Failures are reported through the error string, so callers check that before using the lists.
 */
#pragma once

// Test-only: reads the expectations computed by an independent library (testdata/expectations.txt,
// written by tools/make_astro_expectations.mjs).

#include "pvc/DateTime.h"
#include "pvc/TimeZone.h"
#include "testing/TestData.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace astro::testdata
{

struct SPlace
{
    std::string name;
    double latitude = 0, longitude = 0;
};

struct SExpectedEvent
{
    int type = 0;
    pvc::CDateTime time;
    double x = 0; // altitude rate (degrees a minute), or culmination altitude for a transit
};

struct SExpectedDay
{
    // Key into SExpectations::places; it is looked up only after loading, so place lines may come
    // anywhere in the file.
    std::string place;
    pvc::CDateTime day;
    std::vector<SExpectedEvent> events;
};

struct SExpectedPhase
{
    int type = 0;
    pvc::CDateTime time;
};

struct SExpectedPosition
{
    bool moon = false;
    double jdTT = 0, ra = 0, dec = 0;
};

struct SExpectations
{
    std::map<std::string, SPlace> places;
    std::vector<SExpectedDay> days;
    std::vector<SExpectedPhase> phases;
    std::vector<SExpectedPosition> positions;
    // Empty when the file opened and each line had a known tag and field count.
    QString error;
};

// "2025-01-01T07:48:12Z" or "2025-01-01".
inline pvc::CDateTime ParseUtc(const QByteArray& text)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    const QList<QByteArray> parts = text.split('T');
    const QList<QByteArray> date = parts.value(0).split('-');
    y = date.value(0).toInt();
    mo = date.value(1).toInt();
    d = date.value(2).toInt();
    if (parts.size() > 1)
    {
        // chopped(1) drops the trailing 'Z', so the text after 'T' must not be empty.
        const QList<QByteArray> clock = parts.value(1).chopped(1).split(':');
        h = clock.value(0).toInt();
        mi = clock.value(1).toInt();
        s = clock.value(2).toInt();
    }
    // The clock becomes a fraction of a day: 07:48:12 gives ((12/60 + 48)/60 + 7)/24, about
    // 0.3251. A bare date leaves it at 0, midnight.
    return pvc::CDateTime::FromLocalDate(y, mo, d, ((s / 60.0 + mi) / 60.0 + h) / 24.0,
                                         pvc::CTimeZone::GetDefault(), pvc::CDateTime::StandardTime);
}

inline SExpectations LoadExpectations()
{
    SExpectations result;
    const QString path = zvtest::SourceFile(QStringLiteral("libs/astro/testdata/expectations.txt"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        result.error = QStringLiteral("cannot open ") + path;
        return result;
    }
    while (!file.atEnd())
    {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> f = line.split(',');
        const char tag = f[0].at(0);
        if (tag == 'P' && f.size() == 4)
            result.places[f[1].toStdString()] = {f[1].toStdString(), f[2].toDouble(), f[3].toDouble()};
        else if (tag == 'D' && f.size() == 3)
            result.days.push_back({f[1].toStdString(), ParseUtc(f[2]), {}});
        else if (tag == 'E' && f.size() == 4 && !result.days.empty())
            result.days.back().events.push_back({f[1].toInt(), ParseUtc(f[2]), f[3].toDouble()});
        else if (tag == 'M' && f.size() == 3)
            result.phases.push_back({f[1].toInt(), ParseUtc(f[2])});
        else if ((tag == 'S' || tag == 'L') && f.size() == 4)
            result.positions.push_back({tag == 'L', f[1].toDouble(), f[2].toDouble(), f[3].toDouble()});
        else
            result.error = QStringLiteral("bad line: ") + QString::fromLatin1(line);
    }
    return result;
}

} // namespace astro::testdata
