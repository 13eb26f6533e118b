// Arbitrary "Vessel" settings records into the reader: no crash; a refused record leaves the values as
// they were; an accepted one holds three finite distances that, written back, read as the same values.
#include "doc/Interests.h"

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

bool Same(const pvc::CDistance& a, const pvc::CDistance& b)
{
    return pvc::Metres(a) == pvc::Metres(b);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CRecord record(QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const pvc::CDistance marker(-7.25, pvc::CDistance::Metres);
    hv::SVesselData vessel{marker, marker, marker};
    if (!hv::ReadVesselRecord(record, vessel))
    {
        Check(Same(vessel.mastHeight, marker) && Same(vessel.draught, marker) && Same(vessel.underKeelAllowance, marker));
        return 0;
    }
    Check(std::isfinite(pvc::Metres(vessel.mastHeight)) && std::isfinite(pvc::Metres(vessel.draught)) &&
          std::isfinite(pvc::Metres(vessel.underKeelAllowance)));
    CRecord written{QString()};
    written << vessel.mastHeight << vessel.draught << vessel.underKeelAllowance;
    written.Flush();
    hv::SVesselData again{};
    Check(hv::ReadVesselRecord(written, again));
    Check(Same(again.mastHeight, vessel.mastHeight) && Same(again.draught, vessel.draught) &&
          Same(again.underKeelAllowance, vessel.underKeelAllowance));
    return 0;
}
