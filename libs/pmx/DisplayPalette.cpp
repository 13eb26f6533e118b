/*
 * Keeps the chosen palette and its colours, and answers colour lookups from them. Refresh reads
 * the settings and the colour record from the profile, fills the process-wide override arrays and
 * selects the current palette; GetDisplayPaletteColour then reads that shared state without
 * needing a subject. Until a record has been read, lookups fall back on the built-in table.
 * SetPaletteSettings goes the other way: it stores changes in the profile first and then notifies,
 * which leads back to Refresh. The shared state has no lock, so calls from several threads need
 * their own ordering.
 */
#include "pmx/DisplayPalette.h"

#include "pmx/Colour.h"
#include "pmx/NumberText.h"
#include "pmx/ProfilePrivate.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace
{
constexpr int kPaletteCount = 6;
constexpr int kColourCount = 32;

// The built-in colours as 0xRRGGBB, one row per colour index, one column per palette.
constexpr std::uint32_t kBuiltIn[kColourCount][kPaletteCount] = {
    {0x000000, 0x000000, 0x000000, 0x999999, 0x505050, 0x999999}, // 0
    {0xFF0000, 0xFF0000, 0xFF0000, 0x990000, 0x660000, 0xF10000}, // 1
    {0x00FF00, 0x00FF00, 0x00FF00, 0x009900, 0x006600, 0x00F100}, // 2
    {0x0000FF, 0x0000FF, 0x0000FF, 0x000099, 0x000066, 0x0000F1}, // 3
    {0xFFFF00, 0xFFFF00, 0xFFFF00, 0x999900, 0x666600, 0xF1F100}, // 4
    {0xFF00FF, 0xFF00FF, 0xFF00FF, 0x990099, 0x660066, 0xF100F1}, // 5
    {0x00FFFF, 0x00FFFF, 0x00FFFF, 0x009999, 0x006666, 0x00F1F1}, // 6
    {0x800000, 0x800000, 0x800000, 0x663333, 0x663333, 0xB16262}, // 7
    {0x008000, 0x008000, 0x008000, 0x336633, 0x336633, 0x62B162}, // 8
    {0x000080, 0x000080, 0x000080, 0x333366, 0x333366, 0x6262B1}, // 9
    {0x400000, 0x400000, 0x400000, 0x660000, 0x660000, 0xF10000}, // 10
    {0x004000, 0x004000, 0x004000, 0x006600, 0x006600, 0x00F100}, // 11
    {0x000040, 0x000040, 0x000040, 0x000066, 0x000066, 0x0000F1}, // 12
    {0x808000, 0x808000, 0x808000, 0x666600, 0x666600, 0xF1F100}, // 13
    {0x800080, 0x800080, 0x800080, 0x660066, 0x660066, 0xF100F1}, // 14
    {0x008080, 0x008080, 0x008080, 0x006666, 0x006666, 0x00F1F1}, // 15
    {0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0x5F5F5F, 0x5F5F5F, 0x959595}, // 16
    {0x808080, 0x808080, 0x808080, 0x4D4D4D, 0x464646, 0x898989}, // 17
    {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x000000, 0x000000, 0x575757}, // 18
    {0xFF9200, 0xFF9200, 0xFF9200, 0x995F00, 0x5F3300, 0xED8200}, // 19
    {0x60BD82, 0x60BD82, 0x60BD82, 0x407D56, 0x407D56, 0x72B78B}, // 20
    {0xFF8080, 0xFF8080, 0xFF8080, 0x804040, 0x664040, 0xA87373}, // 21
    {0x80FF80, 0x80FF80, 0x80FF80, 0x408040, 0x406640, 0x73A873}, // 22
    {0x8080FF, 0x8080FF, 0x8080FF, 0x404080, 0x404066, 0x7373A8}, // 23
    {0x575757, 0x575757, 0x575757, 0x373737, 0x373737, 0x707070}, // 24
    {0xE6E6E6, 0xE6E6E6, 0xE6E6E6, 0x404040, 0x373737, 0x373737}, // 25
    {0x964B00, 0x964B00, 0x964B00, 0x512800, 0x351A00, 0x824100}, // 26
    {0xA4A4A4, 0xA4A4A4, 0xA4A4A4, 0x565656, 0x525252, 0x909090}, // 27
    {0xFCD050, 0xFCD050, 0xFCD050, 0x6F5B23, 0x3D2F11, 0x3D2F11}, // 28
    {0xC2D4EB, 0xC2D4EB, 0xC2D4EB, 0x7E8A99, 0x525A63, 0x525A63}, // 29
    {0x64271C, 0x501E17, 0x3C140F, 0x320F0A, 0x280A05, 0x280A05}, // 30
    {0xADDCFF, 0xADDCFF, 0xADDCFF, 0x364453, 0x181E25, 0x181E25}, // 31
};

// The record layout written; older layouts are read and rewritten as this one.
constexpr int kCurrentVersion = 1006;

// The table holds red in the high byte, while a COLORREF holds it in the low one, so the parts are
// taken out and put together again: 0x501E17 gives RGB(0x50, 0x1E, 0x17), which is 0x00171E50.
// Neither argument is checked here; callers keep index below 32 and palette below 6.
COLORREF BuiltInColour(int palette, int index)
{
    const std::uint32_t rrggbb = kBuiltIn[index][palette];
    return RGB(static_cast<BYTE>(rrggbb >> 16), static_cast<BYTE>(rrggbb >> 8), static_cast<BYTE>(rrggbb));
}

// One array per palette, empty until the first read of the record, then of 32 entries.
std::array<std::vector<COLORREF>, kPaletteCount>& Overrides()
{
    // Built on the first call and shared by every caller, so a record read through one object
    // changes the colours seen by the whole program.
    static std::array<std::vector<COLORREF>, kPaletteCount> overrides;
    return overrides;
}

int& CurrentPalette()
{
    // Palette 1 applies until a selection is made. SetCurrentPaletteIndex is what keeps the value
    // within 0 to 5, and the array lookups rely on that.
    static int palette = 1;
    return palette;
}

// Red, green, blue; a component missing or not a number gives the fallback.
COLORREF ReadColour(pmx::CProfileString& record, COLORREF fallback)
{
    // All three parts are read before any is tested, so a bad triple still moves the record on by
    // three and the next colour starts in the right place. With "1,x,3" the x reads as -1 and the
    // whole triple gives the fallback.
    const int red = record.ReadInt(-1);
    const int green = record.ReadInt(-1);
    const int blue = record.ReadInt(-1);
    if (red < 0 || green < 0 || blue < 0)
        return fallback;
    // Parts above 255 are clipped rather than wrapped: 300 becomes 255, where the bare cast would
    // give 44. A colour read this way carries the palette-relative mark; the fallback above is
    // returned as it came.
    return RGB(static_cast<BYTE>(std::min(red, 255)), static_cast<BYTE>(std::min(green, 255)),
               static_cast<BYTE>(std::min(blue, 255))) +
           pmx::kPaletteRelativeColour;
}

// Each palette type has its own saturation and luminance entries: prefix "Sat " and type 3 give
// "Sat 3".
QString PaletteSettingName(const QString& prefix, int type)
{
    return prefix + pmx::FormatNumberWhole(type, LOCALE_USER_DEFAULT);
}

const QString kSection = u"Palette"_s;
const QString kOverlayColours = u"Overlay Colours"_s;

// Stands in while the application's subject does not exist: defaults, and no one is told anything.
class CInterestSubject_DisplayPaletteDummy : public pmx::CInterestSubject_DisplayPaletteInterface
{
public:
    bool Subscribe(pmx::CInterestObserver<pmx::CInterestSubject_DisplayPaletteInterface>*) override
    {
        return false;
    }
    bool Unsubscribe(pmx::CInterestObserver<pmx::CInterestSubject_DisplayPaletteInterface>*) override
    {
        return false;
    }
    pmx::SDisplayPaletteSettings GetPaletteSettings() override { return {}; }
    pmx::SDisplayPaletteSettings GetPaletteSettingsFolded() override { return {}; }
    bool UseWindowsTheme() override { return false; }
    COLORREF AdjustColour(COLORREF colour) override { return colour; }
    pmx::SDisplayPaletteSettings GetPaletteSettingsEx(int) override { return {}; }
    void SetPaletteSettings(const pmx::SDisplayPaletteSettings&, bool) override {}
};
} // namespace

namespace pmx
{
CInterestSubject_DisplayPaletteInterface& GetDisplayPaletteSubject()
{
    if (CInterestSubject_DisplayPaletteInterface* subject =
            CInterestSubject_DisplayPaletteInterface::GetCurrentSubject())
        return *subject;
    static CInterestSubject_DisplayPaletteDummy dummy;
    return dummy;
}
} // namespace pmx

CInterestSubject_DisplayPalette::CInterestSubject_DisplayPalette(pmx::SDisplayPaletteHooks hooks)
    : m_hooks(std::move(hooks))
{
}

pmx::SDisplayPaletteSettings CInterestSubject_DisplayPalette::GetPaletteSettings()
{
    return m_settings;
}

pmx::SDisplayPaletteSettings CInterestSubject_DisplayPalette::GetPaletteSettingsFolded()
{
    // Works on a copy, so the stored type survives. Only the type is folded: saturation and
    // luminance remain those of the unfolded type.
    pmx::SDisplayPaletteSettings settings = m_settings;
    if (settings.type == 1 || settings.type == 2)
        settings.type = 0;
    else if (settings.type == 5)
        settings.type = 4;
    return settings;
}

bool CInterestSubject_DisplayPalette::UseWindowsTheme()
{
    return m_useWindowsTheme;
}

COLORREF CInterestSubject_DisplayPalette::AdjustColour(COLORREF colour)
{
    // The dimming factors are fixed for each type; the saturation and luminance in m_settings play
    // no part. For types 3, 4 and 5 white comes out at about 64, 20 and 10 of 255.
    double luminance = 1.0;
    switch (m_settings.type)
    {
    // Daylight returns before the conversion to HLS and back, so these colours stay exact and are
    // spared its rounding.
    case 0:
    case 1:
    case 2:
        return colour;
    case 3:
        luminance = 0.25;
        break;
    case 4:
        luminance = 0.08;
        break;
    case 5:
        luminance = 0.04;
        break;
    default:
        break;
    }
    int hls = pmx::RGBToHLS(colour);
    hls = pmx::ScaleSaturation(hls, 1.0);
    hls = pmx::ScaleLuminance(hls, luminance);
    return pmx::HLSToRGB(hls);
}

pmx::SDisplayPaletteSettings CInterestSubject_DisplayPalette::GetPaletteSettingsEx(int)
{
    return m_settings;
}

void CInterestSubject_DisplayPalette::SetPaletteSettings(const pmx::SDisplayPaletteSettings& settings,
                                                         bool useWindowsTheme)
{
    // The two factors count as unchanged when they differ by less than 1e-6: 0.5 and 0.5000001 are
    // the same, and then nothing is written.
    if (settings.type != m_settings.type || std::fabs(settings.saturation - m_settings.saturation) >= 1e-6 ||
        std::fabs(settings.luminance - m_settings.luminance) >= 1e-6 || useWindowsTheme != m_useWindowsTheme)
    {
        m_settings = settings;
        // Following the system's theme only means something once the application went dark.
        m_useWindowsTheme = useWindowsTheme && m_hooks.isDarkModeOn && m_hooks.isDarkModeOn();
        pmx::CProfilePrivate profile(kSection);
        profile.SetInt(u"Type"_s, m_settings.type);
        profile.SetBool(u"Use Windows Theme"_s, m_useWindowsTheme);
        // The entry names use the type just stored, so switching from 3 to 4 leaves the values of
        // type 3 in the profile for later.
        profile.SetDouble(PaletteSettingName(u"Sat "_s, m_settings.type), m_settings.saturation);
        profile.SetDouble(PaletteSettingName(u"Lum "_s, m_settings.type), m_settings.luminance);
    }
    // Has to follow the writing: notifying reads the profile again through Refresh, which would
    // otherwise bring the old settings back.
    NotifyAll();
}

void CInterestSubject_DisplayPalette::Refresh()
{
    {
        pmx::CProfilePrivate profile(kSection);
        // The type comes first because it decides which pair of entries the next two reads use.
        m_settings.type = profile.GetInt(u"Type"_s, 0, false);
        m_settings.saturation = profile.GetDouble(PaletteSettingName(u"Sat "_s, m_settings.type), 1.0, false);
        m_settings.luminance = profile.GetDouble(PaletteSettingName(u"Lum "_s, m_settings.type), 1.0, false);
        m_useWindowsTheme = profile.GetBool(u"Use Windows Theme"_s, false, false);
    }
    {
        pmx::CProfilePrivate record(kSection);
        record.SetEntry(kOverlayColours);
        if (LoadDisplayPaletteColours(record, false))
        {
            // A separate profile object writes out the arrays just filled. The record then has the
            // current version, so the next Refresh finds nothing to rewrite.
            pmx::CProfilePrivate rewrite(kSection);
            rewrite.SetEntry(kOverlayColours);
            LoadDisplayPaletteColours(rewrite, true);
        }
    }
    // Calling an empty std::function throws, so a hook that was not supplied has to be skipped.
    if (m_hooks.setPaletteDimming)
        m_hooks.setPaletteDimming(m_settings.type, true);
    // An unknown type remains in m_settings as read; only the palette index falls back to 1.
    SetCurrentPaletteIndex(m_settings.type);
}

COLORREF GetDisplayPaletteColour(const int& index, bool standard)
{
    const int palette = standard ? 1 : CurrentPalette();
    if (index < 0)
        return pmx::kPaletteRelativeColour;
    const std::vector<COLORREF>& overrides = Overrides()[palette];
    // An empty array means that no record has been read yet. Built-in colours given out here are
    // without the palette-relative mark, unlike those a read has stored.
    if (overrides.empty())
        return index < kColourCount ? BuiltInColour(palette, index) : pmx::kPaletteRelativeColour;
    return index < static_cast<int>(overrides.size()) ? overrides[index] : pmx::kPaletteRelativeColour;
}

void SetCurrentPaletteIndex(int index)
{
    CurrentPalette() = index >= 0 && index < kPaletteCount ? index : 1;
}

bool LoadDisplayPaletteColours(pmx::CProfileString& record, bool write)
{
    auto& overrides = Overrides();
    if (write)
    {
        record.WriteInt(kCurrentVersion);
        // The colour index is the outer loop and the palette the inner one, as in the read below;
        // both must keep this order. The record holds 1 + 32 * 6 * 3 = 577 numbers.
        for (int index = 0; index < kColourCount; ++index)
            for (int palette = 0; palette < kPaletteCount; ++palette)
            {
                // Before the first read the arrays are empty: the built-in colours stand in.
                const std::vector<COLORREF>& colours = overrides[palette];
                const COLORREF colour =
                    index < static_cast<int>(colours.size()) ? colours[index] : BuiltInColour(palette, index);
                // Only the three colour bytes are stored, so the palette-relative mark is dropped
                // here and added again on reading.
                record.WriteByte(GetRValue(colour));
                record.WriteByte(GetGValue(colour));
                record.WriteByte(GetBValue(colour));
            }
        return false;
    }

    // From here on the arrays have all 32 entries, so the lookup no longer uses the built-in table
    // directly; each path below has to fill them.
    for (std::vector<COLORREF>& colours : overrides)
        colours.assign(kColourCount, 0);
    const int version = record.ReadInt(-1);
    // A missing or unreadable version reads as -1 and ends here too. The rest of the record is
    // ignored, since its layout is unknown, and the caller is asked to write a new one.
    if (version < 1001 || version > kCurrentVersion)
    {
        for (int palette = 0; palette < kPaletteCount; ++palette)
            for (int index = 0; index < kColourCount; ++index)
                overrides[palette][index] = BuiltInColour(palette, index) + pmx::kPaletteRelativeColour;
        return true;
    }
    // 1001 knew five palettes (the sixth is a copy of the fifth); 1002 stored a seventh that is dropped.
    const int stored = version == 1001 ? 5 : version == 1002 ? 7 : 6;
    for (int index = 0; index < kColourCount; ++index)
    {
        // The seventh triple of 1002 is read although it is not kept, because skipping it would
        // shift everything after it: index 1 starts after 21 numbers, not 18. The table has no
        // seventh column, hence the fallback of 0.
        for (int palette = 0; palette < stored; ++palette)
        {
            const COLORREF fallback = palette < kPaletteCount ? BuiltInColour(palette, index) : 0;
            const COLORREF colour = ReadColour(record, fallback);
            if (palette < kPaletteCount)
                overrides[palette][index] = colour;
        }
        if (version == 1001)
            overrides[5][index] = overrides[4][index];
    }
    return version != kCurrentVersion;
}
