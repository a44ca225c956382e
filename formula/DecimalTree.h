#pragma once
// A decimal segment tree over one coordinate (rows or columns): a node covers
// a power-of-ten span, has up to ten children each covering a tenth of it,
// and carries a payload. A span is stored in the fewest nodes that cover it
// exactly, so a coordinate meets only the nodes on its path.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

namespace CalculationEngine {

template <class Payload>
class CDecimalTree {
public:
    struct Node {
        int32_t first = 0;
        uint8_t level = 0;  // the span is 10^level wide
        std::array<std::unique_ptr<Node>, 10> children;
        Payload payload;

        int64_t Width() const { return Power(level); }
        int64_t Last() const { return first + Width() - 1; }
    };

    // Calls add(payload) for every node the span [first, last] is stored in.
    template <class Add>
    void Insert(int32_t first, int32_t last, Add&& add)
    {
        Grow(last);
        InsertInto(*m_root, first, last, add);
    }

    // Calls visit(payload) for every node whose span holds the coordinate.
    template <class Visit>
    void Find(int32_t coordinate, Visit&& visit) const
    {
        const Node* node = m_root.get();
        while (node && coordinate >= node->first && coordinate <= node->Last()) {
            visit(node->payload);
            if (node->level == 0)
                break;
            const int64_t child = (coordinate - node->first) * 10 / node->Width();
            node = node->children[static_cast<size_t>(child)].get();
        }
    }

    // Calls visit(payload) for every node whose span overlaps [first, last].
    template <class Visit>
    void FindOverlapping(int32_t first, int32_t last, Visit&& visit) const
    {
        if (m_root)
            Overlapping(*m_root, first, last, visit);
    }

    bool IsEmpty() const { return !m_root; }

    static int64_t Power(uint8_t level)
    {
        int64_t p = 1;
        for (uint8_t i = 0; i < level; ++i)
            p *= 10;
        return p;
    }

private:
    static uint8_t Digits(int32_t value)
    {
        uint8_t digits = 1;
        for (int64_t bound = 10; value >= bound; bound *= 10)
            ++digits;
        return digits;
    }

    void Grow(int32_t last)
    {
        const uint8_t level = Digits(last);
        if (!m_root) {
            m_root = std::make_unique<Node>();
            m_root->level = level;
            return;
        }
        while (m_root->level < level) {
            auto root = std::make_unique<Node>();
            root->level = static_cast<uint8_t>(m_root->level + 1);
            root->children[0] = std::move(m_root);
            m_root = std::move(root);
        }
    }

    template <class Add>
    static void InsertInto(Node& node, int32_t first, int32_t last, Add& add)
    {
        if (first == node.first && last == node.Last()) {
            add(node.payload);
            return;
        }
        const int64_t width = node.Width();
        const int64_t from = (first - node.first) * 10 / width;
        const int64_t to = (last - node.first) * 10 / width;
        for (int64_t i = from; i <= to; ++i) {
            auto& child = node.children[static_cast<size_t>(i)];
            const int64_t childFirst = node.first + i * width / 10;
            const int64_t childLast = childFirst + width / 10 - 1;
            if (!child) {
                child = std::make_unique<Node>();
                child->first = static_cast<int32_t>(childFirst);
                child->level = static_cast<uint8_t>(node.level - 1);
            }
            InsertInto(*child, static_cast<int32_t>(std::max<int64_t>(first, childFirst)),
                static_cast<int32_t>(std::min<int64_t>(last, childLast)), add);
        }
    }

    template <class Visit>
    static void Overlapping(const Node& node, int32_t first, int32_t last, Visit& visit)
    {
        if (last < node.first || first > node.Last())
            return;
        visit(node.payload);
        for (const auto& child : node.children)
            if (child)
                Overlapping(*child, first, last, visit);
    }

    std::unique_ptr<Node> m_root;
};

} // namespace CalculationEngine
