#pragma once
// Test helper: rows of the table GeographicLib solved (tools/make_geodesic_expectations.py).

#include "testing/TestData.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace geotest
{
struct SGeodesicRow
{
    char kind = 0;
    std::vector<double> values;
};

// The rows of one kind (G, D, R or E, or P and Q of the parametric table); fails the test when the table
// cannot be read.
inline std::vector<SGeodesicRow> ReadGeodesicExpectations(
    char kind, const QString& table = QStringLiteral("libs/geo/testdata/geodesic_expectations.csv"))
{
    std::vector<SGeodesicRow> rows;
    QFile file(zvtest::SourceFile(table));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    {
        ADD_FAILURE() << "cannot open " << file.fileName().toStdString();
        return rows;
    }
    while (!file.atEnd())
    {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line[0].unicode() != static_cast<char16_t>(kind))
            continue;
        const QStringList fields = line.split(u',');
        SGeodesicRow row{kind, {}};
        for (qsizetype i = 1; i < fields.size(); ++i)
            row.values.push_back(fields[i].toDouble());
        rows.push_back(row);
    }
    return rows;
}
} // namespace geotest
