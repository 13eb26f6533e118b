#pragma once
// The strings of the TE and TX text instructions: attribute values of a feature written through a
// printf-style format, with heights, ranges and bearings put into the units the chart asks for.
// Formats and values come from chart data, so numbers go through our own printf subset (digits, "."
// and "l" before d, i, f, g, F, G; width and precision capped; "C" conventions), never through the
// C library with an outside format.

#include <QString>
#include <QStringView>

#include <span>

namespace s57
{
class CFeature;
class CListOfAttributes;

// The units a TE text converts into; 12 leaves heights in metres and ranges in nautical miles.
struct STextUnits
{
    int heightUnit = 12;
    int rangeUnit = 12;
    bool alternativeStyle = false;   // " deg" after a bearing becomes "°"
    bool oneDecimalBearings = false; // "%03.0" of a bearing becomes "%05.1"
};

// Widths and precisions beyond this are cut to it, so that no conversion grows without bound.
inline constexpr int kMaxTextFieldWidth = 64;

// One printf conversion ("%", digits, "." and "l", then the letter d, i, f or g) applied to a number,
// appended to out. False, appending nothing, for a conversion outside that grammar.
bool AppendFormattedInt(QString& out, QStringView conversion, int value);
bool AppendFormattedDouble(QString& out, QStringView conversion, double value);

// The TE string: each conversion takes the next attribute of codes. False for an empty format, a
// conversion longer than 18 characters or a missing value; what was appended before a missing value
// stays in out.
bool FormatTextTE(QString& out, QStringView format, std::span<const int> codes, const CListOfAttributes& attributes,
                  const STextUnits& units);
// The TX string: the named attribute's text by its catalogue type (an absent one gives false), else the
// literal. True when out is not empty afterwards.
bool FormatTextTX(QString& out, bool fromAttribute, int attributeCode, bool hasLiteral, const QString& literal,
                  const CListOfAttributes& attributes);

// The feature's "midpnt" as latitude and longitude in 1e-7 degree. False without the attribute; a
// text without a comma leaves lat and lon as they were and still answers true.
bool GetMidPoint(const CFeature& feature, int& lat, int& lon);
// The same for the attributes a procedure works on, such as an edge's.
bool GetMidPointOfContext(const CListOfAttributes& attributes, int& lat, int& lon);
} // namespace s57
