// Statements of the tree walk: blocks, loops, Select Case, On Error
// handlers and their Resume, assignments and the other statement kinds.

#include "vba/InterpreterDetail.h"

namespace VBE::Interpreter {

namespace vba_interpreter_detail {

// ---- Statements ----

enum class AfterHandler { Retry, Next };

// Resume or Resume Next from a running handler.
struct CHandlerResume {
    bool next = false;
};

// Runs the On Error GoTo handler at its label, among the procedure's
// top-level statements, while the failing statement waits: Resume re-runs
// that statement and Resume Next goes on after it, at its own level. A
// handler that ends the procedure leaves through Exit Sub; an error inside
// it leaves the procedure.
AfterHandler RunHandler(const std::u16string& label);

bool HandlesErrors()
{
    const COnErrorState& state = Engine().OnErrorState();
    return state.mode == 0 && !state.label.empty() && !Context().inErrorHandler;
}

// After the first failure of a statement: handles it and re-runs the
// statement as the handler's Resume asks.
void ExecuteHandled(const CNode& statement, std::exception_ptr failure);

// One statement of a block, with On Error GoTo handling at its level.
void ExecuteGuarded(const CNode& statement)
{
    // The failure is caught again in ExecuteHandled, where its handler runs;
    // a statement that succeeds keeps clear of the handler's state.
    std::exception_ptr failure;
    try {
        Execute(statement);
        return;
    } catch (const CExceptionGoTo&) {
        failure = std::current_exception();
    } catch (const Spreadsheet::Vba::Error&) {
        failure = std::current_exception();
    }
    ExecuteHandled(statement, std::move(failure));
}

void ExecuteHandled(const CNode& statement, std::exception_ptr failure)
{
    for (;;) {
        std::u16string label;
        try {
            if (failure)
                std::rethrow_exception(std::exchange(failure, nullptr));
            Execute(statement);
            return;
        } catch (const CExceptionGoTo& jump) {
            if (!jump.fromError)
                throw;
            if (Context().inErrorHandler) {
                Utils::Assert(Engine().LastError() != nullptr, u"Handler: error is missed");
                throw Spreadsheet::Vba::Error(*Engine().LastError());
            }
            label = jump.label;
        } catch (const Spreadsheet::Vba::Error& error) {
            // From a callee without a handler of its own.
            if (!HandlesErrors())
                throw;
            Engine().SetLastError(&error);
            label = Engine().OnErrorState().label;
        }
        if (RunHandler(label) == AfterHandler::Next)
            return;
    }
}

// The index of the label of that name among a block's statements from
// `from` on; the child count when it is not there.
std::size_t LabelInBlock(const CNode& block, std::size_t from, const std::u16string& label)
{
    for (std::size_t i = from; i < block.ChildCount(); ++i)
        if (const auto* node = NodeAs<CLabel>(block.Child(i)); node && Utils::EqualsNoCase(node->name, label))
            return i;
    return block.ChildCount();
}

void RunBlock(const CNode& block, std::size_t from)
{
    CCallContext& context = Context();
    for (std::size_t i = from; i < block.ChildCount(); ++i) {
        const CNode* child = block.Child(i);
        Utils::Assert(child != nullptr, u"Child node is NULL");
        const CNode* previous = context.currentStatement;
        context.currentStatement = child;
        try {
            ExecuteGuarded(*child);
        } catch (const CExceptionGoTo& jump) {
            // A GoTo reaches a label of this block ("GoTo Continue" with
            // "Continue:" before Next); others go on to the enclosing ones.
            context.currentStatement = previous;
            const std::size_t target = jump.fromError ? block.ChildCount() : LabelInBlock(block, from, jump.label);
            if (target == block.ChildCount())
                throw;
            Engine().Step();
            i = target;
            continue;
        }
        context.currentStatement = previous;
    }
}

void RunFor(const CFor& loop)
{
    _st_variant* counter = nullptr;
    CCallContext& context = Context();
    if (loop.counterIndex < context.locals.size())
        counter = &context.locals[loop.counterIndex];
    Utils::Assert(counter != nullptr, u"For: Counter variable not found");
    Utils::Assert(loop.ChildCount() >= 3, u"For: Invalid node structure");
    const bool hasStep = loop.ChildCount() == 4;
    const double start = NumberOrRaise(EvaluateValue(*loop.Child(0)), &loop);
    const double end = NumberOrRaise(EvaluateValue(*loop.Child(1)), &loop);
    const double step = hasStep ? NumberOrRaise(EvaluateValue(*loop.Child(2)), &loop) : 1.0;
    const CNode* block = loop.Child(hasStep ? 3 : 2);
    Utils::Assert(block != nullptr, u"For: Block is missed");
    // Bounds and step are kept as they are, fractions included; a step of
    // 0 or less counts down.
    *counter = start;
    try {
        for (;;) {
            const double value =
                counter->Type() == VariantType::Number ? counter->ToDouble() : NumberOrRaise(*counter, &loop);
            if (step > 0 ? end < value : value < end)
                break;
            Engine().Step();
            RunBlock(*block);
            *counter =
                (counter->Type() == VariantType::Number ? counter->ToDouble() : NumberOrRaise(*counter, &loop)) + step;
        }
    } catch (const CExitException& exit) {
        if (!IsExitOf(exit, ExitFor))
            throw;
    }
}

} // namespace vba_interpreter_detail

void RunForEachPasses(const Nodes::CForEach& loop, FunctionFactory::CFunctionRef<bool()> pass)
{
    using namespace vba_interpreter_detail;
    Utils::Assert(loop.ChildCount() == 3, u"For each: Invalid node structure");
    const auto* element = NodeAs<CObject>(loop.Child(0));
    Utils::Assert(loop.Child(0) != nullptr, u"For Each: Index variable is missed");
    Utils::Assert(loop.Child(1) != nullptr, u"For Each: Object is missed");
    Utils::Assert(loop.Child(2) != nullptr, u"For Each: Body is missed");
    const _st_variant collection = Evaluate(*loop.Child(1));
    // Arrays are not enumerated.
    Utils::Assert(collection.Type() == VariantType::Object, u"For Each: Object is missed");
    const auto* item = element && element->ChildCount() == 1 && !element->startsWithDot
                           ? NodeAs<CCall>(element->Child(0))
                           : nullptr;
    _st_variant* variable = item ? LocalOf(*item) : nullptr;
    const CVariable* declared = item ? VariableOf(*item) : nullptr;
    CVbObject* object = VbObjectOf(collection);
    if (!object || !variable)
        return;
    std::unique_ptr<Enumerator::CObject> enumerator = object->Enumerator();
    if (!enumerator) {
        Raise(u"Unable to create enumerator", &loop);
        return;
    }
    enumerator->Reset();
    // Only a variable declared as a class or a type of the object model
    // asks whether each object fits.
    const bool checksFit = declared && (declared->typeCode != TypeVariant ? declared->typeCode != TypeObject
                                                                          : IsUserTypeName(declared->typeName));
    // The class module whose instances were found to fit the declared
    // type: whether one does depends on its class alone, so the next of the
    // same class (the common case, a collection of one class) is not
    // asked again.
    const CNode* fitting = nullptr;
    std::uint64_t codeState = ~std::uint64_t(0); // the first pass asks
    try {
        _st_variant spare;
        for (;;) {
            // The element as the walk holds it: checked, then copied into
            // the variable before any code runs.
            const _st_variant* value = nullptr;
            if (!enumerator->NextHeld(value, spare))
                break;
            // The control variable takes each object as Set would.
            if (checksFit && value->Type() == VariantType::Object) {
                const CVbObject* object = VbObjectOf(*value);
                const CMemberBinding* instance = object ? object->ClassMembers() : nullptr;
                const CNode* module = instance ? instance->Module() : nullptr;
                if (!module || module != fitting) {
                    if (!SetFitsDeclaredType(*declared, *value, loop)) {
                        Raise(u"Type mismatch", &loop);
                        return;
                    }
                    fitting = module;
                }
            }
            if (value == &spare)
                *variable = std::move(spare);
            else
                *variable = *value;
            Engine().Step();
            if (!pass())
                break;
            // A body that closed the collection's book, or deleted the sheet
            // it stands on, ends the walk, whatever the collection (sheets,
            // a range's cells, shapes): each member left would only fail, a
            // whole column's a million times. A close or a sheet's deletion
            // moves the code state's count, so only then is the owner asked.
            if (const std::uint64_t serial = CEngine::CodeStateSerial(); serial != codeState) {
                codeState = serial;
                if (const Spreadsheet::Object* walked = collection.GetObject();
                    walked && Engine().Host().HoldsOnlyWhatIsGone(*walked))
                    break;
            }
        }
    } catch (const CExitException& exit) {
        if (!IsExitOf(exit, ExitFor))
            throw;
    }
}

namespace vba_interpreter_detail {

void RunForEach(const CForEach& loop)
{
    RunForEachPasses(loop, [&loop] {
        RunBlock(*loop.Child(2));
        return true;
    });
}

void RunDoLoop(const CDoLoop& loop)
{
    Utils::Assert(loop.ChildCount() >= 1, u"Invalid structure of the Do Loop node");
    const CNode* condition = loop.ChildCount() == 2 ? loop.Child(0) : nullptr;
    const CNode* block = loop.Child(loop.ChildCount() - 1);
    Utils::Assert(block != nullptr, u"Do Loop: Body node is missed");
    const auto holds = [&] { return ConditionHolds(*condition) != loop.until; };
    try {
        for (;;) {
            if (condition && loop.testAtTop && !holds())
                break;
            Engine().Step();
            RunBlock(*block);
            if (condition && !loop.testAtTop && !holds())
                break;
        }
    } catch (const CExitException& exit) {
        if (!IsExitOf(exit, ExitDo))
            throw;
    }
}

void RunWhile(const CWhile& loop)
{
    Utils::Assert(loop.ChildCount() == 2, u"Invalid structure of the While statement");
    if (!loop.Child(0) || !loop.Child(1))
        return;
    try {
        while (ConditionHolds(*loop.Child(0))) {
            Engine().Step();
            RunBlock(*loop.Child(1));
        }
    } catch (const CExitException& exit) {
        if (!IsExitOf(exit, ExitWhile))
            throw;
    }
}

bool CaseMatches(const CNode& test, const _st_variant& selector)
{
    if (const auto* caseIs = NodeAs<CCaseIs>(&test)) {
        Utils::Assert(test.ChildCount() == 1 && test.Child(0), u"Wrong number of arguments in the Case Is statement");
        return Compare(selector, caseIs->code, EvaluateValue(*test.Child(0)));
    }
    Utils::Assert(test.ChildCount() > 0, u"Wrong number of arguments in the Case statement");
    for (const auto& value : test.Children()) {
        if (!value)
            continue;
        if (NodeAs<CTo>(value.get())) {
            Utils::Assert(value->ChildCount() == 2, u"Invalid \"To\" statement");
            // a To b: a <= value <= b.
            if (Compare(selector, CompareGreaterEqual, EvaluateValue(*value->Child(0))) &&
                Compare(selector, CompareLessEqual, EvaluateValue(*value->Child(1))))
                return true;
        } else if (Compare(selector, CompareEqual, EvaluateValue(*value))) {
            return true;
        }
    }
    return false;
}

void RunSelect(const CSelectCase& select)
{
    if (select.ChildCount() < 2)
        return;
    Utils::Assert(select.Child(0) != nullptr, u"Missed expression node");
    const _st_variant selector = EvaluateValue(*select.Child(0));
    std::size_t i = 1;
    while (i < select.ChildCount()) {
        const CNode* test = select.Child(i);
        Utils::Assert(test != nullptr, u"Select Case: node can't be empty");
        if (!NodeAs<CCase>(test) && !NodeAs<CCaseIs>(test)) {
            RunBlock(*test); // Case Else
            return;
        }
        if (CaseMatches(*test, selector)) {
            const CNode* block = select.Child(i + 1);
            Utils::Assert(block != nullptr, u"SelectCase block node is NULL");
            RunBlock(*block);
            return;
        }
        i += 2;
    }
}

// An error inside a running handler: it leaves the procedure.
struct CHandlerFailure {
    Spreadsheet::Vba::Error error;
};

// The index of a top-level label of the running procedure; a missing one
// is an error of its own, outside any handler, so a failing handler cannot
// loop.
std::size_t FindLabel(const CFunction& procedure, const std::u16string& label)
{
    Utils::Assert(!label.empty(), u"Label name is empty");
    for (std::size_t i = 0; i < procedure.ChildCount(); ++i)
        if (const auto* node = NodeAs<CLabel>(procedure.Child(i)))
            if (Utils::EqualsNoCase(node->name, label))
                return i;
    Spreadsheet::Vba::Error error;
    error.message = u"Label '" + label + u"' not found.";
    error.number = 95;
    const auto& running = Engine().Functions();
    for (auto function = running.rbegin(); function != running.rend(); ++function)
        error.callStack.push_back((*function)->name);
    Engine().SetLastError(&error);
    throw CHandlerFailure{error};
}

AfterHandler RunHandler(const std::u16string& label)
{
    CEngine& engine = Engine();
    engine.Step();
    Utils::Assert(!engine.Functions().empty(), u"Handler: no running procedure");
    const CFunction& procedure = *engine.Functions().back();
    CCallContext& context = Context();
    const CNode* failing = context.currentStatement;
    std::size_t index = FindLabel(procedure, label) + 1;
    context.inErrorHandler = true;
    struct Leave {
        CCallContext& context;
        const CNode* failing;
        ~Leave()
        {
            context.inErrorHandler = false;
            context.currentStatement = failing;
        }
    } leave{context, failing};
    try {
        while (index < procedure.ChildCount()) {
            const CNode* statement = procedure.Child(index);
            Utils::Assert(statement != nullptr, u"Child node is NULL");
            context.currentStatement = statement;
            try {
                ExecuteGuarded(*statement);
                ++index;
            } catch (const CExceptionGoTo& jump) {
                engine.Step();
                index = FindLabel(procedure, jump.label) + 1;
            }
        }
    } catch (const CResumeException& resume) {
        if (!resume.label.empty())
            throw CExceptionGoTo{resume.label, false};
        return resume.next ? AfterHandler::Next : AfterHandler::Retry;
    } catch (const Spreadsheet::Vba::Error& error) {
        throw CHandlerFailure{error};
    }
    // The handler ran to the end of the procedure.
    throw CExitException{ExitSub};
}

} // namespace vba_interpreter_detail

using namespace vba_interpreter_detail;

// Built-ins that only compute a value from their arguments: they run no
// code of the program and write no variable.
bool IsPureBuiltin(std::uint16_t id)
{
    static const std::vector<bool> pure = [] {
        const CBuiltinFunctions& table = CBuiltinFunctions::Instance();
        std::vector<CBuiltinFunctions::Handler> handlers;
        for (const char16_t* name :
             {u"ABS", u"ATN", u"COS", u"EXP", u"LOG", u"SIN", u"SQR", u"TAN", u"FIX", u"INT", u"SGN", u"ASC",
              u"CHR", u"CSTR", u"CINT", u"CLNG", u"SPACE", u"INSTR", u"INSTRREV", u"LCASE", u"UCASE", u"LEFT",
              u"RIGHT", u"MID", u"LEN", u"LTRIM", u"RTRIM", u"TRIM", u"REPLACE", u"STR", u"STRCOMP", u"STRING",
              u"VAL"})
            if (const auto handler = table.HandlerOf(table.FindFunctionID(name)))
                handlers.push_back(handler);
        // Aliases (Chr$, ChrW) share their function's handler.
        std::vector<bool> result(table.Count());
        for (std::size_t i = 0; i < result.size(); ++i)
            result[i] = std::find(handlers.begin(), handlers.end(), table.HandlerOf(static_cast<std::uint16_t>(i))) !=
                        handlers.end();
        return result;
    }();
    return id < pure.size() && pure[id];
}

// True when evaluating the expression runs no code of the program, so
// cannot change any variable, provided the variables whose slots it adds
// hold no object (an object's default member may be a procedure): literals,
// variables, operators and pure built-ins of such. Calls of procedures,
// properties and methods, named arguments and anything else answer false.
bool RunsNoCode(const CNode& expression, std::vector<std::uint32_t>& slots)
{
    switch (expression.Kind()) {
    case NodeKind::Value:
        return expression.Value().Type() != VariantType::Object;
    case NodeKind::Object: {
        const auto& path = static_cast<const CObject&>(expression);
        if (path.ChildCount() != 1 || path.startsWithDot || !path.Child(0) || path.Child(0)->Kind() != NodeKind::Call)
            return false;
        const auto& call = static_cast<const CCall&>(*path.Child(0));
        if (call.target || call.enumField || call.enumType)
            return false;
        if (path.plainVariable != InvalidIndex || (call.variableIndex != InvalidIndex && call.ChildCount() == 0)) {
            slots.push_back(path.plainVariable != InvalidIndex ? path.plainVariable : call.variableIndex);
            return true;
        }
        if (call.variableIndex != InvalidIndex || !IsPureBuiltin(call.builtin))
            return false;
        for (std::size_t i = 0; i < call.ChildCount(); ++i)
            if (!call.Child(i) || !RunsNoCode(*call.Child(i), slots))
                return false;
        return true;
    }
    case NodeKind::BinaryOperator:
    case NodeKind::UnaryOperator:
    case NodeKind::Comparison:
    case NodeKind::LogicalOperator:
    case NodeKind::Not:
        for (std::size_t i = 0; i < expression.ChildCount(); ++i)
            if (!expression.Child(i) || !RunsNoCode(*expression.Child(i), slots))
                return false;
        return true;
    default:
        return false;
    }
}

// Whether the pieces of the chain run no code now; what the chain's nodes
// say is worked out once, the variables' values are looked at each time.
bool PiecesRunNoCode(const CBinOpr& chain, const CBinOpr* const* joins, std::size_t count)
{
    if (!chain.appendPieces) {
        auto pieces = std::make_shared<CBinOpr::AppendPieces>();
        pieces->runNoCode = true;
        for (std::size_t i = 0; i < count && pieces->runNoCode; ++i)
            pieces->runNoCode = RunsNoCode(*joins[i]->Child(1), pieces->slots);
        chain.appendPieces = std::move(pieces);
    }
    const CBinOpr::AppendPieces& pieces = *chain.appendPieces;
    if (!pieces.runNoCode)
        return false;
    const CCallContext& context = Context();
    for (std::uint32_t slot : pieces.slots)
        if (slot >= context.locals.size() || context.locals[slot].Type() == VariantType::Object)
            return false;
    return true;
}

// s = s & x [& y ...], with s a plain text variable: the text grows in place
// instead of being copied whole on every pass, whatever the pieces are. The
// pieces run first, left to right. When a piece may run code of the program
// the text s had is held while they run; when they changed s (a procedure
// writing it) or a piece is an error, the join is made as the operators make
// it, from the text s had. False when the statement has another form.
bool AppendInPlace(const CObject& target, const CNode& expression, const CNode& statement)
{
    // The chain of joins down to the one whose left operand is s.
    std::size_t count = 0;
    const CNode* left = &expression;
    while (left->Kind() == NodeKind::BinaryOperator) {
        const auto& join = static_cast<const CBinOpr&>(*left);
        if (join.arithmetic || join.op != u"&" || join.ChildCount() != 2 || !join.Child(0) || !join.Child(1))
            return false;
        ++count;
        left = join.Child(0);
    }
    if (left->Kind() != NodeKind::Object)
        return false;
    _st_variant* storage = PlainLocal(target);
    if (!storage || storage != PlainLocal(static_cast<const CObject&>(*left)) || !storage->IsString())
        return false;
    const CVariable* variable = VariableOf(static_cast<const CCall&>(*target.Child(0)));
    if (!variable || variable->isConstant || (variable->typeCode != TypeVariant && variable->typeCode != TypeString))
        return false;
    // One literal or plain variable appended: nothing runs, and a piece that
    // is s itself moves with the text as it grows.
    if (count == 1) {
        const CNode& right = *expression.Child(1);
        const _st_variant* piece = nullptr;
        if (right.Kind() == NodeKind::Value)
            piece = &right.Value();
        else if (right.Kind() == NodeKind::Object)
            piece = PlainLocal(static_cast<const CObject&>(right));
        if (piece && piece->IsString() && storage->GetString().size() + piece->GetString().size() <=
                                              CEngine::Instance().maxStringLength) {
            try {
                storage->AppendText(piece->GetString());
            } catch (const std::bad_alloc&) {
                Raise(OutOfStringSpace, &expression, 14);
            }
            return true;
        }
    }
    // One computed piece that runs no code (Chr(65 + i Mod 26)) goes on the
    // end without the bookkeeping of longer chains.
    const auto* join = static_cast<const CBinOpr*>(&expression);
    if (count == 1 && PiecesRunNoCode(*join, &join, 1)) {
        _st_variant piece = EvaluateValue(*expression.Child(1));
        if (!piece.IsError()) {
            // "&" writes every other value as its text.
            if (!piece.IsString())
                piece = _st_variant(std::u16string_view(ConcatText(piece)));
            if (storage->GetString().size() + piece.GetString().size() <= CEngine::Instance().maxStringLength) {
                try {
                    storage->AppendText(piece.GetString());
                } catch (const std::bad_alloc&) {
                    Raise(OutOfStringSpace, &expression, 14);
                }
                return true;
            }
        }
        Store(target, ApplyOperator(u"&", *storage, piece, expression), false, statement);
        return true;
    }
    // Short chains, the common ones, allocate nothing of their own.
    constexpr std::size_t FewJoins = 8;
    std::array<const CBinOpr*, FewJoins> fewJoins;
    std::vector<const CBinOpr*> manyJoins;
    if (count > FewJoins)
        manyJoins.resize(count);
    const CBinOpr** joins = count > FewJoins ? manyJoins.data() : fewJoins.data();
    CCallValues pieces(count);
    // Innermost (leftmost) join first.
    const CNode* inner = &expression;
    for (std::size_t i = count; i-- > 0; inner = inner->Child(0))
        joins[i] = static_cast<const CBinOpr*>(inner);
    const bool pure = PiecesRunNoCode(static_cast<const CBinOpr&>(expression), joins, count);
    // Shares the text's block: the block cannot be reused while held.
    _st_variant held;
    if (!pure)
        held = *storage;
    std::size_t length = storage->GetString().size();
    std::size_t evaluated = 0;
    bool plain = true;
    while (evaluated < count) {
        _st_variant& piece = pieces[evaluated];
        piece = EvaluateValue(*joins[evaluated]->Child(1));
        ++evaluated;
        if (piece.IsError()) {
            plain = false;
            break;
        }
        // "&" writes every other value as its text.
        if (!piece.IsString())
            piece = _st_variant(std::u16string_view(ConcatText(piece)));
        length += piece.GetString().size();
    }
    if (!pure) {
        storage = PlainLocal(target);
        plain = plain && storage && storage->IsString() && storage->GetString().data() == held.GetString().data();
    }
    plain = plain && length <= CEngine::Instance().maxStringLength;
    if (!plain) {
        _st_variant joined = pure ? *storage : held;
        held.Clear();
        for (std::size_t i = 0; i < count; ++i)
            joined = ApplyOperator(u"&", joined, i < evaluated ? pieces[i] : EvaluateValue(*joins[i]->Child(1)),
                                   *joins[i]);
        Store(target, joined, false, statement);
        return true;
    }
    held.Clear();
    try {
        for (std::size_t i = 0; i < count; ++i)
            storage->AppendText(pieces[i].GetString());
    } catch (const std::bad_alloc&) {
        Raise(OutOfStringSpace, &expression, 14);
    }
    return true;
}

// A number into a plain Variant or Double variable holding no object or
// array; false when the store needs the general rules.
[[gnu::always_inline]] inline bool StoreNumberInPlace(std::uint32_t index, double number)
{
    CCallContext& context = Context();
    if (index >= context.locals.size() || !context.scope)
        return false;
    const CVariable* variable = context.scope->At(index);
    _st_variant& local = context.locals[index];
    const VariantType held = local.Type();
    if (!variable || variable->isConstant || held == VariantType::Object || held == VariantType::Array ||
        (variable->typeCode != TypeVariant && variable->typeCode != TypeDouble))
        return false;
    local = number;
    return true;
}

// A store into anything but a plain variable: an element, o.P, .P, a
// built-in's object. A property's procedure clears Err when it starts and
// returns, so an error the value raised is kept across it.
[[gnu::noinline]] void AssignThroughPath(const CAssign& assign, const CObject& target, const CNode* source)
{
    CEngine& engine = Engine();
    const std::uint64_t recorded = engine.ErrorsRecorded();
    const _st_variant value = source ? Evaluate(*source) : _st_variant();
    CGivenError given(engine, recorded);
    Store(target, value, assign.isSet, assign);
    given.Kept();
}

[[gnu::always_inline]] inline void ExecuteAssign(const CAssign& assign)
{
    // Only paths have the Object kind.
    const CNode* first = assign.Child(0);
    if (!first || first->Kind() != NodeKind::Object)
        return;
    const auto* target = static_cast<const CObject*>(first);
    const CNode* source = assign.ChildCount() > 1 ? assign.Child(1) : nullptr;
    // Read once: the value's code may write anything, the index stays.
    const std::uint32_t index = target->plainVariable;
    if (index == InvalidIndex)
        return AssignThroughPath(assign, *target, source);
    if (assign.isSet || !source) {
        Store(*target, source ? Evaluate(*source) : _st_variant(), assign.isSet, assign);
        return;
    }
    // Only "&" appends in place.
    if (source->Kind() == NodeKind::BinaryOperator && !static_cast<const CBinOpr*>(source)->arithmetic &&
        AppendInPlace(*target, *source, assign))
        return;
    double number = 0;
    _st_variant value;
    if (NumberOrValue(*source, number, value)) {
        if (!StoreNumberInPlace(index, number))
            Store(*target, _st_variant(number), false, assign);
        return;
    }
    if (value.Type() == VariantType::Number && StoreNumberInPlace(index, value.ToDouble()))
        return;
    Store(*target, value, false, assign);
}

[[gnu::always_inline]] inline void ExecuteIf(const CNode& statement)
{
    Utils::Assert(statement.ChildCount() >= 2 && statement.ChildCount() <= 3, u"If: invalid number of arguments");
    Utils::Assert(statement.Child(0) != nullptr, u"If: Condition is missed");
    if (ConditionHolds(*statement.Child(0)))
        RunBlock(*statement.Child(1));
    else if (statement.ChildCount() > 2 && statement.Child(2)) {
        if (NodeAs<CIf>(statement.Child(2)))
            Execute(*statement.Child(2));
        else
            RunBlock(*statement.Child(2));
    }
}

void ExecuteOther(const CNode& statement);

void Execute(const CNode& statement)
{
    Engine().EndIfAsked();
    // The common statements by their kind, before the chain of casts.
    switch (statement.Kind()) {
    case NodeKind::Object: EvaluatePath(static_cast<const CObject&>(statement)); return;
    case NodeKind::Assign: ExecuteAssign(static_cast<const CAssign&>(statement)); return;
    case NodeKind::Label: return;
    case NodeKind::Block:
        if (NodeAs<CIf>(&statement))
            return ExecuteIf(statement);
        break;
    default: break;
    }
    ExecuteOther(statement);
}

void ExecuteOther(const CNode& statement)
{
    if (const auto* loop = NodeAs<CFor>(&statement))
        return RunFor(*loop);
    if (const auto* loop = NodeAs<CForEach>(&statement))
        return RunForEach(*loop);
    if (const auto* loop = NodeAs<CDoLoop>(&statement))
        return RunDoLoop(*loop);
    if (const auto* loop = NodeAs<CWhile>(&statement))
        return RunWhile(*loop);
    if (const auto* select = NodeAs<CSelectCase>(&statement))
        return RunSelect(*select);
    if (NodeAs<CWith>(&statement)) {
        CCallContext& context = Context();
        context.withObjects.push_back(Evaluate(*statement.Child(0)));
        struct Pop {
            CCallContext& context;
            ~Pop() { context.withObjects.pop_back(); }
        } pop{context};
        RunBlock(statement, 1);
        return;
    }
    if (const auto* exit = NodeAs<CExit>(&statement))
        throw CExitException{exit->kind};
    if (const auto* onError = NodeAs<COnError>(&statement)) {
        COnErrorState& state = Engine().OnErrorState();
        state.mode = onError->mode == OnErrorGoToZero ? 1 : 0;
        state.label = onError->mode == OnErrorGoToLabel ? onError->label : std::u16string();
        Engine().SetLastError(nullptr);
        return;
    }
    if (const auto* jump = NodeAs<CGoTo>(&statement))
        throw CExceptionGoTo{jump->label, false};
    if (const auto* resume = NodeAs<CResume>(&statement)) {
        if (Context().inErrorHandler)
            throw CResumeException{resume->label, resume->next};
        // Outside a handler Resume does nothing; Resume label jumps.
        if (!resume->label.empty() && resume->label != u"0")
            throw CExceptionGoTo{resume->label, false};
        return;
    }
    if (NodeAs<CError>(&statement)) {
        const double number = NumberOrRaise(EvaluateValue(*statement.Child(0)), &statement);
        Raise(u"", &statement, static_cast<std::int32_t>(number));
        return;
    }
    if (const auto* asNew = NodeAs<CDimAsNew>(&statement)) {
        Utils::Assert(asNew->ChildCount() == 0, u"DimAsNew: Invalid node structure");
        _st_variant* storage = DimStorage(*asNew);
        if (!storage) {
            Raise(u"Variable '" + asNew->name + u"' not found.", &statement);
            return;
        }
        if (auto object = Engine().CreateObject(asNew->type.typeName))
            storage->SetObject(object.Get(), true);
        return;
    }
    if (const auto* dim = NodeAs<CDim>(&statement)) {
        if (_st_variant* storage = DimStorage(*dim))
            RunDim(*dim, *storage);
        return;
    }
    if (const auto* redim = NodeAs<CReDim>(&statement))
        return RunReDim(*redim);
    if (const auto* file = NodeAs<Nodes::CFile>(&statement))
        return RunFileStatement(*file);
    RunBlock(statement);
}

double LoopNumberOf(const _st_variant& value, const CNode& loop) { return NumberOrRaise(value, &loop); }

void StartTypeResult(const CFunction& procedure, _st_variant* frame, std::size_t count)
{
    if (procedure.isSub || procedure.resultIndex >= count || !IsUserTypeName(procedure.resultType.typeName))
        return;
    _st_variant& result = frame[procedure.resultIndex];
    if (result.IsEmpty())
        if (auto value = MakeTypeValue(procedure, procedure.resultType.typeName))
            result.SetObject(value.Get(), true);
}

bool ConvertTypedArgument(const CFunction& procedure, _st_variant& slot, std::int32_t code)
{
    const _st_variant given = slot.Type() == VariantType::Object ? DefaultMemberValue(slot) : slot;
    _st_variant converted;
    if (!ConvertForStore(code, given, converted, &procedure))
        return false;
    if (slot.IsAlias())
        slot.Clear(); // the value is the parameter's own: the caller's variable stays
    slot = std::move(converted);
    return true;
}

[[gnu::always_inline]] inline bool ConvertTyped(const CFunction& procedure, _st_variant* frame, std::size_t count,
                                                const CGivenParameters& given)
{
    for (const CTypedParameter& parameter : procedure.typedParameters) {
        if (parameter.index >= count)
            continue;
        // A variable of the caller passed by reference stays linked while
        // it holds a value of the parameter's type (or Empty, as a typed
        // variable starts). Holding another (a text in a Variant given to a
        // Long, an object such as a form's control) it passes a converted
        // copy, and the procedure's stores stay its own. A parameter left
        // out stays Empty as a declared variable starts; an Empty given
        // (Null, a variable never set) is stored as into a variable of the
        // type: 0, "" or False.
        _st_variant& slot = frame[parameter.index];
        if (slot.IsAlias() ? slot.IsEmpty() || HoldsItsType(slot, parameter.code)
                           : HoldsItsType(slot, parameter.code) ||
                                 (slot.IsEmpty() && !given.Has(parameter.position)))
            continue;
        if (!ConvertTypedArgument(procedure, slot, parameter.code))
            return false;
    }
    return true;
}

bool ConvertTypedArguments(const CFunction& procedure, _st_variant* frame, std::size_t count,
                           const CGivenParameters& given)
{
    return ConvertTyped(procedure, frame, count, given);
}

bool StartCall(const CFunction& procedure, _st_variant* frame, std::size_t count, const CGivenParameters& given)
{
    if (procedure.typeResult)
        StartTypeResult(procedure, frame, count);
    return ConvertTyped(procedure, frame, count, given);
}

void RunBody(CFunction& procedure)
{
    CEngine& engine = Engine();
    CCallContext& context = Context();
    if (CFlatBody* flat = FlatBodyOf(procedure); flat && RunFlatBody(procedure, *flat, context))
        return;
    engine.PushFunction(&procedure);
    struct PopFunction {
        CEngine& engine;
        ~PopFunction() { engine.PushFunction(nullptr); }
    } pop{engine};
    std::size_t index = 0;
    while (index < procedure.ChildCount()) {
        const CNode* statement = procedure.Child(index);
        Utils::Assert(statement != nullptr, u"Child node is NULL");
        context.currentStatement = statement;
        try {
            try {
                ExecuteGuarded(*statement);
                ++index;
            } catch (const Spreadsheet::Vba::Error& error) {
                // An error from a callee under Resume Next goes on after
                // the whole top-level statement holding the call.
                const COnErrorState& state = engine.OnErrorState();
                if (state.mode != 0 || !state.label.empty())
                    throw;
                engine.SetLastError(&error);
                ++index;
            }
        } catch (const CHandlerFailure& failure) {
            throw failure.error;
        } catch (const CExceptionGoTo& jump) {
            engine.Step();
            try {
                index = FindLabel(procedure, jump.label) + 1;
            } catch (const CHandlerFailure& failure) {
                throw failure.error;
            }
        } catch (const CExitException& exit) {
            if (exit.kind == ExitFunction || exit.kind == ExitProperty || exit.kind == ExitSub)
                break;
            throw;
        }
    }
}

} // namespace VBE::Interpreter
