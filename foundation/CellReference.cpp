#include "foundation/CellReference.h"

#include <utility>

_st_ref::_st_ref(const _st_origin& origin)
{
    if (!origin.IsValid())
        *this = MakeName(static_cast<uint16_t>(origin.column));
    else
        *this = _st_ref(origin.sheet, origin.row, origin.column);
}

_st_origin::_st_origin(const _st_ref& ref)
{
    if (ref.IsName()) {
        column = ref.sheet;
    } else {
        column = ref.range.first.column;
        row = ref.range.first.row;
        sheet = ref.sheet;
    }
}

bool operator<(const _st_ref& a, const _st_ref& b)
{
    if (a.Word() != b.Word())
        return a.Word() < b.Word();
    if (a.IsArea()) {
        if (a.sheet != b.sheet)
            return a.sheet < b.sheet;
    } else if (a.sheet != b.sheet) {
        return static_cast<int16_t>(a.sheet) < static_cast<int16_t>(b.sheet);
    }
    // Table references differ by their range too: without it a set would
    // take two columns of one table for the same reference.
    return a.range < b.range;
}

namespace {

// Both areas of the same sheet of the same book, neither #REF!.
bool SameSheetAreas(const _st_ref& a, const _st_ref& b)
{
    return a.IsArea() && b.IsArea() && a.sheet == b.sheet && a.book == b.book && !a.IsRefError() &&
           !b.IsRefError();
}

} // namespace

bool _st_ref::Intersect(const _st_ref& other)
{
    if (!SameSheetAreas(*this, other))
        return false;
    range = range.Intersection(other.range);
    return true;
}

bool _st_ref::Extend(const _st_ref& other)
{
    if (!SameSheetAreas(*this, other))
        return false;
    range.Extend(other.range);
    return true;
}

bool _st_ref::Overlaps(const _st_ref& other) const
{
    if (Kind() != other.Kind() || book != other.book || sheet != other.sheet)
        return false;
    return !IsArea() || range.Intersects(other.range);
}

bool _st_ref::IsValid() const
{
    switch (Kind()) {
    case KindNone:
        return false;
    case KindArea:
        return !IsRefError() && sheet != NoSheet && range.IsValid();
    default:
        return true;
    }
}

bool _st_ref::ContainmentLess::operator()(const _st_ref& a, const _st_ref& b) const
{
    if (a.Contains(b) || b.Contains(a))
        return false;
    if (a.range.first.row != b.range.first.row)
        return a.range.first.row < b.range.first.row;
    return a.range.first.column < b.range.first.column;
}

namespace {

// Moves the relative parts of a reference by (rowDelta, columnDelta); entire
// rows keep their columns and entire columns their rows. The arithmetic is
// wide, so stored offsets of any size cannot overflow.
struct Shifted {
    int64_t firstRow, lastRow, firstColumn, lastColumn;
};

Shifted Shift(const _st_ref& ref, int64_t rowDelta, int64_t columnDelta)
{
    const _st_range& r = ref.range;
    Shifted s{r.first.row, r.last.row, r.first.column, r.last.column};
    if (!r.IsEntireColumn()) {
        if (!ref.IsFirstRowAbsolute())
            s.firstRow += rowDelta;
        if (!ref.IsLastRowAbsolute())
            s.lastRow += rowDelta;
    }
    if (!r.IsEntireRow()) {
        if (!ref.IsFirstColumnAbsolute())
            s.firstColumn += columnDelta;
        if (!ref.IsLastColumnAbsolute())
            s.lastColumn += columnDelta;
    }
    return s;
}

bool NeedsShift(const _st_ref& ref, const _st_ref& origin)
{
    return origin.IsSingleCell() && ref.IsArea() && (ref.flags & _st_ref::AllAbsolute) != _st_ref::AllAbsolute;
}

_st_ref WithRange(const _st_ref& ref, const Shifted& s)
{
    _st_ref out = ref;
    out.range = {{static_cast<int32_t>(s.firstRow), static_cast<int32_t>(s.firstColumn)},
                 {static_cast<int32_t>(s.lastRow), static_cast<int32_t>(s.lastColumn)}};
    return out;
}

// A relative part moved past an absolute one ($A1:B$2 from row 5 is rows 5
// to 2): the corners trade places with their absolute marks, so the area is
// the rows and columns between them, not an empty one.
_st_ref Ordered(const _st_ref& ref, const Shifted& s)
{
    return WithRange(ref, s).WithCornersInOrder();
}

int64_t Around(int64_t v, int64_t count)
{
    v %= count;
    return v < 0 ? v + count : v;
}

} // namespace

_st_ref _st_ref::WithCornersInOrder() const
{
    _st_ref out = *this;
    if (out.range.first.row > out.range.last.row) {
        std::swap(out.range.first.row, out.range.last.row);
        const bool first = out.IsFirstRowAbsolute();
        out.SetFirstRowAbsolute(out.IsLastRowAbsolute());
        out.SetLastRowAbsolute(first);
    }
    if (out.range.first.column > out.range.last.column) {
        std::swap(out.range.first.column, out.range.last.column);
        const bool first = out.IsFirstColumnAbsolute();
        out.SetFirstColumnAbsolute(out.IsLastColumnAbsolute());
        out.SetLastColumnAbsolute(first);
    }
    return out;
}

_st_ref _st_ref::Resolve(const _st_ref& origin) const
{
    if (!NeedsShift(*this, origin))
        return *this;
    const Shifted s = Shift(*this, origin.range.first.row, origin.range.first.column);
    // A cell above the first row or left of the first column no longer
    // exists; neither does one beyond the last.
    auto inRows = [](int64_t v) { return v >= 0 && v <= _st_range::LastRow; };
    auto inColumns = [](int64_t v) { return v >= 0 && v <= _st_range::LastColumn; };
    if (!inRows(s.firstRow) || !inRows(s.lastRow) || !inColumns(s.firstColumn) || !inColumns(s.lastColumn))
        return {};
    return Ordered(*this, s);
}

_st_ref _st_ref::ResolveAround(const _st_ref& origin) const
{
    if (!NeedsShift(*this, origin))
        return *this;
    Shifted s = Shift(*this, origin.range.first.row, origin.range.first.column);
    constexpr int64_t rows = int64_t{_st_range::LastRow} + 1, columns = int64_t{_st_range::LastColumn} + 1;
    s.firstRow = Around(s.firstRow, rows);
    s.lastRow = Around(s.lastRow, rows);
    s.firstColumn = Around(s.firstColumn, columns);
    s.lastColumn = Around(s.lastColumn, columns);
    return Ordered(*this, s);
}

_st_ref _st_ref::Resolve(const _st_origin& origin) const { return Resolve(_st_ref(origin)); }

_st_ref _st_ref::MakeRelative(const _st_ref& origin) const
{
    if (!NeedsShift(*this, origin))
        return *this;
    const Shifted s = Shift(*this, -int64_t{origin.range.first.row}, -int64_t{origin.range.first.column});
    return WithRange(*this, s);
}

_st_ref _st_ref::MakeRelative(const _st_origin& origin) const { return MakeRelative(_st_ref(origin)); }
