/*
 * Computes the operators of running VBA code and converts values for typed variables. Operands
 * arrive as variants; small helpers first bring them to a common form (a double, a 32-bit whole
 * number or a text), and the operator then works on that form. Failures go to the engine through
 * one helper, and since execution may go on after it under Resume Next, the functions still return
 * a usable fallback such as 0, the left text or false. Storing shares its text and number readers
 * with joining and with the reading of number texts, so the same value reads alike in these
 * places.
 */
#include "vba/Operators.h"

#include "vba/Engine.h"
#include "vba/Nodes.h"
#include "vba/ValueReaders.h"
#include "vba/Variables.h"

#include "foundation/CharCase.h"
#include "foundation/Like.h"
#include "foundation/NumberText.h"
#include "formula/NumberReader.h"
#include "formula/TextValue.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <new>

namespace VBE {

namespace vba_operators_detail {

// Callers must not count on this call to end them: each follows it with a return of its own, which
// is what the program sees under Resume Next.
void RaiseAt(const std::u16string& message, const CNode* node, std::int32_t number = 95)
{
    CEngine::Instance().RaiseError(message, node, number);
}

// Numbers, dates, Empty and texts in plain-number form take part in
// arithmetic; Booleans and other texts do not.
bool NumericOperand(const _st_variant& value, double& number)
{
    // When the answer is false, number has not been set, so callers must test the result before
    // using it.
    switch (value.Type()) {
    case VariantType::Number:
    case VariantType::Date: number = value.ToDouble(); return true;
    case VariantType::Empty: number = 0; return true;
    case VariantType::String:
        if (!Utils::IsNumber(value.GetString()))
            return false;
        number = Utils::ParseNumber(value.GetString());
        return true;
    default: return false;
    }
}

bool IsPlainNumberText(const _st_variant& value) { return value.IsString() && Utils::IsNumber(value.GetString()); }

// Rounds half to even into 32 bits, as the integer operators and stores do;
// false when the result does not fit.
bool RoundToInt32(double value, std::int64_t& result)
{
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The test below is written as a
    // negation so that NaN, which fails both comparisons, is refused before the cast.
    const double rounded = std::nearbyint(value);
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
        return false;
    result = static_cast<std::int64_t>(rounded);
    return true;
}

// Empty takes the other side's kind: 0 against numbers, "" against texts.
_st_variant ComparableOf(const _st_variant& value, const _st_variant& other)
{
    // A date is compared by its serial number, so it can equal a plain number.
    if (value.Type() == VariantType::Date)
        return _st_variant(value.ToDouble());
    if (!value.IsEmpty())
        return value;
    // This lets an Empty variable equal both 0 and "". Against any other kind it stays Empty.
    if (other.IsNumber())
        return _st_variant(0.0);
    if (other.IsString())
        return _st_variant(u"");
    return value;
}

bool IsNothing(const _st_variant& value)
{
    // An Empty variant counts as Nothing too, not just an object variant holding null.
    return value.IsEmpty() || (value.Type() == VariantType::Object && value.GetObject() == nullptr);
}

bool IsWholeNumber(const _st_variant& value)
{
    return value.IsNumber() && std::trunc(value.ToDouble()) == value.ToDouble();
}

// The bounds of the integer store types, Long's for the rest.
bool IntegerRange(std::int32_t typeCode, double& low, double& high)
{
    // False leaves low and high alone and tells ConvertForStore that the type needs neither
    // whole-number rounding nor this range check.
    switch (typeCode) {
    case TypeByte: low = 0; high = 255; return true;
    case TypeInteger:
    case TypeShort: low = -32768; high = 32767; return true;
    case TypeLong: low = -2147483648.0; high = 2147483647.0; return true;
    default: return false;
    }
}

} // namespace vba_operators_detail

using namespace vba_operators_detail;

// The decimal number at the text's start: blanks and tabs skipped (also
// between digits), "&H"/"&O" prefixes for hexadecimal and octal.
double ReadVal(std::u16string_view text)
{
    // Collects the accepted characters in plain ASCII and converts them at the end, which is how
    // blanks between digits vanish: "12 34" reads as 1234, and "1.5.2" stops at the second point
    // and reads as 1.5. Text with no number at its start gives 0.
    std::string digits;
    std::size_t i = 0;
    auto skip = [&] {
        while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r'))
            ++i;
    };
    skip();
    if (i + 1 < text.size() && text[i] == u'&') {
        const char16_t kind = static_cast<char16_t>(text[i + 1] >= u'a' && text[i + 1] <= u'z' ? text[i + 1] - 32 : text[i + 1]);
        const int base = kind == u'H' ? 16 : (kind == u'O' ? 8 : 0);
        if (base) {
            i += 2;
            // The test against 128 must come before the narrowing cast: U+0141 would otherwise
            // shrink to 0x41 and pass as the digit A. Octal stops at the first 8 or 9, so "&O178"
            // reads as 15. Unlike in decimal numbers, a blank ends the digits here.
            while (i < text.size() && text[i] < 128 && std::isxdigit(static_cast<unsigned char>(text[i])) &&
                   (base == 16 || (text[i] >= u'0' && text[i] <= u'7')))
                digits += static_cast<char>(text[i++]);
            return digits.empty() ? 0.0 : static_cast<double>(std::strtoll(digits.c_str(), nullptr, base));
        }
    }
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        digits += static_cast<char>(text[i++]);
    bool point = false;
    bool exponent = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u' ' || c == u'\t')
            continue;
        if (c >= u'0' && c <= u'9') {
            digits += static_cast<char>(c);
        } else if (c == u'.' && !point && !exponent) {
            point = true;
            digits += '.';
        } else if ((c == u'e' || c == u'E') && !exponent) {
            // A sign belongs to the exponent only directly after the mark, so it is taken here;
            // anywhere later a sign ends the number. After the mark a point ends it too.
            exponent = true;
            std::string withExponent = digits + 'e';
            if (i + 1 < text.size() && (text[i + 1] == u'-' || text[i + 1] == u'+'))
                withExponent += static_cast<char>(text[++i]);
            digits = withExponent;
        } else {
            break;
        }
    }
    // strtod stops at what does not fit (a bare exponent mark).
    const double value = std::strtod(digits.c_str(), nullptr);
    // A number too large for a double, such as "1e999", becomes infinite in strtod and is returned
    // as 0.
    return std::isfinite(value) ? value : 0.0;
}

// "&H1F" or "&O17", blanks around it allowed: texts that convert to numbers
// in hexadecimal or octal.
static bool IsRadixText(std::u16string_view text)
{
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t'))
        text.remove_suffix(1);
    // Three characters are the least that hold the mark, the base letter and one digit. The whole
    // remaining text must be digits of that base: "&H1G" is refused here, although ReadVal would
    // read its start as 1.
    if (text.size() < 3 || text[0] != u'&')
        return false;
    const bool hex = text[1] == u'H' || text[1] == u'h';
    if (!hex && text[1] != u'O' && text[1] != u'o')
        return false;
    for (const char16_t c : text.substr(2)) {
        const bool digit = c >= u'0' && c <= (hex ? u'9' : u'7');
        const bool letter = hex && ((c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'));
        if (!digit && !letter)
            return false;
    }
    return true;
}

std::u16string VbaNumberText(double value)
{
    if (value == 0)
        return u"0";
    if (!std::isfinite(value))
        return Utils::FormatNumber(value);
    // Fifteen significant digits without trailing zeros, the exponent form
    // below 1E-4 and from 1E15 on, with at least two exponent digits.
    char buffer[32];
    // Whole numbers under 1E15 read the same as integers; integer conversion
    // is several times cheaper, and counters are what loops turn to text.
    const bool whole = std::fabs(value) < 1e15 && std::trunc(value) == value;
    // Examples: 1/3 gives 0.333333333333333, 0.00001 gives 1E-05 and 1E15 gives 1E+15. The longest
    // results, with sign, fifteen digits, point and a three-digit exponent, stay well within the
    // 32 characters, so the error code of to_chars is not looked at.
    const auto end = whole ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(value)).ptr
                           : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15).ptr;
    std::u16string text;
    text.reserve(static_cast<std::size_t>(end - buffer));
    for (const char* c = buffer; c != end; ++c)
        text += static_cast<char16_t>(*c == 'e' ? 'E' : *c);
    return text;
}

std::u16string ConcatText(const _st_variant& value)
{
    // Empty and objects join as nothing, so "a" & Empty stays "a". Dates join as their serial
    // number, not in a date format.
    switch (value.Type()) {
    case VariantType::String: return std::u16string(value.GetString());
    case VariantType::Number:
    case VariantType::Date: return VbaNumberText(value.ToDouble());
    case VariantType::Boolean: return value.ToBool() ? u"True" : u"False";
    case VariantType::Empty:
    case VariantType::Object: return {};
    default: return value.ToString();
    }
}

_st_variant EmptyValueOf(std::int32_t typeCode)
{
    // Type codes not listed, among them those of objects and Variants, start as Empty.
    switch (typeCode) {
    case TypeBoolean: return _st_variant(false);
    case TypeDate: return _st_variant(0.0, VariantType::Date);
    case TypeByte:
    case TypeCurrency:
    case TypeDouble:
    case TypeFloat:
    case TypeInteger:
    case TypeLong:
    case TypeShort: return _st_variant(0.0);
    case TypeString: return _st_variant(u"");
    default: return {};
    }
}

bool FitsStringSpace(std::size_t length, const CNode* node)
{
    // A text of exactly the bound still fits. Callers ask before they build the joined text, so an
    // oversized join costs no large allocation.
    if (length <= CEngine::Instance().maxStringLength)
        return true;
    RaiseAt(OutOfStringSpace, node, 14);
    return false;
}

_st_variant ApplyOperator(std::u16string_view op, const _st_variant& left, const _st_variant& right, const CNode& node)
{
    // Error values are turned away before joining is considered, so even "&" does not turn them
    // into text.
    if (left.IsError() || right.IsError()) {
        RaiseAt(u"Type mismatch", &node);
        return _st_variant(0.0);
    }
    // "+" joins texts unless both sides read as numbers.
    const bool joins = op == u"&" || (op == u"+" && ((left.IsString() && !IsPlainNumberText(left)) ||
                                                     (right.IsString() && !IsPlainNumberText(right))));
    if (joins) {
        // Texts join without intermediate copies: long texts grow in loops.
        // Beyond the string bound the join keeps its left side, so that
        // Resume Next goes on with the text as it was.
        std::u16string text;
        try {
            if (left.IsString() && right.IsString()) {
                if (!FitsStringSpace(left.GetString().size() + right.GetString().size(), &node))
                    return left;
                text.reserve(left.GetString().size() + right.GetString().size());
                text.append(left.GetString()).append(right.GetString());
            } else {
                text = ConcatText(left);
                const std::u16string second = ConcatText(right);
                if (!FitsStringSpace(text.size() + second.size(), &node))
                    return _st_variant(std::u16string_view(text));
                text += second;
            }
        } catch (const std::bad_alloc&) {
            // Under Resume Next the join goes on with its left side.
            RaiseAt(OutOfStringSpace, &node, 14);
            return left.IsString() ? left : _st_variant(std::u16string_view(ConcatText(left)));
        }
        return _st_variant(std::u16string_view(text));
    }
    double a = 0;
    double b = 0;
    // Booleans, objects and the like end here, so True + 1 raises an error, whereas True + "x" has
    // already been joined above.
    if (!NumericOperand(left, a) || !NumericOperand(right, b)) {
        RaiseAt(u"Invalid Type", &node);
        return _st_variant(0.0);
    }
    if (op == u"+")
        return _st_variant(a + b);
    if (op == u"-")
        return _st_variant(a - b);
    if (op == u"*")
        return _st_variant(a * b);
    if (op == u"^")
        return _st_variant(std::pow(a, b));
    if (op == u"/") {
        if (b == 0) {
            RaiseAt(u"Division by zero", &node);
            return _st_variant(0.0);
        }
        return _st_variant(a / b);
    }
    // Past this test only whole division and Mod remain; both round their operands first and share
    // one function.
    if (op != u"\\" && op != u"%") {
        RaiseAt(u"Unsupported binary operation", &node);
        return _st_variant(0.0);
    }
    return _st_variant(WholeDivision(op == u"%", a, b, node));
}

double WholeDivision(bool modulo, double a, double b, const CNode& node)
{
    std::int64_t x = 0;
    std::int64_t y = 0;
    if (!RoundToInt32(a, x) || !RoundToInt32(b, y)) {
        RaiseAt(u"Overflow", &node, 6);
        return 0;
    }
    if (y == 0) {
        RaiseAt(u"Division by zero", &node);
        return 0;
    }
    return static_cast<double>(modulo ? x % y : x / y);
}

bool Compare(const _st_variant& left, std::uint8_t code, const _st_variant& right)
{
    using namespace Nodes;
    if (code == CompareIs) {
        // Two Nothings are the same, while Nothing and a live object are not. Otherwise both sides
        // must be objects and share one identity; no default member is read.
        if (IsNothing(left) || IsNothing(right))
            return IsNothing(left) && IsNothing(right);
        return left.Type() == VariantType::Object && right.Type() == VariantType::Object &&
               left.GetObject() == right.GetObject();
    }
    if (code == CompareLike)
        return left.IsString() && right.IsString() && Utils::Like(left.GetString(), right.GetString());
    // Each side is adapted to the original other side, not to an already adapted one, so the order
    // of these two lines does not matter.
    const _st_variant a = ComparableOf(left, right);
    const _st_variant b = ComparableOf(right, left);
    // Equality is tested beside the order, so a pair that counts as equal is never also less or
    // greater. Codes without a case here are compared for equality.
    switch (code) {
    case CompareNotEqual: return !(a == b);
    case CompareLess: return a < b && !(a == b);
    case CompareLessEqual: return a < b || a == b;
    case CompareGreater: return b < a && !(a == b);
    case CompareGreaterEqual: return b < a || a == b;
    default: return a == b;
    }
}

_st_variant ApplyLogical(bool isAnd, const _st_variant& left, const _st_variant& right)
{
    // Two whole numbers combine bit by bit in 32 bits: 6 And 3 is 2, 6 Or 3 is 7. If either side
    // is a Boolean, a fraction or another kind, both are read as truth values and the result is a
    // Boolean.
    if (IsWholeNumber(left) && IsWholeNumber(right)) {
        const auto a = static_cast<std::int32_t>(static_cast<std::int64_t>(left.ToDouble()));
        const auto b = static_cast<std::int32_t>(static_cast<std::int64_t>(right.ToDouble()));
        return _st_variant(static_cast<double>(isAnd ? (a & b) : (a | b)));
    }
    return _st_variant(isAnd ? left.ToBool() && right.ToBool() : left.ToBool() || right.ToBool());
}

bool ConvertForStore(std::int32_t typeCode, const _st_variant& value, _st_variant& converted, const CNode* node)
{
    // The result is written to converted only on success; after a false return the caller's
    // variable holds what it held before.
    switch (typeCode) {
    case TypeBoolean:
        if (value.IsString()) {
            const std::u16string text = Utils::ToLower(std::u16string(value.GetString()));
            if (text == u"0" || text == u"-" || text == u"false" || text == u"no") {
                converted = false;
                return true;
            }
            if (text == u"1" || text == u"+" || text == u"true" || text == u"yes") {
                converted = true;
                return true;
            }
            RaiseAt(u"Type mismatch", node);
            return false;
        }
        converted = value.ToBool();
        return true;
    case TypeByte:
    case TypeDouble:
    case TypeFloat:
    case TypeInteger:
    case TypeLong:
    case TypeShort:
    case TypeCurrency:
    case TypeDate: {
        double number = 0;
        // Radix texts are recognised before the general text conversion, so "&H1F" is stored as
        // 31. ReadVal may be trusted with the whole text because the check has found nothing but
        // digits after the prefix.
        if (value.IsString() && IsRadixText(value.GetString())) {
            number = ReadVal(value.GetString());
        } else if (value.IsString()) {
            _st_variant parsed;
            std::uint16_t format = 0;
            Utils::ParseValue(parsed, value.GetString(), format, kVbaDateOffset);
            // The cell-text conversion misses some number forms ("1e3").
            if (double read = 0; parsed.IsString() && Utils::ReadNumberText(value.GetString(), read, kVbaDateOffset))
                parsed = read;
            // A text that reads as a Boolean is accepted for the number types but not for Date,
            // matching the refusal of real Booleans below.
            const bool fits = parsed.IsNumber() || (typeCode != TypeDate && parsed.Type() == VariantType::Boolean);
            if (!fits) {
                RaiseAt(u"Type mismatch", node);
                return false;
            }
            number = parsed.Type() == VariantType::Boolean ? BooleanNumber(parsed.ToBool()) : parsed.ToDouble();
        } else if (typeCode == TypeDate && value.Type() == VariantType::Boolean) {
            RaiseAt(u"Type mismatch", node);
            return false;
        } else if (typeCode == TypeDate && value.IsNumber()) {
            converted = value;
            return true;
        } else if (value.Type() == VariantType::Boolean) {
            number = BooleanNumber(value.ToBool());
        } else {
            number = value.ToDouble();
        }
        double low = 0;
        double high = 0;
        // Rounding comes before the range test: 255.4 fits a Byte as 255, while 255.5 rounds to
        // 256 and overflows. Double, Float, Currency and Date skip this step.
        if (IntegerRange(typeCode, low, high)) {
            number = std::nearbyint(number) + 0.0; // no negative zero
            if (!(number >= low && number <= high)) {
                RaiseAt(u"Overflow", node, 6);
                return false;
            }
        }
        if (typeCode == TypeCurrency) {
            // Four decimals, halves to even, within the 64-bit range.
            number = std::nearbyint(number * 10000.0) / 10000.0 + 0.0;
            if (!(std::fabs(number) <= 922337203685477.5807)) {
                RaiseAt(u"Overflow", node, 6);
                return false;
            }
        }
        converted = number;
        return true;
    }
    case TypeString:
        // Non-texts take the same form as in a join, so True is stored as "True" and Empty as "".
        converted = value.IsString() ? value : _st_variant(ConcatText(value));
        return true;
    default:
        converted = value;
        return true;
    }
}

} // namespace VBE
