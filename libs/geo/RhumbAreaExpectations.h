#pragma once
// Test helper: rows of the tables that RhumbSolve and GEOS made for the rhumb-line area tests
// (tools/make_rhumb_expectations.py, tools/make_rhumb_clip_expectations.py).

#include "testing/TestData.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace geotest
{
// The numeric fields after the kind letter of every row of that kind.
inline std::vector<std::vector<double>> ReadRhumbRows(const char* file, char kind)
{
    std::vector<std::vector<double>> rows;
    const QByteArray bytes = zvtest::ReadSourceFile(QStringLiteral("libs/geo/testdata/") + QString::fromUtf8(file));
    for (const QByteArray& raw : bytes.split('\n'))
    {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line[0] != kind || line.size() < 2 || line[1] != ',')
            continue;
        std::vector<double> values;
        const QList<QByteArray> fields = line.split(',');
        for (qsizetype i = 1; i < fields.size(); ++i)
            values.push_back(fields[i].toDouble());
        rows.push_back(std::move(values));
    }
    if (rows.empty())
        ADD_FAILURE() << "no rows of kind " << kind << " in " << file;
    return rows;
}
} // namespace geotest
