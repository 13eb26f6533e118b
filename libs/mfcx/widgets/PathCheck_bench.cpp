// The name controls' checks on the user-interface thread: the stamp of a folder with 100,000 entries
// reads only 100 of them (target: like that of a small folder, well under 1 ms), the stamp of a folder in
// memory, and a burst of typing that starts one background job.
#include "mfcx/widgets/FolderNameCtrl.h"
#include "mfcx/widgets/NameCtrlTesting.h"
#include "mfcx/widgets/PathCheck.h"

#include "testing/TemporaryRegistry.h"
#include "testing/widgets/WidgetTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace
{
using namespace zvtest::namectrl;

// A folder of the given number of empty files, made once per process.
const QString& FolderOf(int entries)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    auto& folder = folders[entries];
    if (!folder)
    {
        folder = std::make_unique<QTemporaryDir>(zvtest::TemporaryRegistry::FolderTemplate());
        for (int i = 0; i < entries; ++i)
        {
            const QByteArray name = QFile::encodeName(folder->filePath(QString::number(i)));
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            if (fd >= 0)
                ::close(fd);
        }
    }
    static QString path;
    path = folder->path();
    return path;
}

void BM_FolderStamp(benchmark::State& state)
{
    const QString folder = FolderOf(static_cast<int>(state.range(0)));
    mfcx::SFolderStamp stamp;
    for (auto _ : state)
    {
        stamp = mfcx::TakeFolderStamp(folder);
        benchmark::DoNotOptimize(stamp);
    }
    state.counters["entriesRead"] = stamp.entryCount;
}
BENCHMARK(BM_FolderStamp)->Arg(10)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_TypingBurst(benchmark::State& state)
{
    zvtest::EnsureApplication();
    CManualDriver driver;
    auto* previousDriver = winx::SetTickerTimerDriver(&driver);
    auto* previousClock = winx::SetTickerClock(FakeClock);
    const QString folder = FolderOf(10);
    CDialog dialog;
    dialog.resize(400, 60);
    mfcx::CFolderNameCtrl control(false, false, {}, {}, -1, kStatus, kChanged, &dialog);
    control.setGeometry(10, 10, 300, 26);
    control.setText(folder);
    dialog.show();
    control.Attach();
    std::int64_t jobs = 0, bursts = 0;
    for (auto _ : state)
    {
        std::shared_ptr<mfcx::SPathCheckJob> last = control.GetCurrentJob();
        for (const char* tail : {"/", "/x", "/xy", "/x", ""})
        {
            control.setText(folder + QString::fromLatin1(tail));
            g_now += 30;
            driver.Fire();
            if (control.GetCurrentJob() && control.GetCurrentJob() != last)
            {
                ++jobs;
                last = control.GetCurrentJob();
            }
        }
        g_now += 110;
        driver.Fire();
        if (control.GetCurrentJob() && control.GetCurrentJob() != last)
            ++jobs;
        ++bursts;
        dialog.Take();
    }
    state.counters["jobsPerBurst"] = bursts ? double(jobs) / double(bursts) : 0;
    winx::SetTickerClock(previousClock);
    winx::SetTickerTimerDriver(previousDriver);
}
BENCHMARK(BM_TypingBurst)->Unit(benchmark::kMicrosecond);
} // namespace
