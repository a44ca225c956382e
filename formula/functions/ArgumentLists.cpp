#include "formula/functions/ArgumentLists.h"

#include "formula/Arguments.h"
#include "formula/functions/Gather.h"

namespace FunctionFactory {

bool NumbersOf(CCallContext& c, uint32_t index, uint16_t functionId, std::vector<double>& out)
{
    // An error inside a range or an array is passed over, not propagated.
    const _st_variant& argument = ArgumentAt(c, index);
    if (argument.IsError())
        return true;
    VisitArgument(c, index, functionId, [&](const _st_variant& value, EValueOrigin) {
        if (value.IsNumber())
            out.push_back(value.ToDouble());
        return true;
    });
    return !c.ResultIsError() && c.CanContinue();
}

bool ValuesOf(CCallContext& c, uint32_t index, uint16_t functionId, std::vector<_st_variant>& out)
{
    VisitArgument(c, index, functionId, [&](const _st_variant& value, EValueOrigin) {
        out.push_back(value);
        return true;
    });
    return !c.ResultIsError() && c.CanContinue();
}

bool UsedArea(CCallContext& c, uint32_t index, uint16_t functionId, _st_ref& area)
{
    if (!ArgumentArea(c, ArgumentAt(c, index), functionId, static_cast<uint8_t>(index), area))
        return false;
    if (!ClipToUsed(c, area))
        area.range.last.row = area.range.first.row - 1;
    return true;
}

} // namespace FunctionFactory
