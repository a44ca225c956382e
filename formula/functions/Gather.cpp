#include "formula/functions/Gather.h"

#include "formula/AreaList.h"
#include "formula/Arguments.h"
#include "formula/BookLogic.h"
#include "formula/NumberReader.h"
#include "formula/functions/Criteria.h"
#include "formula/functions/SheetCells.h"

#include "foundation/VariantArray.h"

#include <algorithm>
#include <typeinfo>

namespace FunctionFactory {

namespace {

bool WalkArea(CCallContext& c, const _st_ref& area, ValueFilter filter)
{
    const auto* sheetCells = c.BookSheetCells();
    const auto* subtotal = dynamic_cast<const CSubtotalContext*>(&c);
    const bool skipHidden = subtotal != nullptr && subtotal->skipHidden && sheetCells != nullptr;
    const bool skipSubtotals = subtotal != nullptr && sheetCells != nullptr;
    // Outside SUBTOTAL every stored value is taken: one ordered walk of
    // the stored cells, not a search for each position.
    if (subtotal == nullptr)
        return c.ForEachCellValue(area, [&](const _st_point&, const _st_variant& value) {
            return filter(value, EValueOrigin::Cell) && c.CanContinue();
        });
    return ForEachPosition(c, area, [&](int32_t row, int32_t column) {
        if (skipHidden && (sheetCells->IsRowHidden(area.sheet, row) || sheetCells->IsColumnHidden(area.sheet, column)))
            return true;
        const _st_address cell{area.sheet, {row, column}};
        if (skipSubtotals && sheetCells->CallsSubtotal(cell))
            return true;
        const _st_variant value = c.CellValueAt(cell);
        if (value.IsEmpty())
            return true;
        return filter(value, EValueOrigin::Cell) && c.CanContinue();
    });
}

} // namespace

CSubtotalContext::CSubtotalContext(CCallContext& outer, bool skipHidden_)
    : CCallContext(outer.book), skipHidden(skipHidden_), m_outer(outer)
{
    arrayMode = outer.arrayMode;
    home = outer.home;
    currentCell = outer.currentCell;
    result = outer.result;
}

void CSubtotalContext::AddReference(const _st_ref& reference, const CReferenceInfo& info)
{
    m_outer.AddReference(reference, info);
}

void CSubtotalContext::OfferReference(const _st_ref& reference, const CReferenceInfo& info)
{
    m_outer.OfferReference(reference, info);
}

_st_variant CSubtotalContext::ReferenceValue(const _st_ref& reference) { return m_outer.ReferenceValue(reference); }

_st_variant CSubtotalContext::CellValueAt(const _st_address& address) { return m_outer.CellValueAt(address); }

bool CSubtotalContext::ForEachCellValue(const _st_ref& area, CellValueVisit visit)
{
    return m_outer.ForEachCellValue(area, visit);
}

bool CSubtotalContext::CanContinue() { return m_outer.CanContinue(); }

bool ArgumentArea(CCallContext& c, const _st_variant& argument, uint16_t functionId, uint8_t index, _st_ref& area)
{
    const CReferenceInfo offer{functionId, index, 1};
    return AreaOf(c, argument, area, &offer);
}

namespace {

// Areas up to this many positions are walked position by position; larger
// ones through their stored cells, so that a reference to most of a sheet
// does not walk billions of empty positions.
constexpr uint64_t kPlainWalk = uint64_t{1} << 16;
// Smaller areas are walked through their stored cells too when their
// columns hold far fewer cells than the area has positions: a whole-column
// criteria range beside a long column of formulas that read it would
// otherwise cost every formula a walk down the formulas' rows. Every cell
// the columns hold counts, those kept for a format alone too: the walk
// passes them all, and a column formatted far down would cost each
// formula more than its positions.
constexpr uint64_t kSparseWalkFrom = 1024;
constexpr uint64_t kSparseRatio = 8;

uint64_t Positions(const _st_range& r)
{
    return uint64_t(r.last.row - r.first.row + 1) * uint64_t(r.last.column - r.first.column + 1);
}

} // namespace

bool WalksCriteriaCells(CCallContext& c, const _st_ref& criteriaArea, const CCriteria& criteria, const _st_ref& other)
{
    if (criteria.Matches(_st_variant()))
        return false;
    const auto* sheetCells = c.BookSheetCells();
    if (sheetCells == nullptr)
        return true;
    const auto usedPositions = [&](const _st_ref& area) {
        const _st_range part = area.range.Intersection(sheetCells->UsedRange(area.sheet));
        return part.IsValid() ? Positions(part) : uint64_t{0};
    };
    return usedPositions(criteriaArea) <= usedPositions(other);
}

bool ForEachPosition(CCallContext& c, const _st_ref& area, CFunctionRef<bool(int32_t row, int32_t column)> visit)
{
    _st_range r = area.range;
    if (const auto* sheetCells = c.BookSheetCells()) {
        const _st_range used = sheetCells->UsedRange(area.sheet);
        if (!used.IsValid())
            return true;
        r.first.row = std::max(r.first.row, used.first.row);
        r.first.column = std::max(r.first.column, used.first.column);
        r.last.row = std::min(r.last.row, used.last.row);
        r.last.column = std::min(r.last.column, used.last.column);
        if (r.first.row > r.last.row || r.first.column > r.last.column)
            return true;
    }
    const auto* bookLogic = dynamic_cast<const CalculationEngine::IBookLogic*>(c.book);
    const uint64_t positions = Positions(r);
    const auto* sheetCells = c.BookSheetCells();
    const bool sparse = positions > kSparseWalkFrom && sheetCells != nullptr &&
                        sheetCells->StoredCellsOfColumns(area.sheet, r) < positions / kSparseRatio;
    if ((positions > kPlainWalk || sparse) && bookLogic != nullptr) {
        std::vector<_st_point> stored;
        bookLogic->ForEachCellIn(_st_ref(area.sheet, r),
                                 [&stored, bookLogic](CalculationEngine::ICell& cell) { stored.push_back(bookLogic->CellAddress(cell).point); });
        // A book that walks its cells row by row hands them over in order
        // already: one look spares sorting a large area's cells again.
        const auto byPosition = [](const _st_point& a, const _st_point& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        };
        if (!std::is_sorted(stored.begin(), stored.end(), byPosition))
            std::sort(stored.begin(), stored.end(), byPosition);
        for (const _st_point& p : stored)
            if (!visit(p.row, p.column))
                return false;
        return true;
    }
    for (int32_t row = r.first.row; row <= r.last.row; ++row)
        for (int32_t column = r.first.column; column <= r.last.column; ++column)
            if (!visit(row, column))
                return false;
    return true;
}

bool CCallContext::ForEachCellValue(const _st_ref& area, CellValueVisit visit)
{
    return ForEachPosition(*this, area, [&](int32_t row, int32_t column) {
        const _st_variant value = CellValueAt({area.sheet, {row, column}});
        return value.IsEmpty() || visit({row, column}, value);
    });
}

bool VisitArgument(CCallContext& c, uint32_t index, uint16_t functionId, ValueFilter filter, bool offerDirectErrors)
{
    const _st_variant& argument = ArgumentAt(c, index);
    // Several areas (a union, or a name standing for one) area by area.
    auto walkAreas = [&](const _st_variant& list, bool offer) {
        std::vector<_st_ref> areas;
        if (!AreasOf(c, list, areas))
            return false;
        for (const _st_ref& area : areas) {
            if (offer)
                c.OfferReference(area, {functionId, static_cast<uint16_t>(index), 1});
            if (!WalkArea(c, area, filter))
                return false;
        }
        return true;
    };
    if (IsAreaList(argument))
        return walkAreas(argument, false);
    if (const _st_ref* ref = argument.GetRef()) {
        _st_ref area;
        if (!ArgumentArea(c, argument, functionId, static_cast<uint8_t>(index), area)) {
            if (ref->IsName()) {
                if (const _st_variant named = c.ReferenceValue(*ref); IsAreaList(named))
                    return walkAreas(named, true);
            }
            // A name that stands for a value, not an area, is that value.
            if (ref->IsName()) {
                const _st_variant value = Dereference(argument, c, false);
                if (c.ResultIsError())
                    return false;
                if (value.GetRef() == nullptr && value.GetArray() == nullptr)
                    return value.IsError() && !offerDirectErrors ? (*c.result = value, false)
                                                                 : filter(value, EValueOrigin::Direct);
            }
            c.SetError(Spreadsheet::ErrorRef);
            return false;
        }
        return WalkArea(c, area, filter);
    }
    if (const _st_variant::Array* array = argument.GetShortArray()) {
        for (const _st_variant& element : array->elements)
            if (!filter(element, EValueOrigin::Element))
                return false;
        // A whole column's tail is visited element by element too, without
        // storing it.
        const uint64_t tail = uint64_t{array->Rows() - array->StoredRows()} * array->Columns();
        for (uint64_t k = 0; k < tail; ++k)
            if (!filter(array->tail, EValueOrigin::Element))
                return false;
        return true;
    }
    if (argument.IsError() && !offerDirectErrors) {
        *c.result = argument;
        return false;
    }
    return filter(argument, EValueOrigin::Direct);
}

EIndexAnswer SingleColumnTotals(CCallContext& c, CColumnTotals& totals)
{
    if (c.ArgumentCount() != 1)
        return EIndexAnswer::Unavailable;
    const _st_ref* ref = ArgumentAt(c, 0).GetRef();
    // The exact type, not a cast: a cast that fails costs more than a short
    // area's walk, and every SUM of one column asks.
    if (ref == nullptr || !ref->IsArea() || !ref->IsValid() || ref->range.first.column != ref->range.last.column ||
        typeid(c) == typeid(CSubtotalContext))
        return EIndexAnswer::Unavailable;
    return ColumnTotals(c, *ref, totals);
}

EListNumber ReadListNumber(const CCallContext& c, const _st_variant& value, EValueOrigin origin, double& x)
{
    if (value.IsError())
        return EListNumber::Refused;
    if (value.IsNumber()) {
        x = value.ToDouble();
        return EListNumber::Number;
    }
    if (origin != EValueOrigin::Direct)
        return EListNumber::PassedOver;
    switch (value.Type()) {
    case VariantType::Boolean: x = value.ToBool() ? 1 : 0; return EListNumber::Number;
    case VariantType::Empty: x = 0; return EListNumber::Number;
    case VariantType::String:
        return Utils::ReadNumberText(value.GetString(), x, c.DateOffset()) ? EListNumber::Number
                                                                           : EListNumber::Refused;
    default: return EListNumber::PassedOver;
    }
}

EListNumber ListNumber(CCallContext& c, const _st_variant& value, EValueOrigin origin, double& x)
{
    const EListNumber kind = ReadListNumber(c, value, origin, x);
    if (kind == EListNumber::Refused) {
        if (value.IsError())
            *c.result = value;
        else
            c.SetError(Spreadsheet::ErrorValue);
    }
    return kind;
}

bool VisitNumbers(CCallContext& c, uint16_t functionId, CFunctionRef<void(double)> take)
{
    for (uint32_t i = 0; i < c.ArgumentCount(); ++i) {
        bool failed = false;
        auto visit = [&](const _st_variant& value, EValueOrigin origin) {
            double x = 0;
            switch (ListNumber(c, value, origin, x)) {
            case EListNumber::Number: take(x); return true;
            case EListNumber::PassedOver: return true;
            case EListNumber::Refused: failed = true; return false;
            }
            return true;
        };
        // A whole column's tail is one value read once: passed over, or
        // taken as often as it stands.
        const _st_variant::Array* array = ArgumentAt(c, i).GetShortArray();
        if (array != nullptr && array->hasTail) {
            for (const _st_variant& element : array->elements)
                if (!visit(element, EValueOrigin::Element))
                    break;
            double x = 0;
            const uint64_t repeats = uint64_t{array->Rows() - array->StoredRows()} * array->Columns();
            if (!failed && !c.ResultIsError()) {
                switch (ListNumber(c, array->tail, EValueOrigin::Element, x)) {
                case EListNumber::Number:
                    for (uint64_t k = 0; k < repeats; ++k)
                        take(x);
                    break;
                case EListNumber::PassedOver: break;
                case EListNumber::Refused: failed = true; break;
                }
            }
        } else {
            VisitArgument(c, i, functionId, visit);
        }
        if (failed || c.ResultIsError() || !c.CanContinue())
            return false;
    }
    return true;
}

bool CollectNumbers(CCallContext& c, uint16_t functionId, std::vector<double>& numbers)
{
    return VisitNumbers(c, functionId, [&](double x) { numbers.push_back(x); });
}

} // namespace FunctionFactory
