/*
 * Turns a tree of elements into indented XML text and then into UTF-8 or UTF-7 bytes. Output
 * writes the declaration and the tree into a wide string stream, with WriteElement calling itself
 * for the children, and encodes the finished text in one step. The current indentation travels
 * with the stream, so WriteElement also works on a stream of the caller's. The number and text
 * helpers prepare values for the elements.
 */
#include "xml/OutputDocument.h"

#include "env/Exception.h"
#include "env/Numbers.h"
#include "pmx/TextEncoding.h"

#include <sstream>

using namespace Qt::StringLiterals;

namespace xml
{
namespace
{
// The stream's indentation lives in a per-stream slot, so nested writes need no extra state.
int IndentSlot()
{
    // xalloc hands out an index valid for all streams, so one static copy serves the program. A
    // stream that never set the slot reads 0, meaning no indentation.
    static const int slot = std::ios_base::xalloc();
    return slot;
}

void WriteIndent(std::wostream& out)
{
    const long indent = out.iword(IndentSlot());
    for (long i = 0; i < indent; ++i)
        out.put(L' ');
}

void WriteText(std::wostream& out, const QString& text)
{
    out << text.toStdWString();
}

void WriteLineEnd(std::wostream& out)
{
    out << std::endl;
}
} // namespace

QString FormatInt(int value)
{
    return QString::number(value);
}

// With ten decimals 12.5 comes as 12.5000000000 and is cut to 12.5; 3.00 loses its zeros and then
// its point.
QString FormatDouble(double value, int precision)
{
    QString text = env::FormatDouble(value, precision, env::DoubleStyle::Fixed);
    const qsizetype point = text.indexOf(u'.');
    // Without a point the zeros belong to the integer: 100 must not become 1.
    if (point < 0)
        return text;
    qsizetype end = text.size();
    while (end > point + 1 && text.at(end - 1) == u'0')
        --end;
    if (end == point + 1)
        end = point;
    text.truncate(end);
    return text;
}

// The text must end in a zero unit; null gives an empty string.
QString FormatText(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

QString Escape(QString text, bool attribute)
{
    // The ampersand goes first. Replaced later, it would hit the references made below and turn
    // &lt; into &amp;lt;.
    text.replace(u"&"_s, u"&amp;"_s);
    text.replace(u"<"_s, u"&lt;"_s);
    text.replace(u">"_s, u"&gt;"_s);
    if (attribute)
    {
        text.replace(u"\""_s, u"&quot;"_s);
        text.replace(u"'"_s, u"&apos;"_s);
    }
    // The pair goes before the single line feed so that it becomes one reference. A carriage
    // return on its own stays as it is.
    text.replace(u"\r\n"_s, u"&#10;"_s);
    text.replace(u"\n"_s, u"&#10;"_s);
    text.replace(u"\t"_s, u"&#09;"_s);
    return text;
}

std::wostream& WriteElement(std::wostream& out, const CElement& element)
{
    if (!element.GetRaw().isEmpty())
    {
        // Raw text gets no indentation, escaping or line end; the caller supplies them.
        WriteText(out, element.GetRaw());
        return out;
    }
    const bool hasText = !element.GetText().isEmpty();
    const bool hasChildren = !element.GetChildren().empty();
    if (element.GetAttributes().empty() && !hasText && !hasChildren)
        return out;

    WriteIndent(out);
    out << L'<';
    WriteText(out, element.GetName());
    for (const auto& [name, value] : element.GetAttributes())
    {
        out << L' ';
        WriteText(out, name);
        out << L"=\"";
        WriteText(out, Escape(value, true));
        out << L'"';
    }
    if (!hasText && !hasChildren)
    {
        out << L" />\n";
        return out;
    }
    out << L'>';

    bool atLineStart = false;
    if (!element.GetComments().empty())
    {
        WriteLineEnd(out);
        for (const QString& comment : element.GetComments())
        {
            WriteIndent(out);
            out << L"<!-- ";
            WriteText(out, comment);
            out << L" -->\n";
        }
        atLineStart = true;
    }
    if (atLineStart)
        WriteIndent(out);
    WriteText(out, Escape(element.GetText(), false));

    if (hasChildren)
    {
        WriteLineEnd(out);
        // The standard lets later use of the stream invalidate this reference, so the old value is
        // copied and the slot looked up again after the children.
        long& indent = out.iword(IndentSlot());
        const long saved = indent;
        indent = saved + 2;
        for (const CElement& child : element.GetChildren())
            WriteElement(out, child);
        out.iword(IndentSlot()) = saved;
        WriteIndent(out);
    }
    out << L"</";
    WriteText(out, element.GetName());
    out << L">\n";
    return out;
}

std::ostream& COutputDocument::Output(std::ostream& bytes, const COutputDocument& document)
{
    if (document.m_encoding == utf16)
        throw env::CExceptionUser(u"Failed to output xml"_s,
                                  u"Can't output utf16 document to narrow stream"_s, __FILE__, __LINE__);
    // An encoding that is neither of the two writes nothing and raises no error.
    if (document.m_encoding != utf8 && document.m_encoding != utf7)
        return bytes;

    std::wostringstream text;
    text << (document.m_encoding == utf8 ? L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                         : L"<?xml version=\"1.0\" encoding=\"UTF-7\"?>");
    WriteLineEnd(text);
    text.iword(IndentSlot()) = 0;
    // A null root gives the declaration alone.
    if (document.m_root)
        WriteElement(text, *document.m_root);

    const QString wide = QString::fromStdWString(text.str());
    const QByteArray encoded =
        document.m_encoding == utf8
            ? pmx::WideToUtf8(wide)
            : pmx::WideToUtf7(reinterpret_cast<const char16_t*>(wide.utf16()), static_cast<int>(wide.size()));
    bytes.write(encoded.constData(), encoded.size());
    return bytes;
}
} // namespace xml
