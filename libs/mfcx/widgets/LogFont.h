#pragma once
// Font descriptions with a display-palette colour, the toolkit's standard font, and the way a
// description becomes a Qt font here: Windows face names that documents and settings carry map to
// the fonts this system installs (Arial to Liberation Sans; "MS Shell Dlg", Tahoma and "Microsoft Sans
// Serif" to DejaVu Sans); other names go to fontconfig as they are.

#include "win/LogFont.h"

#include <QFont>
#include <QString>

namespace mfcx
{
class CLogFont
{
public:
    // The default description, colour 0.
    CLogFont();
    // The description of a Qt font (null: the system's general font), with a palette colour.
    explicit CLogFont(const QFont* font, int colour = 0);

    void SetBold(bool bold) { m_logFont.lfWeight = bold ? FW_BOLD : FW_NORMAL; }
    void SetWeight(int weight) { m_logFont.lfWeight = weight; }
    void SetUnderline(BYTE underline) { m_logFont.lfUnderline = underline; }
    void SetQuality(BYTE quality) { m_logFont.lfQuality = quality; }
    void SetPitchAndFamily(BYTE pitchAndFamily) { m_logFont.lfPitchAndFamily = pitchAndFamily; }

    LOGFONTW m_logFont;
    int m_colour; // index into the display palette
};

// Every field 0, then height -13, weight 400 and face "Microsoft Sans Serif".
void SetDefaultLogFont(LOGFONTW& logFont);

QString GetFaceName(const LOGFONTW& logFont);
// Sets the face, cut to 31 characters.
void SetFaceName(LOGFONTW& logFont, const QString& face);

bool IsArialUnicodeInstalled();

// The toolkit's standard font ("Arial Unicode MS" when installed, else the default description) with
// the height of: 0, the standard -13; 1, the icon-title font; 2, the menu font; 3, the status font; any
// other source, -13. Colour 0.
void GetStandardLogFont(CLogFont& out, int heightSource);

// The installed family a face name stands for.
QString MapFaceName(const QString& face);
// The Qt font of a description. Rotation (escapement, orientation) is left to the painter and the
// average character width to the face.
QFont MakeQFont(const LOGFONTW& logFont);
} // namespace mfcx
