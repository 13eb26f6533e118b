/*
 * Turns the coded values and attributes of S-57 records into dump text. InstructionName looks its
 * value up through Name, while WriteAttributeLine takes acronym, value type and expansion from the
 * catalogue and writes straight to the stream.
 */
#include "s57/RecordDump.h"

#include "s57/Catalogue.h"

#include <QTextStream>

using namespace Qt::StringLiterals;

namespace s57::dump
{
QString Name(unsigned value, std::initializer_list<const char*> names)
{
    // Just the lookup treats 255 as 0; the fallback prints the value as given, so an unnamed 255
    // shows as 255.
    const unsigned index = value == 255 ? 0 : value;
    if (index < names.size() && *names.begin()[index] != 0)
        return QString::fromLatin1(names.begin()[index]);
    return QString::number(value);
}

QString InstructionName(unsigned value)
{
    return Name(value, {"", "Insert", "Delete", "Modify"});
}

void WriteAttributeLine(QTextStream& out, const char* tag, std::uint16_t code, const QString& value, bool expand)
{
    out << ' ' << tag << ' ' << code << " (" << GetAttributeAcronym(code) << ") = ";
    // A lone 0x7F character marks a deleted value and is tested before the type, so it is not
    // quoted.
    if (value == u"\x7F"_s)
    {
        out << "<<DELETE>>";
    }
    else
    {
        switch (GetAttributeType(code))
        {
        case 0:
        case 1:
        case 2:
        case 3:
            out << (value.isEmpty() ? u"<<NO VALUE>>"_s : value);
            break;
        case 4:
        case 5:
            out << '"' << value << '"';
            break;
        default:
            out << value;
            break;
        }
    }
    if (expand)
    {
        QString expanded;
        const iso8211::AccessStatus status = FormatAttributeValue(code, value, expanded);
        out << " [" << GetAttributeName(code) << " = ";
        if (status == iso8211::eDataValid)
            out << expanded << ']';
        else
            out << "<<" << iso8211::GetStatusText(status) << ">>]";
    }
    out << '\n';
}
} // namespace s57::dump
