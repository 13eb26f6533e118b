#pragma once
// The display palette: daylight, twilight or night colours for every palette-aware window, kept in the
// profile section "Palette" and broadcast to the windows through the display-palette subject.
//
// Palette types: 0 daylight, 3 twilight, 4 night; 1 and 2 are daylight variants and 5 a night variant.
// Each of the six palettes has 32 display colours: a built-in table, which the user may override through
// the "Overlay Colours" record.

#include "pmx/Subject.h"
#include "win/Types.h"

#include <functional>

namespace pmx
{
class CProfileString;

struct SDisplayPaletteSettings
{
    int type = 0;
    double saturation = 1.0;
    double luminance = 1.0;
};

class CInterestSubject_DisplayPaletteInterface
    : public CInterestSubject<CInterestSubject_DisplayPaletteInterface>
{
public:
    virtual SDisplayPaletteSettings GetPaletteSettings() = 0;
    // Types 1 and 2 reported as 0 and type 5 as 4: the three choices the user cycles through.
    virtual SDisplayPaletteSettings GetPaletteSettingsFolded() = 0;
    virtual bool UseWindowsTheme() = 0;
    // The colour dimmed for the twilight and night palettes; unchanged in daylight.
    virtual COLORREF AdjustColour(COLORREF colour) = 0;
    // As GetPaletteSettings; the argument is not used.
    virtual SDisplayPaletteSettings GetPaletteSettingsEx(int unused) = 0;
    // Stores and writes changed settings, then tells every observer in any case.
    virtual void SetPaletteSettings(const SDisplayPaletteSettings& settings, bool useWindowsTheme) = 0;
};

// The current display-palette subject, or a stand-in answering defaults while there is none (before the
// application's subject is built and after it is gone).
CInterestSubject_DisplayPaletteInterface& GetDisplayPaletteSubject();

// What the subject needs from layers above this library; the application supplies both.
struct SDisplayPaletteHooks
{
    // Whether the application switched dark mode on at start-up. Missing: never.
    std::function<bool()> isDarkModeOn;
    // Tells the icon drawing the palette type, with dimming switched on or off. Missing: nothing.
    std::function<void(int type, bool enable)> setPaletteDimming;
};

// Colour values at or above this mark are palette-relative; alone it means "no such colour".
constexpr COLORREF kPaletteRelativeColour = 0x02000000;
} // namespace pmx

// The application's display-palette subject: one global instance made at program start.
class CInterestSubject_DisplayPalette
    : public pmx::CInterestSubjectImpl<pmx::CInterestSubject_DisplayPaletteInterface,
                                       pmx::CInterestSubjectImpl_Sink_No_COM>
{
public:
    explicit CInterestSubject_DisplayPalette(pmx::SDisplayPaletteHooks hooks = {});

    pmx::SDisplayPaletteSettings GetPaletteSettings() override;
    pmx::SDisplayPaletteSettings GetPaletteSettingsFolded() override;
    bool UseWindowsTheme() override;
    COLORREF AdjustColour(COLORREF colour) override;
    pmx::SDisplayPaletteSettings GetPaletteSettingsEx(int unused) override;
    void SetPaletteSettings(const pmx::SDisplayPaletteSettings& settings, bool useWindowsTheme) override;

    // Reads the settings and the overriding colours from the profile.
    void Refresh() override;

private:
    pmx::SDisplayPaletteHooks m_hooks;
    pmx::SDisplayPaletteSettings m_settings;
    bool m_useWindowsTheme = false;
};

// A display colour of the current palette, or of palette 1 when standard is set; 0x02000000 for an index
// the palette does not have.
COLORREF GetDisplayPaletteColour(const int& index, bool standard = false);
// A type outside 0 to 5 selects palette 1.
void SetCurrentPaletteIndex(int index);
// Reads (write false) or writes the overriding colours of all six palettes as one record. After a read,
// true when the record should be written back in the current layout.
bool LoadDisplayPaletteColours(pmx::CProfileString& record, bool write);
