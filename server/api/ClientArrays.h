#pragma once
// What the client tests share besides the fixture: the record identifiers they load with, the committed
// station descriptions, and reading the result arrays the objects hand back in VARIANTs.

#include "api/ZvkespLib.h"
#include "com/Automation.h"
#include "testing/TestData.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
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
