#pragma once
// The DDR's field control field (tag 0000): its field controls, title and, at interchange level 3, the
// tree of tag pairs that follows the title.

#include "iso8211/Iso8211.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace iso8211
{
class CTagTree
{
public:
    class CNode
    {
    public:
        const std::string& GetTag() const { return m_tag; }
        const std::vector<CNode*>& GetChildren() const { return m_children; }
        const CNode* GetParent() const { return m_parent; }
        // The first node of this subtree, depth first, whose tag is `tag`.
        CNode* Find(std::string_view tag);

    private:
        friend class CTagTree;
        std::string m_tag;
        std::vector<CNode*> m_children; // in insertion order
        CNode* m_parent = nullptr;
    };

    explicit CTagTree(std::string rootTag);
    // Appends the child under the first node with the parent's tag; ignored when there is none.
    void AddChild(std::string_view parent, std::string_view child);
    const CNode& GetRoot() const { return *m_nodes.front(); }
    std::size_t GetNodeCount() const { return m_nodes.size(); }

private:
    // Every node, the root first; kept flat so that no depth of the tree recurses.
    std::vector<std::unique_ptr<CNode>> m_nodes;
};

class CFieldControlField
{
public:
    virtual ~CFieldControlField() = default;

    bool Parse(Bytes field, std::uint16_t interchangeLevel, std::uint16_t fieldControlLength,
               std::uint16_t sizeOfFieldTag);

    const std::string& GetFieldControls() const { return m_controls; }
    const std::string& GetTitle() const { return m_title; }
    // Null below interchange level 3.
    const CTagTree* GetTagTree() const { return m_tree.get(); }

private:
    std::string m_controls;
    std::string m_title;
    std::unique_ptr<CTagTree> m_tree;
};
} // namespace iso8211
