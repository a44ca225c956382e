#pragma once
// What the files of the tree-walking interpreter share: the running call's
// context, errors, reading numbers, the fast paths of numbers and
// comparisons every part of the walk takes, and what one part asks of
// another.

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
namespace vba_interpreter_detail {

using namespace VBE::Nodes;

// Arrays beyond this many elements raise "Out of memory" rather than
// exhausting the process.
constexpr double MaxArrayElements = 16.0 * 1024 * 1024;

inline CEngine& Engine() { return CEngine::Instance(); }

[[noreturn]] inline void NoContext() { throw CAssertException(u"Interpreter: no call context"); }

// Asked for on nearly every node.
[[gnu::always_inline]] inline CCallContext& Context()
{
    CCallContext* context = Engine().CurrentContext();
    if (!context)
        NoContext();
    return *context;
}

inline void Raise(const std::u16string& message, const CNode* node, std::int32_t number = 95)
{
    Engine().RaiseError(message, node, number);
}

// Under On Error Resume Next a raise returns to the code that raised it.
// What that code goes on to do with the empty value it got (the next member
// of a path, a store into it) would raise again, and Err would name that
// error instead of the one that happened: such code asks this and stops.
// `before` is the error held when the step began, kept alive by the caller
// so that a new error cannot take its address.
inline bool RaisedSince(const std::shared_ptr<Spreadsheet::Vba::Error>& before)
{
    const std::shared_ptr<Spreadsheet::Vba::Error>& now = Engine().LastError();
    return now && now != before;
}

// An error raised under Resume Next by what a call or a store was given
// (o.F(1 / 0), o.P = 1 / 0) is the caller's: a procedure the object runs
// clears Err when it starts and returns, and Kept puts it back then.
// `recorded` is the engine's count of errors before the values ran.
class CGivenError {
public:
    CGivenError(CEngine& engine, std::uint64_t recorded) : m_engine(engine)
    {
        if (engine.LastError() && engine.ErrorsRecorded() != recorded) [[unlikely]]
            m_error = engine.LastError();
    }
    // After the call returned: an error of its own stays.
    void Kept()
    {
        if (m_error && !m_engine.LastError()) [[unlikely]]
            m_engine.PutBackLastError(std::move(m_error));
    }

private:
    CEngine& m_engine;
    std::shared_ptr<Spreadsheet::Vba::Error> m_error;
};

// The number a value stands for in arithmetic; False when it has none.
inline bool NumberOf(const _st_variant& value, double& number)
{
    switch (value.Type()) {
    case VariantType::Empty: number = 0; return true;
    case VariantType::Number:
    case VariantType::Date: number = value.ToDouble(); return true;
    case VariantType::Boolean: number = BooleanNumber(value.ToBool()); return true;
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

inline double NumberOrRaise(const _st_variant& value, const CNode* node)
{
    double number = 0;
    if (!NumberOf(value, number))
        Raise(u"Type mismatch", node);
    return number;
}

inline std::int64_t ToInteger(double value) { return static_cast<std::int64_t>(std::nearbyint(value)); }

inline std::u16string TextOf(const _st_variant& value)
{
    if (value.Type() == VariantType::Boolean)
        return value.ToBool() ? u"True" : u"False";
    return value.ToString();
}

inline bool IsExitOf(const CExitException& exit, std::uint8_t kind) { return exit.kind == kind; }

// A declared type that may name a user-defined Type: not a built-in one.
inline bool IsUserTypeName(const std::u16string& typeName)
{
    return !typeName.empty() && TypeCodeOf(typeName) == TypeVariant && !Utils::EqualsNoCase(typeName, u"Variant");
}

[[gnu::always_inline]] inline _st_variant* LocalOf(const CCall& call)
{
    CCallContext& context = Context();
    if (call.variableIndex == InvalidIndex || call.variableIndex >= context.locals.size())
        return nullptr;
    return &context.locals[call.variableIndex];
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

// The operator of a well-formed + - * node, else 0.
[[gnu::always_inline]] inline char16_t ArithmeticOf(const CNode& expression)
{
    const char16_t op = static_cast<const CBinOpr&>(expression).arithmetic;
    if (!op || expression.ChildCount() != 2 || !expression.Child(0) || !expression.Child(1))
        return 0;
    return op;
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

inline bool IsTrue(const _st_variant& value) { return value.ToBool(); }

// An If, Do or While condition; a comparison of two plain numbers is
// decided without making values.
[[gnu::always_inline]] inline bool ConditionHolds(const CNode& condition)
{
    if (const CCmp* cmp = PlainComparison(condition))
        return CompareOperands(*cmp);
    return IsTrue(EvaluateValue(condition));
}

// Evaluated arguments for a procedure: a variable or array element passes
// an alias, so a ByRef parameter reaches the caller's storage.
std::vector<Argument> ProcedureArguments(const CCall& call);

// Calls a procedure the linker found for a name, with the call's
// argument expressions.
void CallLinked(CFunction& procedure, const CCall& call, _st_variant& result);

// The Sub or Function a member call names in the module of a class
// instance, found once per compilation of that module; null when it has
// none (a property, or no such member).
CFunction* MethodOf(const CMemberBinding& instance, const CCall& item);
// The closed-book and code-trust checks passed at this call site for the
// instance's class module as compiled now, at the code state `state`
// (CEngine::CodeStateSerial), and its book has not gone: asked again they
// answer the same.
bool ClassCallCleared(const CMemberBinding& instance, const CCall& item, std::uint64_t state);
// A member variable's read or store (o.Name, no arguments) passed the
// closed-book check at this site at the code state `state`: the site is
// cleared for the instance's class module, as a method's call is. The name
// has no Sub or Function there, so the clearance lets no procedure run
// unchecked.
void ClearMemberSite(const CMemberBinding& instance, const CCall& item, std::uint64_t state);
// Runs a class's procedure on the instance's members with the values of
// the call's arguments (a link for a variable passed), named ones bound by
// name; false when the procedure was not linked for it (the instance's
// general call then runs it). The code-trust check runs unless the call
// site is cleared; passed, it clears the site when the code state is still
// `state`, the one the closed-book check saw. An error recorded since
// `recorded` (the count before the values ran) is the caller's after the call.
bool CallMethod(CFunction& procedure, const CMemberBinding& instance, const CCall& item, std::uint64_t state,
                CCallValues& values, _st_variant& result, std::uint64_t recorded);

// ---- Between the parts of the walk ----

CVariable* VariableOf(const CCall& call);
// Whether Set may put the value into a variable of that declared type.
bool SetFitsDeclaredType(const CVariable& variable, const _st_variant& value, const CNode& node);
_st_variant* ElementOf(_st_variant& arrayValue, const std::vector<_st_variant>& indexes, const CNode* node,
                       const std::u16string& name, bool forWriting);
std::vector<_st_variant> EvaluateAll(const CNode& call);
// A member read with arguments it took none of: they index the array it
// gave or go to the default member of the object it gave.
_st_variant ArgumentsNotTaken(_st_variant result, const std::u16string& name, std::vector<_st_variant>& values,
                              const CCall& item, bool method, unsigned hops);
bool RefusedMember(const _st_variant& objectValue, const std::u16string& member, bool write, const CNode& node);
// Writes a property; a name the object does not take raises "not found".
void WriteProperty(CVbObject& object, const std::u16string& member, const _st_variant& value, const CNode& node);
// Writes a property of an object value through RefusedMember.
void SetMember(const _st_variant& objectValue, CVbObject& object, const std::u16string& member,
               const _st_variant& value, const CNode& node);
_st_variant Member(const _st_variant& objectValue, const CCall& item, bool defaultMember = false);
_st_variant FirstItem(const CCall& call);
_st_variant EvaluatePath(const CObject& path, std::size_t count = Utils::Invalid<std::size_t>);
bool BindArgument(const CNode* node, _st_variant& slot);
void Store(const CObject& target, const _st_variant& value, bool isSet, const CNode& node);
void RunBlock(const CNode& block, std::size_t from = 0);
bool ArithmeticOrValue(const CBinOpr& expression, char16_t op, double& number, _st_variant& value);
_st_variant* DimStorage(const CDim& dim);
void RunReDim(const CReDim& node);

} // namespace vba_interpreter_detail

} // namespace VBE::Interpreter
