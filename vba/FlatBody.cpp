// Running a body's flat form.

#include "vba/FlatBody.h"
#include "vba/FlatForm.h"

#include "vba/BuiltinFunctions.h"
#include "vba/Builtins.h"
#include "vba/CallGuards.h"
#include "vba/CallValues.h"
#include "vba/Interpreter.h"
#include "vba/Operators.h"
#include "vba/VbObject.h"

#include "foundation/Cast.h"
#include "foundation/SharedPtr.h"

#include <cstring>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace VBE::Interpreter {

namespace vba_flat_detail {

using namespace VBE::Nodes;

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

// + - * or Mod of two plain numbers.
[[gnu::always_inline]] inline double Combine(const Expr& expression, double a, double b)
{
    if (expression.op == ExprOp::Modulo) [[unlikely]]
        return WholeDivision(true, a, b, *expression.node);
    return expression.op == ExprOp::Add ? a + b : expression.op == ExprOp::Subtract ? a - b : a * b;
}

// The right operand was no plain number: its value is in `value`. A number
// held in a value (what a member call gives, s + o.Half(i)) combines as
// two numbers do, which is all the operator does with two numbers.
[[gnu::noinline]] bool ArithmeticFromRightValue(const Expr& expression, double a, double& number,
                                                _st_variant& value)
{
    if (!value.IsAlias() && value.Type() == VariantType::Number) {
        number = Combine(expression, a, value.ToDouble());
        return true;
    }
    const _st_variant left(a);
    const _st_variant right = std::move(value);
    value = ApplyOperator(static_cast<const CBinOpr&>(*expression.node).op, left, right, *expression.node);
    return false;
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

bool Call(const Expr& expression, _st_variant* frame, double& number, _st_variant& value);
bool CallMethod(const Expr& expression, _st_variant* frame, double& number, _st_variant& value);

// An operand as Evaluate gives it; a plain number is read in place and a
// procedure's call (Fib(n - 1) + ...) or a member's (s + o.V) goes to its
// call directly.
[[gnu::always_inline]] inline bool Operand(const Expr& expression, _st_variant* frame, double& number,
                                           _st_variant& value)
{
    if (expression.op == ExprOp::Call)
        return Call(expression, frame, number, value);
    if (PlainNumber(expression, frame, number))
        return true;
    if (expression.op == ExprOp::Method)
        return CallMethod(expression, frame, number, value);
    return Evaluate(expression, frame, number, value);
}

bool ArithmeticOperands(const Expr& expression, _st_variant* frame, double& number, _st_variant& value)
{
    double a = 0;
    if (!Operand(*expression.left, frame, a, value))
        return ArithmeticFromLeftValue(expression, frame, value);
    double b = 0;
    if (!Operand(*expression.right, frame, b, value))
        return ArithmeticFromRightValue(expression, a, number, value);
    number = Combine(expression, a, b);
    return true;
}

// + - * of two plain operands (n - 1, an argument): no call, nor the
// stack check of nested operators, which it has none of.
[[gnu::always_inline]] inline bool PlainOperands(const Expr& expression, const _st_variant* frame, double& number)
{
    double a = 0;
    double b = 0;
    if ((expression.op != ExprOp::Add && expression.op != ExprOp::Subtract && expression.op != ExprOp::Multiply) ||
        !PlainNumber(*expression.left, frame, a) || !PlainNumber(*expression.right, frame, b))
        return false;
    number = Combine(expression, a, b);
    return true;
}

[[gnu::always_inline]] inline bool Arithmetic(const Expr& expression, _st_variant* frame, double& number,
                                              _st_variant& value)
{
    double a = 0;
    double b = 0;
    // Two plain operands (n - 1) need no call of their own.
    if (PlainNumber(*expression.left, frame, a) && PlainNumber(*expression.right, frame, b)) {
        number = Combine(expression, a, b);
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

// Runs the statements from `at` up to `end`; true when an Exit For ended
// them.
bool RunStatements(const CFlatBody& body, std::uint32_t at, std::uint32_t end, _st_variant* frame,
                   CCallContext& context);

// The body's statements in the context set up for them; Exit Function,
// Property or Sub ends them.
[[gnu::always_inline]] inline void RunBody(const CFlatBody& body, CCallContext& context, _st_variant* frame)
{
    try {
        RunStatements(body, 0, static_cast<std::uint32_t>(body.statements.size()), frame, context);
        if (body.last)
            context.currentStatement = body.last;
    } catch (const CExitException& exit) {
        if (exit.kind != ExitFunction && exit.kind != ExitProperty && exit.kind != ExitSub)
            throw;
    }
}

// The body's statements as the running procedure.
[[gnu::always_inline]] inline void RunStatementsOf(CEngine& engine, CFunction& procedure, const CFlatBody& body,
                                                   CCallContext& context, _st_variant* frame)
{
    engine.PushFunction(&procedure);
    struct PopFunction {
        CEngine& engine;
        ~PopFunction() { engine.PushFunction(nullptr); }
    } pop{engine};
    RunBody(body, context, frame);
}

// One call between flat bodies, held in one record and undone together
// however the call ends: the callee's frame from the start (its arguments
// are bound into it in the caller's context), then, once entered, its call
// level, kept light (its context is set up and put on the engine's lists
// only when something reads them), and the caller's On Error state and an
// error the arguments raised put aside. What is rare (the refusal past the
// depth limit, a caller with a handler, an argument's error) is out of
// line.
class CFlatCall {
public:
    // With `own`, only those slots are used (the others stay empty): only
    // they are emptied at the end. The level's record is written once,
    // here; entering adds only its context.
    [[gnu::always_inline]] CFlatCall(CEngine& engine, std::size_t count, const std::vector<std::uint32_t>* own,
                                     Nodes::CFunction& procedure, Spreadsheet::Book* book,
                                     const CMemberBinding* members)
        : m_engine(engine), m_frame(engine.Frames().Push(count)), m_count(count), m_own(own),
          m_level{nullptr, &procedure, book, m_frame, count, members, nullptr, false}
    {
    }
    [[gnu::always_inline]] ~CFlatCall() noexcept(false)
    {
        bool valid = true;
        if (m_level.context) [[likely]] {
            m_aside.End(m_engine);
            valid = m_engine.LeaveLightLevel(m_level);
            --m_engine.callDepth;
        }
        ReleaseFrame(m_engine.Frames(), m_frame, m_count, m_own);
        if (!valid) [[unlikely]]
            CContextScope::Mismatch();
    }
    CFlatCall(const CFlatCall&) = delete;
    CFlatCall& operator=(const CFlatCall&) = delete;

    _st_variant* Frame() const { return m_frame; }
    // The call returned: Err is cleared (an error of its arguments comes
    // back when the call ends).
    void ClearLastError() { m_engine.ClearLastError(); }

    // An argument that may raise an error is about to run: from the first
    // one on, an error recorded is the caller's (see CCallAside).
    // Variables and numbers, most arguments, raise none and cost nothing.
    [[gnu::always_inline]] void ArgumentMayRaise()
    {
        if (m_recorded == CCallAside::NoArgumentRan)
            m_recorded = m_engine.ErrorsRecorded();
    }

    // A step of the step budget and one level of procedure calls: past the
    // limit or near the end of the real stack "Out of stack space" is
    // raised (null when On Error resumed it). Then the level is entered for
    // the procedure, and the call starts with no error handler and Err
    // cleared. Gives the context the body keeps its current statement in.
    [[gnu::always_inline]] CCallContext* Enter(bool light)
    {
        CEngine& engine = m_engine;
        const bool room =
            engine.callDepth < CEngine::MaxCallDepth && (CCallLevel::MarkBase(engine), !StackNearlyFull());
        engine.Step();
        if (!room) [[unlikely]] {
            CCallLevel::Refuse(engine);
            return nullptr;
        }
        CCallContext& context = engine.LevelContext(engine.callDepth + 1);
        ++engine.callDepth;
        m_level.context = &context;
        if (light) [[likely]]
            engine.EnterLightLevel(m_level);
        else
            EnterMade();
        m_aside.StartHandler(engine);
        m_aside.StartErr(engine, m_recorded);
        return &context;
    }

private:
    // A body that hands pieces to the tree reads its context: made at once.
    [[gnu::noinline]] void EnterMade()
    {
        CCallContext& context = *m_level.context;
        context.SetUpLevel(m_level.book, m_level.procedure->scope.get(), m_frame, m_count, m_level.members);
        context.currentStatement = nullptr;
        m_engine.EnterLevel(context, *m_level.procedure);
        m_level.made = true;
    }

    CEngine& m_engine;
    _st_variant* const m_frame;
    const std::size_t m_count;
    const std::vector<std::uint32_t>* const m_own;
    // Its context is set once the level is entered.
    CLightLevel m_level;
    CCallAside m_aside;
    // The count of errors recorded when the first argument that may raise
    // ran, or NoArgumentRan.
    std::uint64_t m_recorded = CCallAside::NoArgumentRan;
};

// A variable given to a ByVal parameter was bound as a link to it: the
// parameter takes its value now that every argument has been evaluated.
[[gnu::noinline]] void TakeByValValues(const CFunction& procedure, _st_variant* frame)
{
    for (std::size_t i = 0; i < procedure.parameters.size(); ++i) {
        _st_variant& slot = frame[procedure.parameterIndexes[i]];
        if (slot.IsAlias() && procedure.parameters[i]->byVal) {
            _st_variant held = slot;
            slot.Clear();
            slot = std::move(held);
        }
    }
}

// The procedure's frame is pushed and its arguments bound; runs it in its
// level's context and takes the result. With `takeByVal`, a ByVal
// parameter bound as a link takes its value first; with `convert`, the
// arguments of the parameters of value types are converted then.
[[gnu::always_inline]] inline bool RunCall(CFlatCall& call, CFunction& procedure, CFlatBody& body, bool takeByVal,
                                           bool convert, double& number, _st_variant& value)
{
    CCallContext* context = call.Enter(body.light);
    if (!context) [[unlikely]]
        return false;
    _st_variant* frame = call.Frame();
    if (takeByVal)
        TakeByValValues(procedure, frame);
    const std::size_t count = body.slotCount;
    if (body.typeResult) [[unlikely]]
        StartTypeResult(procedure, frame, count);
    // A flat call gives every parameter its argument.
    if (convert && !ConvertTypedArguments(procedure, frame, count, CGivenParameters::Every())) [[unlikely]]
        return false;
    RunBody(body, *context, frame);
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
    call.ClearLastError();
    return plain;
}

// The frame of a call of a flat body starts as the scope's template says,
// in the slots the body's calls set up.
// The starting values own nothing (aliases, numbers, Empty), over slots
// that own nothing: copied as they are, as a move relocates a value. Slot
// by slot: the arguments read their slots back at once, which one wide
// copy over several slots would stall.
[[gnu::always_inline]] inline void StartFrame(const CFlatBody& body, const std::vector<CFrameSlot>& slots,
                                              _st_variant* callee)
{
    const _st_variant* image = body.startFrame.data();
    for (std::uint32_t i : body.frameStartSlots)
        std::memcpy(static_cast<void*>(callee + i), static_cast<const void*>(image + i), sizeof(_st_variant));
    for (std::uint32_t i : body.copySlots)
        if (const _st_variant& start = *slots[i].source; !start.IsEmpty())
            callee[i] = start;
}

// Evaluates one argument given by position in the caller's frame into its
// parameter's slot.
[[gnu::always_inline]] inline void BindArgument(CFlatCall& call, const FlatArgument& argument, _st_variant* frame,
                                                _st_variant& slot)
{
    if (argument.stepSlot != InvalidIndex) {
        if (const _st_variant& local = frame[argument.stepSlot]; local.Type() == VariantType::Number) {
            if (slot.IsAlias())
                slot.Clear();
            slot = local.ToDouble() + argument.step;
            return;
        }
    }
    if (argument.aliasSlot != InvalidIndex) {
        if (argument.valueNow)
            slot = frame[argument.aliasSlot];
        else
            slot.SetIndirect(frame[argument.aliasSlot]);
        return;
    }
    if (!argument.flat) {
        // Never an array element (those calls take the tree's
        // call, which holds the array): nothing is lent here.
        call.ArgumentMayRaise();
        BindArgumentInto(argument.node, slot);
        return;
    }
    if (slot.IsAlias())
        slot.Clear();
    double given = 0;
    if (PlainOperands(*argument.flat, frame, given)) {
        slot = given;
        return;
    }
    if (argument.flat->op == ExprOp::Number) {
        slot = argument.flat->number;
        return;
    }
    call.ArgumentMayRaise();
    if (Evaluate(*argument.flat, frame, given, slot))
        slot = given;
}

// Evaluates the arguments of the call, every one given by position, in the
// caller's frame, left to right, into the parameters' slots. With `Check`,
// those with a checkType are checked against it: true when one needs
// converting.
template <bool Check>
[[gnu::always_inline]] inline bool BindArguments(CFlatCall& call, const Expr& expression, const CFunction& procedure,
                                                 _st_variant* frame, _st_variant* callee)
{
    // Read once: the stores into the slots below may alias nothing here,
    // but the compiler cannot tell.
    const FlatArgument* arguments = expression.arguments.data();
    const std::size_t count = expression.arguments.size();
    const std::uint32_t* indexes = procedure.parameterIndexes.data();
    bool convert = false;
    for (std::size_t i = 0; i < count; ++i) {
        const FlatArgument& argument = arguments[i];
        _st_variant& slot = callee[indexes[i]];
        BindArgument(call, argument, frame, slot);
        if constexpr (Check) {
            // An Empty given converts as any other value does. A link is
            // looked at once the procedure is entered: a later argument
            // may still change what it stands for.
            if (argument.checkType != TypeVariant && (slot.IsAlias() || !HoldsItsType(slot, argument.checkType)))
                [[unlikely]] convert = true;
        }
    }
    return convert;
}

// A call whose arguments need more than binding: a ByVal parameter bound
// as a link, or an argument of a parameter of a value type to check.
[[gnu::noinline]] bool BindAndRunChecked(CFlatCall& call, const Expr& expression, CFunction& procedure,
                                         CFlatBody& body, _st_variant* frame, _st_variant* callee, double& number,
                                         _st_variant& value)
{
    const bool convert = BindArguments<true>(call, expression, procedure, frame, callee) || expression.convertTypes;
    return RunCall(call, procedure, body, expression.treeArguments, convert, number, value);
}

// A call of a procedure with a flat body, its arguments all given; any
// other goes through the tree's call. A plain number result comes back in
// `number` (true), any other in `value` as the procedure left it.
[[gnu::always_inline]] inline bool CallProcedure(const Expr& expression, _st_variant* frame, double& number,
                                                 _st_variant& value)
{
    CFunction* procedure = expression.call->target;
    CFlatBody* body = procedure && !expression.treeCall ? FlatBodyOf(*procedure) : nullptr;
    CEngine& engine = CEngine::Instance();
    Spreadsheet::Book* book = nullptr;
    const CMemberBinding* callerMembers = nullptr;
    const bool running = engine.RunningCall(book, callerMembers);
    const std::vector<CFrameSlot>* slots = body ? &procedure->scope->FrameTemplate() : nullptr;
    if (!body || !running || expression.argumentCount != procedure->parameters.size() ||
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
        const CMemberBinding* members =
            callerMembers && callerMembers->Module() == procedure->Parent() ? callerMembers : nullptr;
        // A closed body, which no object's members are bound into, starts
        // and empties only the slots it uses.
        const bool own = body->closed && !members;
        CFlatCall call(engine, count, own ? &body->ownSlots : &body->frameSlots, *procedure, book, members);
        _st_variant* callee = call.Frame();
        // The starting values own nothing (aliases, numbers, Empty), over
        // slots that own nothing: copied as they are, as a move relocates
        // a value. Slot by slot: the arguments read their slots back at
        // once, which one wide copy over several slots would stall.
        const _st_variant* image = body->startFrame.data();
        if (own) {
            for (std::uint32_t i : body->ownStartSlots)
                std::memcpy(static_cast<void*>(callee + i), static_cast<const void*>(image + i), sizeof(_st_variant));
            for (std::uint32_t i : body->ownCopySlots)
                if (const _st_variant& start = *(*slots)[i].source; !start.IsEmpty())
                    callee[i] = start;
        } else {
            for (std::uint32_t i : body->frameStartSlots)
                std::memcpy(static_cast<void*>(callee + i), static_cast<const void*>(image + i), sizeof(_st_variant));
            for (std::uint32_t i : body->copySlots)
                if (const _st_variant& start = *(*slots)[i].source; !start.IsEmpty())
                    callee[i] = start;
        }
        if (members) [[unlikely]]
            members->Bind(*procedure->scope, callee, count);
        if (!expression.bindsPlainly) [[unlikely]]
            return BindAndRunChecked(call, expression, *procedure, *body, frame, callee, number, value);
        BindArguments<false>(call, expression, *procedure, frame, callee);
        return RunCall(call, *procedure, *body, false, false, number, value);
    }
    return false;
}

// Nesting too deep for what is left of the stack: the tree's error, no value.
[[gnu::noinline, gnu::cold]] bool OutOfStack(const Expr& expression, _st_variant& value)
{
    CEngine::Instance().RaiseError(u"Out of stack space", expression.node, 28);
    value = _st_variant();
    return false;
}

// A member variable's value read (o.V) as the tree's member read takes it:
// a number comes back in `number` (true), any other value in `value`.
[[gnu::always_inline]] inline bool ReadField(CEngine& engine, const Spreadsheet::Object& target, const CCall& item,
                                             const _st_variant& field, double& number, _st_variant& value)
{
    engine.RefuseChangeFromCell(target, item.name, false);
    const bool plain = field.Type() == VariantType::Number;
    if (plain)
        number = field.ToDouble();
    else
        value = field;
    engine.EndIfAsked();
    return plain;
}

// CallMethod past a member variable read the instance answered for at once:
// the site's checks one by one, then the method's call.
[[gnu::noinline]] bool CallMethodFully(const Expr& expression, _st_variant* frame, double& number,
                                       _st_variant& value)
{
    Spreadsheet::Object* target = frame[expression.slot].GetObject();
    CVbObject* object = target ? Spreadsheet::Cast::To<CVbObject>(target) : nullptr;
    const CCall& item = *expression.call;
    CEngine& engine = CEngine::Instance();
    const CMemberBinding* instance = object ? object->ClassMembers() : nullptr;
    const bool cleared = instance && ClassSiteCleared(*instance, item);
    CFunction* method = cleared ? item.method : nullptr;
    CFlatBody* body = method ? FlatBodyOf(*method) : nullptr;
    // A member variable read (o.V) at a cleared site; an object in it goes
    // to the tree for its default member.
    if (const _st_variant* field =
            cleared && !method && item.ChildCount() == 0 ? instance->MemberRead(item) : nullptr;
        field && field->Type() != VariantType::Object)
        return ReadField(engine, *target, item, *field, number, value);
    Spreadsheet::Book* book = nullptr;
    const CMemberBinding* callerMembers = nullptr;
    if (!body || !engine.RunningCall(book, callerMembers) || expression.argumentCount != method->parameters.size() ||
        method->scope->FrameTemplate().size() != body->slotCount) {
        value = EvaluatePlain(*expression.node);
        return false;
    }
    // Held: the instance lives through its own call whatever the call does
    // with the variable.
    const Spreadsheet::SharedPtr<Spreadsheet::Object> held(target);
    engine.RefuseChangeFromCell(*target, item.name, false);
    const std::size_t count = body->slotCount;
    bool refused = false;
    bool plain = false;
    {
        // The method's level ends here: what follows (a stop asked for, the
        // default member of its result) is the caller's.
        CFlatCall call(engine, count, &body->frameSlots, *method, book, instance);
        _st_variant* callee = call.Frame();
        StartFrame(*body, method->scope->FrameTemplate(), callee);
        instance->Bind(*method->scope, callee, count);
        // The method is known only now: its parameters of value types are
        // checked once it is entered.
        BindArguments<false>(call, expression, *method, frame, callee);
        // The arguments ran code that may have moved the code state: the
        // code-trust check is asked again, as the tree's call asks it.
        refused = item.clearedState != CEngine::CodeStateSerial() && engine.RefusesCodeOf(*method);
        if (!refused) [[likely]]
            plain = RunCall(call, *method, *body, expression.treeArguments && body->byValParameters,
                            body->typedParameters, number, value);
    }
    engine.EndIfAsked();
    if (refused) [[unlikely]] {
        value = _st_variant();
        return false;
    }
    if (!plain && value.Type() == VariantType::Object)
        value = DefaultMemberValue(value);
    return plain;
}

// o.Name(args), o a variable of the call holding an instance of one of the
// project's classes, runs the class's method as a call between flat bodies
// does, on the instance's members: when the call site passed the
// closed-book and code-trust checks for that class at the code state of
// now and the method has a flat body that takes the arguments as they are
// given. Any other object, member or state takes the tree's member call,
// which does the checks and clears the site. A plain number result comes
// back in `number` (true), any other in `value` with an object standing for
// its default member's value. A member variable read (o.V) whose checks the
// instance answers in one step costs no more than that.
[[gnu::noinline]] bool CallMethod(const Expr& expression, _st_variant* frame, double& number, _st_variant& value)
{
    if (StackNearlyFull()) [[unlikely]]
        return OutOfStack(expression, value);
    const CCall& item = *expression.call;
    // Only a site whose last read found a member variable tries the one
    // step: at a method's or a Property Get's it would only answer no, at
    // the cost of the object's lookup done again on the full route.
    if (item.ChildCount() == 0 && !item.method && item.field != InvalidIndex) {
        Spreadsheet::Object* target = frame[expression.slot].GetObject();
        const CVbObject* object = target ? Spreadsheet::Cast::To<CVbObject>(target) : nullptr;
        if (const _st_variant* field = object ? object->ClearedMemberRead(item, CEngine::CodeStateSerial()) : nullptr;
            field && field->Type() != VariantType::Object)
            return ReadField(CEngine::Instance(), *target, item, *field, number, value);
    }
    return CallMethodFully(expression, frame, number, value);
}

// A procedure's call in an expression: an object result stands for its
// default member's value.
[[gnu::noinline]] bool Call(const Expr& expression, _st_variant* frame, double& number, _st_variant& value)
{
    if (CallProcedure(expression, frame, number, value))
        return true;
    if (value.Type() == VariantType::Number) {
        number = value.ToDouble();
        return true;
    }
    if (value.Type() == VariantType::Object)
        value = DefaultMemberValue(value);
    return false;
}

// A built-in that only computes a value, called as the tree calls it: the
// arguments evaluated left to right, the call item current while the
// handler runs, the stop asked for during it taken at once.
[[gnu::always_inline]] inline void EvaluateArgument(const Expr& argument, _st_variant* frame, _st_variant& given)
{
    switch (argument.op) {
    case ExprOp::Local: given = frame[argument.slot]; break;
    // A procedure's result or any other value as the tree gives it (an
    // object stays one).
    case ExprOp::Call:
    case ExprOp::Tree: given = VBE::Interpreter::Evaluate(*argument.node); break;
    default:
        if (double n = 0; Evaluate(argument, frame, n, given))
            given = n;
        break;
    }
}

// The call item is the current statement while a built-in's work runs;
// the previous one comes back however it ends.
class CBuiltinCurrent {
public:
    CBuiltinCurrent(CCallContext& context, const CNode* call) : m_context(context), m_statement(context.currentStatement)
    {
        context.currentStatement = call;
    }
    ~CBuiltinCurrent() { m_context.currentStatement = m_statement; }
    CBuiltinCurrent(const CBuiltinCurrent&) = delete;
    CBuiltinCurrent& operator=(const CBuiltinCurrent&) = delete;

private:
    CCallContext& m_context;
    const CNode* m_statement;
};

[[gnu::noinline]] bool CallBuiltin(const Expr& expression, _st_variant* frame, double& number, _st_variant& value)
{
    const std::size_t count = expression.arguments.size();
    CCallValues values(count);
    CArguments arguments;
    for (std::size_t i = 0; i < count; ++i) {
        EvaluateArgument(*expression.arguments[i].flat, frame, values[i]);
        arguments.Add(&values[i]);
    }
    CEngine& engine = CEngine::Instance();
    const CBuiltinCurrent current(*engine.StatementContext(), expression.call);
    _st_variant result;
    CBuiltinFunctions::Instance().CallById(expression.call->builtin, arguments, result);
    // A box the user answered with a break key stops the code here.
    engine.EndIfAsked();
    if (result.Type() == VariantType::Number) {
        number = result.ToDouble();
        return true;
    }
    value = std::move(result);
    return false;
}

// An index of an Element, read without running code; false when it is no
// plain number (the tree then takes the whole element).
[[gnu::always_inline]] inline bool PlainIndex(const Expr& expression, const _st_variant* frame, double& number)
{
    return PlainNumber(expression, frame, number) || PlainOperands(expression, frame, number);
}

// The element a(i) or a(i, j) names when its variable holds an array, its
// indexes are plain numbers and within the bounds; else null, with nothing
// run, for the tree to take the element (and report what is wrong).
[[gnu::always_inline]] inline _st_variant* ElementIn(const Expr& expression, _st_variant* frame)
{
    _st_variant::Array* array = frame[expression.slot].GetArray();
    double row = 0;
    if (!array || !PlainIndex(*expression.left, frame, row))
        return nullptr;
    double column = array->firstColumn;
    if (expression.right && !PlainIndex(*expression.right, frame, column))
        return nullptr;
    return ElementWithin(*array, row, column);
}

// a(i) read as the tree reads it; an object element stands for its default
// member's value, which the tree works out.
[[gnu::noinline]] bool ReadElement(const Expr& expression, _st_variant* frame, double& number, _st_variant& value)
{
    if (const _st_variant* element = ElementIn(expression, frame)) {
        const VariantType type = element->Type();
        if (type == VariantType::Number) {
            number = element->ToDouble();
            return true;
        }
        if (type != VariantType::Object) {
            value = *element;
            return false;
        }
    }
    value = EvaluatePlain(*expression.node);
    return false;
}

// A procedure called as a statement: its result is let go as it is.
[[gnu::noinline]] void CallStatement(const Expr& expression, _st_variant* frame)
{
    double number = 0;
    _st_variant result;
    CallProcedure(expression, frame, number, result);
}

// a & b as the tree joins them: both operands' values, left first, then
// the operator's rule.
[[gnu::noinline]] void Join(const Expr& expression, _st_variant* frame, _st_variant& value)
{
    double a = 0;
    double b = 0;
    _st_variant left;
    _st_variant right;
    if (Evaluate(*expression.left, frame, a, left))
        left = a;
    if (Evaluate(*expression.right, frame, b, right))
        right = b;
    if (left.IsString() && right.IsString() && !left.IsAlias()) {
        // Two texts: the right one goes on the end of the left one's text,
        // which grows in place where nothing else holds it (a call's result
        // joined level after level in a recursion). Beyond the string bound
        // the join keeps its left side, as the operator's rule does.
        if (FitsStringSpace(left.GetString().size() + right.GetString().size(), expression.node)) {
            try {
                left.AppendText(right.GetString());
            } catch (const std::bad_alloc&) {
                CEngine::Instance().RaiseError(OutOfStringSpace, expression.node, 14);
            }
        }
        value = std::move(left);
        return;
    }
    value = ApplyOperator(static_cast<const CBinOpr&>(*expression.node).op, left, right, *expression.node);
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
    case ExprOp::Multiply:
    case ExprOp::Modulo:
        if (StackNearlyFull()) [[unlikely]]
            return OutOfStack(expression, value);
        return Arithmetic(expression, frame, number, value);
    case ExprOp::Compare: value = _st_variant(CompareOperands(expression, frame)); return false;
    case ExprOp::Join:
        if (StackNearlyFull()) [[unlikely]]
            return OutOfStack(expression, value);
        Join(expression, frame, value);
        return false;
    case ExprOp::Call: return Call(expression, frame, number, value);
    case ExprOp::Method: return CallMethod(expression, frame, number, value);
    case ExprOp::Builtin:
        if (StackNearlyFull()) [[unlikely]]
            return OutOfStack(expression, value);
        return CallBuiltin(expression, frame, number, value);
    case ExprOp::Element: return ReadElement(expression, frame, number, value);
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

// The value an assignment stores, as Evaluate gives it: a plain number is
// read in place, a procedure's call and + - * Mod (Fib(n - 1) + Fib(n - 2))
// go to their own routines without the evaluator's call and dispatch.
[[gnu::always_inline]] inline bool AssignedValue(const Expr& expression, _st_variant* frame, double& number,
                                                 _st_variant& value)
{
    if (PlainNumber(expression, frame, number))
        return true;
    switch (expression.op) {
    case ExprOp::Add:
    case ExprOp::Subtract:
    case ExprOp::Multiply:
    case ExprOp::Modulo:
        if (StackNearlyFull()) [[unlikely]]
            break;
        return Arithmetic(expression, frame, number, value);
    case ExprOp::Call: return Call(expression, frame, number, value);
    default: break;
    }
    return Evaluate(expression, frame, number, value);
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

// a(i) = value: the value first, then the element (the value may have run
// code that changed the array); a number goes into an element of a Variant
// or Double array that holds no object or array as the typed store would
// put it, any other store is the tree's.
[[gnu::noinline]] void StoreElement(const Statement& statement, _st_variant* frame)
{
    double number = 0;
    _st_variant value;
    const bool isNumber = AssignedValue(*statement.expression, frame, number, value);
    if (isNumber && statement.numberInPlace)
        if (_st_variant* element = ElementIn(*statement.end, frame)) {
            const VariantType held = element->Type();
            if (held != VariantType::Object && held != VariantType::Array) {
                *element = number;
                return;
            }
        }
    if (isNumber)
        value = number;
    StoreAssigned(static_cast<const CObject&>(*statement.node->Child(0)), value, *statement.node);
}

// Puts the text on the end of s; false, with s as it was, when s would
// grow longer than running code may make a text.
[[gnu::always_inline]] inline bool AppendWithin(const Statement& statement, _st_variant& storage,
                                                std::u16string_view text)
{
    if (storage.GetString().size() + text.size() > CEngine::Instance().maxStringLength)
        return false;
    try {
        storage.AppendText(text);
    } catch (const std::bad_alloc&) {
        CEngine::Instance().RaiseError(OutOfStringSpace, statement.join, 14);
    }
    return true;
}

// Chr(code) as its handler makes it: the argument evaluated, the call item
// current while the character is worked out, a stop asked for taken after.
[[gnu::always_inline]] inline char16_t CharacterPiece(const Expr& expression, _st_variant* frame)
{
    _st_variant code;
    EvaluateArgument(*expression.arguments[0].flat, frame, code);
    CEngine& engine = CEngine::Instance();
    char16_t character = 0;
    {
        const CBuiltinCurrent current(*engine.StatementContext(), expression.call);
        character = CharacterOf(&code);
    }
    engine.EndIfAsked();
    return character;
}

// s = s & piece: the piece is evaluated, written as its text when it is
// none, and put on the end of s; a piece that is an error, or a text that
// would grow too long, makes the join as the operator does. While s holds
// no text, or a variable the piece reads holds an object, the tree runs
// the statement.
[[gnu::noinline]] void Append(const Statement& statement, _st_variant* frame)
{
    _st_variant& storage = frame[statement.slot];
    bool plain = storage.IsString();
    for (std::uint32_t slot : *statement.pieceSlots)
        plain = plain && frame[slot].Type() != VariantType::Object;
    if (!plain) {
        Execute(*statement.node);
        return;
    }
    const Expr& expression = *statement.expression;
    // A literal text goes on as it is.
    if (expression.op == ExprOp::Tree && expression.node->Kind() == NodeKind::Value &&
        expression.node->Value().IsString() && AppendWithin(statement, storage, expression.node->Value().GetString()))
        return;
    _st_variant piece;
    // Nesting too deep for the stack takes the general way to its error.
    if (statement.character && !StackNearlyFull()) {
        const char16_t character = CharacterPiece(expression, frame);
        if (AppendWithin(statement, storage, std::u16string_view(&character, 1)))
            return;
        piece = std::u16string_view(&character, 1);
    } else {
        double number = 0;
        if (Evaluate(expression, frame, number, piece))
            piece = number;
        if (!piece.IsError()) {
            // "&" writes every other value as its text.
            if (!piece.IsString())
                piece = _st_variant(std::u16string_view(ConcatText(piece)));
            if (AppendWithin(statement, storage, piece.GetString()))
                return;
        }
    }
    StoreAssigned(static_cast<const CObject&>(*statement.node->Child(0)),
                  ApplyOperator(u"&", storage, piece, *statement.join), *statement.node);
}

// A bound or the counter of a For as a number, as the tree reads it.
[[gnu::always_inline]] inline double LoopNumber(const Expr& expression, _st_variant* frame, const CNode& loop)
{
    double number = 0;
    _st_variant value;
    if (Evaluate(expression, frame, number, value))
        return number;
    return LoopNumberOf(value, loop);
}

// For counter = start To end [Step step]: the bounds and the step are read
// once, in that order; a step of 0 or less counts down.
[[gnu::noinline]] void RunFor(const CFlatBody& body, const Statement& loop, std::uint32_t from, _st_variant* frame,
                              CCallContext& context)
{
    const double start = LoopNumber(*loop.expression, frame, *loop.node);
    const double end = LoopNumber(*loop.end, frame, *loop.node);
    const double step = loop.step ? LoopNumber(*loop.step, frame, *loop.node) : 1.0;
    _st_variant& counter = frame[loop.slot];
    counter = start;
    CEngine& engine = CEngine::Instance();
    for (;;) {
        const double value =
            counter.Type() == VariantType::Number ? counter.ToDouble() : LoopNumberOf(counter, *loop.node);
        if (step > 0 ? end < value : value < end)
            break;
        engine.Step();
        const bool exited = RunStatements(body, from, loop.target, frame, context);
        context.currentStatement = loop.node;
        if (exited)
            break;
        counter = (counter.Type() == VariantType::Number ? counter.ToDouble() : LoopNumberOf(counter, *loop.node)) +
                  step;
    }
}

// For Each: the tree's passes, each running the body's statements.
[[gnu::noinline]] void RunForEach(const CFlatBody& body, const Statement& loop, std::uint32_t from,
                                  _st_variant* frame, CCallContext& context)
{
    RunForEachPasses(static_cast<const CForEach&>(*loop.node), [&] {
        const bool exited = RunStatements(body, from, loop.target, frame, context);
        context.currentStatement = loop.node;
        return !exited;
    });
}

// Whether the selector passes one test of a Case, compared as the tree's
// Select compares it (no Type mismatch for an Error value: the comparison's
// own rule).
bool CaseTestHolds(const CaseTest& test, bool numeric, double number, const _st_variant& selector,
                   _st_variant* frame)
{
    const auto holds = [&](std::uint8_t code, const Expr& operand) {
        double b = 0;
        _st_variant value;
        const bool isNumber = Evaluate(operand, frame, b, value);
        if (numeric && isNumber)
            return CompareNumbers(number, code, b);
        if (isNumber)
            value = b;
        return Compare(selector, code, value);
    };
    if (!test.upper)
        return holds(test.code, *test.value);
    // a To b: a <= selector <= b, the upper end evaluated only past the lower.
    return holds(CompareGreaterEqual, *test.value) && holds(CompareLessEqual, *test.upper);
}

// The statement a Select Case goes on at: the first arm one of whose tests
// holds, else its target.
[[gnu::noinline]] std::uint32_t ChosenArm(const CFlatBody& body, const Statement& select, _st_variant* frame)
{
    double number = 0;
    _st_variant selector;
    const bool numeric = Evaluate(*select.expression, frame, number, selector);
    if (numeric)
        selector = number;
    for (const CaseArm& arm : body.selects[select.arms])
        for (const CaseTest& test : arm.tests)
            if (CaseTestHolds(test, numeric, number, selector, frame))
                return arm.target;
    return select.target;
}

bool RunStatements(const CFlatBody& body, std::uint32_t at, std::uint32_t end, _st_variant* frame,
                   CCallContext& context)
{
    const Statement* statements = body.statements.data();
    CEngine& engine = CEngine::Instance();
    while (at < end) {
        const Statement& statement = statements[at];
        if (statement.current)
            context.currentStatement = statement.node;
        switch (statement.op) {
        case StatementOp::Branch:
            engine.EndIfAsked();
            at = Holds(*statement.expression, frame) ? statement.next : statement.target;
            continue;
        case StatementOp::Jump: at = statement.target; continue;
        case StatementOp::Assign: {
            engine.EndIfAsked();
            double number = 0;
            _st_variant value;
            const bool isNumber = AssignedValue(*statement.expression, frame, number, value);
            _st_variant& slot = frame[statement.slot];
            const VariantType held = slot.Type();
            if (isNumber && statement.numberInPlace && held != VariantType::Object && held != VariantType::Array)
                slot = number;
            else
                StoreValue(statement, frame, isNumber, number, value);
            break;
        }
        case StatementOp::Call:
            engine.EndIfAsked();
            CallStatement(*statement.expression, frame);
            break;
        case StatementOp::Append:
            engine.EndIfAsked();
            Append(statement, frame);
            break;
        case StatementOp::For:
            engine.EndIfAsked();
            RunFor(body, statement, at + 1, frame, context);
            at = statement.target;
            continue;
        case StatementOp::ForEach:
            engine.EndIfAsked();
            RunForEach(body, statement, at + 1, frame, context);
            at = statement.target;
            continue;
        case StatementOp::ExitFor: engine.EndIfAsked(); return true;
        case StatementOp::Select:
            engine.EndIfAsked();
            at = ChosenArm(body, statement, frame);
            continue;
        case StatementOp::StoreElement:
            engine.EndIfAsked();
            StoreElement(statement, frame);
            break;
        case StatementOp::Tree: Execute(*statement.node); break;
        }
        at = statement.next;
    }
    return false;
}

} // namespace vba_flat_detail

CFlatBody* MakeFlatBodyOf(Nodes::CFunction& procedure)
{
    procedure.flatBody = vba_flat_detail::MakeFlatBody(procedure);
    procedure.flatChecked = true;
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
