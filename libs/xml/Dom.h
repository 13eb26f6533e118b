#pragma once
// Reading XML: a document parsed from a file or from text in memory, nodes found by XPath 1.0, lists of
// nodes, and the text of a node. Parsing never touches the network and loads no external DTD or entity.
// Text reads with the five predefined entities and those the document declares itself expanded; an
// external entity's content is never read, and a document whose entities expand without bound is refused.

#include <QString>

#include <memory>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace xml
{
class CNodeList;

// A node of a parsed document, or no node. Copies share the node; a node keeps its document alive.
class CNode
{
public:
    CNode() = default;

    // The first node the expression selects relative to this one; no node when nothing matches.
    CNode SelectSingleNode(const QString& xpath) const;
    // Every node the expression selects, in document order; empty for no node.
    CNodeList SelectNodes(const QString& xpath) const;
    // The node's text with that of all its descendants, in document order; an attribute's value.
    QString GetText() const;
    bool IsValid() const { return m_node != nullptr; }

protected:
    CNode(std::shared_ptr<_xmlDoc> document, _xmlNode* node) : m_document(std::move(document)), m_node(node)
    {
    }

    std::shared_ptr<_xmlDoc> m_document;
    _xmlNode* m_node = nullptr;

    friend class CNodeList;
};

class CNodeList
{
public:
    class iterator
    {
    public:
        iterator(const CNodeList* list, int index);
        iterator& operator++();
        CNode operator*() const { return m_current; }
        bool operator==(const iterator& other) const { return m_index == other.m_index; }

    private:
        const CNodeList* m_list;
        int m_index;
        int m_length;
        CNode m_current;
    };

    CNodeList() = default;

    long size() const { return static_cast<long>(m_nodes.size()); }
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, static_cast<int>(m_nodes.size())); }
    CNode item(int index) const;

private:
    CNodeList(std::shared_ptr<_xmlDoc> document, std::vector<_xmlNode*> nodes)
        : m_document(std::move(document)), m_nodes(std::move(nodes))
    {
    }

    std::shared_ptr<_xmlDoc> m_document;
    std::vector<_xmlNode*> m_nodes;

    friend class CNode;
};

// A parsed document; it is also the root node for queries.
class CDocument : public CNode
{
public:
    CDocument() = default;
    // Loads the file; throws env::CExceptionUser "Failed to load XML" when it is missing, unreadable or
    // not well-formed, with the parser's reason and the path in the details.
    explicit CDocument(const QString& filePath);
    static CDocument FromMemory(const QString& xmlText);

    CDocument(CDocument&&) = default;
    CDocument& operator=(CDocument&&) = default;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    // Prepares an empty document; white space between elements is kept only when asked.
    void Create(bool preserveWhiteSpace);
    void Load(const QString& filePath);
    void LoadXML(const QString& xmlText);

private:
    bool m_created = false;
    bool m_preserveWhiteSpace = false;
};
} // namespace xml
