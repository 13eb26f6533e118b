#pragma once
// One harmonic port (Boston) on the real prediction server, in use while the object lives: the benchmarks
// of the station pages and tables time their work through it.
#include "com/Activation.h"
#include "doc/Feature_Point.h"
#include "doc/PredictorPort.h"
#include "geo/CylPoint.h"
#include "recordwriter/RecordWriter.h"
#include "s57/VectorPoint.h"
#include "testing/TemporaryRegistry.h"
#include "testing/TestData.h"
#include "testing/widgets/WidgetTest.h"

#include <dlfcn.h>

#include <memory>

namespace zvtest
{
class CServerPort
{
public:
    CServerPort()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        EnsureApplication();
        void* library = dlopen(ZVKESP_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        const auto registerServer =
            reinterpret_cast<HRESULT (*)()>(library ? dlsym(library, "DllRegisterServer") : nullptr);
        m_ready = registerServer && registerServer() == S_OK && SUCCEEDED(com::CoInitialize(nullptr));
        const recordwriter::CRecordWriter boston =
            recordwriter::FromJson(ReadSourceFile(QStringLiteral("server/testdata/stations/boston.json")));
        // At its place, for what needs the sun and the moon there.
        pvc::CGeoPoint position;
        position.SetLatLon(42.355, -71.0517, 0, pvc::CAngle::Degrees, false);
        m_station = std::make_unique<hv::CFeature_Port_Harmonic>(
            s57::LongForeignPointer{550, 1, 1}, new s57::CVector_Point(geo::ToCylPoint(position)));
        m_station->GetAttributes().Pack(
            {{hv::AttributeObjectName, QStringLiteral("B1,BOSTON")},
             {hv::AttributeInformation, QStringLiteral("USA")},
             {hv::AttributeStationData, boston.Enciphered(0, -1, QStringLiteral("B1"))}});
        m_station->UsePredictor(true);
    }
    ~CServerPort()
    {
        m_station->UsePredictor(false);
        com::CoUninitialize();
    }
    hv::CPredictorPort* Get() const
    {
        return m_ready ? dynamic_cast<hv::CPredictorPort*>(m_station->GetPredictor()) : nullptr;
    }

private:
    TemporaryRegistry m_registry;
    bool m_ready = false;
    std::unique_ptr<hv::CFeature_Port_Harmonic> m_station;
};
} // namespace zvtest
