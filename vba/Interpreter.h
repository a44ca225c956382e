#pragma once
// The tree-walking interpreter: statements run, expressions give values.
// Intermediate values live on the running call's own stack, never in the
// shared tree, so recursion and re-entry cannot disturb each other.

#include "vba/Engine.h"

#include "formula/functions/FunctionRef.h"

#include <cmath>
#include <functional>
#include <vector>

namespace VBE::Interpreter {

// Which of a call's parameters were given an argument, at any position. One
// left out stays Empty (or takes its Optional default), as a declared
// variable starts. Calls of up to 64 parameters keep it in one word.
class CGivenParameters {
public:
    // Every parameter given (a call that binds them all by position).
    static const CGivenParameters& Every()
    {
        static const CGivenParameters every = [] {
            CGivenParameters given;
            given.m_every = true;
            return given;
        }();
        return every;
    }
    void Note(std::size_t position)
    {
        if (position < 64)
            m_first |= std::uint64_t(1) << position;
        else if (!Has(position))
            m_later.push_back(position);
    }
    [[gnu::always_inline]] bool Has(std::size_t position) const
    {
        if (position < 64)
            return m_every || ((m_first >> position) & 1) != 0;
        return m_every || HasLater(position);
    }

private:
    bool HasLater(std::size_t position) const
    {
        for (const std::size_t later : m_later)
            if (later == position)
                return true;
        return false;
    }
    std::uint64_t m_first = 0;
    std::vector<std::size_t> m_later; // positions from 64 on
    bool m_every = false;
};
// Runs a procedure's body in the current context, with labels, On Error
// jumps, Resume and Exit.
void RunBody(Nodes::CFunction& procedure);
// What a call of a procedure marked startWork does once its arguments are
// bound in its frame, before the body runs: its Type result made, its
// typed parameters converted (`given` tells those given a value). False,
// the error raised, when the body must not run.
bool StartCall(const Nodes::CFunction& procedure, _st_variant* frame, std::size_t count,
               const CGivenParameters& given);
// A Function As a user-defined Type returns a value of its own: its empty
// result slot gets a fresh one. Every way a body is run starts with it.
void StartTypeResult(const Nodes::CFunction& procedure, _st_variant* frame, std::size_t count);
// A parameter declared of a value type takes what it was given as a store
// into a variable of that type does: converted, or refused with the store's
// error. Every way a body is run starts with it; false, the error raised,
// when the body must not run.
bool ConvertTypedArgument(const Nodes::CFunction& procedure, _st_variant& slot, std::int32_t code);
// Whether the value is what converting it to the type would give: most
// arguments are, and need no conversion.
[[gnu::always_inline]] inline bool HoldsItsType(const _st_variant& value, std::int32_t code)
{
    switch (value.Type()) {
    case VariantType::Number: {
        if (code == TypeDouble || code == TypeFloat || code == TypeDate)
            return true;
        const double number = value.ToDouble();
        if (code == TypeLong)
            return number >= -2147483648.0 && number <= 2147483647.0 &&
                   static_cast<double>(static_cast<std::int32_t>(number)) == number;
        if (code == TypeInteger || code == TypeShort)
            return number >= -32768 && number <= 32767 &&
                   static_cast<double>(static_cast<std::int32_t>(number)) == number;
        if (code == TypeByte)
            return number >= 0 && number <= 255 && static_cast<double>(static_cast<std::int32_t>(number)) == number;
        if (code == TypeCurrency)
            return std::fabs(number) <= 922337203685477.5807 && std::nearbyint(number * 10000.0) / 10000.0 == number;
        return false;
    }
    case VariantType::Date: return code == TypeDate;
    case VariantType::String: return code == TypeString;
    case VariantType::Boolean: return code == TypeBoolean;
    default: return false;
    }
}
// Converts what the parameters of value types were given, as
// ConvertTypedArgument does, where it needs converting. Out of the callers'
// way: most calls need none.
bool ConvertTypedArguments(const Nodes::CFunction& procedure, _st_variant* frame, std::size_t count,
                           const CGivenParameters& given);
void Execute(const CNode& statement);
_st_variant Evaluate(const CNode& expression);
// An object standing for its default member's value.
_st_variant EvaluatePlain(const CNode& expression);
// Stores into the variable, element or member an expression names, as a
// plain assignment does (typed variables convert).
void StoreInto(const CNode& target, const _st_variant& value, const CNode& statement);

// One evaluated argument of a call: omitted ones take the parameter's
// default.
struct Argument {
    _st_variant value;
    bool omitted = false;
};
// Calls a procedure with evaluated arguments in a new context of the
// current book; the caller's On Error state is kept around it.
void CallProcedure(Nodes::CFunction& procedure, std::vector<Argument>& arguments, _st_variant& result,
                   const CNode* callNode);
// Binds, runs and takes the result, in a context already set up.
void RunCall(Nodes::CFunction& procedure, CCallContext& context, std::vector<Argument>* arguments,
             _st_variant& result, bool callOnEnter, bool resetOnError);

// A linked call of one of the project's procedures written as a one-item
// path; null for any other path.
const Nodes::CCall* LinkedCallOf(const Nodes::CObject& path);

// A comparison (not Is or Like) of two evaluated operands, each a plain
// number (given in a or b) or a value; error values raise "Type mismatch".
bool CompareEvaluated(bool leftNumber, double a, _st_variant& left, bool rightNumber, double b, _st_variant& right,
                      std::uint8_t code, const CNode& node);

// Pieces of the tree interpreter the flat form of a body falls back on.
// Calls a procedure linking found for a call item, with its arguments.
void CallLinkedProcedure(Nodes::CFunction& procedure, const Nodes::CCall& call, _st_variant& result);
// Binds one argument expression into a parameter's slot as a call does (a
// plain variable passes an alias); false for an omitted one.
bool BindArgumentInto(const CNode* node, _st_variant& slot);
// The position of the procedure's parameter of that name (ignoring case);
// the parameter count when it has none.
std::size_t ParameterPosition(const Nodes::CFunction& procedure, const std::u16string& name);
// The members a call of the procedure from the running one works on: the
// running object's, when the procedure belongs to its module; else null.
[[gnu::always_inline]] inline const CMemberBinding* MembersOfCall(const CCallContext* caller,
                                                                  const Nodes::CFunction& procedure)
{
    return caller && caller->members && caller->members->Module() == procedure.Parent() ? caller->members : nullptr;
}
// Whether the site `o.Name...` (item naming Name) passed the closed-book
// and code-trust checks for the instance's class module as compiled now,
// at the code state of now, and its book has not gone: the Sub or Function
// it names (item.method) runs on the instance, or the member variable it
// names (no arguments) reads there, unchecked. One test tells both.
bool ClassSiteCleared(const CMemberBinding& instance, const Nodes::CCall& item);
// Built-ins that only compute a value from their arguments: they run no
// code of the program and write no variable.
bool IsPureBuiltin(std::uint16_t id);
// Whether evaluating the expression runs no code of the program, provided
// the variables whose slots it adds hold no object.
bool RunsNoCode(const CNode& expression, std::vector<std::uint32_t>& slots);
// A For's bound, step or counter as a number; "Type mismatch" against the
// loop when the value has none.
double LoopNumberOf(const _st_variant& value, const CNode& loop);
// An object's default member value; any other value as it is.
_st_variant DefaultMemberValue(const _st_variant& value);
// The element (row, column) of the array, the indexes rounded as an index
// list's are; null outside its bounds.
_st_variant* ElementWithin(_st_variant::Array& array, double row, double column);
// For Each over the collection the loop names: the control variable takes
// each item as Set would, and `pass` runs the body once for each (false
// ends the loop, as Exit For does, which may also be thrown from it).
void RunForEachPasses(const Nodes::CForEach& loop, FunctionFactory::CFunctionRef<bool()> pass);
// Stores a computed value as an assignment statement does.
void StoreAssigned(const Nodes::CObject& target, const _st_variant& value, const CNode& statement);

// The statement as source-like text, for error reports.
std::u16string Render(const CNode& node);
std::u16string RenderChild(const CNode& node, std::size_t index);

// Sizes an array storage from Dim bounds (a CTo or an upper bound each).
void RunDim(const Nodes::CDim& dim, _st_variant& storage);
// A fixed array over the bounds the node's one or two children give (an
// upper bound counted from 0, or "a To b"), every element Empty.
void MakeFixedArray(const CNode& bounds, _st_variant& storage);

} // namespace VBE::Interpreter
