// Making a body's flat form from the linked tree.

#include "vba/FlatForm.h"

#include "vba/BuiltinFunctions.h"
#include "vba/Interpreter.h"
#include "vba/InterpreterDetail.h"
#include "vba/TypeValue.h"

#include <algorithm>
#include <utility>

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

// Whether an Exit For in the subtree leaves a loop around it: one inside a
// For or For Each of its own ends that loop.
bool ExitsEnclosingFor(const CNode& node)
{
    if (node.Kind() == NodeKind::Exit)
        return static_cast<const CExit&>(node).kind == ExitFor;
    if (NodeAs<CFor>(&node) || NodeAs<CForEach>(&node))
        return false;
    for (const auto& child : node.Children())
        if (child && ExitsEnclosingFor(*child))
            return true;
    return false;
}

bool IsArithmetic(const CNode& node)
{
    return node.Kind() == NodeKind::BinaryOperator && static_cast<const CBinOpr&>(node).arithmetic &&
           node.ChildCount() == 2 && node.Child(0) && node.Child(1);
}

// a & b.
bool IsJoin(const CNode& node)
{
    return node.Kind() == NodeKind::BinaryOperator && !static_cast<const CBinOpr&>(node).arithmetic &&
           static_cast<const CBinOpr&>(node).op == u"&" && node.ChildCount() == 2 && node.Child(0) && node.Child(1);
}

// A chain of joins whose leftmost operand may name a variable (s & a & b):
// the tree's statement grows the text in place when that variable is the
// one stored into, whatever names it (a ByRef parameter may stand for it).
// A call, an element or a literal leftmost makes a new text either way.
bool JoinsOntoAVariable(const CNode& node)
{
    const CNode* left = &node;
    while (IsJoin(*left))
        left = left->Child(0);
    if (left->Kind() != NodeKind::Object)
        return false;
    const auto& path = static_cast<const CObject&>(*left);
    const CNode* first = path.ChildCount() == 1 && !path.startsWithDot ? path.Child(0) : nullptr;
    if (!first || first->Kind() != NodeKind::Call)
        return false;
    const auto& item = static_cast<const CCall&>(*first);
    return item.ChildCount() == 0 && !item.target && !item.enumField && !item.enumType;
}

bool IsModulo(const CNode& node)
{
    return node.Kind() == NodeKind::BinaryOperator && static_cast<const CBinOpr&>(node).op == u"%" &&
           node.ChildCount() == 2 && node.Child(0) && node.Child(1);
}

// A call of a built-in that only computes a value, every argument given by
// position, written as a one-item path: the tree evaluates its arguments
// and calls its handler, and so does the flat form.
const CCall* PureBuiltinCallOf(const CObject& path)
{
    const CNode* first = path.ChildCount() == 1 && !path.startsWithDot ? path.Child(0) : nullptr;
    if (!first || first->Kind() != NodeKind::Call)
        return nullptr;
    const auto& call = static_cast<const CCall&>(*first);
    if (call.builtin == CBuiltinFunctions::InvalidId || call.variableIndex != InvalidIndex || call.enumType ||
        call.enumField || call.ChildCount() == 0 || !IsPureBuiltin(call.builtin))
        return nullptr;
    for (const auto& argument : call.Children())
        if (!argument || argument->Kind() == NodeKind::Argument || argument->Kind() == NodeKind::NamedArgument)
            return nullptr;
    return &call;
}

// Chr and its aliases, which share its handler.
bool MakesCharacter(std::uint16_t id)
{
    const CBuiltinFunctions& table = CBuiltinFunctions::Instance();
    const CBuiltinFunctions::Handler chr = table.HandlerOf(table.FindFunctionID(u"CHR"));
    return chr && table.HandlerOf(id) == chr;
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
            } else if (const CCall* item = ElementOfLocal(path)) {
                MakeElement(expression, *item);
            } else if (const CCall* member = MemberOfLocal(path)) {
                MakeMethod(expression, static_cast<const CCall&>(*path.Child(0)).variableIndex, *member);
            } else if (const CCall* builtin = PureBuiltinCallOf(path)) {
                expression.op = ExprOp::Builtin;
                expression.call = builtin;
                for (const auto& argument : builtin->Children())
                    expression.arguments.emplace_back().flat = MakeBuiltinArgument(*argument);
            }
            break;
        }
        case NodeKind::BinaryOperator:
            if (IsArithmetic(node)) {
                const char16_t op = static_cast<const CBinOpr&>(node).arithmetic;
                expression.op = op == u'+' ? ExprOp::Add : op == u'-' ? ExprOp::Subtract : ExprOp::Multiply;
                expression.left = MakeExpression(*node.Child(0));
                expression.right = MakeExpression(*node.Child(1));
            } else if (IsModulo(node)) {
                expression.op = ExprOp::Modulo;
                expression.left = MakeExpression(*node.Child(0));
                expression.right = MakeExpression(*node.Child(1));
            } else if (IsJoin(node)) {
                expression.op = ExprOp::Join;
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

    // An argument of a built-in: a method's result or an element goes to
    // it as the tree gives it (an object stays one).
    const Expr* MakeBuiltinArgument(const CNode& argument)
    {
        const Expr* made = MakeExpression(argument);
        if (made->op != ExprOp::Method && made->op != ExprOp::Element)
            return made;
        Expr& tree = m_body.expressions.emplace_back();
        tree.node = &argument;
        return &tree;
    }

    void MakeBlock(const std::vector<NodePtr>& nodes)
    {
        for (const auto& node : nodes)
            MakeStatement(*node, true);
    }

private:
    // `a(i)` on a variable: an element of an array the variable may hold.
    static bool MayPassAnElement(const CNode& argument)
    {
        if (argument.Kind() != NodeKind::Object)
            return false;
        const auto& path = static_cast<const CObject&>(argument);
        const CNode* first = path.ChildCount() == 1 && !path.startsWithDot ? path.Child(0) : nullptr;
        if (!first || first->Kind() != NodeKind::Call)
            return false;
        const auto& item = static_cast<const CCall&>(*first);
        return !item.target && !item.enumField && !item.enumType && item.ChildCount() > 0 && !PureBuiltinCallOf(path);
    }

    // A call of a built-in that only computes a value (Mid(s, 2)), no
    // procedure of the project hiding it: it gives a plain value.
    static bool IsPureBuiltinArgument(const CNode& argument)
    {
        if (argument.Kind() != NodeKind::Object)
            return false;
        const CCall* call = PureBuiltinCallOf(static_cast<const CObject&>(argument));
        return call && !call->target;
    }

    // A number literal or a variable of the call, alone or in + - * of two
    // such: an index read without running code.
    bool IsPlainIndex(const CNode& node) const
    {
        if (node.Kind() == NodeKind::Value)
            return node.Value().Type() == VariantType::Number;
        if (node.Kind() == NodeKind::Object)
            return static_cast<const CObject&>(node).plainVariable < m_body.slotCount;
        return IsArithmetic(node) && (node.Child(0)->Kind() == NodeKind::Value || node.Child(0)->Kind() == NodeKind::Object) &&
               (node.Child(1)->Kind() == NodeKind::Value || node.Child(1)->Kind() == NodeKind::Object) &&
               IsPlainIndex(*node.Child(0)) && IsPlainIndex(*node.Child(1));
    }

    // a(i) or a(i, j) with a a variable of the call and plain indexes: the
    // item; else null.
    const CCall* ElementOfLocal(const CObject& path) const
    {
        const CNode* first = path.ChildCount() == 1 && !path.startsWithDot ? path.Child(0) : nullptr;
        if (!first || first->Kind() != NodeKind::Call)
            return nullptr;
        const auto& item = static_cast<const CCall&>(*first);
        if (item.target || item.enumField || item.enumType || item.variableIndex >= m_body.slotCount ||
            item.ChildCount() == 0 || item.ChildCount() > 2)
            return nullptr;
        for (const auto& index : item.Children())
            if (!index || !IsPlainIndex(*index))
                return nullptr;
        return &item;
    }

    void MakeElement(Expr& expression, const CCall& item)
    {
        expression.op = ExprOp::Element;
        expression.slot = item.variableIndex;
        expression.call = &item;
        expression.left = MakeExpression(*item.Child(0));
        expression.right = item.ChildCount() == 2 ? MakeExpression(*item.Child(1)) : nullptr;
    }

    // o.Name(args) with o a variable of the call: the item naming the
    // member, when every argument is given by position and none is an
    // array element (which the tree's call holds its array for); else null.
    const CCall* MemberOfLocal(const CObject& path) const
    {
        if (path.ChildCount() != 2 || path.startsWithDot || !path.Child(0) || !path.Child(1) ||
            path.Child(0)->Kind() != NodeKind::Call || path.Child(1)->Kind() != NodeKind::Call)
            return nullptr;
        const auto& first = static_cast<const CCall&>(*path.Child(0));
        const auto& member = static_cast<const CCall&>(*path.Child(1));
        if (first.ChildCount() != 0 || first.target || first.enumField || first.enumType ||
            first.variableIndex >= m_body.slotCount || member.name.empty())
            return nullptr;
        for (const auto& argument : member.Children())
            if (!argument || argument->Kind() == NodeKind::Argument || argument->Kind() == NodeKind::NamedArgument ||
                MayPassAnElement(*argument))
                return nullptr;
        return &member;
    }

    void MakeMethod(Expr& expression, std::uint32_t slot, const CCall& member)
    {
        expression.op = ExprOp::Method;
        expression.slot = slot;
        expression.call = &member;
        for (const auto& argument : member.Children())
            MakeArgument(expression, *argument);
        expression.argumentCount = static_cast<std::uint32_t>(expression.arguments.size());
    }

    // One argument given by position: a plain variable passes an alias of
    // itself, as the tree binds it; a constant passes its value.
    FlatArgument& MakeArgument(Expr& expression, const CNode& argument)
    {
        FlatArgument& flat = expression.arguments.emplace_back();
        flat.node = &argument;
        if (argument.Kind() == NodeKind::Object) {
            const std::uint32_t slot = static_cast<const CObject&>(argument).plainVariable;
            const CVariable* variable = slot < m_body.slotCount ? m_scope.At(slot) : nullptr;
            if (variable && !variable->isConstant) {
                flat.aliasSlot = slot;
                expression.treeArguments = true;
                return flat;
            }
        }
        // Operators, number literals and pure built-ins give plain values,
        // as the tree binds them; the rest may pass an alias or an object.
        if (IsArithmetic(argument) || IsPureBuiltinArgument(argument) ||
            (argument.Kind() == NodeKind::Value && argument.Value().Type() == VariantType::Number)) {
            const Expr* made = MakeExpression(argument);
            flat.flat = made;
            // a - b is a + (-b) exactly, so both take the one addition.
            if ((made->op == ExprOp::Add || made->op == ExprOp::Subtract) && made->left->op == ExprOp::Local &&
                made->right->op == ExprOp::Number) {
                flat.stepSlot = made->left->slot;
                flat.step = made->op == ExprOp::Add ? made->right->number : -made->right->number;
            }
        } else
            expression.treeArguments = true;
        return flat;
    }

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
            MakeArgument(expression, *argument);
            // An array element passed by reference holds its array until
            // the call ends, which the tree's call sees to: the flat call
            // keeps no such guard, so calls of every other shape pay none.
            if (MayPassAnElement(*argument))
                expression.treeCall = true;
        }
        expression.argumentCount = static_cast<std::uint32_t>(expression.arguments.size());
        const CFunction* target = call.target;
        if (!target || expression.treeCall)
            return;
        bool quietAfter = true;
        bool byValLater = false;
        for (std::size_t i = expression.arguments.size(); i-- > 0;) {
            FlatArgument& argument = expression.arguments[i];
            const bool byVal = i < target->parameters.size() && target->parameters[i] && target->parameters[i]->byVal;
            argument.valueNow = quietAfter && argument.aliasSlot != InvalidIndex && byVal;
            quietAfter = quietAfter && (argument.aliasSlot != InvalidIndex ||
                                        (argument.flat && argument.flat->op == ExprOp::Number));
            // A value bound now needs no second look; a link given to a
            // ByRef parameter stays one.
            byValLater = byValLater || (byVal && !argument.flat && !argument.valueNow);
        }
        expression.treeArguments = byValLater;
        NoteTypedArguments(expression, *target);
        expression.bindsPlainly = !expression.treeArguments && !expression.checkTypes && !expression.convertTypes;
    }

    // Where the arguments given to parameters of value types are checked:
    // a local variable of the parameter's type passed by reference stays a
    // link and a
    // number literal is known now, so neither costs the call anything; any
    // other value is checked as it is bound, and converted once the
    // procedure is entered when it does not hold its type; a link (a
    // variable that may hold an object, or one a ByVal parameter takes the
    // value of later) is checked once the procedure is entered.
    void NoteTypedArguments(Expr& expression, const CFunction& target) const
    {
        for (const CTypedParameter& typed : target.typedParameters) {
            std::size_t position = 0;
            while (position < target.parameterIndexes.size() && target.parameterIndexes[position] != typed.index)
                ++position;
            if (position >= expression.arguments.size())
                continue;
            FlatArgument& argument = expression.arguments[position];
            const bool byVal = target.parameters[position] && target.parameters[position]->byVal;
            if (argument.aliasSlot != InvalidIndex && !byVal) {
                const CVariable* variable = m_scope.At(argument.aliasSlot);
                // A parameter of a value type may itself be a link to a
                // caller's variable, which can come to hold an object; a
                // variable of another type may hold what needs converting.
                if (variable && !variable->isParameter && variable->typeCode == typed.code)
                    continue;
            }
            if (argument.flat && argument.flat->op == ExprOp::Number) {
                if (!HoldsItsType(_st_variant(argument.flat->number), typed.code))
                    expression.convertTypes = true;
            } else {
                argument.checkType = typed.code;
                expression.checkTypes = true;
            }
        }
    }

    void MakeStatement(const CNode& node, bool current)
    {
        if (node.Kind() == NodeKind::Block && NodeAs<CIf>(&node) && MakeIf(node, current))
            return;
        if (node.Kind() == NodeKind::Block && NodeAs<CFor>(&node) && MakeFor(static_cast<const CFor&>(node), current))
            return;
        if (const auto* select = NodeAs<CSelectCase>(&node); select && MakeSelect(*select, current))
            return;
        if (node.Kind() == NodeKind::Block && NodeAs<CForEach>(&node) &&
            MakeForEach(static_cast<const CForEach&>(node), current))
            return;
        Statement& statement = m_body.statements.emplace_back();
        statement.node = &node;
        statement.current = current;
        if (m_loops && node.Kind() == NodeKind::Exit && static_cast<const CExit&>(node).kind == ExitFor) {
            statement.op = StatementOp::ExitFor;
            return;
        }
        // An Exit For the tree throws from inside this statement would pass
        // the flat loop by.
        if (m_loops && ExitsEnclosingFor(node))
            m_exitsLoop = true;
        if (node.Kind() == NodeKind::Object && LinkedCallOf(static_cast<const CObject&>(node))) {
            statement.expression = MakeExpression(node);
            statement.op = StatementOp::Call;
            return;
        }
        if (node.Kind() != NodeKind::Assign)
            return;
        const auto& assign = static_cast<const CAssign&>(node);
        const CNode* target = assign.Child(0);
        if (assign.isSet || assign.ChildCount() != 2 || !assign.Child(1) || !target ||
            target->Kind() != NodeKind::Object)
            return;
        const auto& path = static_cast<const CObject&>(*target);
        const CNode& source = *assign.Child(1);
        if (path.plainVariable == InvalidIndex) {
            MakeStoreElement(statement, path, source);
            return;
        }
        if (path.plainVariable >= m_body.slotCount)
            return;
        const CVariable* variable = m_scope.At(path.plainVariable);
        // Only "&" may grow a text in place: the append form, or the tree.
        if (source.Kind() == NodeKind::BinaryOperator && !static_cast<const CBinOpr&>(source).arithmetic &&
            !IsModulo(source) && (!IsJoin(source) || JoinsOntoAVariable(source))) {
            MakeAppend(statement, path, variable, source);
            return;
        }
        const bool numberInPlace =
            variable && !variable->isConstant && (variable->typeCode == TypeVariant || variable->typeCode == TypeDouble);
        const Expr* value = MakeExpression(source);
        // MakeExpression adds no statements: the reference still holds.
        statement.op = StatementOp::Assign;
        statement.slot = path.plainVariable;
        statement.numberInPlace = numberInPlace;
        statement.expression = value;
    }

    // a(i) = value: "&" and the other operators but + - * Mod stay the
    // tree's, as they do for a plain variable.
    void MakeStoreElement(Statement& statement, const CObject& target, const CNode& source)
    {
        const CCall* item = ElementOfLocal(target);
        if (!item || (source.Kind() == NodeKind::BinaryOperator && !IsArithmetic(source) && !IsModulo(source)))
            return;
        const CVariable* variable = m_scope.At(item->variableIndex);
        Expr& element = m_body.expressions.emplace_back();
        element.node = &target;
        MakeElement(element, *item);
        // MakeExpression adds no statements: the reference still holds.
        statement.expression = MakeExpression(source);
        statement.end = &element;
        statement.op = StatementOp::StoreElement;
        statement.numberInPlace =
            variable && (variable->typeCode == TypeVariant || variable->typeCode == TypeDouble);
    }

    // s = s & piece: s a plain String or Variant variable that is no
    // constant, the piece running no code; any other join stays the tree's.
    void MakeAppend(Statement& statement, const CObject& target, const CVariable* variable, const CNode& join)
    {
        if (!variable || variable->isConstant ||
            (variable->typeCode != TypeVariant && variable->typeCode != TypeString) ||
            static_cast<const CBinOpr&>(join).op != u"&" || join.ChildCount() != 2 || !join.Child(0) ||
            !join.Child(1) || join.Child(0)->Kind() != NodeKind::Object ||
            static_cast<const CObject&>(*join.Child(0)).plainVariable != target.plainVariable)
            return;
        std::vector<std::uint32_t> slots;
        if (!RunsNoCode(*join.Child(1), slots))
            return;
        for (std::uint32_t slot : slots)
            if (slot >= m_body.slotCount)
                return;
        const std::vector<std::uint32_t>* pieceSlots = &m_body.pieceSlots.emplace_back(std::move(slots));
        const Expr* piece = MakeExpression(*join.Child(1));
        statement.op = StatementOp::Append;
        statement.slot = target.plainVariable;
        statement.join = &join;
        statement.pieceSlots = pieceSlots;
        statement.expression = piece;
        statement.character =
            piece->op == ExprOp::Builtin && piece->arguments.size() == 1 && MakesCharacter(piece->call->builtin);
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

    // False for a malformed Select Case, which the tree runs (and reports):
    // its children are the selector, then a test and its block for each
    // Case, and a last block alone for Case Else.
    bool MakeSelect(const CSelectCase& select, bool current)
    {
        if (select.ChildCount() < 2 || !select.Child(0))
            return false;
        for (std::size_t i = 1; i < select.ChildCount(); i += 2) {
            const CNode* test = select.Child(i);
            if (!test)
                return false;
            if (!NodeAs<CCase>(test) && !NodeAs<CCaseIs>(test)) {
                // Case Else: a block, the last child.
                if (i + 1 != select.ChildCount() || HasNull(*test))
                    return false;
                break;
            }
            const CNode* block = i + 1 < select.ChildCount() ? select.Child(i + 1) : nullptr;
            if (!block || HasNull(*block) || test->ChildCount() == 0 || HasNull(*test))
                return false;
            if (NodeAs<CCaseIs>(test) && test->ChildCount() != 1)
                return false;
            for (const auto& value : test->Children())
                if (NodeAs<CCaseIs>(value.get()) || NodeAs<CCase>(value.get()) ||
                    (NodeAs<CTo>(value.get()) && (value->ChildCount() != 2 || HasNull(*value))))
                    return false;
        }
        const auto at = static_cast<std::uint32_t>(m_body.statements.size());
        {
            Statement& statement = m_body.statements.emplace_back();
            statement.op = StatementOp::Select;
            statement.node = &select;
            statement.current = current;
        }
        const Expr* selector = MakeExpression(*select.Child(0));
        const auto armsAt = static_cast<std::uint32_t>(m_body.selects.size());
        std::vector<CaseArm>& arms = m_body.selects.emplace_back();
        std::vector<std::uint32_t> jumps;
        std::uint32_t otherwise = InvalidIndex;
        for (std::size_t i = 1; i < select.ChildCount(); i += 2) {
            const CNode& test = *select.Child(i);
            if (const auto* caseIs = NodeAs<CCaseIs>(&test)) {
                arms.emplace_back().tests.push_back({MakeExpression(*test.Child(0)), nullptr, caseIs->code});
            } else if (NodeAs<CCase>(&test)) {
                CaseArm& arm = arms.emplace_back();
                for (const auto& value : test.Children()) {
                    if (NodeAs<CTo>(value.get()))
                        arm.tests.push_back({MakeExpression(*value->Child(0)), MakeExpression(*value->Child(1)), 0});
                    else
                        arm.tests.push_back({MakeExpression(*value), nullptr, CompareEqual});
                }
            } else {
                otherwise = static_cast<std::uint32_t>(m_body.statements.size());
                MakeBlock(test.Children());
                break;
            }
            arms.back().target = static_cast<std::uint32_t>(m_body.statements.size());
            MakeBlock(select.Child(i + 1)->Children());
            // The last arm's block ends at the End Select by itself.
            if (i + 2 < select.ChildCount()) {
                jumps.push_back(static_cast<std::uint32_t>(m_body.statements.size()));
                Statement& jump = m_body.statements.emplace_back();
                jump.op = StatementOp::Jump;
                jump.node = &select;
                jump.current = false;
            }
        }
        const auto past = static_cast<std::uint32_t>(m_body.statements.size());
        for (std::uint32_t jump : jumps)
            m_body.statements[jump].target = past;
        Statement& statement = m_body.statements[at];
        statement.expression = selector;
        statement.arms = armsAt;
        statement.target = otherwise != InvalidIndex ? otherwise : past;
        return true;
    }

    // False for a loop the tree runs: a malformed one, a counter that is no
    // plain variable of the call, or an Exit For the tree would throw from
    // inside a statement of its body.
    bool MakeFor(const CFor& loop, bool current)
    {
        const bool hasStep = loop.ChildCount() == 4;
        const CNode* block = loop.ChildCount() >= 3 ? loop.Child(hasStep ? 3 : 2) : nullptr;
        if (loop.ChildCount() < 3 || loop.ChildCount() > 4 || !loop.Child(0) || !loop.Child(1) ||
            (hasStep && !loop.Child(2)) || !block || HasNull(*block) || loop.counterIndex >= m_body.slotCount)
            return false;
        const std::size_t mark = m_body.statements.size();
        const auto at = static_cast<std::uint32_t>(mark);
        {
            Statement& statement = m_body.statements.emplace_back();
            statement.op = StatementOp::For;
            statement.node = &loop;
            statement.current = current;
            statement.slot = loop.counterIndex;
        }
        const Expr* start = MakeExpression(*loop.Child(0));
        const Expr* end = MakeExpression(*loop.Child(1));
        const Expr* step = hasStep ? MakeExpression(*loop.Child(2)) : nullptr;
        const bool outerExits = std::exchange(m_exitsLoop, false);
        ++m_loops;
        MakeBlock(block->Children());
        --m_loops;
        if (std::exchange(m_exitsLoop, outerExits)) {
            m_body.statements.resize(mark);
            return false;
        }
        Statement& statement = m_body.statements[at];
        statement.expression = start;
        statement.end = end;
        statement.step = step;
        statement.target = static_cast<std::uint32_t>(m_body.statements.size());
        return true;
    }

    // False for a malformed loop, which the tree runs (and reports).
    bool MakeForEach(const CForEach& loop, bool current)
    {
        if (loop.ChildCount() != 3 || !loop.Child(0) || !loop.Child(1) || !loop.Child(2) || HasNull(*loop.Child(2)))
            return false;
        const auto at = static_cast<std::uint32_t>(m_body.statements.size());
        {
            Statement& statement = m_body.statements.emplace_back();
            statement.op = StatementOp::ForEach;
            statement.node = &loop;
            statement.current = current;
        }
        // The passes catch an Exit For the tree throws from the body: it
        // ends this loop, never one around it.
        const bool outerExits = std::exchange(m_exitsLoop, false);
        ++m_loops;
        MakeBlock(loop.Child(2)->Children());
        --m_loops;
        m_exitsLoop = outerExits;
        m_body.statements[at].target = static_cast<std::uint32_t>(m_body.statements.size());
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
    // Flat For loops around the statement being made.
    unsigned m_loops = 0;
    // A statement of the innermost flat loop's body throws an Exit For.
    bool m_exitsLoop = false;
};

// Whether every piece of the body is flat, with the slots its pieces name
// added to `slots`: a statement or an expression the tree runs, an append
// (whose other cases the tree runs), or a call with an argument only the
// tree binds may name any variable. A method call hands any call it does
// not take itself to the tree whole, so it never closes a body. With
// `elementsFlat` an element read or store counts as flat: the tree takes
// one only when it is out of bounds or holds what the flat form leaves
// alone, and reads the level's context then, which makes the level.
bool IsClosed(const Expr& expression, std::vector<std::uint32_t>& slots, bool elementsFlat)
{
    switch (expression.op) {
    case ExprOp::Number: return true;
    case ExprOp::Local: slots.push_back(expression.slot); return true;
    case ExprOp::Tree:
    case ExprOp::Method: return false;
    // Its fallback is the tree's, which reads the call's context.
    case ExprOp::Element:
        if (!elementsFlat)
            return false;
        break;
    case ExprOp::Call:
        if (expression.treeCall)
            return false;
        break;
    default: break;
    }
    if ((expression.left && !IsClosed(*expression.left, slots, elementsFlat)) ||
        (expression.right && !IsClosed(*expression.right, slots, elementsFlat)))
        return false;
    for (const FlatArgument& argument : expression.arguments) {
        if (argument.aliasSlot != InvalidIndex)
            slots.push_back(argument.aliasSlot);
        else if (!argument.flat || !IsClosed(*argument.flat, slots, elementsFlat))
            return false;
    }
    return true;
}

bool IsClosed(const CFlatBody& body, std::vector<std::uint32_t>& slots, bool elementsFlat)
{
    for (const Statement& statement : body.statements) {
        switch (statement.op) {
        case StatementOp::Tree:
        case StatementOp::Append:
        case StatementOp::ForEach: return false;
        case StatementOp::StoreElement:
            if (!elementsFlat)
                return false;
            break;
        case StatementOp::Assign:
        case StatementOp::For: slots.push_back(statement.slot); break;
        default: break;
        }
        for (const Expr* expression : {statement.expression, statement.end, statement.step})
            if (expression && !IsClosed(*expression, slots, elementsFlat))
                return false;
        if (statement.arms != InvalidIndex)
            for (const CaseArm& arm : body.selects[statement.arms])
                for (const CaseTest& test : arm.tests)
                    for (const Expr* expression : {test.value, test.upper})
                        if (expression && !IsClosed(*expression, slots, elementsFlat))
                            return false;
    }
    return true;
}

// Marks the body light and closed when it is, with the slots a call of a
// closed one starts.
void FindOwnSlots(const CFunction& procedure, CFlatBody& body)
{
    std::vector<std::uint32_t> slots(procedure.parameterIndexes);
    if (!procedure.isSub && procedure.resultIndex < body.slotCount)
        slots.push_back(procedure.resultIndex);
    // The tree may read any slot for an element it takes: such a body is
    // light, never closed.
    std::vector<std::uint32_t> named;
    body.light = IsClosed(body, named, true);
    if (!IsClosed(body, slots, false))
        return;
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    if (!slots.empty() && slots.back() >= body.slotCount)
        return;
    for (std::uint32_t slot : body.copySlots)
        if (std::binary_search(slots.begin(), slots.end(), slot) &&
            std::find(procedure.parameterIndexes.begin(), procedure.parameterIndexes.end(), slot) ==
                procedure.parameterIndexes.end())
            body.ownCopySlots.push_back(slot);
    for (std::uint32_t slot : slots)
        if (body.startFrame[slot].IsAlias() || !body.startFrame[slot].IsEmpty())
            body.ownStartSlots.push_back(slot);
    body.ownSlots = std::move(slots);
    body.closed = true;
}

// Values that hold no text, reference, array or object of their own.
bool OwnsNothing(const _st_variant& value)
{
    switch (value.Type()) {
    case VariantType::Number:
    case VariantType::Boolean:
    case VariantType::Date:
    case VariantType::Error:
    case VariantType::Empty: return true;
    default: return false;
    }
}

// The statement a run lands on at `at`, past the jumps found there.
std::uint32_t PastJumps(const std::vector<Statement>& statements, std::uint32_t at)
{
    while (at < statements.size() && statements[at].op == StatementOp::Jump)
        at = statements[at].target;
    return at;
}

// Each statement's next one, and a Branch's target, past the jumps there:
// a Jump is no current statement and runs nothing, so going straight to
// where it leads is the same run.
void LinkNextStatements(CFlatBody& body)
{
    std::vector<Statement>& statements = body.statements;
    for (std::uint32_t i = 0; i < statements.size(); ++i) {
        Statement& statement = statements[i];
        statement.next = PastJumps(statements, i + 1);
        if (statement.op == StatementOp::Branch || statement.op == StatementOp::Select)
            statement.target = PastJumps(statements, statement.target);
        if (statement.arms != InvalidIndex)
            for (CaseArm& arm : body.selects[statement.arms])
                arm.target = PastJumps(statements, arm.target);
    }
}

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
    if (slots.size() != body->slotCount)
        return nullptr;
    body->startFrame.resize(slots.size());
    for (std::uint32_t i = 0; i < slots.size(); ++i) {
        const CFrameSlot& start = slots[i];
        const CVariable* variable = procedure.scope->At(i);
        // A per-call untyped local (the result of a Function, a Dim with no
        // type) starts from its own variable, which linking empties and no
        // running code writes: it starts Empty, settled here once rather
        // than checked on every call.
        const bool settledEmpty = variable && variable->perCall && !variable->isConstant && !variable->isArray &&
                                  start.source == &variable->value && start.source->IsEmpty();
        if (start.alias)
            body->startFrame[i].SetIndirect(const_cast<_st_variant&>(*start.source));
        else if (!settledEmpty && (!variable || start.source == &variable->value || !OwnsNothing(*start.source)))
            body->copySlots.push_back(i);
        else
            body->startFrame[i] = *start.source;
    }
    body->frameSlots = procedure.scope->FrameSlots();
    for (std::uint32_t slot : body->frameSlots)
        if (body->startFrame[slot].IsAlias() || !body->startFrame[slot].IsEmpty())
            body->frameStartSlots.push_back(slot);
    // Only a name that stands for a Type here: a class or object type
    // costs its calls no lookup.
    body->typeResult = !procedure.isSub && vba_interpreter_detail::IsUserTypeName(procedure.resultType.typeName) &&
                       MakeTypeValue(procedure, procedure.resultType.typeName);
    body->byValParameters = std::any_of(procedure.parameters.begin(), procedure.parameters.end(),
                                        [](const auto& parameter) { return parameter && parameter->byVal; });
    body->typedParameters = !procedure.typedParameters.empty();
    CFlatMaker maker(*body, *procedure.scope);
    maker.MakeBlock(procedure.Children());
    LinkNextStatements(*body);
    body->last = procedure.ChildCount() ? procedure.Child(procedure.ChildCount() - 1) : nullptr;
    FindOwnSlots(procedure, *body);
    return body;
}

} // namespace VBE::Interpreter::vba_flat_detail
