#pragma once
// A ten-way segment tree over row or column numbers: a node of level L spans
// 10^L numbers and gets its ten children (a tenth each) when first needed,
// so storing a span and querying one cost a few nodes per decimal digit, not
// one per number. Areas are indexed with a tree over rows whose payloads are
// trees over columns.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

namespace Utils {

template <class Payload>
class CDecimalTree {
public:
    // Calls update(payload) on the nodes that together span first..last.
    template <class Update>
    void Store(std::int32_t first, std::int32_t last, Update&& update)
    {
        if (first < 0 || last < first)
            return;
        while (!m_root || Span(m_root->level) <= last) {
            auto root = std::make_unique<Node>();
            root->level = m_root ? m_root->level + 1 : LevelFor(last);
            if (m_root)
                root->children[0] = std::move(m_root);
            m_root = std::move(root);
        }
        StoreIn(*m_root, 0, first, last, update);
    }
    // Calls visit(payload) on every node whose span meets first..last.
    template <class Visit>
    void Query(std::int32_t first, std::int32_t last, Visit&& visit) const
    {
        if (m_root && last >= 0 && first <= last && first < Span(m_root->level))
            QueryIn(*m_root, 0, std::max(first, 0), last, visit);
    }
    // Calls update(payload) on every node.
    template <class Update>
    void ForEach(Update&& update)
    {
        if (m_root)
            ForEachIn(*m_root, update);
    }

private:
    struct Node {
        int level = 0;
        Payload payload;
        std::array<std::unique_ptr<Node>, 10> children;
    };

    static std::int64_t Span(int level)
    {
        std::int64_t span = 1;
        for (int i = 0; i < level; ++i)
            span *= 10;
        return span;
    }
    // The number of decimal digits of the value.
    static int LevelFor(std::int32_t value)
    {
        int level = 1;
        for (std::int64_t limit = 10; limit <= value; limit *= 10)
            ++level;
        return level;
    }
    template <class Update>
    static void StoreIn(Node& node, std::int64_t base, std::int64_t first, std::int64_t last, Update& update)
    {
        const std::int64_t span = Span(node.level);
        if (first == base && last == base + span - 1) {
            update(node.payload);
            return;
        }
        const std::int64_t step = span / 10;
        for (int c = 0; c < 10; ++c) {
            const std::int64_t childFirst = base + c * step, childLast = childFirst + step - 1;
            if (childLast < first || childFirst > last)
                continue;
            if (!node.children[c]) {
                node.children[c] = std::make_unique<Node>();
                node.children[c]->level = node.level - 1;
            }
            StoreIn(*node.children[c], childFirst, std::max(first, childFirst), std::min(last, childLast), update);
        }
    }
    template <class Visit>
    static void QueryIn(const Node& node, std::int64_t base, std::int64_t first, std::int64_t last, Visit& visit)
    {
        visit(node.payload);
        const std::int64_t step = Span(node.level) / 10;
        if (step == 0)
            return;
        for (int c = 0; c < 10; ++c) {
            const std::int64_t childFirst = base + c * step, childLast = childFirst + step - 1;
            if (node.children[c] && childLast >= first && childFirst <= last)
                QueryIn(*node.children[c], childFirst, first, last, visit);
        }
    }
    template <class Update>
    static void ForEachIn(Node& node, Update& update)
    {
        update(node.payload);
        for (auto& child : node.children)
            if (child)
                ForEachIn(*child, update);
    }

    std::unique_ptr<Node> m_root;
};

} // namespace Utils
