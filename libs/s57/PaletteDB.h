#pragma once
// The six colour palettes of the presentation library (DAY_BRIGHT … NIGHT_UNFILTERED). Entry n of a
// palette is the colour of colour token n, so instructions name colours by token and drawing reads
// them from the palette of the display mode. The display is true colour: entries 0 and 255 are
// reserved (black and white) and tokens take entries 1-254.

#include "win/Types.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pmx
{
class CProgressMonitor;
}

namespace s57
{
class CColourTokens;
class CPresLibBuffer;

struct SPaletteEntry
{
    BYTE red = 0;
    BYTE green = 0;
    BYTE blue = 0;
    BYTE flags = 0;
    bool operator==(const SPaletteEntry&) const = default;
};

struct SPaletteTable
{
    // The flags of an entry no token has set yet.
    static constexpr BYTE kFree = 4;
    static constexpr int kSize = 256;

    // The initial table; reserved is the number of system colours the display keeps (0 when it is
    // true colour, 20 for a 256-colour display with static colours).
    explicit SPaletteTable(int reserved = 0);

    // Sets token's entry to colour. An entry already set is kept unless force is given. The colour it
    // displaces moves to the nearest free entry, so no free colour is lost. False when the entry is
    // taken, the token is outside the palette or no free entry is left.
    bool SetColour(int token, COLORREF colour, bool force);
    // A copy of source whose token entries are scaled in saturation and luminance (HLS).
    static SPaletteTable Derive(const SPaletteTable& source, double saturation, double luminance);

    COLORREF GetColour(int index) const;
    bool IsFree(int index) const { return entries[std::size_t(index)].flags == kFree; }

    std::uint16_t version = 0x300;
    std::uint16_t count = kSize;
    std::array<SPaletteEntry, kSize> entries{};
    int first = 1; // first entry free for tokens
    int end = 255; // one past the last entry free for tokens
};

class CPaletteDB
{
public:
    enum EPalette
    {
        eDayBright = 0,
        eDay = 1,
        eDayBlackBack = 2,
        eDusk = 3,
        eNight = 4,
        eNightUnfiltered = 5,
        ePaletteCount = 6
    };

    // Tokens the text brings that the registry does not know are registered in tokens.
    explicit CPaletteDB(CColourTokens& tokens);
    CPaletteDB();

    // Fills the palettes from the text's colour tables once; later calls do nothing. Throws the line
    // parser's exceptions.
    void Build(const CPresLibBuffer& text, pmx::CProgressMonitor& monitor);
    bool IsBuilt() const { return m_built; }

    // Palette 0-5.
    const SPaletteTable& GetPalette(int palette) const { return m_palettes[std::size_t(palette)]; }

    // Sets the token in palettes 0-3 with their colours and in 4 and 5 with night, forcing. Before the
    // palettes are built the definition waits and is applied after the built-in tokens.
    bool DefineColour(int token, COLORREF dayBright, COLORREF day, COLORREF dayBlackBack, COLORREF dusk,
                      COLORREF night);
    // Day in DAY, day lightened in DAY_BRIGHT and DAY_BLACKBACK, dusk in DUSK, night in the night palettes.
    bool DefineColourFromDay(int token, COLORREF day, COLORREF dusk, COLORREF night);
    // token = weightA × a + (1 − weightA) × b in every palette, without force.
    bool BlendColour(int token, int a, int b, double weightA);

    // The day colour lightened as the bright palettes show it.
    static COLORREF Lighten(COLORREF day);

private:
    struct SPending
    {
        int token;
        std::array<COLORREF, 5> colours;
    };

    void DefineBuiltinTokens();

    CColourTokens& m_tokens;
    bool m_built = false;
    std::array<SPaletteTable, ePaletteCount> m_palettes;
    std::vector<SPending> m_pending;
};
} // namespace s57
