// The notices file of 5,000 ports, about 2 MB, loaded (target: under 40 ms), and a port's notice
// looked up (target: under 1 µs).
#include "doc/Notices.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{
constexpr int kPorts = 5000;

QString PortName(int i)
{
    return QStringLiteral("Harbour Number %1, Outer Quay").arg(i, 4, 10, QLatin1Char('0'));
}

// About 400 bytes of notice a port, as a few lines of text with some markup.
struct SNoticesFile
{
    SNoticesFile()
    {
        QByteArray bytes =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<notices>\n  <date>2024-05-01</date>\n"
            "  <general>Notices issued for the season; read them before sailing.</general>\n";
        for (int i = 0; i < kPorts; ++i)
        {
            bytes += "  <port>\n    <name>" + PortName(i).toUtf8() + "</name>\n    <notice>\n";
            bytes +=
                "      Works at the <b>north</b> berth until further notice; depths there may be less\n"
                "      than charted by up to 0.5 m. Tide gauge readings are <i>provisional</i>. Vessels\n"
                "      over 60 m call the harbour office on channel 12 before entering. Buoy 3 is\n"
                "      unlit; a temporary light marks the end of the breakwater.\n";
            bytes += "    </notice>\n  </port>\n";
        }
        bytes += "</notices>\n";
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        size = bytes.size();
    }
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("Notices.xml"));
    qsizetype size = 0;
};

void LoadNoticesOf5000Ports(benchmark::State& state)
{
    SNoticesFile file;
    CNotices notices;
    for (auto _ : state)
        notices.Load(file.path);
    state.counters["bytes"] = static_cast<double>(file.size);
    state.counters["ports"] = static_cast<double>(notices.GetPortNotices().size());
}
BENCHMARK(LoadNoticesOf5000Ports)->Unit(benchmark::kMillisecond);

// Looked up in another case than stored, as the chart asks for every port it draws.
void HasNoticeAmong5000Ports(benchmark::State& state)
{
    SNoticesFile file;
    CNotices notices;
    notices.Load(file.path);
    QStringList names;
    for (int i = 0; i < kPorts; i += 7)
        names << PortName(i).toUpper();
    qsizetype next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(notices.HasNotice(names[next]));
        next = next + 1 == names.size() ? 0 : next + 1;
    }
}
BENCHMARK(HasNoticeAmong5000Ports)->Unit(benchmark::kNanosecond);
} // namespace
