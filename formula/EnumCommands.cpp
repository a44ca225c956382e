/*
 * Walks a formula's postfix items from the last to the first and reports them to a visitor. Node
 * takes an exclusive end, handles the one subtree finishing there and returns its start, which is
 * where the next argument to the left ends. Call and Node recurse into each other this way, so a
 * call is reported before its arguments, and the arguments run from last to first. The
 * optimization flag only picks which set of callbacks is used.
 */
#include "formula/EnumCommands.h"

namespace CalculationTree::EnumCommands {

namespace {

constexpr uint16_t kIfId = 600;

bool IsSpace(const CItem& item) { return item.Kind() == ItemSpaceBefore || item.Kind() == ItemSpaceAfter; }

class CWalk {
public:
    CWalk(const CItem* items, CVisitor& visitor, bool optimization)
        : m_items(items), m_visitor(visitor), m_optimization(optimization)
    {
    }

    // Walks the subtree that ends just before end; returns where it starts.
    uint16_t Node(uint16_t end, const CItem* parent, uint16_t position)
    {
        for (;;) {
            while (end > 0 && IsSpace(m_items[end - 1]))
                --end;
            if (end == 0)
                return 0;
            const uint16_t index = static_cast<uint16_t>(end - 1);
            const CItem& item = m_items[index];
            // Set again for every nested item, so in EndCall it holds the last item reached inside
            // the call, not the index of a call that has arguments.
            m_visitor.currentIndex = index;
            switch (item.Kind()) {
            case ItemOperand:
                if (m_optimization)
                    m_visitor.VisitOperandForOptimization(index, item, parent, position);
                else
                    m_visitor.VisitOperand(index, item, parent, position);
                return index;
            case ItemCall:
            case ItemUserCall: return Call(index, item, parent);
            case ItemZeroShortCircuit: end = index; continue;
            default: return index;  // an empty argument, or the end of this branch
            }
        }
    }

private:
    uint16_t Call(uint16_t index, const CItem& call, const CItem* parent)
    {
        if (m_optimization)
            m_visitor.BeginCallForOptimization(index, call, parent);
        else
            m_visitor.BeginCall(index, call, parent);
        uint16_t end = index;
        // The kind is tested too because user calls take their ids from the book, where an equal
        // number means another function.
        const bool isIf = call.Kind() == ItemCall && call.id == kIfId;
        for (int position = call.count - 1; position >= 0 && end > 0; --position) {
            // Relies on the marker kinds from ItemIfJump to ItemIfBranch being consecutive values.
            if (isIf)
                while (end > 0 && m_items[end - 1].Kind() >= ItemIfJump && m_items[end - 1].Kind() <= ItemIfBranch)
                    --end;
            if (end > 0 && m_items[end - 1].Kind() == ItemZeroShortCircuit)
                --end;
            const uint16_t p = static_cast<uint16_t>(position);
            if (m_optimization)
                m_visitor.BeginArgumentForOptimization(call, p);
            else
                m_visitor.BeginArgument(call, p);
            // For the items A, B and a two-argument call at index 2, this returns 1 after B and 0
            // after A, so the call starts at 0.
            end = Node(end, &call, p);
            if (m_optimization)
                m_visitor.EndArgumentForOptimization(call, p);
            else
                m_visitor.EndArgument(call, p);
        }
        if (m_optimization)
            m_visitor.EndCallForOptimization(call, parent);
        else
            m_visitor.EndCall(call, parent);
        return end;
    }

    const CItem* m_items;
    CVisitor& m_visitor;
    bool m_optimization;
};

} // namespace

void Enumerate(const CItem* items, uint16_t count, CVisitor& visitor)
{
    CWalk(items, visitor, false).Node(count, nullptr, 0);
}

void EnumerateForOptimization(const CItem* items, uint16_t count, CVisitor& visitor)
{
    CWalk(items, visitor, true).Node(count, nullptr, 0);
}

} // namespace CalculationTree::EnumCommands
