#pragma once
// What the client tests share besides the fixture: the record identifiers they load with, the committed
// station descriptions, secondary ports on Boston, and reading the result arrays the objects hand back in
// VARIANTs.

#include "api/ZvkespLib.h"
#include "com/Automation.h"
#include "recordwriter/RecordWriter.h"
#include "testing/TestData.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace zvtest
{
// The data version and area the test records are enciphered for.
constexpr short kDAV = 3;
constexpr short kArea = 1;
// DATE 0 as a day count.
constexpr double kOleOffset = 693960.0;

// A station description of server/testdata/stations, by name ("boston").
inline QByteArray StationJson(const char* name)
{
    return ReadSourceFile(QStringLiteral("server/testdata/stations/") + QString::fromLatin1(name) +
                          QStringLiteral(".json"));
}

// A secondary port on Boston, in its zone: +30 minutes at every high water and -15 at every low water;
// +0.4 m at high water springs, +0.2 at neaps, +0.1 at low water neaps, -0.1 at springs.
inline recordwriter::CRecordWriter SecondaryOnBoston(int type)
{
    recordwriter::CRecordWriter w(type);
    const std::optional<int> two[2] = {30, -15};
    w.TimeZone(300).TimeDifferences(two).Level(3, 0.4).Level(5, 0.2).Level(4, 0.1).Level(6, -0.1);
    w.Level(7, 2.6).Level(37, 5.0).Level(38, 0.3).DaysToSprings(3);
    return w;
}

// Type 18, constant differences: +45 minutes and +0.25 m at high water, -20 minutes and -0.05 m at low water.
inline recordwriter::CRecordWriter ConstantOnBoston()
{
    recordwriter::CRecordWriter w(18);
    w.TimeZone(300).Raw(11, {"45", "-20"}).LevelPair(0.25, -0.05).Level(7, 2.4).DaysToSprings(1);
    return w;
}

// The elements of a one-dimensional, zero-based array of the given type; a test failure otherwise.
template <class T> std::vector<T> Elements(const VARIANT& v, com::VARTYPE type)
{
    EXPECT_EQ(v.vt, com::VT_ARRAY | type);
    std::vector<T> out;
    if (v.vt != (com::VT_ARRAY | type))
        return out;
    LONG lower = 0, upper = -1;
    EXPECT_EQ(com::SafeArrayGetLBound(v.parray, 1, &lower), S_OK);
    EXPECT_EQ(com::SafeArrayGetUBound(v.parray, 1, &upper), S_OK);
    EXPECT_EQ(lower, 0);
    for (LONG i = lower; i <= upper; ++i)
    {
        T value{};
        EXPECT_EQ(com::SafeArrayGetElement(v.parray, &i, &value), S_OK);
        out.push_back(value);
    }
    return out;
}

// High and low waters as a port object answers them: times, heights and flags.
struct SEvents
{
    std::vector<DATE> times;
    std::vector<double> heights;
    std::vector<std::int16_t> flags;
};
} // namespace zvtest
