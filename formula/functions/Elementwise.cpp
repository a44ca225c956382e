#include "formula/functions/Elementwise.h"

#include "formula/Arguments.h"

#include "foundation/VariantArray.h"

#include <vector>

namespace FunctionFactory {

namespace {

// Operands of more than this many elements would not fit a sheet.
constexpr uint64_t kMaxElements = uint64_t{1} << 24;

} // namespace

bool IsElementwiseOperand(CCallContext& c, const _st_variant& value)
{
    if (value.GetArray() != nullptr)
        return true;
    return c.arrayMode && value.GetRef() != nullptr && IsMultiCell(c, value);
}

bool ElementwiseApplies(CCallContext& c, uint32_t count)
{
    if (!c.arrayMode)
        return false;
    for (uint32_t i = 0; i < count && i < c.ArgumentCount(); ++i)
        if (IsElementwiseOperand(c, ArgumentAt(c, i)))
            return true;
    return false;
}

_st_variant ElementOf(CCallContext& c, const _st_variant& value, int32_t row, int32_t column)
{
    if (const _st_variant::Array* array = value.GetArray()) {
        if (array->Rows() == 1)
            row = 0;
        if (array->Columns() == 1)
            column = 0;
    }
    _st_variant element = ElementAt(value, c, row, column);
    if (element.GetRef() != nullptr)
        element = Dereference(element, c, true);
    return element;
}

void EvaluateElementwise(CCallContext& c, const _st_variant* const* operands, uint32_t count, ElementRule rule)
{
    CExtent rows, columns;
    for (uint32_t i = 0; i < count; ++i)
        GrowExtent(*operands[i], c, rows, columns);
    const uint32_t height = static_cast<uint32_t>(rows.last - rows.first + 1);
    const uint32_t width = static_cast<uint32_t>(columns.last - columns.first + 1);
    if (uint64_t{height} * width > kMaxElements) {
        c.SetError(Spreadsheet::ErrorNum);
        return;
    }
    _st_variant out;
    _st_variant::Array& array = out.SetArray(height, width);
    std::vector<_st_variant> elements(count);
    for (uint32_t i = 0; i < height; ++i) {
        for (uint32_t j = 0; j < width; ++j) {
            for (uint32_t k = 0; k < count; ++k)
                elements[k] = ElementOf(c, *operands[k], static_cast<int32_t>(i), static_cast<int32_t>(j));
            if (!c.CanContinue())
                return;
            array.elements[size_t{i} * width + j] = rule(elements.data());
        }
    }
    *c.result = std::move(out);
}

void EvaluateArgumentsElementwise(CCallContext& c, uint32_t count, ElementRule rule)
{
    std::vector<const _st_variant*> operands;
    for (uint32_t i = 0; i < count; ++i)
        operands.push_back(&ArgumentAt(c, i));
    EvaluateElementwise(c, operands.data(), count, rule);
}

} // namespace FunctionFactory
