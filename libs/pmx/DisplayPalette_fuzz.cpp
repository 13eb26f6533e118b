// Arbitrary text as the record of overriding palette colours: no crash, and the colours read, written in
// the current layout, read back as the same colours.
#include "pmx/DisplayPalette.h"
#include "pmx/ProfileString.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
class CMemoryRecord : public pmx::CProfileString
{
public:
    explicit CMemoryRecord(QString text) : m_text(std::move(text)) {}
    const QString& Text() const { return m_text; }

protected:
    void Store(const QString& text) override { m_text = text; }
    QString Load() override { return m_text; }

private:
    QString m_text;
};

constexpr int kPalettes = 6;
constexpr int kColours = 32;

std::array<COLORREF, kPalettes * kColours> Colours()
{
    std::array<COLORREF, kPalettes * kColours> colours{};
    for (int palette = 0; palette < kPalettes; ++palette)
    {
        SetCurrentPaletteIndex(palette);
        for (int index = 0; index < kColours; ++index)
            colours[static_cast<std::size_t>(palette * kColours + index)] =
                GetDisplayPaletteColour(index) & 0xFFFFFF;
    }
    return colours;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CMemoryRecord record(
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    LoadDisplayPaletteColours(record, false);
    const auto read = Colours();

    CMemoryRecord written{QString()};
    LoadDisplayPaletteColours(written, true);
    written.Flush();
    CMemoryRecord reread(written.Text());
    if (LoadDisplayPaletteColours(reread, false))
        std::abort(); // what was just written is in the current layout
    if (Colours() != read)
        std::abort();
    return 0;
}
