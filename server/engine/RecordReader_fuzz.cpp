// Arbitrary bytes as a station record, stored plain and enciphered, through the decipherer and every typed
// reader: no crash, and what a reader accepts is a value the engines can use.
#include "engine/RecordCipher.h"
#include "engine/RecordReader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace tide;

void ReadEverything(const char* text)
{
    CRecordReader r(text);
    std::vector<SConstituentTerm> terms;
    std::vector<SEventEntry> entries;
    std::vector<double> values;
    while (r.NextRecord())
    {
        pvc::CDistance d1;
        pvc::CDistance d2;
        pvc::CSpeed speed;
        pvc::CBrg bearing;
        pvc::CDateTime base;
        pvc::CTimeZone zone;
        std::array<pvc::CDistance, 12> months;
        std::array<pvc::CBrg, 13> b13;
        std::array<pvc::CBrg, 25> b25;
        std::array<pvc::CSpeed, 13> r13;
        std::array<pvc::CSpeed, 25> r25;
        std::array<std::int32_t, 4> hours{};
        STimeDifferences differences;
        SCurveSettings curve;
        bool flag = false;
        std::uint8_t byte = 0;
        std::int32_t choice = 0;
        r.GetListNumber();
        r.ReadConstituents(terms);
        r.ReadLevel(d1);
        r.ReadRate(speed);
        if (r.ReadTimeZone(zone) && (zone.Bias < -24 * 60 || zone.Bias > 24 * 60))
            std::abort();
        r.ReadMonthlyLevels(months);
        r.ReadTimeDifferences(2, differences);
        r.ReadTimeDifferences(4, differences);
        if (r.ReadReferenceHours(hours))
        {
            for (const std::int32_t hour : hours)
            {
                if (hour < -24 || hour > 24)
                    std::abort();
            }
        }
        r.ReadBearing(bearing);
        r.ReadBearings(b13);
        r.ReadBearings(b25);
        r.ReadRates(r13);
        r.ReadRates(r25);
        r.ReadFlag(flag);
        r.ReadByte(byte);
        r.ReadChoice(choice);
        r.ReadCurve(curve);
        if (r.ReadEventTable(base, entries) && base.IsUninitialised())
            std::abort();
        r.ReadLevelPair(d1, d2);
        if (r.ReadHourlySeries(base, values) && base.IsUninitialised())
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The plain text straight to the readers; a null byte ends it, as it ends a stored text.
    const std::string text(reinterpret_cast<const char*>(data), size);
    ReadEverything(text.c_str());

    // The same bytes as a stored text, through the decipherer.
    const std::u16string wide(text.begin(), text.end());
    std::vector<char> out(wide.size() + 1, 'x');
    out.back() = '\0';
    if (DecipherRecord(out.data(), wide.c_str(), static_cast<int>(wide.size()), 3, 1, u"0001"))
        ReadEverything(out.data());
    return 0;
}
