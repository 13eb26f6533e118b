#include "registry/Registry.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace
{
// A user hive of its own holding one settings key of 200 values, as a settings section might.
class CBenchHive
{
public:
    CBenchHive()
    {
        qputenv("PELLMARK_REGISTRY_DIR", QFile::encodeName(m_folder.path()));
        reg::ResetForTests();
        reg::RegCreateKeyEx(reg::HKEY_CURRENT_USER, u"Software\\Pellmark\\Zelvane\\Options"_s,
                            reg::KEY_ALL_ACCESS, &m_key);
        for (int i = 0; i < 200; ++i)
            reg::SetString(m_key, u"Entry %1"_s.arg(i), u"value %1"_s.arg(i));
    }
    ~CBenchHive()
    {
        reg::RegCloseKey(m_key);
        reg::ResetForTests();
        qunsetenv("PELLMARK_REGISTRY_DIR");
    }
    CBenchHive(const CBenchHive&) = delete;
    CBenchHive& operator=(const CBenchHive&) = delete;

    reg::HKEY Key() const { return m_key; }

private:
    QTemporaryDir m_folder;
    reg::HKEY m_key = nullptr;
};

// A read from a hive that has not changed: no parsing, one stat of the file.
void BM_QueryString(benchmark::State& state)
{
    CBenchHive hive;
    QString text;
    for (auto _ : state)
    {
        reg::QueryString(hive.Key(), u"Entry 100"_s, &text);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_QueryString);

// What a settings store does for each read: open the key, read, close.
void BM_OpenQueryClose(benchmark::State& state)
{
    CBenchHive hive;
    QString text;
    for (auto _ : state)
    {
        reg::HKEY key = nullptr;
        reg::RegOpenKeyEx(reg::HKEY_CURRENT_USER, u"Software\\Pellmark\\Zelvane\\Options"_s, reg::KEY_READ,
                          &key);
        reg::QueryString(key, u"Entry 100"_s, &text);
        reg::RegCloseKey(key);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_OpenQueryClose);

// A write: lock, re-read, serialise, write and sync a new file, rename.
void BM_SetString(benchmark::State& state)
{
    CBenchHive hive;
    int n = 0;
    for (auto _ : state)
        reg::SetString(hive.Key(), u"Entry 100"_s, u"changed %1"_s.arg(++n));
}
BENCHMARK(BM_SetString)->Unit(benchmark::kMicrosecond);
} // namespace
