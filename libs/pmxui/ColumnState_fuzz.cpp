// Arbitrary text as the four column-state entries of a report list ("DisplayOrder", "Widths",
// "Ascending" and "SortOrder", one per line): loading never fails, shows at least one column, never a
// column that is not defined nor one twice, holds every width to 10 ... 500, sorts by exactly the
// displayed columns, and what was loaded stores and loads back to itself.
#include "pmx/ProfileMapOrPrivate.h"
#include "pmxui/ReportListTesting.h"
#include "testing/ScopedProfile.h"
#include "testing/widgets/WidgetTest.h"

#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
class CRawEntry : public pmx::CProfileMapOrPrivate
{
public:
    explicit CRawEntry(const QString& entry) : pmx::CProfileMapOrPrivate(nullptr, QStringLiteral("List View"))
    {
        SetEntry(entry);
    }
    void Put(const QString& text) { Store(text); }
};

struct SState
{
    std::vector<UINT> visible;
    std::vector<UINT> sort;
    std::vector<int> widths;
    std::vector<bool> ascending;
    friend bool operator==(const SState&, const SState&) = default;
};

SState Load()
{
    pmxui::testing::CStationList list;
    list.Initialise(false, nullptr);
    SState state{list.GetVisibleColumns(), list.GetSortOrder(), {}, {}};
    for (size_t i = 0; i < state.visible.size(); ++i)
    {
        state.widths.push_back(list.GetDisplayedWidth(int(i)));
        state.ascending.push_back(list.GetColumns()[state.visible[i]].ascending);
    }
    return state;
}

void Check(const SState& state)
{
    using pmxui::testing::CStationList;
    if (state.visible.empty() || state.visible.size() != state.sort.size())
        std::abort();
    for (size_t i = 0; i < state.visible.size(); ++i)
    {
        const UINT c = state.visible[i];
        if (c != CStationList::Name && c != CStationList::Number && c != CStationList::Country &&
            c != CStationList::Zone)
            std::abort();
        if (std::count(state.visible.begin(), state.visible.end(), c) != 1)
            std::abort();
        if (std::count(state.sort.begin(), state.sort.end(), c) != 1)
            std::abort();
        if (state.widths[i] < 10 || state.widths[i] > 500)
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zvtest::EnsureApplication();
    static zvtest::CScopedProfile profile;
    const QStringList lines =
        QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(u'\n');
    const char* entries[] = {"DisplayOrder", "Widths", "Ascending", "SortOrder"};
    for (int i = 0; i < 4; ++i)
        CRawEntry(QString::fromLatin1(entries[i])).Put(i < lines.size() ? lines[i] : QString());
    const SState loaded = Load();
    Check(loaded);
    {
        pmxui::testing::CStationList list;
        list.Initialise(false, nullptr);
        list.SerializeColumnState(true);
    }
    if (Load() != loaded)
        std::abort();
    return 0;
}
