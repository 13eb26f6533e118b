/*
 * Converts between Qt fonts and LOGFONTW descriptions in both directions. The CLogFont constructor
 * reads a QFont into a description; MakeQFont builds a QFont from one and swaps certain Windows
 * faces through MapFaceName on the way. The description itself keeps the face name it was given,
 * since the mapping happens only when a QFont is made. GetStandardLogFont combines a fixed
 * description with a height that it measures by running a system font through the same
 * constructor.
 */
#include "mfcx/widgets/LogFont.h"

#include "mfcx/widgets/SystemMetrics.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace mfcx
{
namespace
{
// A negative height counts the characters alone, without the extra leading of the line, so -13
// stands for 13 pixels.
constexpr LONG kStandardHeight = -13;
const QString kArialUnicode = QStringLiteral("Arial Unicode MS");

// The family sits in the high four bits and the pitch in the low two, so the halves can be joined
// with OR: a fixed-pitch Monospace font gives 0x30 | 0x01 = 0x31. MakeQFont takes the same value
// apart with the masks 0xF0 and 0x3. Hints that share a family do not survive the round trip:
// TypeWriter comes back as Monospace, Fantasy as Decorative.
BYTE PitchAndFamilyOf(const QFont& font)
{
    BYTE family = FF_DONTCARE;
    switch (font.styleHint())
    {
    case QFont::SansSerif:
        family = FF_SWISS;
        break;
    case QFont::Serif:
        family = FF_ROMAN;
        break;
    case QFont::TypeWriter:
    case QFont::Monospace:
        family = FF_MODERN;
        break;
    case QFont::Cursive:
        family = FF_SCRIPT;
        break;
    case QFont::Decorative:
    case QFont::Fantasy:
        family = FF_DECORATIVE;
        break;
    default:
        break;
    }
    return family | (font.fixedPitch() ? FIXED_PITCH : VARIABLE_PITCH);
}
} // namespace

CLogFont::CLogFont() : m_colour(0)
{
    SetDefaultLogFont(m_logFont);
}

CLogFont::CLogFont(const QFont* font, int colour) : m_colour(colour)
{
    const QFont source = font ? *font : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Clears the fields that are not set below, such as width, escapement and orientation.
    std::memset(&m_logFont, 0, sizeof m_logFont);
    // QFontInfo gives the pixel size in use even for a font sized in points, where
    // QFont::pixelSize() would be -1. A 16-pixel font is stored as -16, which MakeQFont turns back
    // into 16.
    m_logFont.lfHeight = -QFontInfo(source).pixelSize();
    // QFont weights and lfWeight share one scale, 400 for normal and 700 for bold, so no
    // conversion is needed.
    m_logFont.lfWeight = source.weight();
    m_logFont.lfItalic = source.italic() ? 1 : 0;
    m_logFont.lfUnderline = source.underline() ? 1 : 0;
    m_logFont.lfStrikeOut = source.strikeOut() ? 1 : 0;
    m_logFont.lfCharSet = DEFAULT_CHARSET;
    // NoAntialias is tested first and wins if a font carries both flags.
    m_logFont.lfQuality = (source.styleStrategy() & QFont::NoAntialias)       ? NONANTIALIASED_QUALITY
                          : (source.styleStrategy() & QFont::PreferAntialias) ? ANTIALIASED_QUALITY
                                                                              : DEFAULT_QUALITY;
    m_logFont.lfPitchAndFamily = PitchAndFamilyOf(source);
    SetFaceName(m_logFont, source.family());
}

void SetDefaultLogFont(LOGFONTW& logFont)
{
    std::memset(&logFont, 0, sizeof logFont);
    logFont.lfHeight = kStandardHeight;
    logFont.lfWeight = FW_NORMAL;
    SetFaceName(logFont, QStringLiteral("Microsoft Sans Serif"));
}

QString GetFaceName(const LOGFONTW& logFont)
{
    // The search stops at the end of the array, so a face that fills all 32 places without a
    // terminator is still read within bounds.
    const char16_t* end = std::find(logFont.lfFaceName, logFont.lfFaceName + LF_FACESIZE, u'\0');
    return QString::fromUtf16(logFont.lfFaceName, end - logFont.lfFaceName);
}

void SetFaceName(LOGFONTW& logFont, const QString& face)
{
    // One place is kept for the terminator. Clearing the whole array before the copy supplies it
    // and also removes the tail of a longer earlier name.
    const qsizetype length = std::min<qsizetype>(face.size(), LF_FACESIZE - 1);
    std::fill(std::begin(logFont.lfFaceName), std::end(logFont.lfFaceName), u'\0');
    std::copy_n(reinterpret_cast<const char16_t*>(face.utf16()), length, logFont.lfFaceName);
}

bool IsArialUnicodeInstalled()
{
    // The family list is fetched on each call, so the answer follows fonts that are added or
    // removed while the program runs.
    return QFontDatabase::families().contains(kArialUnicode, Qt::CaseInsensitive);
}

void GetStandardLogFont(CLogFont& out, int heightSource)
{
    if (IsArialUnicodeInstalled())
    {
        std::memset(&out.m_logFont, 0, sizeof out.m_logFont);
        out.m_logFont.lfHeight = kStandardHeight;
        out.m_logFont.lfWeight = FW_NORMAL;
        out.m_logFont.lfCharSet = DEFAULT_CHARSET;
        SetFaceName(out.m_logFont, kArialUnicode);
    }
    else
    {
        SetDefaultLogFont(out.m_logFont);
    }
    // Goes through CLogFont so that the result is a negative pixel height like kStandardHeight,
    // whatever unit the system font is sized in.
    auto heightOf = [](ESystemFont which)
    {
        const QFont font = GetSystemFont(which);
        return CLogFont(&font).m_logFont.lfHeight;
    };
    // Only the height depends on the source; face, weight and the rest stay as chosen above.
    switch (heightSource)
    {
    case 1:
        out.m_logFont.lfHeight = heightOf(ESystemFont::iconTitle);
        break;
    case 2:
        out.m_logFont.lfHeight = heightOf(ESystemFont::menu);
        break;
    case 3:
        out.m_logFont.lfHeight = heightOf(ESystemFont::status);
        break;
    default:
        out.m_logFont.lfHeight = kStandardHeight;
        break;
    }
    out.m_colour = 0;
}

QString MapFaceName(const QString& face)
{
    // Whole names are compared, ignoring case: "ARIAL" is mapped, while "Arial Unicode MS" passes
    // through unchanged.
    if (face.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans");
    for (const char* sans :
         {"MS Shell Dlg", "MS Shell Dlg 2", "Tahoma", "Microsoft Sans Serif", "MS Sans Serif"})
        if (face.compare(QLatin1String(sans), Qt::CaseInsensitive) == 0)
            return QStringLiteral("DejaVu Sans");
    return face;
}

QFont MakeQFont(const LOGFONTW& logFont)
{
    QFont font(MapFaceName(GetFaceName(logFont)));
    const BYTE family = logFont.lfPitchAndFamily & 0xF0;
    // Qualities other than these two, PROOF_QUALITY among them, give PreferDefault.
    font.setStyleHint(family == FF_ROMAN        ? QFont::Serif
                      : family == FF_SWISS      ? QFont::SansSerif
                      : family == FF_MODERN     ? QFont::Monospace
                      : family == FF_SCRIPT     ? QFont::Cursive
                      : family == FF_DECORATIVE ? QFont::Decorative
                                                : QFont::AnyStyle,
                      logFont.lfQuality == NONANTIALIASED_QUALITY ? QFont::NoAntialias
                      : logFont.lfQuality == ANTIALIASED_QUALITY  ? QFont::PreferAntialias
                                                                  : QFont::PreferDefault);
    // Only an explicit FIXED_PITCH has an effect; default and variable pitch leave the choice to
    // the face.
    if ((logFont.lfPitchAndFamily & 0x3) == FIXED_PITCH)
        font.setFixedPitch(true);
    // QFont accepts weights from 1 to 1000. Zero, which means "don't care", and negative values
    // become 400; 1500 is held at 1000.
    font.setWeight(
        QFont::Weight(logFont.lfWeight <= 0 ? FW_NORMAL : std::clamp<LONG>(logFont.lfWeight, 1, 1000)));
    font.setItalic(logFont.lfItalic != 0);
    font.setUnderline(logFont.lfUnderline != 0);
    font.setStrikeOut(logFont.lfStrikeOut != 0);
    if (logFont.lfHeight < 0)
    {
        font.setPixelSize(-logFont.lfHeight);
    }
    else if (logFont.lfHeight == 0)
    {
        font.setPixelSize(-kStandardHeight);
    }
    else
    {
        // A positive height is the whole cell: the largest character size whose line fits it.
        int pixels = logFont.lfHeight;
        font.setPixelSize(pixels);
        // Starts at the cell height and steps down: for a height of 24 whose line measures 28, it
        // tries 23, 22 and so on until the line is 24 or less. It stops at 1 because QFont takes
        // no pixel size of 0.
        while (pixels > 1 && QFontMetrics(font).height() > logFont.lfHeight)
            font.setPixelSize(--pixels);
    }
    return font;
}
} // namespace mfcx
