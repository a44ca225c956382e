#include "vba/Node.h"

#include <algorithm>

namespace VBE {

CNode::~CNode()
{
    std::vector<NodePtr> pending = std::move(m_children);
    while (!pending.empty()) {
        NodePtr node = std::move(pending.back());
        pending.pop_back();
        // Only a node that dies here gives its children to the work list;
        // one still owned elsewhere keeps them.
        if (node && node.use_count() == 1) {
            for (NodePtr& child : node->m_children)
                pending.push_back(std::move(child));
            node->m_children.clear();
        }
    }
}

const void* CNode::Cast(unsigned typeId) const
{
    return typeId == Spreadsheet::Cast::TypeIdOf<CNode>() ? this : nullptr;
}

void* CNode::Cast(unsigned typeId) { return typeId == Spreadsheet::Cast::TypeIdOf<CNode>() ? this : nullptr; }

void CNode::AddChild(NodePtr child)
{
    if (child) {
        child->m_parent = this;
        m_height = std::max(m_height, child->m_height + 1);
    }
    m_children.push_back(std::move(child));
}

std::vector<NodePtr> CNode::TakeChildren()
{
    std::vector<NodePtr> children = std::move(m_children);
    m_children.clear();
    return children;
}

} // namespace VBE
