#include "formula/functions/ElementwiseCalls.h"

#include "formula/Arguments.h"
#include "formula/functions/Elementwise.h"

#include "foundation/VariantArray.h"

#include <algorithm>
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

} // namespace elementwise_calls_detail

bool CallsElementwise(uint16_t id, CCallContext& c)
{
    using namespace elementwise_calls_detail;
    if (!c.arrayMode || !std::binary_search(std::begin(kSingleValueFunctions), std::end(kSingleValueFunctions), id))
        return false;
    for (uint32_t i = 0; i < c.ArgumentCount(); ++i)
        if (IsElementwiseOperand(c, ArgumentAt(c, i)))
            return true;
    return false;
}

void CallElementwise(const CRegistry& registry, uint16_t id, CCallContext& c)
{
    const uint32_t n = c.ArgumentCount();
    CExtent rows, columns;
    for (uint32_t i = 0; i < n; ++i)
        GrowExtent(ArgumentAt(c, i), c, rows, columns);
    const uint32_t height = static_cast<uint32_t>(rows.last - rows.first + 1);
    const uint32_t width = static_cast<uint32_t>(columns.last - columns.first + 1);
    if (uint64_t{height} * width > elementwise_calls_detail::kMaxElements) {
        c.SetError(Spreadsheet::ErrorNum);
        return;
    }
    const std::vector<_st_variant*> arguments = c.arguments;
    _st_variant* const result = c.result;
    const uint8_t mode = c.arrayMode;
    std::vector<_st_variant> elements(n);
    _st_variant out, element;
    _st_variant::Array& array = out.SetArray(height, width);
    c.arrayMode = 0;  // each call sees single values
    for (uint32_t r = 0; r < height && c.CanContinue(); ++r)
        for (uint32_t k = 0; k < width && c.CanContinue(); ++k) {
            c.arguments = arguments;
            c.result = result;
            c.arrayMode = mode;
            for (uint32_t i = 0; i < n; ++i) {
                elements[i] = ElementOf(c, *arguments[i], static_cast<int32_t>(r), static_cast<int32_t>(k));
                c.arguments[i] = &elements[i];
            }
            c.arrayMode = 0;
            element.Clear();
            c.result = &element;
            registry.CallById(id, c);
            array.At(r, k) = element;
        }
    c.arguments = arguments;
    c.result = result;
    c.arrayMode = mode;
    if (c.CanContinue())
        *c.result = std::move(out);
}

} // namespace FunctionFactory
