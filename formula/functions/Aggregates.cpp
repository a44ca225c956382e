// Sums, products and extremes over references, arrays and single values,
// the conditional sums, SUMPRODUCT, SUBTOTAL and MMULT. An error anywhere
// in the values summed (a cell, an array element or an argument) is the
// result, as a total that quietly left it out would be wrong.

#include "formula/AreaList.h"
#include "formula/Arguments.h"
#include "formula/NumberReader.h"
#include "formula/functions/Criteria.h"
#include "formula/functions/CriteriaIndex.h"
#include "formula/functions/FunctionTable.h"
#include "formula/functions/Gather.h"
#include "formula/functions/Handlers.h"
#include "formula/functions/NumberRules.h"
#include "formula/functions/SheetCells.h"

#include "foundation/VariantArray.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace FunctionFactory {

namespace {

using Error = Spreadsheet::ErrorCode;

enum AggregateFunctionIds : uint16_t {
    IdMax = 219, IdMin = 221, IdProduct = 228, IdSum = 237, IdSumIf = 238, IdSumIfs = 239,
    IdSumProduct = 240, IdSumSq = 241, IdSubtotal = 244, IdMMult = 247,
};

uint8_t Sum(CCallContext& c)
{
    CColumnTotals totals;
    switch (SingleColumnTotals(c, totals)) {
    case EIndexAnswer::Stopped: return 0;
    case EIndexAnswer::Answered:
        *c.result = totals.hasError ? totals.error : NumberResult(totals.sum);
        return 0;
    case EIndexAnswer::Unavailable: break;
    }
    double sum = 0;
    if (VisitNumbers(c, IdSum, [&](double x) { sum += x; }))
        *c.result = NumberResult(sum);
    return 0;
}

uint8_t Extreme(CCallContext& c, uint16_t id, bool largest)
{
    if (!ArgumentCountIn(c, 1, 255))
        return 0;
    CColumnTotals totals;
    switch (SingleColumnTotals(c, totals)) {
    case EIndexAnswer::Stopped: return 0;
    case EIndexAnswer::Answered:
        if (totals.hasError)
            *c.result = totals.error;
        else
            *c.result = totals.numbers == 0 ? 0.0 : largest ? totals.largest : totals.smallest;
        return 0;
    case EIndexAnswer::Unavailable: break;
    }
    bool found = false;
    double best = 0;
    if (!VisitNumbers(c, id, [&](double x) {
            if (!found || (largest ? x > best : x < best))
                best = x;
            found = true;
        }))
        return 0;
    *c.result = best;
    return 0;
}

uint8_t Max(CCallContext& c) { return Extreme(c, IdMax, true); }
uint8_t Min(CCallContext& c) { return Extreme(c, IdMin, false); }

// MAXA and MINA: Booleans count as 1 and 0 and text in cells as 0.
uint8_t ExtremeA(CCallContext& c, uint16_t id, bool largest)
{
    if (!ArgumentCountIn(c, 1, 255))
        return 0;
    bool found = false;
    double best = 0;
    for (uint32_t i = 0; i < c.ArgumentCount(); ++i) {
        bool failed = false;
        VisitArgument(c, i, id, [&](const _st_variant& value, EValueOrigin origin) {
            double x = 0;
            if (origin != EValueOrigin::Direct && (value.IsString() || value.Type() == VariantType::Boolean)) {
                // What sets MAXA apart from MAX: cells' text and Booleans count.
                x = value.IsString() ? 0 : value.ToDouble();
            } else if (value.IsEmpty()) {
                return true;
            } else {
                switch (ListNumber(c, value, origin, x)) {
                case EListNumber::Number: break;
                case EListNumber::PassedOver: return true;
                case EListNumber::Refused: failed = true; return false;
                }
            }
            if (!found || (largest ? x > best : x < best))
                best = x;
            found = true;
            return true;
        });
        if (failed || c.ResultIsError() || !c.CanContinue())
            return 0;
    }
    *c.result = best;
    return 0;
}

uint8_t MaxA(CCallContext& c) { return ExtremeA(c, 220, true); }
uint8_t MinA(CCallContext& c) { return ExtremeA(c, 222, false); }

uint8_t Product(CCallContext& c)
{
    std::vector<double> numbers;
    if (!CollectNumbers(c, IdProduct, numbers))
        return 0;
    double product = numbers.empty() ? 0 : 1;
    for (double x : numbers)
        product *= x;
    *c.result = NumberResult(product);
    return 0;
}

uint8_t SumSq(CCallContext& c)
{
    std::vector<double> numbers;
    if (!CollectNumbers(c, IdSumSq, numbers))
        return 0;
    double sum = 0;
    for (double x : numbers)
        sum += x * x;
    *c.result = NumberResult(sum);
    return 0;
}

_st_variant CellAtOffset(CCallContext& c, const _st_ref& area, int32_t row, int32_t column)
{
    return c.CellValueAt({area.sheet, {area.range.first.row + row, area.range.first.column + column}});
}

int32_t Height(const _st_ref& area) { return area.range.last.row - area.range.first.row + 1; }
int32_t Width(const _st_ref& area) { return area.range.last.column - area.range.first.column + 1; }

// A criteria argument read once for the whole call.
bool ReadCriteria(CCallContext& c, uint32_t i, CCriteria& criteria)
{
    return CriteriaOfValue(c, GetValue(i, c), criteria);
}

// A criteria argument of SUMIFS: a value that is not text is an equality,
// an error too (it matches the cells holding that error); the error the
// reading put in the result is taken back.
bool ReadPairCriteria(CCallContext& c, uint32_t i, CCriteria& criteria)
{
    const _st_variant value = GetValue(i, c);
    if (!value.IsError())
        return CriteriaOfValue(c, value, criteria);
    *c.result = _st_variant();
    criteria = CCriteria::FromValue(value, c.DateOffset());
    return true;
}

// Adds the sum cell when it holds a number; an error there is the result.
bool AddSumCell(CCallContext& c, const _st_variant& value, double& sum)
{
    if (value.IsError()) {
        *c.result = value;
        return false;
    }
    if (value.IsNumber())
        sum += value.ToDouble();
    return true;
}

// SUMIF over several areas, (A1:A3,C1:C3): the matching cells of each are
// summed. A sum range has no shape to pair with them.
uint8_t SumIfAreas(CCallContext& c)
{
    std::vector<_st_ref> areas;
    if (c.ArgumentCount() > 2 || !AreasOf(c, ArgumentAt(c, 0), areas))
        return Fail(c, Error::ErrorValue), 0;
    CCriteria criteria;
    if (!ReadCriteria(c, 1, criteria))
        return 0;
    double sum = 0;
    for (const _st_ref& area : areas) {
        c.OfferReference(area, {IdSumIf, 0, 1});
        // A blank cell adds nothing, whether the criteria take it or not.
        if (!c.ForEachCellValue(area, [&](const _st_point&, const _st_variant& value) {
                return !criteria.Matches(value) || (AddSumCell(c, value, sum) && c.CanContinue());
            }))
            return 0;
    }
    *c.result = NumberResult(sum);
    return 0;
}

// SUMIF(range, criteria, [sum range]): the sum range is read from its
// top-left cell with the shape of the criteria range.
uint8_t SumIf(CCallContext& c)
{
    _st_ref range, sumRange;
    if (!ArgumentCountIn(c, 2, 3))
        return 0;
    if (IsAreaList(ArgumentAt(c, 0)))
        return SumIfAreas(c);
    if (!GetReference(0, c, range))
        return Fail(c, Error::ErrorValue), 0;
    CCriteria criteria;
    if (!ReadCriteria(c, 1, criteria))
        return 0;
    if (c.ArgumentCount() < 3 || !GetReference(2, c, sumRange) || c.ResultIsError()) {
        if (c.ResultIsError())
            return 0;
        sumRange = range;
    }
    sumRange.range.last = {sumRange.range.first.row + Height(range) - 1,
                           sumRange.range.first.column + Width(range) - 1};
    c.OfferReference(range, {IdSumIf, 0, 1});
    c.OfferReference(sumRange, {IdSumIf, 2, 1});
    // The formulas summing over the same ranges share the sums by key.
    CSelectedTotals totals;
    switch (IndexedTotals(c, range, criteria, sumRange, totals)) {
    case EIndexAnswer::Stopped: return 0;
    case EIndexAnswer::Answered:
        *c.result = totals.hasError ? totals.error : NumberResult(totals.sum);
        return 0;
    case EIndexAnswer::Unavailable: break;
    }
    // Only sum cells holding a value can add anything. Either the criteria
    // cells holding a value are walked and the sum cell of each match read,
    // or the sum range's positions are read one by one with the criteria
    // cell beside each: for a single column a look-up per position costs
    // no more than the walk. Both meet the cells in row order.
    double sum = 0;
    const _st_point origin = sumRange.range.first;
    if (WalksCriteriaCells(c, range, criteria, sumRange)) {
        const _st_point from = range.range.first;
        if (!c.ForEachCellValue(range, [&](const _st_point& at, const _st_variant& value) {
                if (!criteria.Matches(value))
                    return true;
                return AddSumCell(c, CellAtOffset(c, sumRange, at.row - from.row, at.column - from.column), sum) &&
                       c.CanContinue();
            }))
            return 0;
    } else if (!ForEachPosition(c, sumRange, [&](int32_t row, int32_t column) {
                   if (!criteria.Matches(CellAtOffset(c, range, row - origin.row, column - origin.column)))
                       return true;
                   return AddSumCell(c, c.CellValueAt({sumRange.sheet, {row, column}}), sum) && c.CanContinue();
               }))
        return 0;
    *c.result = NumberResult(sum);
    return 0;
}

// SUMIFS(sum range, range1, criteria1, ...): every range has the sum
// range's shape, and a cell is summed when all criteria hold at its place.
uint8_t SumIfs(CCallContext& c)
{
    _st_ref sumRange;
    if (c.ArgumentCount() < 3 || c.ArgumentCount() % 2 == 0) {
        c.SetError(Error::ErrorValue);
        return 0;
    }
    if (!GetReference(0, c, sumRange))
        return Fail(c, Error::ErrorValue), 0;
    std::vector<_st_ref> ranges;
    std::vector<CCriteria> criteria;
    for (uint32_t i = 1; i + 1 < c.ArgumentCount(); i += 2) {
        _st_ref range;
        if (!GetReference(i, c, range))
            return Fail(c, Error::ErrorValue), 0;
        if (Height(range) != Height(sumRange) || Width(range) != Width(sumRange)) {
            c.SetError(Error::ErrorValue);
            return 0;
        }
        CCriteria one;
        if (!ReadPairCriteria(c, i + 1, one))
            return 0;
        ranges.push_back(range);
        criteria.push_back(one);
        c.OfferReference(range, {IdSumIfs, static_cast<uint16_t>(i), 1});
    }
    c.OfferReference(sumRange, {IdSumIfs, 0, 1});
    double sum = 0;
    std::shared_ptr<const CAreaOffsets> candidates;
    size_t driver = 0;
    switch (IndexedCandidates(c, ranges, criteria, candidates, driver)) {
    case EIndexAnswer::Stopped: return 0;
    case EIndexAnswer::Answered:
        for (const CAreaOffset& offset : *candidates) {
            if (!OtherCriteriaMatch(c, ranges, criteria, driver, offset))
                continue;
            _st_address cell;
            if (!CellAtAreaOffset(sumRange, offset, cell))
                continue;
            if (!AddSumCell(c, c.CellValueAt(cell), sum) || !c.CanContinue())
                return 0;
        }
        if (c.CanContinue())
            *c.result = NumberResult(sum);
        return 0;
    case EIndexAnswer::Unavailable: break;
    }
    // One comparison or "<>" over one range is summed as SUMIF sums it.
    if (ranges.size() == 1 && (criteria.front().IsOrderedComparison() || criteria.front().IsPlainInequality())) {
        CSelectedTotals totals;
        switch (IndexedTotals(c, ranges.front(), criteria.front(), sumRange, totals)) {
        case EIndexAnswer::Stopped: return 0;
        case EIndexAnswer::Answered:
            *c.result = totals.hasError ? totals.error : NumberResult(totals.sum);
            return 0;
        case EIndexAnswer::Unavailable: break;
        }
    }
    const _st_point origin = sumRange.range.first;
    if (!c.ForEachCellValue(sumRange, [&](const _st_point& at, const _st_variant& value) {
            for (size_t k = 0; k < ranges.size(); ++k)
                if (!criteria[k].Matches(CellAtOffset(c, ranges[k], at.row - origin.row, at.column - origin.column)))
                    return true;
            return AddSumCell(c, value, sum) && c.CanContinue();
        }))
        return 0;
    *c.result = NumberResult(sum);
    return 0;
}

// One argument of SUMPRODUCT or MMULT as a grid of values.
struct CGrid {
    const _st_variant* value = nullptr;
    const _st_variant::Array* array = nullptr;       // held in full
    const _st_variant::Array* shortArray = nullptr;  // with a tail
    _st_ref area;
    bool isArea = false;
    int32_t rows = 1, columns = 1;

    // The rows from which on every element is the same: an array's tail,
    // the blanks below the used part of an area's sheet.
    int32_t DistinctRows(CCallContext& c) const
    {
        if (shortArray != nullptr)
            return static_cast<int32_t>(shortArray->StoredRows());
        if (!isArea)
            return rows;
        const ISheetCells* sheetCells = c.BookSheetCells();
        if (sheetCells == nullptr)
            return rows;
        const _st_range used = sheetCells->UsedRange(area.sheet);
        if (!used.IsValid())
            return 0;
        return std::clamp(used.last.row - area.range.first.row + 1, 0, rows);
    }

    _st_variant At(CCallContext& c, int32_t row, int32_t column) const
    {
        if (array != nullptr)
            return array->elements[static_cast<size_t>(row) * array->Columns() + static_cast<size_t>(column)];
        if (isArea)
            return CellAtOffset(c, area, row, column);
        if (shortArray != nullptr)
            return shortArray->Element(static_cast<uint32_t>(row), static_cast<uint32_t>(column));
        return *value;
    }
};

bool ReadGrid(CCallContext& c, uint32_t i, uint16_t id, CGrid& grid)
{
    const _st_variant& argument = ArgumentAt(c, i);
    grid.value = &argument;
    if (IsAreaList(argument)) {
        Fail(c, Error::ErrorValue);
        return false;
    }
    if (const _st_variant::Array* array = argument.GetShortArray()) {
        (array->hasTail ? grid.shortArray : grid.array) = array;
        grid.rows = static_cast<int32_t>(array->Rows());
        grid.columns = static_cast<int32_t>(array->Columns());
        return true;
    }
    if (argument.GetRef() != nullptr) {
        if (!ArgumentArea(c, argument, id, static_cast<uint8_t>(i), grid.area)) {
            Fail(c, Error::ErrorRef);
            return false;
        }
        grid.isArea = true;
        grid.rows = Height(grid.area);
        grid.columns = Width(grid.area);
        c.OfferReference(grid.area, {id, static_cast<uint16_t>(i), 1});
        return true;
    }
    if (argument.IsError()) {
        *c.result = argument;
        return false;
    }
    return true;
}

// Elements that are not numbers count as 0; an error is the result.
uint8_t SumProduct(CCallContext& c)
{
    if (!ArgumentCountIn(c, 1, 255))
        return 0;
    std::vector<CGrid> grids(c.ArgumentCount());
    bool allAreas = true;
    for (uint32_t i = 0; i < grids.size(); ++i) {
        if (!ReadGrid(c, i, IdSumProduct, grids[i]))
            return 0;
        if (grids[i].rows != grids[0].rows || grids[i].columns != grids[0].columns) {
            c.SetError(Error::ErrorValue);
            return 0;
        }
        allAreas = allAreas && grids[i].isArea;
    }
    double sum = 0;
    // Adds the product at an offset; false when an error is the result or
    // the calculation stops.
    auto add = [&](int32_t row, int32_t column) {
        double product = 1;
        for (const CGrid& grid : grids) {
            const _st_variant value = grid.At(c, row, column);
            if (value.IsError()) {
                *c.result = value;
                return false;
            }
            product *= value.IsNumber() ? value.ToDouble() : 0;
        }
        sum += product;
        return c.CanContinue();
    };
    if (allAreas) {
        // Over areas only the positions where some area stores a cell matter.
        std::vector<_st_point> offsets;
        for (const CGrid& grid : grids) {
            const _st_point origin = grid.area.range.first;
            ForEachPosition(c, grid.area, [&](int32_t row, int32_t column) {
                offsets.push_back({row - origin.row, column - origin.column});
                return true;
            });
        }
        std::sort(offsets.begin(), offsets.end(), [](const _st_point& a, const _st_point& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
        offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
        for (const _st_point& at : offsets)
            if (!add(at.row, at.column))
                return 0;
    } else {
        // Arrays (element-wise results): every position, in row order,
        // without a list of them. Rows past the operands' distinct ones
        // (a whole column's tail) repeat the products of the first of them:
        // added in the same order, or not at all where they are zero.
        const int32_t rows = grids[0].rows, columns = grids[0].columns;
        int32_t distinct = rows;
        if (std::any_of(grids.begin(), grids.end(), [](const CGrid& grid) { return grid.shortArray != nullptr; })) {
            distinct = 0;
            for (const CGrid& grid : grids)
                distinct = std::max(distinct, grid.DistinctRows(c));
        }
        const int32_t walked = std::min(rows, distinct + 1);
        for (int32_t row = 0; row < walked; ++row)
            for (int32_t column = 0; column < columns; ++column)
                if (!add(row, column))
                    return 0;
        if (walked < rows) {
            std::vector<double> products(static_cast<size_t>(columns), 1.0);
            bool allZero = true;
            for (int32_t column = 0; column < columns; ++column) {
                for (const CGrid& grid : grids) {
                    const _st_variant value = grid.At(c, distinct, column);
                    products[size_t(column)] *= value.IsNumber() ? value.ToDouble() : 0;
                }
                allZero = allZero && products[size_t(column)] == 0;
            }
            // Whole numbers summed below 2^53 are exact in any order: one
            // multiplication gives the very sum of the additions.
            const double left = rows - walked;
            double whole = 0, bound = std::fabs(sum);
            bool wholeNumbers = sum == std::trunc(sum);
            for (double product : products) {
                wholeNumbers = wholeNumbers && product == std::trunc(product);
                whole += product;
                bound += left * std::fabs(product);
            }
            if (!allZero && wholeNumbers && bound < 0x1p53) {
                sum += left * whole;
                allZero = true;
            }
            for (int32_t row = walked; row < rows && !allZero; ++row) {
                for (double product : products)
                    sum += product;
                if (!c.CanContinue())
                    return 0;
            }
        }
    }
    *c.result = NumberResult(sum);
    return 0;
}

uint8_t MMult(CCallContext& c)
{
    CGrid a, b;
    if (!ArgumentCountIn(c, 2, 2) || !ReadGrid(c, 0, IdMMult, a) || !ReadGrid(c, 1, IdMMult, b))
        return 0;
    if (a.columns != b.rows || uint64_t(a.rows) * uint64_t(b.columns) > (uint64_t{1} << 24)) {
        c.SetError(Error::ErrorValue);
        return 0;
    }
    auto number = [&](const CGrid& grid, int32_t row, int32_t column, double& out) {
        const _st_variant value = grid.At(c, row, column);
        if (value.IsNumber()) {
            out = value.ToDouble();
            return true;
        }
        *c.result = value.IsError() ? value : _st_variant::Error(Error::ErrorValue);
        return false;
    };
    _st_variant out;
    _st_variant::Array& product = out.SetArray(static_cast<uint32_t>(a.rows), static_cast<uint32_t>(b.columns));
    for (int32_t i = 0; i < a.rows; ++i) {
        for (int32_t j = 0; j < b.columns; ++j) {
            double sum = 0;
            for (int32_t k = 0; k < a.columns; ++k) {
                double x = 0, y = 0;
                if (!number(a, i, k, x) || !number(b, k, j, y))
                    return 0;
                sum += x * y;
            }
            // An overflow is #NUM!, as everywhere else, never an infinity.
            product.At(i, j) = std::isfinite(sum) ? _st_variant(sum) : _st_variant::Error(Error::ErrorNum);
        }
    }
    if (a.rows == 1 && b.columns == 1)
        *c.result = product.At(0, 0);
    else
        *c.result = std::move(out);
    return 0;
}

// SUBTOTAL's aggregates over the values its walk admits.
uint8_t Subtotal(CCallContext& c)
{
    int16_t function = 0;
    if (!ArgumentCountIn(c, 2, 255) || !GetShort(c, function))
        return 0;
    const bool skipHidden = function > 100;
    if (skipHidden)
        function = static_cast<int16_t>(function - 100);
    if (function < 1 || function > 11) {
        c.SetError(Error::ErrorValue);
        return 0;
    }
    CSubtotalContext inner(c, skipHidden);
    inner.arguments.assign(c.arguments.begin() + 1, c.arguments.end());
    std::vector<double> numbers;
    size_t nonEmpty = 0;
    for (uint32_t i = 0; i < inner.ArgumentCount(); ++i) {
        bool failed = false;
        VisitArgument(inner, i, IdSubtotal, [&](const _st_variant& value, EValueOrigin) {
            if (value.IsEmpty())
                return true;
            ++nonEmpty;
            if (value.IsError() && function != 2 && function != 3) {
                *c.result = value;
                failed = true;
                return false;
            }
            if (value.IsNumber())
                numbers.push_back(value.ToDouble());
            return true;
        });
        if (failed || c.ResultIsError() || !c.CanContinue())
            return 0;
    }
    const double n = static_cast<double>(numbers.size());
    double sum = 0;
    for (double x : numbers)
        sum += x;
    auto deviations = [&]() {
        double squares = 0;
        for (double x : numbers)
            squares += (x - sum / n) * (x - sum / n);
        return squares;
    };
    switch (function) {
    case 1: *c.result = n == 0 ? _st_variant::Error(Error::ErrorDiv0) : _st_variant(sum / n); break;
    case 2: *c.result = n; break;
    case 3: *c.result = static_cast<double>(nonEmpty); break;
    case 4: *c.result = numbers.empty() ? 0.0 : *std::max_element(numbers.begin(), numbers.end()); break;
    case 5: *c.result = numbers.empty() ? 0.0 : *std::min_element(numbers.begin(), numbers.end()); break;
    case 6: {
        double product = numbers.empty() ? 0 : 1;
        for (double x : numbers)
            product *= x;
        *c.result = NumberResult(product);
        break;
    }
    case 7:
    case 10: {
        if (n < 2) {
            c.SetError(Error::ErrorDiv0);
            break;
        }
        const double variance = deviations() / (n - 1);
        *c.result = function == 7 ? std::sqrt(variance) : variance;
        break;
    }
    case 8:
    case 11: {
        if (n < 1) {
            c.SetError(Error::ErrorDiv0);
            break;
        }
        const double variance = deviations() / n;
        *c.result = function == 8 ? std::sqrt(variance) : variance;
        break;
    }
    default: *c.result = NumberResult(sum); break;
    }
    return 0;
}

const CFunctionEntry kAggregates[] = {
    {219, Max, {"MAX"}},
    {220, MaxA, {"MAXA"}},
    {221, Min, {"MIN"}},
    {222, MinA, {"MINA"}},
    {228, Product, {"PRODUCT"}},
    {237, Sum, {"SUM"}},
    {238, SumIf, {"SUMIF"}},
    {239, SumIfs, {"SUMIFS"}},
    {240, SumProduct, {"SUMPRODUCT"}},
    {241, SumSq, {"SUMSQ"}},
    {244, Subtotal, {"SUBTOTAL"}},
    {247, MMult, {"MMULT"}},
};

} // namespace

std::span<const CFunctionEntry> AggregateFunctions() { return kAggregates; }

} // namespace FunctionFactory
