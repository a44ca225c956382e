/*
 * Turns the arguments of a formula function into the numbers, text, flags, references and elements
 * the function works with. The typed value getters fetch an argument through Argument and
 * Dereference, which follow names, resolve tables and reduce an area to the cell in line with the
 * home cell, and then convert the value. Errors are reported in c.result, and ToNumber converts
 * nothing once an error stands there. AreaOf, GetShape and ElementAt instead keep areas and arrays
 * whole for work cell by cell.
 */
#include "formula/Arguments.h"

#include "formula/AreaList.h"
#include "formula/NumberReader.h"
#include "formula/ValueText.h"

#include "foundation/NumberText.h"
#include "foundation/Numbers.h"
#include "foundation/VariantArray.h"

#include <cmath>
#include <limits>

namespace FunctionFactory {

namespace {

const CReferenceInfo kNameOffer{0xFFFF, 0, 0x100};
const CReferenceInfo kCellOffer{0xFFFF, 0, 0};

// The cell of an area that implicit intersection picks for the home cell.
bool Intersection(const _st_ref& area, const _st_ref& home, _st_address& cell)
{
    const _st_range& r = area.range;
    if (r.IsSingleCell()) {
        cell = area.GetFirstCell();
        return true;
    }
    const _st_point at = home.range.first;
    // With the area B2:B9 and the home cell D5 the answer is B5; with B2:F2 it is D2. An area of
    // several rows and columns, or one out of line with the home cell, gives none. The sheet is
    // the area's own.
    if (r.first.column == r.last.column && at.row >= r.first.row && at.row <= r.last.row) {
        cell = {area.sheet, {at.row, r.first.column}};
        return true;
    }
    if (r.first.row == r.last.row && at.column >= r.first.column && at.column <= r.last.column) {
        cell = {area.sheet, {r.first.row, at.column}};
        return true;
    }
    return false;
}

// Follows names recursively; hops counts them, so names defined in a circle end in #REF!. The
// offer flag decides whether the area or cell finally reached is offered through OfferReference; a
// name is offered in either case.
_st_variant DereferenceAt(const _st_variant& value, CCallContext& c, bool offer, int hops)
{
    const _st_ref* ref = value.GetRef();
    if (ref == nullptr)
        return value;
    if (!ref->IsValid()) {
        c.SetError(Spreadsheet::ErrorRef);
        return value;
    }
    if (ref->IsName()) {
        if (hops >= kMaxNameHops) {
            c.SetError(Spreadsheet::ErrorRef);
            return {};
        }
        c.OfferReference(*ref, kNameOffer);
        _st_variant named = c.ReferenceValue(*ref);
        if (IsAreaList(named)) {
            c.SetError(Spreadsheet::ErrorValue);
            return {};
        }
        // Past a name the target is offered as well, whatever the caller asked for.
        return named.GetRef() != nullptr ? DereferenceAt(named, c, true, hops + 1) : named;
    }
    _st_ref area = *ref;
    if (ref->IsTable()) {
        area = c.book != nullptr ? c.book->ResolveReference(*ref, c.home) : _st_ref();
        if (!area.IsArea() || !area.IsValid()) {
            c.SetError(Spreadsheet::ErrorRef);
            return {};
        }
    }
    // In array mode, or when the home is a name, the home cell picks nothing from the area:
    // several cells are passed on as a reference, and only a single cell is read.
    if (c.arrayMode || c.home.IsName()) {
        if (offer)
            c.OfferReference(area, kCellOffer);
        if (area.IsSingleCell())
            return c.CellValueAt(area.GetFirstCell());
        return _st_variant(area);
    }
    _st_address cell;
    if (!Intersection(area, c.home, cell)) {
        c.SetError(Spreadsheet::ErrorValue);
        return {};
    }
    if (offer)
        c.OfferReference(_st_ref(cell), kCellOffer);
    return c.CellValueAt(cell);
}

_st_variant Argument(uint32_t i, CCallContext& c, bool firstOfArray, bool& present)
{
    present = i < c.arguments.size() && c.arguments[i] != nullptr;
    return present ? Dereference(*c.arguments[i], c, firstOfArray) : _st_variant();
}

// Gives the getter's return value for an absent argument: true for an optional one, whose output
// keeps the caller's default, otherwise false with #VALUE! set.
bool Missing(CCallContext& c, bool optional)
{
    if (!optional)
        c.SetError(Spreadsheet::ErrorValue);
    return optional;
}

} // namespace

// Sets no error itself on failure, so the caller picks one; area may have been overwritten even
// then. With offerNamed, an area reached through a name is offered too.
bool AreaOf(CCallContext& c, const _st_variant& value, _st_ref& area, const CReferenceInfo* offerNamed)
{
    _st_variant current = value;
    for (int hop = 0; hop < kMaxNameHops; ++hop) {
        const _st_ref* ref = current.GetRef();
        if (ref == nullptr)
            return false;
        if (ref->IsArea()) {
            area = *ref;
            return ref->IsValid();
        }
        if (ref->IsTable()) {
            area = c.book != nullptr ? c.book->ResolveReference(*ref, c.home) : _st_ref();
            return area.IsArea() && area.IsValid();
        }
        if (!ref->IsName())
            return false;
        current = c.ReferenceValue(*ref);
        if (const _st_ref* named = current.GetRef(); offerNamed != nullptr && named != nullptr && named->IsArea())
            c.OfferReference(*named, *offerNamed);
    }
    return false;
}

const _st_variant& ArgumentAt(const CCallContext& c, uint32_t i)
{
    if (i < c.arguments.size() && c.arguments[i] != nullptr)
        return *c.arguments[i];
    // A shared empty value, so that the returned reference does not point at a temporary.
    return _st_variant::Empty();
}

_st_variant DereferenceReference(const _st_variant& value, CCallContext& c, bool offer)
{
    return DereferenceAt(value, c, offer, 0);
}

// The firstOfArray flag affects only an array passed directly. One found through a name is
// returned whole, and in array mode an area of several cells comes back as a reference.
_st_variant Dereference(const _st_variant& value, CCallContext& c, bool firstOfArray)
{
    // Several areas make no single value, nor an array of values.
    if (IsAreaList(value)) {
        c.SetError(Spreadsheet::ErrorValue);
        return {};
    }
    if (const _st_ref* ref = value.GetRef()) {
        if (!ref->IsValid()) {
            c.SetError(Spreadsheet::ErrorRef);
            return {};
        }
        if (ref->IsName()) {
            _st_variant named = c.ReferenceValue(*ref);
            if (IsAreaList(named)) {
                c.SetError(Spreadsheet::ErrorValue);
                return {};
            }
            return named.GetRef() != nullptr ? DereferenceReference(named, c, true) : named;
        }
        return DereferenceReference(value, c, false);
    }
    if (firstOfArray) {
        const _st_variant::Array* array = value.GetArray();
        if (array != nullptr && !array->elements.empty())
            return array->elements.front();
    }
    return value;
}

bool ToNumber(const _st_variant& value, CCallContext& c, double& out)
{
    if (c.ResultIsError())
        return false;
    switch (value.Type()) {
    case VariantType::Number:
    case VariantType::Date: out = value.ToDouble(); return true;
    case VariantType::Boolean: out = value.ToBool() ? 1 : 0; return true;
    case VariantType::Empty: out = 0; return true;
    case VariantType::Error: *c.result = value; return false;
    case VariantType::Array: {
        const _st_variant::Array* array = value.GetArray();
        // {5} reads as 5, while {5,6} is no number.
        return array->elements.size() == 1 && ToNumber(array->elements.front(), c, out);
    }
    case VariantType::String: {
        // Text reads as a number, a date or a time; the empty text is no number.
        return Utils::ReadNumberText(value.GetString(), out, c.DateOffset());
    }
    default: return false;
    }
}

bool GetNumber(uint32_t i, CCallContext& c, double& out, bool optional)
{
    bool present;
    const _st_variant value = Argument(i, c, true, present);
    if (!present)
        return Missing(c, optional);
    if (ToNumber(value, c, out))
        return true;
    // ToNumber may already have passed on a specific error such as #DIV/0!, which must not be
    // replaced by #VALUE!.
    if (!c.ResultIsError())
        c.SetError(Spreadsheet::ErrorValue);
    return false;
}

namespace {

bool IsPresent(uint32_t i, const CCallContext& c) { return i < c.arguments.size() && c.arguments[i] != nullptr; }

} // namespace

// A missing optional argument succeeds and leaves out as the caller's default.
bool GetInteger(uint32_t i, CCallContext& c, int32_t& out, bool optional)
{
    double number = 0;
    if (!GetNumber(i, c, number, optional))
        return false;
    // Without this test an absent optional argument would overwrite the caller's default with 0.
    if (IsPresent(i, c))
        out = Utils::TruncToInt(number);
    return true;
}

// 2.9 gives 2, -3 gives 0 and 5000000000 gives 4294967295. NaN fails the comparison with 0 and so
// gives 0 as well.
bool GetUnsigned(uint32_t i, CCallContext& c, uint32_t& out, bool optional)
{
    double number = 0;
    if (!GetNumber(i, c, number, optional))
        return false;
    if (!IsPresent(i, c))
        return true;
    // Saturating: a negative, huge or NaN number must not reach a plain cast.
    if (!(number > 0))
        out = 0;
    else if (number >= 4294967295.0)
        out = std::numeric_limits<uint32_t>::max();
    else
        out = static_cast<uint32_t>(number);
    return true;
}

bool GetShort(CCallContext& c, int16_t& out, bool optional)
{
    // Starting from out keeps the default when the optional argument is absent. A value of 40000
    // is held at 32767.
    int32_t number = out;
    if (!GetInteger(0, c, number, optional))
        return false;
    out = static_cast<int16_t>(number < -32768 ? -32768 : number > 32767 ? 32767 : number);
    return true;
}

bool GetText(uint32_t i, CCallContext& c, std::u16string& text, bool optional)
{
    bool present;
    const _st_variant value = Argument(i, c, true, present);
    if (!present)
        return Missing(c, optional);
    switch (value.Type()) {
    case VariantType::String: text = value.GetString(); return true;
    case VariantType::Number:
    case VariantType::Date:
    case VariantType::Boolean: text = Utils::ValueToText(value); return true;
    // The text stays as the caller set it, so its initial content stands for an empty cell.
    case VariantType::Empty: return true;
    // For an optional argument this returns true with the error in c.result, so true alone does
    // not prove that text was read.
    case VariantType::Error: *c.result = value; return optional;
    default: return optional;
    }
}

bool GetBoolean(uint32_t i, CCallContext& c, bool& out, bool optional)
{
    bool present;
    const _st_variant value = Argument(i, c, true, present);
    if (!present)
        return Missing(c, optional);
    switch (value.Type()) {
    case VariantType::Boolean: out = value.ToBool(); return true;
    case VariantType::Number:
    case VariantType::Date: out = value.ToDouble() != 0; return true;
    case VariantType::Error: *c.result = value; return optional;
    default: return optional;
    }
}

namespace {

// An absent argument gives an empty value with #VALUE! in the result; an error value is both
// returned and put there.
_st_variant ValueOf(uint32_t i, CCallContext& c, bool firstOfArray)
{
    bool present;
    _st_variant value = Argument(i, c, firstOfArray, present);
    if (!present) {
        c.SetError(Spreadsheet::ErrorValue);
        return {};
    }
    if (value.IsError())
        *c.result = value;
    return value;
}

} // namespace

_st_variant GetValue(uint32_t i, CCallContext& c) { return ValueOf(i, c, true); }

_st_variant GetValueKeepArray(uint32_t i, CCallContext& c) { return ValueOf(i, c, false); }

// Follows names until something else turns up and returns that, even when it is no reference, so
// the caller has to test it as GetReference does. With zero flags nothing is offered.
_st_variant RequireReference(const _st_variant& value, CCallContext& c, const CReferenceInfo& info)
{
    _st_variant current = value;
    for (int hop = 0; hop < kMaxNameHops && current.GetRef() != nullptr && current.GetRef()->IsName(); ++hop) {
        // Copied, because the assignment below replaces the value that the pointer leads into.
        const _st_ref name = *current.GetRef();
        current = c.ReferenceValue(name);
        if (info.flags != 0 && current.GetRef() != nullptr)
            c.OfferReference(*current.GetRef(), info);
    }
    if (current.GetRef() == nullptr || current.GetRef()->IsName()) {
        const uint32_t error = current.GetError();
        // #REF! and #NAME? say more than #VALUE!, so they stay in the returned value for the
        // caller to pass on.
        if (!(current.IsError() && (error == Spreadsheet::ErrorRef || error == Spreadsheet::ErrorName)))
            c.SetError(Spreadsheet::ErrorValue);
    }
    return current;
}

bool GetReference(uint32_t i, CCallContext& c, _st_ref& out, bool optional)
{
    if (i >= c.arguments.size() || c.arguments[i] == nullptr)
        return Missing(c, optional);
    const _st_variant& argument = *c.arguments[i];
    if (argument.IsError()) {
        *c.result = argument;
        return false;
    }
    const _st_ref* ref = argument.GetRef();
    if (ref == nullptr) // a value where a reference is required is an error, not an empty result
        return Missing(c, optional);
    if (ref->IsName()) {
        const _st_variant value = RequireReference(argument, c, {});
        if (value.GetRef() == nullptr || value.GetRef()->IsName()) {
            if (value.IsError())
                *c.result = value;
            return false;
        }
        out = *value.GetRef();
    } else {
        out = *ref;
        out.flags |= _st_ref::AllAbsolute;
    }
    // A name may have led to a table too, so tables are resolved after both branches.
    if (out.IsTable()) {
        out = c.book != nullptr ? c.book->ResolveReference(out, c.home) : _st_ref();
        if (!out.IsArea()) {
            c.SetError(Spreadsheet::ErrorRef);
            return false;
        }
    }
    return true;
}

bool IsMultiCell(CCallContext& c, const _st_variant& value)
{
    if (value.GetArray() != nullptr)
        return true;
    _st_ref area;
    return AreaOf(c, value, area) && !area.range.IsSingleCell();
}

// Three rows by one column give {false, true, 3, false, 1}. A 1 by 1 shape is flagged as column
// and row at once. A plain value gives the default shape, and GrowExtent takes zero counts as one
// cell.
CShape GetShape(CCallContext& c, const _st_variant& value)
{
    uint32_t rows = 0, columns = 0;
    if (const _st_variant::Array* array = value.GetShortArray()) {
        rows = array->Rows(), columns = array->Columns();
    } else if (_st_ref area; AreaOf(c, value, area)) {
        rows = static_cast<uint32_t>(area.range.last.row - area.range.first.row + 1);
        columns = static_cast<uint32_t>(area.range.last.column - area.range.first.column + 1);
    } else {
        return {};
    }
    return {rows > 1 && columns > 1, columns == 1, rows, rows == 1, columns};
}

// Extents only grow, so calling this for several values leaves the largest size. Rows that start
// and end at 4 end at 6 after a value of three rows. The comparisons use 64 bits so that a start
// near the top of the range does not wrap.
void GrowExtent(const _st_variant& value, CCallContext& c, CExtent& rows, CExtent& columns)
{
    const CShape shape = GetShape(c, value);
    const uint32_t r = shape.rows == 0 ? 1 : shape.rows, k = shape.columns == 0 ? 1 : shape.columns;
    if (int64_t{rows.first} + r - 1 > rows.last)
        rows.last = static_cast<int32_t>(rows.first + r - 1);
    if (int64_t{columns.first} + k - 1 > columns.last)
        columns.last = static_cast<int32_t>(columns.first + k - 1);
}

// Row and column count from 0. Errors found here come back as the element and are not put into
// c.result.
_st_variant ElementAt(const _st_variant& value, CCallContext& c, int32_t row, int32_t column)
{
    if (IsAreaList(value))
        return _st_variant::Error(Spreadsheet::ErrorValue);
    if (const _st_variant::Array* array = value.GetArray()) {
        if (row < 0 || column < 0 || static_cast<uint32_t>(row) >= array->Rows() ||
            static_cast<uint32_t>(column) >= array->Columns())
            return _st_variant::Error(Spreadsheet::ErrorNA);
        return array->At(array->firstRow + row, array->firstColumn + column);
    }
    _st_ref area;
    if (value.GetRef() == nullptr)
        return value;
    if (!AreaOf(c, value, area))
        return _st_variant::Error(Spreadsheet::ErrorRef);
    const _st_range& r = area.range;
    const int64_t rows = int64_t{r.last.row} - r.first.row + 1, columns = int64_t{r.last.column} - r.first.column + 1;
    // An area of one row or one column repeats in the direction where it has only one: B2:B4 at
    // (1, 5) reads B3, while (3, 0) is #N/A. Arrays, handled above, do not repeat.
    const int64_t atRow = rows == 1 ? 0 : row, atColumn = columns == 1 ? 0 : column;
    if (atRow < 0 || atColumn < 0 || atRow >= rows || atColumn >= columns)
        return _st_variant::Error(Spreadsheet::ErrorNA);
    return c.CellValueAt({area.sheet, {static_cast<int32_t>(r.first.row + atRow),
                                       static_cast<int32_t>(r.first.column + atColumn)}});
}

// Counts row by row: in 2 rows of 3 columns, k = 4 is row 1, column 1. A reference to a single
// cell is returned as it is, not read.
_st_variant ElementAtIndex(const _st_variant& value, CCallContext& c, uint32_t k)
{
    if (!IsMultiCell(c, value))
        return value;
    const CShape shape = GetShape(c, value);
    // Guards the division below against a shape without columns.
    if (shape.columns == 0)
        return value;
    return ElementAt(value, c, static_cast<int32_t>(k / shape.columns), static_cast<int32_t>(k % shape.columns));
}

// Looks at the type alone: the text "5" does not count, although ToNumber can read it.
bool IsNumberLike(const _st_variant& value)
{
    switch (value.Type()) {
    case VariantType::Number:
    case VariantType::Boolean:
    case VariantType::Date:
    case VariantType::Empty: return true;
    default: return false;
    }
}

} // namespace FunctionFactory
