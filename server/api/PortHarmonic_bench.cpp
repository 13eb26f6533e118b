// What the COM layer adds to a harmonic height: PredictedHeight through IPortHarmonic3 of a PortHarmonic
// object made by CLSID, against the predictor called directly, for a display stepping a minute at a time;
// and high and low waters as arrays: a day against the predictor's event list, and a cold year.

#include "api/ZvkespLib.h"
#include "com/Activation.h"
#include "com/ComBSTR.h"
#include "com/ComVariant.h"
#include "engine/Harmonics.h"
#include "engine/PortHarmonicPredictor.h"
#include "recordwriter/RecordWriter.h"
#include "testing/TemporaryRegistry.h"
#include "testing/TestData.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace
{
constexpr double kOleOffset = 693960.0;
constexpr DATE kStart = 45901.0; // 2025-09-01 00:00 UTC
constexpr double kMinute = 1.0 / 1440.0;

QByteArray Boston()
{
    QFile file(zvtest::SourceFile(u"server/testdata/stations/boston.json"_s));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The server registered into a registry of our own, one loaded Boston port, and the same station as a
// predictor of our own.
struct SSetup
{
    zvtest::TemporaryRegistry registry;
    com::CComPtr<IPortHarmonic3> port;
    std::unique_ptr<tide::CPortHarmonicPredictor> direct;
    bool ok = false;

    SSetup()
    {
        void* library = dlopen(ZVKESP_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        const QByteArray json = Boston();
        if (!registry.IsValid() || !library || json.isEmpty() || FAILED(com::CoInitialize(nullptr)))
            return;
        const auto registerServer = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllRegisterServer"));
        if (!registerServer || registerServer() != S_OK || port.CoCreateInstance(CLSID_PortHarmonic) != S_OK)
            return;
        const recordwriter::CRecordWriter writer = recordwriter::FromJson(json);
        const com::CComBSTR text(writer.Enciphered(3, 1, u"0123")), number(u"0123"_s);
        if (port->Load(3, 1, text, number) != S_OK)
            return;
        direct = std::make_unique<tide::CPortHarmonicPredictor>(writer.PlainText().c_str(),
                                                                std::make_shared<const tide::CHarmonics>());
        ok = true;
    }
};

SSetup& Setup()
{
    static SSetup setup;
    return setup;
}

void PredictedHeightThroughCom(benchmark::State& state)
{
    SSetup& s = Setup();
    if (!s.ok)
        return state.SkipWithError("the server could not be loaded");
    DATE t = kStart;
    double height = 0;
    tagResultCode result = Result_NotInitialised;
    for (auto _ : state)
    {
        s.port->PredictedHeight(t, &height, &result);
        benchmark::DoNotOptimize(height);
        t += kMinute;
    }
}
BENCHMARK(PredictedHeightThroughCom);

void PredictedHeightDirect(benchmark::State& state)
{
    SSetup& s = Setup();
    if (!s.ok)
        return state.SkipWithError("the server could not be loaded");
    DATE t = kStart;
    pvc::CDistance height;
    for (auto _ : state)
    {
        s.direct->GetHeight(pvc::CDateTime(t + kOleOffset), height);
        benchmark::DoNotOptimize(height);
        t += kMinute;
    }
}
BENCHMARK(PredictedHeightDirect);

// The same day again: the event cache answers, so this is the packing into arrays.
void PredictedHWLWOneDayThroughCom(benchmark::State& state)
{
    SSetup& s = Setup();
    if (!s.ok)
        return state.SkipWithError("the server could not be loaded");
    com::CComVariant times, heights, flags;
    for (auto _ : state)
    {
        s.port->PredictedHWLW(kStart, 1.0, &times, &heights, &flags);
        benchmark::DoNotOptimize(times.parray);
    }
}
BENCHMARK(PredictedHWLWOneDayThroughCom);

// A year of high and low waters, another year each time (2000 to 2040), so that no cache holds any of it.
void PredictedHWLWYearThroughCom(benchmark::State& state)
{
    SSetup& s = Setup();
    if (!s.ok)
        return state.SkipWithError("the server could not be loaded");
    com::CComVariant times, heights, flags;
    int year = 0;
    for (auto _ : state)
    {
        s.port->PredictedHWLW(kStart + 365.0 * (year - 25), 365.0, &times, &heights, &flags);
        benchmark::DoNotOptimize(times.parray);
        year = year == 40 ? 0 : year + 1;
    }
}
BENCHMARK(PredictedHWLWYearThroughCom)->Unit(benchmark::kMillisecond);

void GetEventsOneDayDirect(benchmark::State& state)
{
    SSetup& s = Setup();
    if (!s.ok)
        return state.SkipWithError("the server could not be loaded");
    std::vector<tide::SEvent> events;
    for (auto _ : state)
    {
        s.direct->GetEvents(events, pvc::CDateTime(kStart + kOleOffset), pvc::CDateTimeSpan::FromDays(1));
        benchmark::DoNotOptimize(events.data());
    }
}
BENCHMARK(GetEventsOneDayDirect);

// Late binding: PredictedHeight by Invoke with its DISPID, the arguments as a script client passes them.
void PredictedHeightByInvoke(benchmark::State& state)
{
    SSetup& s = Setup();
    if (!s.ok)
        return state.SkipWithError("the server could not be loaded");
    double height = 0;
    VARIANT args[2];
    com::VariantInit(&args[0]);
    com::VariantInit(&args[1]);
    args[0].vt = com::VT_BYREF | com::VT_R8; // height_metres, last first
    args[0].pdblVal = &height;
    args[1].vt = com::VT_DATE;
    args[1].date = kStart;
    com::DISPPARAMS params{args, nullptr, 2, 0};
    com::CComVariant result;
    for (auto _ : state)
    {
        s.port->Invoke(1, com::GUID_NULL, 0x409, com::DISPATCH_METHOD, &params, &result, nullptr, nullptr);
        benchmark::DoNotOptimize(height);
        args[1].date += kMinute;
    }
}
BENCHMARK(PredictedHeightByInvoke);
} // namespace
