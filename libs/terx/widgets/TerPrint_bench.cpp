// Showing a statistics page's document in the control: SetRTF of three tables of 32 rows (target: under
// 5 ms), and the reader alone.
#include "rtf/DocumentTesting.h"
#include "terx/RtfReader.h"
#include "terx/widgets/TerPrint.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace
{
void EnsureApplication()
{
    if (QCoreApplication::instance() == nullptr)
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "terx_widgets_bench";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv); // lives to the end of the process
    }
}
} // namespace

static void BM_ReadStatisticsDocument(benchmark::State& state)
{
    EnsureApplication();
    const std::string text = rtf::testing::StatisticsDocument().Write();
    for (auto _ : state)
    {
        QTextDocument document;
        terx::CRtfReader::Read(text, document);
        benchmark::DoNotOptimize(document.characterCount());
    }
}
BENCHMARK(BM_ReadStatisticsDocument)->Unit(benchmark::kMillisecond);

static void BM_SetRTFStatisticsDocument(benchmark::State& state)
{
    EnsureApplication();
    const std::string text = rtf::testing::StatisticsDocument().Write();
    terx::CTerPrint control;
    control.resize(500, 400);
    control.show();
    for (auto _ : state)
    {
        control.SetRTF(text);
        benchmark::DoNotOptimize(control.GetView()->document()->characterCount());
    }
}
BENCHMARK(BM_SetRTFStatisticsDocument)->Unit(benchmark::kMillisecond);

// The reader and the layout of the whole document, which the view needs before it can scroll.
static void BM_ReadAndLayOutStatisticsDocument(benchmark::State& state)
{
    EnsureApplication();
    const std::string text = rtf::testing::StatisticsDocument().Write();
    for (auto _ : state)
    {
        QTextDocument document;
        terx::CRtfReader::Read(text, document);
        document.setTextWidth(480);
        benchmark::DoNotOptimize(document.documentLayout()->documentSize());
    }
}
BENCHMARK(BM_ReadAndLayOutStatisticsDocument)->Unit(benchmark::kMillisecond);
