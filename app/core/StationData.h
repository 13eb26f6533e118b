#pragma once
// The leading characters of a station's data string, and the length of the heights and rates tables.
//
// Character 0 is a flag, character 1 the prediction method code and character 2 the quality, both as
// base-36 digits ("0"-"9" 0 to 9, "A"-"Z" 10 to 35). The strings come from data files: one too short for
// what a parse reads, or with a code that is no base-36 digit, gives that parse's defaults (method 0, every
// flag false).

#include <QString>

namespace hv
{
struct SStationDataPrefix
{
    // 17 makes the port predictor try the Zv harmonic method first.
    int methodCode = 0;
    // Character 0 is not "0".
    bool flag = false;
};

struct SStationDataQuality
{
    int methodCode = 0;
    bool flag = false;
    // The quality digit is even: predictions for the port are of secondary quality.
    bool secondaryQuality = false;
};

// Reads characters 0 and 1.
SStationDataPrefix ParseStationDataPrefix(const QString& data);
// Reads characters 0, 1 and 2.
SStationDataQuality ParseStationDataQuality(const QString& data);

// Days listed by the heights table, the rates table and the high/low-water windows.
constexpr int GetTableDays() noexcept
{
    return 7;
}
} // namespace hv
