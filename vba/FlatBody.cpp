#include "vba/FlatBody.h"

#include "vba/CallGuards.h"
#include "vba/Interpreter.h"
#include "vba/Operators.h"

#include <deque>
#include <utility>
#include <vector>

namespace VBE::Interpreter {

namespace vba_flat_detail {

using namespace VBE::Nodes;

enum class ExprOp : std::uint8_t { Number, Local, Add, Subtract, Multiply, Compare, Call, Tree };

struct Expr;

// An argument of a call: a flat expression whose result is a plain value,
// or a node bound as the tree binds it (a variable passes an alias).
struct FlatArgument {
    const Expr* flat = nullptr;
    const CNode* node = nullptr;
};

struct Expr {
    ExprOp op = ExprOp::Tree;
    // The comparison code.
    std::uint8_t code = 0;
    // Some argument binds through the tree and may pass an alias.
    bool treeArguments = false;
    // The call needs what only the tree's call does (an omitted argument).
    bool treeCall = false;
    std::uint32_t slot = 0;
    double number = 0;
    const Expr* left = nullptr;
    const Expr* right = nullptr;
    const CNode* node = nullptr;
    // Call: the item naming the procedure, and its arguments.
    const CCall* call = nullptr;
    std::vector<FlatArgument> arguments;
};

// The body's statements in one list run from the top: an If is a branch
// over its Then part, with a jump over the Else part at the Then part's end.
enum class StatementOp : std::uint8_t { Branch, Jump, Assign, Tree };

struct Statement {
    StatementOp op = StatementOp::Tree;
    // Becomes the current statement while it runs; an ElseIf does not (as
    // in the tree, its condition runs under its If).
    bool current = true;
    // Assign: a number may go straight into the slot (a Variant or Double
    // variable that is no constant).
    bool numberInPlace = false;
    std::uint32_t slot = 0;
    // Branch: where to go when the condition fails; Jump: where to go.
    std::uint32_t target = 0;
    const CNode* node = nullptr;
    // Branch: the condition; Assign: the value.
    const Expr* expression = nullptr;
};

} // namespace vba_flat_detail

class CFlatBody {
public:
    // Expressions never move: statements and calls point at them.
    std::deque<vba_flat_detail::Expr> expressions;
    std::vector<vba_flat_detail::Statement> statements;
    // The body's last statement, current once the body has run (as after
    // the tree's walk).
    const CNode* last = nullptr;
    // The scope's size when the form was made; a call whose frame differs
    // goes through the tree.
    std::size_t slotCount = 0;
    // The slots a call's frame does not start empty in: aliases of shared
    // variables and copies of typed, constant or array starting values.
    // Linking alone sets these starting values, and linking makes the form
    // again.
    std::vector<std::uint32_t> startSlots;
};

namespace vba_flat_detail {

// ---- Making the flat form ----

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
            if (!argument || argument->Kind() == NodeKind::Argument) {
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

// ---- Running it ----

// Evaluates as the tree's operands do: a plain number comes back in
// `number` (true); any other result in `value` (false), an object as its
// default member's value. `frame` holds the running call's locals.
bool Evaluate(const Expr& expression, _st_variant* frame, double& number, _st_variant& value);

// The left operand was no plain number: its value is in `value`.
[[gnu::noinline]] bool ArithmeticFromLeftValue(const Expr& expression, _st_variant* frame, _st_variant& value)
{
    _st_variant left = std::move(value);
    _st_variant right;
    double b = 0;
    if (Evaluate(*expression.right, frame, b, right))
        right = b;
    value = ApplyOperator(static_cast<const CBinOpr&>(*expression.node).op, left, right, *expression.node);
    return false;
}

// The right operand was no plain number: its value is in `value`.
[[gnu::noinline]] bool ArithmeticFromRightValue(const Expr& expression, double a, _st_variant& value)
{
    const _st_variant left(a);
    const _st_variant right = std::move(value);
    value = ApplyOperator(static_cast<const CBinOpr&>(*expression.node).op, left, right, *expression.node);
    return false;
}

bool ArithmeticOperands(const Expr& expression, _st_variant* frame, double& number, _st_variant& value)
{
    double a = 0;
    if (!Evaluate(*expression.left, frame, a, value))
        return ArithmeticFromLeftValue(expression, frame, value);
    double b = 0;
    if (!Evaluate(*expression.right, frame, b, value))
        return ArithmeticFromRightValue(expression, a, value);
    number = expression.op == ExprOp::Add ? a + b : expression.op == ExprOp::Subtract ? a - b : a * b;
    return true;
}

// A number or a variable holding one, read without side effects.
[[gnu::always_inline]] inline bool PlainNumber(const Expr& expression, const _st_variant* frame, double& number)
{
    if (expression.op == ExprOp::Number) {
        number = expression.number;
        return true;
    }
    if (expression.op == ExprOp::Local && frame[expression.slot].Type() == VariantType::Number) {
        number = frame[expression.slot].ToDouble();
        return true;
    }
    return false;
}

[[gnu::always_inline]] inline bool Arithmetic(const Expr& expression, _st_variant* frame, double& number,
                                              _st_variant& value)
{
    double a = 0;
    double b = 0;
    // Two plain operands (n - 1) need no call of their own.
    if (PlainNumber(*expression.left, frame, a) && PlainNumber(*expression.right, frame, b)) {
        number = expression.op == ExprOp::Add ? a + b : expression.op == ExprOp::Subtract ? a - b : a * b;
        return true;
    }
    return ArithmeticOperands(expression, frame, number, value);
}

[[gnu::noinline]] bool CompareValues(const Expr& expression, _st_variant* frame)
{
    double a = 0;
    double b = 0;
    _st_variant left;
    _st_variant right;
    const bool leftNumber = Evaluate(*expression.left, frame, a, left);
    const bool rightNumber = Evaluate(*expression.right, frame, b, right);
    if (leftNumber && rightNumber)
        return CompareNumbers(a, expression.code, b);
    return CompareEvaluated(leftNumber, a, left, rightNumber, b, right, expression.code, *expression.node);
}

[[gnu::always_inline]] inline bool CompareOperands(const Expr& expression, _st_variant* frame)
{
    double a = 0;
    double b = 0;
    if (PlainNumber(*expression.left, frame, a) && PlainNumber(*expression.right, frame, b))
        return CompareNumbers(a, expression.code, b);
    return CompareValues(expression, frame);
}

void RunStatements(const CFlatBody& body, _st_variant* frame, CCallContext& context);

// The body's statements as the running procedure; Exit Function, Property
// or Sub ends them.
[[gnu::always_inline]] inline void RunStatementsOf(CEngine& engine, CFunction& procedure, const CFlatBody& body,
                                                   CCallContext& context, _st_variant* frame)
{
    engine.PushFunction(&procedure);
    struct PopFunction {
        CEngine& engine;
        ~PopFunction() { engine.PushFunction(nullptr); }
    } pop{engine};
    try {
        RunStatements(body, frame, context);
    } catch (const CExitException& exit) {
        if (exit.kind != ExitFunction && exit.kind != ExitProperty && exit.kind != ExitSub)
            throw;
    }
}

// The procedure's frame is pushed and its arguments bound; runs it in a
// context of its own and takes the result.
[[gnu::always_inline]] inline bool RunCall(CEngine& engine, CFunction& procedure, CFlatBody& body,
                                           const Expr& expression, Spreadsheet::Book* book, _st_variant* frame,
                                           double& number, _st_variant& value)
{
    const std::size_t count = body.slotCount;
    const CCallLevel level(engine);
    if (!level.Entered())
        return false;
    CCallContext& context = engine.LevelContext(engine.callDepth);
    context.book = book;
    context.scope = procedure.scope.get();
    context.locals.View(frame, count);
    context.currentStatement = nullptr;
    context.inErrorHandler = false;
    context.withObjects.clear();
    CContextScope pushed(engine, context);
    COnErrorRestore restore(engine);
    if (expression.treeArguments) {
        // ByVal takes the value once every argument has been evaluated.
        for (std::size_t i = 0; i < procedure.parameters.size(); ++i) {
            _st_variant& slot = frame[procedure.parameterIndexes[i]];
            if (slot.IsAlias() && procedure.parameters[i]->byVal) {
                _st_variant held = slot;
                slot.Clear();
                slot = std::move(held);
            }
        }
    }
    engine.ClearLastError();
    RunStatementsOf(engine, procedure, body, context, frame);
    bool plain = false;
    if (!procedure.isSub && procedure.resultIndex < count) {
        _st_variant& result = frame[procedure.resultIndex];
        if (!result.IsAlias() && result.Type() == VariantType::Number) {
            number = result.ToDouble();
            plain = true;
        } else {
            value = std::move(result);
        }
    }
    engine.ClearLastError();
    return plain;
}

// A call of a procedure with a flat body, its arguments all given; any
// other goes through the tree's call.
[[gnu::noinline]] bool Call(const Expr& expression, _st_variant* frame, double& number, _st_variant& value)
{
    CFunction* procedure = expression.call->target;
    CFlatBody* body = procedure && !expression.treeCall ? FlatBodyOf(*procedure) : nullptr;
    CEngine& engine = CEngine::Instance();
    CCallContext* caller = engine.CurrentContext();
    const std::vector<CFrameSlot>* slots = body ? &procedure->scope->FrameTemplate() : nullptr;
    if (!body || !caller || expression.arguments.size() != procedure->parameters.size() ||
        slots->size() != body->slotCount) {
        if (!procedure) {
            value = EvaluatePlain(*expression.node);
            return false;
        }
        CallLinkedProcedure(*procedure, *expression.call, value);
    } else {
        // The frame starts as the scope's template says; arguments are
        // evaluated in the caller's context, left to right.
        const std::size_t count = body->slotCount;
        CFrameStack& frames = engine.Frames();
        _st_variant* callee = frames.Push(count);
        CFrameRelease release{frames, callee, count};
        for (std::uint32_t i : body->startSlots) {
            const CFrameSlot& start = (*slots)[i];
            if (start.alias)
                callee[i].SetIndirect(const_cast<_st_variant&>(*start.source));
            else if (!start.source->IsEmpty())
                callee[i] = *start.source;
        }
        for (std::size_t i = 0; i < expression.arguments.size(); ++i) {
            const FlatArgument& argument = expression.arguments[i];
            _st_variant& slot = callee[procedure->parameterIndexes[i]];
            if (!argument.flat) {
                BindArgumentInto(argument.node, slot);
                continue;
            }
            if (slot.IsAlias())
                slot.Clear();
            double given = 0;
            if (Evaluate(*argument.flat, frame, given, slot))
                slot = given;
        }
        if (RunCall(engine, *procedure, *body, expression, caller->book, callee, number, value))
            return true;
    }
    if (value.Type() == VariantType::Number) {
        number = value.ToDouble();
        return true;
    }
    if (value.Type() == VariantType::Object)
        value = DefaultMemberValue(value);
    return false;
}

bool Evaluate(const Expr& expression, _st_variant* frame, double& number, _st_variant& value)
{
    switch (expression.op) {
    case ExprOp::Number: number = expression.number; return true;
    case ExprOp::Local: {
        const _st_variant& local = frame[expression.slot];
        if (local.Type() == VariantType::Number) {
            number = local.ToDouble();
            return true;
        }
        break;
    }
    case ExprOp::Add:
    case ExprOp::Subtract:
    case ExprOp::Multiply: return Arithmetic(expression, frame, number, value);
    case ExprOp::Compare: value = _st_variant(CompareOperands(expression, frame)); return false;
    case ExprOp::Call: return Call(expression, frame, number, value);
    case ExprOp::Tree: break;
    }
    value = EvaluatePlain(*expression.node);
    return false;
}

[[gnu::always_inline]] inline bool Holds(const Expr& condition, _st_variant* frame)
{
    if (condition.op == ExprOp::Compare)
        return CompareOperands(condition, frame);
    double number = 0;
    _st_variant value;
    if (Evaluate(condition, frame, number, value))
        return _st_variant(number).ToBool();
    return value.ToBool();
}

[[gnu::noinline]] void StoreValue(const Statement& statement, _st_variant* frame, bool isNumber, double number,
                                  const _st_variant& value)
{
    const auto& target = static_cast<const CObject&>(*statement.node->Child(0));
    if (isNumber) {
        StoreAssigned(target, _st_variant(number), *statement.node);
        return;
    }
    const VariantType held = frame[statement.slot].Type();
    if (statement.numberInPlace && value.Type() == VariantType::Number && held != VariantType::Object &&
        held != VariantType::Array) {
        frame[statement.slot] = value.ToDouble();
        return;
    }
    StoreAssigned(target, value, *statement.node);
}

void RunStatements(const CFlatBody& body, _st_variant* frame, CCallContext& context)
{
    const Statement* statements = body.statements.data();
    const auto end = static_cast<std::uint32_t>(body.statements.size());
    std::uint32_t at = 0;
    while (at < end) {
        const Statement& statement = statements[at];
        if (statement.current)
            context.currentStatement = statement.node;
        switch (statement.op) {
        case StatementOp::Branch: at = Holds(*statement.expression, frame) ? at + 1 : statement.target; continue;
        case StatementOp::Jump: at = statement.target; continue;
        case StatementOp::Assign: {
            double number = 0;
            _st_variant value;
            const bool isNumber = Evaluate(*statement.expression, frame, number, value);
            _st_variant& slot = frame[statement.slot];
            const VariantType held = slot.Type();
            if (isNumber && statement.numberInPlace && held != VariantType::Object && held != VariantType::Array)
                slot = number;
            else
                StoreValue(statement, frame, isNumber, number, value);
            break;
        }
        case StatementOp::Tree: Execute(*statement.node); break;
        }
        ++at;
    }
    if (body.last)
        context.currentStatement = body.last;
}

} // namespace vba_flat_detail

CFlatBody* FlatBodyOf(Nodes::CFunction& procedure)
{
    if (!procedure.flatChecked) {
        procedure.flatBody = vba_flat_detail::MakeFlatBody(procedure);
        procedure.flatChecked = true;
    }
    return procedure.flatBody.get();
}

bool RunFlatBody(Nodes::CFunction& procedure, CFlatBody& body, CCallContext& context)
{
    CEngine& engine = CEngine::Instance();
    const COnErrorState& state = engine.OnErrorState();
    // Without a handler of its own an error leaves the body as it is; a
    // Resume Next from the code around it needs the tree's walk.
    if (context.scope != procedure.scope.get() || context.locals.size() != body.slotCount || state.mode != 1 ||
        !state.label.empty())
        return false;
    vba_flat_detail::RunStatementsOf(engine, procedure, body, context,
                                     body.slotCount ? &context.locals[0] : nullptr);
    return true;
}

} // namespace VBE::Interpreter
