#include "vba/Interpreter.h"

#include "vba/BuiltinFunctions.h"
#include "vba/CallGuards.h"
#include "vba/CallValues.h"
#include "vba/DllCall.h"
#include "vba/Files.h"
#include "vba/FlatBody.h"
#include "vba/Operators.h"
#include "vba/TypeValue.h"
#include "vba/VbObject.h"

#include "workbook/BookImpl.h"

#include "foundation/Assert.h"
#include "foundation/Cast.h"
#include "foundation/Invalid.h"
#include "foundation/CharCase.h"
#include "foundation/Like.h"
#include "foundation/VariantArray.h"
#include "model/Application.h"
#include "model/Datasheet.h"
#include "model/Window.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <limits>
#include <new>
#include <utility>

namespace VBE::Interpreter {

bool CompareEvaluated(bool leftNumber, double a, _st_variant& left, bool rightNumber, double b, _st_variant& right,
                      std::uint8_t code, const CNode& node)
{
    if (leftNumber)
        left = a;
    if (rightNumber)
        right = b;
    if (left.IsError() || right.IsError()) {
        CEngine::Instance().RaiseError(u"Type mismatch", &node, 95);
        return false;
    }
    return Compare(left, code, right);
}

const Nodes::CCall* LinkedCallOf(const Nodes::CObject& path)
{
    const CNode* first = path.ChildCount() == 1 && !path.startsWithDot ? path.Child(0) : nullptr;
    if (!first || first->Kind() != NodeKind::Call)
        return nullptr;
    const auto* call = static_cast<const Nodes::CCall*>(first);
    return call->target && !call->enumType && !call->enumField && call->builtin == CBuiltinFunctions::InvalidId
               ? call
               : nullptr;
}

namespace vba_interpreter_detail {

using namespace VBE::Nodes;

// Arrays beyond this many elements raise "Out of memory" rather than
// exhausting the process.
constexpr double MaxArrayElements = 16.0 * 1024 * 1024;

CEngine& Engine() { return CEngine::Instance(); }

[[noreturn]] void NoContext() { throw CAssertException(u"Interpreter: no call context"); }

// Asked for on nearly every node.
[[gnu::always_inline]] inline CCallContext& Context()
{
    CCallContext* context = Engine().CurrentContext();
    if (!context)
        NoContext();
    return *context;
}

void Raise(const std::u16string& message, const CNode* node, std::int32_t number = 95)
{
    Engine().RaiseError(message, node, number);
}

// The number a value stands for in arithmetic; False when it has none.
bool NumberOf(const _st_variant& value, double& number)
{
    switch (value.Type()) {
    case VariantType::Empty: number = 0; return true;
    case VariantType::Number:
    case VariantType::Date: number = value.ToDouble(); return true;
    case VariantType::Boolean: number = value.ToBool() ? -1 : 0; return true;
    case VariantType::String: {
        const std::u16string_view text = value.GetString();
        std::string narrow;
        for (char16_t c : text) {
            if (c > 127)
                return false;
            narrow += static_cast<char>(c);
        }
        const auto first = narrow.find_first_not_of(' ');
        if (first == std::string::npos)
            return false;
        char* end = nullptr;
        number = std::strtod(narrow.c_str() + first, &end);
        while (end && *end == ' ')
            ++end;
        return end && *end == 0 && end != narrow.c_str() + first;
    }
    default: return false;
    }
}

double NumberOrRaise(const _st_variant& value, const CNode* node)
{
    double number = 0;
    if (!NumberOf(value, number))
        Raise(u"Type mismatch", node);
    return number;
}

std::int64_t ToInteger(double value) { return static_cast<std::int64_t>(std::nearbyint(value)); }

std::u16string TextOf(const _st_variant& value)
{
    if (value.Type() == VariantType::Boolean)
        return value.ToBool() ? u"True" : u"False";
    return value.ToString();
}

bool IsExitOf(const CExitException& exit, std::uint8_t kind) { return exit.kind == kind; }

// ---- Values through names ----

CVariable* VariableOf(const CCall& call)
{
    const CCallContext& context = Context();
    return context.scope ? context.scope->Get(call.variableIndex) : nullptr;
}

[[gnu::always_inline]] inline _st_variant* LocalOf(const CCall& call)
{
    CCallContext& context = Context();
    if (call.variableIndex == InvalidIndex || call.variableIndex >= context.locals.size())
        return nullptr;
    return &context.locals[call.variableIndex];
}

// The element of an array addressed by one or two indexes.
_st_variant* ElementOf(_st_variant& arrayValue, const std::vector<_st_variant>& indexes, const CNode* node,
                       const std::u16string& name, bool forWriting)
{
    _st_variant::Array* array = arrayValue.GetArray();
    if (!array) {
        Raise(u"Array expected", node);
        return nullptr;
    }
    const double row = indexes.empty() ? 0 : NumberOrRaise(indexes[0], node);
    const double column = indexes.size() > 1 ? NumberOrRaise(indexes[1], node) : array->firstColumn;
    const std::int64_t r = ToInteger(row);
    const std::int64_t c = ToInteger(column);
    if (indexes.size() > 2 || r < array->firstRow || r > array->lastRow || c < array->firstColumn ||
        c > array->lastColumn) {
        const std::u16string where = NumberText(static_cast<std::uint32_t>(r)) + u", " +
                                     NumberText(static_cast<std::uint32_t>(c));
        if (forWriting)
            Raise(u"Index out of bounds: " + name + u"( " + where + u")", node);
        else
            Raise(u"Index out of range:( " + where + u")", node, 51);
        return nullptr;
    }
    return &array->At(static_cast<std::int32_t>(r), static_cast<std::int32_t>(c));
}

std::vector<_st_variant> EvaluateAll(const CNode& call)
{
    std::vector<_st_variant> values;
    values.reserve(call.ChildCount());
    for (const auto& child : call.Children())
        values.push_back(child ? Evaluate(*child) : _st_variant());
    return values;
}

// Evaluated arguments for a procedure: a variable or array element passes
// an alias, so a ByRef parameter reaches the caller's storage.
std::vector<Argument> ProcedureArguments(const CCall& call);

// Calls a procedure the linker found for a name, with the call's
// argument expressions.
void CallLinked(CFunction& procedure, const CCall& call, _st_variant& result);

// An object of a closed book takes no member call and no write; true when
// it was refused (the error raised).
bool RefusedAsClosed(const _st_variant& objectValue, const CNode& node)
{
    const Spreadsheet::Object* object = objectValue.GetObject();
    if (!object || !Engine().Host().IsOfClosedBook(*object))
        return false;
    Raise(u"Automation error: the object's workbook was closed", &node, -2147221080);
    return true;
}

// A member call or property read on an object value.
_st_variant Member(const _st_variant& objectValue, const CCall& item, bool defaultMember = false)
{
    CVbObject* object = VbObjectOf(objectValue);
    if (!object) {
        Raise(u"Object expected", &item);
        return {};
    }
    if (RefusedAsClosed(objectValue, item))
        return {};
    std::vector<_st_variant> values = EvaluateAll(item);
    CArguments arguments;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto* named = NodeAs<CNamedArgument>(item.Child(i));
        arguments.Add(&values[i], named ? &named->name : nullptr);
    }
    _st_variant result;
    const std::u16string name = item.name.empty() || defaultMember ? object->DefaultMember() : item.name;
    if (!name.empty() && object->Invoke(name, arguments, result)) {
        Engine().EndIfAsked();
        return result;
    }
    if (name.empty() || !object->GetProperty(name, result)) {
        Raise(u"Member '" + name + u"' not found.", &item);
        return {};
    }
    Engine().EndIfAsked();
    // A property's array value is indexed by the arguments.
    if (!values.empty() && result.GetArray()) {
        _st_variant* element = ElementOf(result, values, &item, name, false);
        return element ? _st_variant(*element) : _st_variant();
    }
    return result;
}

// The value the first item of a name path stands for.
_st_variant FirstItem(const CCall& call)
{
    if (call.enumType) {
        _st_variant object;
        object.SetObject(new CEnumObject(*NodeAs<CEnum>(call.enumType)), false);
        return object;
    }
    if (call.enumField) {
        // Members defined through each other must not recurse without end.
        static unsigned depth = 0;
        if (depth > 64) {
            Raise(u"Out of stack space", &call, 28);
            return {};
        }
        ++depth;
        struct Leave {
            ~Leave() { --depth; }
        } leave;
        return call.enumField->ChildCount() && call.enumField->Child(0) ? Evaluate(*call.enumField->Child(0))
                                                                           : _st_variant();
    }
    if (call.builtin != CBuiltinFunctions::InvalidId && call.variableIndex == InvalidIndex) {
        CCallValues values(call.ChildCount());
        for (std::size_t i = 0; i < values.size(); ++i)
            if (const CNode* child = call.Child(i))
                values[i] = Evaluate(*child);
        CArguments arguments;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto* named = NodeAs<CNamedArgument>(call.Child(i));
            arguments.Add(&values[i], named ? &named->name : nullptr);
        }
        _st_variant result;
        CCallContext& context = Context();
        const CNode* statement = context.currentStatement;
        context.currentStatement = &call;
        struct Restore {
            CCallContext& context;
            const CNode* statement;
            ~Restore() { context.currentStatement = statement; }
        } restore{context, statement};
        CBuiltinFunctions::Instance().CallById(call.builtin, arguments, result);
        // A box the user answered with a break key stops the code here.
        Engine().EndIfAsked();
        return result;
    }
    if (call.target) {
        _st_variant result;
        CallLinked(*call.target, call, result);
        return result;
    }
    _st_variant* local = LocalOf(call);
    if (!local) {
        Raise(u"Variable '" + call.name + u"' not found.", &call);
        return {};
    }
    if (call.ChildCount() == 0)
        return *local;
    if (local->GetArray()) {
        _st_variant* element = ElementOf(*local, EvaluateAll(call), &call, call.name, false);
        return element ? *element : _st_variant();
    }
    if (local->Type() == VariantType::Object)
        return Member(*local, call, true);
    Raise(u"Invalid assignment: Array or Object expected", &call);
    return {};
}

// The storage a one-name path without arguments reads and writes when the
// name is a plain variable of the running call; null otherwise.
_st_variant* PlainLocalByItems(const CObject& path);

[[gnu::always_inline]] inline _st_variant* PlainLocal(const CObject& path)
{
    if (path.plainVariable != InvalidIndex) {
        CCallContext& context = Context();
        return path.plainVariable < context.locals.size() ? &context.locals[path.plainVariable] : nullptr;
    }
    return PlainLocalByItems(path);
}

// Paths linked elsewhere (conditional compilation) are looked at item by
// item.
_st_variant* PlainLocalByItems(const CObject& path)
{
    if (path.ChildCount() != 1 || path.startsWithDot)
        return nullptr;
    const CNode* node = path.Child(0);
    if (!node || node->Kind() != NodeKind::Call)
        return nullptr;
    const auto& item = static_cast<const CCall&>(*node);
    if (item.ChildCount() != 0 || item.target || item.enumField || item.enumType)
        return nullptr;
    return LocalOf(item);
}

_st_variant EvaluateValue(const CNode& expression);
_st_variant ApplyDefaultMember(const _st_variant& value);
bool NumberOrValueByKind(const CNode& expression, double& number, _st_variant& value);

// Evaluates as EvaluateValue does, but a plain number comes back in
// `number` (true) without making a value; any other result is put in
// `value` (false). Literals, plain variables, calls of the project's
// procedures and + - * of them take no detour through values, so numeric
// code and recursion stay cheap. The two commonest leaves are read here.
[[gnu::always_inline]] inline bool NumberOrValue(const CNode& expression, double& number, _st_variant& value)
{
    if (expression.Kind() == NodeKind::Value) {
        if (expression.Value().Type() == VariantType::Number) {
            number = expression.Value().ToDouble();
            return true;
        }
    } else if (expression.Kind() == NodeKind::Object) {
        const auto& path = static_cast<const CObject&>(expression);
        if (path.plainVariable != InvalidIndex) {
            const CCallContext* context = Engine().CurrentContext();
            if (context && path.plainVariable < context->locals.size()) {
                const _st_variant& local = context->locals[path.plainVariable];
                if (local.Type() == VariantType::Number) {
                    number = local.ToDouble();
                    return true;
                }
            }
        }
    }
    return NumberOrValueByKind(expression, number, value);
}

// + - * of two operands as the operator rules give it, with plain numbers
// kept out of values; the operands must be there.
bool ArithmeticOrValue(const CBinOpr& expression, char16_t op, double& number, _st_variant& value)
{
    double a = 0;
    double b = 0;
    _st_variant left;
    _st_variant right;
    const bool leftNumber = NumberOrValue(*expression.Child(0), a, left);
    const bool rightNumber = NumberOrValue(*expression.Child(1), b, right);
    if (leftNumber && rightNumber) {
        number = op == u'+' ? a + b : op == u'-' ? a - b : a * b;
        return true;
    }
    if (leftNumber)
        left = a;
    if (rightNumber)
        right = b;
    value = ApplyOperator(expression.op, left, right, expression);
    return false;
}

// The operator of a well-formed + - * node, else 0.
[[gnu::always_inline]] inline char16_t ArithmeticOf(const CNode& expression)
{
    const char16_t op = static_cast<const CBinOpr&>(expression).arithmetic;
    if (!op || expression.ChildCount() != 2 || !expression.Child(0) || !expression.Child(1))
        return 0;
    return op;
}

bool NumberOrValueByKind(const CNode& expression, double& number, _st_variant& value)
{
    switch (expression.Kind()) {
    case NodeKind::Value:
        if (expression.Value().Type() != VariantType::Number)
            break;
        number = expression.Value().ToDouble();
        return true;
    case NodeKind::Object: {
        const auto& path = static_cast<const CObject&>(expression);
        if (path.plainVariable != InvalidIndex) {
            const _st_variant* local = PlainLocal(path);
            if (!local || local->Type() != VariantType::Number)
                break;
            number = local->ToDouble();
            return true;
        }
        const CCall* call = LinkedCallOf(path);
        if (!call)
            break;
        CallLinked(*call->target, *call, value);
        if (value.Type() == VariantType::Number) {
            number = value.ToDouble();
            return true;
        }
        if (value.Type() == VariantType::Object)
            value = ApplyDefaultMember(value);
        return false;
    }
    case NodeKind::BinaryOperator:
        if (const char16_t op = ArithmeticOf(expression))
            return ArithmeticOrValue(static_cast<const CBinOpr&>(expression), op, number, value);
        break;
    default: break;
    }
    value = EvaluateValue(expression);
    return false;
}

// A comparison other than Is and Like of two well-formed operands, as the
// variant rules give it, with two plain numbers compared directly.
[[gnu::always_inline]] inline bool CompareOperands(const CCmp& expression)
{
    double a = 0;
    double b = 0;
    _st_variant left;
    _st_variant right;
    const bool leftNumber = NumberOrValue(*expression.Child(0), a, left);
    const bool rightNumber = NumberOrValue(*expression.Child(1), b, right);
    if (leftNumber && rightNumber)
        return CompareNumbers(a, expression.code, b);
    return CompareEvaluated(leftNumber, a, left, rightNumber, b, right, expression.code, expression);
}

// A comparison node CompareOperands takes; null for Is, Like and a
// malformed one.
[[gnu::always_inline]] inline const CCmp* PlainComparison(const CNode& expression)
{
    if (expression.Kind() != NodeKind::Comparison || expression.ChildCount() != 2 || !expression.Child(0) ||
        !expression.Child(1))
        return nullptr;
    const auto* cmp = NodeAs<CCmp>(&expression);
    return cmp && cmp->code != CompareIs && cmp->code != CompareLike ? cmp : nullptr;
}

// [text]: the text evaluated as a formula on a worksheet, the base object
// when there is one, else the active window's active sheet. A reference
// result becomes a range object of that sheet; nothing is kept in the book.
_st_variant EvaluateBracket(const CEvaluate& node, const _st_variant* base)
{
    if (node.text.empty() || !Engine().CurrentContext())
        return {};
    Spreadsheet::Sheet* sheet = nullptr;
    if (base && base->Type() == VariantType::Object) {
        sheet = dynamic_cast<Spreadsheet::Sheet*>(base->GetObject());
    } else if (Spreadsheet::Window* window = Spreadsheet::Application::Instance().ActiveWindow()) {
        sheet = window->ActiveSheet();
    }
    auto* worksheet = sheet ? Spreadsheet::Cast::To<Spreadsheet::Datasheet>(sheet) : nullptr;
    WbLib::CBookImpl* logic = worksheet ? WbLib::CBookImpl::Of(worksheet->GetBook()) : nullptr;
    if (!logic) {
        Raise(u"Evaluate: Invalid Worksheet", &node);
        return {};
    }
    const std::uint16_t index = worksheet->SheetIndex();
    _st_variant result;
    if (!logic->EvaluateText(node.text, index, result)) {
        Raise(u"Evaluate: Invalid formula '" + node.text + u"'", &node);
        return {};
    }
    const _st_ref* reference = result.GetRef();
    if (!reference)
        return result;
    if ((reference->flags & _st_ref::KindMask) != _st_ref::KindArea || reference->book != _st_ref::ThisBook ||
        !reference->range.IsValid()) {
        Raise(u"Evaluate: Invalid reference '" + node.text + u"'", &node);
        return {};
    }
    CHost::Areas areas;
    areas.book = worksheet->GetBook();
    areas.sheet = reference->sheet == _st_ref::NoSheet ? index : reference->sheet;
    areas.ranges.push_back(reference->range);
    _st_variant range;
    if (auto object = Engine().Host().MakeRange(CHost::RangeKind::Cells, areas))
        range.SetObject(object.Get(), true);
    return range;
}

// The value of the path's first `count` items.
_st_variant EvaluatePath(const CObject& path, std::size_t count = Utils::Invalid<std::size_t>)
{
    _st_variant current;
    for (std::size_t i = 0; i < path.ChildCount() && i < count; ++i) {
        const CNode* node = path.Child(i);
        const auto* item = NodeAs<CCall>(node);
        if (const auto* bracket = NodeAs<CEvaluate>(node)) {
            const _st_variant* base = i > 0 ? &current : nullptr;
            if (i == 0 && path.startsWithDot && !Context().withObjects.empty())
                base = &Context().withObjects.back();
            const _st_variant value = EvaluateBracket(*bracket, base);
            current = value;
            continue;
        }
        if (!item) {
            if (node)
                current = Evaluate(*node);
            continue;
        }
        if (i == 0 && !path.startsWithDot) {
            current = FirstItem(*item);
            continue;
        }
        if (i == 0) {
            CCallContext& context = Context();
            if (context.withObjects.empty()) {
                Raise(u"Object expected", &path);
                return {};
            }
            current = Member(context.withObjects.back(), *item);
            continue;
        }
        if (item->name.empty() && current.GetArray()) {
            _st_variant* element = ElementOf(current, EvaluateAll(*item), item, u"", false);
            current = element ? _st_variant(*element) : _st_variant();
            continue;
        }
        if (current.Type() != VariantType::Object || current.GetObject() == nullptr) {
            if (item->name.empty()) {
                Raise(u"Array expected", item);
                return {};
            }
            const auto* previous = NodeAs<CCall>(path.Child(i - 1));
            const std::u16string previousName = previous ? previous->name : std::u16string();
            if (i == 1)
                Raise(u"Procedure '" + previousName + u"' not found.", item);
            else
                Raise(u"Member '" + previousName + u"' not found.", item);
            return current;
        }
        current = Member(current, *item);
    }
    return current;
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
                if (_st_variant* local = LocalOf(*item)) {
                    if (item->ChildCount() == 0) {
                        arguments[i].value.SetIndirect(*local);
                        continue;
                    }
                    if (local->GetArray()) {
                        if (_st_variant* element = ElementOf(*local, EvaluateAll(*item), item, item->name, false))
                            arguments[i].value.SetIndirect(*element);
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
                if (_st_variant* local = LocalOf(item)) {
                    if (item.ChildCount() == 0) {
                        slot.SetIndirect(*local);
                        return true;
                    }
                    if (local->GetArray()) {
                        if (_st_variant* element = ElementOf(*local, EvaluateAll(item), &item, item.name, false))
                            slot.SetIndirect(*element);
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

void CallLinked(CFunction& procedure, const CCall& call, _st_variant& result)
{
    // Omitted arguments are told apart by one bit each.
    constexpr std::size_t MaxBoundParameters = 64;
    const std::size_t parameterCount = procedure.parameters.size();
    if (procedure.Kind() == NodeKind::ImportedFunction || !procedure.scope ||
        procedure.parameterIndexes.size() != parameterCount || parameterCount > MaxBoundParameters) {
        std::vector<Argument> arguments = ProcedureArguments(call);
        CallProcedure(procedure, arguments, result, &call);
        return;
    }
    CEngine& engine = Engine();
    CCallContext& caller = Context();
    // The frame starts as the scope's template says before any argument
    // runs code: the template is not looked at again.
    const std::vector<CFrameSlot>& slots = procedure.scope->FrameTemplate();
    const std::size_t count = slots.size();
    CFrameStack& frames = engine.Frames();
    _st_variant* frame = frames.Push(count);
    CFrameRelease release{frames, frame, count};
    for (std::size_t i = 0; i < count; ++i) {
        if (slots[i].alias)
            frame[i].SetIndirect(const_cast<_st_variant&>(*slots[i].source));
        else if (!slots[i].source->IsEmpty())
            frame[i] = *slots[i].source;
    }
    // Arguments are evaluated in the caller's context, left to right; a
    // named one binds to the parameter of its name.
    std::uint64_t bound = 0;
    const std::size_t given = call.ChildCount();
    for (std::size_t i = 0; i < given; ++i) {
        std::size_t position = i;
        const CNode* argument = call.Child(i);
        if (const auto* named = NodeAs<CNamedArgument>(argument)) {
            position = ParameterNamed(procedure, named->name);
            if (position >= parameterCount || (bound & (std::uint64_t(1) << position))) {
                Raise(u"Named argument '" + named->name + u"' not found", argument, 448);
                return;
            }
            argument = named->ChildCount() ? named->Child(0) : nullptr;
        }
        const std::uint32_t index = position < parameterCount ? procedure.parameterIndexes[position] : InvalidIndex;
        if (index < count) {
            if (BindArgument(argument, frame[index]))
                bound |= std::uint64_t(1) << position;
        } else {
            _st_variant unused;
            BindArgument(call.Child(i), unused);
        }
    }
    const CCallLevel level(engine);
    if (!level.Entered())
        return;
    CCallContext context(caller.book);
    context.scope = procedure.scope.get();
    context.locals.View(frame, count);
    CContextScope pushed(engine, context);
    COnErrorRestore restore(engine);
    for (std::size_t i = 0; i < parameterCount; ++i) {
        const std::uint32_t index = procedure.parameterIndexes[i];
        if (index >= count)
            continue;
        _st_variant& slot = frame[index];
        if (!(bound & (std::uint64_t(1) << i))) {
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
    engine.ClearLastError();
    RunBody(procedure);
    if (!procedure.isSub && procedure.resultIndex < count) {
        _st_variant& value = frame[procedure.resultIndex];
        if (!value.IsAlias() && value.Type() == VariantType::Number)
            result = value.ToDouble();
        else
            result = std::move(value);
    }
    engine.ClearLastError();
}

// ---- Values ----

// What a path gives when a plain value is asked for: an object with a
// default member stands for that member's value.
_st_variant ApplyDefaultMember(const _st_variant& value)
{
    if (value.Type() != VariantType::Object || value.GetObject() == nullptr)
        return value;
    CVbObject* object = VbObjectOf(value);
    Utils::Assert(object != nullptr, u"Invalid object pointer value");
    const std::u16string name = object->DefaultMember();
    if (name.empty())
        return value;
    // A default member that is no readable property (a Collection's Item
    // needs its index) gives no value: the object stands for itself, so
    // obj.Items = aCollection passes the collection, not Empty.
    _st_variant result;
    if (!object->GetProperty(name, result))
        return value;
    return result;
}

_st_variant EvaluateValue(const CNode& expression)
{
    _st_variant value = Evaluate(expression);
    if (value.Type() == VariantType::Object)
        return ApplyDefaultMember(value);
    return value;
}

bool IsTrue(const _st_variant& value) { return value.ToBool(); }

// An If, Do or While condition; a comparison of two plain numbers is
// decided without making values.
[[gnu::always_inline]] inline bool ConditionHolds(const CNode& condition)
{
    if (const CCmp* cmp = PlainComparison(condition))
        return CompareOperands(*cmp);
    return IsTrue(EvaluateValue(condition));
}

// ---- Stores ----

// A store into a variable: typed variables convert the value, and a
// variable holding an object passes a plain store to its default property.
void StoreTyped(const CVariable* variable, _st_variant& slot, const _st_variant& value, const CNode& node, bool isSet)
{
    _st_variant converted;
    if (!ConvertForStore(variable && !isSet ? variable->typeCode : TypeVariant, value, converted, &node))
        return;
    if (!isSet && slot.Type() == VariantType::Object && slot.GetObject() != nullptr) {
        // A Type variable takes a copy of a value of its own Type.
        if (const CTypeWrapper* held = TypeValueOf(slot)) {
            const CTypeWrapper* given = TypeValueOf(converted);
            if (!given || &given->Type() != &held->Type()) {
                Raise(u"Type mismatch", &node, 13);
                return;
            }
            slot = CopyOfTypeValues(converted);
            return;
        }
        CVbObject* object = VbObjectOf(slot);
        if (!object) {
            Raise(u"Invalid Object", &node);
            return;
        }
        const std::u16string name = object->DefaultMember();
        if (name.empty()) {
            Raise(u"Unable to assign - object has no default property", &node);
            return;
        }
        object->SetProperty(name, converted);
        return;
    }
    if (!isSet && MayHoldTypeValues(converted))
        converted = CopyOfTypeValues(converted);
    slot = std::move(converted);
}

// Sets the default property of an object value; false when it is none.
bool StoreIntoDefault(const _st_variant& objectValue, const _st_variant& value, const CNode& node)
{
    CVbObject* object = VbObjectOf(objectValue);
    if (!object)
        return false;
    const std::u16string name = object->DefaultMember();
    if (name.empty())
        Raise(u"Object doesn't have default property", &node);
    else
        object->SetProperty(name, value);
    return true;
}

// Mid(text, start[, length]) = replacement: overwrites characters of the
// text variable in place, never changing its length.
void StoreMid(const CCall& mid, const _st_variant& value, const CNode& node)
{
    if (mid.ChildCount() < 2 || mid.ChildCount() > 3 || !mid.Child(0) || !mid.Child(1)) {
        Raise(u"Mid: Wrong number of arguments", &node, 450);
        return;
    }
    const CNode& variable = *mid.Child(0);
    std::u16string text = ConcatText(Evaluate(variable));
    const double start = NumberOrRaise(Evaluate(*mid.Child(1)), &node);
    double length = -1;
    if (mid.ChildCount() == 3 && mid.Child(2) && mid.Child(2)->Kind() != NodeKind::Argument)
        length = NumberOrRaise(Evaluate(*mid.Child(2)), &node);
    if (!(start >= 1) || start > static_cast<double>(text.size()) || length < -1 || std::isnan(length)) {
        Raise(u"Invalid procedure call or argument", &node, 5);
        return;
    }
    const std::u16string replacement = ConcatText(value);
    const std::size_t at = static_cast<std::size_t>(start) - 1;
    std::size_t count = std::min(replacement.size(), text.size() - at);
    if (length >= 0)
        count = std::min(count, static_cast<std::size_t>(length));
    text.replace(at, count, replacement, 0, count);
    Interpreter::StoreInto(variable, _st_variant(std::u16string_view(text)), node);
}

void Store(const CObject& target, const _st_variant& value, bool isSet, const CNode& node)
{
    if (target.ChildCount() == 0)
        return;
    // A number into an untyped or Double variable holding no object or
    // array is a plain copy.
    if (value.Type() == VariantType::Number) {
        if (_st_variant* local = PlainLocal(target)) {
            const CVariable* variable = VariableOf(static_cast<const CCall&>(*target.Child(0)));
            const VariantType held = local->Type();
            if (variable && !variable->isConstant && held != VariantType::Object && held != VariantType::Array &&
                (variable->typeCode == TypeVariant || variable->typeCode == TypeDouble)) {
                *local = value.ToDouble();
                return;
            }
        }
    }
    const auto* last = NodeAs<CCall>(target.Child(target.ChildCount() - 1));
    Utils::Assert(last != nullptr || NodeAs<CEvaluate>(target.Child(target.ChildCount() - 1)) != nullptr,
                  u"Assign: Invalid child node");
    if (target.ChildCount() == 1 && !target.startsWithDot && last && last->builtin != CBuiltinFunctions::InvalidId &&
        last->variableIndex == InvalidIndex && (last->name == u"MID" || last->name == u"MID$")) {
        StoreMid(*last, value, node);
        return;
    }
    if (target.ChildCount() == 1 && !target.startsWithDot && last) {
        _st_variant* local = LocalOf(*last);
        if (!local && last->builtin != CBuiltinFunctions::InvalidId && !isSet) {
            // Range("A1") = v, Cells(r, c) = v: a built-in that gives an
            // object takes the value as its default property.
            const _st_variant objectValue = FirstItem(*last);
            if (objectValue.Type() != VariantType::Object)
                Raise(u"Variable '" + last->name + u"' not found.", &node);
            else if (!StoreIntoDefault(objectValue, value, node))
                Raise(u"Invalid Object", &node);
            return;
        }
        if (!local) {
            Raise(u"Variable '" + last->name + u"' not found.", &node);
            return;
        }
        const CVariable* variable = VariableOf(*last);
        if (local->GetArray()) {
            if (last->ChildCount() == 0) {
                if (value.GetArray())
                    *local = CopyOfTypeValues(value);
                else
                    Raise(u"Invalid Type", &node);
                return;
            }
            if (_st_variant* element = ElementOf(*local, EvaluateAll(*last), &node, last->name, true))
                StoreTyped(variable, *element, value, node, false);
            return;
        }
        if (last->ChildCount() > 0) {
            if (local->Type() != VariantType::Object) {
                Raise(u"Invalid assignment: Array or Object expected", &node);
                return;
            }
            if (!StoreIntoDefault(Member(*local, *last, true), value, node))
                Raise(u"Object expected", &node);
            return;
        }
        if (variable && variable->isConstant) {
            Raise(u"Type mismatch", &node);
            return;
        }
        StoreTyped(variable, *local, value, node, isSet);
        return;
    }
    if (!last) {
        // [A1] = value: the bracket's object takes the value as its default
        // property; a value that is no object is left alone.
        const _st_variant objectValue = EvaluatePath(target);
        if (objectValue.Type() == VariantType::Object && !StoreIntoDefault(objectValue, value, node))
            Raise(u"Invalid Object", &node);
        return;
    }
    // obj.member = value: everything before the last item names the object.
    _st_variant objectValue;
    if (target.ChildCount() == 1) {
        CCallContext& context = Context();
        if (context.withObjects.empty()) {
            Raise(u"Object expected", &node);
            return;
        }
        objectValue = context.withObjects.back();
    } else {
        objectValue = EvaluatePath(target, target.ChildCount() - 1);
    }
    CVbObject* object = VbObjectOf(objectValue);
    if (!object) {
        Raise(u"Object expected", &node);
        return;
    }
    if (RefusedAsClosed(objectValue, node))
        return;
    if (isSet || last->ChildCount() == 0) {
        object->SetProperty(last->name, value);
        Engine().EndIfAsked();
        return;
    }
    // p.Scores(2) = v: an element of an array element of a Type value.
    const CTypeElement* declaration = nullptr;
    if (CTypeWrapper* typeValue = TypeValueOf(objectValue))
        if (_st_variant* stored = typeValue->Element(last->name, &declaration); stored && stored->GetArray()) {
            CVariable elementType;
            elementType.typeCode = declaration ? TypeCodeOf(declaration->typeName) : TypeVariant;
            if (_st_variant* element = ElementOf(*stored, EvaluateAll(*last), &node, last->name, true))
                StoreTyped(&elementType, *element, value, node, false);
            return;
        }
    if (!StoreIntoDefault(Member(objectValue, *last), value, node))
        Raise(u"Object expected", &node);
}

// ---- Declarations ----

// A declared type that may name a user-defined Type: not a built-in one.
static bool IsUserTypeName(const std::u16string& typeName)
{
    return !typeName.empty() && TypeCodeOf(typeName) == TypeVariant && !Utils::EqualsNoCase(typeName, u"Variant");
}

void MakeArray(_st_variant& storage, std::int64_t l1, std::int64_t u1, std::int64_t l2, std::int64_t u2,
               const CNode& node)
{
    if (u1 < l1 || u2 < l2) {
        Raise(u"ReDim: Invalid Range (" + NumberText(static_cast<std::uint32_t>(l1)) + u" to " +
                  NumberText(static_cast<std::uint32_t>(u1)) + u", " + NumberText(static_cast<std::uint32_t>(l2)) +
                  u" to " + NumberText(static_cast<std::uint32_t>(u2)) + u")",
              &node);
        return;
    }
    if (static_cast<double>(u1 - l1 + 1) * static_cast<double>(u2 - l2 + 1) > MaxArrayElements) {
        Raise(u"Out of memory", &node, 7);
        return;
    }
    _st_variant fresh;
    _st_variant::Array& array =
        fresh.SetArray(static_cast<std::uint32_t>(u1 - l1 + 1), static_cast<std::uint32_t>(u2 - l2 + 1));
    array.firstRow = static_cast<std::int32_t>(l1);
    array.lastRow = static_cast<std::int32_t>(u1);
    array.firstColumn = static_cast<std::int32_t>(l2);
    array.lastColumn = static_cast<std::int32_t>(u2);
    storage = static_cast<const _st_variant&>(fresh);
}

// Lower and upper bound of one bounds child.
void BoundsOf(const CNode* bound, std::int64_t defaultLower, std::int64_t& lower, std::int64_t& upper)
{
    lower = defaultLower;
    upper = defaultLower;
    if (!bound)
        return;
    if (NodeAs<CTo>(bound)) {
        Utils::Assert(bound->ChildCount() == 2, u"Invalid \"To\" statement");
        lower = ToInteger(NumberOrRaise(Evaluate(*bound->Child(0)), bound));
        upper = ToInteger(NumberOrRaise(Evaluate(*bound->Child(1)), bound));
        return;
    }
    upper = ToInteger(NumberOrRaise(Evaluate(*bound), bound));
}

_st_variant* DimStorage(const CDim& dim)
{
    if (dim.variableIndex == InvalidIndex)
        return &const_cast<CDim&>(dim).Value();
    CCallContext& context = Context();
    return dim.variableIndex < context.locals.size() ? &context.locals[dim.variableIndex] : nullptr;
}

void RunReDim(const CReDim& node)
{
    const auto* target = NodeAs<CObject>(node.Child(0));
    Utils::Assert(target != nullptr, u"Invalid variable node");
    if (node.ChildCount() < 2) {
        Raise(u"ReDim: wrong number of arguments", &node);
        return;
    }
    const auto* item = NodeAs<CCall>(target->Child(target->ChildCount() - 1));
    _st_variant* storage = nullptr;
    std::u16string declaredType;
    // The Type value that holds the array, when the target is one's element
    // (ReDim p.Spare(5)); held while the array is made.
    _st_variant owner;
    if (target->ChildCount() > 1) {
        owner = EvaluatePath(*target, target->ChildCount() - 1);
        const CTypeElement* declaration = nullptr;
        if (CTypeWrapper* typeValue = TypeValueOf(owner); typeValue && item)
            storage = typeValue->Element(item->name, &declaration);
        if (declaration)
            declaredType = declaration->typeName;
    } else if (item) {
        storage = LocalOf(*item);
        if (const CVariable* variable = VariableOf(*item))
            declaredType = variable->typeName;
    }
    if (!storage) {
        Raise(u"Variable '" + (item ? item->name : std::u16string()) + u"' not found.", &node);
        return;
    }
    std::int64_t l1, u1, l2 = node.optionBase, u2 = node.optionBase;
    BoundsOf(node.Child(1), node.optionBase, l1, u1);
    if (node.ChildCount() > 2)
        BoundsOf(node.Child(2), node.optionBase, l2, u2);
    const _st_variant old = *storage;
    // ReDim without As keeps the declared element type.
    const std::u16string typeName = node.type.typeName.empty() ? declaredType : node.type.typeName;
    const _st_variant fill = EmptyValueOf(TypeCodeOf(typeName));
    const bool typeValues = fill.IsEmpty() && IsUserTypeName(typeName) && MakeTypeValue(node, typeName);
    _st_variant fresh;
    MakeArray(fresh, l1, u1, l2, u2, node);
    _st_variant::Array* array = fresh.GetArray();
    if (!array)
        return;
    const _st_variant::Array* previous = old.GetArray();
    for (std::int32_t r = array->firstRow; r <= array->lastRow; ++r)
        for (std::int32_t c = array->firstColumn; c <= array->lastColumn; ++c) {
            const bool inOld = previous && r >= previous->firstRow && r <= previous->lastRow &&
                               c >= previous->firstColumn && c <= previous->lastColumn;
            _st_variant& element = array->At(r, c);
            if (inOld)
                element = previous->At(r, c);
            else if (!typeValues)
                element = fill;
            else if (auto value = MakeTypeValue(node, typeName))
                element.SetObject(value.Get(), true);
        }
    *storage = static_cast<const _st_variant&>(fresh);
}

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

void RunBlock(const CNode& block, std::size_t from = 0)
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

void RunForEach(const CForEach& loop)
{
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
    CVbObject* object = VbObjectOf(collection);
    if (!object || !variable)
        return;
    std::unique_ptr<Enumerator::CObject> enumerator = object->Enumerator();
    if (!enumerator) {
        Raise(u"Unable to create enumerator", &loop);
        return;
    }
    enumerator->Reset();
    try {
        for (;;) {
            _st_variant value;
            if (!enumerator->Next(value))
                break;
            Engine().Step();
            *variable = value;
            RunBlock(*loop.Child(2));
        }
    } catch (const CExitException& exit) {
        if (!IsExitOf(exit, ExitFor))
            throw;
    }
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

void MakeFixedArray(const CNode& bounds, _st_variant& storage)
{
    if (bounds.ChildCount() == 0)
        return;
    std::int64_t l1, u1, l2 = 0, u2 = 0;
    BoundsOf(bounds.Child(0), 0, l1, u1);
    if (bounds.ChildCount() > 1)
        BoundsOf(bounds.Child(1), 0, l2, u2);
    MakeArray(storage, l1, u1, l2, u2, bounds);
}

void RunDim(const CDim& dim, _st_variant& storage)
{
    if (dim.isConstant) {
        storage = dim.ChildCount() && dim.Child(0) ? Evaluate(*dim.Child(0)) : _st_variant();
        return;
    }
    if (!dim.type.isArray) {
        // A module-level typed variable starts from its type's empty value,
        // a variable of a user-defined Type from a value of its own.
        if (storage.IsEmpty()) {
            storage = EmptyValueOf(TypeCodeOf(dim.type.typeName));
            if (storage.IsEmpty() && IsUserTypeName(dim.type.typeName))
                if (auto value = MakeTypeValue(dim, dim.type.typeName))
                    storage.SetObject(value.Get(), true);
        }
        return;
    }
    if (dim.ChildCount() == 0)
        return;
    std::int64_t l1, u1, l2 = 0, u2 = 0;
    BoundsOf(dim.Child(0), 0, l1, u1);
    if (dim.ChildCount() > 1)
        BoundsOf(dim.Child(1), 0, l2, u2);
    MakeArray(storage, l1, u1, l2, u2, dim);
    if (_st_variant::Array* array = storage.GetArray()) {
        const _st_variant fill = EmptyValueOf(TypeCodeOf(dim.type.typeName));
        if (!fill.IsEmpty()) {
            for (auto& element : array->elements)
                element = fill;
        } else if (IsUserTypeName(dim.type.typeName) && MakeTypeValue(dim, dim.type.typeName)) {
            for (auto& element : array->elements)
                if (auto value = MakeTypeValue(dim, dim.type.typeName))
                    element.SetObject(value.Get(), true);
        }
    }
}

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
    // Short chains, the common ones, allocate nothing of their own.
    constexpr std::size_t FewJoins = 8;
    std::array<const CBinOpr*, FewJoins> fewJoins;
    std::vector<const CBinOpr*> manyJoins;
    if (count > FewJoins)
        manyJoins.resize(count);
    const CBinOpr** joins = count > FewJoins ? manyJoins.data() : fewJoins.data();
    CCallValues pieces(count);
    // Innermost (leftmost) join first.
    const CNode* join = &expression;
    for (std::size_t i = count; i-- > 0; join = join->Child(0))
        joins[i] = static_cast<const CBinOpr*>(join);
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
[[gnu::always_inline]] inline bool StoreNumberInPlace(const CObject& target, double number)
{
    if (target.plainVariable == InvalidIndex)
        return false;
    CCallContext& context = Context();
    if (target.plainVariable >= context.locals.size() || !context.scope)
        return false;
    const CVariable* variable = context.scope->At(target.plainVariable);
    _st_variant& local = context.locals[target.plainVariable];
    const VariantType held = local.Type();
    if (!variable || variable->isConstant || held == VariantType::Object || held == VariantType::Array ||
        (variable->typeCode != TypeVariant && variable->typeCode != TypeDouble))
        return false;
    local = number;
    return true;
}

[[gnu::always_inline]] inline void ExecuteAssign(const CAssign& assign)
{
    // Only paths have the Object kind.
    const CNode* first = assign.Child(0);
    if (!first || first->Kind() != NodeKind::Object)
        return;
    const auto* target = static_cast<const CObject*>(first);
    const CNode* source = assign.ChildCount() > 1 ? assign.Child(1) : nullptr;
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
        if (!StoreNumberInPlace(*target, number))
            Store(*target, _st_variant(number), false, assign);
        return;
    }
    if (value.Type() == VariantType::Number && StoreNumberInPlace(*target, value.ToDouble()))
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

_st_variant Evaluate(const CNode& expression)
{
    const NodeKind kind = expression.Kind();
    if (kind == NodeKind::Value)
        return expression.Value();
    if (StackNearlyFull()) [[unlikely]] {
        Raise(u"Out of stack space", &expression, 28);
        return {};
    }
    if (kind == NodeKind::Object) {
        const auto& path = static_cast<const CObject&>(expression);
        if (path.plainVariable != InvalidIndex) {
            if (const _st_variant* local = PlainLocal(path))
                return *local;
            return EvaluatePath(path);
        }
        // A call of one of the project's procedures.
        const CNode* first = path.ChildCount() == 1 && !path.startsWithDot ? path.Child(0) : nullptr;
        if (first && first->Kind() == NodeKind::Call && static_cast<const CCall*>(first)->target &&
            !static_cast<const CCall*>(first)->enumType && !static_cast<const CCall*>(first)->enumField &&
            static_cast<const CCall*>(first)->builtin == CBuiltinFunctions::InvalidId) {
            _st_variant result;
            CallLinked(*static_cast<const CCall*>(first)->target, *static_cast<const CCall*>(first), result);
            return result;
        }
        if (const _st_variant* local = PlainLocalByItems(path))
            return *local;
        return EvaluatePath(path);
    }
    if (kind == NodeKind::BinaryOperator) {
        if (const char16_t op = ArithmeticOf(expression)) {
            double number = 0;
            _st_variant value;
            if (ArithmeticOrValue(static_cast<const CBinOpr&>(expression), op, number, value))
                return _st_variant(number);
            return value;
        }
    }
    if (kind == NodeKind::Comparison) {
        if (const CCmp* cmp = PlainComparison(expression))
            return _st_variant(CompareOperands(*cmp));
    }
    if (const auto* op = kind == NodeKind::BinaryOperator ? static_cast<const CBinOpr*>(&expression) : nullptr) {
        if (expression.ChildCount() != 2 || !expression.Child(0) || !expression.Child(1)) {
            Raise(u"Wrong number of arguments in operation '" + op->op + u"'", &expression);
            return {};
        }
        const _st_variant left = EvaluateValue(*expression.Child(0));
        const _st_variant right = EvaluateValue(*expression.Child(1));
        // Plain arithmetic on two numbers needs none of the operator rules.
        if (left.Type() == VariantType::Number && right.Type() == VariantType::Number && op->op.size() == 1) {
            const double a = left.ToDouble();
            const double b = right.ToDouble();
            switch (op->op[0]) {
            case u'+': return _st_variant(a + b);
            case u'-': return _st_variant(a - b);
            case u'*': return _st_variant(a * b);
            default: break;
            }
        }
        return ApplyOperator(op->op, left, right, expression);
    }
    if (const auto* cmp = NodeAs<CCmp>(&expression)) {
        if (expression.ChildCount() != 2 || !expression.Child(0) || !expression.Child(1)) {
            Raise(u"Wrong number of arguments", &expression);
            return _st_variant(false);
        }
        const bool plain = cmp->code != CompareIs;
        const _st_variant left = plain ? EvaluateValue(*expression.Child(0)) : Evaluate(*expression.Child(0));
        const _st_variant right = plain ? EvaluateValue(*expression.Child(1)) : Evaluate(*expression.Child(1));
        if (left.IsError() || right.IsError()) {
            Raise(u"Type mismatch", &expression);
            return _st_variant(false);
        }
        return _st_variant(Compare(left, cmp->code, right));
    }
    if (const auto* logical = NodeAs<CLogOpr>(&expression)) {
        Utils::Assert(expression.ChildCount() == 2 && expression.Child(0) && expression.Child(1),
                      u"Logical Operation: wrong number of arguments");
        const _st_variant left = EvaluateValue(*expression.Child(0));
        return ApplyLogical(Utils::EqualsNoCase(logical->op, u"and"), left, EvaluateValue(*expression.Child(1)));
    }
    if (NodeAs<CNot>(&expression)) {
        Utils::Assert(expression.ChildCount() == 1 && expression.Child(0), u"Not: wrong number of arguments");
        return _st_variant(!IsTrue(EvaluateValue(*expression.Child(0))));
    }
    if (const auto* unary = NodeAs<CUnOpr>(&expression)) {
        Utils::Assert(expression.ChildCount() == 1 && expression.Child(0), u"Unary operation - invalid structure");
        const _st_variant value = EvaluateValue(*expression.Child(0));
        if (value.IsError()) {
            Raise(u"Type mismatch", &expression);
            return {};
        }
        if (unary->op == u"+")
            return value;
        double number = 0;
        if (!NumberOf(value, number))
            Raise(u"Invalid Type", &expression);
        return _st_variant(-number);
    }
    if (NodeAs<CByVal>(&expression))
        return expression.ChildCount() && expression.Child(0) ? EvaluateValue(*expression.Child(0)) : _st_variant();
    if (NodeAs<CByVal>(&expression) || NodeAs<CByRef>(&expression) || NodeAs<CNamedArgument>(&expression))
        return expression.ChildCount() && expression.Child(0) ? Evaluate(*expression.Child(0)) : _st_variant();
    if (NodeAs<CNew>(&expression)) {
        // The class name, qualified ("VBA.Collection") or not.
        const auto* path = NodeAs<CObject>(expression.Child(0));
        std::u16string name;
        for (std::size_t i = 0; path && i < path->ChildCount(); ++i) {
            const auto* item = NodeAs<CCall>(path->Child(i));
            if (!item || item->ChildCount() != 0) {
                name.clear();
                break;
            }
            name += (i ? u"." : u"") + item->name;
        }
        if (name.empty()) {
            Raise(u"Invalid Set as New statement. Expected Call.", &expression);
            return {};
        }
        _st_variant result;
        if (auto object = Engine().CreateObject(name))
            result.SetObject(object.Get(), true);
        else
            Raise(u"Object '" + name + u"' was not created.", &expression);
        return result;
    }
    if (const auto* bracket = NodeAs<CEvaluate>(&expression))
        return EvaluateBracket(*bracket, nullptr);
    return {};
}

_st_variant EvaluatePlain(const CNode& expression) { return EvaluateValue(expression); }

void CallLinkedProcedure(CFunction& procedure, const CCall& call, _st_variant& result)
{
    CallLinked(procedure, call, result);
}

bool BindArgumentInto(const CNode* node, _st_variant& slot) { return BindArgument(node, slot); }

_st_variant DefaultMemberValue(const _st_variant& value) { return ApplyDefaultMember(value); }

void StoreAssigned(const CObject& target, const _st_variant& value, const CNode& statement)
{
    Store(target, value, false, statement);
}

void StoreInto(const CNode& target, const _st_variant& value, const CNode& statement)
{
    if (const auto* path = NodeAs<CObject>(&target))
        Store(*path, value, false, statement);
    else
        Raise(u"Variable expected", &statement);
}

void RunBody(CFunction& procedure)
{
    CEngine& engine = Engine();
    CCallContext& context = Context();
    // A Function As a user-defined Type returns a value of its own: each
    // call starts from a fresh one.
    if (!procedure.isSub && procedure.resultIndex < context.locals.size() &&
        IsUserTypeName(procedure.resultType.typeName)) {
        _st_variant& result = context.locals[procedure.resultIndex];
        if (result.IsEmpty())
            if (auto value = MakeTypeValue(procedure, procedure.resultType.typeName))
                result.SetObject(value.Get(), true);
    }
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
            } else if (parameter.ChildCount() && parameter.Child(0)) {
                *local = Evaluate(*parameter.Child(0));
            }
        }
    }
    engine.SetLastError(nullptr);
    if (callOnEnter)
        context.OnEnter();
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
    RunCall(procedure, context, &arguments, result, true, true);
}

std::u16string RenderChild(const CNode& node, std::size_t index)
{
    return node.Child(index) ? Render(*node.Child(index)) : std::u16string();
}

std::u16string Render(const CNode& node)
{
    if (const auto* path = NodeAs<CObject>(&node)) {
        std::u16string text = path->startsWithDot ? u"." : u"";
        for (std::size_t i = 0; i < path->ChildCount(); ++i) {
            const auto* item = NodeAs<CCall>(path->Child(i));
            if (!item)
                continue;
            if (!item->name.empty()) {
                if (i > 0)
                    text += u'.';
                text += item->name;
            }
            if (item->ChildCount()) {
                text += u'(';
                for (std::size_t a = 0; a < item->ChildCount(); ++a) {
                    if (a)
                        text += u", ";
                    if (item->Child(a))
                        text += Render(*item->Child(a));
                }
                text += u')';
            }
        }
        return text;
    }
    if (const auto* assign = NodeAs<CAssign>(&node)) {
        if (assign->ChildCount() < 2)
            return assign->Child(0) ? Render(*assign->Child(0)) : std::u16string();
        std::u16string text = assign->isSet ? u"Set " : u"";
        text += Render(*assign->Child(0)) + u" = ";
        if (const auto* creation = NodeAs<CNew>(assign->Child(1)))
            return text + u" New " + (creation->Child(0) ? Render(*creation->Child(0)) : std::u16string());
        return text + Render(*assign->Child(1));
    }
    if (const auto* op = NodeAs<CBinOpr>(&node))
        return Render(*node.Child(0)) + u" " + (op->op == u"%" ? std::u16string(u" Mod ") : op->op) + u" " +
               Render(*node.Child(1));
    if (NodeAs<CCall>(&node) || NodeAs<CNew>(&node))
        return node.Parent() ? Render(*node.Parent()) : std::u16string();
    if (NodeAs<CNot>(&node))
        return u"Not " + Render(*node.Child(0));
    if (const auto* cmp = NodeAs<CCmp>(&node)) {
        static const char16_t* const names[] = {u"", u"=", u"<>", u"<", u"<=", u">", u">=", u"Is", u"Like"};
        return Render(*node.Child(0)) + u" " + (cmp->code <= 8 ? names[cmp->code] : u"") + u" " +
               Render(*node.Child(1));
    }
    if (const auto* function = NodeAs<CFunction>(&node))
        return function->name;
    if (const auto* dim = NodeAs<CDim>(&node))
        return NodeAs<CDimAsNew>(&node) ? u"Dim " + dim->name + u" As New " + dim->type.typeName : u"Dim " + dim->name;
    if (NodeAs<CValue>(&node))
        return node.Value().IsString() ? u"\"" + std::u16string(node.Value().GetString()) + u"\""
                                       : TextOf(node.Value());
    if (NodeAs<CWhile>(&node))
        return u"While " + Render(*node.Child(0));
    if (NodeAs<CForEach>(&node))
        return u"For Each " + RenderChild(node, 0) + u" In " + RenderChild(node, 1);
    if (const auto* loop = NodeAs<CFor>(&node)) {
        std::u16string text = u"For " + loop->counter + u" = " + RenderChild(node, 0) + u" To " + RenderChild(node, 1);
        return node.ChildCount() == 4 ? text + u" Step " + RenderChild(node, 2) : text;
    }
    if (NodeAs<CIf>(&node))
        return u"If " + RenderChild(node, 0) + u" Then";
    if (NodeAs<CSelectCase>(&node))
        return u"Select Case " + RenderChild(node, 0);
    if (NodeAs<CWith>(&node))
        return u"With " + RenderChild(node, 0);
    if (const auto* loop = NodeAs<CDoLoop>(&node)) {
        if (node.ChildCount() < 2)
            return u"Do";
        return std::u16string(loop->testAtTop ? u"Do " : u"Loop ") + (loop->until ? u"Until " : u"While ") +
               RenderChild(node, 0);
    }
    if (NodeAs<CLogOpr>(&node))
        return RenderChild(node, 0) + u" " + (Utils::EqualsNoCase(static_cast<const CLogOpr&>(node).op, u"and") ? u"And" : u"Or") + u" " +
               RenderChild(node, 1);
    if (NodeAs<CUnOpr>(&node))
        return u"-" + Render(*node.Child(0));
    if (const auto* named = NodeAs<CNamedArgument>(&node))
        return named->name + u":=" + (node.Child(0) ? Render(*node.Child(0)) : std::u16string());
    if (NodeAs<CError>(&node))
        return u"Error " + Render(*node.Child(0));
    return {};
}

} // namespace VBE::Interpreter
