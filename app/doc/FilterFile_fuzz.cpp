// Arbitrary bytes as a filter file: no crash; a file refused leaves the included set as it was, and the set
// a file read leaves is written and read back to the same set.
#include "doc/DocFilters.h"
#include "doc/StationSetTesting.h"
#include "testing/ScopedProfile.h"
#include "testing/widgets/ScriptedInteraction.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
// The flags come in the order ForEachStation visits the stations. Two results can be compared
// element by element because nothing adds or removes a station once the set is built.
std::vector<bool> Flags(zvtest::stations::CStationSet& set)
{
    std::vector<bool> flags;
    set.ForEachStation(false, [&](hv::CFeature_Point& station) { flags.push_back(station.IsIncluded()); });
    return flags;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // These statics live through all inputs, so the flags one input leaves are the next one's
    // starting point. filters keeps working on set, so set has to be declared before it.
    static zvtest::CScopedProfile profile;
    static zvtest::CScriptedInteraction interaction;
    static QTemporaryDir folder;
    static zvtest::stations::CStationSet set = []
    {
        zvtest::stations::CStationSet stations;
        // Five numbers in three areas make fifteen stations. The comma, the quote and the empty
        // number put the written file's separators to the test.
        for (const char* number : {"0001", "0002A", "a,b", "q?\"x", ""})
            for (int area : {0, 3, 15})
                stations.Add(area, QString::fromUtf8(number));
        return stations;
    }();
    static hv::CDocFilters filters(set);

    const QString path = folder.filePath(QStringLiteral("in.zlvfilter"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    const std::vector<bool> before = Flags(set);
    if (!filters.ReadFilterFile(path))
    {
        if (Flags(set) != before)
            std::abort();
        return 0;
    }
    const std::vector<bool> read = Flags(set);
    const QString again = folder.filePath(QStringLiteral("out.zlvfilter"));
    if (!filters.WriteFilterFile(again))
        std::abort();
    // With every flag raised first, a second read that did nothing could not pass by finding the
    // old flags still in place.
    set.ForEachStation(false, [](hv::CFeature_Point& station) { station.SetIncludedFlag(true); });
    if (!filters.ReadFilterFile(again) || Flags(set) != read)
        std::abort();
    return 0;
}
