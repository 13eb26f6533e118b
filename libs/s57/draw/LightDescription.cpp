/*
 * Turns a light's attribute values into the short label drawn beside it and picks the colour index
 * for its arc or circle. GetLightDescription builds the label from left to right: category,
 * character with its signal groups, colours, period, height, range, status. The small GetLight...
 * helpers and SplitSignalGroups translate one attribute apiece, and an unknown value gives them an
 * empty text instead of an error. GetLightColour stands apart from the label and reads only the
 * colour list. No state is kept between calls.
 */
#include "s57/draw/LightDescription.h"

#include "pvc/DateTimeSpan.h"
#include "pvc/Distance.h"
#include "s57/ColourTokens.h"
#include "s57/ListValue.h"
#include "s57/draw/TextFormat.h"

#include <cmath>

namespace s57
{
namespace
{
// Only GetLightColour uses these names; GetLightColourTexts switches on literal numbers, so a new
// colour has to be added in both places.
enum : unsigned
{
    eWhite = 1,
    eRed = 3,
    eGreen = 4,
    eYellow = 6,
    eOrange = 11,
};

// At most one decimal, a trailing ".0" dropped; "C" conventions whatever the locale.
QString NumberText(double value)
{
    QString text;
    AppendFormattedDouble(text, u"%.1f", value);
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    // A small negative such as -0.04 is formatted as "-0.0" and loses its ".0" above, which would
    // leave a signed zero.
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

bool IsDistanceUnit(int unit)
{
    // A unit outside the range is a valid choice, not an error: GetLightDescription then writes
    // metres for heights and nautical miles for ranges.
    return unit >= 0 && unit < pvc::CDistance::UnitCount;
}

bool IsPositive(double value)
{
    // The finite test is needed for infinity, which would pass the comparison; NaN fails either
    // way.
    return std::isfinite(value) && value > 0;
}
} // namespace

int GetLightColour(const CListValue& colour)
{
    const bool white = colour.Contains(eWhite);
    const bool red = colour.Contains(eRed);
    const bool green = colour.Contains(eGreen);
    const char16_t* token = u"CHMGD";
    // The order decides lists with several colours: red wins over green, and green over white,
    // yellow and orange. White with red gives LITRD; an empty list keeps CHMGD.
    if (red)
        token = u"LITRD";
    else if (green)
        token = u"LITGN";
    else if (white || colour.Contains(eYellow) || colour.Contains(eOrange))
        token = u"LITYW";
    return GetColourNumber(QStringView(token));
}

QString GetLightCategoryText(const CListValue& category)
{
    // back() below needs a non-empty list.
    if (category.GetValues().empty())
        return {};
    switch (category.GetValues().back())
    {
    case 1:
        return QStringLiteral("Dir");
    case 5:
        return QStringLiteral("Aero");
    case 7:
        return QStringLiteral("Fog Det Lt");
    default:
        return {};
    }
}

QString GetLightCharacterText(int character)
{
    // The index is the character's number, so the empty entries must stay: without those at 21 to
    // 24, "Q+LFl" would no longer sit at 25.
    static const char* const texts[] = {
        "",    "F",   "Fl", "LFl", "Q",      "VQ",    "UQ",     "Iso",    "Oc",    "IQ",
        "IVQ", "IUQ", "Mo", "FFl", "Fl+LFl", "Oc Fl", "FLFl",   "AlOc",   "AlLFl", "AlFl",
        "Al",  "",    "",   "",    "",       "Q+LFl", "VQ+LFl", "UQ+LFl", "Al",    "AlF Fl",
    };
    if (character < 0 || character >= static_cast<int>(std::size(texts)))
        return {};
    return QLatin1String(texts[character]);
}

QStringList GetLightColourTexts(const CListValue& colour)
{
    QStringList texts;
    for (const std::uint16_t value : colour.GetValues())
    {
        switch (value)
        {
        case 1:
            texts.append(QStringLiteral("W"));
            break;
        case 3:
            texts.append(QStringLiteral("R"));
            break;
        case 4:
            texts.append(QStringLiteral("G"));
            break;
        case 5:
            texts.append(QStringLiteral("Bu"));
            break;
        case 6:
            texts.append(QStringLiteral("Y"));
            break;
        case 10:
            texts.append(QStringLiteral("Vi"));
            break;
        default:
            // The empty text keeps the result in step with the values: 1, 2, 3 gives "W", "", "R",
            // which the description joins to "WR".
            texts.append(QString());
            break;
        }
    }
    return texts;
}

QStringList GetLightStatusTexts(const CListValue& status)
{
    QStringList texts;
    for (const std::uint16_t value : status.GetValues())
    {
        switch (value)
        {
        case 2:
            texts.append(QStringLiteral("(occas)"));
            break;
        case 7:
            texts.append(QStringLiteral("(temp)"));
            break;
        case 8:
            texts.append(QStringLiteral("(priv)"));
            break;
        case 11:
            texts.append(QStringLiteral("(exting)"));
            break;
        case 17:
            texts.append(QStringLiteral("(U)"));
            break;
        default:
            texts.append(QString());
            break;
        }
    }
    return texts;
}

QStringList SplitSignalGroups(const QString& signalGroup)
{
    QStringList groups;
    qsizetype start = 0;
    for (qsizetype i = 0; i < signalGroup.size(); ++i)
    {
        if (signalGroup[i] == u')')
        {
            groups.append(signalGroup.mid(start, i + 1 - start));
            start = i + 1;
        }
    }
    // Text after the last ")" is kept: "(2)(1" gives "(2)" and "(1". An empty string gives no
    // groups.
    if (start < signalGroup.size())
        groups.append(signalGroup.mid(start));
    return groups;
}

QString GetLightDescription(const CListValue& category, int character, const QString& signalGroup,
                            const CListValue& colour, const pvc::CDateTimeSpan& period, double height,
                            double range, const CListValue& status, int heightUnit, int rangeUnit)
{
    QString text = GetLightCategoryText(category);

    const QString c = GetLightCharacterText(character);
    const QStringList groups = SplitSignalGroups(signalGroup);
    const qsizetype plus = c.indexOf(u'+');
    // An empty group holds a place in the list without being printed.
    const auto isEmptyGroup = [](const QString& group) { return group.startsWith(QLatin1String("()")); };
    if (groups.isEmpty())
        text += u' ' + c;
    else if (plus >= 0)
    {
        // The groups belong to the two halves of a composite character: Fl(2)+LFl(3).
        text += u' ' + c.left(plus);
        if (!isEmptyGroup(groups[0]))
            text += groups[0];
        text += u'+' + c.mid(plus + 1);
        // A "(1)" on the second half is left out: "Fl+LFl" with "(3)(1)" becomes "Fl(3)+LFl".
        // Groups after the second are ignored.
        if (groups.size() > 1 && groups[1] != QLatin1String("(1)"))
            text += groups[1];
    }
    else
    {
        text += u' ' + c;
        // Only a lone "(1)" is dropped; "Fl" with "(2)(1)" keeps both and reads "Fl(2)(1)".
        if (!(groups.size() == 1 && groups[0] == QLatin1String("(1)")))
            for (const QString& group : groups)
                if (!isEmptyGroup(group))
                    text += group;
    }

    const QStringList colours = GetLightColourTexts(colour);
    if (!colours.isEmpty())
        text += u' ' + colours.join(QString());

    // The span's value is taken as days, hence the 86400 seconds.
    const double seconds = period.GetValue() * 86400.0;
    if (IsPositive(seconds))
        text += u' ' + NumberText(seconds) + u's';

    if (IsPositive(height))
    {
        // Feet are rounded to whole numbers, so 12 m is 39.37 and prints as 39; other units may
        // keep one decimal.
        if (!IsDistanceUnit(heightUnit))
            text += u' ' + NumberText(height) + u'm';
        else if (heightUnit == pvc::CDistance::Feet)
            text += u' ' + NumberText(std::round(height / 0.3048)) +
                    pvc::CDistance::GetUnitAbbreviation(heightUnit);
        else
            text += u' ' + NumberText(pvc::CDistance(height, pvc::CDistance::Metres).GetValue(heightUnit)) +
                    pvc::CDistance::GetUnitAbbreviation(heightUnit);
    }

    if (IsPositive(range))
    {
        // 27780 m divided by 1852 prints as "15M".
        if (!IsDistanceUnit(rangeUnit))
            text += u' ' + NumberText(range / 1852.0) + u'M';
        else
            text += u' ' + NumberText(pvc::CDistance(range, pvc::CDistance::Metres).GetValue(rangeUnit)) +
                    pvc::CDistance::GetUnitAbbreviation(rangeUnit);
    }

    for (const QString& s : GetLightStatusTexts(status))
        text += u' ' + s;

    // The parts bring their own leading space, so a label without a category starts with one that
    // has to go.
    return text.trimmed();
}
} // namespace s57
