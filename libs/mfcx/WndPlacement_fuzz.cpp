// Arbitrary text as a "Position" entry: reading never fails, and a rectangle it lets through lies on a
// screen and is no larger than the screens together.
#include "mfcx/WndPlacement.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
// A record whose stored text is given.
class CTextRecord : public pmx::CProfileString
{
public:
    explicit CTextRecord(QString text) : m_text(std::move(text)) {}

protected:
    void Store(const QString& text) override { m_text = text; }
    QString Load() override { return m_text; }

private:
    QString m_text;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CTextRecord record(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    const mfcx::SWindowPlacement placement = mfcx::ReadPlacement(record);
    const QRect screens[] = {QRect(0, 0, 1280, 1024), QRect(1280, 0, 1024, 768)};
    const QRect all = screens[0] | screens[1];
    if (const auto rect = mfcx::UsableNormalRect(placement, screens))
    {
        if (rect->isEmpty() || !all.contains(*rect) ||
            !(rect->intersects(screens[0]) || rect->intersects(screens[1])))
            std::abort();
    }
    // What was read writes and reads back to itself.
    CTextRecord again({});
    mfcx::WritePlacement(again, placement);
    again.Flush();
    if (!(mfcx::ReadPlacement(again) == placement))
        std::abort();
    return 0;
}
