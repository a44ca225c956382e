// Lookup and reference functions: searching tables and lists, building and
// moving references, reading a reference's shape, choosing among arguments.
// Functions that find a cell return a reference to it; the interpreter reads
// its value where a value is needed.

#include "formula/AreaList.h"
#include "formula/BookLogic.h"
#include "formula/Arguments.h"
#include "formula/ParserBook.h"
#include "formula/functions/FunctionTable.h"
#include "formula/functions/HandlerResult.h"
#include "formula/functions/LookupIndex.h"
#include "formula/functions/ArgumentLists.h"
#include "formula/functions/CellLook.h"
#include "formula/functions/Criteria.h"
#include "formula/functions/Gather.h"
#include "formula/functions/Handlers.h"

#include "foundation/CharCase.h"
#include "foundation/StringRef.h"
#include "foundation/Utf.h"
#include "foundation/VariantArray.h"

#include <algorithm>
#include <cmath>

namespace FunctionFactory {

namespace {


using Spreadsheet::ErrorNA;
using Spreadsheet::ErrorRef;
using Spreadsheet::ErrorValue;

// Dynamic precedents are offered with the function's identifier.
constexpr uint16_t kDynamicPrecedent = 511;

// The position is none of the arguments': the precedent rule passes over
// the first argument of INDEX and OFFSET, not the area they give.
// An exact search for a text holding '*', '?' or '~' matches by pattern;
// the lowered pattern is returned in pattern.
bool WildcardKey(const _st_variant& key, std::u16string& pattern)
{
    if (!key.IsString() || key.GetString().find_first_of(u"*?~") == std::u16string_view::npos)
        return false;
    pattern = Utils::ToLower(key.GetString());
    return true;
}

bool MatchesPattern(const _st_variant& value, const std::u16string& pattern)
{
    return value.IsString() && WildcardMatch(Utils::ToLower(value.GetString()), pattern);
}

void OfferResult(CCallContext& c, const _st_ref& ref, uint16_t functionId)
{
    c.OfferReference(ref, {functionId, 0xFFFF, kDynamicPrecedent});
}

// Arrays built from areas stay below this many elements.
constexpr uint64_t kMaxAreaArrayElements = uint64_t{1} << 24;

bool TooLarge(const _st_range& r)
{
    return uint64_t(r.last.row - r.first.row + 1) * uint64_t(r.last.column - r.first.column + 1) > kMaxAreaArrayElements;
}

int32_t Rows(const _st_range& r) { return r.last.row - r.first.row + 1; }
int32_t Columns(const _st_range& r) { return r.last.column - r.first.column + 1; }

bool InSheet(int64_t row, int64_t column)
{
    return row >= 0 && row <= _st_range::LastRow && column >= 0 && column <= _st_range::LastColumn;
}

// A lookup that found nothing, unless an accessor already set an error.
uint8_t NotFound(CCallContext& c)
{
    if (!c.ResultIsError())
        c.SetError(ErrorNA);
    return 0;
}

uint8_t Cell(CCallContext& c)
{
    std::u16string info;
    if (c.ArgumentCount() < 2)
        return ErrorResult(c, ErrorValue);
    if (!GetText(0, c, info))
        return 0;
    _st_ref ref;
    if (!GetReference(1, c, ref) || !ref.IsArea())
        return 0;
    info = Utils::ToUpper(info);
    if (info == u"ADDRESS") {
        _st_ref cell(ref.sheet, ref.range.first.row, ref.range.first.column);
        // The book names the sheet, unless it is the formula's own; a book
        // without names gives the cell alone.
        const auto* logic = dynamic_cast<const CalculationEngine::IBookLogic*>(c.book);
        *c.result = logic ? logic->ReferenceText(cell, ref.sheet == c.home.sheet ? 2 : 1) : cell.ToString();
    } else if (info == u"FILENAME") {
        *c.result = c.book ? c.book->SourcePath() : std::u16string();
    } else if (info == u"TYPE") {
        const _st_variant value = c.CellValueAt(ref.GetFirstCell());
        *c.result = value.IsEmpty() ? u"b" : value.IsString() ? u"l" : u"v";
    } else if (info == u"ROW" || info == u"COL") {
        return SetNumber(c, (info == u"ROW" ? ref.range.first.row : ref.range.first.column) + 1.0);
    } else if (info == u"CONTENTS") {
        *c.result = c.CellValueAt(ref.GetFirstCell());
    } else if (IsCellLookInfo(info)) {
        CCellLook look;
        const bool known = c.book && c.book->CellLookAt(ref.GetFirstCell(), look);
        *c.result = CellLookInfo(info, known ? &look : nullptr, c.CellValueAt(ref.GetFirstCell()));
    } else {
        return ErrorResult(c, ErrorValue);
    }
    return 0;
}

uint8_t Choose(CCallContext& c)
{
    double index;
    if (c.ArgumentCount() < 2)
        return ErrorResult(c, ErrorValue);
    if (!GetNumber(0, c, index))
        return 0;
    const double k = std::trunc(index);
    if (k < 1 || k > c.ArgumentCount() - 1)
        return ErrorResult(c, ErrorValue);
    *c.result = ArgumentAt(c, static_cast<uint32_t>(k));
    return 0;
}

// ROW and COLUMN: the reference, or the formula's own cell.
uint8_t Position(CCallContext& c, bool row)
{
    const _st_variant& argument = ArgumentAt(c, 0);
    if (argument.IsError()) {
        *c.result = argument;
        return 0;
    }
    if (IsAreaList(argument))
        return ErrorResult(c, ErrorValue);
    _st_ref ref;
    if (!ArgumentArea(c, argument, kAnyFunction, 0, ref))
        ref = c.home;
    const _st_range& r = ref.range;
    const int32_t first = row ? r.first.row : r.first.column;
    // Several rows (columns) give the array of their numbers in every mode,
    // so that SUM(ROW(A1:A4)) adds them; a cell shows the first, so a cell's
    // own result is the first alone, whatever the height (ROW(D:D)).
    if ((row ? Rows(r) : Columns(r)) > 1 && !c.firstValueOnly && (c.arrayMode || !TooLarge(r))) {
        if (TooLarge(r))
            return ErrorResult(c, Spreadsheet::ErrorNum);
        _st_variant::Array& array = c.result->SetArray(static_cast<uint32_t>(Rows(r)), static_cast<uint32_t>(Columns(r)));
        for (int32_t i = 0; i < Rows(r); ++i)
            for (int32_t j = 0; j < Columns(r); ++j)
                array.At(i, j) = static_cast<double>((row ? i : j) + first + 1);
        return 0;
    }
    return SetNumber(c, first + 1);
}

uint8_t Row(CCallContext& c) { return Position(c, true); }
uint8_t Column(CCallContext& c) { return Position(c, false); }

// ROWS and COLUMNS: the extent of a reference or an array; any other value
// is one cell.
uint8_t Extent(CCallContext& c, bool rows)
{
    const _st_variant& argument = ArgumentAt(c, 0);
    if (c.ArgumentCount() < 1)
        return ErrorResult(c, ErrorValue);
    if (argument.IsError()) {
        *c.result = argument;
        return 0;
    }
    if (IsAreaList(argument))
        return ErrorResult(c, ErrorValue);
    _st_ref ref;
    if (ArgumentArea(c, argument, rows ? 112 : 103, 0, ref))
        return SetNumber(c, rows ? Rows(ref.range) : Columns(ref.range));
    // A name that is no area counts by its value: an undefined one is #NAME?.
    if (const _st_ref* name = argument.GetRef(); name && name->IsName()) {
        const _st_variant value = GetValueKeepArray(0, c);
        if (value.IsError()) {
            *c.result = value;
            return 0;
        }
        if (const _st_variant::Array* array = value.GetArray())
            return SetNumber(c, rows ? array->Rows() : array->Columns());
        return SetNumber(c, 1);
    }
    // The bounds alone: a whole column's tail need not be stored for them.
    if (const _st_variant::Array* array = argument.GetShortArray())
        return SetNumber(c, rows ? array->Rows() : array->Columns());
    return SetNumber(c, 1);
}

uint8_t RowsFn(CCallContext& c) { return Extent(c, true); }

// AREAS: how many areas a reference stands for, a union's members each one.
uint8_t Areas(CCallContext& c)
{
    if (c.ArgumentCount() != 1)
        return ErrorResult(c, ErrorValue);
    const _st_variant& argument = ArgumentAt(c, 0);
    if (argument.IsError()) {
        *c.result = argument;
        return 0;
    }
    std::vector<_st_ref> areas;
    if (!AreasOf(c, argument, areas))
        return c.ResultIsError() ? 0 : ErrorResult(c, ErrorValue);
    return SetNumber(c, static_cast<double>(areas.size()));
}
uint8_t ColumnsFn(CCallContext& c) { return Extent(c, false); }

// INDEX of an array: row or column 0 takes all of them.
uint8_t IndexArray(CCallContext& c, const _st_variant::Array& array, int32_t row, int32_t column, bool columnGiven)
{
    const int32_t height = static_cast<int32_t>(array.Rows()), width = static_cast<int32_t>(array.Columns());
    if (height == 1 && !columnGiven)
        column = row, row = 1;
    else if (width == 1 && !columnGiven)
        column = 1;
    if (row < 0 || column < 0 || row > height || column > width)
        return ErrorResult(c, ErrorRef);
    const int32_t r0 = row == 0 ? 0 : row - 1, r1 = row == 0 ? height - 1 : row - 1;
    const int32_t c0 = column == 0 ? 0 : column - 1, c1 = column == 0 ? width - 1 : column - 1;
    if (r0 == r1 && c0 == c1) {
        *c.result = array.elements[static_cast<size_t>(r0) * width + c0];
        return 0;
    }
    _st_variant part;
    _st_variant::Array& out = part.SetArray(static_cast<uint32_t>(r1 - r0 + 1), static_cast<uint32_t>(c1 - c0 + 1));
    for (int32_t i = r0; i <= r1; ++i)
        for (int32_t j = c0; j <= c1; ++j)
            out.At(i - r0, j - c0) = array.elements[static_cast<size_t>(i) * width + j];
    *c.result = part;
    return 0;
}

uint8_t Index(CCallContext& c)
{
    if (c.ArgumentCount() < 2)
        return ErrorResult(c, ErrorValue);
    int32_t row = 0, column = 0, areaNumber = 1;
    const bool columnGiven = c.ArgumentCount() > 2;
    if (!GetInteger(1, c, row) || !OptionalInteger(2, c, column) || !OptionalInteger(3, c, areaNumber))
        return 0;
    // Positions before the first row or column lie outside the area.
    if (row < 0 || column < 0)
        return ErrorResult(c, ErrorRef);
    const _st_variant& argument = ArgumentAt(c, 0);
    if (argument.IsError()) {
        *c.result = argument;
        return 0;
    }
    _st_ref area;
    // The area number picks one area of several; a single area is area 1.
    std::vector<_st_ref> areas;
    if (IsAreaList(argument) || (c.ArgumentCount() > 3 && argument.GetRef() != nullptr)) {
        if (!AreasOf(c, argument, areas))
            return ErrorResult(c, ErrorRef);
        if (areaNumber < 1 || static_cast<size_t>(areaNumber) > areas.size())
            return ErrorResult(c, ErrorRef);
        area = areas[static_cast<size_t>(areaNumber - 1)];
    } else if (!ArgumentArea(c, argument, 104, 0, area)) {
        if (const _st_variant::Array* array = argument.GetArray())
            return IndexArray(c, *array, row, column, columnGiven);
        // A name standing for several areas gives its first, as the
        // union written out does.
        if (argument.GetRef() != nullptr) {
            if (!AreasOf(c, argument, areas) || areas.empty())
                return ErrorResult(c, ErrorRef);
            area = areas.front();
        } else {
            // A single value is a one-element array.
            _st_variant single;
            single.SetArray(1, 1).At(0, 0) = argument;
            return IndexArray(c, *single.GetArray(), row, column, columnGiven);
        }
    }
    const _st_range& r = area.range;
    if (!columnGiven) {
        // One index into a single row or column picks along it; into a
        // larger area it picks a row.
        if (Rows(r) == 1 && Columns(r) > 1)
            column = row, row = 1;
        else if (Columns(r) == 1)
            column = 1;
    }
    if (row > Rows(r) || column > Columns(r))
        return ErrorResult(c, ErrorRef);
    _st_ref result = area;
    if (row > 0)
        result.range.first.row = result.range.last.row = r.first.row + row - 1;
    if (column > 0)
        result.range.first.column = result.range.last.column = r.first.column + column - 1;
    OfferResult(c, result, 104);
    *c.result = result;
    return 0;
}

// One R1C1 part "R3C1", "R[-1]C[2]", "RC": absolute numbers or offsets
// from the home cell; false for anything else.
bool ReadR1C1Part(std::u16string_view text, const _st_point& home, _st_point& out)
{
    size_t i = 0;
    auto axis = [&](char16_t letter, int32_t base, int32_t& value) {
        if (i >= text.size() || (text[i] != letter && text[i] != letter + (u'a' - u'A')))
            return false;
        ++i;
        const bool relative = i < text.size() && text[i] == u'[';
        if (relative)
            ++i;
        const bool negative = relative && i < text.size() && text[i] == u'-';
        if (negative)
            ++i;
        int64_t n = 0;
        const size_t start = i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && n < 10000000)
            n = n * 10 + (text[i++] - u'0');
        if (relative) {
            if (i == start || i >= text.size() || text[i] != u']')
                return false;
            ++i;
            value = base + static_cast<int32_t>(negative ? -n : n);
        } else {
            // "R" alone is the home row; "R0" is no row.
            if (i > start && n == 0)
                return false;
            value = i == start ? base : static_cast<int32_t>(n - 1);
        }
        return true;
    };
    return axis(u'R', home.row, out.row) && axis(u'C', home.column, out.column) && i == text.size();
}

_st_ref ReadR1C1(const FormulaParser::IParserBook& book, std::u16string_view text, const _st_ref& home)
{
    uint16_t sheet = home.sheet;
    const size_t bang = text.rfind(u'!');
    if (bang != std::u16string_view::npos) {
        const std::string prefix = Utils::ToUtf8(text.substr(0, bang + 1)) + "A1";
        const _st_ref named = book.ReferenceFromText(Utils::CStringRef(prefix));
        if (!named.IsValid() || !named.IsArea())
            return {};
        sheet = named.sheet;
        text.remove_prefix(bang + 1);
    }
    const size_t colon = text.find(u':');
    _st_point first, last;
    const _st_point origin = home.range.first;
    if (!ReadR1C1Part(text.substr(0, colon), origin, first))
        return {};
    last = first;
    if (colon != std::u16string_view::npos && !ReadR1C1Part(text.substr(colon + 1), origin, last))
        return {};
    if (!InSheet(first.row, first.column) || !InSheet(last.row, last.column))
        return {};
    return _st_ref(sheet, std::min(first.row, last.row), std::max(first.row, last.row), std::min(first.column, last.column),
                   std::max(first.column, last.column));
}

uint8_t Indirect(CCallContext& c)
{
    std::u16string text;
    const _st_variant value = GetValue(0, c);
    if (c.ArgumentCount() < 1 || !value.IsString())
        return ErrorResult(c, ErrorRef);
    text = value.GetString();
    // Reading reference text is the book's; the workbook layer's book
    // offers it beside the cell values.
    const FormulaParser::IParserBook* book = c.book ? c.book->AsParserBook() : nullptr;
    if (book == nullptr)
        return ErrorResult(c, ErrorRef);
    bool a1 = true;
    if (c.ArgumentCount() > 1 && !GetBoolean(1, c, a1, true))
        return c.ResultIsError() ? 0 : ErrorResult(c, ErrorRef);
    if (!a1) {
        const _st_ref ref = ReadR1C1(*book, text, c.home);
        if (!ref.IsValid())
            return ErrorResult(c, ErrorRef);
        OfferResult(c, ref, 105);
        *c.result = ref;
        return 0;
    }
    const std::string utf8 = Utils::ToUtf8(text);
    _st_ref ref = book->ReferenceFromText(Utils::CStringRef(utf8));
    if (!ref.IsValid())
        ref = book->ReferenceFromText(Utils::CStringRef(utf8), c.home.sheet);
    if (ref.IsArea() && ref.sheet == _st_ref::NoSheet)
        ref.sheet = c.home.sheet;
    if (!ref.IsArea() || !ref.IsValid())
        return ErrorResult(c, ErrorRef);
    OfferResult(c, ref, 105);
    *c.result = ref;
    return 0;
}

uint8_t Offset(CCallContext& c)
{
    if (c.ArgumentCount() < 3)
        return ErrorResult(c, ErrorRef);
    _st_ref ref;
    if (!GetReference(0, c, ref)) {
        if (!c.ResultIsError())
            c.SetError(ErrorRef);
        return 0;
    }
    if (!ref.IsArea() || !ref.IsValid())
        return ErrorResult(c, ErrorRef);
    int32_t dr = 0, dc = 0;
    // Without height and width the result keeps the reference's size.
    int32_t height = Rows(ref.range), width = Columns(ref.range);
    if (!OptionalInteger(1, c, dr) || !OptionalInteger(2, c, dc))
        return 0;
    if (c.ArgumentCount() > 3 && !ArgumentAt(c, 3).IsEmpty() && !GetInteger(3, c, height))
        return 0;
    if (c.ArgumentCount() > 4 && !ArgumentAt(c, 4).IsEmpty() && !GetInteger(4, c, width))
        return 0;
    if (height < 1 || width < 1)
        return ErrorResult(c, ErrorRef);
    const int64_t top = int64_t{ref.range.first.row} + dr, left = int64_t{ref.range.first.column} + dc;
    const int64_t bottom = top + height - 1, right = left + width - 1;
    if (!InSheet(top, left) || !InSheet(bottom, right))
        return ErrorResult(c, ErrorRef);
    ref.SetRange({{static_cast<int32_t>(top), static_cast<int32_t>(left)},
                  {static_cast<int32_t>(bottom), static_cast<int32_t>(right)}});
    OfferResult(c, ref, 109);
    *c.result = ref;
    return 0;
}

// The cells of an area of one column (or else of one row) as a key line.
CKeyLine LineOf(const _st_ref& area)
{
    const _st_range& r = area.range;
    const bool vertical = Columns(r) == 1;
    return {area.sheet, vertical ? r.first.column : r.first.row, vertical ? r.first.row : r.first.column,
            vertical ? r.last.row : r.last.column, vertical};
}

// One key of LOOKUP's search: the first equal value, else the last one
// below the value before the first one above it. False once decided.
bool OrderedStep(const _st_variant& key, const _st_variant& v, uint64_t k, uint64_t& hit, bool& found)
{
    if (ValuesEqual(key, v)) {
        hit = k;
        found = true;
        return false;
    }
    if (!ValueLess(key, v))
        return false;
    hit = k;
    found = true;
    return true;
}

bool OrderedSearch(const std::vector<_st_variant>& keys, const _st_variant& v, size_t& hit)
{
    bool found = false;
    uint64_t at = 0;
    for (size_t k = 0; k < keys.size() && OrderedStep(keys[k], v, k, at, found);)
        ++k;
    hit = static_cast<size_t>(at);
    return found;
}

// The same search down a column or along a row of cells, reading only the
// stored ones: the positions between them hold empty keys, all alike.
bool OrderedSearchLine(CCallContext& c, const _st_ref& line, bool alongRow, const _st_variant& v, uint64_t& hit)
{
    const _st_range& r = line.range;
    const uint64_t total = static_cast<uint64_t>(alongRow ? Columns(r) : Rows(r));
    const _st_variant empty;
    bool found = false, going = true;
    uint64_t next = 0;  // the first position not looked at
    const auto emptyRun = [&](uint64_t until) {
        if (!going || until <= next)
            return;
        going = OrderedStep(empty, v, next, hit, found);
        if (going)
            hit = until - 1;
    };
    ForEachPosition(c, line, [&](int32_t row, int32_t column) {
        const uint64_t k = static_cast<uint64_t>(alongRow ? column - r.first.column : row - r.first.row);
        emptyRun(k);
        next = k + 1;
        if (!going)
            return false;
        const _st_variant key = c.CellValueAt({line.sheet, {row, column}});
        going = c.CanContinue() && OrderedStep(key, v, k, hit, found);
        return going;
    });
    emptyRun(total);
    return found && c.CanContinue();
}

// LOOKUP's vector form over two areas. Each vector is the list of its
// non-empty cells, and the two lists pair by their order: a blank cell
// takes no place in either. The keys are read in position order until the
// search is decided and the results only up to the hit, so that a sorted
// search costs the keys up to its answer, not a copy of both areas. False
// when the vectors are not two plain areas with the keys in one row or
// column (the lists decide then).
bool LookupAlongAreas(CCallContext& c, const _st_variant& v)
{
    const _st_variant& keyArgument = ArgumentAt(c, 1);
    const _st_variant& resultArgument = ArgumentAt(c, 2);
    if (keyArgument.GetRef() == nullptr || resultArgument.GetRef() == nullptr || IsAreaList(keyArgument) ||
        IsAreaList(resultArgument))
        return false;
    _st_ref keys, results;
    if (!ArgumentArea(c, keyArgument, kAnyFunction, 1, keys) || !ArgumentArea(c, resultArgument, kAnyFunction, 2, results))
        return false;
    // A line of keys is walked in position order.
    if (Rows(keys.range) != 1 && Columns(keys.range) != 1)
        return false;
    // Sorted keys are bisected.
    if (Rows(results.range) == 1 || Columns(results.range) == 1) {
        _st_address cell;
        switch (FindSortedLookup(c, LineOf(keys), LineOf(results), v, cell)) {
        case ESortedAnswer::Stopped: return true;
        case ESortedAnswer::NotFound:
            NotFound(c);
            return true;
        case ESortedAnswer::Found:
            *c.result = c.CellValueAt(cell);
            return true;
        case ESortedAnswer::Unavailable: break;
        }
    }
    // The keys up to the limit-th non-empty one are searched.
    const auto search = [&](uint64_t limit, uint64_t& hit) {
        bool found = false;
        uint64_t ordinal = 0;
        ForEachPosition(c, keys, [&](int32_t row, int32_t column) {
            if (ordinal >= limit)
                return false;
            const _st_variant key = c.CellValueAt({keys.sheet, {row, column}});
            if (!c.CanContinue())
                return false;
            if (key.IsEmpty())
                return true;
            // Error keys take their place and are passed over.
            if (key.IsError()) {
                ++ordinal;
                return true;
            }
            return OrderedStep(key, v, ordinal++, hit, found);
        });
        return found;
    };
    // The result at an ordinal; false when the results hold fewer values,
    // with their number in count.
    const auto resultAt = [&](uint64_t at, uint64_t& count, _st_variant& out) {
        count = 0;
        bool got = false;
        ForEachPosition(c, results, [&](int32_t row, int32_t column) {
            _st_variant value = c.CellValueAt({results.sheet, {row, column}});
            if (!c.CanContinue())
                return false;
            if (value.IsEmpty())
                return true;
            if (count++ == at) {
                out = std::move(value);
                got = true;
                return false;
            }
            return true;
        });
        return got;
    };
    uint64_t hit = 0, count = 0;
    bool found = search(UINT64_MAX, hit);
    _st_variant value;
    // Fewer results than keys: only the keys that have a result are searched.
    if (found && c.CanContinue() && !resultAt(hit, count, value) && c.CanContinue()) {
        found = search(count, hit);
        if (found && c.CanContinue())
            resultAt(hit, count, value);
    }
    if (!c.CanContinue())
        return true;
    if (!found) {
        NotFound(c);
        return true;
    }
    *c.result = std::move(value);
    return true;
}

uint8_t Lookup(CCallContext& c)
{
    if (c.ArgumentCount() < 2 || c.ArgumentCount() > 3)
        return NotFound(c);
    const _st_variant v = GetValue(0, c);
    if (v.IsError()) {
        *c.result = v;
        return 0;
    }
    std::vector<_st_variant> keys, results;
    if (c.ArgumentCount() == 3) {
        if (LookupAlongAreas(c, v))
            return 0;
        // Two vectors of cells pair by their order as lists: blank cells
        // take no place in them. A vector computed as an array (the keys
        // 1/(A1:A9<>"") of the last-value search) has an element for every
        // cell it came from, blank ones too, so it pairs with the other
        // vector by position. Blank keys and error keys are passed over in
        // the search. Only the keys that have a result are searched, so a
        // shorter result vector gives the last key below the value among
        // them.
        std::vector<_st_variant> keyList, resultList;
        const bool byPosition = ArgumentAt(c, 1).GetArray() != nullptr || ArgumentAt(c, 2).GetArray() != nullptr;
        if (byPosition) {
            CPositionList keyPositions, resultPositions;
            if (!PositionsOf(c, 1, kAnyFunction, keyPositions) || !PositionsOf(c, 2, kAnyFunction, resultPositions))
                return 0;
            keyList = std::move(keyPositions.values);
            for (uint64_t k = 0; k < std::min<uint64_t>(keyList.size(), resultPositions.Count()); ++k)
                resultList.push_back(resultPositions.At(k));
        } else if (!ValuesOf(c, 1, kAnyFunction, keyList) || !ValuesOf(c, 2, kAnyFunction, resultList)) {
            return 0;
        }
        const size_t paired = std::min(keyList.size(), resultList.size());
        std::vector<size_t> at;
        for (size_t k = 0; k < paired; ++k)
            if (!keyList[k].IsEmpty() && !keyList[k].IsError()) {
                keys.push_back(keyList[k]);
                at.push_back(k);
            }
        size_t hit = 0;
        if (!OrderedSearch(keys, v, hit))
            return NotFound(c);
        *c.result = resultList[at[hit]];
        return 0;
    } else {
        _st_ref area;
        const _st_variant& table = ArgumentAt(c, 1);
        const _st_ref* ref = table.GetRef();
        if (ref == nullptr || !ref->IsArea() || !ArgumentArea(c, table, 107, 1, area))
            return NotFound(c);
        // Only the sheet's used range is searched: blanks past its end are
        // no keys, so a value above every key finds the last used line, not
        // the last line of a whole column.
        if (!ClipToUsedRange(c, area))
            return NotFound(c);
        // Keys along the first row or column, results along the last.
        const _st_range& r = area.range;
        const bool alongRow = Rows(r) < Columns(r);
        _st_ref keyLine = area;
        keyLine.range.last = alongRow ? _st_point(r.first.row, r.last.column) : _st_point(r.last.row, r.first.column);
        uint64_t hit = 0;
        int32_t at = 0;
        switch (FindSortedTableLookup(c, LineOf(keyLine), v, at)) {
        case ESortedAnswer::Stopped: return 0;
        case ESortedAnswer::NotFound: return NotFound(c);
        case ESortedAnswer::Found: hit = static_cast<uint64_t>(at - (alongRow ? r.first.column : r.first.row)); break;
        case ESortedAnswer::Unavailable:
            if (!OrderedSearchLine(c, keyLine, alongRow, v, hit))
                return c.CanContinue() ? NotFound(c) : 0;
            break;
        }
        const int32_t k = static_cast<int32_t>(hit);
        *c.result = c.CellValueAt(
            {area.sheet, alongRow ? _st_point(r.last.row, r.first.column + k) : _st_point(r.first.row + k, r.last.column)});
        return 0;
    }
    size_t hit = 0;
    if (!OrderedSearch(keys, v, hit))
        return NotFound(c);
    *c.result = results[hit];
    return 0;
}

uint8_t Match(CCallContext& c)
{
    if (c.ArgumentCount() < 2)
        return NotFound(c);
    const _st_variant v = GetValue(0, c);
    if (v.IsError()) {
        *c.result = v;
        return 0;
    }
    int32_t type = 1;
    if (!OptionalInteger(2, c, type))
        return 0;
    type = type > 0 ? 1 : type < 0 ? -1 : 0;
    auto kind = [](const _st_variant& x) { return x.IsNumber() ? VariantType::Number : x.Type(); };
    bool found = false;
    uint64_t position = 0;
    // An exact search for text with wildcards matches by pattern.
    std::u16string pattern;
    const bool byPattern = type == 0 && WildcardKey(v, pattern);
    // One position's value, row by row; false once the search is decided.
    const auto step = [&](const _st_variant& x, uint64_t k) {
        if (byPattern) {
            if (!MatchesPattern(x, pattern))
                return true;
            position = k, found = true;
            return false;
        }
        if (kind(x) != kind(v))
            return true;
        if (x == v) {
            position = k, found = true;
            return false;
        }
        if (type == 0)
            return true;
        if (!(type == 1 ? x < v : v < x))
            return false;
        position = k, found = true;
        return true;
    };
    const _st_variant& lookup = ArgumentAt(c, 1);
    _st_ref area;
    if (ArgumentArea(c, lookup, 108, 1, area)) {
        const _st_range& r = area.range;
        // An exact search of one column or row for a value the table
        // lookups index asks their index for the first key equal by their
        // comparison. Every value equal here is equal there, so no key
        // means no match, and a key equal here too is the first match; a
        // key equal there only (a date against a number) leaves the
        // decision to the walk below.
        if (type == 0 && !byPattern && IndexedValue(v) && (Rows(r) == 1 || Columns(r) == 1)) {
            const bool vertical = Columns(r) == 1;
            const int32_t first = vertical ? r.first.row : r.first.column;
            const CKeyLine line{area.sheet, vertical ? r.first.column : r.first.row, first,
                                vertical ? r.last.row : r.last.column, vertical};
            int32_t hit = 0;
            const bool keyFound = FindExact(c, line, v, hit, IndexFrom::SecondSearch);
            if (!c.CanContinue())
                return 0;
            if (!keyFound)
                return NotFound(c);
            const _st_variant x =
                c.CellValueAt(vertical ? _st_address(area.sheet, {hit, line.fixed}) : _st_address(area.sheet, {line.fixed, hit}));
            if (!step(x, static_cast<uint64_t>(hit - first)))
                return SetNumber(c, static_cast<double>(position) + 1);
        }
        // Sorted keys are bisected.
        if (type != 0 && (Rows(r) == 1 || Columns(r) == 1)) {
            const CKeyLine line = LineOf(area);
            int32_t hit = 0;
            switch (FindSortedMatch(c, line, v, hit, type < 0)) {
            case ESortedAnswer::Stopped: return 0;
            case ESortedAnswer::NotFound: return NotFound(c);
            case ESortedAnswer::Found: return SetNumber(c, static_cast<double>(hit - line.first) + 1);
            case ESortedAnswer::Unavailable: break;
            }
        }
        // Every position counts, empty ones included; only stored cells
        // are read, and an empty value matches the first position that
        // holds none.
        const uint64_t width = static_cast<uint64_t>(Columns(r));
        const uint64_t total = width * static_cast<uint64_t>(Rows(r));
        uint64_t next = 0;  // the first position not looked at
        ForEachPosition(c, area, [&](int32_t row, int32_t column) {
            const uint64_t k = uint64_t(row - r.first.row) * width + uint64_t(column - r.first.column);
            if (k > next && v.IsEmpty()) {
                position = next, found = true;
                return false;
            }
            next = k + 1;
            const _st_variant x = c.CellValueAt({area.sheet, {row, column}});
            return c.CanContinue() && step(x, k);
        });
        if (!c.CanContinue())
            return 0;
        if (!found && v.IsEmpty() && next < total)
            position = next, found = true;
    } else if (lookup.IsError()) {
        *c.result = lookup;
        return 0;
    } else {
        std::vector<_st_variant> values;
        if (!ValuesOf(c, 1, 108, values))
            return 0;
        for (size_t k = 0; k < values.size() && step(values[k], k);)
            ++k;
    }
    return found ? SetNumber(c, static_cast<double>(position) + 1) : NotFound(c);
}

// VLOOKUP (by rows) and HLOOKUP (by columns).
uint8_t TableLookup(CCallContext& c, bool vertical)
{
    const uint16_t id = vertical ? 114 : 106;
    if (c.ArgumentCount() < 3)
        return NotFound(c);
    bool approximate = true;
    // An empty range_lookup argument (or a blank cell) reads as FALSE.
    if (c.ArgumentCount() > 3 && Dereference(ArgumentAt(c, 3), c, true).IsEmpty() && !c.ResultIsError())
        approximate = false;
    else if (c.ArgumentCount() > 3 && !GetBoolean(3, c, approximate))
        return c.ResultIsError() ? 0 : ErrorResult(c, ErrorValue);
    const _st_variant v = GetValue(0, c);
    if (v.IsError()) {
        *c.result = v;
        return 0;
    }
    const _st_variant table = RequireReference(ArgumentAt(c, 1), c, {id, 1, 1});
    if (c.ResultIsError())
        return 0;
    if (table.IsError()) {
        if (vertical)
            *c.result = table;
        else
            c.SetError(ErrorNA);
        return 0;
    }
    _st_ref area;
    if (!ArgumentArea(c, table, id, 1, area))
        return vertical && table.GetRef() != nullptr && table.GetRef()->IsArea() &&
                       table.GetRef()->sheet == _st_ref::NoSheet
                   ? ErrorResult(c, ErrorRef)
                   : NotFound(c);
    double indexNumber;
    if (!GetNumber(2, c, indexNumber))
        return 0;
    const double index = std::trunc(indexNumber);
    const _st_range& r = area.range;
    const int32_t across = vertical ? Columns(r) : Rows(r);
    if (index < 1)
        return ErrorResult(c, ErrorValue);
    if (index > across)
        return ErrorResult(c, ErrorRef);
    // Only the rows (columns) of the sheet's used range are searched.
    _st_ref used = area;
    if (!ClipToUsedRange(c, used))
        return NotFound(c);
    const int32_t first = vertical ? used.range.first.row : used.range.first.column;
    const int32_t last = vertical ? used.range.last.row : used.range.last.column;
    const CKeyLine line{area.sheet, vertical ? r.first.column : r.first.row, first, last, vertical};
    if (vertical ? r.first.column < used.range.first.column || r.first.column > used.range.last.column
                 : r.first.row < used.range.first.row || r.first.row > used.range.last.row)
        return NotFound(c);
    auto key = [&](int32_t k) {
        return c.CellValueAt(vertical ? _st_address(area.sheet, {k, r.first.column})
                                      : _st_address(area.sheet, {r.first.row, k}));
    };
    bool found = false;
    int32_t hit = first;
    std::u16string pattern;
    if (!approximate && WildcardKey(v, pattern)) {
        for (int32_t k = first; k <= last && !found && c.CanContinue(); ++k)
            if (MatchesPattern(key(k), pattern))
                hit = k, found = true;
    } else if (!approximate) {
        // An exact match needs no order: the first equal key wins.
        found = FindExact(c, line, v, hit);
    } else {
        // Bisection over keys sorted ascending: the last key not above v.
        int32_t lo = first, hi = last;
        if (lo == hi) {
            const _st_variant x = key(lo);
            found = ValuesEqual(x, v) || ValueLess(x, v);
        }
        while (lo != hi && !found) {
            if (hi == lo + 1) {
                const _st_variant a = key(lo), b = key(hi);
                if (ValuesEqual(b, v) || ValueLess(b, v))
                    hit = hi, found = true;
                else if (ValuesEqual(a, v) || ValueLess(a, v))
                    hit = lo, found = true;
                break;
            }
            const int32_t mid = lo + (hi - lo) / 2;
            const _st_variant m = key(mid);
            if (ValuesEqual(m, v) || ValueLess(m, v))
                lo = mid;
            else
                hi = mid;
        }
        if (found && lo == hi)
            hit = lo;
    }
    if (!c.CanContinue())
        return 0;
    if (!found)
        return NotFound(c);
    const int32_t offset = static_cast<int32_t>(index) - 1;
    const _st_ref result = vertical ? _st_ref(area.sheet, hit, r.first.column + offset)
                                    : _st_ref(area.sheet, r.first.row + offset, hit);
    // Only the key column (row) is a static precedent: the cell returned
    // from is followed as it is read, across as much as down.
    OfferResult(c, result, id);
    *c.result = result;
    return 0;
}

uint8_t VLookup(CCallContext& c) { return TableLookup(c, true); }
uint8_t HLookup(CCallContext& c) { return TableLookup(c, false); }

uint8_t Transpose(CCallContext& c)
{
    if (c.ArgumentCount() < 1)
        return ErrorResult(c, ErrorValue);
    const _st_variant& argument = ArgumentAt(c, 0);
    _st_ref area;
    if (ArgumentArea(c, argument, 113, 0, area) && !area.range.IsSingleCell()) {
        const _st_range& r = area.range;
        if (TooLarge(r))
            return ErrorResult(c, Spreadsheet::ErrorNum);
        _st_variant out;
        _st_variant::Array& array = out.SetArray(static_cast<uint32_t>(Columns(r)), static_cast<uint32_t>(Rows(r)));
        ForEachPosition(c, area, [&](int32_t row, int32_t column) {
            array.At(column - r.first.column, row - r.first.row) = c.CellValueAt({area.sheet, {row, column}});
            return c.CanContinue();
        });
        // An empty cell turned into an array element is a zero, stored or
        // not, as an array formula's cell over it shows.
        for (_st_variant& element : array.elements)
            if (element.IsEmpty())
                element = _st_variant(0.0);
        *c.result = std::move(out);
        return 0;
    }
    if (const _st_variant::Array* source = argument.GetArray()) {
        _st_variant out;
        _st_variant::Array& array = out.SetArray(source->Columns(), source->Rows());
        for (uint32_t i = 0; i < source->Rows(); ++i)
            for (uint32_t j = 0; j < source->Columns(); ++j)
                array.elements[static_cast<size_t>(j) * source->Rows() + i] =
                    source->elements[static_cast<size_t>(i) * source->Columns() + j];
        *c.result = out;
        return 0;
    }
    *c.result = argument;
    return 0;
}

uint8_t Hyperlink(CCallContext& c)
{
    std::u16string link;
    if (GetText(0, c, link))
        *c.result = link;
    return 0;
}

uint8_t Address(CCallContext& c)
{
    int32_t row, column, kind = 1;
    bool a1 = true;
    std::u16string sheet;
    if (!GetInteger(0, c, row) || !GetInteger(1, c, column) || !OptionalInteger(2, c, kind) ||
        !GetBoolean(3, c, a1, true) || !GetText(4, c, sheet, true))
        return 0;
    if (!InSheet(int64_t{row} - 1, int64_t{column} - 1) || kind < 1 || kind > 4)
        return ErrorResult(c, ErrorValue);
    _st_ref ref(_st_ref::NoSheet, row - 1, column - 1);
    ref.SetFirstColumnAbsolute(kind == 1 || kind == 3);
    ref.SetLastColumnAbsolute(kind == 1 || kind == 3);
    ref.SetFirstRowAbsolute(kind == 1 || kind == 2);
    ref.SetLastRowAbsolute(kind == 1 || kind == 2);
    std::u16string text;
    if (!sheet.empty()) {
        // The sheet part is always quoted; a leading [book] stays outside.
        const size_t close = sheet.find(u']');
        if (sheet.front() == u'[' && close != std::u16string::npos)
            text = sheet.substr(0, close + 1) + u"'" + sheet.substr(close + 1) + u"'!";
        else if (sheet.front() == u'[')
            text = u"!";
        else
            text = u"'" + sheet + u"'!";
    }
    if (!a1) {
        // R1C1 text: an absolute part by its number, a relative one as the
        // offset in brackets.
        const bool absRow = kind == 1 || kind == 2, absColumn = kind == 1 || kind == 3;
        const std::string r = absRow ? std::to_string(row) : "[" + std::to_string(row) + "]";
        const std::string k = absColumn ? std::to_string(column) : "[" + std::to_string(column) + "]";
        const std::string part = "R" + r + "C" + k;
        *c.result = text + std::u16string(part.begin(), part.end());
        return 0;
    }
    *c.result = text + ref.ToString();
    return 0;
}

const CFunctionEntry kLookupFunctions[] = {
    {100, Cell, {"CELL"}},
    {101, Choose, {"CHOOSE"}},
    {102, Column, {"COLUMN"}},
    {103, ColumnsFn, {"COLUMNS"}},
    {104, Index, {"INDEX"}},
    {105, Indirect, {"INDIRECT"}},
    {106, HLookup, {"HLOOKUP"}},
    {107, Lookup, {"LOOKUP"}},
    {108, Match, {"MATCH"}},
    {109, Offset, {"OFFSET"}},
    {111, Row, {"ROW"}},
    {112, RowsFn, {"ROWS"}},
    {113, Transpose, {"TRANSPOSE"}},
    {114, VLookup, {"VLOOKUP"}},
    {115, Hyperlink, {"HYPERLINK"}},
    {116, Areas, {"AREAS"}},
    {800, Address, {"ADDRESS"}},
};

} // namespace

std::span<const CFunctionEntry> LookupFunctions() { return kLookupFunctions; }

} // namespace FunctionFactory
