#pragma once
// What a station feature reads out of its S-57 attributes: number and name (OBJNAM), region, note page and
// remarks (INFORM, fields separated by "~"), its kind (the method code in the prediction data, 45000) and
// the side of its chart texts (45001). The texts come from data files: any text gives a defined result.

#include <QString>

#include <cstdint>

namespace s57
{
class CListOfAttributes;
}

namespace hv
{
constexpr std::uint16_t AttributeObjectName = 116;
constexpr std::uint16_t AttributeInformation = 102;
constexpr std::uint16_t AttributeStationData = 45000;
constexpr std::uint16_t AttributeLabelSide = 45001;

// The station classes of the area cells.
enum class EStationClass
{
    Point,
    Port,
    PortHarmonic,
    PortNonHarmonic,
    Stream,
    StreamNonHarmonic
};

// 0 harmonic port (method 2 or 3), 1 secondary port (method 15), 2 and 3 harmonic and secondary ports of
// other methods, 4 harmonic port of the Zv method (17), 5 tidal stream, 6 other point.
int GetStationKind(EStationClass stationClass, const s57::CListOfAttributes& attributes);
// Kinds outside 0-31 count as 6.
bool IsPortKind(int kind);
bool IsStreamKind(int kind);
// "Port"/"Ports", "Stream"/"Streams", "<<Unknown>>"; the kind is clamped to 0-6 first.
QString GetFeatureKindName(int kind, bool plural);

// OBJNAM up to its first comma when that is not the first character, else the whole text.
QString GetStationNumberText(const s57::CListOfAttributes& attributes);
// OBJNAM after its first comma; empty without one.
QString GetStationNameText(const s57::CListOfAttributes& attributes);
// An all-capitals text in title case ("ST. MARY'S" gives "St. Mary's"); any other text unchanged. Letters
// follow Unicode rules, whatever the locale.
QString ToTitleCaseIfCapitals(QString text);

// INFORM up to the first "~".
QString GetRegionText(const s57::CListOfAttributes& attributes);
// The second "~" field; without a second "~" the rest after the first for data version 2 or lower.
QString GetNotePageText(const s57::CListOfAttributes& attributes, int dataVersion, const QString& separator);
// The third "~" field; empty with fewer than two "~".
QString GetNotesText(const s57::CListOfAttributes& attributes, const QString& separator);
// Backslash escapes r, n, t and \ undone, CR LF made LF, then every LF made separator.
QString UndoNoteEscapes(QString text, const QString& separator);

// 45001 as 0 or 1; any other value, a text that is no whole number, or absence give 0.
int GetLabelSideFlag(const s57::CListOfAttributes& attributes);
} // namespace hv
