/*
 * Looks up the long and short names of a data area and archives its number. Both names come from
 * one table indexed by that number, and numbers outside the table share the entry of 0.
 */
#include "core/AreaNumber.h"

#include "archive/Archive.h"

#include <cstdint>

namespace hv
{
namespace
{
struct SAreaNames
{
    const char16_t* longName;
    const char16_t* shortName;
};

constexpr SAreaNames kUnknown{u"?. Unknown", u"Unknown"};

// The index is the area number, not the number in the name: index 2 is "Area 10" and index 3 is
// "Area 5". Entries must keep their places, because archives hold the index.
constexpr SAreaNames kNames[CAreaNumber::kCount] = {
    kUnknown,
    {u"1-4. Europe, Northern Waters & Mediterranean", u"Areas 1-4"},
    {u"10. South Atlantic & Indian Ocean (southern part)", u"Area 10"},
    {u"5. Red Sea, the Gulf & Indian Ocean (northern part)", u"Area 5"},
    {u"6. Singapore to Japan & Philippines", u"Area 6"},
    {u"7. Australia & Borneo", u"Area 7"},
    {u"8. Pacific Ocean, New Zealand, N & S America (W coast)", u"Area 8"},
    {u"9. North America (E coast) & Caribbean", u"Area 9"},
    kUnknown,
    kUnknown,
    kUnknown,
    kUnknown,
    kUnknown,
    kUnknown,
    {u"Sample data", u"Area 14"},
    // The home waters of this edition.
    {u"Netherlands, Belgium and Germany", u"Area 15"},
    kUnknown,
};

const SAreaNames& Names(int number)
{
    return number >= 0 && number < CAreaNumber::kCount ? kNames[number] : kNames[0];
}
} // namespace

QString CAreaNumber::GetLongName(int number)
{
    return QString::fromUtf16(Names(number).longName);
}

QString CAreaNumber::GetShortName(int number)
{
    return QString::fromUtf16(Names(number).shortName);
}

void CAreaNumber::Serialize(arch::CArchive& ar)
{
    if (ar.IsLoading())
    {
        // Read through a variable of fixed width to match what storing writes. The number is kept
        // unchecked; Names copes with one out of range.
        std::int32_t number = 0;
        ar >> number;
        m_number = number;
    }
    else
        ar << static_cast<std::int32_t>(m_number);
}
} // namespace hv
