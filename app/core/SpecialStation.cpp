/*
 * Answers questions about tidal stations from fixed tables of codes. Constructing a
 * CSpecialStation searches the table once and keeps the row's index, from which GetOffset later
 * reads; the two free functions judge a code by a list and by its prefix. Comparisons are exact
 * and case-sensitive.
 */
#include "core/SpecialStation.h"

#include <array>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
struct SRow
{
    // Text, since a letter can follow the digits: 1425 and 1425A are different rows.
    const char16_t* number;
    double metres;
};

constexpr SRow kSpecialStations[] = {
    {u"1421A", 0.5},  {u"1423", 0.4},   {u"1425", 0.5},   {u"1425A", 0.5}, {u"1426", 0.6},   {u"1427", 0.5},
    {u"1428", 0.6},   {u"1429", 0.5},   {u"1430", 0.5},   {u"1431", 0.5},  {u"1433A", 0.4},  {u"1436", 0.5},
    {u"1437A", 0.5},  {u"1437B", 0.47}, {u"1438", 0.47},  {u"1438A", 0.5}, {u"1438B", 0.5},  {u"1439", 0.51},
    {u"1439A", 0.5},  {u"1440", 0.59},  {u"1440A", 0.56}, {u"1441", 0.54}, {u"1441A", 0.5},  {u"1442", 0.44},
    {u"1443", 0.33},  {u"1444", 0.27},  {u"1445", 0.27},  {u"1449", 0.52}, {u"1450", 0.52},  {u"1450A", 0.52},
    {u"1451", 0.47},  {u"1452", 0.38},  {u"1453", 0.27},  {u"1454", 0.31}, {u"1454A", 0.5},  {u"1455", 0.32},
    {u"1456", 0.23},  {u"1458", 0.48},  {u"1458A", 0.5},  {u"1459", 0.49}, {u"1459A", 0.51}, {u"1460", 0.46},
    {u"1461", 0.5},   {u"1463", 0.49},  {u"1466", 0.4},   {u"1467", 0.5},  {u"1467A", 0.5},  {u"1468", 0.4},
    {u"1469", 0.4},   {u"1470", 0.5},   {u"1470A", 0.4},  {u"1470B", 0.5}, {u"1472", 0.5},   {u"1473", 0.46},
    {u"1473A", 0.44}, {u"1474", 0.49},  {u"1475", 0.41},  {u"1475B", 0.5}, {u"1475C", 0.5},  {u"1539", 0.5},
    {u"1539A", 0.6},  {u"1542", 0.6},   {u"1562", 0.5},   {u"1564", 0.6},  {u"1565", 0.6},
};
constexpr int kSpecialStationCount = static_cast<int>(std::size(kSpecialStations));
// Forces whoever adds or removes a row to confirm the count, which also sizes the array below.
static_assert(kSpecialStationCount == 65);

// Built once, constant afterwards.
const std::array<SSpecialStation, kSpecialStationCount>& SpecialStations()
{
    // Filled on the first call; the language makes other threads wait until that is done, so they
    // see a complete table.
    static const auto table = []
    {
        std::array<SSpecialStation, kSpecialStationCount> rows;
        for (int i = 0; i < kSpecialStationCount; ++i)
            rows[i] = {QString::fromUtf16(kSpecialStations[i].number),
                       pvc::CDistance(kSpecialStations[i].metres, pvc::CDistance::Metres)};
        return rows;
    }();
    return table;
}

// The two letters that begin the station codes of the home waters.
constexpr char16_t kHomePrefix[] = u"NL";

// Home-water stations whose datum is only approximately the lowest astronomical tide.
constexpr const char16_t* kApproximateLat[] = {
    u"NL11", u"NL12", u"NL14", u"NL16", u"NL17", u"NL19", u"NL20", u"NL22", u"NL30", u"NL34", u"NL40",
    u"NL44", u"NL45", u"NL49", u"NL50", u"NL56", u"NL73", u"NL75", u"NL76", u"NL77", u"NL79", u"NL80"};
static_assert(std::size(kApproximateLat) == 22);
} // namespace

CSpecialStation::CSpecialStation(const QString& stationNumber)
{
    const auto& table = SpecialStations();
    // The whole number has to match: 1421A is found, 1421 is not. Without a match m_index keeps
    // its initial value.
    for (int i = 0; i < kSpecialStationCount; ++i)
        if (table[i].number == stationNumber)
        {
            m_index = i;
            return;
        }
}

pvc::CDistance CSpecialStation::GetOffset(bool zero) const
{
    // This test has to come before the table is indexed, as an unknown station has no row.
    if (zero || !IsKnown())
        return pvc::CDistance(0.0, pvc::CDistance::Metres);
    // The table holds positive metres and the result is their negative: 1438 gives -0.47 m.
    return pvc::CDistance(-SpecialStations()[m_index].offset.GetValue(pvc::CDistance::Metres),
                          pvc::CDistance::Metres);
}

QString GetLatDatumName(const QString& stationCode)
{
    for (const char16_t* code : kApproximateLat)
        if (stationCode == QStringView(code))
            return u"approximate LAT"_s;
    // Codes outside the list land here, an empty one included: NL11 is approximate, NL13 is not.
    return u"LAT"_s;
}

bool IsHomeStationCode(const QString& stationCode)
{
    // At most four characters that begin with NL: NL11 and a bare NL pass, NL123 and an empty code
    // do not.
    return stationCode.size() <= 4 && QStringView(stationCode).left(2) == QStringView(kHomePrefix);
}
} // namespace hv
