#include "formula/functions/ElementwiseCalls.h"

#include "formula/Arguments.h"
#include "formula/functions/Elementwise.h"
#include "formula/functions/SheetCells.h"

#include "foundation/VariantArray.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace FunctionFactory {

namespace elementwise_calls_detail {

// Functions whose every argument is a single value. Those that work
// element by element themselves (IF, the IS functions, SQRT, MONTH, N ...)
// are not listed.
constexpr uint16_t kSingleValueFunctions[] = {
    200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215, 216, 217, 218,
    223, 224, 225, 227, 229, 232, 233, 234, 235, 236, 243, 245, 246,                     // math
    329, 330, 331, 332, 333, 334, 335, 336, 337, 338, 339, 340, 341,                     // distributions
    400, 402, 403, 404, 405, 406, 407, 410, 411, 413, 414, 415, 416,                     // dates
    500, 501, 503, 504, 505, 506, 507, 508, 509, 510, 511, 512, 513, 514, 515, 516, 517, // text
    518, 519, 520, 521, 604,
};

// Arrays built element by element stay below this many elements.
constexpr uint64_t kMaxElements = uint64_t{1} << 20;

enum ConditionalFunctionIds : uint16_t {
    IdSumIf = 238, IdSumIfs = 239, IdAverageIf = 302, IdAverageIfs = 303, IdCountIf = 307, IdCountIfs = 308,
};

bool IsConditional(uint16_t id)
{
    switch (id) {
    case IdSumIf: case IdSumIfs: case IdAverageIf: case IdAverageIfs: case IdCountIf: case IdCountIfs: return true;
    default: return false;
    }
}

// The conditional functions take their criteria one at a time, while the
// ranges they test and sum stay whole: COUNTIF(A1:A6,A1:A6) counts each
// value of the range in it.
bool IsCriteriaArgument(uint16_t id, uint32_t i)
{
    switch (id) {
    case IdSumIf:
    case IdAverageIf:
    case IdCountIf: return i == 1;
    case IdSumIfs:
    case IdAverageIfs: return i >= 2 && i % 2 == 0;
    case IdCountIfs: return i % 2 == 1;
    default: return false;
    }
}

bool TakesElements(uint16_t id, uint32_t i)
{
    if (IsConditional(id))
        return IsCriteriaArgument(id, i);
    return std::binary_search(std::begin(kSingleValueFunctions), std::end(kSingleValueFunctions), id);
}

// An argument taken element by element. The cells of a reference beyond
// the sheet's stored cells are blank and are not read, so that a criteria
// range of a whole column costs what the cells it holds cost.
struct CElementOperand {
    const _st_variant* value = nullptr;
    bool bounded = false;
    _st_ref area;
    _st_range stored;
};

CElementOperand OperandOf(CCallContext& c, const _st_variant& value)
{
    CElementOperand operand;
    operand.value = &value;
    const ISheetCells* sheetCells = c.BookSheetCells();
    if (sheetCells != nullptr && value.GetRef() != nullptr && AreaOf(c, value, operand.area)) {
        operand.stored = sheetCells->UsedRange(operand.area.sheet);
        operand.bounded = true;
    }
    return operand;
}

// Whether the operand's element at (row, column) is a cell beyond the
// stored ones: a blank.
bool IsBeyondStored(const CElementOperand& operand, int32_t row, int32_t column)
{
    if (!operand.bounded)
        return false;
    const _st_range& r = operand.area.range;
    const int64_t atRow = r.first.row == r.last.row ? 0 : row;
    const int64_t atColumn = r.first.column == r.last.column ? 0 : column;
    if (atRow > int64_t{r.last.row} - r.first.row || atColumn > int64_t{r.last.column} - r.first.column)
        return false;  // outside the area: ElementOf says what it is
    if (!operand.stored.IsValid())
        return true;
    const int64_t cellRow = r.first.row + atRow, cellColumn = r.first.column + atColumn;
    return cellRow < operand.stored.first.row || cellRow > operand.stored.last.row ||
           cellColumn < operand.stored.first.column || cellColumn > operand.stored.last.column;
}

// Appends what tells the element apart from every other; false for a value
// that has no such key (the call is then made for it alone).
bool AppendElementKey(std::u16string& key, const _st_variant& value)
{
    key += static_cast<char16_t>(value.Type());
    switch (value.Type()) {
    case VariantType::Empty: return true;
    case VariantType::Number:
    case VariantType::Date: {
        const double x = value.ToDouble();
        char16_t units[sizeof x / sizeof(char16_t)];
        std::memcpy(units, &x, sizeof x);
        key.append(units, std::size(units));
        return true;
    }
    case VariantType::Boolean: key += value.ToBool() ? u'1' : u'0'; return true;
    case VariantType::String: {
        const std::u16string_view text = value.GetString();
        key += static_cast<char16_t>(text.size() & 0xFFFF);
        key += static_cast<char16_t>(text.size() >> 16);
        key.append(text);
        return true;
    }
    case VariantType::Error:
        key += static_cast<char16_t>(value.GetError() & 0xFFFF);
        key += static_cast<char16_t>(value.GetError() >> 16);
        return true;
    default: return false;
    }
}

} // namespace elementwise_calls_detail

bool CallsElementwise(uint16_t id, CCallContext& c)
{
    namespace detail = elementwise_calls_detail;
    if (!c.arrayMode)
        return false;
    for (uint32_t i = 0; i < c.ArgumentCount(); ++i)
        if (detail::TakesElements(id, i) && IsElementwiseOperand(c, ArgumentAt(c, i)))
            return true;
    return false;
}

void CallElementwise(const CRegistry& registry, uint16_t id, CCallContext& c)
{
    namespace detail = elementwise_calls_detail;
    const uint32_t n = c.ArgumentCount();
    std::vector<uint32_t> taken;
    CExtent rows, columns;
    for (uint32_t i = 0; i < n; ++i) {
        if (detail::TakesElements(id, i)) {
            taken.push_back(i);
            GrowExtent(ArgumentAt(c, i), c, rows, columns);
        }
    }
    const uint32_t height = static_cast<uint32_t>(rows.last - rows.first + 1);
    const uint32_t width = static_cast<uint32_t>(columns.last - columns.first + 1);
    if (uint64_t{height} * width > detail::kMaxElements) {
        c.SetError(Spreadsheet::ErrorNum);
        return;
    }
    const std::vector<_st_variant*> arguments = c.arguments;
    _st_variant* const result = c.result;
    const uint8_t mode = c.arrayMode;
    std::vector<detail::CElementOperand> operands;
    for (const uint32_t i : taken)
        operands.push_back(detail::OperandOf(c, *arguments[i]));
    // The result of a conditional function depends on its criteria alone:
    // equal criteria are asked once.
    const bool remembers = detail::IsConditional(id);
    std::unordered_map<std::u16string, _st_variant> answers;
    const _st_variant* blankAnswer = nullptr;
    std::vector<_st_variant> elements(taken.size());
    _st_variant out, element;
    std::u16string key;
    _st_variant::Array& array = out.SetArray(height, width);
    for (uint32_t r = 0; r < height && c.CanContinue(); ++r)
        for (uint32_t k = 0; k < width && c.CanContinue(); ++k) {
            c.arguments = arguments;
            c.result = result;
            c.arrayMode = mode;
            key.clear();
            bool keyed = remembers, allBeyond = remembers;
            for (size_t t = 0; t < taken.size(); ++t) {
                const auto row = static_cast<int32_t>(r), column = static_cast<int32_t>(k);
                const bool beyond = detail::IsBeyondStored(operands[t], row, column);
                elements[t] = beyond ? _st_variant() : ElementOf(c, *arguments[taken[t]], row, column);
                c.arguments[taken[t]] = &elements[t];
                allBeyond = allBeyond && beyond;
                keyed = keyed && detail::AppendElementKey(key, elements[t]);
            }
            // The long blank run past the stored cells shares one answer.
            if (allBeyond && blankAnswer != nullptr) {
                array.At(r, k) = *blankAnswer;
                continue;
            }
            if (keyed) {
                if (const auto found = answers.find(key); found != answers.end()) {
                    array.At(r, k) = found->second;
                    continue;
                }
            }
            c.arrayMode = 0;  // each call sees single values
            element.Clear();
            c.result = &element;
            registry.CallById(id, c);
            array.At(r, k) = element;
            if (keyed) {
                const auto kept = answers.emplace(key, element).first;
                if (allBeyond)
                    blankAnswer = &kept->second;
            }
        }
    c.arguments = arguments;
    c.result = result;
    c.arrayMode = mode;
    if (c.CanContinue())
        *c.result = std::move(out);
}

} // namespace FunctionFactory
