// The report list's costly paths at the sizes of a large station list. Targets: 5,000 items sorted on two
// keys under 3 ms; 1,000 sorted inserts under 5 ms; a 5,000-row report printed to a PDF file (dry run,
// every page laid out from the first row) under 1 s.
#include "mfcx/widgets/PrinterSettings.h"
#include "pmx/ProfileMapOrPrivate.h"
#include "pmxui/ReportListTesting.h"
#include "testing/ScopedProfile.h"
#include "testing/widgets/PdfPrinting.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{
using pmxui::testing::CStationList;

class CBenchList : public CStationList
{
public:
    CBenchList()
    {
        // Zone, then name: two keys with many ties on the first.
        pmx::CProfileMapOrPrivate order(nullptr, QStringLiteral("List View"));
        order.SetEntry(QStringLiteral("DisplayOrder"));
        order << 4 << 0 << 1;
        order.SetEntry(QStringLiteral("SortOrder"));
        order << 4 << 0 << 1;
        order.Flush();
        Initialise(false, nullptr);
        QRandomGenerator random(42);
        for (int i = 0; i < 5000; ++i)
            Add({QStringLiteral("Station %1").arg(random.bounded(100000)), i, QStringLiteral("GB"),
                 int(random.bounded(24))});
    }

protected:
    bool DoPrintDialog(QPrinter&, mfcx::SReportPrintInfo&) override { return true; }
};

struct SFixture
{
    SFixture() { zvtest::EnsureApplication(); }
    zvtest::CScopedProfile profile;
    zvtest::CScriptedInteraction interaction;
};

void BM_SortFiveThousandOnTwoKeys(benchmark::State& state)
{
    SFixture fixture;
    CBenchList list;
    std::vector<const pmxui::testing::SStation*> shuffled;
    for (const auto& s : list.stations)
        shuffled.push_back(&s);
    for (auto _ : state)
    {
        state.PauseTiming();
        list.DeleteAllItems();
        for (const auto* s : shuffled)
            list.AppendItem(CStationList::Item(*s));
        state.ResumeTiming();
        list.SortItems();
    }
}
BENCHMARK(BM_SortFiveThousandOnTwoKeys)->Unit(benchmark::kMillisecond);

void BM_ThousandSortedInserts(benchmark::State& state)
{
    SFixture fixture;
    CBenchList list;
    for (auto _ : state)
    {
        state.PauseTiming();
        list.DeleteAllItems();
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i)
            list.InsertItemSorted(CStationList::Item(list.stations[size_t(i)]));
    }
}
BENCHMARK(BM_ThousandSortedInserts)->Unit(benchmark::kMillisecond);

void BM_PrintFiveThousandRowsToPdf(benchmark::State& state)
{
    SFixture fixture;
    QTemporaryDir dir;
    zvtest::CScopedPdfPrinter pdf(dir.filePath(QStringLiteral("report.pdf")));
    CBenchList list;
    for (const auto& s : list.stations)
        list.AppendItem(CStationList::Item(s));
    for (auto _ : state)
        list.OnFilePrint(false);
    state.counters["pages"] = zvtest::PdfPageCount(dir.filePath(QStringLiteral("report.pdf")));
}
BENCHMARK(BM_PrintFiveThousandRowsToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
