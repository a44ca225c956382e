// The comparison operators = <> < <= > >=. Values of different kinds are
// ordered number < text < Boolean; an empty operand stands for 0, the empty
// text or FALSE according to the other side; texts compare without case;
// numbers that differ only in their last binary digits (0.1+0.2 and 0.3) are
// equal. An error operand is the result; arrays and, in array mode,
// multi-cell references compare element by element.

#include "formula/Arguments.h"
#include "formula/functions/Elementwise.h"
#include "formula/functions/FunctionTable.h"

#include "foundation/CharCase.h"

#include <cmath>

namespace FunctionFactory {

namespace comparison_detail {

enum class EKind : uint8_t { Number, Text, Boolean };

EKind KindOf(const _st_variant& v)
{
    if (v.IsString())
        return EKind::Text;
    if (v.Type() == VariantType::Boolean)
        return EKind::Boolean;
    return EKind::Number;
}

// Equal when they agree to about 15 significant digits: the rounding of
// binary fractions must not make typed decimals unequal.
bool NearlyEqual(double a, double b)
{
    if (a == b)
        return true;
    const double scale = std::max(std::fabs(a), std::fabs(b));
    return std::fabs(a - b) <= scale * 0x1p-48;
}

// -1, 0 or 1 for two values that are not errors.
int Order(_st_variant a, _st_variant b)
{
    // An empty side takes the kind of the other.
    if (a.IsEmpty() && b.IsEmpty())
        return 0;
    if (a.IsEmpty())
        a = b.IsString() ? _st_variant(std::u16string()) : b.Type() == VariantType::Boolean ? _st_variant(false) : _st_variant(0.0);
    if (b.IsEmpty())
        b = a.IsString() ? _st_variant(std::u16string()) : a.Type() == VariantType::Boolean ? _st_variant(false) : _st_variant(0.0);
    const EKind ka = KindOf(a), kb = KindOf(b);
    if (ka != kb)
        return ka < kb ? -1 : 1;
    switch (ka) {
    case EKind::Text: return Utils::CompareNoCase(a.GetString(), b.GetString());
    case EKind::Boolean: return a.ToBool() == b.ToBool() ? 0 : (a.ToBool() ? 1 : -1);
    case EKind::Number: {
        const double x = a.ToDouble(), y = b.ToDouble();
        if (NearlyEqual(x, y))
            return 0;
        return x < y ? -1 : 1;
    }
    }
    return 0;
}

// The number a value compares as when it is a number, a date or empty (an
// empty value beside another of them stands for 0).
bool PlainNumber(const _st_variant& v, double& x)
{
    switch (v.Type()) {
    case VariantType::Number:
    case VariantType::Date: x = v.ToDouble(); return true;
    case VariantType::Empty: x = 0; return true;
    default: return false;
    }
}

bool Holds(int order, uint16_t op)
{
    switch (op) {
    case OpEqual: return order == 0;
    case OpNotEqual: return order != 0;
    case OpLess: return order < 0;
    case OpLessEqual: return order <= 0;
    case OpGreater: return order > 0;
    default: return order >= 0;
    }
}

_st_variant Compare(const _st_variant& a, const _st_variant& b, uint16_t op)
{
    if (a.IsError())
        return a;
    if (b.IsError())
        return b;
    return Holds(Order(a, b), op);
}

// Compare for one element of an array: numbers, the common case, without
// the copies Order makes.
void CompareElements(const _st_variant& a, const _st_variant& b, uint16_t op, _st_variant& out)
{
    double x = 0, y = 0;
    if (PlainNumber(a, x) && PlainNumber(b, y))
        out = Holds(NearlyEqual(x, y) ? 0 : (x < y ? -1 : 1), op);
    else
        out = Compare(a, b, op);
}

void Comparison(CCallContext& c, uint16_t op)
{
    if (c.ArgumentCount() != 2) {
        c.SetError(Spreadsheet::ErrorValue);
        return;
    }
    if (IsElementwiseOperand(c, ArgumentAt(c, 0)) || IsElementwiseOperand(c, ArgumentAt(c, 1))) {
        EvaluatePairElementwise(c, ArgumentAt(c, 0), ArgumentAt(c, 1),
                                [&](const _st_variant& a, const _st_variant& b, _st_variant& out) { CompareElements(a, b, op, out); });
        return;
    }
    const _st_variant a = GetValue(0, c);
    if (a.IsError() || c.ResultIsError())
        return;
    const _st_variant b = GetValue(1, c);
    if (b.IsError() || c.ResultIsError())
        return;
    *c.result = Compare(a, b, op);
}

uint8_t Equal(CCallContext& c) { return Comparison(c, OpEqual), 0; }
uint8_t NotEqual(CCallContext& c) { return Comparison(c, OpNotEqual), 0; }
uint8_t Less(CCallContext& c) { return Comparison(c, OpLess), 0; }
uint8_t LessEqual(CCallContext& c) { return Comparison(c, OpLessEqual), 0; }
uint8_t Greater(CCallContext& c) { return Comparison(c, OpGreater), 0; }
uint8_t GreaterEqual(CCallContext& c) { return Comparison(c, OpGreaterEqual), 0; }

const CFunctionEntry kComparisons[] = {
    {OpEqual, Equal, {"="}},         {OpNotEqual, NotEqual, {"<>"}}, {OpLess, Less, {"<"}},
    {OpLessEqual, LessEqual, {"<="}}, {OpGreater, Greater, {">"}},  {OpGreaterEqual, GreaterEqual, {">="}},
};

} // namespace comparison_detail

std::span<const CFunctionEntry> ComparisonFunctions() { return comparison_detail::kComparisons; }

} // namespace FunctionFactory
