// Statistical functions: averages, counts, conditional counts and averages,
// order statistics, spread, frequency and ranks.

#include "formula/AreaList.h"
#include "formula/Arguments.h"
#include "formula/NumberReader.h"
#include "formula/functions/FunctionTable.h"
#include "formula/functions/HandlerResult.h"
#include "formula/functions/ArgumentLists.h"
#include "formula/functions/Criteria.h"
#include "formula/functions/CriteriaIndex.h"
#include "formula/functions/Elementwise.h"
#include "formula/functions/Gather.h"
#include "formula/functions/Handlers.h"
#include "formula/functions/LookupIndex.h"

#include "foundation/Percentile.h"
#include "foundation/VariantArray.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace FunctionFactory {

namespace {


using Spreadsheet::ErrorDiv0;
using Spreadsheet::ErrorNA;
using Spreadsheet::ErrorNum;
using Spreadsheet::ErrorValue;


uint8_t Average(CCallContext& c)
{
    CColumnTotals totals;
    switch (SingleColumnTotals(c, totals)) {
    case EIndexAnswer::Stopped: return 0;
    case EIndexAnswer::Answered:
        if (totals.hasError) {
            *c.result = totals.error;
            return 0;
        }
        return totals.numbers == 0 ? ErrorResult(c, ErrorDiv0) : SetNumber(c, totals.sum / static_cast<double>(totals.numbers));
    case EIndexAnswer::Unavailable: break;
    }
    std::vector<double> numbers;
    if (!CollectNumbers(c, kAnyFunction, numbers))
        return 0;
    if (numbers.empty())
        return ErrorResult(c, ErrorDiv0);
    double sum = 0;
    for (double v : numbers)
        sum += v;
    return SetNumber(c, sum / static_cast<double>(numbers.size()));
}

uint8_t AverageA(CCallContext& c)
{
    double sum = 0;
    uint32_t count = 0;
    for (uint32_t i = 0; i < c.ArgumentCount(); ++i) {
        const bool go = VisitArgument(c, i, kAnyFunction, [&](const _st_variant& v, EValueOrigin) {
            if (v.IsError()) {
                *c.result = v;
                return false;
            }
            if (v.IsNumber() || v.Type() == VariantType::Boolean)
                sum += v.ToDouble(), ++count;
            else if (v.IsString())
                ++count;
            return true;
        });
        if (!go || c.ResultIsError())
            return 0;
    }
    return count == 0 ? ErrorResult(c, ErrorDiv0) : SetNumber(c, sum / count);
}

// A criteria argument: text through the criteria syntax, other values by
// equality.
bool GetCriteria(uint32_t i, CCallContext& c, std::vector<CCriteria>& out)
{
    CCriteria criteria;
    if (!CriteriaOfValue(c, GetValue(i, c), criteria))
        return false;
    out.push_back(std::move(criteria));
    return true;
}

// The criteria ranges of the conditional functions, paired position by
// position; ranges of different shapes give #VALUE!.
struct CPairedRanges {
    std::vector<CPositionList> ranges;
    std::vector<CCriteria> criteria;
};

bool GetPairs(CCallContext& c, uint32_t from, CPairedRanges& pairs)
{
    for (uint32_t i = from; i + 1 < c.ArgumentCount(); i += 2) {
        if (!GetCriteria(i + 1, c, pairs.criteria))
            return false;
        pairs.ranges.emplace_back();
        if (!PositionsOf(c, i, kAnyFunction, pairs.ranges.back()))
            return false;
        if (!pairs.ranges.back().SameShape(pairs.ranges.front())) {
            c.SetError(ErrorValue);
            return false;
        }
    }
    return true;
}

bool AllMatch(const CPairedRanges& pairs, uint64_t k)
{
    for (size_t r = 0; r < pairs.ranges.size(); ++r)
        if (!pairs.criteria[r].Matches(pairs.ranges[r].At(k)))
            return false;
    return true;
}

// The positions worth visiting: past the longest list every range is blank.
uint64_t StoredLength(const CPairedRanges& pairs, const CPositionList* other = nullptr)
{
    size_t n = other != nullptr ? other->values.size() : 0;
    for (const auto& range : pairs.ranges)
        n = std::max(n, range.values.size());
    return n;
}

// The criteria ranges of a conditional function as plain areas of one
// shape, for the criteria index. Other arguments (arrays, names, ranges of
// different shapes, areas too large to list) are left to the position lists.
struct CIndexedPairs {
    std::vector<_st_ref> areas;
    std::vector<CCriteria> criteria;
    std::shared_ptr<const CAreaOffsets> candidates;
    size_t driver = 0;
};

bool PlainCriteriaArea(const _st_variant& argument, _st_ref& area)
{
    const _st_ref* ref = argument.GetRef();
    if (ref == nullptr || !ref->IsArea() || !ref->IsValid())
        return false;
    area = *ref;
    const _st_range& r = area.range;
    // Position lists refuse this many positions.
    return double(r.last.row - r.first.row + 1) * double(r.last.column - r.first.column + 1) < double(1 << 24);
}

bool SameAreaShape(const _st_ref& a, const _st_ref& b)
{
    return a.range.last.row - a.range.first.row == b.range.last.row - b.range.first.row &&
           a.range.last.column - a.range.first.column == b.range.last.column - b.range.first.column;
}

EIndexAnswer IndexedPairs(CCallContext& c, uint32_t from, CIndexedPairs& pairs)
{
    for (uint32_t i = from; i + 1 < c.ArgumentCount(); i += 2) {
        _st_ref area;
        if (!PlainCriteriaArea(ArgumentAt(c, i), area))
            return EIndexAnswer::Unavailable;
        if (!pairs.areas.empty() && !SameAreaShape(area, pairs.areas.front()))
            return EIndexAnswer::Unavailable;
        pairs.areas.push_back(area);
    }
    for (uint32_t i = from; i + 1 < c.ArgumentCount(); i += 2)
        if (!GetCriteria(i + 1, c, pairs.criteria))
            return EIndexAnswer::Unavailable;  // the position lists fail the same way
    return IndexedCandidates(c, pairs.areas, pairs.criteria, pairs.candidates, pairs.driver);
}

// The average of totals selected from the averaged area.
uint8_t AverageOfTotals(CCallContext& c, const CSelectedTotals& totals)
{
    if (totals.hasError) {
        *c.result = totals.error;
        return 0;
    }
    return totals.numbers == 0 ? ErrorResult(c, ErrorDiv0) : SetNumber(c, totals.sum / totals.numbers);
}

// The average of the averaged area's numbers where all criteria hold.
uint8_t AverageIndexed(CCallContext& c, const CIndexedPairs& pairs, const _st_ref& averaged)
{
    double sum = 0;
    uint32_t count = 0;
    for (const CAreaOffset& offset : *pairs.candidates) {
        if (!OtherCriteriaMatch(c, pairs.areas, pairs.criteria, pairs.driver, offset))
            continue;
        _st_address cell;
        if (!CellAtAreaOffset(averaged, offset, cell))
            continue;
        const _st_variant v = c.CellValueAt(cell);
        if (v.IsError()) {
            *c.result = v;
            return 0;
        }
        if (v.IsNumber())
            sum += v.ToDouble(), ++count;
    }
    if (!c.CanContinue())
        return 0;
    return count == 0 ? ErrorResult(c, ErrorDiv0) : SetNumber(c, sum / count);
}

uint8_t AveragePaired(CCallContext& c, const CPairedRanges& pairs, const CPositionList& averaged)
{
    double sum = 0;
    uint32_t count = 0;
    const uint64_t n = std::min<uint64_t>(StoredLength(pairs, &averaged), averaged.Count());
    for (uint64_t k = 0; k < n; ++k) {
        const _st_variant& v = averaged.At(k);
        if (!AllMatch(pairs, k))
            continue;
        if (v.IsError()) {
            *c.result = v;
            return 0;
        }
        if (v.IsNumber())
            sum += v.ToDouble(), ++count;
    }
    return count == 0 ? ErrorResult(c, ErrorDiv0) : SetNumber(c, sum / count);
}

// AVERAGEIF over several areas, (A1:A3,C1:C3): the matching numbers of
// each, as SUMIF sums them. An average range has no shape to pair with them.
uint8_t AverageIfAreas(CCallContext& c)
{
    std::vector<_st_ref> areas;
    std::vector<CCriteria> criteria;
    if (c.ArgumentCount() > 2 || !AreasOf(c, ArgumentAt(c, 0), areas))
        return ErrorResult(c, ErrorValue);
    if (!GetCriteria(1, c, criteria))
        return 0;
    double sum = 0;
    uint32_t count = 0;
    for (const _st_ref& area : areas) {
        c.OfferReference(area, {302, 0, 1});
        // A blank cell is no number, whether the criteria take it or not.
        const bool completed = c.ForEachCellValue(area, [&](const _st_point&, const _st_variant& value) {
            if (!criteria.front().Matches(value))
                return true;
            if (value.IsError()) {
                *c.result = value;
                return false;
            }
            if (value.IsNumber())
                sum += value.ToDouble(), ++count;
            return c.CanContinue();
        });
        if (!completed)
            return 0;
    }
    return count == 0 ? ErrorResult(c, ErrorDiv0) : SetNumber(c, sum / count);
}

// AVERAGEIF over one area off the index, as SUMIF sums: the criteria cells
// holding a value walked and the averaged cell of each match read, or the
// averaged cells walked, reading the criteria cell beside each. Either walk
// meets the cells in row order, so the first error and the sum are those
// of a walk by position.
uint8_t AverageWalked(CCallContext& c, const _st_ref& range, const CCriteria& criteria, const _st_ref& averaged)
{
    double sum = 0;
    uint32_t count = 0;
    const auto take = [&](const _st_variant& v) {
        if (v.IsError()) {
            *c.result = v;
            return false;
        }
        if (v.IsNumber())
            sum += v.ToDouble(), ++count;
        return c.CanContinue();
    };
    const auto at = [](const _st_ref& area, const _st_point& from, const _st_point& p) {
        return _st_address{area.sheet, {area.range.first.row + p.row - from.row, area.range.first.column + p.column - from.column}};
    };
    const bool completed =
        WalksCriteriaCells(c, range, criteria, averaged)
            ? c.ForEachCellValue(range, [&](const _st_point& p, const _st_variant& value) {
                  return !criteria.Matches(value) || take(c.CellValueAt(at(averaged, range.range.first, p)));
              })
            : c.ForEachCellValue(averaged, [&](const _st_point& p, const _st_variant& value) {
                  return !criteria.Matches(c.CellValueAt(at(range, averaged.range.first, p))) || take(value);
              });
    if (!completed || !c.CanContinue())
        return 0;
    return count == 0 ? ErrorResult(c, ErrorDiv0) : SetNumber(c, sum / count);
}

// AVERAGEIF(range, criteria, [average range]): the average range is read
// from its top-left cell with the shape of the criteria range.
uint8_t AverageIf(CCallContext& c)
{
    if (c.ArgumentCount() < 2 || c.ArgumentCount() > 3)
        return ErrorResult(c, ErrorValue);
    if (IsAreaList(ArgumentAt(c, 0)))
        return AverageIfAreas(c);
    // The formulas averaging over the same areas share the totals by key.
    if (_st_ref range, averaged; PlainCriteriaArea(ArgumentAt(c, 0), range)) {
        std::vector<CCriteria> criteria;
        averaged = range;
        const bool usable = GetCriteria(1, c, criteria) &&
                            (c.ArgumentCount() < 3 || ArgumentArea(c, ArgumentAt(c, 2), 302, 2, averaged));
        if (usable) {
            averaged.range.last = {averaged.range.first.row + range.range.last.row - range.range.first.row,
                                   averaged.range.first.column + range.range.last.column - range.range.first.column};
            CSelectedTotals totals;
            switch (IndexedTotals(c, range, criteria.front(), averaged, totals)) {
            case EIndexAnswer::Stopped: return 0;
            case EIndexAnswer::Answered: return AverageOfTotals(c, totals);
            case EIndexAnswer::Unavailable: break;
            }
            return AverageWalked(c, range, criteria.front(), averaged);
        }
    }
    CPairedRanges pairs;
    if (!GetPairs(c, 0, pairs))
        return 0;
    CPositionList averaged;
    _st_ref area;
    if (c.ArgumentCount() < 3) {
        averaged = pairs.ranges.front();
    } else if (ArgumentArea(c, ArgumentAt(c, 2), 302, 2, area)) {
        area.range.last = {area.range.first.row + static_cast<int32_t>(pairs.ranges.front().rows) - 1,
                           area.range.first.column + static_cast<int32_t>(pairs.ranges.front().columns) - 1};
        if (!PositionsOfArea(c, area, averaged))
            return 0;
    } else if (!PositionsOf(c, 2, kAnyFunction, averaged)) {
        return 0;
    } else if (!averaged.SameShape(pairs.ranges.front())) {
        return ErrorResult(c, ErrorValue);
    }
    return AveragePaired(c, pairs, averaged);
}

uint8_t AverageIfs(CCallContext& c)
{
    if (c.ArgumentCount() < 3 || c.ArgumentCount() % 2 == 0)
        return ErrorResult(c, ErrorValue);
    if (_st_ref averaged; PlainCriteriaArea(ArgumentAt(c, 0), averaged)) {
        CIndexedPairs indexed;
        switch (IndexedPairs(c, 1, indexed)) {
        case EIndexAnswer::Stopped: return 0;
        case EIndexAnswer::Answered:
            if (SameAreaShape(averaged, indexed.areas.front()))
                return AverageIndexed(c, indexed, averaged);
            break;
        case EIndexAnswer::Unavailable:
            // One comparison or "<>" over one range is averaged as AVERAGEIF
            // averages it.
            if (indexed.areas.size() == 1 && indexed.criteria.size() == 1 &&
                (indexed.criteria.front().IsOrderedComparison() || indexed.criteria.front().IsPlainInequality()) &&
                SameAreaShape(averaged, indexed.areas.front())) {
                CSelectedTotals totals;
                switch (IndexedTotals(c, indexed.areas.front(), indexed.criteria.front(), averaged, totals)) {
                case EIndexAnswer::Stopped: return 0;
                case EIndexAnswer::Answered: return AverageOfTotals(c, totals);
                case EIndexAnswer::Unavailable: break;
                }
            }
            break;
        }
    }
    CPairedRanges pairs;
    CPositionList averaged;
    if (!PositionsOf(c, 0, kAnyFunction, averaged) || !GetPairs(c, 1, pairs))
        return 0;
    if (!averaged.SameShape(pairs.ranges.front()))
        return ErrorResult(c, ErrorValue);
    return AveragePaired(c, pairs, averaged);
}

// COUNT counts what SUM adds; text SUM would refuse is passed over.
bool CountsAsNumber(CCallContext& c, const _st_variant& v, EValueOrigin origin)
{
    double x = 0;
    return ReadListNumber(c, v, origin, x) == EListNumber::Number;
}

// An error given directly is no failure of the count: COUNT passes over it
// and COUNTA counts it, as they do an error in a cell.
uint8_t CountBy(CCallContext& c, bool anyValue)
{
    CColumnTotals totals;
    switch (SingleColumnTotals(c, totals)) {
    case EIndexAnswer::Stopped: return 0;
    case EIndexAnswer::Answered: return SetNumber(c, anyValue ? totals.values : totals.numbers);
    case EIndexAnswer::Unavailable: break;
    }
    uint32_t count = 0;
    // COUNTA counts the empty text a formula gives; only blanks are passed over.
    auto counts = [&](const _st_variant& v, EValueOrigin origin) {
        return anyValue ? !v.IsEmpty() : CountsAsNumber(c, v, origin);
    };
    for (uint32_t i = 0; i < c.ArgumentCount(); ++i) {
        // A whole column's tail is one value: counted once for all its rows.
        if (const _st_variant::Array* array = ArgumentAt(c, i).GetShortArray(); array && array->hasTail) {
            for (const _st_variant& element : array->elements)
                count += counts(element, EValueOrigin::Element) ? 1 : 0;
            if (counts(array->tail, EValueOrigin::Element))
                count += (array->Rows() - array->StoredRows()) * array->Columns();
            continue;
        }
        const bool go = VisitArgument(
            c, i, kAnyFunction,
            [&](const _st_variant& v, EValueOrigin origin) {
                if (counts(v, origin))
                    ++count;
                return true;
            },
            true);
        if (!go || c.ResultIsError())
            return 0;
    }
    return SetNumber(c, count);
}

uint8_t Count(CCallContext& c) { return CountBy(c, false); }
uint8_t CountA(CCallContext& c) { return CountBy(c, true); }

// Cells that hold nothing or the empty text; text counts as not blank.
uint8_t CountBlank(CCallContext& c)
{
    _st_ref area;
    if (!ArgumentArea(c, ArgumentAt(c, 0), 306, 0, area))
        return ErrorResult(c, ErrorValue);
    const _st_range& whole = area.range;
    double blank = double(whole.last.row - whole.first.row + 1) * double(whole.last.column - whole.first.column + 1);
    // Every position is blank but those of the stored cells that hold something.
    c.ForEachCellValue(area, [&](const _st_point&, const _st_variant& v) {
        if (!(v.IsString() && v.GetString().empty()))
            --blank;
        return c.CanContinue();
    });
    if (!c.CanContinue())
        return 0;
    return SetNumber(c, blank);
}

uint8_t CountIf(CCallContext& c)
{
    if (c.ArgumentCount() != 2)
        return ErrorResult(c, ErrorValue);
    std::vector<CCriteria> criteria;
    if (!GetCriteria(1, c, criteria))
        return 0;
    // A criterion that only values meet is counted by the area's index.
    if (const _st_ref* area = ArgumentAt(c, 0).GetRef(); area != nullptr && area->IsArea() && area->IsValid()) {
        double count = 0;
        switch (IndexedCount(c, *area, criteria.front(), count)) {
        case EIndexAnswer::Stopped: return 0;
        case EIndexAnswer::Answered: return SetNumber(c, count);
        case EIndexAnswer::Unavailable: break;
        }
    }
    double count = 0, cells = 0;
    VisitArgument(c, 0, kAnyFunction, [&](const _st_variant& v, EValueOrigin origin) {
        if (criteria.front().Matches(v))
            ++count;
        cells += origin == EValueOrigin::Cell;
        return true;
    });
    if (c.ResultIsError())
        return 0;
    // The walk passes over blank cells: a criterion a blank meets ("",
    // "<>x") counts them as well.
    _st_ref area;
    if (criteria.front().Matches(_st_variant()) && ArgumentArea(c, ArgumentAt(c, 0), 307, 0, area)) {
        const _st_range& r = area.range;
        count += double(r.last.row - r.first.row + 1) * double(r.last.column - r.first.column + 1) - cells;
    }
    return SetNumber(c, count);
}

uint8_t CountIfs(CCallContext& c)
{
    if (c.ArgumentCount() == 0 || c.ArgumentCount() % 2 != 0)
        return ErrorResult(c, ErrorValue);
    {
        CIndexedPairs indexed;
        switch (IndexedPairs(c, 0, indexed)) {
        case EIndexAnswer::Stopped: return 0;
        case EIndexAnswer::Answered: {
            double count = 0;
            for (const CAreaOffset& offset : *indexed.candidates)
                count += OtherCriteriaMatch(c, indexed.areas, indexed.criteria, indexed.driver, offset) ? 1 : 0;
            return c.CanContinue() ? SetNumber(c, count) : 0;
        }
        case EIndexAnswer::Unavailable:
            // One comparison, "<>" or wildcard pattern over one area is
            // counted as COUNTIF counts it (an equality was asked above).
            if (indexed.areas.size() == 1 && indexed.criteria.size() == 1 &&
                !indexed.criteria.front().IsPlainEquality()) {
                double count = 0;
                switch (IndexedCount(c, indexed.areas.front(), indexed.criteria.front(), count)) {
                case EIndexAnswer::Stopped: return 0;
                case EIndexAnswer::Answered: return SetNumber(c, count);
                case EIndexAnswer::Unavailable: break;
                }
            }
            break;
        }
    }
    CPairedRanges pairs;
    if (!GetPairs(c, 0, pairs))
        return 0;
    double count = 0;
    const uint64_t n = StoredLength(pairs);
    for (uint64_t k = 0; k < n; ++k)
        if (AllMatch(pairs, k))
            ++count;
    // Past the stored rows every position is blank.
    const uint64_t total = pairs.ranges.front().Count();
    if (total > n && AllMatch(pairs, total))
        count += static_cast<double>(total - n);
    return SetNumber(c, count);
}

// Known y and known x gathered separately and paired by position.
bool GetPairedLists(CCallContext& c, uint32_t yAt, std::vector<double>& y, std::vector<double>& x)
{
    // By position: a pair counts when both are numbers.
    if (!PairedNumbersOf(c, yAt, yAt + 1, y, x, ErrorNA))
        return false;
    if (y.empty()) {
        c.SetError(ErrorNA);
        return false;
    }
    return true;
}

struct CFit {
    double slope = 0, intercept = 0;
};

// Least squares through the means; false without spread in x.
bool FitLine(const std::vector<double>& y, const std::vector<double>& x, CFit& fit)
{
    const double n = static_cast<double>(x.size());
    double mx = 0, my = 0;
    for (size_t i = 0; i < x.size(); ++i)
        mx += x[i], my += y[i];
    mx /= n, my /= n;
    double sxy = 0, sxx = 0;
    for (size_t i = 0; i < x.size(); ++i)
        sxy += (x[i] - mx) * (y[i] - my), sxx += (x[i] - mx) * (x[i] - mx);
    if (sxx == 0)
        return false;
    fit.slope = sxy / sxx;
    fit.intercept = my - fit.slope * mx;
    return true;
}

uint8_t LineFunction(CCallContext& c, int part)
{
    const uint32_t yAt = part == 2 ? 1 : 0;
    if (c.ArgumentCount() != yAt + 2)
        return ErrorResult(c, ErrorNA);
    double x0 = 0;
    if (part == 2 && !GetNumber(0, c, x0))
        return 0;
    std::vector<double> y, x;
    if (!GetPairedLists(c, yAt, y, x))
        return 0;
    CFit fit;
    if (!FitLine(y, x, fit))
        return ErrorResult(c, ErrorDiv0);
    return SetNumber(c, part == 0 ? fit.intercept : part == 1 ? fit.slope : fit.intercept + fit.slope * x0);
}

uint8_t Forecast(CCallContext& c) { return LineFunction(c, 2); }
uint8_t Intercept(CCallContext& c) { return LineFunction(c, 0); }
uint8_t Slope(CCallContext& c) { return LineFunction(c, 1); }

// A list of numbers worked out from an argument (sorted, or the modes).
using SortedNumbers = std::shared_ptr<const std::vector<double>>;

// What make works out from the numbers of the argument at index (gathered
// by make itself). For one area it is worked out once for every formula
// over the area in a pass.
bool NumbersOfArgument(CCallContext& c, uint32_t index, EAreaNumbers kind, CFunctionRef<bool(std::vector<double>&)> make,
                       SortedNumbers& out)
{
    const _st_variant& argument = ArgumentAt(c, index);
    _st_ref area;
    // SUBTOTAL's walk passes over hidden rows: its numbers are its own.
    if (argument.GetRef() != nullptr && !IsAreaList(argument) && dynamic_cast<CSubtotalContext*>(&c) == nullptr &&
        ArgumentArea(c, argument, kAnyFunction, static_cast<uint8_t>(index), area)) {
        out = AreaNumbers(c, area, kind, make);
        return out != nullptr;
    }
    std::vector<double> numbers;
    if (!make(numbers))
        return false;
    out = std::make_shared<const std::vector<double>>(std::move(numbers));
    return true;
}

// The numbers of an argument (as NumbersOf reads them) sorted ascending.
bool SortedNumbersOf(CCallContext& c, uint32_t index, SortedNumbers& sorted)
{
    return NumbersOfArgument(
        c, index, EAreaNumbers::Sorted,
        [&](std::vector<double>& numbers) {
            if (!NumbersOf(c, index, kAnyFunction, numbers))
                return false;
            std::sort(numbers.begin(), numbers.end());
            return true;
        },
        sorted);
}

uint8_t OrderStatistic(CCallContext& c, bool largest)
{
    if (c.ArgumentCount() != 2)
        return ErrorResult(c, ErrorNA);
    double k;
    SortedNumbers sorted;
    if (!GetNumber(1, c, k) || !SortedNumbersOf(c, 0, sorted))
        return 0;
    const std::vector<double>& numbers = *sorted;
    k = std::ceil(k);
    if (k < 1 || k > static_cast<double>(numbers.size()))
        return ErrorResult(c, ErrorNum);
    const size_t at = static_cast<size_t>(k) - 1;
    return SetNumber(c, largest ? numbers[numbers.size() - 1 - at] : numbers[at]);
}

uint8_t Large(CCallContext& c) { return OrderStatistic(c, true); }
uint8_t Small(CCallContext& c) { return OrderStatistic(c, false); }

uint8_t Median(CCallContext& c)
{
    // One argument's numbers are worked out once per area; several are
    // gathered by each formula.
    SortedNumbers sorted;
    const auto make = [&](std::vector<double>& gathered) {
        if (!CollectNumbers(c, kAnyFunction, gathered))
            return false;
        std::sort(gathered.begin(), gathered.end());
        return true;
    };
    if (!NumbersOfArgument(c, c.ArgumentCount() == 1 ? 0 : UINT32_MAX, EAreaNumbers::Sorted, make, sorted))
        return 0;
    const std::vector<double>& numbers = *sorted;
    if (numbers.empty())
        return ErrorResult(c, ErrorNum);
    const size_t n = numbers.size();
    return SetNumber(c, n % 2 ? numbers[n / 2] : (numbers[n / 2 - 1] + numbers[n / 2]) / 2);
}

uint8_t Percentile(CCallContext& c)
{
    if (c.ArgumentCount() != 2)
        return ErrorResult(c, ErrorNA);
    double k;
    SortedNumbers sorted;
    if (!GetNumber(1, c, k) || !SortedNumbersOf(c, 0, sorted))
        return 0;
    if (sorted->empty() || k < 0 || k > 1)
        return ErrorResult(c, ErrorNum);
    return SetNumber(c, Utils::PercentileOfSorted(*sorted, k));
}

// Truncation to a number of decimals, forgiving the last bits of a quotient
// such as 0.49999999999999994 for one half.
double TruncateDigits(double value, int digits)
{
    const double scale = std::pow(10.0, digits);
    return std::trunc(value * scale * (1 + 1e-12)) / scale;
}

uint8_t PercentRank(CCallContext& c)
{
    if (c.ArgumentCount() < 2)
        return ErrorResult(c, ErrorNA);
    double x;
    int32_t digits = 3;
    SortedNumbers sorted;
    if (!GetNumber(1, c, x) || !OptionalInteger(2, c, digits) || !SortedNumbersOf(c, 0, sorted))
        return 0;
    if (digits < 1)
        return ErrorResult(c, ErrorNum);
    const std::vector<double>& v = *sorted;
    // Outside its data a value has no rank.
    if (v.empty() || x < v.front() || x > v.back())
        return ErrorResult(c, ErrorNA);
    if (v.size() == 1)
        return SetNumber(c, 1);
    const double n1 = static_cast<double>(v.size() - 1);
    auto rank = [&](double value) {
        return static_cast<double>(std::lower_bound(v.begin(), v.end(), value) - v.begin()) / n1;
    };
    const auto at = std::lower_bound(v.begin(), v.end(), x);
    if (*at == x)
        return SetNumber(c, TruncateDigits(rank(x), digits));
    const double hi = *at, lo = *(at - 1);
    return SetNumber(c, TruncateDigits((x - lo) / (hi - lo) * (rank(hi) - rank(lo)) + rank(lo), digits));
}

// Variance of the numbers of every argument; sample forms need two numbers.
uint8_t Spread(CCallContext& c, bool sample, bool root)
{
    std::vector<double> v;
    if (!CollectNumbers(c, kAnyFunction, v))
        return 0;
    if (v.size() < (sample ? 2u : 1u))
        return ErrorResult(c, ErrorDiv0);
    double mean = 0;
    for (double x : v)
        mean += x;
    mean /= static_cast<double>(v.size());
    double squares = 0;
    for (double x : v)
        squares += (x - mean) * (x - mean);
    const double variance = squares / static_cast<double>(sample ? v.size() - 1 : v.size());
    return SetNumber(c, root ? std::sqrt(variance) : variance);
}

uint8_t StDev(CCallContext& c) { return Spread(c, true, true); }
uint8_t StDevP(CCallContext& c) { return Spread(c, false, true); }
uint8_t Var(CCallContext& c) { return Spread(c, true, false); }
uint8_t VarP(CCallContext& c) { return Spread(c, false, false); }

// The numbers sharing the highest count above one, in order of first
// appearance.
bool Modes(CCallContext& c, std::vector<double>& modes)
{
    const auto make = [&](std::vector<double>& found) {
        std::vector<double> v;
        if (!CollectNumbers(c, kAnyFunction, v))
            return false;
        std::map<double, uint32_t> counts;
        uint32_t best = 1;
        for (double x : v)
            best = std::max(best, ++counts[x]);
        std::map<double, bool> listed;
        for (double x : v)
            if (counts[x] == best && best > 1 && !listed[x])
                found.push_back(x), listed[x] = true;
        return true;
    };
    // One argument's modes are worked out once per area.
    SortedNumbers found;
    if (!NumbersOfArgument(c, c.ArgumentCount() == 1 ? 0 : UINT32_MAX, EAreaNumbers::Modes, make, found))
        return false;
    modes = *found;
    if (modes.empty()) {
        c.SetError(ErrorNA);
        return false;
    }
    return true;
}

uint8_t Mode(CCallContext& c)
{
    std::vector<double> modes;
    return Modes(c, modes) ? SetNumber(c, modes.front()) : 0;
}

uint8_t ModeMult(CCallContext& c)
{
    std::vector<double> modes;
    if (!Modes(c, modes))
        return 0;
    if (modes.size() == 1)
        return SetNumber(c, modes.front());
    _st_variant out;
    _st_variant::Array& array = out.SetArray(static_cast<uint32_t>(modes.size()), 1);
    for (size_t i = 0; i < modes.size(); ++i)
        array.elements[i] = modes[i];
    *c.result = out;
    return 0;
}

// Ascending, NaN after every other number.
bool FrequencyOrder(double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); }

uint8_t Frequency(CCallContext& c)
{
    if (c.ArgumentCount() != 2)
        return ErrorResult(c, ErrorNA);
    // The data's numbers, errors among them passed over; sorted, they are
    // kept for every formula over the same area in a pass.
    const auto numbersOf = [&c](uint32_t i, std::vector<double>& out) {
        const bool go = VisitArgument(c, i, kAnyFunction, [&](const _st_variant& v, EValueOrigin) {
            if (v.IsNumber())
                out.push_back(v.ToDouble());
            return true;
        });
        return go && !c.ResultIsError();
    };
    SortedNumbers sorted;
    const auto make = [&](std::vector<double>& data) {
        if (!numbersOf(0, data))
            return false;
        std::sort(data.begin(), data.end(), FrequencyOrder);
        return true;
    };
    std::vector<double> bins;
    if (!NumbersOfArgument(c, 0, EAreaNumbers::FrequencyData, make, sorted) || !numbersOf(1, bins))
        return 0;
    std::sort(bins.begin(), bins.end());
    bins.erase(std::unique(bins.begin(), bins.end()), bins.end());
    // Each number counts at the first bin not below it (NaN, below none
    // and above none, at the first); the rest after the last bin.
    const std::vector<double>& data = *sorted;
    const auto numbersEnd = std::partition_point(data.begin(), data.end(), [](double x) { return !std::isnan(x); });
    std::vector<double> counts(bins.size() + 1, 0);
    auto from = data.begin();
    for (size_t i = 0; i < bins.size(); ++i) {
        const auto to = std::upper_bound(from, numbersEnd, bins[i]);
        counts[i] = static_cast<double>(to - from);
        from = to;
    }
    counts.back() = static_cast<double>(numbersEnd - from);
    counts.front() += static_cast<double>(data.end() - numbersEnd);
    if (bins.empty())
        return SetNumber(c, counts.front());
    // One row per bin, as the counts sit beside a column of bins.
    _st_variant out;
    _st_variant::Array& array = out.SetArray(static_cast<uint32_t>(counts.size()), 1);
    for (size_t i = 0; i < counts.size(); ++i)
        array.elements[i] = counts[i];
    *c.result = out;
    return 0;
}

uint8_t Rank(CCallContext& c)
{
    if (c.ArgumentCount() < 2)
        return ErrorResult(c, ErrorNA);
    double x;
    int32_t order = 0;
    SortedNumbers sorted;
    if (!GetNumber(0, c, x) || !OptionalInteger(2, c, order) || !SortedNumbersOf(c, 1, sorted))
        return 0;
    // Ascending, the first equal number's place; descending, the last's
    // counted from the end.
    const std::vector<double>& v = *sorted;
    const auto first = std::lower_bound(v.begin(), v.end(), x);
    if (first == v.end() || *first != x)
        return ErrorResult(c, ErrorNA);
    if (order != 0)
        return SetNumber(c, static_cast<double>(first - v.begin()) + 1);
    const auto after = std::upper_bound(first, v.end(), x);
    return SetNumber(c, static_cast<double>(v.end() - after) + 1);
}

const CFunctionEntry kStatisticalFunctions[] = {
    {300, Average, {"AVERAGE"}},
    {301, AverageA, {"AVERAGEA"}},
    {302, AverageIf, {"AVERAGEIF"}},
    {303, AverageIfs, {"AVERAGEIFS"}},
    {304, Count, {"COUNT"}},
    {305, CountA, {"COUNTA"}},
    {306, CountBlank, {"COUNTBLANK"}},
    {307, CountIf, {"COUNTIF"}},
    {308, CountIfs, {"COUNTIFS"}},
    {309, Forecast, {"FORECAST"}},
    {310, Large, {"LARGE"}},
    {311, Median, {"MEDIAN"}},
    {312, Small, {"SMALL"}},
    {313, Intercept, {"INTERCEPT"}},
    {314, Slope, {"SLOPE"}},
    {316, Percentile, {"PERCENTILE"}},
    {317, PercentRank, {"PERCENTRANK"}},
    {318, StDev, {"STDEV"}},
    {319, StDevP, {"_xlfn.STDEV.P", "STDEV.P"}},
    {320, StDev, {"_xlfn.STDEV.S", "STDEV.S"}},
    {321, Var, {"VAR"}},
    {322, VarP, {"VAR.P", "_xlfn.VAR.P"}},
    {323, Var, {"VAR.S", "_xlfn.VAR.S"}},
    {326, Mode, {"MODE"}},
    {327, Mode, {"MODE.SNGL", "_xlfn.MODE.SNGL"}},
    {328, ModeMult, {"MODE.MULT", "_xlfn.MODE.MULT"}},
    {342, Frequency, {"FREQUENCY"}},
    {110, Rank, {"RANK"}},
};

} // namespace

std::span<const CFunctionEntry> StatisticalFunctions() { return kStatisticalFunctions; }

} // namespace FunctionFactory
