// Making a body's flat form from the linked tree.

#include "vba/FlatForm.h"

#include "vba/Interpreter.h"

namespace VBE::Interpreter::vba_flat_detail {

using namespace VBE::Nodes;

// Jumps and handlers need the tree's statement walk.
bool NeedsTree(const CNode& node)
{
    switch (node.Kind()) {
    case NodeKind::OnError:
    case NodeKind::Resume:
    case NodeKind::GoTo:
    case NodeKind::Label: return true;
    default: break;
    }
    for (const auto& child : node.Children())
        if (child && NeedsTree(*child))
            return true;
    return false;
}

bool IsArithmetic(const CNode& node)
{
    return node.Kind() == NodeKind::BinaryOperator && static_cast<const CBinOpr&>(node).arithmetic &&
           node.ChildCount() == 2 && node.Child(0) && node.Child(1);
}

class CFlatMaker {
public:
    CFlatMaker(CFlatBody& body, const CVariableContainer& scope) : m_body(body), m_scope(scope) {}

    const Expr* MakeExpression(const CNode& node)
    {
        Expr& expression = m_body.expressions.emplace_back();
        expression.node = &node;
        switch (node.Kind()) {
        case NodeKind::Value:
            if (node.Value().Type() == VariantType::Number) {
                expression.op = ExprOp::Number;
                expression.number = node.Value().ToDouble();
            }
            break;
        case NodeKind::Object: {
            const auto& path = static_cast<const CObject&>(node);
            if (path.plainVariable != InvalidIndex) {
                if (path.plainVariable < m_body.slotCount) {
                    expression.op = ExprOp::Local;
                    expression.slot = path.plainVariable;
                }
            } else if (const CCall* call = LinkedCallOf(path)) {
                MakeCall(expression, *call);
            }
            break;
        }
        case NodeKind::BinaryOperator:
            if (IsArithmetic(node)) {
                const char16_t op = static_cast<const CBinOpr&>(node).arithmetic;
                expression.op = op == u'+' ? ExprOp::Add : op == u'-' ? ExprOp::Subtract : ExprOp::Multiply;
                expression.left = MakeExpression(*node.Child(0));
                expression.right = MakeExpression(*node.Child(1));
            }
            break;
        case NodeKind::Comparison: {
            const auto* cmp = NodeAs<CCmp>(&node);
            if (cmp && cmp->code != CompareIs && cmp->code != CompareLike && node.ChildCount() == 2 &&
                node.Child(0) && node.Child(1)) {
                expression.op = ExprOp::Compare;
                expression.code = cmp->code;
                expression.left = MakeExpression(*node.Child(0));
                expression.right = MakeExpression(*node.Child(1));
            }
            break;
        }
        default: break;
        }
        return &expression;
    }

    void MakeBlock(const std::vector<NodePtr>& nodes)
    {
        for (const auto& node : nodes)
            MakeStatement(*node, true);
    }

private:
    void MakeCall(Expr& expression, const CCall& call)
    {
        expression.op = ExprOp::Call;
        expression.call = &call;
        for (std::size_t i = 0; i < call.ChildCount(); ++i) {
            const CNode* argument = call.Child(i);
            if (!argument || argument->Kind() == NodeKind::Argument || argument->Kind() == NodeKind::NamedArgument) {
                expression.treeCall = true;
                continue;
            }
            FlatArgument& flat = expression.arguments.emplace_back();
            flat.node = argument;
            // Operators and number literals give plain values, as the tree
            // binds them; the rest may pass an alias or an object.
            if (IsArithmetic(*argument) ||
                (argument->Kind() == NodeKind::Value && argument->Value().Type() == VariantType::Number))
                flat.flat = MakeExpression(*argument);
            else
                expression.treeArguments = true;
        }
    }

    void MakeStatement(const CNode& node, bool current)
    {
        if (node.Kind() == NodeKind::Block && NodeAs<CIf>(&node) && MakeIf(node, current))
            return;
        Statement& statement = m_body.statements.emplace_back();
        statement.node = &node;
        statement.current = current;
        if (node.Kind() != NodeKind::Assign)
            return;
        const auto& assign = static_cast<const CAssign&>(node);
        const CNode* target = assign.Child(0);
        if (assign.isSet || assign.ChildCount() != 2 || !assign.Child(1) || !target ||
            target->Kind() != NodeKind::Object)
            return;
        const auto& path = static_cast<const CObject&>(*target);
        // Only "&" may grow a text in place, which the tree does.
        const CNode& source = *assign.Child(1);
        if (path.plainVariable == InvalidIndex || path.plainVariable >= m_body.slotCount ||
            (source.Kind() == NodeKind::BinaryOperator && !static_cast<const CBinOpr&>(source).arithmetic))
            return;
        const CVariable* variable = m_scope.At(path.plainVariable);
        const bool numberInPlace =
            variable && !variable->isConstant && (variable->typeCode == TypeVariant || variable->typeCode == TypeDouble);
        const Expr* value = MakeExpression(source);
        // MakeExpression adds no statements: the reference still holds.
        statement.op = StatementOp::Assign;
        statement.slot = path.plainVariable;
        statement.numberInPlace = numberInPlace;
        statement.expression = value;
    }

    // False for a malformed If, which the tree runs (and reports).
    bool MakeIf(const CNode& node, bool current)
    {
        const CNode* thenBlock = node.ChildCount() >= 2 ? node.Child(1) : nullptr;
        const CNode* elseNode = node.ChildCount() == 3 ? node.Child(2) : nullptr;
        const bool elseIsIf = elseNode && NodeAs<CIf>(elseNode);
        if (node.ChildCount() < 2 || node.ChildCount() > 3 || !node.Child(0) || !thenBlock || HasNull(*thenBlock) ||
            (elseNode && !elseIsIf && HasNull(*elseNode)))
            return false;
        const auto branch = static_cast<std::uint32_t>(m_body.statements.size());
        {
            Statement& statement = m_body.statements.emplace_back();
            statement.op = StatementOp::Branch;
            statement.node = &node;
            statement.current = current;
        }
        m_body.statements[branch].expression = MakeExpression(*node.Child(0));
        MakeBlock(thenBlock->Children());
        if (!elseNode) {
            m_body.statements[branch].target = static_cast<std::uint32_t>(m_body.statements.size());
            return true;
        }
        const auto jump = static_cast<std::uint32_t>(m_body.statements.size());
        {
            Statement& statement = m_body.statements.emplace_back();
            statement.op = StatementOp::Jump;
            statement.node = &node;
            statement.current = false;
        }
        m_body.statements[branch].target = jump + 1;
        if (elseIsIf)
            MakeStatement(*elseNode, false);
        else
            MakeBlock(elseNode->Children());
        m_body.statements[jump].target = static_cast<std::uint32_t>(m_body.statements.size());
        return true;
    }

    static bool HasNull(const CNode& block)
    {
        for (const auto& child : block.Children())
            if (!child)
                return true;
        return false;
    }

    CFlatBody& m_body;
    const CVariableContainer& m_scope;
};

std::shared_ptr<CFlatBody> MakeFlatBody(CFunction& procedure)
{
    if (procedure.Kind() == NodeKind::ImportedFunction || !procedure.scope ||
        procedure.parameterIndexes.size() != procedure.parameters.size() || NeedsTree(procedure))
        return nullptr;
    for (const auto& child : procedure.Children())
        if (!child)
            return nullptr;
    auto body = std::make_shared<CFlatBody>();
    body->slotCount = procedure.scope->Count();
    for (std::uint32_t index : procedure.parameterIndexes)
        if (index >= body->slotCount)
            return nullptr;
    const std::vector<CFrameSlot>& slots = procedure.scope->FrameTemplate();
    for (std::uint32_t i = 0; i < slots.size(); ++i)
        if (slots[i].alias || !slots[i].source->IsEmpty())
            body->startSlots.push_back(i);
    CFlatMaker maker(*body, *procedure.scope);
    maker.MakeBlock(procedure.Children());
    body->last = procedure.ChildCount() ? procedure.Child(procedure.ChildCount() - 1) : nullptr;
    return body;
}

} // namespace VBE::Interpreter::vba_flat_detail
