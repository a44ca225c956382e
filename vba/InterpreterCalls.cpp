// Calls of the tree walk: a procedure's arguments bound to its
// parameters, the call run in a context of its own, its body run.

#include "vba/InterpreterDetail.h"

#include <algorithm>

namespace VBE::Interpreter {

namespace vba_interpreter_detail {

// The storage a plain variable or array passes by reference; null for a
// constant, which passes its value: the callee changes its own copy, never
// the constant. Linking marked the constants.
[[gnu::always_inline]] inline _st_variant* PassedStorage(const CCall& item)
{
    CCallContext& context = Context();
    if (item.constantVariable || item.variableIndex >= context.locals.size())
        return nullptr;
    return &context.locals[item.variableIndex];
}

// Links the slot to an element of the array the variable holds. The array
// is held until the call being bound ends (CLentArrays, which every call
// that binds arguments sets up): whatever the callee does to the variable,
// the element under the link stays.
void LendElement(_st_variant& variable, _st_variant& element, _st_variant& slot)
{
    _st_variant::Array& array = *variable.GetArray();
    Engine().LentArrays().push_back({&array, &slot});
    array.Lend();
    slot.SetIndirect(element);
}

std::vector<Argument> ProcedureArguments(const CCall& call)
{
    std::vector<Argument> arguments(call.ChildCount());
    for (std::size_t i = 0; i < call.ChildCount(); ++i) {
        const CNode* node = call.Child(i);
        if (!node || (NodeAs<CArgument>(node) && !NodeAs<CNamedArgument>(node))) {
            arguments[i].omitted = true;
            continue;
        }
        // A plain variable or array element passes its storage.
        const auto* path = NodeAs<CObject>(node);
        if (path && path->ChildCount() == 1 && !path->startsWithDot) {
            const auto* item = NodeAs<CCall>(path->Child(0));
            if (item && !item->target && !item->enumField && !item->enumType) {
                if (_st_variant* local = PassedStorage(*item)) {
                    if (item->ChildCount() == 0) {
                        arguments[i].value.SetIndirect(*local);
                        continue;
                    }
                    if (local->GetArray()) {
                        if (_st_variant* element = ElementOf(*local, EvaluateAll(*item), item, item->name, false))
                            LendElement(*local, *element, arguments[i].value);
                        continue;
                    }
                }
            }
        }
        arguments[i].value = Evaluate(*node);
    }
    return arguments;
}

// Binds one argument expression into a parameter's slot: a plain variable
// or array element passes its storage as an alias, anything else its value.
// False for an omitted argument.
bool BindArgument(const CNode* node, _st_variant& slot)
{
    if (!node || node->Kind() == NodeKind::Argument)
        return false;
    if (node->Kind() == NodeKind::Object) {
        const auto& path = static_cast<const CObject&>(*node);
        const CNode* first = path.ChildCount() == 1 && !path.startsWithDot ? path.Child(0) : nullptr;
        if (first && first->Kind() == NodeKind::Call) {
            const auto& item = static_cast<const CCall&>(*first);
            if (!item.target && !item.enumField && !item.enumType) {
                if (_st_variant* local = PassedStorage(item)) {
                    if (item.ChildCount() == 0) {
                        slot.SetIndirect(*local);
                        return true;
                    }
                    if (local->GetArray()) {
                        if (_st_variant* element = ElementOf(*local, EvaluateAll(item), &item, item.name, false))
                            LendElement(*local, *element, slot);
                        return true;
                    }
                }
            }
        }
    }
    if (slot.IsAlias())
        slot.Clear();
    double number = 0;
    const char16_t op = node->Kind() == NodeKind::BinaryOperator ? ArithmeticOf(*node) : 0;
    if (op) {
        // An operator's result is a plain value either way.
        if (ArithmeticOrValue(static_cast<const CBinOpr&>(*node), op, number, slot))
            slot = number;
    } else {
        slot = Evaluate(*node);
    }
    return true;
}

// The position of the parameter of that name; the parameter count when
// there is none.
std::size_t ParameterNamed(const CFunction& procedure, const std::u16string& name)
{
    for (std::size_t i = 0; i < procedure.parameters.size(); ++i)
        if (procedure.parameters[i] && Utils::EqualsNoCase(procedure.parameters[i]->name, name))
            return i;
    return procedure.parameters.size();
}

// The frame starts as the scope's template says before any argument runs
// code: the template is not looked at again. The module-level slots of a
// class's procedure stand for the instance's members.
[[gnu::always_inline]] inline void StartFrame(const CFunction& procedure, const std::vector<CFrameSlot>& slots,
                                              _st_variant* frame, const CMemberBinding* members)
{
    const std::size_t count = slots.size();
    for (std::uint32_t i : procedure.scope->FrameSlots()) {
        if (slots[i].alias)
            frame[i].SetIndirect(const_cast<_st_variant&>(*slots[i].source));
        else if (!slots[i].source->IsEmpty())
            frame[i] = *slots[i].source;
    }
    if (members)
        members->Bind(*procedure.scope, frame, count);
}

// The function's value from its result slot; linking found none for a
// function whose scope was emptied since.
[[gnu::always_inline]] inline void TakeResult(const CFunction& procedure, _st_variant* frame, std::size_t count,
                                              _st_variant& result)
{
    if (procedure.isSub || procedure.resultIndex >= count)
        return;
    _st_variant& value = frame[procedure.resultIndex];
    if (!value.IsAlias() && value.Type() == VariantType::Number)
        result = value.ToDouble();
    else
        result = std::move(value);
}

// List(1) naming a Property Get List of no parameters: the arguments are
// for what it gives, as for a member read with arguments it took none of.
[[gnu::noinline]] void ReadPropertyWithArguments(CFunction& procedure, const CCall& call, _st_variant& result)
{
    std::vector<_st_variant> values = EvaluateAll(call);
    std::vector<Argument> none;
    _st_variant given;
    CallProcedure(procedure, none, given, &call);
    result = ArgumentsNotTaken(std::move(given), call.name, values, call, false, 0);
}

void CallLinked(CFunction& procedure, const CCall& call, _st_variant& result)
{
    const std::size_t parameterCount = procedure.parameters.size();
    if (parameterCount == 0 && call.ChildCount() > 0 && NodeAs<CPropertyGet>(&procedure)) [[unlikely]] {
        ReadPropertyWithArguments(procedure, call, result);
        return;
    }
    CEngine& engine = Engine();
    const CLentArrays lent(engine);
    if (procedure.Kind() == NodeKind::ImportedFunction || !procedure.scope ||
        procedure.parameterIndexes.size() != parameterCount) {
        std::vector<Argument> arguments = ProcedureArguments(call);
        CallProcedure(procedure, arguments, result, &call);
        return;
    }
    CCallContext& caller = Context();
    const std::vector<CFrameSlot>& slots = procedure.scope->FrameTemplate();
    const std::size_t count = slots.size();
    CFrameStack& frames = engine.Frames();
    _st_variant* frame = frames.Push(count);
    CFrameRelease release{frames, frame, count, &procedure.scope->FrameSlots()};
    const CMemberBinding* members = MembersOfCall(&caller, procedure);
    StartFrame(procedure, slots, frame, members);
    // Arguments are evaluated in the caller's context, left to right; a
    // named one binds to the parameter of its name.
    CGivenParameters bound;
    const std::size_t given = call.ChildCount();
    // A surplus argument runs and is dropped: it links to nothing.
    _st_variant unused;
    const std::uint64_t recorded = engine.ErrorsRecorded();
    for (std::size_t i = 0; i < given; ++i) {
        std::size_t position = i;
        const CNode* argument = call.Child(i);
        if (const auto* named = NodeAs<CNamedArgument>(argument)) {
            position = ParameterNamed(procedure, named->name);
            if (position >= parameterCount || bound.Has(position)) {
                Raise(u"Named argument '" + named->name + u"' not found", argument, 448);
                return;
            }
            argument = named->ChildCount() ? named->Child(0) : nullptr;
        }
        const std::uint32_t index = position < parameterCount ? procedure.parameterIndexes[position] : InvalidIndex;
        if (index < count) {
            if (BindArgument(argument, frame[index]))
                bound.Note(position);
        } else {
            BindArgument(call.Child(i), unused);
            unused.Clear();
        }
    }
    const CCallLevel level(engine);
    if (!level.Entered())
        return;
    CCallContext context(caller.book);
    context.scope = procedure.scope.get();
    context.members = members;
    context.locals.View(frame, count);
    CContextScope pushed(engine, context);
    COnErrorRestore restore(engine);
    for (std::size_t i = 0; i < parameterCount; ++i) {
        const std::uint32_t index = procedure.parameterIndexes[i];
        if (index >= count)
            continue;
        _st_variant& slot = frame[index];
        if (!bound.Has(i)) {
            const CArgument& parameter = *procedure.parameters[i];
            if (parameter.ChildCount() && parameter.Child(0))
                slot = Evaluate(*parameter.Child(0));
        } else if (slot.IsAlias() && procedure.parameters[i]->byVal) {
            // ByVal takes the value once every argument has been evaluated.
            _st_variant value = slot;
            slot.Clear();
            slot = std::move(value);
        }
    }
    restore.StartErr(recorded);
    if (!procedure.startWork || StartCall(procedure, frame, count, bound))
        RunBody(procedure);
    TakeResult(procedure, frame, count, result);
    engine.ClearLastError();
}

// The compiled tree of the instance's class module, told by its kind: the
// general cast costs every member call a virtual call.
[[gnu::always_inline]] inline const CRoot* RootOf(const CMemberBinding& instance)
{
    const CNode* module = instance.Module();
    return module && module->Kind() == NodeKind::Root ? static_cast<const CRoot*>(module) : nullptr;
}

CFunction* MethodOf(const CMemberBinding& instance, const CCall& item)
{
    const CRoot* root = RootOf(instance);
    if (!root || !root->Module())
        return nullptr;
    // One compilation's procedures live as long as its tree, and the serial
    // is never given to another tree: a procedure kept for an older one is
    // never run.
    if (item.methodRoot != root->Serial()) {
        item.method = FindProcedureInModule(item.name, *root->Module(), KindRegular);
        item.methodRoot = root->Serial();
        item.clearedState = 0;
    }
    return item.method;
}

bool ClassCallCleared(const CMemberBinding& instance, const CCall& item, std::uint64_t state)
{
    if (item.clearedState != state)
        return false;
    // Both checks follow the module's book, which its compilation keeps.
    const CRoot* root = RootOf(instance);
    return root && root->Serial() == item.methodRoot && root->Module() && !root->Module()->BookGone();
}

// Which given argument each parameter takes (NoArgument for none): a named
// one goes to the parameter of its name, the others by position; an
// omitted one leaves its parameter to its default. False, the error
// raised, for a name the procedure has not or a parameter given twice.
constexpr std::uint32_t NoArgument = ~std::uint32_t(0);
bool PlaceArguments(const CFunction& procedure, const CCall& item, std::uint32_t* taken)
{
    const std::size_t parameterCount = procedure.parameters.size();
    std::fill_n(taken, parameterCount, NoArgument);
    for (std::size_t i = 0; i < item.ChildCount(); ++i) {
        const CNode* node = item.Child(i);
        std::size_t position = i;
        if (const auto* named = NodeAs<CNamedArgument>(node)) {
            position = ParameterNamed(procedure, named->name);
            if (position >= parameterCount || taken[position] != NoArgument) {
                Raise(u"Named argument '" + named->name + u"' not found", node, 448);
                return false;
            }
        } else if (!node || node->Kind() == NodeKind::Argument || position >= parameterCount) {
            continue;
        }
        taken[position] = static_cast<std::uint32_t>(i);
    }
    return true;
}

bool CallMethod(CFunction& procedure, const CMemberBinding& instance, const CCall& item, std::uint64_t state,
                CCallValues& values, _st_variant& result, std::uint64_t recorded)
{
    const std::size_t parameterCount = procedure.parameters.size();
    CEngine& engine = Engine();
    CCallContext* caller = engine.CurrentContext();
    if (!caller || !procedure.scope || procedure.parameterIndexes.size() != parameterCount)
        return false;
    // Cleared for the procedure MethodOf holds (a new compilation uncleared
    // it) at the code state of now: the arguments changed nothing.
    if (item.clearedState != CEngine::CodeStateSerial()) {
        if (engine.RefusesCodeOf(procedure))
            return true;
        if (CEngine::CodeStateSerial() == state)
            item.clearedState = state;
    }
    // A long parameter list places its arguments off the stack.
    constexpr std::size_t PlacedOnStack = 64;
    std::uint32_t placed[PlacedOnStack];
    std::vector<std::uint32_t> placedLong;
    std::uint32_t* taken = placed;
    if (parameterCount > PlacedOnStack) [[unlikely]] {
        placedLong.resize(parameterCount);
        taken = placedLong.data();
    }
    if (!PlaceArguments(procedure, item, taken))
        return true;
    const std::vector<CFrameSlot>& slots = procedure.scope->FrameTemplate();
    const std::size_t count = slots.size();
    CFrameStack& frames = engine.Frames();
    _st_variant* frame = frames.Push(count);
    CFrameRelease release{frames, frame, count, &procedure.scope->FrameSlots()};
    StartFrame(procedure, slots, frame, &instance);
    const CCallLevel level(engine);
    if (!level.Entered())
        return true;
    // The level's own context, as a call between flat bodies takes it.
    CCallContext& context = engine.EnterLevelContext(caller->book, procedure.scope.get(), frame, count, &instance);
    CContextScope pushed(engine, context);
    COnErrorRestore restore(engine);
    // The values were taken before the call; a ByRef parameter stands for
    // what a value that is a link points at, a ByVal one takes a copy.
    CGivenParameters given;
    for (std::size_t i = 0; i < parameterCount; ++i) {
        const std::uint32_t index = procedure.parameterIndexes[i];
        if (index >= count)
            continue;
        _st_variant& slot = frame[index];
        const CArgument& parameter = *procedure.parameters[i];
        if (taken[i] < values.size()) {
            _st_variant& value = values[taken[i]];
            if (!parameter.byVal && value.IsAlias()) {
                slot.SetIndirect(value);
            } else {
                slot = value;
                value.Clear(); // a copy taken: nothing links to what was passed
            }
            given.Note(i);
        } else if (parameter.ChildCount() && parameter.Child(0)) {
            slot = Evaluate(*parameter.Child(0));
        }
    }
    restore.StartErr(recorded);
    if (!procedure.startWork || StartCall(procedure, frame, count, given))
        RunBody(procedure);
    TakeResult(procedure, frame, count, result);
    engine.ClearLastError();
    return true;
}

void ClearMemberSite(const CMemberBinding& instance, const CCall& item, std::uint64_t state)
{
    if (!MethodOf(instance, item) && CEngine::CodeStateSerial() == state)
        item.clearedState = state;
}

} // namespace vba_interpreter_detail

using namespace vba_interpreter_detail;

void CallLinkedProcedure(CFunction& procedure, const CCall& call, _st_variant& result)
{
    CallLinked(procedure, call, result);
}

bool BindArgumentInto(const CNode* node, _st_variant& slot) { return BindArgument(node, slot); }

bool ClassSiteCleared(const CMemberBinding& instance, const CCall& item)
{
    return ClassCallCleared(instance, item, CEngine::CodeStateSerial());
}

std::size_t ParameterPosition(const CFunction& procedure, const std::u16string& name)
{
    return ParameterNamed(procedure, name);
}

void RunCall(CFunction& procedure, CCallContext& context, std::vector<Argument>* arguments, _st_variant& result,
             bool callOnEnter, bool resetOnError)
{
    if (const auto* imported = NodeAs<CImportedFunction>(&procedure)) {
        std::vector<Argument> none;
        return CallImportedFunction(*imported, arguments ? *arguments : none, result, nullptr);
    }
    CEngine& engine = Engine();
    const CCallLevel level(engine);
    if (!level.Entered())
        return;
    CContextScope pushed(context);
    COnErrorStateSaver saver;
    if (resetOnError)
        engine.OnErrorState() = COnErrorState();
    // Linking recorded where parameters and result live in the scope; a
    // scope emptied since then finds nothing.
    const auto slot = [&context](std::uint32_t index) {
        return index < context.locals.size() ? &context.locals[index] : nullptr;
    };
    const bool indexed =
        context.scope == procedure.scope.get() && procedure.parameterIndexes.size() == procedure.parameters.size();
    CGivenParameters given;
    if (arguments) {
        for (std::size_t i = 0; i < procedure.parameters.size(); ++i) {
            const CArgument& parameter = *procedure.parameters[i];
            _st_variant* local = indexed ? slot(procedure.parameterIndexes[i]) : context.Local(parameter.name);
            if (!local)
                continue;
            if (i < arguments->size() && !(*arguments)[i].omitted) {
                _st_variant& argument = (*arguments)[i].value;
                if (!parameter.byVal && argument.IsAlias())
                    local->SetIndirect(argument);
                else
                    *local = argument;
                given.Note(i);
            } else if (parameter.ChildCount() && parameter.Child(0)) {
                *local = Evaluate(*parameter.Child(0));
            }
        }
    }
    engine.SetLastError(nullptr);
    if (callOnEnter)
        context.OnEnter();
    if (!procedure.startWork || context.locals.empty() ||
        StartCall(procedure, &context.locals[0], context.locals.size(), given))
        RunBody(procedure);
    if (!procedure.isSub)
        if (_st_variant* value = indexed && procedure.resultIndex != InvalidIndex ? slot(procedure.resultIndex)
                                                                                   : context.Local(procedure.name))
            result = *value;
    engine.SetLastError(nullptr);
}

void CallProcedure(CFunction& procedure, std::vector<Argument>& arguments, _st_variant& result, const CNode* callNode)
{
    if (const auto* imported = NodeAs<CImportedFunction>(&procedure))
        return CallImportedFunction(*imported, arguments, result, callNode);
    CCallContext context(Context().book);
    context.InitLocals(procedure.scope);
    if (const CMemberBinding* members = MembersOfCall(&Context(), procedure); members && !context.locals.empty()) {
        members->Bind(*procedure.scope, &context.locals[0], context.locals.size());
        context.members = members;
    }
    RunCall(procedure, context, &arguments, result, true, true);
}

} // namespace VBE::Interpreter
