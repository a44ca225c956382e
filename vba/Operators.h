#pragma once
// The value rules of VBA operators, comparisons and typed stores on
// _st_variant values. Failures are raised through the engine against the
// node that computes them; under On Error Resume Next the operator goes on
// with the result it has (0 for a failed arithmetic).

#include "vba/Nodes.h"

#include "foundation/Numbers.h"
#include "foundation/Variant.h"

#include <cstdint>
#include <string>

namespace VBE {

// A number as VBA writes it in "&", CStr, Str, Print # and Write #: up to
// fifteen significant digits, "1E-05" and "1.23456789012345E+15" outside
// the plain range.
std::u16string VbaNumberText(double value);

// The number a Boolean stands for wherever one converts to a number
// (unary minus, typed stores, loop bounds, numeric arguments): True is -1.
[[gnu::always_inline]] inline double BooleanNumber(bool value) { return value ? -1.0 : 0.0; }

// The number at a text's start as Val reads it: blanks skipped, "&H" and
// "&O" prefixes for hexadecimal and octal.
double ReadVal(std::u16string_view text);

// A value as "&" and String stores write it: texts as they are, numbers and
// dates as VbaNumberText, Booleans "True"/"False", Empty nothing.
std::u16string ConcatText(const _st_variant& value);

// What a variable of that type holds before any store: 0 (Date and
// Currency too), "", False, or Empty for Variant and Object.
_st_variant EmptyValueOf(std::int32_t typeCode);

inline constexpr const char16_t* OutOfStringSpace = u"Out of string space";

// True when a text of that length fits the engine's string bound; else
// raises 14 "Out of string space" against the node and gives false.
bool FitsStringSpace(std::size_t length, const CNode* node);

// The binary operators "+", "-", "*", "/", "\", "^", "&" and "%" (Mod).
_st_variant ApplyOperator(std::u16string_view op, const _st_variant& left, const _st_variant& right,
                          const CNode& node);
// a \ b, or a Mod b, of two numbers, each rounded to a whole number
// first: "Overflow" beyond the Long range and "Division by zero" are raised
// against the node, and 0 is the result when the code goes on.
double WholeDivision(bool modulo, double a, double b, const CNode& node);
// The comparison codes of Nodes::CompareCode.
bool Compare(const _st_variant& left, std::uint8_t code, const _st_variant& right);
// Compare for two numbers, within the tolerance of equal numbers; not for
// Is and Like.
[[gnu::always_inline]] inline bool CompareNumbers(double a, std::uint8_t code, double b)
{
    // Each order is one test of the difference: a < b and not equal is
    // a - b below -tolerance, and so on (a difference is 0 only for equal
    // numbers; a NaN difference, of NaN or like infinities, fails each).
    const double d = a - b;
    switch (code) {
    case Nodes::CompareNotEqual: return !Utils::AreEqual(a, b);
    case Nodes::CompareLess: return d < -Utils::kTolerance;
    case Nodes::CompareLessEqual: return d <= Utils::kTolerance;
    case Nodes::CompareGreater: return d > Utils::kTolerance;
    case Nodes::CompareGreaterEqual: return d >= -Utils::kTolerance;
    default: return Utils::AreEqual(a, b);
    }
}
// And / Or: bitwise on whole numbers, else on the Boolean conversions.
_st_variant ApplyLogical(bool isAnd, const _st_variant& left, const _st_variant& right);

// The value a store into a variable of that type code receives; false (and
// a raised error) when nothing is to be stored.
bool ConvertForStore(std::int32_t typeCode, const _st_variant& value, _st_variant& converted, const CNode* node);

} // namespace VBE
