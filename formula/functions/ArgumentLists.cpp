#include "formula/functions/ArgumentLists.h"

#include "formula/AreaList.h"
#include "formula/Arguments.h"
#include "formula/functions/Gather.h"
#include "formula/functions/SheetCells.h"

#include "foundation/VariantArray.h"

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

const _st_variant& CPositionList::At(uint64_t k) const
{
    return k < values.size() ? values[k] : _st_variant::Empty();
}

bool PositionsOfArea(CCallContext& c, const _st_ref& area, CPositionList& out)
{
    const _st_range& r = area.range;
    out.rows = static_cast<uint64_t>(r.last.row - r.first.row + 1);
    out.columns = static_cast<uint64_t>(r.last.column - r.first.column + 1);
    // Only the stored cells holding a value are visited, in one ordered
    // walk; the list ends at the last one, and the positions between them
    // stay blank, as the readers of the list take every position past its
    // end. A list too long to make fails before it grows that far.
    bool tooLarge = false;
    c.ForEachCellValue(area, [&](const _st_point& at, const _st_variant& value) {
        const uint64_t k = uint64_t(at.row - r.first.row) * out.columns + uint64_t(at.column - r.first.column);
        // A list reaching that far would not fit in memory.
        if (k >= (uint64_t{1} << 24)) {
            tooLarge = true;
            return false;
        }
        if (k >= out.values.size())
            out.values.resize(k + 1);
        out.values[k] = value;
        return c.CanContinue();
    });
    if (tooLarge) {
        c.SetError(Spreadsheet::ErrorNum);
        return false;
    }
    return !c.ResultIsError() && c.CanContinue();
}

bool PositionsOf(CCallContext& c, uint32_t index, uint16_t functionId, CPositionList& out)
{
    const _st_variant& argument = ArgumentAt(c, index);
    // Positions pair within one area; several areas have no positions.
    if (IsAreaList(argument)) {
        c.SetError(Spreadsheet::ErrorValue);
        return false;
    }
    if (argument.GetRef() != nullptr) {
        _st_ref area;
        if (!ArgumentArea(c, argument, functionId, static_cast<uint8_t>(index), area)) {
            c.SetError(Spreadsheet::ErrorRef);
            return false;
        }
        return PositionsOfArea(c, area, out);
    }
    if (const _st_variant::Array* array = argument.GetArray()) {
        out.rows = array->Rows();
        out.columns = array->Columns();
        out.values = array->elements;
        return true;
    }
    if (argument.IsError()) {
        *c.result = argument;
        return false;
    }
    out.values.push_back(argument);
    return true;
}

bool PairedNumbersOf(CCallContext& c, uint32_t first, uint32_t second, std::vector<double>& a, std::vector<double>& b,
                     uint32_t mismatchError)
{
    CPositionList as, bs;
    if (!PositionsOf(c, first, 0xFFFF, as) || !PositionsOf(c, second, 0xFFFF, bs))
        return false;
    if (as.Count() != bs.Count()) {
        c.SetError(mismatchError);
        return false;
    }
    const uint64_t n = std::max(as.values.size(), bs.values.size());
    for (uint64_t k = 0; k < n; ++k) {
        const _st_variant& x = as.At(k);
        const _st_variant& y = bs.At(k);
        if (x.IsError() || y.IsError()) {
            *c.result = x.IsError() ? x : y;
            return false;
        }
        if (x.IsNumber() && y.IsNumber())
            a.push_back(x.ToDouble()), b.push_back(y.ToDouble());
    }
    return true;
}

bool ClipToUsedRange(CCallContext& c, _st_ref& area)
{
    const auto* sheetCells = c.BookSheetCells();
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
