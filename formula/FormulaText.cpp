/*
 * Turns a formula's postfix items back into text. GetFormulaText unpacks the items, settles
 * relative references against the formula's origin and then runs over them once with a stack of
 * strings: an operand pushes its text, a call replaces its arguments with one joined piece, and a
 * space is glued to the piece on top. What remains on top is the formula. Constants go through
 * AppendValue, which ConstantFormulaText uses by itself.
 */
#include "formula/Compiler.h"

#include "formula/Formula.h"
#include "formula/FunctionRegistry.h"
#include "formula/Packed.h"

#include "foundation/Utf.h"
#include "foundation/VariantArray.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace FormulaCompiler {

using namespace CalculationTree;

namespace {

bool IsInfix(std::string_view name)
{
    for (const char* op : {"+", "-", "*", "/", "^", ":", "=", "<>", ">", ">=", "<", "<=", "&", ",", " "})
        if (name == op)
            return true;
    return false;
}

void AppendQuoted(std::u16string& out, std::u16string_view text)
{
    out += u'"';
    for (char16_t c : text) {
        out += c;
        // A quote inside the text is doubled, so a"b becomes "a""b".
        if (c == u'"')
            out += u'"';
    }
    out += u'"';
}

// The shortest text that reads back as the same double, so that a formula
// saved as text never changes its value. Long runs of digits are written
// with an exponent: they are no shorter and read back the same either way.
void AppendNumber(std::u16string& out, double number)
{
    if (!std::isfinite(number)) {
        // No literal stands for these; the error a formula gives instead.
        out += u"#NUM!";
        return;
    }
    char buffer[40];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, number);
    std::string_view text(buffer, static_cast<size_t>(written.ptr - buffer));
    // Only plain integers reach the rewrite, and a minus sign counts towards the length:
    // 123456789012345 stays as it is, while 1234567890123456 becomes 1.234567890123456E+15.
    if (text.find_first_not_of("-0123456789") == std::string_view::npos && text.size() > 15) {
        written = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
        text = std::string_view(buffer, static_cast<size_t>(written.ptr - buffer));
    }
    for (char c : text)
        out += c == 'e' ? u'E' : static_cast<char16_t>(c);
}

void AppendValue(std::u16string& out, const _st_variant& value)
{
    if (value.Type() == VariantType::Number) {
        AppendNumber(out, value.ToDouble());
        return;
    }
    if (value.IsString()) {
        AppendQuoted(out, value.GetString());
        return;
    }
    if (const _st_variant::Array* array = value.GetArray()) {
        out += u'{';
        for (uint32_t r = 0; r < array->Rows(); ++r) {
            if (r > 0)
                out += u';';
            for (uint32_t c = 0; c < array->Columns(); ++c) {
                if (c > 0)
                    out += u',';
                // Elements lie row by row: with three columns, row 1 column 2 (counted from 0) is
                // element 5. Two such rows come out as {1,2,3;4,5,6}, and strings inside are
                // quoted by the recursion.
                AppendValue(out, array->elements[r * array->Columns() + c]);
            }
        }
        out += u'}';
        return;
    }
    out += value.ToString();
}

// Files call the newer functions by this prefix before their names.
constexpr std::string_view kFileNamePrefix = "_xlfn.";

} // namespace

std::u16string ConstantFormulaText(const _st_variant& value)
{
    std::u16string text;
    AppendValue(text, value);
    return text;
}

bool GetFormulaText(const FunctionFactory::CRegistry& registry, const CalculationEngine::IBookLogic& book,
    const CFormula& formula, std::u16string& text, ETextForm form)
{
    const _st_origin origin = formula.Origin();
    const CUnpacked unpacked = Unpack(formula.PackedItems(), origin, {&registry, 0xFFFFFFFF, book.GetConsole()});
    // Damaged items have no text to give back (the damage is reported).
    if (unpacked.count == 0 || !unpacked.valid)
        return false;
    ResolveRelativeReferences(unpacked.items, unpacked.count, origin);
    const uint16_t ownSheet = origin.sheet;
    const uint16_t namesSheet = book.NamesSheetAt(origin);

    // Each entry is the finished text of one subexpression. The items 1, 2, + with the bracket
    // flag, 3, * give 1 and 2, then (1+2), then (1+2)*3.
    std::vector<std::u16string> stack;
    for (uint16_t i = 0; i < unpacked.count; ++i) {
        const CItem& item = unpacked.items[i];
        const uint8_t kind = item.Kind();
        if (kind == ItemIfJump || kind == ItemIfCondition || kind == ItemIfBranch || kind == ItemZeroShortCircuit ||
            kind == ItemNone)
            continue;
        if (kind == ItemSpaceBefore || kind == ItemSpaceAfter) {
            if (stack.empty())
                continue;
            // The piece on top already has its brackets, so the space lands outside them.
            const std::u16string_view space = item.value.GetString();
            if (kind == ItemSpaceBefore)
                stack.back().insert(0, space);
            else
                stack.back() += space;
            continue;
        }
        std::u16string piece;
        // No operator precedence is worked out here; grouping survives only through this flag.
        const bool bracketed = (item.Flags() & FlagBracketed) != 0;
        if (bracketed)
            piece += u'(';
        if (kind == ItemOperand) {
            if (const _st_ref* ref = item.value.GetRef()) {
                const bool ownArea = ref->IsArea() && ref->sheet == ownSheet;
                // For a name, ref->sheet is the number NameSheet looks up, so it is not compared
                // with ownSheet itself.
                const bool visibleName = ref->IsName() && (book.NameSheet(ref->sheet) == _st_ref::NoSheet ||
                                                              book.NameSheet(ref->sheet) == namesSheet);
                const int shown = form == ETextForm::Shown && ref->IsName() ? CalculationEngine::IBookLogic::ModeShown : 0;
                piece += book.ReferenceText(*ref, (ownArea || visibleName ? 2 : 1) | shown);
            } else {
                AppendValue(piece, item.value);
            }
        } else if (item.IsCall()) {
            // The cap keeps a call from taking more pieces than the stack holds; those taken stay
            // in left-to-right order.
            const size_t n = std::min<size_t>(item.count, stack.size());
            std::vector<std::u16string> arguments(std::make_move_iterator(stack.end() - static_cast<ptrdiff_t>(n)),
                std::make_move_iterator(stack.end()));
            stack.resize(stack.size() - n);
            std::string name = kind == ItemCall ? std::string(registry.NameById(item.id)) : book.FunctionName(item.id);
            // Runs before the name is decoded and compared, and leaves a user function's name
            // whole even if it begins with the prefix.
            if (kind == ItemCall && form == ETextForm::Shown && name.starts_with(kFileNamePrefix))
                name.erase(0, kFileNamePrefix.size());
            const std::u16string wide = Utils::DecodeUtf8(name);
            // Must precede the infix branch, whose loop writes the operator only between arguments
            // and would drop the sign of a single one.
            if (kind == ItemCall && name == "-" && arguments.size() == 1) {
                piece += u"-" + arguments[0];
            } else if (kind == ItemCall && name == "%" && arguments.size() == 1) {
                piece += arguments[0] + u"%";
            } else if (kind == ItemCall && IsInfix(name) && !arguments.empty()) {
                for (size_t a = 0; a < arguments.size(); ++a) {
                    if (a > 0)
                        piece += wide;
                    piece += arguments[a];
                }
            } else {
                piece += wide + u"(";
                for (size_t a = 0; a < arguments.size(); ++a) {
                    if (a > 0)
                        piece += u',';
                    piece += arguments[a];
                }
                piece += u')';
            }
        }
        if (bracketed)
            piece += u')';
        stack.push_back(std::move(piece));
    }
    // With no pieces, as when the items are all markers, text becomes empty and the result is
    // still true.
    text = stack.empty() ? std::u16string() : stack.back();
    return true;
}

} // namespace FormulaCompiler
