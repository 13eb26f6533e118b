// Arbitrary "Geographic Find" settings records into the reader: no crash; whatever was stored, a usable
// centre and radius come out (the defaults for what cannot be used), and written back they read the same.
#include "shell/widgets/ToolbarControls.h"

#include "pmx/ProfileString.h"
#include "pvc/Angle.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
// A record whose stored text is given.
class CRecord : public pmx::CProfileString
{
public:
    explicit CRecord(QString text) : m_text(std::move(text)) {}
    QString m_text;

protected:
    void Store(const QString& text) override { m_text = text; }
    QString Load() override { return m_text; }
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

struct SFind
{
    double latitude, longitude, metres;
};

SFind Current()
{
    pvc::CGeoPoint centre = hv::GetGeoFindCentre();
    return {centre.GetLatitude(pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees),
            centre.GetLongitude(pvc::CAngle::Degrees),
            hv::GetGeoFindRadius().GetValue(pvc::CDistance::Metres)};
}

void Load(CRecord& record)
{
    hv::SerializeGeoFindCentre(record, false);
    hv::SerializeGeoFindRadius(record, false);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CRecord record(QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    Load(record);
    Check(hv::IsGeoFindCentreValid() && hv::IsGeoFindRadiusValid());
    const SFind read = Current();
    Check(std::abs(read.latitude) <= 90 && std::abs(read.longitude) <= 180);
    Check(read.metres > 0 && read.metres <= hv::kMaxGeoFindRadiusMetres);

    CRecord written{QString()};
    hv::SerializeGeoFindCentre(written, true);
    hv::SerializeGeoFindRadius(written, true);
    written.Flush();
    CRecord again(written.m_text);
    Load(again);
    const SFind back = Current();
    Check(std::abs(back.latitude - read.latitude) < 1e-9 &&
          std::abs(back.longitude - read.longitude) < 1e-9 && back.metres == read.metres);
    return 0;
}
