/*
 * Parses XML from a file or from text into a libxml2 tree, then answers XPath queries and text
 * reads on it. Load and LoadXML hand bytes to Parse, which gives a document or a reason, and a
 * failed parse leaves the tree held before in place. A loaded document acts as a node standing for
 * the whole tree, so queries on it start at the top. Nodes and lists hold raw pointers into the
 * tree next to a shared pointer to it, which keeps those pointers valid.
 */
#include "xml/Dom.h"

#include "env/ContextScope.h"
#include "env/Exception.h"

#include "com/ComError.h"

#include <QFile>

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <mutex>

using namespace Qt::StringLiterals;

namespace xml
{
namespace
{
void InitialiseParser()
{
    // The flag makes the set-up run once even when several threads parse their first document
    // together.
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

void FreeDocument(_xmlDoc* document)
{
    if (document)
        xmlFreeDoc(document);
}

// Evaluate installs this to drop libxml2's own report, because it throws the failure instead.
void IgnoreStructuredError(void*, xmlErrorPtr) {}

// Accepts a null error and never returns an empty text, so a failed parse has a reason to show.
QString ReasonOf(const xmlError* error)
{
    QString reason = error && error->message ? QString::fromUtf8(error->message).trimmed() : QString();
    if (reason.isEmpty())
        reason = u"The document could not be parsed"_s;
    if (error && error->line > 0)
        reason += u" (line %1)"_s.arg(error->line);
    return reason;
}

// Parse fills exactly one of the two: a document with an empty reason, or a reason with a null
// document.
struct SParseResult
{
    std::shared_ptr<_xmlDoc> document;
    QString reason;
};

// No network, no external DTD or entity: notices arrive over plain HTTP. Entities stay references in the
// tree; GetText expands the internal ones.
SParseResult Parse(const QByteArray& bytes, const char* url, const char* encoding, bool preserveWhiteSpace)
{
    InitialiseParser();
    SParseResult result;
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> context(xmlNewParserCtxt(),
                                                                         &xmlFreeParserCtxt);
    if (!context)
    {
        result.reason = u"Out of memory"_s;
        return result;
    }
    // NOERROR and NOWARNING stop the printing, not the recording that ReasonOf relies on. NOCDATA
    // turns CDATA sections into plain text nodes. Adding XML_PARSE_NOENT here would substitute
    // entities in the tree.
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
    if (!preserveWhiteSpace)
        options |= XML_PARSE_NOBLANKS;
    _xmlDoc* document = xmlCtxtReadMemory(context.get(), bytes.constData(), static_cast<int>(bytes.size()),
                                          url, encoding, options);
    if (!document || !context->wellFormed)
    {
        // The error belongs to the context, so its message is copied into a QString before the
        // context is freed.
        result.reason = ReasonOf(xmlCtxtGetLastError(context.get()));
        FreeDocument(document);
        return result;
    }
    result.document.reset(document, &FreeDocument);
    return result;
}

// For count(a) the message is null and the text becomes "The expression does not select nodes:
// count(a)".
[[noreturn]] void ThrowQueryFailure(const QString& xpath, const xmlError& error)
{
    QString reason = error.message ? QString::fromUtf8(error.message).trimmed() : QString();
    if (reason.isEmpty())
        reason = u"The expression does not select nodes"_s;
    throw com::CComError(E_FAIL, reason + u": "_s + xpath, u"IXMLDOMNode"_s);
}

// Relative paths start at the given node, those beginning with a slash at the document. The vector
// does not own the nodes, so callers keep it beside the shared document.
std::vector<_xmlNode*> Evaluate(_xmlDoc* document, _xmlNode* node, const QString& xpath)
{
    std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(xmlXPathNewContext(document),
                                                                             &xmlXPathFreeContext);
    if (!context)
        throw com::CComError(E_OUTOFMEMORY, QString(), u"IXMLDOMNode"_s);
    context->node = node;
    context->error = &IgnoreStructuredError;
    const QByteArray expression = xpath.toUtf8();
    std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> object(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.constData()), context.get()),
        &xmlXPathFreeObject);
    if (!object || object->type != XPATH_NODESET)
    {
        xmlError error = context->lastError;
        // A number, string or boolean result is no error to libxml2, so the message is cleared to
        // select the fallback text. Only this copy changes; the context still frees its own.
        if (object)
            error.message = nullptr;
        ThrowQueryFailure(xpath, error);
    }
    std::vector<_xmlNode*> nodes;
    if (const xmlNodeSet* set = object->nodesetval)
    {
        nodes.reserve(static_cast<std::size_t>(set->nodeNr));
        for (int i = 0; i < set->nodeNr; ++i)
            nodes.push_back(set->nodeTab[i]);
    }
    return nodes;
}
} // namespace

// The whole expression is evaluated and the first match kept. On no node it returns before looking
// at the expression, so even a malformed one throws nothing.
CNode CNode::SelectSingleNode(const QString& xpath) const
{
    if (!m_node)
        return CNode();
    const std::vector<_xmlNode*> nodes = Evaluate(m_document.get(), m_node, xpath);
    return nodes.empty() ? CNode() : CNode(m_document, nodes.front());
}

CNodeList CNode::SelectNodes(const QString& xpath) const
{
    if (!m_node)
        return CNodeList();
    return CNodeList(m_document, Evaluate(m_document.get(), m_node, xpath));
}

QString CNode::GetText() const
{
    if (!m_node)
        return QString();
    xmlChar* content = xmlNodeGetContent(m_node);
    if (!content)
        return QString();
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(content));
    // libxml2 allocated this string for the caller, so it goes back through xmlFree once copied.
    xmlFree(content);
    return text;
}

// Fetches the first item at once. At the end, or for an empty list, the current node stays no
// node. The list must outlive the iterator.
CNodeList::iterator::iterator(const CNodeList* list, int index)
    : m_list(list), m_index(index), m_length(static_cast<int>(list->size()))
{
    if (m_index < m_length)
        m_current = m_list->item(m_index);
}

CNodeList::iterator& CNodeList::iterator::operator++()
{
    ++m_index;
    if (m_index < m_length)
        m_current = m_list->item(m_index);
    return *this;
}

CNode CNodeList::item(int index) const
{
    if (index < 0 || index >= size())
        return CNode();
    return CNode(m_document, m_nodes[static_cast<std::size_t>(index)]);
}

CDocument::CDocument(const QString& filePath)
{
    Create(false);
    Load(filePath);
}

CDocument CDocument::FromMemory(const QString& xmlText)
{
    CDocument document;
    document.Create(false);
    document.LoadXML(xmlText);
    return document;
}

void CDocument::Create(bool preserveWhiteSpace)
{
    env::CContextScope scope(u"Creating XML component", u"Loading the XML parser", __FILE__, __LINE__);
    InitialiseParser();
    // Tree and node pointer are reset together, since the node points into the tree. Nodes
    // selected earlier still hold the old tree.
    m_document.reset();
    m_node = nullptr;
    m_preserveWhiteSpace = preserveWhiteSpace;
    m_created = true;
}

void CDocument::Load(const QString& filePath)
{
    env::CContextScope scope(u"Loading "_s + filePath, QString(), __FILE__, __LINE__);
    // An earlier Create(true) must keep its white-space setting, so Create runs only when nobody
    // has called it.
    if (!m_created)
        Create(false);
    QFile file(filePath);
    QString reason;
    SParseResult parsed;
    if (!file.open(QIODevice::ReadOnly))
        reason = file.errorString();
    else
    {
        const QByteArray bytes = file.readAll();
        // readAll returns what it got even when reading broke off, so only the error state reveals
        // a cut file.
        if (file.error() != QFileDevice::NoError)
            reason = file.errorString();
        else
        {
            // The path as base URL lets the parser name it; the declaration or byte-order mark gives the
            // encoding.
            parsed = Parse(bytes, QFile::encodeName(filePath).constData(), nullptr, m_preserveWhiteSpace);
            reason = parsed.reason;
        }
    }
    if (!parsed.document)
        throw env::CExceptionUser(u"Failed to load XML"_s, reason + u' ' + filePath, __FILE__, __LINE__);
    m_document = std::move(parsed.document);
    // libxml2 lets a document stand in for a node, as both structures begin with the same fields.
    // With it as the context node, a path starts with the root element's name, as in notices/date.
    m_node = reinterpret_cast<_xmlNode*>(m_document.get());
}

void CDocument::LoadXML(const QString& xmlText)
{
    env::CContextScope scope(u"Loading from memory", xmlText.right(20), __FILE__, __LINE__);
    if (!m_created)
        Create(false);
    // The text is already Unicode: any encoding it declares is overridden.
    SParseResult parsed = Parse(xmlText.toUtf8(), nullptr, "UTF-8", m_preserveWhiteSpace);
    if (!parsed.document)
        throw env::CExceptionUser(u"Failed to load XML"_s, parsed.reason + u' ' + xmlText.left(40), __FILE__,
                                  __LINE__);
    m_document = std::move(parsed.document);
    m_node = reinterpret_cast<_xmlNode*>(m_document.get());
}
} // namespace xml
