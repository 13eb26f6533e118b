/*
 * Checks the XML writer against exact bytes, and by reading its output back with the reader of the
 * same library. Most tests build a small tree and pass it through the Output helper, which
 * collects the bytes in a string. Escaping and number formatting are tested directly on their
 * functions.
 */
#include "xml/OutputDocument.h"

#include "env/Exception.h"
#include "xml/Dom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace Qt::StringLiterals;

namespace
{
// The document object keeps only a pointer to the root, which lives in the caller until the bytes
// are returned.
std::string Output(const xml::CElement& root, int encoding = xml::COutputDocument::utf8)
{
    std::ostringstream bytes;
    xml::COutputDocument::Output(bytes, xml::COutputDocument(&root, encoding));
    return bytes.str();
}

TEST(XmlWriter, LayoutOfATree)
{
    xml::CElement root(u"port"_s, QString(), {u"name"_s, u"Dover"_s});
    root.AddChild(xml::CElement(u"note"_s, u"Tides & streams"_s));
    // Has no attribute, text or child, so the expected output has no trace of it.
    root.AddChild(xml::CElement(u"empty"_s));
    xml::CElement events(u"events"_s);
    events.AddChild(xml::CElement(u"hw"_s)
                        .AddAttribute(u"time"_s, u"2026-12-14T09:30Z"_s)
                        .AddAttribute(u"h"_s, u"6.1"_s));
    // Comments are kept apart from children, so this one comes out before hw although it was added
    // later.
    events.AddComment(u"UTC times"_s);
    root.AddChild(events);

    // The comment stands at the indentation of events itself. The line with two blanks is the
    // indentation written before the element's text, which is empty here.
    EXPECT_EQ(Output(root), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<port name=\"Dover\">\n"
                            "  <note>Tides &amp; streams</note>\n"
                            "  <events>\n"
                            "  <!-- UTC times -->\n"
                            "  \n"
                            "    <hw time=\"2026-12-14T09:30Z\" h=\"6.1\" />\n"
                            "  </events>\n"
                            "</port>\n");
}

TEST(XmlWriter, WhatItWritesReadsBack)
{
    xml::CElement root(u"export"_s);
    root.AddChild(xml::CElement(u"station"_s, u"Île de Ré <south>"_s, {u"note"_s, u"a \"b\" 'c'\td\r\ne"_s}));
    const std::string bytes = Output(root);
    const auto doc = xml::CDocument::FromMemory(QString::fromUtf8(bytes.c_str()));
    EXPECT_EQ(doc.SelectSingleNode(u"export/station"_s).GetText(), u"Île de Ré <south>"_s);
    // Tab and line feed were written as references, so the parser does not normalise them to
    // blanks. The pair \r\n comes back as one line feed.
    EXPECT_EQ(doc.SelectSingleNode(u"export/station/@note"_s).GetText(), u"a \"b\" 'c'\td\ne"_s);
}

TEST(XmlWriter, Escaping)
{
    EXPECT_EQ(xml::Escape(u"a\"b'c\td\r\ne\nf\rg"_s, true), u"a&quot;b&apos;c&#09;d&#10;e&#10;f\rg"_s);
    EXPECT_EQ(xml::Escape(u"<\"&'>"_s, false), u"&lt;\"&amp;'&gt;"_s);
}

TEST(XmlWriter, FormatDouble)
{
    struct SCase
    {
        double value;
        int precision;
        QString text;
    };
    // Trimming keeps the sign, so -0.00 becomes -0. The value -1.25 is exact in binary and lies
    // halfway, and the expected result has the even digit. 1e22 is exact too, so its 22 zeros are
    // certain.
    const SCase cases[] = {
        {12.5, 10, u"12.5"_s},  {3, 2, u"3"_s},
        {-0.00001, 2, u"-0"_s}, {100, 0, u"100"_s},
        {4.5, 10, u"4.5"_s},    {52.0000000001, 10, u"52.0000000001"_s},
        {-1.25, 1, u"-1.2"_s},  {1e22, 1, u"1"_s + QString(22, u'0')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xml::FormatDouble(c.value, c.precision), c.text) << c.value;
    EXPECT_EQ(xml::FormatInt(-42), u"-42"_s);
}

// In UTF-7 the é and the following < share one encoded run, +AOkAPA-, while the slash and letters
// stay direct.
TEST(XmlWriter, Encodings)
{
    const xml::CElement root(u"a"_s, u"Ré"_s);
    // Markup characters are among those UTF-7 may not write directly.
    EXPECT_EQ(Output(root, xml::COutputDocument::utf7),
              "+ADw?xml version+AD0AIg-1.0+ACI encoding+AD0AIg-UTF-7+ACI?+AD4\n+ADw-a+AD4-R+AOkAPA-/a+AD4\n");

    std::ostringstream bytes;
    EXPECT_THROW(
        xml::COutputDocument::Output(bytes, xml::COutputDocument(&root, xml::COutputDocument::utf16)),
        env::CExceptionUser);
    EXPECT_TRUE(bytes.str().empty());
    // 7 is none of the known encodings, so nothing is written, not even the declaration.
    EXPECT_TRUE(Output(root, 7).empty());
}

TEST(XmlWriter, RawReplacesTheElement)
{
    xml::CElement root(u"a"_s);
    xml::CElement raw(u"ignored"_s, u"text"_s);
    // The line end is part of the raw text, as the writer adds none; the name and text above are
    // ignored.
    raw.SetRaw(u"<pre-made/>\n"_s);
    root.AddChild(raw);
    EXPECT_EQ(Output(root), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\n<pre-made/>\n</a>\n");
}
} // namespace
