#include "doc/StationText.h"

#include "core/StationData.h"
#include "s57/ListOfAttributes.h"

#include <algorithm>
#include <array>

namespace hv
{
namespace
{
QString Value(const s57::CListOfAttributes& attributes, std::uint16_t code)
{
    const char16_t* value = nullptr;
    if (!attributes.FindValue(code, value) || !value)
        return QString();
    return QString::fromUtf16(value);
}

// The field of INFORM after the given number of "~" (0 the first), to the next "~" or the end; null when
// the text holds fewer "~".
QString Field(const QString& text, int index)
{
    qsizetype start = 0;
    for (int i = 0; i < index; ++i)
    {
        const qsizetype tilde = text.indexOf(u'~', start);
        if (tilde < 0)
            return QString();
        start = tilde + 1;
    }
    const qsizetype end = text.indexOf(u'~', start);
    return text.mid(start, end < 0 ? -1 : end - start);
}

bool IsByteOrderMark(char16_t c)
{
    return c == 0xfeff || c == 0xfffe;
}

// The first two characters of a value, all that a station data prefix reads, without copying the rest: a
// chart frame asks every station for its kind. A byte order mark, which the text conversion reads, takes
// the whole value.
QString Prefix(const s57::CListOfAttributes& attributes, std::uint16_t code)
{
    const char16_t* value = nullptr;
    if (!attributes.FindValue(code, value) || !value)
        return QString();
    if (IsByteOrderMark(value[0]))
        return QString::fromUtf16(value);
    const qsizetype length = value[0] == 0 ? 0 : value[1] == 0 ? 1 : 2;
    // Read in place: the text goes no further than the parse.
    return QString::fromRawData(reinterpret_cast<const QChar*>(value), length);
}

// Whether the text equals its upper case. Plain ASCII, as station names mostly are, is read directly: a
// chart frame asks for every station's name, and the upper case would be built each time.
bool IsAllCapitals(const QString& text, bool& ascii)
{
    ascii = true;
    for (const QChar c : text)
    {
        const char16_t u = c.unicode();
        if (u >= 0x80)
        {
            ascii = false;
            return text == text.toUpper();
        }
        if (u >= u'a' && u <= u'z')
            return false;
    }
    return true;
}

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
} // namespace

int GetStationKind(EStationClass stationClass, const s57::CListOfAttributes& attributes)
{
    switch (stationClass)
    {
    case EStationClass::PortHarmonic:
    case EStationClass::PortNonHarmonic:
    {
        const bool harmonic = stationClass == EStationClass::PortHarmonic;
        const int method = attributes.Has(AttributeStationData)
                               ? ParseStationDataPrefix(Prefix(attributes, AttributeStationData)).methodCode
                               : -1;
        if (harmonic)
            return method == 2 || method == 3 ? 0 : method == 17 ? 4 : 2;
        return method == 15 ? 1 : 3;
    }
    case EStationClass::StreamNonHarmonic:
        return 5;
    default:
        return 6;
    }
}

bool IsPortKind(int kind)
{
    return kind >= 0 && kind <= 4;
}

bool IsStreamKind(int kind)
{
    return kind == 5;
}

QString GetFeatureKindName(int kind, bool plural)
{
    static const std::array<QString, 3> singular{QStringLiteral("Port"), QStringLiteral("Stream"),
                                                 QStringLiteral("<<Unknown>>")};
    static const std::array<QString, 3> plurals{QStringLiteral("Ports"), QStringLiteral("Streams"),
                                                QStringLiteral("<<Unknown>>")};
    kind = std::clamp(kind, 0, 6);
    const std::size_t index = kind <= 4 ? 0 : kind == 5 ? 1 : 2;
    return plural ? plurals[index] : singular[index];
}

QString GetStationNumberText(const s57::CListOfAttributes& attributes)
{
    const QString text = Value(attributes, AttributeObjectName);
    const qsizetype comma = text.indexOf(u',');
    return comma >= 1 ? text.left(comma) : text;
}

QString GetStationNameText(const s57::CListOfAttributes& attributes)
{
    const char16_t* value = nullptr;
    if (!attributes.FindValue(AttributeObjectName, value) || !value)
        return QString();
    // Only the name is copied, from the value in place, unless a byte order mark asks for the conversion:
    // a chart frame asks every port for its name.
    if (IsByteOrderMark(value[0]))
    {
        const QString text = QString::fromUtf16(value);
        const qsizetype comma = text.indexOf(u',');
        return comma < 0 ? QString() : text.mid(comma + 1);
    }
    const QStringView text(value);
    const qsizetype comma = text.indexOf(u',');
    return comma < 0 ? QString() : text.sliced(comma + 1).toString();
}

QString ToTitleCaseIfCapitals(QString text)
{
    bool ascii = true;
    if (!IsAllCapitals(text, ascii) || text.size() < 2)
        return text;
    // In place: a name just read is the string's only user, so nothing is copied. Each character looks at
    // the one before as it was.
    QChar* const data = text.data();
    QChar previous = data[0];
    for (qsizetype i = 1; i < text.size(); ++i)
    {
        const QChar current = data[i];
        if (ascii)
        {
            // All capitals: a letter is A-Z, and lower case is one bit away.
            const char16_t before = previous.unicode();
            if ((IsAsciiLetter(before) || before == u'\'') && current.unicode() >= u'A' &&
                current.unicode() <= u'Z')
                data[i] = QChar(static_cast<char16_t>(current.unicode() | 0x20));
        }
        else
        {
            const QChar before = previous.toLower();
            if (before.isLetter() || before == u'\'')
                data[i] = current.toLower();
        }
        previous = current;
    }
    return text;
}

QString GetRegionText(const s57::CListOfAttributes& attributes)
{
    return Field(Value(attributes, AttributeInformation), 0);
}

QString GetNotePageText(const s57::CListOfAttributes& attributes, int dataVersion, const QString& separator)
{
    const QString text = Value(attributes, AttributeInformation);
    const qsizetype first = text.indexOf(u'~');
    if (first < 0)
        return QString();
    if (text.indexOf(u'~', first + 1) < 0)
        return dataVersion <= 2 ? UndoNoteEscapes(text.mid(first + 1), separator) : QString();
    return UndoNoteEscapes(Field(text, 1), separator);
}

QString GetNotesText(const s57::CListOfAttributes& attributes, const QString& separator)
{
    return UndoNoteEscapes(Field(Value(attributes, AttributeInformation), 2), separator);
}

QString UndoNoteEscapes(QString text, const QString& separator)
{
    text.replace(QStringLiteral("\\r"), QStringLiteral("\r"));
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\\t"), QStringLiteral("\t"));
    text.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\n', separator);
    return text;
}

int GetLabelSideFlag(const s57::CListOfAttributes& attributes)
{
    int value = 0;
    if (!attributes.GetInt(value, AttributeLabelSide))
        return 0;
    return value == 0 || value == 1 ? value : 0;
}
} // namespace hv
