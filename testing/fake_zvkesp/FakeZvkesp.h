#pragma once
// A stand-in for the prediction server library, for the client's tests: it exports the server's five
// entry points, registers itself under the server's class identifiers and makes port and stream objects
// whose creation and loading follow a script the test sets, recording every creation and load. Its
// prediction answers are fixed; the client's reading of odd answers is tested with in-process objects.

#include "api/ZvkespLib.h"

#include <QString>

#include <vector>

namespace zvtest
{
struct SFakeLoad
{
    com::CLSID clsid;
    short dataVersion = 0;
    short area = 0;
    QString data;
    QString number;
    // The reference port object handed to the load, as the object's own IPortHarmonic pointer.
    const void* reference = nullptr;
};

struct SFakeScript
{
    // Whether objects of PortHarmonicZv answer IPortHarmonic3.
    bool zvOffersPort = true;
    // What creating an object of the class answers when not S_OK.
    HRESULT createZv = S_OK;
    HRESULT createHarmonic = S_OK;
    // What Load answers; with error information set on the thread or without.
    HRESULT loadResult = S_OK;
    bool loadSetsErrorInfo = true;

    std::vector<com::CLSID> created;
    std::vector<SFakeLoad> loads;
    // Objects alive now.
    int liveObjects = 0;
};
} // namespace zvtest

// The library's one script; found by the tests with dlsym.
extern "C" zvtest::SFakeScript* FakeZvkesp_Script();
