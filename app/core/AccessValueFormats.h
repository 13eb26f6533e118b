#pragma once
// The one door through which the program reaches the application's formatter registries and the user's
// unit choices: heights in metres or feet, tidal-stream rates in knots or metres per second. A change of
// units is saved under the profile's "Options" section and then published once, so every page, window and
// view that shows heights or rates formats them again. User-interface thread only.

#include "core/FormatterDBs.h"
#include "pmx/Publisher.h"
#include "pvc/TimeZone.h"

#include <QString>

#include <memory>

// Tells the subscribers that units changed. A class that shows formatted values derives from
// pmx::CSubscriber<CAccess_ValueFormats_Publisher>, subscribes when it is made (or its window is),
// re-formats in OnPublished and unsubscribes before it goes.
class CAccess_ValueFormats_Publisher : public pmx::CPublisher<CAccess_ValueFormats_Publisher>
{
};

namespace hv
{
// What the application object holds for the value formats; it lives as long as the application.
struct SValueFormats
{
    // Built at start-up (CreateFormatterDBs); never replaced afterwards, only their choices change.
    SFormatterDBs registries;
    // The "Vertical Datum (v2)" setting; 1 until the settings are loaded.
    int verticalDatum = 1;
    std::shared_ptr<CAccess_ValueFormats_Publisher> publisher =
        std::make_shared<CAccess_ValueFormats_Publisher>();
};
} // namespace hv

// Made on the stack where needed; holds nothing but the way to the application's members.
class CAccess_ValueFormats
{
public:
    explicit CAccess_ValueFormats(hv::SValueFormats& application) noexcept : m_app(application) {}

    // Shared copies of the application's registries.
    std::shared_ptr<pvcui::CDistanceFormatterDB> GetHeightFormatterDB() const;
    std::shared_ptr<pvcui::CDistanceFormatterDB> GetHeightNoUnitsFormatterDB() const;
    std::shared_ptr<pvcui::CDistanceFormatterDB> GetMslHeightFormatterDB() const;
    std::shared_ptr<pvcui::CDistanceFormatterDB> GetDepthFormatterDB() const;
    std::shared_ptr<pvcui::CDistanceFormatterDB> GetDistanceFormatterDB() const;
    std::shared_ptr<pvcui::CLatLonFormatterDB> GetPortLatLonFormatterDB() const;
    std::shared_ptr<pvcui::CLatLonFormatterDB> GetStreamLatLonFormatterDB() const;
    std::shared_ptr<pvcui::CLatLonFormatterDB> GetToolbarLatLonFormatterDB() const;
    std::shared_ptr<pvcui::CAngleFormatterDB> GetCelestialAltitudeFormatterDB() const;
    std::shared_ptr<pvcui::CBrgFormatterAbsDB> GetCelestialAzimuthFormatterDB() const;
    std::shared_ptr<pvcui::CBrgFormatterAbsDB> GetStreamBrgFormatterDB() const;
    std::shared_ptr<pvcui::CBrgFormatterAbsDB> GetStreamBrgNoUnitsFormatterDB() const;
    std::shared_ptr<pvcui::CSpeedFormatterDB> GetStreamSpeedFormatterDB() const;
    std::shared_ptr<pvcui::CSpeedFormatterDB> GetStreamSpeedNoUnitsFormatterDB() const;
    std::shared_ptr<pvcui::CVelocityFormatterDB> GetStreamVelocityFormatterDB() const;
    std::shared_ptr<pvcui::CDateTimeFormatterDB> GetDateTimeFormatterDB() const;
    std::shared_ptr<pvcui::CDateTimeSpanFormatterDB> GetDateTimeSpanFormatterDB() const;

    CAccess_ValueFormats_Publisher& GetPublisher() const;

    // Option numbers as the settings keep them: heights 0 metres, 1 feet; rates 0 knots, 1 metres per
    // second.
    int GetHeightUnits() const;
    int GetStreamVelocityUnits() const;
    int GetVerticalDatum() const;
    // "Predicted heights are in metres (or feet) above Chart Datum".
    QString GetHeightUnitsText() const;

    // Apply the option and, when that changed anything, save the settings and publish. Any option but 1
    // means metres or knots.
    void SetHeightUnits(int option);
    void SetStreamVelocityUnits(int option);
    // The same without saving or publishing; false when the units were already those.
    bool ApplyHeightUnits(int option);
    bool ApplyStreamVelocityUnits(int option);

    // The zone of the date-times shown in editors; nothing is published.
    void SetDateTimeZone(const pvc::CTimeZone& zone);

    // Once at start-up, after the registries are built and before any window exists: reads the three
    // settings (writing each back, so they show in the profile after the first run). Publishes nothing.
    void LoadSettings();
    void SaveSettings();

private:
    hv::SValueFormats& m_app;
};
