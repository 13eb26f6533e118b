#include "iso8211/FieldControlField.h"

namespace iso8211
{
CTagTree::CTagTree(std::string rootTag)
{
    m_nodes.push_back(std::make_unique<CNode>());
    m_nodes.front()->m_tag = std::move(rootTag);
}

CTagTree::CNode* CTagTree::CNode::Find(std::string_view tag)
{
    // Depth first without recursion: a chain of pairs can make the tree as deep as it has nodes.
    std::vector<CNode*> pending{this};
    while (!pending.empty())
    {
        CNode* node = pending.back();
        pending.pop_back();
        if (node->m_tag == tag)
            return node;
        pending.insert(pending.end(), node->m_children.rbegin(), node->m_children.rend());
    }
    return nullptr;
}

void CTagTree::AddChild(std::string_view parent, std::string_view child)
{
    CNode* node = m_nodes.front()->Find(parent);
    if (node == nullptr)
        return;
    m_nodes.push_back(std::make_unique<CNode>());
    CNode* added = m_nodes.back().get();
    added->m_tag = child;
    added->m_parent = node;
    node->m_children.push_back(added);
}

bool CFieldControlField::Parse(Bytes field, std::uint16_t interchangeLevel, std::uint16_t fieldControlLength,
                               std::uint16_t sizeOfFieldTag)
{
    if (field.size() <= fieldControlLength)
        return false;
    m_controls.assign(AsChars(field.first(fieldControlLength)));
    const Bytes rest = field.subspan(fieldControlLength);
    const std::size_t used = ReadDelimitedText(m_title, rest);
    m_tree.reset();
    if (interchangeLevel != 3)
        return true;
    if (used >= rest.size())
        return false;
    // The tag list: a root tag, then parent and child pairs up to the field terminator. A list cut short
    // ends at its last whole pair.
    std::size_t at = used;
    const std::size_t tagSize = sizeOfFieldTag;
    if (tagSize == 0 || rest.size() - at < tagSize)
        return false;
    m_tree = std::make_unique<CTagTree>(std::string(AsChars(rest.subspan(at, tagSize))));
    at += tagSize;
    while (at < rest.size() && rest[at] != FieldTerminator && rest.size() - at >= 2 * tagSize)
    {
        m_tree->AddChild(AsChars(rest.subspan(at, tagSize)), AsChars(rest.subspan(at + tagSize, tagSize)));
        at += 2 * tagSize;
    }
    return true;
}
} // namespace iso8211
