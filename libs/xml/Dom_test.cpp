/*
 * Checks the XML reader through its public classes: queries and node lifetime, missing nodes,
 * encodings, failure reports, entities and white space. Documents come from text in memory or,
 * where the bytes or the path matter, from files in a temporary directory removed after the test.
 * The failure tests also read the thread's recorded contexts, so they empty that store before
 * provoking an error.
 */
#include "xml/Dom.h"

#include "env/ContextScope.h"
#include "env/Exception.h"

#include "com/ComError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{
// The QFile closes on return, so the bytes are written out before the caller opens the path. A
// failed open is reported but does not stop the test.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

const QByteArray kNotices = R"(<?xml version="1.0" encoding="UTF-8"?>
<notices>
  <date>2026-11-30T00:00:00Z</date>
  <general>Works at <b>Dover</b> harbour.</general>
  <port id="1" name="Dover"><notice>Dredging</notice><notice>Buoy moved</notice></port>
  <port id="2" name="Calais"/>
</notices>
)";

TEST(XmlReader, QueriesByXPath)
{
    const auto doc = xml::CDocument::FromMemory(QString::fromUtf8(kNotices));
    EXPECT_EQ(doc.SelectSingleNode(u"notices/date"_s).GetText(), u"2026-11-30T00:00:00Z"_s);
    // The text of an element joins the texts of its descendants in document order.
    EXPECT_EQ(doc.SelectSingleNode(u"notices/general"_s).GetText(), u"Works at Dover harbour."_s);
    EXPECT_EQ(doc.SelectSingleNode(u"//port[@name='Calais']/@id"_s).GetText(), u"2"_s);
    EXPECT_FALSE(doc.SelectSingleNode(u"notices/missing"_s).IsValid());

    const xml::CNodeList ports = doc.SelectNodes(u"notices/port"_s);
    ASSERT_EQ(ports.size(), 2);
    QStringList names;
    for (const xml::CNode& port : ports)
        names << port.SelectSingleNode(u"@name"_s).GetText();
    EXPECT_EQ(names, (QStringList{u"Dover"_s, u"Calais"_s}));

    // Nodes keep their document alive.
    xml::CNode notice;
    {
        const auto scoped = xml::CDocument::FromMemory(QString::fromUtf8(kNotices));
        // The predicate counts within the parent, so this is the second notice of the Dover port.
        // Only the node outlives the block, not the document object.
        notice = scoped.SelectSingleNode(u"//notice[2]"_s);
    }
    EXPECT_EQ(notice.GetText(), u"Buoy moved"_s);
}

TEST(XmlReader, NullNodesAnswerEmpty)
{
    const xml::CNode none;
    EXPECT_FALSE(none.IsValid());
    EXPECT_TRUE(none.GetText().isEmpty());
    EXPECT_FALSE(none.SelectSingleNode(u"a"_s).IsValid());
    // No document is behind this node, so the list is empty and begin equals end, both having
    // index 0.
    const xml::CNodeList list = none.SelectNodes(u"a"_s);
    EXPECT_EQ(list.size(), 0);
    EXPECT_TRUE(list.begin() == list.end());
}

// Covers both ways a query fails: the first expression does not parse, the second evaluates to a
// number instead of nodes.
TEST(XmlReader, ABadExpressionIsACOMError)
{
    const auto doc = xml::CDocument::FromMemory(u"<a/>"_s);
    EXPECT_THROW(doc.SelectNodes(u"a[["_s), com::CComError);
    EXPECT_THROW(doc.SelectNodes(u"count(a)"_s), com::CComError);
}

// The cases go through files because FromMemory overrides the declared encoding and would not
// exercise detection.
TEST(XmlReader, FilesInTheirDeclaredEncodings)
{
    QTemporaryDir dir;
    // The dash and curly quotes are bytes 0x96, 0x93 and 0x94 in windows-1252, where ISO-8859-1
    // has control codes, so mixing up the two encodings would show.
    const QString expected = u"Île de Ré – “Ebb”"_s;
    struct SCase
    {
        QString name;
        QByteArray bytes;
    };
    // The length is given explicitly, so exactly the two bytes of the little-endian byte-order
    // mark go in.
    QByteArray utf16le("\xff\xfe", 2);
    const QString utf16Text = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><p>"_s + expected + u"</p>"_s;
    // Each UTF-16 unit takes two bytes, hence the doubled size. The units are copied in the
    // machine's byte order, which matches the mark on a little-endian one.
    utf16le.append(reinterpret_cast<const char*>(utf16Text.utf16()), utf16Text.size() * 2);
    // The windows-1252 literal is split before "Ebb" because a hex escape takes in all hex digits
    // that follow it, and E and b are such digits.
    const SCase cases[] = {
        {u"utf8.xml"_s, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><p>" + expected.toUtf8() + "</p>"},
        {u"bom.xml"_s, "\xef\xbb\xbf<p>" + expected.toUtf8() + "</p>"},
        {u"utf16.xml"_s, utf16le},
        {u"cp1252.xml"_s, QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?><p>\xCE"
                                     "le de R\xE9 \x96 \x93"
                                     "Ebb\x94</p>")},
    };
    for (const auto& c : cases)
    {
        const xml::CDocument doc(WriteFile(dir, c.name, c.bytes));
        EXPECT_EQ(doc.SelectSingleNode(u"p"_s).GetText(), expected) << c.name.toStdString();
    }
}

TEST(XmlReader, LoadFailuresNameTheReasonAndThePlace)
{
    QTemporaryDir dir;
    const QString empty = WriteFile(dir, u"empty.xml"_s, QByteArray());
    const QString broken = WriteFile(dir, u"broken.xml"_s, "<notices><date>x</notices>");
    const QString missing = dir.filePath(u"missing.xml"_s);
    // The three paths fail at different steps: no content to parse, a mismatched end tag, and a
    // file that cannot be opened.
    for (const QString& path : {empty, broken, missing})
    {
        // Drops contexts left by the previous round, so that the first one found below belongs to
        // this load.
        env::GetThreadContexts().TakeAll();
        try
        {
            xml::CDocument doc(path);
            ADD_FAILURE() << "loaded " << path.toStdString();
        }
        catch (const env::CExceptionBase& e)
        {
            EXPECT_EQ(e.GetDescription(), u"Failed to load XML"_s);
            EXPECT_TRUE(e.GetDetails().endsWith(u' ' + path)) << e.GetDetails().toStdString();
            // The details are reason, space, path; anything longer than the path plus one
            // character therefore has a reason.
            EXPECT_GT(e.GetDetails().size(), path.size() + 1) << "no reason";
            const auto contexts = env::GetThreadContexts().TakeAll();
            ASSERT_FALSE(contexts.empty());
            EXPECT_EQ(contexts.front().what, u"Loading "_s + path);
        }
    }
}

TEST(XmlReader, MemoryFailuresShowTheStartAndTheEnd)
{
    // Both pieces are six characters long, so the loop stops at 102 and the cut leaves 100, ending
    // in "<ite". The text is longer than the 40 and 20 characters that are reported, so neither
    // excerpt is the whole.
    QString text = u"<root>"_s;
    while (text.size() < 100)
        text += u"<item>"_s;
    text.truncate(100);
    env::GetThreadContexts().TakeAll();
    try
    {
        xml::CDocument::FromMemory(text);
        ADD_FAILURE();
    }
    catch (const env::CExceptionBase& e)
    {
        EXPECT_TRUE(e.GetDetails().endsWith(u' ' + text.left(40))) << e.GetDetails().toStdString();
        const auto contexts = env::GetThreadContexts().TakeAll();
        ASSERT_FALSE(contexts.empty());
        EXPECT_EQ(contexts.front().what, u"Loading from memory"_s);
        EXPECT_EQ(contexts.front().detail, text.right(20));
    }
}

TEST(XmlReader, NoEntityExpansionAndNoNetwork)
{
    QTemporaryDir dir;
    const QString secret = WriteFile(dir, u"secret.txt"_s, "TOP SECRET");
    const QString text =
        u"<?xml version=\"1.0\"?><!DOCTYPE n [<!ENTITY x SYSTEM \"file://"_s + secret + u"\">]><n>&x;</n>"_s;
    const QString path = WriteFile(dir, u"xxe.xml"_s, text.toUtf8());
    try
    {
        const xml::CDocument doc(path);
        // When the document is accepted, the reference to the external file must not bring in its
        // content.
        EXPECT_FALSE(doc.SelectSingleNode(u"n"_s).GetText().contains(u"SECRET"_s));
    }
    catch (const env::CExceptionBase&)
    {
        // Refusing the document is as good as not reading the file.
    }
}

// Mixes a declared entity, predefined ones and a character reference (233 is é), in element text
// and in an attribute.
TEST(XmlReader, TextExpandsPredefinedAndInternalEntities)
{
    const auto doc = xml::CDocument::FromMemory(
        u"<?xml version=\"1.0\"?><!DOCTYPE n [<!ENTITY w \"world\">]><n a=\"&w;&amp;\">hello &w; &lt;&amp;&gt; &#233;</n>"_s);
    EXPECT_EQ(doc.SelectSingleNode(u"n"_s).GetText(), u"hello world <&> \u00e9"_s);
    EXPECT_EQ(doc.SelectSingleNode(u"n/@a"_s).GetText(), u"world&"_s);
}

TEST(XmlReader, EntitiesThatExpandWithoutBoundAreRefused)
{
    // Each entity repeats the one before ten times, so e9 would expand to 3 * 10^9 characters from
    // a text of a few hundred.
    QString text = u"<?xml version=\"1.0\"?><!DOCTYPE n [<!ENTITY e0 \"lol\">"_s;
    for (int i = 1; i < 10; ++i)
        text += u"<!ENTITY e%1 \"%2\">"_s.arg(i).arg(u"&e%1;"_s.arg(i - 1).repeated(10));
    text += u"]><n>&e9;</n>"_s;
    try
    {
        const auto doc = xml::CDocument::FromMemory(text);
        EXPECT_LT(doc.GetText().size(), 1'000'000);
    }
    catch (const env::CExceptionUser&)
    {
        // Refusing the document is the other sound answer.
    }
    // A refused document leaves contexts on this thread; they are cleared so that later tests do
    // not find them.
    env::GetThreadContexts().TakeAll();
}

TEST(XmlReader, WhiteSpaceBetweenElementsIsDropped)
{
    const auto doc = xml::CDocument::FromMemory(u"<a>\n  <b>x</b>\n  <c> y </c>\n</a>"_s);
    // With the white space kept there would be five nodes: three blank texts and the two elements.
    // The blanks around y stay, because that text is not blank as a whole.
    EXPECT_EQ(doc.SelectNodes(u"a/node()"_s).size(), 2);
    EXPECT_EQ(doc.SelectSingleNode(u"a/c"_s).GetText(), u" y "_s);
}
} // namespace
