// Building the technical report of a support message: versions, the program's libraries, folder and
// settings tests, settings listings, a class registration and the hardware. Target: under 50 ms.
#include "mfcx/ApplicationInformation.h"

#include "com/Guid.h"
#include "pmx/ProfileKeys.h"
#include "winx/ModuleDependancyList.h"
#include "testing/TemporaryRegistry.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_BuildReport(benchmark::State& state)
{
    const zvtest::TemporaryRegistry registry;
    pmx::SetApplicationProfile(QStringLiteral("Pellmark"), QStringLiteral("Zelvane"));
    constexpr com::GUID kClass = com::MakeGuid("{11111111-2222-3333-4444-555555555555}");
    const mfcx::CApplicationInformation information;
    for (auto _ : state)
    {
        const QString report =
            information.BuildReport({QStringLiteral("libc.so.6")}, {{QStringLiteral("Port"), &kClass}});
        benchmark::DoNotOptimize(report.size());
    }
    pmx::SetApplicationProfile(QString(), QString());
}
BENCHMARK(BM_BuildReport)->Unit(benchmark::kMillisecond);
} // namespace
namespace
{
// The sections alone, to see where the time goes: 0 general, 1 the program's libraries, 2 settings,
// 3 hardware, 4 one folder test, 5 the library list without the versions.
void BM_ReportSection(benchmark::State& state)
{
    const zvtest::TemporaryRegistry registry;
    pmx::SetApplicationProfile(QStringLiteral("Pellmark"), QStringLiteral("Zelvane"));
    const mfcx::CApplicationInformation information;
    for (auto _ : state)
    {
        QString text;
        switch (state.range(0))
        {
        case 0:
            text = information.GetGeneralSection();
            break;
        case 1:
            text = mfcx::CApplicationInformation::GetDependencyList({});
            break;
        case 2:
            text = mfcx::CApplicationInformation::GetRegistrySection();
            break;
        case 3:
            text = mfcx::CApplicationInformation::GetHardwareSection();
            break;
        case 4:
            text = mfcx::CApplicationInformation::TestFolderWritable(QStringLiteral("/tmp"));
            break;
        default:
            text = QString::number(winx::CModuleDependancyList().GetSize());
            break;
        }
        benchmark::DoNotOptimize(text.size());
    }
    pmx::SetApplicationProfile(QString(), QString());
}
BENCHMARK(BM_ReportSection)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
} // namespace
