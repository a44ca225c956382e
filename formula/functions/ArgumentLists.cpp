#include "formula/functions/ArgumentLists.h"

#include "formula/Arguments.h"
#include "formula/functions/Gather.h"
#include "formula/functions/SheetCells.h"

#include <algorithm>

namespace FunctionFactory {

bool NumbersOf(CCallContext& c, uint32_t index, uint16_t functionId, std::vector<double>& out)
{
    // An error anywhere, given directly or inside a range or an array, is
    // the function's result, as it is for SUM.
    VisitArgument(c, index, functionId, [&](const _st_variant& value, EValueOrigin) {
        if (value.IsError()) {
            *c.result = value;
            return false;
        }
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

bool ClipToUsedRange(CCallContext& c, _st_ref& area)
{
    const auto* sheetCells = dynamic_cast<const ISheetCells*>(c.book);
    if (sheetCells == nullptr)
        return true;
    const _st_range used = sheetCells->UsedRange(area.sheet);
    if (!used.IsValid())
        return false;
    _st_range& r = area.range;
    r.first.row = std::max(r.first.row, used.first.row);
    r.first.column = std::max(r.first.column, used.first.column);
    r.last.row = std::min(r.last.row, used.last.row);
    r.last.column = std::min(r.last.column, used.last.column);
    return r.first.row <= r.last.row && r.first.column <= r.last.column;
}

} // namespace FunctionFactory
